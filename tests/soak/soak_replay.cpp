/*
 * Replays the processor's log of received frames to tell whether the model differs from the
 * processor only by frames it ignored. ExplainByIgnoredFrames first tries a start at the
 * synchronisation with its image. It then walks back, latest first, through the entries that hold
 * an image from before them, down to the last handled CONNECT, and calls ExplainedFrom on each.
 * ExplainedFrom counts ignored frames never taken later, replays every frame for the device onto a
 * fresh processor and compares bytes 2 onward.
 */
#include "soak_replay.h"

#include "sim_frame.h"

#include <algorithm>

namespace soak {

bool ExplainedFrom(const std::vector<sim::LSimReceived>& log, std::size_t from, const sim::LSimImage& base,
                   std::uint8_t id, const std::vector<std::uint8_t>& model, int& ignored)
{
    ignored = 0;
    if (from > log.size() || model.size() != base.size())
        return false;
    for (std::size_t i = from; i < log.size(); ++i) {
        if (log[i].handled || log[i].deviceId != id)
            continue;
        // A frame counts as taken later when a later handled entry carries the same raw bytes, as
        // a resend does.
        const bool takenLater = std::any_of(log.begin() + std::ptrdiff_t(i) + 1, log.end(), [&](const auto& later) {
            return later.handled && later.raw == log[i].raw;
        });
        ignored += takenLater ? 0 : 1;
    }
    if (ignored == 0)
        return false;
    // Replay everything since then, the ignored frames taken this time, on a
    // processor that held the image then.
    sim::LSimProcessor replay;
    replay.SetImage(base);
    replay.SetDeviceId(id);
    // Handled and ignored frames alike are replayed, in log order.
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i].deviceId == id)
            replay.Answer(log[i].raw);
    const sim::LSimImage theirs = replay.Image();
    return std::equal(model.begin() + 2, model.end(), theirs.begin() + 2);
}

std::optional<std::string> ExplainByIgnoredFrames(const std::vector<sim::LSimReceived>& log, std::size_t syncAt,
                                                  const sim::LSimImage& syncImage, std::uint8_t id,
                                                  const std::vector<std::uint8_t>& model, int& ignored)
{
    if (syncAt > log.size())
        return std::nullopt;
    if (ExplainedFrom(log, syncAt, syncImage, id, model, ignored))
        return "since the synchronisation";
    std::size_t linkStart = 0;
    // The `i-- > 0` form stops after index 0 without unsigned wraparound; with no earlier handled
    // CONNECT, linkStart stays 0.
    for (std::size_t i = syncAt; i-- > 0;) {
        if (log[i].handled && log[i].code == sim::op::kConnect) {
            linkStart = i;
            break;
        }
    }
    // When every try fails, `ignored` keeps the count from the last ExplainedFrom call.
    for (std::size_t i = syncAt; i-- > linkStart;) {
        if (log[i].imageBefore && ExplainedFrom(log, i, *log[i].imageBefore, id, model, ignored))
            return "since a request for block 0 of the synchronisation's read, " + std::to_string(syncAt - i) +
                   " frames before its end";
    }
    return std::nullopt;
}

} // namespace soak
