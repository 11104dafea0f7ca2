// Test doubles for the transports: an owner that records what reaches it,
// and a peer that answers like a processor.
#pragma once

#include "call_queue.h"
#include "cmd.h"
#include "link_owner.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

// A reply timeout that no test run outlasts, for tests that do not look at
// timeouts: a test process held up for a while would otherwise see resends.
constexpr int kNoTimeoutMs = 600000;

// Runs the UI thread's event loop until `done` holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

inline void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// A timeout never ends early, but on a loaded machine the worker wakes late
// at each one, and over a chain of timeouts the lateness adds up. An elapsed
// time taken from no later than the first timeout's start to no earlier than
// the last one's end is never shorter than the timeouts in it (the tests check
// that too), so its whole timeouts tell N from N+1 however the lateness is
// spread, as long as it stays under one timeout in all.
inline long long WholeTimeouts(long long elapsedMs, int timeoutMs)
{
    return elapsedMs / timeoutMs;
}

// How often a test that counts timeouts in elapsed times may run its
// sequence. A busy machine can run the worker late by more than any bound
// (seconds over a chain of timeouts were seen with the processors shared
// by many test programs and builds), and lateness only ever adds: no count
// comes out fewer than the timeouts that passed, and a wrong number of
// timeouts shows in every run. So each run checks that nothing came early,
// and the exact counts must show in one run of a few: one that no lateness
// of a whole timeout spoiled.
constexpr int kTimedRuns = 5;

// A frame as the processor sends it: its device ID at offset 2.
inline LBytes ReplyFrame(std::uint8_t deviceId, std::uint8_t code, const LBytes& payload = {})
{
    LBytes f = {0x10, 0x02, deviceId, 0x00, static_cast<std::uint8_t>(payload.size() + 1), code};
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(0x10);
    f.push_back(0x03);
    std::uint8_t x = 0;
    for (auto b : f)
        x ^= b;
    f.push_back(x);
    return f;
}

struct WrittenFrame {
    LBytes bytes;
    Clock::time_point at;
};

class FakeOwner : public LLinkOwner {
public:
    // Called on the worker thread with every frame the transport writes.
    std::function<void(const LBytes&)> onWrite;
    // Called on the UI thread with every reply handed over.
    std::function<void(const LBytes&)> onFrame;
    // Called on the UI thread with every event, after it is recorded.
    std::function<void(int)> onEvent;
    // Called on the UI thread when the link's last frame has been written,
    // after it is counted.
    std::function<void()> onLastWritten;

    void OnDeviceFrame(const LBytes& frame, std::uint32_t responseMs) override
    {
        EXPECT_UI_THREAD();
        {
            std::lock_guard lock(mutex_);
            frames_.push_back(frame);
            responseMs_.push_back(responseMs);
        }
        if (onFrame)
            onFrame(frame);
    }
    void OnDeviceEvent(int code, int param) override
    {
        EXPECT_UI_THREAD();
        {
            std::lock_guard lock(mutex_);
            events_.push_back({code, param, Clock::now()});
        }
        if (onEvent)
            onEvent(code);
    }
    void OnLastFrameWritten() override
    {
        EXPECT_UI_THREAD();
        ++lastWritten_;
        if (onLastWritten)
            onLastWritten();
    }
    bool WriteUsbReport(const std::uint8_t* frame, std::size_t count) override
    {
        Written(frame, count);
        return true;
    }
    void WriteNetFrame(const std::uint8_t* frame, std::size_t count) override { Written(frame, count); }
    void AddLogLine(const std::string& line) override
    {
        EXPECT_UI_THREAD();
        std::lock_guard lock(mutex_);
        log_.push_back(line);
    }
    void OnHandlerException(const std::string& what) override
    {
        std::lock_guard lock(mutex_);
        exceptions_.push_back(what);
    }

    void Written(const std::uint8_t* frame, std::size_t count)
    {
        wrongThread_ += QThread::currentThread() == QCoreApplication::instance()->thread() ? 1 : 0;
        LBytes bytes(frame, frame + count);
        {
            std::lock_guard lock(mutex_);
            written_.push_back({bytes, Clock::now()});
        }
        if (onWrite)
            onWrite(bytes);
    }

    struct Event {
        int code;
        int param;
        Clock::time_point at;
    };

    std::vector<WrittenFrame> Writes() const { return Locked(written_); }
    std::vector<LBytes> Frames() const { return Locked(frames_); }
    std::vector<Event> Events() const { return Locked(events_); }
    std::vector<std::string> Log() const { return Locked(log_); }
    std::vector<std::string> Exceptions() const { return Locked(exceptions_); }
    std::size_t WriteCount() const { return Locked(written_).size(); }
    std::size_t FrameCount() const { return Locked(frames_).size(); }
    std::size_t EventCount() const { return Locked(events_).size(); }
    int LastWrittenCount() const { return lastWritten_.load(); }
    int WritesOnUiThread() const { return wrongThread_.load(); }
    int HandlersOffUiThread() const { return offUi_.load(); }

private:
    void EXPECT_UI_THREAD()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offUi_;
    }
    template <typename T>
    T Locked(const T& v) const
    {
        std::lock_guard lock(mutex_);
        return v;
    }

    mutable std::mutex mutex_;
    std::vector<WrittenFrame> written_;
    std::vector<LBytes> frames_;
    std::vector<std::uint32_t> responseMs_;
    std::vector<Event> events_;
    std::vector<std::string> log_;
    std::vector<std::string> exceptions_;
    std::atomic<int> wrongThread_{0};
    std::atomic<int> offUi_{0};
    std::atomic<int> lastWritten_{0};
};

// Runs `call` on the queue's thread after `delayMs`, unless `alive` has been
// cleared by then or the queue is gone. Any thread may call it.
inline void OnUiThreadLater(LCallQueue& queue, int delayMs, std::shared_ptr<std::atomic<bool>> alive,
                            std::function<void()> call)
{
    QObject* context = queue.Context();
    queue.Post([context, delayMs, alive, call = std::move(call)] {
        QTimer::singleShot(delayMs, context, [alive, call] {
            if (alive->load())
                call();
        });
    });
}
