// The serial transport over a pseudo-terminal whose other end plays the
// processor.
#include "serial_link.h"
#include "link_harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The processor end of a pseudo-terminal: answers each complete frame with
// a reply made by `answer` (none when it returns an empty frame).
class PtyPeer {
public:
    std::function<LBytes(const LBytes&)> answer = [](const LBytes& f) {
        return ReplyFrame(f.size() > 3 ? f[3] : 1, code::CM_MCS_ACK);
    };

    PtyPeer()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            path_ = ::ptsname(master_);
    }
    ~PtyPeer()
    {
        Stop();
        if (master_ >= 0)
            ::close(master_);
    }

    const std::string& Path() const { return path_; }

    void Start()
    {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Writes to the port as the processor, from the calling thread.
    void Write(const LBytes& bytes)
    {
        [[maybe_unused]] const ssize_t w = ::write(master_, bytes.data(), bytes.size());
    }
    // Closes the processor end: the port fails.
    void HangUp()
    {
        Stop();
        ::close(master_);
        master_ = -1;
    }

    std::vector<LBytes> Frames() const
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // The port was closed and everything written to it was read.
    bool LineEnded() const { return ended_.load(); }
    LBytes Raw() const
    {
        std::lock_guard lock(mutex_);
        return raw_;
    }

private:
    void Run()
    {
        LBytes pending;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            std::uint8_t buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n < 0 && errno == EIO) {
                ended_ = true; // the port was closed and all it wrote was read
                break;
            }
            if (n <= 0)
                continue;
            std::lock_guard lock(mutex_);
            raw_.insert(raw_.end(), buf, buf + n);
            pending.insert(pending.end(), buf, buf + n);
            while (pending.size() >= 5 && pending.size() >= pending[4] + 8u) {
                LBytes frame(pending.begin(), pending.begin() + pending[4] + 8);
                pending.erase(pending.begin(), pending.begin() + pending[4] + 8);
                frames_.push_back(frame);
                const LBytes reply = answer(frame);
                if (!reply.empty())
                    [[maybe_unused]] const ssize_t w = ::write(master_, reply.data(), reply.size());
            }
        }
    }

    int master_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    mutable std::mutex mutex_;
    std::vector<LBytes> frames_;
    LBytes raw_;
};

class SerialLinkTest : public ::testing::Test {
protected:
    FakeOwner owner;
    PtyPeer peer;
    LLinkPtr<LCommProc> link{new LCommProc(&owner, 1)};

    void SetUp() override
    {
        ASSERT_FALSE(peer.Path().empty());
        ASSERT_TRUE(link->Open(peer.Path(), 115200, 8, kParityNone, kOneStopBit));
        link->SetHeartbeatPaused(true);
        // No reply timeout passes unless a test sets one: a test process
        // held up for a while would otherwise see resends it does not look for.
        link->SetTimeout(kNoTimeoutMs);
    }
};

TEST_F(SerialLinkTest, ControlBytesPassUnchangedBothWays)
{
    // XON/XOFF, CR, LF, DEL, ^Z, ^C: command codes and payload bytes, not
    // characters to act on.
    const LBytes payload = {0x11, 0x13, 0x0D, 0x0A, 0x7F, 0x1A, 0x03, 0x04};
    peer.answer = [&](const LBytes&) { return ReplyFrame(1, code::CM_MCS_IDENTIFY, payload); };
    peer.Start();
    const LBytes frame = CM_MCS_CMD(1, code::CM_MCS_IDENTIFY).Serialize();
    LCmd named = CM_MCS_CHANNEL_NAME(1, 0x11, {0x11, 0x13, 0x0D, 0x0A, 0x7F, 0x1A, 0x03, 0x13});
    link->Send(named.Serialize(), true);
    link->Send(frame, true);
    ASSERT_TRUE(PumpUntil([&] { return owner.FrameCount() == 2; }, 20000));
    LBytes expectedRaw = named.Serialize();
    expectedRaw.insert(expectedRaw.end(), frame.begin(), frame.end());
    EXPECT_EQ(peer.Raw(), expectedRaw);
    EXPECT_EQ(owner.Frames()[1], ReplyFrame(1, code::CM_MCS_IDENTIFY, payload));
}

TEST_F(SerialLinkTest, ResendsThenReportsTheMissingReply)
{
    constexpr int kTimeout = 500; // long beside the lateness of a loaded machine's wakes
    const LBytes frame = CM_MCS_CMD(9, code::CM_MCS_CONNECT).Serialize();
    // Written, two resends, the report at the next timeout: three timeouts
    // (no silent ones on a serial port, each would add one). A run late by a
    // whole timeout in all is run again (kTimedRuns).
    std::string late;
    bool onTime = false;
    for (int run = 0; run < kTimedRuns && !onTime; ++run) {
        FakeOwner owner;
        PtyPeer silent;
        silent.answer = [](const LBytes&) { return LBytes{}; };
        silent.Start();
        LLinkPtr<LCommProc> port(new LCommProc(&owner, 1));
        ASSERT_TRUE(port->Open(silent.Path(), 115200, 8, kParityNone, kOneStopBit));
        port->SetHeartbeatPaused(true);
        port->SetTimeout(kTimeout);
        port->SetRetries(2);
        const auto start = Clock::now();
        port->Send(frame, true);
        ASSERT_TRUE(PumpUntil([&] { return owner.EventCount() > 0; }, 20000));
        const auto events = owner.Events();
        EXPECT_EQ(events[0].code, LINK_NO_REPLY);
        EXPECT_EQ(events[0].param, 9);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(events[0].at - start).count();
        EXPECT_GE(ms, 3 * kTimeout); // a timeout never ends early
        // The peer reads on a thread of its own; a fourth write would show
        // meanwhile.
        PumpUntil([&] { return silent.Frames().size() >= 3; }, 20000);
        PumpFor(100);
        const auto frames = silent.Frames();
        ASSERT_EQ(frames.size(), 3u); // written three times
        for (const auto& f : frames)
            EXPECT_EQ(f, frame);
        onTime = WholeTimeouts(ms, kTimeout) == 3;
        if (!onTime)
            late += " " + std::to_string(ms) + " ms";
    }
    EXPECT_TRUE(onTime) << "no run of " << kTimedRuns << " reported the missing reply three timeouts after "
                        << "the frame was sent:" << late;
}

TEST_F(SerialLinkTest, TrafficIsLoggedOnTheUiThread)
{
    peer.Start();
    link->Send(CM_MCS_GAIN(1, 5, 280).Serialize(), true);
    ASSERT_TRUE(PumpUntil([&] { return owner.Log().size() == 2; }, 20000));
    const auto log = owner.Log();
    EXPECT_EQ(log[0], "COM W 10 02 00 01 04 34 05 18 01 10 03 2C ");
    EXPECT_EQ(log[1].substr(0, 6), "COM R ");
    EXPECT_EQ(owner.HandlersOffUiThread(), 0);
}

TEST_F(SerialLinkTest, APortThatGoesAwayEndsTheWorker)
{
    peer.Start();
    link->Send(CM_MCS_GAIN(4, 1, 1).Serialize(), true);
    ASSERT_TRUE(PumpUntil([&] { return owner.FrameCount() == 1; }, 20000));
    peer.HangUp();
    ASSERT_TRUE(PumpUntil([&] { return owner.EventCount() > 0; }, 20000));
    EXPECT_EQ(owner.Events()[0].code, LINK_WAIT_FAILED);
    EXPECT_EQ(owner.Events()[0].param, 4);
    ASSERT_TRUE(PumpUntil([&] { return !link->IsOpen(); }, 20000));
    link->Send(CM_MCS_GAIN(1, 5, 280).Serialize(), true); // dropped
    link.reset(); // the ended worker is joined at once
}

// A link ended on purpose is closed as soon as its last frame is written,
// while the processor may not have read the frames yet (it is busy, or the
// line is slower than the port's driver). The close must not purge them:
// the processor still gets every frame, the last one included. Here the
// processor end reads nothing until the link is closed (each frame is
// answered unread, once the link logs it as written), so that more frames
// wait on the line than its reading end takes in (4 KiB on a
// pseudo-terminal) and the rest still lies in the driver when the close
// comes.
TEST_F(SerialLinkTest, TheCloseRightAfterTheLastFrameLetsTheFramesOnTheLineArrive)
{
    constexpr int kFrames = 20; // of 261 bytes each
    std::vector<LBytes> frames;
    for (int i = 0; i < kFrames; ++i) {
        const std::vector<std::uint8_t> data(250, std::uint8_t(i));
        frames.push_back(CM_MCS_DOWNLOAD(1, 0, std::uint8_t(i), 250, data).Serialize());
    }
    const LBytes last = CM_MCS_MCU_RESET(1).Serialize();
    bool closed = false;
    owner.onLastWritten = [&] {
        link->Close();
        closed = true;
    };
    for (const LBytes& frame : frames)
        link->Send(frame, true);
    link->SendLast(last);
    auto written = [&] {
        const auto log = owner.Log();
        return std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("COM W ", 0) == 0; });
    };
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(PumpUntil([&] { return written() > i; }, 20000)) << "frame " << i;
        peer.Write(ReplyFrame(1, code::CM_MCS_ACK));
    }
    ASSERT_TRUE(PumpUntil([&] { return closed; }, 20000));
    peer.answer = [](const LBytes&) { return LBytes{}; };
    peer.Start();
    std::vector<LBytes> want = frames;
    want.push_back(last);
    ASSERT_TRUE(PumpUntil([&] { return peer.LineEnded(); }, 20000));
    const auto got = peer.Frames();
    ASSERT_EQ(got.size(), want.size()) << peer.Raw().size() << " bytes arrived";
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(got[i] == want[i]) << "frame " << i;
}

TEST(SerialLinkOpen, RefusesWhatIsNotASerialPort)
{
    FakeOwner owner;
    LLinkPtr<LCommProc> link(new LCommProc(&owner, 1));
    EXPECT_FALSE(link->Open("/nonexistent/ttyQK715", 115200, 8, kParityNone, kOneStopBit));
    EXPECT_FALSE(link->Open("/dev/null", 115200, 8, kParityNone, kOneStopBit));
    PtyPeer peer;
    EXPECT_FALSE(link->Open(peer.Path(), 12345, 8, kParityNone, kOneStopBit)); // no such rate
    EXPECT_FALSE(link->IsOpen());
    link->Send(CM_MCS_GAIN(1, 5, 280).Serialize(), true);
    EXPECT_TRUE(link->Open(peer.Path(), 115200, 8, kParityNone, kOneStopBit));
    EXPECT_FALSE(link->Open(peer.Path(), 115200, 8, kParityNone, kOneStopBit)); // already open
}

} // namespace
