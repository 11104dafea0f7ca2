// The fault soak against the processor simulator, and the two watchers it
// relies on. QK715_SOAK_SESSIONS and QK715_SOAK_SEED choose how many scripted
// sessions run and from which seed (scripts/soak runs it for longer);
// QK715_SOAK_VERBOSE=1 prints every step and fault, QK715_SOAK_SERIAL_PERCENT
// sets the share of sessions over the pseudo-terminal (25),
// QK715_SOAK_LOCK_PERCENT the share that lock the processor through the
// lock dialog and unlock it at the next connect (35), and
// QK715_SOAK_FIRST_SESSION starts at a later session's script (to replay one);
// QK715_SOAK_UI_LIMIT_MS is the longest the UI thread may stay blocked in a
// wait (2 s here, 100 ms in scripts/soak) and QK715_SOAK_UI_BUSY_LIMIT_MS the
// longest it may go without turning its event loop at all (2 s here, 500 ms
// in scripts/soak).
#include "soak_faults.h"
#include "soak_probe.h"
#include "soak_replay.h"
#include "soak_runner.h"

#include "application.h"
#include "hid_controller.h"
#include "main_window.h"
#include "sim_frame.h"
#include "sim_server.h"
#include "sim_test_util.h"
#include "../thread_times.h"
#include "startup.h"
#include "window_lists.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

void Pump(std::chrono::milliseconds span)
{
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback)
{
    const QByteArray text = qgetenv(name);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 0);
    return ok ? value : fallback;
}

using testtimes::ThreadRunQueueWait; // the probe's source too

// The processor time the calling thread has used so far.
std::chrono::nanoseconds ThreadCpuTime()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The UI thread is held asleep (a wait) or on a processor (work), from a
// moment a probe call is on its way: the whole hold lies in that call's
// delay, however late the probe's sender thread (waiting for a processor on
// a busy machine) posted it. The hold is twice the bound the probe must
// report. Work is counted in the thread's own processor time, which is what
// the probe charges (the wall clock of a busy machine also holds the
// run-queue waits the probe takes off).
constexpr auto kHold = std::chrono::milliseconds(300);

// Waits without turning the event loop (so that the call cannot arrive)
// until a probe call is on its way. It spins, yielding the processor: the
// call's delay may already have begun, and time asleep in it is what the
// probe counts as blocked.
bool AwaitCallOnItsWay(const soak::LUiLatencyProbe& probe)
{
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!probe.CallOnItsWay()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

struct HoldCase {
    const char* name;
    bool asleep;
};

class SoakProbeHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(SoakProbeHold, ChargesTheLongestGapToTheStepThatCausedIt)
{
    soak::LUiLatencyProbe probe(5);
    probe.Start();
    probe.SetWhere("quiet");
    Pump(60ms);
    probe.SetWhere("busy");
    ASSERT_TRUE(AwaitCallOnItsWay(probe));
    if (GetParam().asleep) {
        std::this_thread::sleep_for(kHold);
    } else {
        const auto until = ThreadCpuTime() + kHold;
        volatile std::uint64_t spins = 0;
        while (ThreadCpuTime() < until)
            spins = spins + 1;
    }
    Pump(30ms);
    probe.SetWhere("quiet again");
    Pump(60ms);
    probe.Stop();
    EXPECT_GE(probe.MaxGapMs(), 140.0);
    EXPECT_LT(probe.MaxGapMs(), 1000.0);
    EXPECT_EQ(probe.MaxGapWhere(), "busy");
    // Only the sleep is time blocked; work is not (a busy machine may keep
    // the spinning thread waiting for a processor, which is neither).
    if (GetParam().asleep) {
        EXPECT_GE(probe.MaxBlockedMs(), 120.0);
        EXPECT_EQ(probe.MaxBlockedWhere(), "busy");
    } else {
        EXPECT_LT(probe.MaxBlockedMs(), 40.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Holds, SoakProbeHold, ::testing::Values(HoldCase{"asleep", true}, HoldCase{"working", false}),
                         [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

// Qt's raster engine hands a large fill to its pool threads and the UI
// thread sleeps until they are done: on a loaded machine that sleep lasts as
// long as the pool threads wait for processors. It is painting, charged to
// the gap as work, never a block.
//
// A busy machine can also take the processor from this thread as it starts
// the work, before it sleeps: it then waits on a run queue while the work
// runs, and the probe takes that wait off with the work done meanwhile
// (this thread's delay was the machine's). Only the work done while it
// slept is charged.
TEST(SoakProbe, ASleepWhileQtsPoolThreadsWorkIsNoBlock)
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    soak::LUiLatencyProbe probe(5);
    probe.Start();
    Pump(60ms);
    probe.SetWhere("pool");
    ASSERT_TRUE(AwaitCallOnItsWay(probe));
    const std::chrono::nanoseconds waitBefore = ThreadRunQueueWait();
    QSemaphore done;
    pool.start([&] {
        const auto until = ThreadCpuTime() + kHold;
        volatile std::uint64_t spins = 0;
        while (ThreadCpuTime() < until)
            spins = spins + 1;
        done.release();
    });
    done.acquire(); // as the raster engine waits for its spans
    const double waitedMs = std::chrono::duration<double, std::milli>(ThreadRunQueueWait() - waitBefore).count();
    Pump(30ms);
    probe.Stop();
    EXPECT_GE(probe.MaxGapMs() + waitedMs, 140.0) << "waited for a processor " << waitedMs << " ms";
    if (waitedMs < 100.0) { // most of the work ran while this thread slept
        EXPECT_EQ(probe.MaxGapWhere(), "pool");
    }
    EXPECT_LT(probe.MaxBlockedMs(), 40.0);
}

// The processor's log of one synchronisation with an edit of input C's band
// 4 sent while the image is read: the processor falls silent just then and
// ignores it, and a stray reply answers it, so the editor keeps the edit.
// The log, the processor's image when the read ended and where, and the
// model as the editor holds it.
struct ReadWithIgnoredEdit {
    std::vector<sim::LSimReceived> log;
    std::size_t syncAt = 0;
    sim::LSimImage syncImage{};
    std::vector<std::uint8_t> model;
    std::uint8_t id = 0;
};

ReadWithIgnoredEdit MakeReadWithIgnoredEdit(bool editReachesTheProcessor)
{
    sim::LSimProcessor p;
    ReadWithIgnoredEdit r;
    r.id = p.DeviceId();
    auto send = [&](std::uint8_t code, const sim::LSimBytes& payload) { p.Answer(sim::SimCommand(r.id, code, payload)); };
    send(sim::op::kConnect, {});
    send(sim::op::kReadCurrentBlock, {0});
    // Band 4 of input C: gain code 49, frequency index 200, Q index 40, peak.
    const sim::LSimBytes edit = {2, 3, 49, 0, 200, 0, 40, 0, 0};
    p.SetSilent(!editReachesTheProcessor);
    send(sim::op::kPeq, edit);
    p.SetSilent(false);
    for (std::uint8_t b = 1; b < 18; ++b)
        send(sim::op::kReadCurrentBlock, {b});
    r.log = p.Received();
    r.syncAt = r.log.size();
    r.syncImage = p.Image();
    // The editor's model: the blocks read, and the edit it sent during the read.
    sim::LSimProcessor took;
    const auto& before = r.log.at(1).imageBefore;
    if (!before)
        throw std::logic_error("the read's first request kept no image");
    took.SetImage(*before);
    took.Answer(sim::SimCommand(r.id, sim::op::kPeq, edit));
    const sim::LSimImage model = took.Image();
    r.model.assign(model.begin(), model.end());
    return r;
}

TEST(SoakReplay, AnEditIgnoredDuringTheReadIsExplainedFromTheReadsStart)
{
    const ReadWithIgnoredEdit r = MakeReadWithIgnoredEdit(false);
    ASSERT_FALSE(std::equal(r.model.begin() + 2, r.model.end(), r.syncImage.begin() + 2));
    int ignored = -1;
    // Nothing was ignored since the read ended: from there it is no explanation.
    EXPECT_FALSE(soak::ExplainedFrom(r.log, r.syncAt, r.syncImage, r.id, r.model, ignored));
    EXPECT_EQ(ignored, 0);
    const std::optional<std::string> since =
        soak::ExplainByIgnoredFrames(r.log, r.syncAt, r.syncImage, r.id, r.model, ignored);
    ASSERT_TRUE(since.has_value());
    EXPECT_NE(since->find("block 0"), std::string::npos) << *since;
    EXPECT_EQ(ignored, 1);
}

TEST(SoakReplay, ADifferenceNoIgnoredFrameMakesIsNotExplained)
{
    // The processor took the edit: the model differs from it by something
    // else (here a band the processor never received).
    ReadWithIgnoredEdit r = MakeReadWithIgnoredEdit(true);
    r.model[16 + 60 * 3 + 16] ^= 0x01; // input D's band 1
    int ignored = -1;
    EXPECT_FALSE(soak::ExplainByIgnoredFrames(r.log, r.syncAt, r.syncImage, r.id, r.model, ignored).has_value());
    // An ignored edit does not explain a model that differs beyond it.
    r = MakeReadWithIgnoredEdit(false);
    r.model[16 + 60 * 3 + 16] ^= 0x01;
    EXPECT_FALSE(soak::ExplainByIgnoredFrames(r.log, r.syncAt, r.syncImage, r.id, r.model, ignored).has_value());
}

TEST(SoakProbe, APausedSpanIsNotCounted)
{
    soak::LUiLatencyProbe probe(5);
    probe.Start();
    Pump(30ms);
    probe.Pause();
    // Long enough that a call is posted during it however late the probe's
    // sender thread wakes, and that counting it would pass the bound.
    std::this_thread::sleep_for(400ms);
    probe.Resume();
    Pump(30ms);
    probe.Stop();
    EXPECT_LT(probe.MaxGapMs(), 100.0);
}

TEST(SoakWatchdog, NamesTheStepThatRanPastItsLimit)
{
    soak::LUiLatencyProbe probe(5);
    probe.Start();
    std::string message;
    std::mutex mutex;
    {
        soak::LHangWatchdog watchdog(probe, 5s, [&](const std::string& m) {
            std::lock_guard lock(mutex);
            message = m;
        });
        watchdog.BeginStep("session 3 upload", 100ms);
        // The UI thread turns (the frozen limit is out of reach), but the
        // step does not end. The watchdog's thread looks every 50 ms, and may
        // itself wait long for a processor on a busy machine.
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!watchdog.Fired() && std::chrono::steady_clock::now() < until)
            Pump(10ms);
        EXPECT_TRUE(watchdog.Fired());
    }
    probe.Stop();
    EXPECT_NE(message.find("session 3 upload"), std::string::npos) << message;
    EXPECT_NE(message.find("hard limit"), std::string::npos) << message;
}

TEST(SoakWatchdog, NoticesAUiThreadThatStopsTurning)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kFrozen = 400ms;
    soak::LUiLatencyProbe probe(5);
    probe.Start();
    std::string message;
    std::mutex mutex;
    {
        const Clock::time_point start = Clock::now();
        soak::LHangWatchdog watchdog(probe, kFrozen, [&](const std::string& m) {
            std::lock_guard lock(mutex);
            message = m;
        });
        watchdog.BeginStep("session 0 store", 30s);
        // The loop turns. A busy machine can hold this process (or only the
        // probe's sender) up as long as the limit, and no call arrives then:
        // the watchdog may fire only when the calls stood still that long.
        // Calls arrive only while this thread turns the loop, between two of
        // its looks: from the look before the last call seen arrived to any
        // later look is never shorter than the pause the watchdog saw.
        std::uint64_t ticks = probe.Ticks();
        Clock::time_point look = start;
        Clock::time_point lastCall = start; // a look before the last call seen arrived
        Clock::duration still{};
        bool fired = false;
        while (!fired && Clock::now() < start + 300ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
            fired = watchdog.Fired(); // before this look, which then spans what made it fire
            const Clock::time_point now = Clock::now();
            still = std::max(still, now - lastCall);
            if (probe.Ticks() != ticks) {
                ticks = probe.Ticks();
                lastCall = look;
            }
            look = now;
        }
        EXPECT_TRUE(!fired || still >= kFrozen)
            << "fired while the calls came at least every "
            << std::chrono::duration_cast<std::chrono::milliseconds>(still).count() << " ms";
        // Blocked, as a deadlock would be, until the watchdog's thread (on a
        // busy machine itself late) has looked.
        const Clock::time_point blocked = Clock::now();
        while (!watchdog.Fired() && Clock::now() - blocked < 20s)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(watchdog.Fired());
    }
    probe.Stop();
    EXPECT_NE(message.find("not turned its event loop"), std::string::npos) << message;
    EXPECT_NE(message.find("session 0 store"), std::string::npos) << message;
}

// A serial session's close fault hangs the pty up with its reply; a delay
// fault can hold that reply back past the moment the editor has given the
// link up (a restart after a download, a try of the search that timed out).
// The end of the cut, and the end of all faults, must call that hang-up off:
// otherwise the line stays silent for good and no search finds the
// processor again.
class SoakFaultsPtyHangUp : public ::testing::TestWithParam<bool> {};

TEST_P(SoakFaultsPtyHangUp, TheLineAnswersAfterTheCutEvenWhenTheHangUpWasOnItsWay)
{
    const bool stopAll = GetParam();
    sim::LSimServer server;
    const std::string path = server.StartPty();
    ASSERT_FALSE(path.empty());
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    sim::test::LFrameReader reader(fd);
    auto ask = [&] {
        const sim::LSimBytes frame = sim::SimCommand(1, sim::op::kConnect);
        EXPECT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    };

    soak::LSoakFaults faults(server);
    faults.Begin(1, true, 20); // serial; no fault starts by itself (not enabled)
    // The close fault's reply, held back long enough that the cut surely
    // ends first (checked below).
    server.Processor().SetReplyDelay(2000ms);
    server.Processor().CloseAfterReply(1);
    ask();
    // The waits below are for what should come (long, for a loaded machine);
    // only the cut must come within the reply's delay.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (server.Processor().ReplyCount() < 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(server.Processor().ReplyCount(), 1u);
    ASSERT_FALSE(server.PtyHungUp()); // the hang-up is still queued
    if (stopAll)
        faults.StopAll();
    else
        faults.LinkGone();
    EXPECT_TRUE(reader.Next(20000ms)); // the delayed reply itself
    server.Processor().SetReplyDelay(0ms);

    ask();
    EXPECT_TRUE(reader.Next(20000ms)) << "the pty hung up after the cut had ended";
    EXPECT_FALSE(server.PtyHungUp());
    ::close(fd);
    server.Stop();
}

INSTANTIATE_TEST_SUITE_P(Ends, SoakFaultsPtyHangUp, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "StopAll" : "LinkGone");
                         });

// The soak itself: every window of the application, one simulated processor
// on TCP and a pseudo-terminal, scripted sessions under random faults.
TEST(FaultSoak, ScriptedSessionsUnderRandomFaults)
{
#ifdef QK715_SOAK_SANITIZED
    // Instrumented code runs several times slower: one session with fewer
    // faults, longer bounds.
    constexpr int kDefaultSessions = 1;
    constexpr int kFaultOneIn = 40;
    constexpr double kTimeScale = 2;
    constexpr double kGapLimitMs = 2000;
#else
    // A lost reply costs the editor's reply timeout (1 to 10 s): one session
    // keeps the run with the other tests short; scripts/soak runs many.
    constexpr int kDefaultSessions = 1;
    constexpr int kFaultOneIn = 20;
    constexpr double kTimeScale = 1;
    // Here the soak shares the machine with every other test: a repaint of
    // every window after a synchronisation or under a modal progress window
    // then takes the UI thread past 100 ms or 250 ms now and then (seen in a
    // loaded run). scripts/soak runs alone and holds it to 100 ms; here the
    // bound is one that only a real block (a wait, a join) passes.
    constexpr double kGapLimitMs = 2000;
#endif
    soak::LSoakOptions options;
    options.sessions = int(EnvNumber("QK715_SOAK_SESSIONS", kDefaultSessions));
    options.seed = EnvNumber("QK715_SOAK_SEED", 715);
    options.timeScale = kTimeScale;
    options.faultOneIn = kFaultOneIn;
    options.uiGapLimitMs = double(EnvNumber("QK715_SOAK_UI_LIMIT_MS", std::uint64_t(kGapLimitMs)));
    options.uiBusyLimitMs = double(EnvNumber("QK715_SOAK_UI_BUSY_LIMIT_MS", std::uint64_t(kGapLimitMs)));
    options.verbose = EnvNumber("QK715_SOAK_VERBOSE", 0) != 0;
    options.serialPercent = int(EnvNumber("QK715_SOAK_SERIAL_PERCENT", std::uint64_t(options.serialPercent)));
    options.firstSession = int(EnvNumber("QK715_SOAK_FIRST_SESSION", 0));
    options.lockPercent = int(EnvNumber("QK715_SOAK_LOCK_PERCENT", std::uint64_t(options.lockPercent)));
    std::printf("soak: %d sessions from seed %llu (QK715_SOAK_SESSIONS, QK715_SOAK_SEED)\n", options.sessions,
                static_cast<unsigned long long>(options.seed));
    std::fflush(stdout);

    std::vector<std::string> exceptions;
    LApplication::Instance()->SetExceptionPresenter(
        [&](const QString&, const QString& message) { exceptions.push_back(message.toStdString()); });
    static LFakeHidBus bus; // outlives the application's windows
    LWindowLists::Get().Clear();
    CreateWindows(*LApplication::Instance(), &bus);
    ASSERT_NE(fmMain, nullptr);
    fmMain->tmStartConnect->Stop(); // the script connects
    fmMain->show();

    sim::LSimServer server;
    // One stored preset from the start, so that every session has something
    // to upload even when its own store is lost.
    sim::LSimImage preset = sim::LSimProcessor::Factory();
    preset[sim::img::kStoredFlag] = 0xFF;
    const std::string name = "Soak preset 2 ";
    std::copy(name.begin(), name.end(), preset.begin() + sim::img::kPresetName);
    server.Processor().SetPreset(2, preset);
    soak::LSoakReport report;
    {
        soak::LSoakRunner runner(*fmMain, server, options);
        report = runner.Run();
    }
    std::printf("%s", report.Summary().c_str());
    std::fflush(stdout);

    for (const soak::LSoakFailure& f : report.failures)
        ADD_FAILURE() << "session " << f.session << " step " << f.step << ": " << f.what;
    for (const std::string& e : exceptions)
        ADD_FAILURE() << "an exception reached the event loop: " << e;
    // The soak did what it is for: sessions with faults, each checked.
    std::uint64_t faults = 0;
    for (auto n : report.faults)
        faults += n;
    EXPECT_GT(faults, 0u);
    EXPECT_EQ(report.imagesCompared, options.sessions);
    fmMain->hide();
    if (fmMain->connected)
        fmMain->Disconnect();
    server.Stop();
}

} // namespace
