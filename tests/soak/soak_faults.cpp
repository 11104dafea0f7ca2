#include "soak_faults.h"

namespace soak {

namespace {

// How often each kind is chosen when a fault starts.
constexpr std::array<int, kFaultKinds> kWeights = {
    14, // Drop
    14, // Duplicate
    14, // Delay
    12, // Split
    14, // Garbage
    8,  // ForeignId
    12, // Silence
    4,  // Close
};

constexpr std::size_t Index(LFault kind) { return static_cast<std::size_t>(kind); }

} // namespace

const char* FaultName(LFault kind)
{
    switch (kind) {
    case LFault::Drop: return "dropped";
    case LFault::Duplicate: return "duplicated";
    case LFault::Delay: return "delayed";
    case LFault::Split: return "split";
    case LFault::Garbage: return "garbage";
    case LFault::ForeignId: return "foreign-id";
    case LFault::Silence: return "silence";
    case LFault::Close: return "close";
    case LFault::Count: break;
    }
    return "?";
}

void LSoakFaults::Begin(std::uint64_t seed, bool serial, int oneIn)
{
    rng_.seed(seed);
    serial_ = serial;
    oneIn_ = oneIn < 1 ? 1 : oneIn;
    enabled_ = false;
    seenReplies_ = server_.Processor().ReplyCount();
    episodes_ = {};
    pending_ = {};
    longSilence_ = false;
    silenceCounts_ = true;
    harnessCut_ = false;
    linkCut_ = false;
    tcpClosed_ = false;
    lastActive_ = {};
}

void LSoakFaults::Tick(Clock::time_point now)
{
    sim::LSimProcessor& p = server_.Processor();
    const std::uint64_t replies = p.ReplyCount();

    // Faults of one reply: counted once that reply has gone by.
    for (LFault kind : {LFault::Drop, LFault::Duplicate, LFault::Close}) {
        Pending& pending = pending_[Index(kind)];
        if (pending.armed && replies >= pending.atReply) {
            pending.armed = false;
            ++counts_[Index(kind)];
            if (kind == LFault::Close) {
                linkCut_ = true;
                tcpClosed_ = !serial_;
            }
        }
    }
    for (std::size_t k = 0; k < kFaultKinds; ++k)
        if (episodes_[k].active || pending_[k].armed)
            lastActive_[k] = now;
    for (std::size_t k = 0; k < kFaultKinds; ++k) {
        const Episode& e = episodes_[k];
        if (!e.active)
            continue;
        const bool byReplies = e.untilReply != 0 && replies >= e.untilReply;
        if (byReplies || now >= e.untilTime)
            EndEpisode(static_cast<LFault>(k), now, true);
    }

    if (enabled_ && !linkCut_) {
        for (std::uint64_t r = seenReplies_; r < replies; ++r) {
            if (Uniform(1, oneIn_) != 1)
                continue;
            int pick = Uniform(1, [] {
                int sum = 0;
                for (int w : kWeights)
                    sum += w;
                return sum;
            }());
            std::size_t kind = 0;
            while (pick > kWeights[kind]) {
                pick -= kWeights[kind];
                ++kind;
            }
            Start(static_cast<LFault>(kind), now);
            if (linkCut_)
                break;
        }
    }
    seenReplies_ = replies;
}

void LSoakFaults::Start(LFault kind, Clock::time_point now)
{
    sim::LSimProcessor& p = server_.Processor();
    const std::size_t k = Index(kind);
    if (episodes_[k].active || pending_[k].armed)
        return; // one of each kind at a time
    const std::uint64_t replies = p.ReplyCount();
    auto arm = [&](int n) {
        pending_[k].armed = true;
        pending_[k].atReply = replies + static_cast<std::uint64_t>(n);
    };
    Episode& e = episodes_[k];
    std::string detail;
    auto episode = [&](int replyCount, std::chrono::milliseconds cap) {
        e.active = true;
        e.untilReply = replyCount > 0 ? replies + static_cast<std::uint64_t>(replyCount) : 0;
        e.untilTime = now + cap;
        e.repliesAtStart = replies;
    };
    switch (kind) {
    case LFault::Drop: {
        const int n = Uniform(1, 3);
        p.DropReply(n);
        arm(n);
        detail = "reply +" + std::to_string(n);
        break;
    }
    case LFault::Duplicate: {
        const int n = Uniform(1, 3);
        p.DuplicateReply(n);
        arm(n);
        detail = "reply +" + std::to_string(n);
        break;
    }
    case LFault::Close: {
        const int n = Uniform(1, 3);
        p.CloseAfterReply(n);
        arm(n);
        detail = "after reply +" + std::to_string(n);
        break;
    }
    case LFault::Delay: {
        // Mostly a slow processor; now and then slower than the reply
        // timeout, so that the editor sends again and gets two answers.
        const int ms = Uniform(1, 4) == 1 ? Uniform(1050, 1600) : Uniform(1, 40);
        p.SetReplyDelay(std::chrono::milliseconds(ms));
        episode(Uniform(1, 5), std::chrono::milliseconds(4000));
        detail = std::to_string(ms) + " ms";
        break;
    }
    case LFault::Split: {
        const int pieces = Uniform(2, 5);
        const int gap = Uniform(0, 4);
        p.SetSplitReplies(pieces, std::chrono::milliseconds(gap));
        detail = std::to_string(pieces) + " pieces " + std::to_string(gap) + " ms apart";
        episode(Uniform(1, 6), std::chrono::milliseconds(3000));
        break;
    }
    case LFault::Garbage:
        p.SetGarbage(Garbage());
        episode(Uniform(1, 6), std::chrono::milliseconds(3000));
        break;
    case LFault::ForeignId: {
        const int id = Uniform(2, 255);
        p.SetReplyDeviceId(static_cast<std::uint8_t>(id == 255 ? 0 : id));
        detail = "ID " + std::to_string(id == 255 ? 0 : id);
        episode(Uniform(1, 3), std::chrono::milliseconds(3000));
        break;
    }
    case LFault::Silence: {
        // One in five silences lasts until the editor gives the link up.
        longSilence_ = Uniform(1, 5) == 1;
        episode(0, longSilence_ ? std::chrono::hours(1) : std::chrono::milliseconds(Uniform(50, 1500)));
        e.framesAtStart = p.ReceivedCount();
        p.SetSilent(true);
        if (longSilence_)
            linkCut_ = true;
        detail = longSilence_ ? "until the link ends" : "a while";
        break;
    }
    case LFault::Count:
        break;
    }
    lastActive_[k] = now;
    if (OnLog)
        OnLog(std::string("fault ") + FaultName(kind) + " " + detail);
}

std::vector<LFault> LSoakFaults::KindsSince(Clock::time_point since) const
{
    std::vector<LFault> kinds;
    for (std::size_t k = 0; k < kFaultKinds; ++k)
        if (lastActive_[k] && *lastActive_[k] >= since)
            kinds.push_back(static_cast<LFault>(k));
    return kinds;
}

void LSoakFaults::EndEpisode(LFault kind, Clock::time_point now, bool counted)
{
    sim::LSimProcessor& p = server_.Processor();
    Episode& e = episodes_[Index(kind)];
    if (!e.active)
        return;
    e.active = false;
    lastActive_[Index(kind)] = now;
    bool hit = p.ReplyCount() > e.repliesAtStart;
    switch (kind) {
    case LFault::Delay:
        p.SetReplyDelay(std::chrono::milliseconds(0));
        break;
    case LFault::Split:
        p.SetSplitReplies(1, std::chrono::milliseconds(0));
        break;
    case LFault::Garbage:
        p.SetGarbage({});
        break;
    case LFault::ForeignId:
        p.SetReplyDeviceId(std::nullopt);
        break;
    case LFault::Silence:
        // Counted when the processor ignored at least one frame.
        hit = silenceCounts_ && p.ReceivedCount() > e.framesAtStart;
        p.SetSilent(false);
        longSilence_ = false;
        silenceCounts_ = true;
        break;
    default:
        break;
    }
    if (counted && hit)
        ++counts_[Index(kind)];
}

void LSoakFaults::CutLink()
{
    sim::LSimProcessor& p = server_.Processor();
    Episode& e = episodes_[Index(LFault::Silence)];
    if (e.active && !longSilence_)
        EndEpisode(LFault::Silence, Clock::now(), true);
    if (!e.active) {
        e.active = true;
        e.untilReply = 0;
        e.untilTime = Clock::now() + std::chrono::hours(1);
        e.repliesAtStart = p.ReplyCount();
        e.framesAtStart = p.ReceivedCount();
        silenceCounts_ = false;
    }
    longSilence_ = true;
    linkCut_ = true;
    harnessCut_ = true;
    p.SetSilent(true);
}

void LSoakFaults::LinkGone()
{
    if (longSilence_)
        EndEpisode(LFault::Silence, Clock::now(), true);
    // Also when the line has not hung up yet: the close fault's reply may
    // still be on its way (delayed), and its hang-up would then silence the
    // line for good after the cut was over.
    if (serial_)
        server_.ResumePty();
    linkCut_ = false;
    tcpClosed_ = false;
    harnessCut_ = false;
}

void LSoakFaults::StopAll()
{
    enabled_ = false;
    const Clock::time_point now = Clock::now();
    Tick(now); // count what has been reached
    for (std::size_t k = 0; k < kFaultKinds; ++k)
        if (!(harnessCut_ && static_cast<LFault>(k) == LFault::Silence))
            EndEpisode(static_cast<LFault>(k), now, true);
    pending_ = {};
    server_.Processor().ClearFaults();
    server_.ResumePty(); // a hang-up still on its way included
    if (harnessCut_) {
        server_.Processor().SetSilent(true); // the cable stays pulled
        return;
    }
    longSilence_ = false;
    // A closed connection stays closed: the editor still has to notice.
    linkCut_ = tcpClosed_;
}

sim::LSimBytes LSoakFaults::Garbage()
{
    // Noise on the line: any bytes but the start of a frame (10 02), which
    // the editor could not tell from a reply (it does not check the XOR).
    sim::LSimBytes bytes(static_cast<std::size_t>(Uniform(1, 12)));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(Uniform(0, 255));
        if (i > 0 && bytes[i - 1] == 0x10 && bytes[i] == 0x02)
            bytes[i] = 0x03;
    }
    return bytes;
}

} // namespace soak
