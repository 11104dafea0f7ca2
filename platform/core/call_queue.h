// Calls handed from any thread to run later on one thread (the thread that
// created the queue, usually the user-interface thread), in the order they
// were posted: the equivalent of posting a window message.
//
// The calls travel through the queue's own mutex-protected list, and the
// waiting thread is woken through an eventfd that its event loop watches.
// Nothing crosses threads inside Qt's event queue, so a thread checker sees
// every hand-over. Calls run also inside nested event loops (modal dialogs).
// Destroying the queue (on its own thread, also from inside one of its own
// calls) drops the calls not yet run; no thread may post to it from then on.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

class LCallQueue {
public:
    LCallQueue();
    ~LCallQueue();
    LCallQueue(const LCallQueue&) = delete;
    LCallQueue& operator=(const LCallQueue&) = delete;

    // Any thread: runs `call` later on the queue's thread.
    void Post(std::function<void()> call);
    // The object the calls run on; timers and connections made on the
    // queue's behalf may use it as their context.
    QObject* Context() const { return context_.get(); }

    // Where an exception that a posted call lets escape goes (the
    // application's exception dialog); without one it is logged.
    static void SetExceptionHandler(std::function<void(std::exception_ptr)> handler);

private:
    void RunPending();

    std::unique_ptr<QObject> context_;
    int wakeFd_ = -1;
    // Cleared by the destructor; a running call's caller checks it before it
    // touches the queue again.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int running_ = 0; // calls of this queue on the stack
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};
