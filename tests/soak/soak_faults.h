// The faults of a soak session: the simulator's knobs switched at random
// from a seed, counted per kind.
//
// Faults start on replies, not on time: each reply the processor produces
// may start one (one in `oneIn`), so a slow phase (a resend after a lost
// reply) does not pile up more faults than a fast one. A fault either hits
// one reply (lost, doubled, closing the link after it) or spoils the next
// few replies (delayed, split, garbage before them, another device ID) or
// keeps the processor silent for a while. A long silence and the close fault
// cut the link: the editor then has to notice the loss and connect again.
#pragma once

#include "sim_server.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace soak {

enum class LFault { Drop, Duplicate, Delay, Split, Garbage, ForeignId, Silence, Close, Count };
inline constexpr std::size_t kFaultKinds = static_cast<std::size_t>(LFault::Count);
const char* FaultName(LFault kind);

using LFaultCounts = std::array<std::uint64_t, kFaultKinds>;

class LSoakFaults {
public:
    using Clock = std::chrono::steady_clock;

    explicit LSoakFaults(sim::LSimServer& server) : server_(server) {}

    // Told of every fault as it starts (verbose runs).
    std::function<void(const std::string&)> OnLog;

    // A session's faults: their own random stream; nothing armed yet.
    // `serial`: the link is the pseudo-terminal (the close fault hangs it up).
    void Begin(std::uint64_t seed, bool serial, int oneIn);
    // Switches fault starts on or off (what is armed stays).
    void SetEnabled(bool on) { enabled_ = on; }
    bool Enabled() const { return enabled_; }
    // Every knob back to a well-behaved processor; the pty answers again.
    // Faults armed but not reached are not counted. A TCP connection that
    // the processor closed stays cut until the editor gives it up.
    void StopAll();
    // Called often on the UI thread: starts and ends faults as replies go by.
    void Tick(Clock::time_point now);

    // A fault has cut the link (closed it, or the processor fell silent for
    // good) and the editor may still hold it.
    bool LinkCut() const { return linkCut_; }
    // The cut is a TCP connection that the processor closed: the editor
    // learns of it from the connection's end, not from missing replies.
    bool CutIsClosedConnection() const { return linkCut_ && tcpClosed_; }
    // The editor has given its link up: the processor answers again (a
    // hang-up of the pty still on its way is called off).
    void LinkGone();
    // Cuts the link as a pulled cable would (the processor falls silent
    // until the editor gives the link up, StopAll or not); not counted as a
    // fault.
    void CutLink();

    // The kinds of fault that started at `since` or later, or were still
    // going on then, in the order of the kinds.
    std::vector<LFault> KindsSince(Clock::time_point since) const;
    // Whether one of them can hand the editor a frame in place of the reply
    // it waits for: a reply of another device ID, or bytes that look like a
    // frame (the start of one in garbage or in a piece of a split reply).
    // The editor's transport takes such a frame as the answer, its
    // dispatcher does not act on it, and nothing asks again.
    static bool SpoilsReplies(LFault kind)
    {
        return kind == LFault::ForeignId || kind == LFault::Garbage || kind == LFault::Split;
    }
    const LFaultCounts& Counts() const { return counts_; }

private:
    struct Episode {
        bool active = false;
        std::uint64_t untilReply = 0;   // ends once the reply count reaches it
        Clock::time_point untilTime{};  // or at this time
        std::uint64_t repliesAtStart = 0;
        std::size_t framesAtStart = 0;
    };
    struct Pending {
        bool armed = false;
        std::uint64_t atReply = 0;
    };

    void Start(LFault kind, Clock::time_point now);
    void EndEpisode(LFault kind, Clock::time_point now, bool counted);
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    sim::LSimBytes Garbage();

    sim::LSimServer& server_;
    std::mt19937_64 rng_;
    bool serial_ = false;
    bool enabled_ = false;
    int oneIn_ = 20;
    std::uint64_t seenReplies_ = 0;
    std::array<Episode, kFaultKinds> episodes_{};
    std::array<Pending, kFaultKinds> pending_{};
    bool longSilence_ = false;
    bool silenceCounts_ = true; // false for the harness's own cut
    bool harnessCut_ = false;   // CutLink: lasts until LinkGone, whatever stops
    bool linkCut_ = false;
    bool tcpClosed_ = false; // the cut is a closed TCP connection
    std::array<std::optional<Clock::time_point>, kFaultKinds> lastActive_{};
    LFaultCounts counts_{};
};

} // namespace soak
