// The USB and network transports against an in-process peer that answers
// like the processor.
#include "delivered_links.h"
#include "link_harness.h"

#include <QEventLoop>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Answers every frame it is written with an ACK after `delayMs`, and checks
// that never two different frames are outstanding at once.
class AckPeer {
public:
    AckPeer(FakeOwner& owner, LDeliveredLink* link) : link_(link)
    {
        owner.onWrite = [this](const LBytes& frame) { OnWrite(frame); };
    }
    ~AckPeer() { alive_->store(false); }

    // Answers the outstanding frame now, on the UI thread.
    void AnswerNow()
    {
        {
            std::lock_guard lock(mutex_);
            outstanding_ = false;
        }
        const LBytes ack = ReplyFrame(1, code::CM_MCS_ACK);
        link_->FeedReceived(ack.data(), ack.size());
    }

    std::atomic<int> delayMs{0};
    std::atomic<bool> silent{false};
    std::atomic<bool> randomDelay{false};
    std::atomic<int> overlaps{0};
    // Writes this peer has taken (answered or not). The owner records a
    // write before it hands it here: a test that changes the peer's ways
    // after a write waits for this count, not for the owner's.
    std::atomic<int> taken{0};

private:
    void OnWrite(const LBytes& frame)
    {
        {
            std::lock_guard lock(mutex_);
            if (outstanding_ && frame != lastFrame_)
                ++overlaps;
            outstanding_ = true;
            lastFrame_ = frame;
        }
        if (!silent) {
            int delay = delayMs;
            if (randomDelay) {
                std::lock_guard lock(mutex_);
                delay = static_cast<int>(rng_() % 3);
            }
            const LBytes reply = ReplyFrame(frame.size() > 3 ? frame[3] : 1, code::CM_MCS_ACK);
            OnUiThreadLater(ui_, delay, alive_, [this, reply] {
                {
                    std::lock_guard lock(mutex_);
                    outstanding_ = false;
                }
                link_->FeedReceived(reply.data(), reply.size());
            });
        }
        ++taken;
    }

    LDeliveredLink* link_;
    LCallQueue ui_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::mutex mutex_;
    bool outstanding_ = false;
    LBytes lastFrame_;
    std::mt19937 rng_{715};
};

LBytes Gain(int channel, int word) { return CM_MCS_GAIN(1, static_cast<std::uint8_t>(channel), static_cast<std::uint16_t>(word)).Serialize(); }
LBytes Peq(int channel, int band, int gain)
{
    LPeqBand b;
    b.gainCode = static_cast<std::uint16_t>(gain);
    return CM_MCS_PEQ(1, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(band), b, 0).Serialize();
}
LBytes Level() { return CM_MCS_CMD(1, code::CM_MCS_READ_LEVEL).Serialize(); }

template <typename Link>
class DeliveredLinkTest : public ::testing::Test {
protected:
    FakeOwner owner;
    LLinkPtr<Link> link{new Link(&owner, 1)};

    // No reply timeout passes unless a test sets one: a test process held
    // up for a while would otherwise see resends it does not look for.
    void OpenLink()
    {
        ASSERT_TRUE(link->Open());
        link->SetHeartbeatPaused(true);
        link->SetTimeout(kNoTimeoutMs);
    }
};

using LinkTypes = ::testing::Types<LUsbProc, LNetProc>;
TYPED_TEST_SUITE(DeliveredLinkTest, LinkTypes);

TYPED_TEST(DeliveredLinkTest, SendOnAClosedTransportWritesNothing)
{
    this->link->Send(Gain(4, 1), true);
    PumpFor(50);
    EXPECT_EQ(this->owner.WriteCount(), 0u);
    this->OpenLink();
    this->link->Close();
    this->link->Send(Gain(4, 1), true);
    PumpFor(50);
    EXPECT_EQ(this->owner.WriteCount(), 0u);
}

struct SendStep {
    LBytes frame;
    bool noCoalesce;
};

struct QueueCase {
    const char* name;
    std::vector<SendStep> steps;
    std::vector<std::size_t> written; // which steps reach the wire, in order
};

TYPED_TEST(DeliveredLinkTest, QueueAndCoalescing)
{
    const QueueCase cases[] = {
        {"A A A: the newest of a run", {{Gain(4, 1), false}, {Gain(4, 2), false}, {Gain(4, 3), false}}, {2}},
        {"A B A: three", {{Gain(4, 1), false}, {Level(), false}, {Gain(4, 3), false}}, {0, 1, 2}},
        {"A, A forbidden, A: three in order", {{Gain(4, 1), false}, {Gain(4, 2), true}, {Gain(4, 3), false}}, {0, 1, 2}},
        {"gain of two channels: both kept", {{Gain(4, 1), false}, {Gain(5, 2), false}}, {0, 1}},
        {"two bands of one channel: both kept", {{Peq(6, 1, 10), false}, {Peq(6, 2, 20), false}}, {0, 1}},
        {"one band twice: the newest", {{Peq(6, 1, 10), false}, {Peq(6, 1, 20), false}}, {1}},
        {"level polls collapse", {{Level(), false}, {Level(), false}, {Level(), false}}, {2}},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOwner owner;
        LLinkPtr<TypeParam> link(new TypeParam(&owner, 1));
        ASSERT_TRUE(link->Open());
        link->SetHeartbeatPaused(true);
        link->SetTimeout(kNoTimeoutMs); // the first frame waits for AnswerNow() however long it takes
        AckPeer peer(owner, link.get());
        peer.silent = true;
        const LBytes first = Gain(0, 280);
        link->Send(first, true); // written at once; its reply is awaited
        // The silent peer has taken it: only then is it told to answer.
        ASSERT_TRUE(PumpUntil([&] { return peer.taken == 1; }, 20000));
        for (const SendStep& s : c.steps)
            link->Send(s.frame, s.noCoalesce);
        peer.silent = false;
        peer.AnswerNow();
        ASSERT_TRUE(PumpUntil([&] { return !link->IsBusy(); }, 20000));
        PumpFor(20);
        const auto writes = owner.Writes();
        ASSERT_EQ(writes.size(), c.written.size() + 1);
        for (std::size_t i = 0; i < c.written.size(); ++i)
            EXPECT_EQ(writes[i + 1].bytes, c.steps[c.written[i]].frame) << i;
        EXPECT_EQ(peer.overlaps, 0);
    }
}

TYPED_TEST(DeliveredLinkTest, AFrameOnItsWayCanNoLongerBeReplaced)
{
    this->OpenLink();
    AckPeer peer(this->owner, this->link.get());
    peer.delayMs = 30;
    this->link->Send(Gain(0, 1), true);
    this->link->Send(Gain(4, 1), false); // queued
    ASSERT_TRUE(PumpUntil([&] { return this->owner.WriteCount() == 2; }, 20000));
    this->link->Send(Gain(4, 2), false); // the first is on the wire: appended
    ASSERT_TRUE(PumpUntil([&] { return this->owner.WriteCount() == 3 && !this->link->IsBusy(); }, 20000));
    const auto writes = this->owner.Writes();
    EXPECT_EQ(writes[1].bytes, Gain(4, 1));
    EXPECT_EQ(writes[2].bytes, Gain(4, 2));
}

TYPED_TEST(DeliveredLinkTest, ResendsThenReportsTheMissingReply)
{
    // Long beside the lateness of a loaded machine's wakes (tens of
    // milliseconds each, six in the report's stretch).
    constexpr int kTimeout = 500;
    const LBytes frame = CM_MCS_CMD(7, code::CM_MCS_CONNECT).Serialize();
    auto msBetween = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    };
    // A resend at each of the first three timeouts, then four silent
    // timeouts and the report at the fifth. Each stretch is counted on its
    // own, so that lateness does not add up over all eight; a run late by a
    // whole timeout somewhere is run again (kTimedRuns).
    const std::vector<long long> expected = {1, 1, 1, 5};
    std::string late;
    bool onTime = false;
    for (int run = 0; run < kTimedRuns && !onTime; ++run) {
        FakeOwner owner;
        LLinkPtr<TypeParam> link(new TypeParam(&owner, 1));
        ASSERT_TRUE(link->Open());
        link->SetHeartbeatPaused(true);
        link->SetTimeout(kTimeout);
        link->SetRetries(3);
        link->Send(frame, true);
        ASSERT_TRUE(PumpUntil([&] { return owner.EventCount() > 0; }, 20000));
        const auto writes = owner.Writes();
        const auto events = owner.Events();
        ASSERT_EQ(writes.size(), 4u); // written, then three resends
        for (const auto& w : writes)
            EXPECT_EQ(w.bytes, frame);
        EXPECT_EQ(events[0].code, LINK_NO_REPLY);
        EXPECT_EQ(events[0].param, 7);
        // A timeout never ends early: in every run each stretch lasts at
        // least its timeouts.
        std::vector<long long> counts;
        std::string seen;
        for (std::size_t i = 1; i < writes.size(); ++i) {
            const auto ms = msBetween(writes[i - 1].at, writes[i].at);
            EXPECT_GE(ms, kTimeout) << "resend " << i;
            counts.push_back(WholeTimeouts(ms, kTimeout));
            seen += "resend " + std::to_string(i) + " after " + std::to_string(ms) + " ms, ";
        }
        const auto tail = msBetween(writes.back().at, events[0].at);
        EXPECT_GE(tail, 5 * kTimeout) << "the report after the last resend";
        counts.push_back(WholeTimeouts(tail, kTimeout));
        seen += "report " + std::to_string(tail) + " ms after the last resend";
        onTime = counts == expected;
        if (!onTime)
            late += "\n" + seen;
    }
    EXPECT_TRUE(onTime) << "no run of " << kTimedRuns << " showed one resend a timeout and the report "
                        << "five timeouts after the last resend:" << late;
}

TYPED_TEST(DeliveredLinkTest, AnAnsweredFrameIsNotWrittenAgain)
{
    this->OpenLink(); // no timeout passes before the answer, however late it comes
    this->link->SetRetries(2);
    AckPeer peer(this->owner, this->link.get());
    // The handler runs while the worker waits for it, after the answer: the
    // short timeouts start only then.
    this->owner.onFrame = [&](const LBytes&) { this->link->SetTimeout(40); };
    this->link->Send(Gain(4, 100), true);
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() == 1; }, 20000));
    PumpFor(500); // more than the resends and silent timeouts together
    EXPECT_EQ(this->owner.WriteCount(), 1u);
    EXPECT_EQ(this->owner.EventCount(), 0u);
    EXPECT_EQ(this->owner.FrameCount(), 1u);
}

TYPED_TEST(DeliveredLinkTest, AReplyAfterTheMissingReplyReportIsStillHandedOver)
{
    this->OpenLink();
    this->link->SetTimeout(20);
    this->link->SetRetries(0);
    this->link->Send(Gain(4, 100), true);
    ASSERT_TRUE(PumpUntil([&] { return this->owner.EventCount() > 0; }, 20000));
    const LBytes ack = ReplyFrame(1, code::CM_MCS_ACK);
    this->link->FeedReceived(ack.data(), ack.size());
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() == 1; }, 20000));
    // The worker frees the link once the hand-over has returned.
    EXPECT_TRUE(PumpUntil([&] { return !this->link->IsBusy(); }, 20000));
}

TYPED_TEST(DeliveredLinkTest, HeartbeatOnlyWhenIdleAndNotPaused)
{
    this->OpenLink();
    AckPeer peer(this->owner, this->link.get());
    this->link->SetHeartbeatInterval(40);
    PumpFor(200);
    EXPECT_EQ(this->owner.WriteCount(), 0u); // paused

    this->link->SetHeartbeatPaused(false);
    ASSERT_TRUE(PumpUntil([&] { return this->owner.WriteCount() >= 3; }, 20000));
    for (const auto& w : this->owner.Writes())
        EXPECT_EQ(w.bytes, LCmd(1, code::CM_MCS_KEEP_ALIVE).Serialize());
    EXPECT_EQ(this->link->GetTimeout(), 5000);

    // A link whose reply is awaited stays silent.
    peer.silent = true;
    // One more heartbeat goes out and is not answered (the link is busy from
    // the moment it takes the frame; the write is recorded a little later).
    const auto atSilence = this->owner.WriteCount();
    ASSERT_TRUE(
        PumpUntil([&] { return this->link->IsBusy() && this->owner.WriteCount() > atSilence; }, 20000));
    PumpFor(50);
    ASSERT_TRUE(this->link->IsBusy());
    const auto before = this->owner.WriteCount();
    PumpFor(200);
    EXPECT_EQ(this->owner.WriteCount(), before);
}

TYPED_TEST(DeliveredLinkTest, SendsRestartTheHeartbeat)
{
    this->OpenLink();
    AckPeer peer(this->owner, this->link.get());
    // Sends 30 ms apart for three heartbeat intervals: without the restart
    // heartbeats would go out. The sends come from a timer, not from a loop
    // that waits by the clock: when the test process was held up, the send
    // timer is due long before the heartbeat its last send restarted, and
    // overdue timers fire in the order they were due.
    this->link->SetHeartbeatInterval(300);
    this->link->SetHeartbeatPaused(false);
    int sends = 0;
    QTimer sender;
    sender.setTimerType(Qt::PreciseTimer);
    sender.setInterval(30);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        this->link->Send(Level(), false);
        if (++sends == 30)
            sender.stop();
    });
    this->link->Send(Level(), false);
    sender.start();
    ASSERT_TRUE(PumpUntil([&] { return sends == 30 && !this->link->IsBusy(); }, 20000));
    ASSERT_GE(this->owner.WriteCount(), 1u);
    for (const auto& w : this->owner.Writes())
        EXPECT_EQ(w.bytes, Level());
}

TYPED_TEST(DeliveredLinkTest, SplitAndJoinedDeliveries)
{
    this->OpenLink();
    this->link->Send(Gain(4, 1), true);
    const LBytes f1 = ReplyFrame(1, code::CM_MCS_ACK);
    const LBytes f2 = ReplyFrame(1, code::CM_MCS_GET_CURRENT_PRESET, {3});
    this->link->FeedReceived(f1.data(), 4);
    this->link->FeedReceived(f1.data() + 4, f1.size() - 4);
    LBytes both = f2;
    both.insert(both.end(), f1.begin(), f1.end());
    this->link->FeedReceived(both.data(), both.size());
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() == 3; }, 20000));
    const auto frames = this->owner.Frames();
    EXPECT_EQ(frames[0], f1);
    EXPECT_EQ(frames[1], f2);
    EXPECT_EQ(frames[2], f1);
    EXPECT_EQ(this->owner.HandlersOffUiThread(), 0);
}

TYPED_TEST(DeliveredLinkTest, FramesSentWhileAReplyIsHandledFollowIt)
{
    this->OpenLink();
    AckPeer peer(this->owner, this->link.get());
    int handled = 0;
    this->owner.onFrame = [&](const LBytes&) {
        if (handled++ == 0) {
            this->link->Send(Gain(5, 2), true);
            this->link->Send(Gain(6, 3), true);
        }
    };
    this->link->Send(Gain(4, 1), true);
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() == 3; }, 20000));
    const auto writes = this->owner.Writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[1].bytes, Gain(5, 2));
    EXPECT_EQ(writes[2].bytes, Gain(6, 3));
    EXPECT_EQ(peer.overlaps, 0);
}

TYPED_TEST(DeliveredLinkTest, ExceptionsOfTheHandlerStayInsideTheTransport)
{
    this->OpenLink();
    AckPeer peer(this->owner, this->link.get());
    this->owner.onFrame = [](const LBytes&) { throw std::runtime_error("handler failed"); };
    this->link->Send(Gain(4, 1), true);
    this->link->Send(Gain(5, 1), true);
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() == 2; }, 20000));
    const auto ex = this->owner.Exceptions();
    ASSERT_EQ(ex.size(), 2u);
    EXPECT_EQ(ex[0], "handler failed");
}

TYPED_TEST(DeliveredLinkTest, DestroyedWhileItsReplyIsHandled)
{
    this->OpenLink();
    AckPeer peer(this->owner, this->link.get());
    this->owner.onFrame = [&](const LBytes&) {
        this->link.reset(); // close and delete from inside the hand-over
        this->link.reset();
    };
    this->link->Send(Gain(4, 1), true);
    this->link->Send(Gain(5, 1), true);
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() == 1; }, 20000));
    PumpFor(100);
    EXPECT_EQ(this->owner.WriteCount(), 1u); // the queued frame died with the link
    EXPECT_EQ(this->owner.FrameCount(), 1u);
}

TYPED_TEST(DeliveredLinkTest, DestroyedFromANestedLoopInsideTheHandler)
{
    this->OpenLink();
    AckPeer peer(this->owner, this->link.get());
    peer.delayMs = 5;
    bool nested = false;
    this->owner.onFrame = [&](const LBytes&) {
        if (nested)
            return;
        nested = true;
        // A modal window: its loop runs timers, one of which ends the link.
        QEventLoop loop;
        QTimer::singleShot(20, [&] { this->link.reset(); });
        QTimer::singleShot(80, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // The first reply comes 5 ms after its frame: the timeout leaves a busy
    // machine room for it, and the pump afterwards outlasts two timeouts, so
    // a worker left running by the destruction would be heard.
    this->link->SetTimeout(300);
    this->link->SetRetries(0);
    this->link->Send(Gain(4, 1), true);
    this->link->Send(Gain(5, 1), true);
    ASSERT_TRUE(PumpUntil([&] { return nested && !this->link; }, 20000));
    PumpFor(700);
    EXPECT_EQ(this->owner.FrameCount(), 1u);
    EXPECT_EQ(this->owner.EventCount(), 0u);
}

TYPED_TEST(DeliveredLinkTest, EventsOfAClosedTransportAreDropped)
{
    // Two links report a missing reply while the UI loop does not run; the
    // one closed before the report is delivered stays silent, the other
    // shows that a report was indeed on its way.
    FakeOwner controlOwner;
    LLinkPtr<TypeParam> control(new TypeParam(&controlOwner, 1));
    ASSERT_TRUE(control->Open());
    this->OpenLink();
    for (LLinkCore* l : {static_cast<LLinkCore*>(this->link.get()), static_cast<LLinkCore*>(control.get())}) {
        l->SetTimeout(20);
        l->SetRetries(0);
        l->Send(Gain(4, 1), true);
    }
    // Long enough for both reports to be posted, also when the links'
    // threads run late on a busy machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    this->link->Close();
    ASSERT_TRUE(PumpUntil([&] { return controlOwner.EventCount() > 0; }, 20000));
    PumpFor(50);
    EXPECT_EQ(this->owner.EventCount(), 0u);
}

// The device goes away (the peer closed the TCP connection, the socket
// failed): the worker reports it at once, not after reply timeouts. What was
// delivered before is handed over first; frames still queued are never
// written, and later deliveries and sends go nowhere.
TYPED_TEST(DeliveredLinkTest, ADeviceThatGoesAwayEndsTheLinkAtOnce)
{
    const struct {
        const char* name;
        bool awaiting;     // a frame awaits its reply when the device goes
        bool lastReply;    // its reply was delivered just before the end
        int queued;        // frames queued behind it
        int param;         // the device ID of the frame last taken on
    } cases[] = {
        {"idle", false, false, 0, 0},
        {"awaiting a reply", true, false, 0, 9},
        {"awaiting, frames queued", true, false, 3, 9},
        // The reply releases the first queued frame (device ID 1).
        {"reply delivered with the end", true, true, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOwner owner;
        LLinkPtr<TypeParam> link(new TypeParam(&owner, 9));
        ASSERT_TRUE(link->Open());
        link->SetHeartbeatPaused(true);
        // No reply timeout can pass while the test runs: whatever ends the
        // link here is the device's end.
        link->SetTimeout(kNoTimeoutMs);
        std::size_t framesAtEvent = 0;
        owner.onEvent = [&](int) { framesAtEvent = owner.FrameCount(); };
        if (c.awaiting) {
            link->Send(CM_MCS_CMD(9, code::CM_MCS_READ_LEVEL).Serialize(), true);
            for (int i = 0; i < c.queued; ++i)
                link->Send(Gain(i, 100 + i), true);
            ASSERT_TRUE(PumpUntil([&] { return owner.WriteCount() == 1; }, 20000));
        }
        if (c.lastReply) {
            const LBytes ack = ReplyFrame(9, code::CM_MCS_ACK);
            link->FeedReceived(ack.data(), ack.size());
        }
        link->DeviceGone();
        ASSERT_TRUE(PumpUntil([&] { return owner.EventCount() > 0; }, 20000));
        EXPECT_EQ(owner.Events()[0].code, LINK_WAIT_FAILED);
        EXPECT_EQ(owner.Events()[0].param, c.param);
        EXPECT_EQ(framesAtEvent, c.lastReply ? 1u : 0u); // the reply came before the end
        ASSERT_TRUE(PumpUntil([&] { return !link->IsOpen(); }, 20000));
        const LBytes late = ReplyFrame(1, code::CM_MCS_ACK);
        link->FeedReceived(late.data(), late.size());
        link->Send(Gain(7, 7), true);
        PumpFor(100);
        // Nothing was resent and no queued frame went out, but the one the
        // reply released (when the worker took the reply before it saw the
        // end).
        const std::size_t writes = owner.WriteCount();
        if (c.lastReply) {
            EXPECT_GE(writes, 1u);
            EXPECT_LE(writes, 2u);
        } else {
            EXPECT_EQ(writes, c.awaiting ? 1u : 0u);
        }
        EXPECT_EQ(owner.FrameCount(), c.lastReply ? 1u : 0u);
        EXPECT_EQ(owner.EventCount(), 1u);
        link.reset();
    }
}

// The owner ends the link while it handles the link's own event (a failed
// connect try does), also from a modal loop opened there. The link reports
// its missing reply again every five timeouts: a report posted before the
// end may still come in the modal loop (when a busy machine runs the loop's
// timer late), but none comes once the link is gone.
TYPED_TEST(DeliveredLinkTest, DestroyedWhileItsEventIsHandled)
{
    for (const bool nestedLoop : {false, true}) {
        SCOPED_TRACE(nestedLoop ? "from a nested loop" : "directly");
        FakeOwner owner;
        LLinkPtr<TypeParam> link(new TypeParam(&owner, 1));
        ASSERT_TRUE(link->Open());
        link->SetTimeout(10);
        link->SetRetries(0);
        int events = 0;     // while the link was there
        int afterEnd = 0;   // once it was gone
        owner.onEvent = [&](int) {
            if (!link) {
                ++afterEnd;
                return;
            }
            ++events;
            if (!nestedLoop) {
                link.reset();
                return;
            }
            QEventLoop loop;
            QTimer::singleShot(10, [&] { link.reset(); });
            QTimer::singleShot(60, &loop, &QEventLoop::quit);
            loop.exec();
        };
        link->Send(Gain(4, 1), true);
        ASSERT_TRUE(PumpUntil([&] { return !link; }, 20000));
        PumpFor(100);
        EXPECT_EQ(afterEnd, 0);
        if (nestedLoop)
            EXPECT_GE(events, 1);
        else
            EXPECT_EQ(events, 1); // ended inside the first report's handling
    }
}

// A frame that comes unasked while the link is idle is handed over; when
// its handler sends, that frame keeps the link busy until answered.
TYPED_TEST(DeliveredLinkTest, AFrameSentForAnUnaskedFrameAwaitsItsReply)
{
    this->OpenLink();
    const LBytes ack = ReplyFrame(1, code::CM_MCS_ACK);
    this->link->Send(Level(), true); // a first exchange: replies are frames from now on
    ASSERT_TRUE(PumpUntil([&] { return this->owner.WriteCount() == 1; }, 20000));
    this->link->FeedReceived(ack.data(), ack.size());
    ASSERT_TRUE(PumpUntil([&] { return !this->link->IsBusy(); }, 20000));

    bool sent = false;
    this->owner.onFrame = [&](const LBytes&) {
        if (!sent) {
            sent = true;
            this->link->Send(Gain(4, 1), true);
        }
    };
    this->link->FeedReceived(ack.data(), ack.size()); // unasked
    ASSERT_TRUE(PumpUntil([&] { return this->owner.WriteCount() == 2; }, 20000));
    PumpFor(30);
    EXPECT_TRUE(this->link->IsBusy());
    this->link->Send(Gain(5, 1), true); // must wait for the reply
    PumpFor(50);
    EXPECT_EQ(this->owner.WriteCount(), 2u);
    this->link->FeedReceived(ack.data(), ack.size());
    ASSERT_TRUE(PumpUntil([&] { return this->owner.WriteCount() == 3; }, 20000));
}

// Bytes that came before the first frame was sent are no start of a reply.
TYPED_TEST(DeliveredLinkTest, GarbageBeforeTheFirstSendDoesNotSpoilTheReplies)
{
    this->OpenLink();
    const LBytes garbage(30, 0x03);
    this->link->FeedReceived(garbage.data(), garbage.size());
    PumpFor(30);
    this->link->Send(Gain(4, 1), true);
    ASSERT_TRUE(PumpUntil([&] { return this->owner.WriteCount() == 1; }, 20000));
    const LBytes ack = ReplyFrame(1, code::CM_MCS_ACK);
    this->link->FeedReceived(ack.data(), ack.size());
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() == 1; }, 20000));
    EXPECT_EQ(this->owner.Frames()[0], ack);
}

TYPED_TEST(DeliveredLinkTest, ManySendsNeverPutTwoFramesOnTheWire)
{
    this->OpenLink();
    AckPeer peer(this->owner, this->link.get());
    peer.randomDelay = true;
    std::vector<LBytes> ordered;
    for (int i = 0; i < 600; ++i) {
        if (i % 3 == 0) {
            ordered.push_back(Gain(i % 12, i));
            this->link->Send(ordered.back(), true);
        } else {
            this->link->Send(Peq(4 + i % 8, i % 7, i), false);
        }
        if (i % 50 == 0)
            PumpFor(2);
    }
    ASSERT_TRUE(PumpUntil([&] { return !this->link->IsBusy(); }, 20000));
    EXPECT_EQ(peer.overlaps, 0);
    // Every frame sent without coalescing reached the wire, once and in order.
    std::size_t next = 0;
    for (const auto& w : this->owner.Writes())
        if (next < ordered.size() && w.bytes == ordered[next])
            ++next;
    EXPECT_EQ(next, ordered.size());
    EXPECT_EQ(this->owner.FrameCount(), this->owner.WriteCount());
}

// A reply of another device does not answer the frame sent: it is handed
// over, but the link stays busy, the queue waits and the frame is resent.
TYPED_TEST(DeliveredLinkTest, AForeignReplyDoesNotAnswerTheFrame)
{
    this->OpenLink();
    this->link->SetTimeout(300);
    this->link->SetRetries(3);
    const LBytes a = Gain(0, 1), b = Gain(4, 1);
    this->link->Send(a, true);
    this->link->Send(b, true); // queued
    ASSERT_TRUE(PumpUntil([&] { return this->owner.WriteCount() == 1; }, 20000));
    const LBytes foreign = ReplyFrame(2, code::CM_MCS_ACK);
    this->link->FeedReceived(foreign.data(), foreign.size());
    ASSERT_TRUE(PumpUntil([&] { return this->owner.FrameCount() == 1; }, 20000));
    PumpFor(100);
    EXPECT_TRUE(this->link->IsBusy());
    // The queue waits: only `a` went out (a busy machine may have let its
    // timeout pass meanwhile, so it may have been resent already).
    for (const auto& w : this->owner.Writes())
        EXPECT_EQ(w.bytes, a);

    ASSERT_TRUE(PumpUntil([&] { return this->owner.WriteCount() >= 2; }, 20000));
    EXPECT_EQ(this->owner.Writes()[1].bytes, a); // resent after the timeout
    const LBytes good = ReplyFrame(1, code::CM_MCS_ACK);
    this->link->FeedReceived(good.data(), good.size());
    ASSERT_TRUE(PumpUntil([&] { return this->owner.Writes().back().bytes == b; }, 20000));
    const auto writes = this->owner.Writes();
    for (std::size_t i = 0; i + 1 < writes.size(); ++i)
        EXPECT_EQ(writes[i].bytes, a) << i;
    EXPECT_EQ(writes.back().bytes, b); // the right answer releases the queue
    EXPECT_EQ(this->owner.EventCount(), 0u);
}

// A processor that answers every try with another ID (or with a frame that
// does not read, which is ID 0) ends in a missing reply; the queued frame is
// never written.
TYPED_TEST(DeliveredLinkTest, RepliesThatKeepComingFromAnotherDeviceEndInAMissingReply)
{
    LBytes malformed = ReplyFrame(1, code::CM_MCS_ACK);
    malformed[malformed.size() - 3] = 0x11; // no 10 03 trailer
    const struct {
        const char* name;
        LBytes reply;
    } cases[] = {{"another device", ReplyFrame(2, code::CM_MCS_ACK)}, {"malformed", malformed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOwner owner;
        LLinkPtr<TypeParam> link(new TypeParam(&owner, 1));
        ASSERT_TRUE(link->Open());
        link->SetHeartbeatPaused(true);
        link->SetTimeout(200);
        link->SetRetries(2);
        LCallQueue ui;
        auto alive = std::make_shared<std::atomic<bool>>(true);
        owner.onWrite = [&](const LBytes&) {
            OnUiThreadLater(ui, 10, alive, [&] { link->FeedReceived(c.reply.data(), c.reply.size()); });
        };
        const LBytes a = Gain(0, 1);
        link->Send(a, true);
        link->Send(Gain(4, 1), true);
        ASSERT_TRUE(PumpUntil([&] { return owner.EventCount() > 0; }, 20000));
        EXPECT_EQ(owner.Events()[0].code, LINK_NO_REPLY);
        // Every reply is still handed over: the replies come through this
        // thread, which a busy machine may run only after the report.
        EXPECT_TRUE(PumpUntil([&] { return owner.FrameCount() >= 3; }, 20000));
        alive->store(false);
        const auto writes = owner.Writes();
        EXPECT_EQ(writes.size(), 3u); // written, then two resends
        for (const auto& w : writes)
            EXPECT_EQ(w.bytes, a);
        EXPECT_EQ(owner.FrameCount(), writes.size()); // one reply for each
        owner.onWrite = nullptr;
    }
}

} // namespace
