// What the soak watches besides the processor: how long the UI thread takes
// to turn its event loop, and whether the run is stuck.
#pragma once

#include <QObject>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace soak {

using Clock = std::chrono::steady_clock;

// An event-loop latency probe: a thread of its own posts a call to the UI
// thread every few milliseconds (the next only once the last has arrived)
// and the UI thread notes how long each took to arrive. A handler that keeps
// the thread busy, or blocks it, delays the call that long; an idle loop
// takes it at once, also inside a modal window's nested loop.
//
// On a loaded machine the thread also waits for a processor while it could
// run; the kernel counts that wait (the schedstat of the UI thread, read by
// the sender as it posts a call and by the UI thread as the call arrives)
// and it is taken off each delay: MaxGapMs is what the thread itself spent
// (running or blocked) while the call was on its way, MaxRawGapMs the
// wall-clock delay. Of the thread's own time, MaxBlockedMs is the part it
// spent off the processors without waiting for one: asleep in a wait (a
// lock, a join, a blocking read or a timed wait).
//
// Qt's raster engine hands the spans of a large fill (a graph page, a
// pixmap drawn over a window) to its own pool threads ("Thread (pooled)")
// and the UI thread sleeps until they are done. That sleep is the UI
// thread's painting done elsewhere: what the pool threads ran meanwhile
// counts as the UI thread's work, what they waited for a processor is taken
// off as its own run-queue wait is; only the rest of the sleep is blocked.
//
// Create, start and read it on the UI thread.
class LUiLatencyProbe : public QObject {
public:
    explicit LUiLatencyProbe(int intervalMs = 5);
    ~LUiLatencyProbe() override;

    void Start();
    void Stop();
    // The place the next delays are charged to (session and step).
    void SetWhere(const std::string& where);
    // Harness work that is not the editor's: delays meanwhile do not count.
    void Pause();
    void Resume();

    double MaxGapMs() const { return maxGapMs_; }
    double MaxRawGapMs() const { return maxRawGapMs_; }
    const std::string& MaxGapWhere() const { return maxGapWhere_; }
    double MaxBlockedMs() const { return maxBlockedMs_; }
    const std::string& MaxBlockedWhere() const { return maxBlockedWhere_; }
    // Every delay above this is noted (with its place) until taken.
    void SetNoteAbove(double ms) { noteAboveMs_ = ms; }
    // While a call is late by more than `lateMs`, the UI thread's stack is
    // sampled every few milliseconds (a signal to that thread); a noted delay
    // carries the stacks seen, as module+offset lines for addr2line.
    void SampleStacksWhenLate(double lateMs)
    {
        if (lateMs > 0)
            InstallSampler();
        sampleLateMs_ = lateMs;
    }
    struct Gap {
        double ms = 0;    // the thread's own time
        double rawMs = 0; // wall clock
        double runMs = 0; // of it on a processor
        double blockedMs = 0; // of it asleep in a wait
        double poolMs = 0;    // of the sleep, Qt's pool threads painting (ran or waited for a processor)
        double sentS = 0; // when the late call was posted, s of the monotonic clock (as perf -k CLOCK_MONOTONIC)
        std::string where;
        std::string stacks; // the sampled stacks, most frequent first (when sampling)
    };
    std::vector<Gap> TakeNotedGaps();
    // Calls that have arrived since Start; read by the hang watchdog.
    std::uint64_t Ticks() const { return ticks_.load(); }
    // A call has been posted and has not arrived yet: whatever holds the UI
    // thread from now on lies wholly in that call's delay.
    bool CallOnItsWay() const { return posted_.load() > ticks_.load(); }

private:
    void Arrived(Clock::time_point sent, std::uint64_t call);
    // Nanoseconds the UI thread has run and waited on a run queue so far;
    // 0 when the kernel does not say.
    static void SchedStat(std::uint64_t& runNs, std::uint64_t& waitNs);
    // Qt's pool threads: thread ID, time run and waited on a run queue (ns).
    struct PoolTimes {
        int tid;
        std::uint64_t runNs;
        std::uint64_t waitNs;
    };
    // Every pool thread of the process (`known` keeps whether a thread ID is
    // one, so each name is read once).
    static std::vector<PoolTimes> ScanPoolThreads(std::map<int, bool>& known);
    // The same threads again (any threads of the process, by ID).
    static std::vector<PoolTimes> ReadPoolThreads(const std::vector<PoolTimes>& threads);

    static void InstallSampler();
    std::string TakeStacks(std::uint64_t call);

    const int intervalMs_;
    int uiTid_ = 0; // the UI thread's ID, for the sender to read its times
    std::atomic<double> sampleLateMs_{0};
    std::atomic<std::int64_t> sentNs_{0};
    pthread_t uiThread_{};
    std::thread sender_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> inFlight_{false};
    std::atomic<std::uint64_t> ticks_{0};
    std::atomic<std::uint64_t> posted_{0}; // calls posted so far
    // The pool threads' and the UI thread's times when the call in flight
    // was posted (under mutex_); the UI thread's are unknown when its
    // schedstat could not be read.
    std::vector<PoolTimes> poolAtSend_;
    std::vector<PoolTimes> uiAtSend_;
    std::uint64_t poolAtSendCall_ = 0;

    // UI thread only.
    bool running_ = false;
    bool paused_ = false;
    Clock::time_point resumedAt_{}; // calls sent before it do not count
    std::uint64_t lastRunNs_ = 0;
    std::uint64_t lastWaitNs_ = 0;
    double maxGapMs_ = 0;
    double maxRawGapMs_ = 0;
    std::string where_;
    std::string maxGapWhere_;
    double maxBlockedMs_ = 0;
    std::string maxBlockedWhere_;
    double noteAboveMs_ = 1e9;
    std::vector<Gap> noted_;
    std::map<int, bool> uiKnown_; // thread IDs, and whether each is a pool thread
};

// A thread that fails the run when the UI thread stops turning (no probe call
// arrives for `frozenLimit`) or when one step runs past its hard limit. It
// calls `onHang` with a message naming the step; the default prints the
// message and aborts the process, so a hang never outlasts the watchdog.
class LHangWatchdog {
public:
    using OnHang = std::function<void(const std::string& message)>;

    LHangWatchdog(const LUiLatencyProbe& probe, std::chrono::milliseconds frozenLimit, OnHang onHang = {});
    ~LHangWatchdog();
    LHangWatchdog(const LHangWatchdog&) = delete;
    LHangWatchdog& operator=(const LHangWatchdog&) = delete;

    // A step begins; it may run for `hardLimit` before the run is failed.
    void BeginStep(const std::string& name, std::chrono::milliseconds hardLimit);
    // No step runs (time between steps is bounded by the next one's start).
    void EndStep();
    bool Fired() const { return fired_.load(); }

    static void PrintAndAbort(const std::string& message);

private:
    void Run();

    const LUiLatencyProbe& probe_;
    const std::chrono::milliseconds frozenLimit_;
    OnHang onHang_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::string step_;
    Clock::time_point stepDeadline_ = Clock::time_point::max();
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

} // namespace soak
