// Telling a model that the protocol put out of step from one the editor put
// out of step. A processor that is silent for a moment ignores the frames it
// receives, and a stray reply (a late or doubled one: replies carry no
// sequence number, acknowledgements name no command) can be taken for the
// answer to one of them: the editor keeps the setting, the processor never
// took it, and nothing tells the two apart until the next synchronisation.
#pragma once

#include "sim_processor.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace soak {

// Whether `model` (image bytes 2.. compared) equals what the processor would
// hold had it started from `base` at log entry `from` and taken every frame
// for device `id` since then, the ones it ignored included. `ignored` counts
// the frames it ignored and never took later (a resend carries the same
// bytes); with none the difference is not theirs and the answer is false.
bool ExplainedFrom(const std::vector<sim::LSimReceived>& log, std::size_t from, const sim::LSimImage& base,
                   std::uint8_t id, const std::vector<std::uint8_t>& model, int& ignored);

// Whether the model differs from the processor only by frames it ignored
// since the last synchronisation (log entry `syncAt`, processor image
// `syncImage` then), or since a request for block 0 of that
// synchronisation's read: an edit sent while the image is read keeps its
// value in the model whatever the blocks bring, so one the processor ignored
// then is missing from its image too. The requests of the synchronised link
// count (since the last CONNECT the processor took before `syncAt`), the
// latest first. Returns from where it is explained.
std::optional<std::string> ExplainByIgnoredFrames(const std::vector<sim::LSimReceived>& log, std::size_t syncAt,
                                                  const sim::LSimImage& syncImage, std::uint8_t id,
                                                  const std::vector<std::uint8_t>& model, int& ignored);

} // namespace soak
