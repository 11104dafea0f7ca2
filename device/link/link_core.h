// The transport design shared by the serial, USB and network links.
//
// One worker thread per open transport writes a frame, waits for its reply
// with a timeout, resends it up to the resend limit and reports a missing
// reply. Frames handed over while a reply is awaited wait in a queue (with
// coalescing); a completed reply is handed to the owner on the UI thread
// while the worker waits, then the next queued frame is written. So only one
// frame is ever outstanding on the wire.
//
// The UI thread calls Open, Send, the setters, Close and Destroy. The worker
// never holds a lock that the UI thread needs while it waits for the UI
// thread, so a transport can be closed at any moment, also from inside the
// handling of a reply; Destroy then defers the deletion until that handling
// has returned.
#pragma once

#include "call_queue.h"
#include "cmd.h"
#include "frame_assembler.h"
#include "link_owner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;
class QTimer;

// What a frame addresses, for coalescing: its code and, where the payload
// starts with a channel, the channel (and for a PEQ frame the band).
struct LCoalesceKey {
    int code = -1;
    int channel = -1;
    int band = -1;
    friend bool operator==(const LCoalesceKey&, const LCoalesceKey&) = default;
};
LCoalesceKey CoalesceKeyOf(const LBytes& frame);

class LLinkCore {
public:
    static constexpr int kDefaultTimeoutMs = 800;
    static constexpr int kDefaultRetries = 2;
    static constexpr int kHeartbeatIntervalMs = 2000;
    static constexpr std::size_t kMaxFrame = 1024;

    struct Params {
        int silentTimeouts = 0;       // timeouts after the last resend before LINK_NO_REPLY is posted
        int heartbeatTimeoutMs = 2000; // reply timeout set by each heartbeat
        bool rawUntilFirstSend = false;
        bool portEvents = false;      // LINK_WAIT_FAILED is posted when the wait on the port fails
                                      // (a device that reports its end always posts it)
        const char* writeLogPrefix = nullptr; // traffic-log lines made by the transport itself
        const char* readLogPrefix = nullptr;
    };

    virtual ~LLinkCore();
    LLinkCore(const LLinkCore&) = delete;
    LLinkCore& operator=(const LLinkCore&) = delete;

    // Hands a frame to the transport: written at once when no reply is
    // awaited, else queued. With noCoalesce false it may replace the frame
    // queued just before it when both address the same thing. Dropped when
    // the transport is not open.
    void Send(const LBytes& frame, bool noCoalesce);
    // Hands over the frame that ends the connection (the disconnect, the
    // restart after a download). It goes after every frame handed over
    // before it, each written and answered (or given up with LINK_NO_REPLY)
    // as usual; it is only written, since the processor does not answer it:
    // no resend, no missing-reply report. Nothing follows it: later frames
    // and the heartbeat are dropped. Once it is written the owner's
    // OnLastFrameWritten runs. Dropped when the transport is not open.
    void SendLast(const LBytes& frame);
    // A last frame has been handed over.
    bool Ending() const { return ending_; }
    // The last frame has been written (its bytes handed to the device).
    bool LastFrameWritten() const { return lastWritten_.load(); }
    // Replies taken as the answer of a frame so far: the link's progress.
    std::uint64_t Answers() const { return answers_.load(); }
    // How long after a write the link has surely either had its answer or
    // reported it missing: every resend's timeout, the silent ones after
    // them, and one more.
    int GiveUpMs() const;
    // Stops the worker and releases the device; events still on their way
    // are dropped. Safe at any time on the UI thread, also while a reply is
    // being handled.
    void Close();
    // Closes and deletes the transport; when a reply of this transport is
    // being handled further up the UI thread's stack the deletion waits
    // until that handling has returned.
    static void Destroy(LLinkCore* link);

    // At least 1 ms: a wait of 0 would spin, a negative one never end.
    void SetTimeout(int ms) { replyTimeout_.store(ms < 1 ? 1 : ms); }
    int GetTimeout() const { return replyTimeout_.load(); }
    // Lowers the reply timeout to ms (never raises it) and has the wait
    // under way start again with it, so a reply lost before the call is
    // asked for again within ms.
    void ShortenTimeout(int ms);
    void SetRetries(int count) { retryLimit_.store(count); }
    void SetHeartbeatPaused(bool paused) { heartbeatPaused_ = paused; }
    // The idle time after which a heartbeat is sent (2000 ms).
    void SetHeartbeatInterval(int ms);
    // Replies that carry another device ID do not answer the frame sent.
    void SetDeviceId(std::uint8_t id) { deviceId_.store(id); }
    bool IsOpen() const { return isOpen_.load(); }
    // True while a frame awaits its reply (later frames queue).
    bool IsBusy() const;
    std::size_t QueuedFrames() const;

protected:
    LLinkCore(LLinkOwner* owner, std::uint8_t deviceId, Params params);

    // Starts the worker (after the device is open). False if it cannot start.
    bool StartWorker();

    // Device hooks. IoFd: a descriptor the worker polls for input (-1: none).
    // IoRead: worker thread, takes what arrived (false: the device failed or
    // has gone; what it took is still handed over, then LINK_WAIT_FAILED).
    // IoWrite: worker thread, writes one frame (false: the device did not
    // take it; a frame that awaits a reply is then found by its missing
    // reply, the last frame ends the link as a failed port). IoClose: UI thread, after
    // the worker has ended.
    virtual int IoFd() const { return -1; }
    virtual bool IoRead(std::vector<std::uint8_t>& out) = 0;
    virtual bool IoWrite(const std::uint8_t* bytes, std::size_t count) = 0;
    virtual void IoClose() {}

    // Wakes the worker to look for input (delivery-fed transports).
    void WakeForInput();
    // Runs a call on the UI thread later; dropped if the transport is gone.
    void PostToUi(std::function<void()> call);

    LLinkOwner* owner_;

private:
    void WorkerLoop();
    void RunWorker();
    void OnTimeout();
    bool ProcessBacklog();
    std::uint8_t BufferDeviceId() const;
    void CompleteReply(const LBytes& frame);
    void HandOver(const LBytes& frame, std::uint32_t ms);
    void RunHandOver(const LBytes& frame, std::uint32_t ms, std::uint64_t token);
    void SendNext();
    void LastWritten();
    // Whether Send and SendLast take the frame: open, not ending, of a size
    // a frame can have.
    bool Takes(const LBytes& frame) const;
    // Under mutex_, with no frame awaited: the frame goes to the worker now.
    void WriteNowLocked(const LBytes& frame);
    void OnHeartbeat();
    void PostEvent(int code, int param);
    void Log(const char* prefix, const LBytes& bytes);
    void SignalWorker();

    const Params params_;
    std::atomic<std::uint8_t> deviceId_; // set on the UI thread, read by the worker
    bool heartbeatPaused_ = true;

    // UI-thread objects: the queued calls, and the idle timer.
    LCallQueue uiCalls_;
    QTimer* heartbeat_ = nullptr;

    std::thread worker_;
    int wakeFd_ = -1;
    std::atomic<bool> isOpen_{false};
    std::atomic<int> replyTimeout_{kDefaultTimeoutMs};
    std::atomic<int> retryLimit_{kDefaultRetries};

    // Shared by the UI thread and the worker, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool closeRequested_ = false;
    bool workerEnded_ = false;
    bool writeRequested_ = false;
    LBytes sendBuffer_;
    bool busy_ = false;
    std::deque<LBytes> sendQueue_;
    bool coalesceAtBack_ = false; // the back of the queue may be replaced
    bool lastQueued_ = false;     // the back of the queue is the last frame
    bool lastInBuffer_ = false;   // the send buffer holds the last frame
    LCoalesceKey lastKey_;
    std::chrono::steady_clock::time_point responseStart_;
    bool handOverDone_ = true;
    std::uint64_t handOverSeq_ = 0;

    // Worker only.
    LFrameAssembler assembler_;
    std::deque<std::uint8_t> backlog_; // received bytes not yet assembled
    bool resendStopped_ = false;
    std::atomic<bool> framed_{true};
    int retryCount_ = 0;
    int silentTimeouts_ = 0;
    bool awaitingReply_ = false;

    std::atomic<bool> lastWritten_{false}; // set by the worker
    std::atomic<std::uint64_t> answers_{0}; // counted by the worker

    // UI thread only.
    bool closed_ = false;
    bool ending_ = false;
    int handOverDepth_ = 0;
    bool destroyPending_ = false;
};

// Owning pointer that closes and deletes a transport safely.
struct LLinkDeleter {
    void operator()(LLinkCore* link) const { LLinkCore::Destroy(link); }
};
template <typename T>
using LLinkPtr = std::unique_ptr<T, LLinkDeleter>;
