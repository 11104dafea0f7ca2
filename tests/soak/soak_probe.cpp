#include "soak_probe.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <fcntl.h>
#include <unistd.h>

namespace soak {

namespace {

// Stacks taken by the signal handler on the UI thread: a fixed area, written
// only there and read once the late call has arrived (no sampling then).
constexpr int kStackDepth = 40;
constexpr int kMaxSamples = 256;
struct StackSample {
    std::uint64_t call = 0; // the late call it was taken for
    int depth = 0;
    void* frames[kStackDepth];
};
StackSample gSamples[kMaxSamples];
std::atomic<int> gSampleCount{0};  // written on the UI thread only
std::atomic<std::uint64_t> gCall{0}; // the call in flight, set before it is posted
constexpr int kSampleSignal = SIGURG;

void OnSampleSignal(int)
{
    const int i = gSampleCount.load(std::memory_order_relaxed);
    if (i >= kMaxSamples)
        return;
    const int saved = errno;
    // backtrace is not on the list of async-signal-safe functions; with the
    // unwinder loaded beforehand it is sound enough on glibc for a
    // diagnostic of verbose runs.
    gSamples[i].call = gCall.load(std::memory_order_relaxed);
    gSamples[i].depth = ::backtrace(gSamples[i].frames, kStackDepth);
    gSampleCount.store(i + 1, std::memory_order_release);
    errno = saved;
}

// `interrupted`: the address where the signal stopped the thread (not a
// return address, which points past its call).
std::string FrameText(void* address, bool interrupted)
{
    Dl_info info{};
    char text[512];
    if (::dladdr(address, &info) != 0 && info.dli_fname) {
        const char* module = std::strrchr(info.dli_fname, '/');
        std::snprintf(text, sizeof text, "%s+0x%zx", module ? module + 1 : info.dli_fname,
                      std::size_t(static_cast<char*>(address) - static_cast<char*>(info.dli_fbase)) -
                          (interrupted ? 0 : 1));
    } else {
        std::snprintf(text, sizeof text, "%p", address);
    }
    return text;
}

} // namespace

void LUiLatencyProbe::InstallSampler()
{
    static const bool installed = [] {
        void* warm[4];
        ::backtrace(warm, 4); // loads the unwinder before a signal needs it
        struct sigaction action {};
        action.sa_handler = &OnSampleSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        return ::sigaction(kSampleSignal, &action, nullptr) == 0;
    }();
    (void)installed;
}

std::string LUiLatencyProbe::TakeStacks(std::uint64_t call)
{
    // On the UI thread, where the handler also runs: no sample is being
    // written meanwhile.
    const int n = std::min(gSampleCount.load(std::memory_order_acquire), kMaxSamples);
    std::map<std::string, int> counted;
    for (int i = 0; i < n; ++i) {
        if (gSamples[i].call != call)
            continue; // a signal meant for an earlier call
        std::string stack;
        // Frame 0 is the handler, 1 the signal trampoline.
        for (int f = 2; f < gSamples[i].depth; ++f)
            stack += (stack.empty() ? "" : " ") + FrameText(gSamples[i].frames[f], f == 2);
        ++counted[stack];
    }
    gSampleCount.store(0, std::memory_order_relaxed);
    std::vector<std::pair<int, std::string>> order;
    for (auto& [stack, count] : counted)
        order.emplace_back(count, stack);
    std::sort(order.rbegin(), order.rend());
    std::string out;
    for (const auto& [count, stack] : order)
        out += "  " + std::to_string(count) + "x " + stack + "\n";
    return out;
}

LUiLatencyProbe::LUiLatencyProbe(int intervalMs) : intervalMs_(intervalMs) {}

LUiLatencyProbe::~LUiLatencyProbe() { Stop(); }

void LUiLatencyProbe::SchedStat(std::uint64_t& runNs, std::uint64_t& waitNs)
{
    // "time on the processor, time waiting on a run queue, timeslices" of
    // the thread that opened the file first: the probe's, the UI thread.
    static const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    runNs = 0;
    waitNs = 0;
    char text[128];
    const ssize_t n = fd >= 0 ? ::pread(fd, text, sizeof text - 1, 0) : -1;
    if (n <= 0)
        return;
    text[n] = '\0';
    char* end = nullptr;
    runNs = std::strtoull(text, &end, 10);
    waitNs = std::strtoull(end, nullptr, 10);
}

std::vector<LUiLatencyProbe::PoolTimes> LUiLatencyProbe::ScanPoolThreads(std::map<int, bool>& known)
{
    std::vector<PoolTimes> out;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return out;
    std::map<int, bool> seen;
    while (const dirent* entry = ::readdir(dir)) {
        const int tid = std::atoi(entry->d_name);
        if (tid <= 0)
            continue;
        auto at = known.find(tid);
        bool pool = false;
        if (at != known.end()) {
            pool = at->second;
        } else {
            char path[64];
            std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", tid);
            char name[32] = {};
            const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                const ssize_t n = ::read(fd, name, sizeof name - 1);
                ::close(fd);
                pool = n > 0 && std::strncmp(name, "Thread (pooled)", 15) == 0;
            }
        }
        seen[tid] = pool;
        if (pool)
            out.push_back({tid, 0, 0});
    }
    ::closedir(dir);
    known.swap(seen); // thread IDs of ended threads are forgotten
    return ReadPoolThreads(out);
}

std::vector<LUiLatencyProbe::PoolTimes> LUiLatencyProbe::ReadPoolThreads(const std::vector<PoolTimes>& threads)
{
    std::vector<PoolTimes> out;
    for (const PoolTimes& t : threads) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", t.tid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue; // the thread has ended
        char text[128];
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0)
            continue;
        text[n] = '\0';
        char* end = nullptr;
        const std::uint64_t run = std::strtoull(text, &end, 10);
        const std::uint64_t wait = std::strtoull(end, nullptr, 10);
        out.push_back({t.tid, run, wait});
    }
    return out;
}

void LUiLatencyProbe::Start()
{
    if (running_)
        return;
    running_ = true;
    paused_ = false;
    uiThread_ = ::pthread_self();
    uiTid_ = static_cast<int>(::gettid());
    SchedStat(lastRunNs_, lastWaitNs_);
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
    }
    inFlight_ = false;
    sender_ = std::thread([this] {
        std::map<int, bool> known; // thread IDs, and whether each is a pool thread
        std::unique_lock lock(mutex_);
        while (!stop_) {
            const double lateMs = sampleLateMs_.load();
            wake_.wait_for(lock, std::chrono::milliseconds(lateMs > 0 ? std::min(intervalMs_, 5) : intervalMs_));
            if (stop_)
                continue;
            if (inFlight_.load()) {
                // The last call has not arrived yet: while it is late, see
                // where the UI thread is.
                const Clock::time_point sentAt{Clock::duration(sentNs_.load())};
                const double late = std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count();
                if (lateMs > 0 && late > lateMs)
                    ::pthread_kill(uiThread_, kSampleSignal);
                continue;
            }
            inFlight_ = true;
            const std::uint64_t call = gCall.load() + 1;
            poolAtSend_ = ScanPoolThreads(known);
            poolAtSendCall_ = call;
            gCall.store(call);
            // Last before the post: the UI thread's waits from here on are
            // this call's.
            uiAtSend_ = ReadPoolThreads({{uiTid_, 0, 0}});
            const Clock::time_point sent = Clock::now();
            sentNs_ = sent.time_since_epoch().count();
            QMetaObject::invokeMethod(this, [this, sent, call] { Arrived(sent, call); }, Qt::QueuedConnection);
            ++posted_;
        }
    });
}

void LUiLatencyProbe::Stop()
{
    if (!running_)
        return;
    running_ = false;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    sender_.join();
}

void LUiLatencyProbe::SetWhere(const std::string& where) { where_ = where; }

void LUiLatencyProbe::Pause() { paused_ = true; }

void LUiLatencyProbe::Resume()
{
    paused_ = false;
    resumedAt_ = Clock::now();
    SchedStat(lastRunNs_, lastWaitNs_);
}

void LUiLatencyProbe::Arrived(Clock::time_point sent, std::uint64_t call)
{
    const Clock::time_point now = Clock::now();
    std::uint64_t runNs = 0;
    std::uint64_t waitNs = 0;
    SchedStat(runNs, waitNs);
    ++ticks_;
    if (running_ && !paused_ && sent >= resumedAt_) {
        const double raw = std::chrono::duration<double, std::milli>(now - sent).count();
        // The UI thread's times since the post; since the last arrival when
        // they could not be read then (which adds the few ms before the
        // post, or more when the sender posted late).
        std::uint64_t runAtSend = lastRunNs_;
        std::uint64_t waitAtSend = lastWaitNs_;
        {
            std::lock_guard lock(mutex_);
            if (poolAtSendCall_ == call && !uiAtSend_.empty()) {
                runAtSend = uiAtSend_.front().runNs;
                waitAtSend = uiAtSend_.front().waitNs;
            }
        }
        // The run-queue wait since the post covers this call's way.
        const double waited = waitNs >= waitAtSend ? double(waitNs - waitAtSend) / 1e6 : 0.0;
        double gap = raw > waited ? raw - waited : 0.0;
        // What is left of the delay besides the run time is time asleep.
        const double ran = runNs >= runAtSend ? double(runNs - runAtSend) / 1e6 : 0.0;
        double blocked = gap > ran ? gap - ran : 0.0;
        // Of the sleep, what Qt's pool threads spent painting for the UI
        // thread since the call was posted: their run-queue waits are taken
        // off (as the UI thread's own), their run time is the UI thread's work.
        double pool = 0;
        if (blocked > 1.0) {
            std::vector<PoolTimes> before;
            {
                std::lock_guard lock(mutex_);
                if (poolAtSendCall_ == call)
                    before = poolAtSend_;
            }
            double poolWaited = 0;
            double poolRan = 0;
            // A pool thread started since the post has spent all its time in the gap.
            for (const PoolTimes& now : ScanPoolThreads(uiKnown_)) {
                PoolTimes then{now.tid, 0, 0};
                for (const PoolTimes& t : before)
                    if (t.tid == now.tid)
                        then = t;
                poolRan += now.runNs >= then.runNs ? double(now.runNs - then.runNs) / 1e6 : 0.0;
                poolWaited += now.waitNs >= then.waitNs ? double(now.waitNs - then.waitNs) / 1e6 : 0.0;
            }
            const double offQueue = std::min(blocked, poolWaited);
            const double delegated = std::min(blocked - offQueue, poolRan);
            gap -= offQueue;
            blocked -= offQueue + delegated;
            pool = offQueue + delegated;
        }
        if (raw > maxRawGapMs_)
            maxRawGapMs_ = raw;
        if (gap > noteAboveMs_)
            noted_.push_back({gap, raw, ran, blocked, pool, std::chrono::duration<double>(sent.time_since_epoch()).count(),
                              where_, sampleLateMs_ > 0 ? TakeStacks(call) : std::string()});
        if (gap > maxGapMs_) {
            maxGapMs_ = gap;
            maxGapWhere_ = where_;
        }
        if (blocked > maxBlockedMs_) {
            maxBlockedMs_ = blocked;
            maxBlockedWhere_ = where_;
        }
    }
    lastRunNs_ = runNs;
    lastWaitNs_ = waitNs;
    gSampleCount.store(0, std::memory_order_relaxed); // before the next call can be late
    inFlight_ = false;
}

std::vector<LUiLatencyProbe::Gap> LUiLatencyProbe::TakeNotedGaps()
{
    std::vector<Gap> out;
    out.swap(noted_);
    return out;
}

LHangWatchdog::LHangWatchdog(const LUiLatencyProbe& probe, std::chrono::milliseconds frozenLimit, OnHang onHang)
    : probe_(probe), frozenLimit_(frozenLimit), onHang_(onHang ? std::move(onHang) : OnHang(&PrintAndAbort))
{
    thread_ = std::thread([this] { Run(); });
}

LHangWatchdog::~LHangWatchdog()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LHangWatchdog::BeginStep(const std::string& name, std::chrono::milliseconds hardLimit)
{
    std::lock_guard lock(mutex_);
    step_ = name;
    stepDeadline_ = Clock::now() + hardLimit;
}

void LHangWatchdog::EndStep()
{
    std::lock_guard lock(mutex_);
    stepDeadline_ = Clock::time_point::max();
}

void LHangWatchdog::PrintAndAbort(const std::string& message)
{
    std::fprintf(stderr, "\nSOAK HANG: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

void LHangWatchdog::Run()
{
    std::uint64_t lastTicks = probe_.Ticks();
    Clock::time_point lastTickSeen = Clock::now();
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait_for(lock, std::chrono::milliseconds(50));
        if (stop_ || fired_)
            continue;
        const Clock::time_point now = Clock::now();
        const std::uint64_t ticks = probe_.Ticks();
        if (ticks != lastTicks) {
            lastTicks = ticks;
            lastTickSeen = now;
        }
        std::string message;
        if (now - lastTickSeen > frozenLimit_) {
            message = "the UI thread has not turned its event loop for " +
                      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTickSeen).count()) +
                      " ms (step: " + (step_.empty() ? std::string("between steps") : step_) + ")";
        } else if (now > stepDeadline_) {
            message = "step '" + step_ + "' ran past its hard limit";
        }
        if (message.empty())
            continue;
        fired_ = true;
        const OnHang onHang = onHang_;
        lock.unlock();
        onHang(message);
        lock.lock();
    }
}

} // namespace soak
