// The simulator's own device-frame codec. It is written apart from the
// editor's codec on purpose: a fault there must not be mirrored here.
//
// Frame: 10 02 a b len code payload... 10 03 xor
//   editor -> processor: a = 0, b = device ID
//   processor -> editor: a = device ID, b = 0 (never read by the editor)
// len = payload size + 1; xor covers every byte before it. No byte stuffing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using LSimBytes = std::vector<std::uint8_t>;

// Command codes as the processor knows them.
namespace op {
inline constexpr std::uint8_t kAck = 0x01;
inline constexpr std::uint8_t kMcuReset = 0x04;
inline constexpr std::uint8_t kSync = 0x0F;
inline constexpr std::uint8_t kConnect = 0x10;
inline constexpr std::uint8_t kDisconnect = 0x11;
inline constexpr std::uint8_t kKeepAlive = 0x12;
inline constexpr std::uint8_t kIdentify = 0x13;
inline constexpr std::uint8_t kGetCurrentPreset = 0x14;
inline constexpr std::uint8_t kReadEeprom = 0x19;
inline constexpr std::uint8_t kWriteEeprom = 0x1A;
inline constexpr std::uint8_t kRecallPreset = 0x20;
inline constexpr std::uint8_t kStorePreset = 0x21;
inline constexpr std::uint8_t kGetPresetList = 0x22;
inline constexpr std::uint8_t kDownloadStart = 0x23;
inline constexpr std::uint8_t kReadPreset = 0x24;   // request: select a preset for block reads
inline constexpr std::uint8_t kCurrentBlock = 0x24; // answer to kReadCurrentBlock
inline constexpr std::uint8_t kDownload = 0x25;
inline constexpr std::uint8_t kPresetName = 0x26;
inline constexpr std::uint8_t kReadCurrentBlock = 0x27;
inline constexpr std::uint8_t kReadPresetBlock = 0x28;
inline constexpr std::uint8_t kReadPresetName = 0x29;
inline constexpr std::uint8_t kCopyChannel = 0x2A;
inline constexpr std::uint8_t kLockStatus = 0x2C;
inline constexpr std::uint8_t kPassSubmit = 0x2D;
inline constexpr std::uint8_t kSetLock = 0x2F;
inline constexpr std::uint8_t kComp = 0x30;
inline constexpr std::uint8_t kLowPass = 0x31;
inline constexpr std::uint8_t kHighPass = 0x32;
inline constexpr std::uint8_t kPeq = 0x33;
inline constexpr std::uint8_t kGain = 0x34;
inline constexpr std::uint8_t kMute = 0x35;
inline constexpr std::uint8_t kPolarity = 0x36;
inline constexpr std::uint8_t kDelay = 0x38;
inline constexpr std::uint8_t kWorkMode = 0x39;
inline constexpr std::uint8_t kMatrix = 0x3A;
inline constexpr std::uint8_t kLink = 0x3B;
inline constexpr std::uint8_t kEqBypass = 0x3C;
inline constexpr std::uint8_t kChannelName = 0x3D;
inline constexpr std::uint8_t kGate = 0x3E;
inline constexpr std::uint8_t kReadLevel = 0x40;
} // namespace op

inline constexpr std::size_t kSimFrameOverhead = 9; // frame = payload + 9
inline constexpr std::size_t kSimMaxPayload = 254;  // the length byte also counts the code

// Builds a frame with bytes a and b at offsets 2 and 3. The payload is cut to
// kSimMaxPayload bytes.
LSimBytes SimEncodeFrame(std::uint8_t a, std::uint8_t b, std::uint8_t code, const LSimBytes& payload);

// A frame as the editor sends it (device ID at offset 3).
inline LSimBytes SimCommand(std::uint8_t deviceId, std::uint8_t code, const LSimBytes& payload = {})
{
    return SimEncodeFrame(0, deviceId, code, payload);
}

// A frame as the processor sends it (device ID at offset 2).
inline LSimBytes SimReply(std::uint8_t deviceId, std::uint8_t code, const LSimBytes& payload = {})
{
    return SimEncodeFrame(deviceId, 0, code, payload);
}

// One complete, checked frame taken apart.
struct LSimFrame {
    LSimBytes raw;            // the whole frame
    std::uint8_t a = 0;       // byte 2
    std::uint8_t b = 0;       // byte 3
    std::uint8_t code = 0;
    LSimBytes payload;
};

// Takes one whole frame apart. Nothing when the start or end bytes, the length
// byte or the check byte are wrong.
std::optional<LSimFrame> SimDecodeFrame(const LSimBytes& frame);

// Cuts a byte stream into frames. Bytes that do not begin a frame are dropped;
// a candidate frame whose end bytes or check byte are wrong is dropped one byte
// at a time, so a real frame that follows inside it is still found.
class LSimFrameAssembler {
public:
    // Appends bytes; returns every frame completed by them, in order.
    std::vector<LSimFrame> Push(const std::uint8_t* data, std::size_t size);
    std::vector<LSimFrame> Push(const LSimBytes& bytes) { return Push(bytes.data(), bytes.size()); }

    // Bytes dropped so far (garbage and rejected candidates).
    std::size_t DroppedBytes() const { return dropped_; }
    // Bytes held while waiting for the rest of a frame.
    std::size_t Pending() const { return buffer_.size(); }
    void Clear() { buffer_.clear(); }

private:
    LSimBytes buffer_;
    std::size_t dropped_ = 0;
};

std::string SimHex(const LSimBytes& bytes);

} // namespace sim
