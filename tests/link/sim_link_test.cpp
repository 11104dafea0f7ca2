// Each transport against the processor simulator: the serial one over a
// pseudo-terminal, USB over the in-process HID bus, the network one over TCP
// on 127.0.0.1.
#include "sim_rigs.h"
#include "unit_control.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdio>
#include <random>
#include <string>
#include <thread>

namespace {

template <typename Kind>
class SimLinkTest : public ::testing::Test {
protected:
    // No reply timeout passes unless a test sets one: a test process held
    // up for a while would otherwise see resends it does not look for.
    void SetUp() override
    {
        ASSERT_TRUE(kind.Open(server, owner));
        kind.Link()->SetTimeout(kNoTimeoutMs);
    }
    void TearDown() override
    {
        kind.Close();
        server.Stop();
    }
    LLinkCore* Link() { return kind.Link(); }
    sim::LSimProcessor& Processor() { return server.Processor(); }

    // Waits until every frame handed to the link has been answered.
    bool Idle(int timeoutMs = 20000)
    {
        return PumpUntil([&] { return !Link() || (!Link()->IsBusy() && Link()->QueuedFrames() == 0); }, timeoutMs);
    }

    sim::LSimServer server;
    FakeOwner owner;
    Kind kind;
};

using Kinds = ::testing::Types<SerialRig, UsbRig, NetRig>;
TYPED_TEST_SUITE(SimLinkTest, Kinds);

// The model's way out: every command goes to the link under test.
class LinkHost : public LUnitHost {
public:
    explicit LinkHost(LLinkCore* link) : link_(link) {}
    bool IsRefreshing() const override { return false; }
    std::uint8_t GetDeviceId() const override { return kId; }
    void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) override
    {
        link_->Send(cmd.Serialize(mode), noCoalesce);
    }
    void ShowPresetName(int, const std::string&) override {}

private:
    LLinkCore* link_;
};

TYPED_TEST(SimLinkTest, ConnectAndIdentifyAreAnswered)
{
    this->Link()->Send(LCmd(kId, code::CM_MCS_CONNECT).Serialize(), true);
    this->Link()->Send(LCmd(kId, code::CM_MCS_IDENTIFY).Serialize(), true);
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() == 2; }, 20000));
    const auto frames = this->owner.Frames();
    const LCmd identify(frames[1], kFramed);
    EXPECT_EQ(identify.GetCode(), code::CM_MCS_IDENTIFY);
    const auto& payload = identify.GetData();
    EXPECT_EQ(std::string(payload.begin(), payload.end()).substr(0, 10), "QK715 V010");
    EXPECT_EQ(this->owner.EventCount(), 0u);
}

// A burst of edits, as fast as the UI thread can make them, with
// coalescing on: once the link is idle the processor holds exactly the
// model's image. Edits of different channels and bands never replace each
// other.
TYPED_TEST(SimLinkTest, ABurstOfEditsLeavesTheProcessorWithTheModelsImage)
{
    LinkHost host(this->Link());
    LUnitControl model(&host);
    const LImageBytes start = ImageToBytes(model.Image());
    this->Processor().SetImage(start);

    std::mt19937 rng(715);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int i = 0; i < 400; ++i) {
        const int channel = pick(kChannelCount);
        switch (pick(6)) {
        case 0:
            model.SetGain(channel, std::uint16_t(pick(241)));
            break;
        case 1: {
            LPeqBand band;
            band.gainCode = std::uint16_t(pick(241));
            band.freqIndex = std::uint16_t(pick(301));
            band.qIndex = std::uint8_t(pick(101));
            band.type = std::uint8_t(pick(7));
            model.SetPeqBand(channel, pick(BandCount(channel)), band, std::uint8_t(pick(2)));
            break;
        }
        case 2:
            model.SetMute(channel, std::uint8_t(pick(2)));
            break;
        case 3:
            model.SetPolarity(channel, std::uint8_t(pick(2)));
            break;
        case 4:
            model.SetDelay(channel, std::uint16_t(pick(1000)));
            break;
        case 5: {
            LCrossoverParams xo = model.GetCrossoverParams(channel);
            xo.highPassFreq = std::uint16_t(pick(301));
            xo.highPassType = std::uint8_t(pick(21));
            model.SetHighPass(channel, xo);
            break;
        }
        }
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(this->Idle());

    const LImageBytes want = ImageToBytes(model.Image());
    ASSERT_NE(want, start);
    const auto got = this->Processor().Image();
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "image byte " << i;
    EXPECT_EQ(this->owner.EventCount(), 0u);
}

TYPED_TEST(SimLinkTest, ALostReplyIsMadeGoodByAResend)
{
    // The lost reply's timeout, long beside a resend's round trip: a resend
    // whose answer is held up past it (a busy machine) is resent once more,
    // and that is allowed for below, but it stays rare.
    constexpr int kTimeout = 1000;
    // Once the first answer is handed over (the worker waits for its
    // handler) the timeouts are short: a resend after the answer would come
    // soon, and the missing-reply report at the end of the resends.
    constexpr int kShortTimeout = 40;
    this->Link()->SetTimeout(kTimeout);
    this->Link()->SetRetries(2);
    this->Processor().DropReply(1);
    this->owner.onFrame = [&](const LBytes&) { this->Link()->SetTimeout(kShortTimeout); };
    this->Link()->Send(LCmd(kId, code::CM_MCS_CONNECT).Serialize(), true);
    // At least one answer: a test process held up past both timeouts sends
    // both resends together, and their two answers may be handed over
    // within one turn of the event loop, so a count of exactly one is
    // never seen.
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() >= 1; }, 20000));
    ASSERT_TRUE(this->Idle());
    // Every try but the lost one is answered and handed over. A resend
    // written before the first answer was taken is answered too, after it;
    // wait for its answer. (That try may still be on its way to the
    // processor when the first answer is handed over: the counts agree for
    // a moment before it arrives, so they are waited for once more below.)
    auto connects = [&] { return this->Processor().CountReceived(code::CM_MCS_CONNECT); };
    auto agree = [&] { return this->owner.FrameCount() + 1 == connects(); };
    ASSERT_TRUE(PumpUntil(agree, 20000)) << connects() << " tries, " << this->owner.FrameCount()
                                         << " answers handed over";
    // Nothing more may follow the answer, not even after a timeout: the
    // frame is not written again, and no missing reply is reported (which
    // ends the resends of a frame still taken for unanswered).
    PumpFor(10 * kShortTimeout + 200);
    ASSERT_TRUE(PumpUntil(agree, 20000)) << connects() << " tries, " << this->owner.FrameCount()
                                         << " answers handed over";
    const std::size_t tries = connects();
    EXPECT_GE(tries, 2u); // the lost reply was made good by a resend
    EXPECT_LE(tries, 3u); // the frame and at most its two resends
    EXPECT_EQ(this->owner.FrameCount() + 1, tries);
    EXPECT_EQ(this->owner.EventCount(), 0u);
}

// Byte streams only: a HID report carries one whole frame from its start.
template <typename Kind>
class StreamSimLinkTest : public SimLinkTest<Kind> {};
using StreamKinds = ::testing::Types<SerialRig, NetRig>;
TYPED_TEST_SUITE(StreamSimLinkTest, StreamKinds);

TYPED_TEST(StreamSimLinkTest, SplitRepliesAndGarbageBetweenThemStillArriveWhole)
{
    this->Processor().SetSplitReplies(3, std::chrono::milliseconds(1));
    this->Processor().SetGarbage({0xAA, 0x10, 0x55, 0x03, 0x00});
    for (int i = 0; i < 10; ++i)
        this->Link()->Send(CM_MCS_GAIN(kId, std::uint8_t(i), std::uint16_t(i * 10)).Serialize(), true);
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() == 10; }, 20000));
    for (const LBytes& frame : this->owner.Frames())
        EXPECT_EQ(LCmd(frame, kFramed).GetCode(), code::CM_MCS_ACK);
    EXPECT_EQ(this->Processor().CountReceived(code::CM_MCS_GAIN), 10u);
    EXPECT_EQ(this->owner.EventCount(), 0u);
}

// A silent processor: the frame is written and resent retries times; the
// missing reply is reported after (retries + 1) timeouts on a serial port
// and after (retries + 5) on USB and the network.
TYPED_TEST(SimLinkTest, ASilentProcessorIsReportedAfterTheTransportsTimeouts)
{
    // Long beside the lateness of a loaded machine's wakes (tens of
    // milliseconds each, six in the report's stretch on USB and the network).
    constexpr int kTimeout = 500;
    constexpr int kRetries = 1;
    const int timeouts = kRetries + 1 + TypeParam::kSilentTimeouts;
    auto msBetween = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    };
    this->Processor().SetSilent(true);
    // A run late by a whole timeout is run again (kTimedRuns), each on a
    // link of its own.
    std::string late;
    bool onTime = false;
    for (int run = 0; run < kTimedRuns && !onTime; ++run) {
        FakeOwner owner;
        this->kind.Close();
        this->Processor().ClearReceived();
        struct ClosedAtTheEnd {
            TypeParam& kind;
            ~ClosedAtTheEnd() { kind.Close(); } // before its owner goes
        } closed{this->kind};
        ASSERT_TRUE(this->kind.Open(this->server, owner));
        LLinkCore* link = this->Link();
        link->SetTimeout(kTimeout);
        link->SetRetries(kRetries);
        const auto sent = Clock::now();
        link->Send(LCmd(kId, code::CM_MCS_CONNECT).Serialize(), true);
        ASSERT_TRUE(PumpUntil([&] { return owner.EventCount() > 0; }, 20000));
        const auto events = owner.Events();
        EXPECT_EQ(events[0].code, LINK_NO_REPLY);
        EXPECT_EQ(events[0].param, kId);
        // A timeout never ends early: the whole is at least all of them.
        const auto elapsed = msBetween(sent, events[0].at);
        EXPECT_GE(elapsed, timeouts * kTimeout);
        // Where the writes pass the owner (USB, the network), each stretch
        // between them is counted on its own, so that lateness does not add
        // up over all the timeouts.
        const auto writes = owner.Writes();
        std::string seen;
        if (writes.empty()) {
            onTime = WholeTimeouts(elapsed, kTimeout) == timeouts;
            seen = "report " + std::to_string(elapsed) + " ms after the send";
        } else {
            ASSERT_EQ(writes.size(), std::size_t(kRetries + 1));
            onTime = true;
            for (std::size_t i = 1; i < writes.size(); ++i) {
                const auto ms = msBetween(writes[i - 1].at, writes[i].at);
                EXPECT_GE(ms, kTimeout) << "resend " << i;
                onTime = onTime && WholeTimeouts(ms, kTimeout) == 1;
                seen += "resend " + std::to_string(i) + " after " + std::to_string(ms) + " ms, ";
            }
            const auto tail = msBetween(writes.back().at, events[0].at);
            EXPECT_GE(tail, (1 + TypeParam::kSilentTimeouts) * kTimeout) << "the report after the last write";
            onTime = onTime && WholeTimeouts(tail, kTimeout) == 1 + TypeParam::kSilentTimeouts;
            seen += "report " + std::to_string(tail) + " ms after the last write";
        }
        if (!onTime)
            late += "\n" + seen;
        // The processor reads on a thread of its own, which a busy machine
        // may run after the report: wait for the tries, then count them.
        ASSERT_TRUE(PumpUntil([&] { return this->Processor().ReceivedCount() >= std::size_t(kRetries + 1); }, 20000));
        EXPECT_EQ(this->Processor().Received().size(), std::size_t(kRetries + 1));
    }
    EXPECT_TRUE(onTime) << "no run of " << kTimedRuns << " reported the missing reply " << timeouts
                        << " timeouts after the send:" << late;
}

TYPED_TEST(SimLinkTest, TheHeartbeatKeepsAnIdleLinkAnswered)
{
    this->Link()->SetHeartbeatInterval(30);
    this->Link()->SetHeartbeatPaused(false);
    ASSERT_TRUE(PumpUntil([&] { return this->Processor().CountReceived(code::CM_MCS_KEEP_ALIVE) >= 3; }, 20000));
    this->Link()->SetHeartbeatPaused(true);
    ASSERT_TRUE(this->Idle());
    EXPECT_GE(this->owner.FrameCount(), 3u);
    EXPECT_EQ(this->owner.EventCount(), 0u);
}

// A reply that comes while nothing is awaited (the second copy of a doubled
// reply; a late one after a resend's answer) is handed over like any other,
// and the frames handed to the link meanwhile (by its handler, or by the UI
// thread while the hand-over waits for it) must all go out, in order: the
// first goes straight to the send buffer, the others queue behind it. The
// next queued frame must not take the first one's place before it was
// written: the processor would never get it, while the model holds its value.
TYPED_TEST(SimLinkTest, FramesSentWhileAnUnaskedReplyIsHandedOverAllGoOut)
{
    this->Processor().DuplicateReply(1);
    const auto before = this->Processor().Image();
    this->owner.onFrame = [&](const LBytes&) {
        if (this->owner.FrameCount() != 2)
            return; // the answer to the heartbeat; the link then stands idle
        for (std::uint8_t c = 0; c < 3; ++c)
            this->Link()->Send(CM_MCS_GAIN(kId, c, std::uint16_t(100 + c)).Serialize(), false);
    };
    this->Link()->Send(LCmd(kId, code::CM_MCS_KEEP_ALIVE).Serialize(), false);
    ASSERT_TRUE(PumpUntil([&] { return this->Processor().CountReceived(code::CM_MCS_GAIN) == 3; }, 20000))
        << this->Processor().CountReceived(code::CM_MCS_GAIN) << " of the 3 gain frames reached the processor";
    ASSERT_TRUE(this->Idle());
    std::vector<int> channels;
    for (const sim::LSimReceived& r : this->Processor().Received())
        if (r.code == code::CM_MCS_GAIN)
            channels.push_back(r.payload.at(0));
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 2}));
    const auto after = this->Processor().Image();
    for (int c = 0; c < 3; ++c) {
        const std::size_t at = sim::img::Record(c) + sim::img::in::kGain;
        EXPECT_EQ(after[at], 100 + c) << "input " << c;
        EXPECT_NE(before[at], after[at]);
    }
    EXPECT_EQ(this->owner.EventCount(), 0u);
}

// The owner ends the link from inside the handling of a reply while more
// replies are on their way (the processor answers twice): nothing of the
// closed link reaches the owner afterwards.
TYPED_TEST(SimLinkTest, ClosedFromInsideAHandOverWhileRepliesAreStillComing)
{
    this->Processor().DuplicateReply(1);
    this->Processor().SetReplyDelay(std::chrono::milliseconds(5));
    int handled = 0;
    this->owner.onFrame = [&](const LBytes&) {
        ++handled;
        this->kind.Close();
    };
    this->Link()->Send(LCmd(kId, code::CM_MCS_CONNECT).Serialize(), true);
    this->Link()->Send(LCmd(kId, code::CM_MCS_IDENTIFY).Serialize(), true);
    ASSERT_TRUE(PumpUntil([&] { return handled > 0; }, 20000));
    PumpFor(100);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(this->kind.Link(), nullptr);
}

// ---- The frame that ends the connection ----------------------------------------

LBytes GainFrame(int channel)
{
    return CM_MCS_GAIN(kId, std::uint8_t(channel), std::uint16_t(100 + channel)).Serialize();
}
LBytes DisconnectFrame() { return LCmd(kId, code::CM_MCS_DISCONNECT).Serialize(); }
LBytes RestartFrame() { return CM_MCS_MCU_RESET(kId).Serialize(); }

// Counts reply timeouts as a link's worker waits them out, for a test that
// must see nothing happen over a number of them: a USB link whose frame
// nothing answers reports the missing reply once its worker has waited
// `timeouts` of them (the frame's, its resends', the silent ones). Counted
// so, the wait stretches with the machine's lateness as the watched
// worker's timeouts do, where a fixed time would not.
class TimeoutCount {
public:
    TimeoutCount(int timeoutMs, int timeouts) : link_(new LUsbProc(&owner_, kId))
    {
        started_ = timeouts > 1 + UsbRig::kSilentTimeouts && link_->Open();
        if (!started_)
            return;
        link_->SetTimeout(timeoutMs);
        link_->SetRetries(timeouts - 1 - UsbRig::kSilentTimeouts);
        link_->Send(LCmd(kId, code::CM_MCS_CONNECT).Serialize(), true); // written nowhere
    }
    bool Started() const { return started_; }
    bool Passed() const { return owner_.EventCount() > 0; }

private:
    FakeOwner owner_; // outlives the link
    LLinkPtr<LUsbProc> link_;
    bool started_ = false;
};

// A frame and how often the processor received it in a row (a resend
// follows its frame at once).
struct FrameRun {
    LBytes frame;
    int times;
};
std::vector<FrameRun> Runs(const std::vector<sim::LSimReceived>& received)
{
    std::vector<FrameRun> runs;
    for (const sim::LSimReceived& r : received) {
        if (!runs.empty() && runs.back().frame == r.raw)
            ++runs.back().times;
        else
            runs.push_back({r.raw, 1});
    }
    return runs;
}

std::string Describe(const std::vector<FrameRun>& runs)
{
    std::string text;
    char hex[8];
    for (const FrameRun& run : runs) {
        std::snprintf(hex, sizeof hex, "%02X", run.frame.size() > 5 ? run.frame[5] : 0);
        text += std::string(" code ") + hex + " x" + std::to_string(run.times);
    }
    return text;
}

// The frame that ends the connection goes after every frame handed over
// before it, each made good as usual (the first one's reply is lost, so it
// is resent). It is written once: the processor does not answer it, and no
// resend and no missing-reply report follow it however many reply timeouts
// pass. Nothing handed over after it goes out, neither before it is written
// nor after. The owner hears once that it is written, and finds the link
// idle then.
TYPED_TEST(SimLinkTest, TheLastFrameFollowsTheFramesBeforeItAndIsOnlyWritten)
{
    constexpr int kTimeout = 100;
    // Until the last frame is out, an answer held up on a loaded machine
    // costs a resend, never a missing-reply report.
    constexpr int kPatientRetries = 50;
    // Once it is out, a frame taken for unanswered would be resent after one
    // timeout and reported after (kRetries + 1 + silent ones): on every
    // transport well within the ten counted below.
    constexpr int kRetries = 2;
    LLinkCore* link = this->Link();
    link->SetTimeout(kTimeout);
    link->SetRetries(kPatientRetries);
    this->Processor().DropReply(1);
    this->Processor().DropNextReplyTo(code::CM_MCS_DISCONNECT);

    bool writtenWhenReported = false;
    bool busyWhenReported = true;
    this->owner.onLastWritten = [&] {
        writtenWhenReported = link->LastFrameWritten();
        busyWhenReported = link->IsBusy();
        link->SetRetries(kRetries);
        link->Send(GainFrame(6), true);
        link->SendLast(RestartFrame());
    };
    const std::vector<LBytes> before = {GainFrame(0), GainFrame(1), GainFrame(2)};
    for (const LBytes& frame : before)
        link->Send(frame, true);
    link->SendLast(DisconnectFrame());
    EXPECT_TRUE(link->Ending());
    link->Send(GainFrame(5), true);
    link->SendLast(RestartFrame());

    ASSERT_TRUE(PumpUntil([&] { return this->owner.LastWrittenCount() > 0; }, 20000))
        << "the last frame was never reported written; the processor got"
        << Describe(Runs(this->Processor().Received()));
    EXPECT_TRUE(writtenWhenReported);
    EXPECT_FALSE(busyWhenReported);
    TimeoutCount tenTimeouts(kTimeout, 10);
    ASSERT_TRUE(tenTimeouts.Started());
    auto& processor = this->Processor();
    ASSERT_TRUE(PumpUntil(
        [&] { return processor.CountReceived(code::CM_MCS_DISCONNECT) > 0 && processor.DroppedReplies() == 2; },
        20000))
        << "the processor got" << Describe(Runs(processor.Received()));
    ASSERT_TRUE(PumpUntil([&] { return tenTimeouts.Passed(); }, 60000));
    // Every answer the processor gave (all but the two lost ones) is handed
    // over, also one that comes after the last frame was written.
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() + 2 == processor.ReceivedCount(); }, 20000))
        << processor.ReceivedCount() << " frames received, " << this->owner.FrameCount()
        << " answers handed over";

    const auto runs = Runs(processor.Received());
    ASSERT_EQ(runs.size(), before.size() + 1) << "the processor got" << Describe(runs);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(runs[i].frame, before[i]) << "frame " << i << "; the processor got" << Describe(runs);
    EXPECT_GE(runs[0].times, 2) << "the frame whose reply was lost was not resent";
    EXPECT_EQ(runs.back().frame, DisconnectFrame());
    EXPECT_EQ(runs.back().times, 1) << "the last frame was written more than once";
    EXPECT_EQ(this->owner.EventCount(), 0u) << "first event " << this->owner.Events()[0].code;
    EXPECT_EQ(this->owner.LastWrittenCount(), 1);
    EXPECT_TRUE(link->LastFrameWritten());
    EXPECT_FALSE(link->IsBusy());
    EXPECT_EQ(link->QueuedFrames(), 0u);
}

// A frame before the last one that is never answered is given up as usual,
// with LINK_NO_REPLY; the last frame stays behind it and is never written.
TYPED_TEST(SimLinkTest, ALastFrameBehindAFrameNeverAnsweredIsNeverWritten)
{
    constexpr int kTimeout = 100;
    constexpr int kRetries = 1;
    LLinkCore* link = this->Link();
    link->SetTimeout(kTimeout);
    link->SetRetries(kRetries);
    this->Processor().SetSilent(true);
    const LBytes connect = LCmd(kId, code::CM_MCS_CONNECT).Serialize();
    link->Send(connect, true);
    link->SendLast(DisconnectFrame());
    // Reported twice: the worker waited out a whole round of timeouts more
    // after the first report, the last frame still behind the one given up.
    auto& processor = this->Processor();
    ASSERT_TRUE(PumpUntil([&] { return this->owner.EventCount() >= 2; }, 20000))
        << this->owner.EventCount() << " events; the processor got" << Describe(Runs(processor.Received()));
    for (const FakeOwner::Event& event : this->owner.Events()) {
        EXPECT_EQ(event.code, LINK_NO_REPLY);
        EXPECT_EQ(event.param, kId);
    }
    // The processor reads on a thread of its own: wait for the tries.
    ASSERT_TRUE(PumpUntil([&] { return processor.ReceivedCount() >= std::size_t(kRetries + 1); }, 20000));
    const auto runs = Runs(processor.Received());
    ASSERT_EQ(runs.size(), 1u) << "the processor got" << Describe(runs);
    EXPECT_EQ(runs[0].frame, connect);
    EXPECT_EQ(runs[0].times, kRetries + 1);
    EXPECT_EQ(this->owner.LastWrittenCount(), 0);
    EXPECT_FALSE(link->LastFrameWritten());
    EXPECT_TRUE(link->Ending());
}

// The heartbeat ends with the last frame: no keep-alive follows it, however
// many heartbeat intervals pass. The processor's late answer to the last
// frame is still handed over, as any reply.
TYPED_TEST(SimLinkTest, TheHeartbeatStopsAtTheLastFrame)
{
    constexpr int kInterval = 30;
    LLinkCore* link = this->Link();
    link->SetHeartbeatInterval(kInterval);
    link->SetHeartbeatPaused(false);
    auto& processor = this->Processor();
    ASSERT_TRUE(PumpUntil([&] { return processor.CountReceived(code::CM_MCS_KEEP_ALIVE) >= 2; }, 20000));
    link->SendLast(DisconnectFrame());
    ASSERT_TRUE(PumpUntil([&] { return this->owner.LastWrittenCount() > 0; }, 20000));
    // Ten intervals of a timer like the heartbeat's, on the same thread.
    int ticks = 0;
    QTimer tick;
    tick.setInterval(kInterval);
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start();
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 10; }, 20000));
    ASSERT_TRUE(PumpUntil([&] { return processor.CountReceived(code::CM_MCS_DISCONNECT) > 0; }, 20000));
    // Every frame was answered: as many answers handed over as frames.
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() == processor.ReceivedCount(); }, 20000))
        << processor.ReceivedCount() << " frames received, " << this->owner.FrameCount()
        << " answers handed over";

    const auto received = processor.Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().raw, DisconnectFrame()) << "the processor got" << Describe(Runs(received));
    EXPECT_EQ(processor.CountReceived(code::CM_MCS_DISCONNECT), 1u);
    EXPECT_EQ(this->owner.EventCount(), 0u);
}

// A link closed once its last frame is written, before the report of that
// has run, reports nothing: its owner may be going away with it.
TYPED_TEST(SimLinkTest, ALinkClosedBeforeTheReportOfItsLastFrameReportsNothing)
{
    LLinkCore* link = this->Link();
    link->SendLast(DisconnectFrame());
    // The event loop stays still: the report waits in the link's queue.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!link->LastFrameWritten() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(link->LastFrameWritten());
    link->Close(); // the worker, which posted the report, has ended
    // Turns of the event loop, however long they take: the report is due
    // at the first.
    int turns = 0;
    PumpUntil([&] { return ++turns > 20; }, 20000);
    EXPECT_EQ(this->owner.LastWrittenCount(), 0);
}

} // namespace
