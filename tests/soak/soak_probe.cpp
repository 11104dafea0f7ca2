#include "soak_probe.h"

#include <QMetaObject>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace soak {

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

void LUiLatencyProbe::Start()
{
    if (running_)
        return;
    running_ = true;
    paused_ = false;
    SchedStat(lastRunNs_, lastWaitNs_);
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
    }
    inFlight_ = false;
    sender_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(intervalMs_));
            if (stop_ || inFlight_.exchange(true))
                continue; // the last call has not arrived yet
            const Clock::time_point sent = Clock::now();
            QMetaObject::invokeMethod(this, [this, sent] { Arrived(sent); }, Qt::QueuedConnection);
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

void LUiLatencyProbe::Arrived(Clock::time_point sent)
{
    const Clock::time_point now = Clock::now();
    std::uint64_t runNs = 0;
    std::uint64_t waitNs = 0;
    SchedStat(runNs, waitNs);
    ++ticks_;
    if (running_ && !paused_ && sent >= resumedAt_) {
        const double raw = std::chrono::duration<double, std::milli>(now - sent).count();
        // The run-queue wait since the last arrival covers this call's way.
        const double waited = waitNs >= lastWaitNs_ ? double(waitNs - lastWaitNs_) / 1e6 : 0.0;
        const double gap = raw > waited ? raw - waited : 0.0;
        if (raw > maxRawGapMs_)
            maxRawGapMs_ = raw;
        if (gap > noteAboveMs_)
            noted_.push_back({gap, raw, runNs >= lastRunNs_ ? double(runNs - lastRunNs_) / 1e6 : 0.0, where_});
        if (gap > maxGapMs_) {
            maxGapMs_ = gap;
            maxGapWhere_ = where_;
        }
    }
    lastRunNs_ = runNs;
    lastWaitNs_ = waitNs;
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
