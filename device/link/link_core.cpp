#include "link_core.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// The bytes of a frame that carry a password: [first, last). Only frames
// long enough to carry one: a short answer of the same code shows as it is.
std::pair<std::size_t, std::size_t> PasswordBytes(const std::uint8_t* bytes, std::size_t count)
{
    if (count < 6 || bytes[0] != 0x10 || bytes[1] != 0x02)
        return {0, 0};
    if (bytes[5] == code::CM_MCS_SET_LOCK && bytes[4] >= 5)
        return {6, 10}; // four characters
    if (bytes[5] == code::CM_MCS_PASS_SUBMIT && bytes[4] >= 6)
        return {7, 11}; // kind, then four characters
    return {0, 0};
}

} // namespace

std::string LogLine(const char* prefix, const std::uint8_t* bytes, std::size_t count)
{
    const auto [maskFrom, maskTo] = PasswordBytes(bytes, count);
    std::string line(prefix);
    char hex[4];
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= maskFrom && i < maskTo) {
            line += "** ";
            continue;
        }
        std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
        line += hex;
    }
    return line;
}

LCoalesceKey CoalesceKeyOf(const LBytes& frame)
{
    LCoalesceKey key;
    if (frame.size() > 5)
        key.code = frame[5];
    // Commands whose payload starts with a channel index.
    switch (key.code) {
    case code::CM_MCS_COMP:
    case code::CM_MCS_LOW_PASS:
    case code::CM_MCS_HIGH_PASS:
    case code::CM_MCS_PEQ:
    case code::CM_MCS_GAIN:
    case code::CM_MCS_MUTE:
    case code::CM_MCS_POLARITY:
    case code::CM_MCS_DELAY:
    case code::CM_MCS_MATRIX:
    case code::CM_MCS_LINK:
    case code::CM_MCS_EQ_BYPASS:
    case code::CM_MCS_CHANNEL_NAME:
    case code::CM_MCS_GATE:
        if (frame.size() > 6)
            key.channel = frame[6];
        if (key.code == code::CM_MCS_PEQ && frame.size() > 7)
            key.band = frame[7];
        break;
    default:
        break;
    }
    return key;
}

namespace {

// Runs a handler on the UI thread so that no exception leaves it.
template <typename Fn>
void Guarded(LLinkOwner* owner, Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        try {
            owner->OnHandlerException(e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            owner->OnHandlerException("unknown exception");
        } catch (...) {
        }
    }
}

} // namespace

LLinkCore::LLinkCore(LLinkOwner* owner, std::uint8_t deviceId, Params params)
    : owner_(owner), params_(params), deviceId_(deviceId),
      assembler_(params.rawUntilFirstSend ? LFrameAssembler::Mode::Raw : LFrameAssembler::Mode::Framed)
{
    framed_ = !params.rawUntilFirstSend;
    heartbeat_ = new QTimer(uiCalls_.Context());
    heartbeat_->setInterval(kHeartbeatIntervalMs);
    QObject::connect(heartbeat_, &QTimer::timeout, uiCalls_.Context(), [this] { Guarded(owner_, [this] { OnHeartbeat(); }); });
    sendBuffer_.reserve(kMaxFrame);
}

LLinkCore::~LLinkCore()
{
    // Derived transports close in their own destructors (the device hooks
    // are theirs); this only catches a transport that never opened a device.
    Close();
}

bool LLinkCore::StartWorker()
{
    if (isOpen_ || closed_ || worker_.joinable())
        return false;
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        return false;
    isOpen_ = true;
    try {
        worker_ = std::thread([this] { WorkerLoop(); });
    } catch (...) {
        isOpen_ = false;
        ::close(wakeFd_);
        wakeFd_ = -1;
        return false;
    }
    heartbeat_->start();
    return true;
}

void LLinkCore::SignalWorker()
{
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

void LLinkCore::WakeForInput() { SignalWorker(); }

void LLinkCore::PostToUi(std::function<void()> call) { uiCalls_.Post(std::move(call)); }

void LLinkCore::SetHeartbeatInterval(int ms) { heartbeat_->setInterval(ms); }

void LLinkCore::ShortenTimeout(int ms)
{
    if (ms >= replyTimeout_.load())
        return;
    SetTimeout(ms);
    SignalWorker();
}

int LLinkCore::GiveUpMs() const
{
    const long long timeouts = 1LL + std::max(retryLimit_.load(), 0) + params_.silentTimeouts + 1;
    return static_cast<int>(std::min<long long>(timeouts * replyTimeout_.load(), 0x7FFFFFFF));
}

bool LLinkCore::IsBusy() const
{
    std::lock_guard lock(mutex_);
    return busy_;
}

std::size_t LLinkCore::QueuedFrames() const
{
    std::lock_guard lock(mutex_);
    return sendQueue_.size();
}

// ---- UI thread ----------------------------------------------------------------

bool LLinkCore::Takes(const LBytes& frame) const
{
    return isOpen_ && !closed_ && !ending_ && !frame.empty() && frame.size() <= kMaxFrame;
}

void LLinkCore::WriteNowLocked(const LBytes& frame)
{
    busy_ = true;
    responseStart_ = std::chrono::steady_clock::now();
    sendBuffer_ = frame;
    writeRequested_ = true;
    coalesceAtBack_ = false;
}

void LLinkCore::Send(const LBytes& frame, bool noCoalesce)
{
    if (!Takes(frame))
        return;
    framed_ = true; // from the first frame sent on, replies are assembled as frames
    heartbeat_->start(); // the heartbeat fires only after an interval without sends
    const LCoalesceKey key = CoalesceKeyOf(frame);
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (!busy_) {
            WriteNowLocked(frame);
            wake = true;
        } else if (noCoalesce) {
            sendQueue_.push_back(frame);
            coalesceAtBack_ = false;
        } else if (!coalesceAtBack_ || key != lastKey_) {
            sendQueue_.push_back(frame);
            coalesceAtBack_ = true;
        } else {
            sendQueue_.back() = frame;
        }
        lastKey_ = key;
    }
    if (wake)
        SignalWorker();
}

void LLinkCore::SendLast(const LBytes& frame)
{
    if (!Takes(frame))
        return;
    ending_ = true;
    framed_ = true;
    heartbeat_->stop(); // nothing follows the last frame, a heartbeat neither
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (!busy_) {
            WriteNowLocked(frame);
            lastInBuffer_ = true;
            wake = true;
        } else {
            sendQueue_.push_back(frame);
            lastQueued_ = true;
            coalesceAtBack_ = false;
        }
    }
    if (wake)
        SignalWorker();
}

void LLinkCore::OnHeartbeat()
{
    {
        std::lock_guard lock(mutex_);
        if (busy_ || !sendQueue_.empty() || heartbeatPaused_ || ending_)
            return;
    }
    SetTimeout(params_.heartbeatTimeoutMs);
    Send(LCmd(deviceId_.load(), code::CM_MCS_KEEP_ALIVE).Serialize(kFramed), false);
}

void LLinkCore::Close()
{
    if (closed_)
        return;
    closed_ = true;
    heartbeat_->stop();
    {
        std::lock_guard lock(mutex_);
        closeRequested_ = true;
        sendQueue_.clear();
        coalesceAtBack_ = false;
        lastQueued_ = false;
    }
    SignalWorker();
    cv_.notify_all();
    // Never leave a running worker behind. (A worker that does not end in
    // time is not reported: events of a closed transport are dropped, and
    // its owner may be going away with it.)
    if (worker_.joinable())
        worker_.join();
    IoClose();
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
    isOpen_ = false;
}

void LLinkCore::Destroy(LLinkCore* link)
{
    if (!link)
        return;
    link->Close();
    if (link->handOverDepth_ > 0)
        link->destroyPending_ = true; // deleted when the handling of its reply returns
    else
        delete link;
}

void LLinkCore::RunHandOver(const LBytes& frame, std::uint32_t ms, std::uint64_t token)
{
    if (!closed_) {
        ++handOverDepth_;
        Guarded(owner_, [&] { owner_->OnDeviceFrame(frame, ms); });
        --handOverDepth_;
    }
    {
        std::lock_guard lock(mutex_);
        if (token == handOverSeq_)
            handOverDone_ = true;
    }
    cv_.notify_all();
    if (destroyPending_ && handOverDepth_ == 0) {
        destroyPending_ = false;
        // This call runs inside a queued call of the transport's own agent:
        // delete from the event loop, once this frame has unwound.
        QTimer::singleShot(0, QCoreApplication::instance(), [this] { delete this; });
    }
}

void LLinkCore::PostEvent(int code, int param)
{
    PostToUi([this, code, param] {
        if (!closed_)
            Guarded(owner_, [&] { owner_->OnDeviceEvent(code, param); });
    });
}

void LLinkCore::Log(const char* prefix, const LBytes& bytes)
{
    std::string line = LogLine(prefix, bytes.data(), bytes.size());
    PostToUi([this, line = std::move(line)] {
        if (!closed_)
            Guarded(owner_, [&] { owner_->AddLogLine(line); });
    });
}

// ---- worker thread ---------------------------------------------------------------

std::uint8_t LLinkCore::BufferDeviceId() const
{
    std::lock_guard lock(mutex_);
    return sendBuffer_.size() > 3 ? sendBuffer_[3] : 0;
}

void LLinkCore::WorkerLoop()
{
    try {
        RunWorker();
    } catch (...) {
        // The owner's write or an allocation failed: the link ends as a
        // failed port does.
        try {
            PostEvent(LINK_WAIT_FAILED, BufferDeviceId());
        } catch (...) {
        }
    }
    std::lock_guard lock(mutex_);
    workerEnded_ = true;
    isOpen_ = false;
    cv_.notify_all();
}

void LLinkCore::RunWorker()
{
    for (;;) {
        LBytes toWrite;
        bool last = false;
        {
            std::lock_guard lock(mutex_);
            if (closeRequested_)
                break;
            if (writeRequested_) {
                writeRequested_ = false;
                toWrite = sendBuffer_;
                last = lastInBuffer_;
            }
        }
        if (!toWrite.empty()) {
            retryCount_ = 0;
            silentTimeouts_ = 0;
            // The last frame awaits no reply: nothing is resent or reported.
            awaitingReply_ = !last;
            resendStopped_ = false;
            const bool written = IoWrite(toWrite.data(), toWrite.size());
            if (params_.writeLogPrefix)
                Log(params_.writeLogPrefix, toWrite);
            if (last && written)
                LastWritten();
            else if (last)
                PostEvent(LINK_WAIT_FAILED, BufferDeviceId()); // no answer would tell
            continue;
        }
        // Bytes left over from a delivery: assemble them only after the frame
        // that the last reply released has been written.
        if (!backlog_.empty()) {
            ProcessBacklog();
            continue;
        }

        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {IoFd(), POLLIN, 0}};
        const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
        const int r = ::poll(fds, count, replyTimeout_.load());
        if (r < 0) {
            if (errno == EINTR)
                continue;
            if (params_.portEvents)
                PostEvent(LINK_WAIT_FAILED, BufferDeviceId());
            break;
        }
        if (r == 0) {
            OnTimeout(); // no event of any kind for a whole timeout
            continue;
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t n;
            [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &n, sizeof n);
        }
        std::vector<std::uint8_t> bytes;
        const bool portGone = count == 2 && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL));
        if (!IoRead(bytes) || portGone) {
            // What arrived before the port went away is still handed over.
            backlog_.insert(backlog_.end(), bytes.begin(), bytes.end());
            while (!backlog_.empty() && !ProcessBacklog()) {
            }
            // A device that reports its own end ends the link at once, on
            // every transport: no reply timeout has to find it.
            PostEvent(LINK_WAIT_FAILED, BufferDeviceId());
            break;
        }
        backlog_.insert(backlog_.end(), bytes.begin(), bytes.end());
    }
}

void LLinkCore::OnTimeout()
{
    if (!awaitingReply_)
        return; // the last frame was answered: nothing to resend, nothing missing
    if (retryCount_ < retryLimit_.load()) {
        silentTimeouts_ = 0;
        if (!resendStopped_) {
            LBytes again;
            {
                std::lock_guard lock(mutex_);
                again = sendBuffer_;
            }
            IoWrite(again.data(), again.size());
        }
        ++retryCount_;
    } else if (silentTimeouts_ >= params_.silentTimeouts) {
        retryCount_ = 0;
        silentTimeouts_ = 0;
        resendStopped_ = true;
        PostEvent(LINK_NO_REPLY, BufferDeviceId());
    } else {
        ++silentTimeouts_;
    }
}

// Feeds received bytes to the assembler until a completed reply has released
// a frame to write (or the transport closes). Returns true when all bytes
// were used.
bool LLinkCore::ProcessBacklog()
{
    if (framed_ && assembler_.GetMode() == LFrameAssembler::Mode::Raw)
        assembler_.SetMode(LFrameAssembler::Mode::Framed);
    while (!backlog_.empty()) {
        const std::uint8_t b = backlog_.front();
        backlog_.pop_front();
        bool completed = false;
        assembler_.Feed(b, [&](const LBytes& frame) {
            completed = true;
            CompleteReply(frame);
        });
        if (completed) {
            std::lock_guard lock(mutex_);
            if (closeRequested_ || writeRequested_)
                return backlog_.empty();
        }
    }
    return true;
}

void LLinkCore::CompleteReply(const LBytes& frame)
{
    std::chrono::steady_clock::time_point start;
    {
        std::lock_guard lock(mutex_);
        start = responseStart_;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const auto ms = static_cast<std::uint32_t>(std::clamp<long long>(elapsed, 0, 0xFFFFFFFFLL));
    // A frame of another device (a malformed one reads as ID 0) does not
    // answer ours: it is still logged and handed over (a search fails its
    // try on it), but the frame sent stays awaited, so it is resent after the
    // timeout and a processor that keeps answering so ends in a missing reply.
    const bool foreign = awaitingReply_ && assembler_.GetMode() == LFrameAssembler::Mode::Framed &&
                         LCmd::DeviceIdOf(frame) != deviceId_.load();
    if (!foreign) {
        awaitingReply_ = false; // the frame is answered: no resends, no missing-reply report
        ++answers_;
    }
    if (params_.readLogPrefix)
        Log(params_.readLogPrefix, frame);
    HandOver(frame, ms);
    if (!foreign)
        SendNext();
}

void LLinkCore::HandOver(const LBytes& frame, std::uint32_t ms)
{
    std::uint64_t token;
    {
        std::lock_guard lock(mutex_);
        if (closeRequested_)
            return;
        handOverDone_ = false;
        token = ++handOverSeq_;
    }
    PostToUi([this, frame, ms, token] { RunHandOver(frame, ms, token); });
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return handOverDone_ || closeRequested_; });
}

void LLinkCore::SendNext()
{
    std::lock_guard lock(mutex_);
    if (closeRequested_)
        return;
    // The reply came while nothing was awaited (a doubled or late one): a
    // frame handed over meanwhile (by its handler, or by the UI thread while
    // the hand-over waited) went straight to the send buffer and is about to
    // be written. It goes first and keeps the link busy; the frames queued
    // behind it follow its answer.
    if (writeRequested_)
        return;
    if (sendQueue_.empty()) {
        busy_ = false;
        return;
    }
    responseStart_ = std::chrono::steady_clock::now();
    sendBuffer_ = std::move(sendQueue_.front());
    sendQueue_.pop_front();
    if (sendQueue_.empty()) {
        coalesceAtBack_ = false; // the frame that could be replaced is on its way
        lastInBuffer_ = lastQueued_;
        lastQueued_ = false;
    }
    writeRequested_ = true;
}

void LLinkCore::LastWritten()
{
    {
        std::lock_guard lock(mutex_);
        // Nothing is awaited and nothing can follow: the link stands idle
        // (a late answer of the processor is still handed over).
        busy_ = false;
    }
    lastWritten_ = true;
    PostToUi([this] {
        if (!closed_)
            Guarded(owner_, [&] { owner_->OnLastFrameWritten(); });
    });
}
