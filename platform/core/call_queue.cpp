#include "call_queue.h"

#include <QObject>
#include <QSocketNotifier>
#include <QtDebug>

#include <cstdint>
#include <exception>
#include <stdexcept>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {
std::mutex handlerMutex;
std::function<void(std::exception_ptr)> exceptionHandler;

void Report(std::exception_ptr error)
{
    std::function<void(std::exception_ptr)> handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = exceptionHandler;
    }
    if (handler) {
        try {
            handler(error);
            return;
        } catch (...) {
        }
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning("Uncaught exception in a posted call: %s", e.what());
    } catch (...) {
        qWarning("Uncaught exception in a posted call");
    }
}
} // namespace

void LCallQueue::SetExceptionHandler(std::function<void(std::exception_ptr)> handler)
{
    std::lock_guard lock(handlerMutex);
    exceptionHandler = std::move(handler);
}

LCallQueue::LCallQueue() : context_(std::make_unique<QObject>())
{
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        throw std::runtime_error("eventfd failed");
    auto* notifier = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, context_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, context_.get(), [this] { RunPending(); });
}

LCallQueue::~LCallQueue()
{
    *alive_ = false;
    if (running_ == 0) {
        context_.reset(); // the notifier first, then its descriptor
        ::close(wakeFd_);
        return;
    }
    // Destroyed by one of its own calls: the notifier that runs it goes
    // once control is back in the event loop, its descriptor with it.
    QObject* context = context_.release();
    for (auto* notifier : context->findChildren<QSocketNotifier*>())
        notifier->setEnabled(false);
    const int fd = wakeFd_;
    QObject::connect(context, &QObject::destroyed, [fd] { ::close(fd); });
    context->deleteLater();
}

void LCallQueue::Post(std::function<void()> call)
{
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void LCallQueue::RunPending()
{
    const std::shared_ptr<bool> alive = alive_;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    // A call may open a nested event loop; calls posted meanwhile wake this
    // again there, and the FIFO keeps their order either way.
    ++running_;
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex_);
            if (calls_.empty())
                break;
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        // The last guard before the event loop: callers catch what they can
        // report themselves.
        try {
            call();
        } catch (...) {
            Report(std::current_exception());
        }
        call = nullptr;
        if (!*alive)
            return; // the call destroyed the queue
    }
    --running_;
}
