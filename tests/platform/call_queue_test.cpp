// Calls posted from other threads run on the queue's thread, in order,
// also inside nested event loops, and never after the queue is gone.
#include "call_queue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Processes Qt events in slices of at most 5 ms until done() is true or 5 seconds pass. It returns
// nothing, so the caller checks its own result afterwards, and a call that never runs ends as a
// failed expectation rather than a hang.
void PumpUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Four threads each post calls numbered 0 to 499. Every call notes whether it ran off the queue's
// thread and appends its number to its own thread's vector.
TEST(CallQueue, CallsFromManyThreadsRunOnTheQueueThreadInEachThreadsOrder)
{
    LCallQueue queue;
    constexpr int kThreads = 4;
    constexpr int kCalls = 500;
    // Written only from the posted calls. If they all run on one thread, as the test expects, no
    // lock is needed.
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> offThread{0};
    // The thread that made the queue and that pumps the events below.
    QThread* const home = QThread::currentThread();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i)
                queue.Post([&, t, i] {
                    if (QThread::currentThread() != home)
                        ++offThread;
                    seen[t].push_back(i);
                });
        });
    // Joining first means all 2000 calls are queued before this thread pumps any of them.
    for (auto& th : threads)
        th.join();
    // Waits until every vector holds all 500 numbers. A lost call makes this run out at the
    // 5-second deadline.
    PumpUntil([&] {
        for (const auto& s : seen)
            if (s.size() < kCalls)
                return false;
        return true;
    });
    EXPECT_EQ(offThread.load(), 0);
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), std::size_t(kCalls));
        // Entry i must equal i: calls from one thread keep their posting order, though calls of
        // different threads may interleave.
        for (int i = 0; i < kCalls; ++i)
            ASSERT_EQ(s[i], i);
    }
}

TEST(CallQueue, CallsPostedDuringANestedLoopRunInsideIt)
{
    LCallQueue queue;
    std::vector<int> order;
    // This call starts a nested loop, and from another thread posts a call that must run inside
    // that loop and quit it. The order 1, 2, 3 shows the second call ran before the first one
    // returned.
    queue.Post([&] {
        order.push_back(1);
        QEventLoop nested;
        std::thread poster([&] { queue.Post([&] {
            order.push_back(2);
            nested.quit();
        }); });
        // If the posted call never runs, this ends the nested loop, so order ends as 1, 3 and the
        // test fails instead of hanging.
        QTimer::singleShot(10000, &nested, &QEventLoop::quit); // guard, patient with a busy machine
        nested.exec();
        poster.join();
        order.push_back(3);
    });
    PumpUntil([&] { return order.size() == 3; });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(CallQueue, AThrowingCallIsReportedAndDoesNotStopTheOnesAfterIt)
{
    std::vector<std::string> reported;
    // The handler is static, so it is set before the queue and reset to nullptr afterwards;
    // otherwise later tests would call a lambda that refers to the dead local reported.
    LCallQueue::SetExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.push_back(e.what());
        }
    });
    LCallQueue queue;
    bool ranAfter = false;
    queue.Post([] { throw std::runtime_error("handler failed"); });
    queue.Post([&] { ranAfter = true; });
    // ranAfter turning true shows the throwing call did not stop the processing of the call queued
    // after it.
    PumpUntil([&] { return ranAfter; });
    LCallQueue::SetExceptionHandler(nullptr);
    EXPECT_TRUE(ranAfter);
    EXPECT_EQ(reported, std::vector<std::string>{"handler failed"});
}

TEST(CallQueue, ACallMayDestroyItsOwnQueue)
{
    auto* queue = new LCallQueue;
    int ran = 0;
    queue->Post([&] {
        ++ran;
        delete queue;
    });
    // Queued behind the deleting call, so it must not run once the queue is gone; ran stays 1.
    queue->Post([&] { ++ran; }); // dropped with the queue
    // With nothing expected to happen there is no condition to wait on: 20 rounds of up to 5 ms
    // give a call that was not dropped the chance to run.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(ran, 1);
}

TEST(CallQueue, CallsNotYetRunAreDroppedWithTheQueue)
{
    auto ran = std::make_shared<int>(0);
    {
        LCallQueue queue;
        queue.Post([ran] { ++*ran; });
    }
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(*ran, 0);
    // The call's copy of ran adds one owner, so a count of 1 shows that destroying the queue also
    // destroyed the unrun call's captures.
    EXPECT_EQ(ran.use_count(), 1); // the dropped call released what it held
}

} // namespace
