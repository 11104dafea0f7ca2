// A simulated QK715 processor: the device's state and its answer to every
// command of the catalogue, plus fault knobs that spoil the answers on
// purpose. Transport-free: bytes go in, timed writes come out (LSimServer puts
// them on a socket, a pseudo-terminal or a fake HID device).
//
// Thread-safe: every public operation may be called from any thread.
#pragma once

#include "sim_frame.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

inline constexpr std::size_t kSimImageSize = 886;
inline constexpr int kSimPresetCount = 30;
inline constexpr std::size_t kSimSystemBlockSize = 19;
inline constexpr int kSimChannelCount = 12;
inline constexpr int kSimBlockCount = 18;
inline constexpr std::size_t kSimBlockSize = 50;

using LSimImage = std::array<std::uint8_t, kSimImageSize>;
using LSimSystemBlock = std::array<std::uint8_t, kSimSystemBlockSize>;
using LSimPresetName = std::array<std::uint8_t, 14>;
using LSimLevels = std::array<std::int8_t, kSimChannelCount>;

// Image offsets, as the processor lays out one preset.
namespace img {
inline constexpr std::size_t kStoredFlag = 0;
inline constexpr std::size_t kPresetName = 2;
inline constexpr std::size_t kInputs = 16;   // 4 records of 60 bytes
inline constexpr std::size_t kInputSize = 60;
inline constexpr std::size_t kOutputs = 256; // 8 records of 74 bytes
inline constexpr std::size_t kOutputSize = 74;
inline constexpr std::size_t kInputMute = 848;
inline constexpr std::size_t kOutputMute = 850;
inline constexpr std::size_t kBandBypass = 852; // one word per channel
inline constexpr std::size_t kWorkMode = 876;
inline constexpr std::size_t kSineFreq = 878;
inline constexpr std::size_t kInputEqBypass = 882;
inline constexpr std::size_t kOutputEqBypass = 884;

// Start of channel c's record (0..3 inputs, 4..11 outputs).
inline constexpr std::size_t Record(int c)
{
    return c < 4 ? kInputs + kInputSize * static_cast<std::size_t>(c)
                 : kOutputs + kOutputSize * static_cast<std::size_t>(c - 4);
}

// Offsets inside an input record.
namespace in {
inline constexpr std::size_t kName = 0, kGate = 8, kPeq = 16, kHighPassFreq = 46, kLowPassFreq = 48,
                             kHighPassType = 50, kLowPassType = 51, kGain = 52, kPolarity = 54, kDelay = 56,
                             kLink = 58;
}
// Offsets inside an output record.
namespace out {
inline constexpr std::size_t kName = 0, kMatrix = 8, kHighPassFreq = 10, kLowPassFreq = 12, kHighPassType = 14,
                             kLowPassType = 15, kPeq = 16, kComp = 58, kGain = 66, kPolarity = 68, kDelay = 70,
                             kLink = 72;
}
} // namespace img

// One frame the processor received.
struct LSimReceived {
    LSimBytes raw;
    std::uint8_t deviceId = 0; // byte 3 of the frame
    std::uint8_t code = 0;
    LSimBytes payload;
    bool handled = false; // false: another device ID, or the processor was silent
    std::chrono::steady_clock::time_point at{}; // when it arrived
    // A request for block 0 of the current image (a read starts with it):
    // the image as it was when the request arrived. Kept apart, so that the
    // log's many other entries stay small to keep and to copy.
    std::shared_ptr<const LSimImage> imageBefore;
};

// One write a link must carry out.
struct LSimWrite {
    LSimBytes bytes;                 // may be empty when only closing
    std::chrono::milliseconds delay{0}; // from the moment the request arrived
    bool close = false;              // end the link once this write is done
};

// Per-link receive state (one per TCP client, pty or HID device).
struct LSimLink {
    LSimFrameAssembler assembler;
};

class LSimProcessor {
public:
    LSimProcessor();

    // ---- Bytes in, writes out ----------------------------------------------
    // Feeds bytes received on one link; handles every frame they complete and
    // returns what the link must write, in order, with every fault applied.
    std::vector<LSimWrite> Receive(LSimLink& link, const std::uint8_t* data, std::size_t size);
    std::vector<LSimWrite> Receive(LSimLink& link, const LSimBytes& bytes)
    {
        return Receive(link, bytes.data(), bytes.size());
    }
    // Bytes that arrive on a line that has hung up: the frames they complete
    // are logged as not handled (as while silent), and nothing is answered.
    void ReceiveWhileHungUp(LSimLink& link, const std::uint8_t* data, std::size_t size);
    // Handles one complete frame and returns the processor's plain answer
    // (before faults); nothing when the frame is not for this processor or
    // the command is not answered. The frame is logged.
    std::optional<LSimBytes> Answer(const LSimBytes& frame);

    // Answer to a UDP discovery datagram; nothing when the datagram is not a
    // discovery request or the processor is silent.
    std::optional<LSimBytes> DiscoveryAnswer(const std::uint8_t* data, std::size_t size);

    // ---- State ----------------------------------------------------------------
    // The factory settings: the image a new processor holds and what a
    // recall of F00 restores.
    static LSimImage Factory();

    LSimImage Image() const;
    void SetImage(const LSimImage& image);
    // Loads an image file's bytes; false unless exactly kSimImageSize bytes.
    bool LoadImage(const LSimBytes& bytes);

    // Preset numbers 1..30. A preset counts as stored when byte 0 of its image
    // is 0xFF (the stored flag the processor reports).
    LSimImage Preset(int number) const;
    void SetPreset(int number, const LSimImage& image);
    bool PresetStored(int number) const;
    void SetPresetStored(int number, bool stored);
    LSimPresetName PresetName(int number) const;

    int CurrentPreset() const;
    void SetCurrentPreset(int number);

    LSimSystemBlock SystemBlock() const;
    void SetSystemBlock(const LSimSystemBlock& block);

    // The operation lock: SET_LOCK sets the password and locks, the right
    // password in PASS_SUBMIT (kind 0) lifts the lock. A locked processor
    // only says so in LOCK_STATUS; it still executes every command.
    bool Locked() const;
    std::string Password() const;
    void SetLock(bool locked, const std::string& password);

    std::uint8_t DeviceId() const;
    void SetDeviceId(std::uint8_t id);

    std::string IdentifyText() const;
    void SetIdentifyText(const std::string& text);

    LSimLevels Levels() const;
    void SetLevels(const LSimLevels& levels);
    std::uint8_t LimiterBits() const;
    void SetLimiterBits(std::uint8_t bits);

    // Whether parameter commands (PEQ, crossover, gate, compressor, gain,
    // polarity, mute, delay, whole-EQ bypass) also change the channels
    // linked to the addressed one, and a channel copy the destination's
    // linked channels. On by default. The group is found as the editor's
    // model finds it: the channel's own link mask when it holds the
    // channel's bit, else the first lower channel's mask of the side that
    // holds it, else the addressed channel alone. Routing, link masks and
    // names are never passed on.
    void SetLinkPropagation(bool on);

    bool DownloadOpen() const;  // between DOWNLOAD_START and MCU_RESET
    int ResetCount() const;     // MCU_RESET commands handled
    // CONNECT commands handled: each link the editor opens starts with one.
    std::uint64_t ConnectCount() const;

    // ---- Received-frame log ---------------------------------------------------
    std::vector<LSimReceived> Received() const;
    std::size_t ReceivedCount() const; // the log's length, without copying it
    void ClearReceived();
    // Frames received with this code that were handled.
    std::size_t CountReceived(std::uint8_t code) const;
    // Waits until the handled frames of this code number at least count.
    bool WaitForReceived(std::uint8_t code, std::size_t count, std::chrono::milliseconds timeout) const;
    // Bytes the links' assemblers dropped as garbage or broken frames.
    std::size_t DroppedBytes() const;

    // ---- Fault knobs ------------------------------------------------------------
    // Every reply leaves this long after its request arrived.
    void SetReplyDelay(std::chrono::milliseconds delay);
    // The nth reply from now (1 = the next one) is lost.
    void DropReply(int n);
    // The next reply to a frame of this code is lost (one only): a reply
    // lost at a chosen point of an exchange, such as a level poll just
    // before the editor ends the link.
    void DropNextReplyTo(std::uint8_t code);
    // Replies lost on purpose so far (DropReply, DropNextReplyTo).
    std::uint64_t DroppedReplies() const;
    bool WaitForDroppedReplies(std::uint64_t count, std::chrono::milliseconds timeout) const;
    // The nth reply from now is written twice.
    void DuplicateReply(int n);
    // Each reply is written in this many pieces, gap apart (1 = whole).
    void SetSplitReplies(int pieces, std::chrono::milliseconds gap);
    // These bytes are written before every reply.
    void SetGarbage(const LSimBytes& bytes);
    // Replies carry this device ID instead of the processor's own.
    void SetReplyDeviceId(std::optional<std::uint8_t> id);
    // The processor neither executes nor answers anything (frames are logged).
    void SetSilent(bool silent);
    // The link is closed right after the nth reply from now has been written.
    void CloseAfterReply(int n);
    // The processor falls silent (SetSilent) right after the nth reply from
    // now: a cut at a known point of an exchange, however fast it runs.
    // Returns the number (as ReplyCount counts) of that last reply.
    std::uint64_t SilentAfterReply(int n);
    // Back to a well-behaved processor (identify text and state untouched).
    void ClearFaults();
    // Replies produced since construction (dropped ones included).
    std::uint64_t ReplyCount() const;

private:
    std::optional<LSimBytes> AnswerLocked(const LSimFrame& frame);
    std::optional<LSimBytes> Execute(const LSimFrame& frame);
    LSimBytes Reply(std::uint8_t code, const LSimBytes& payload = {}) const;
    LSimBytes Ack() const { return Reply(op::kAck); }
    void LogLocked(const LSimFrame& frame, bool handled);
    std::vector<LSimWrite> Plan(const LSimBytes& reply, std::uint8_t requestCode);

    // Parameter helpers (work on image_).
    std::uint16_t Word(std::size_t at) const;
    void PutWord(std::size_t at, std::uint16_t value);
    std::uint16_t GroupMask(int channel) const;
    std::vector<int> Targets(int channel, bool groupRule) const;
    void SetSideBit(std::size_t wordAt, int channel, bool on);
    void CopyChannel(int from, int to);
    bool ApplyParameter(const LSimFrame& frame);

    mutable std::mutex mutex_;
    mutable std::condition_variable logChanged_;

    LSimImage image_{};
    LSimImage factory_{};
    std::array<LSimImage, kSimPresetCount> presets_{};
    int currentPreset_ = 0;
    int selectedPreset_ = 1;
    LSimSystemBlock systemBlock_{};
    bool locked_ = false;
    std::array<std::uint8_t, 4> password_{{'0', '0', '0', '0'}};
    std::uint8_t deviceId_ = 1;
    std::string identify_ = "QK715 V010";
    LSimLevels levels_{};
    std::uint8_t limiterBits_ = 0;
    bool linkPropagation_ = true;
    bool downloadOpen_ = false;
    int resetCount_ = 0;
    std::uint64_t connectCount_ = 0;

    std::deque<LSimReceived> log_;
    std::size_t droppedBytes_ = 0;

    // Faults.
    std::chrono::milliseconds delay_{0};
    std::set<std::uint64_t> dropAt_;
    std::optional<std::uint8_t> dropNextTo_;
    std::uint64_t droppedReplies_ = 0;
    std::set<std::uint64_t> duplicateAt_;
    std::optional<std::uint64_t> closeAt_;
    std::optional<std::uint64_t> silentAt_;
    int pieces_ = 1;
    std::chrono::milliseconds pieceGap_{0};
    LSimBytes garbage_;
    std::optional<std::uint8_t> replyId_;
    bool silent_ = false;
    std::uint64_t replies_ = 0;
};

} // namespace sim
