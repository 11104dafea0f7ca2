/*
 * Builds and parses the device frames declared in cmd.h. Each command constructor fills data_ in
 * the order the processor reads it, with 16-bit words little-endian. Serialize wraps data_ in the
 * 10 02 header, length byte, code and 10 03 trailer, then appends the XOR check. The parsing
 * constructor reverses this and falls back to the first byte as the code when the delimiters are
 * wrong. Serialize is the one place that rejects an oversized payload; only WRITE_EEPROM and
 * DOWNLOAD clamp their own bytes.
 */
#include "cmd.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Low byte first: 0x1234 appends 34 then 12.
void PutWord(LBytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Checks only the size and the four delimiter bytes, with DLE ETX sitting just before the final
// check byte; neither the length byte nor the check byte is compared.
bool WellFormed(const LBytes& frame)
{
    const std::size_t n = frame.size();
    return n >= kFrameOverhead && frame[0] == kDle && frame[1] == kStx && frame[n - 2] == kEtx && frame[n - 3] == kDle;
}

} // namespace

std::uint8_t LCmd::DeviceIdOf(const LBytes& frame)
{
    return WellFormed(frame) ? frame[2] : 0;
}

LCmd::LCmd(const LBytes& frame, int /*form*/)
{
    const std::size_t n = frame.size();
    const bool wellFormed = WellFormed(frame);
    // Payload: bytes 6 .. 4 + L, L the length byte; kept inside the frame
    // (before the trailer when there is one).
    const std::size_t length = n > 4 ? frame[4] : 0;
    const std::size_t limit = wellFormed ? n - 3 : n;
    const std::size_t begin = 6;
    // The length byte counts the code, so the payload is one byte shorter. A 12-byte frame with
    // length 4 gives end = 6 + 3 = 9 and limit = 9, so the payload is bytes 6..8. A length of 0
    // gives an empty payload, and an overstated length is cut at the trailer.
    const std::size_t end = std::min(begin + (length > 0 ? length - 1 : 0), limit);
    if (wellFormed) {
        deviceId_ = frame[2];
        code_ = frame[5];
    } else {
        deviceId_ = 0;
        // Malformed input keeps device ID 0 and takes whatever byte comes first as the code.
        code_ = n > 0 ? frame[0] : 0;
    }
    if (end > begin)
        data_.assign(frame.begin() + static_cast<std::ptrdiff_t>(begin), frame.begin() + static_cast<std::ptrdiff_t>(end));
}

LBytes LCmd::Serialize(int /*form*/) const
{
    // Throws instead of truncating because the length byte must hold the payload size plus one in
    // a single byte.
    if (data_.size() > kMaxPayload)
        throw std::length_error("command payload too long for one frame");
    LBytes out;
    out.reserve(data_.size() + kFrameOverhead);
    out.push_back(kDle);
    out.push_back(kStx);
    // The third header byte is always zero.
    out.push_back(0x00);
    out.push_back(deviceId_);
    out.push_back(static_cast<std::uint8_t>(data_.size() + 1));
    out.push_back(code_);
    out.insert(out.end(), data_.begin(), data_.end());
    out.push_back(kDle);
    out.push_back(kEtx);
    // XOR over every byte before it, header and trailer included. CONNECT (0x10) to ID 1 is 10 02
    // 00 01 01 10 10 03, and its XOR is 0x11, giving a 9-byte frame.
    std::uint8_t check = 0;
    for (std::uint8_t b : out)
        check ^= b;
    out.push_back(check);
    return out;
}

CM_MCS_CMD::CM_MCS_CMD(std::uint8_t id, std::uint8_t c) : LCmd(id, c) {}

CM_MCS_CMD::CM_MCS_CMD(std::uint8_t id, std::uint8_t c, std::uint8_t b0) : LCmd(id, c) { data_ = {b0}; }

CM_MCS_CMD::CM_MCS_CMD(std::uint8_t id, std::uint8_t c, std::uint8_t b0, std::uint8_t b1) : LCmd(id, c)
{
    data_ = {b0, b1};
}

// Ratio and knee are single bytes, followed by three words, for a 9-byte payload.
CM_MCS_COMP::CM_MCS_COMP(std::uint8_t id, std::uint8_t channel, const LCompParams& comp) : LCmd(id, code::CM_MCS_COMP)
{
    data_ = {channel, comp.ratio, comp.knee};
    PutWord(data_, comp.attack);
    PutWord(data_, comp.release);
    PutWord(data_, comp.threshold);
}

CM_MCS_GATE::CM_MCS_GATE(std::uint8_t id, std::uint8_t channel, const LGateParams& gate) : LCmd(id, code::CM_MCS_GATE)
{
    data_ = {channel};
    PutWord(data_, gate.attack);
    PutWord(data_, gate.release);
    PutWord(data_, gate.hold);
    PutWord(data_, gate.threshold);
}

CM_MCS_PEQ::CM_MCS_PEQ(std::uint8_t id, std::uint8_t channel, std::uint8_t band, const LPeqBand& peq,
                       std::uint8_t bypass)
    : LCmd(id, code::CM_MCS_PEQ)
{
    data_ = {channel, band};
    PutWord(data_, peq.gainCode);
    PutWord(data_, peq.freqIndex);
    data_.push_back(peq.qIndex);
    data_.push_back(peq.type);
    data_.push_back(bypass);
}

CM_MCS_HIGH_PASS::CM_MCS_HIGH_PASS(std::uint8_t id, std::uint8_t channel, std::uint16_t freqIndex, std::uint8_t type)
    : LCmd(id, code::CM_MCS_HIGH_PASS)
{
    data_ = {channel};
    PutWord(data_, freqIndex);
    data_.push_back(type);
}

CM_MCS_LOW_PASS::CM_MCS_LOW_PASS(std::uint8_t id, std::uint8_t channel, std::uint16_t freqIndex, std::uint8_t type)
    : LCmd(id, code::CM_MCS_LOW_PASS)
{
    data_ = {channel};
    PutWord(data_, freqIndex);
    data_.push_back(type);
}

CM_MCS_GAIN::CM_MCS_GAIN(std::uint8_t id, std::uint8_t channel, std::uint16_t word) : LCmd(id, code::CM_MCS_GAIN)
{
    data_ = {channel};
    PutWord(data_, word);
}

CM_MCS_DELAY::CM_MCS_DELAY(std::uint8_t id, std::uint8_t channel, std::uint16_t word) : LCmd(id, code::CM_MCS_DELAY)
{
    data_ = {channel};
    PutWord(data_, word);
}

CM_MCS_MUTE::CM_MCS_MUTE(std::uint8_t id, std::uint8_t channel, std::uint8_t flag) : LCmd(id, code::CM_MCS_MUTE)
{
    data_ = {channel, flag};
}

CM_MCS_POLARITY::CM_MCS_POLARITY(std::uint8_t id, std::uint8_t channel, std::uint8_t flag)
    : LCmd(id, code::CM_MCS_POLARITY)
{
    // Any nonzero flag is sent as 1.
    data_ = {channel, static_cast<std::uint8_t>(flag != 0 ? 1 : 0)};
}

CM_MCS_MATRIX::CM_MCS_MATRIX(std::uint8_t id, std::uint8_t channel, std::uint16_t mask) : LCmd(id, code::CM_MCS_MATRIX)
{
    // Only the low eight bits of the mask go into the frame.
    data_ = {channel, static_cast<std::uint8_t>(mask & 0xFF)};
}

CM_MCS_CHANNEL_NAME::CM_MCS_CHANNEL_NAME(std::uint8_t id, std::uint8_t channel,
                                         const std::array<char, kChannelNameSize>& name)
    : LCmd(id, code::CM_MCS_CHANNEL_NAME)
{
    data_ = {channel};
    // Every element of the fixed array is sent, trailing NULs included, so the payload is always 1
    // + kChannelNameSize bytes.
    for (char ch : name)
        data_.push_back(static_cast<std::uint8_t>(ch));
}

CM_MCS_PRESETNAME::CM_MCS_PRESETNAME(std::uint8_t id, const std::array<char, kPresetNameSize>& name)
    : LCmd(id, code::CM_MCS_PRESETNAME)
{
    for (char ch : name)
        data_.push_back(static_cast<std::uint8_t>(ch));
}

CM_MCS_WORK_MODE::CM_MCS_WORK_MODE(std::uint8_t id, std::uint8_t source, std::uint8_t sineIndex)
    : LCmd(id, code::CM_MCS_WORK_MODE)
{
    data_ = {source, sineIndex};
}

CM_MCS_READ_EEPROM::CM_MCS_READ_EEPROM(std::uint8_t id, std::uint16_t address, std::uint8_t count)
    : LCmd(id, code::CM_MCS_READ_EEPROM)
{
    PutWord(data_, address);
    data_.push_back(count);
}

CM_MCS_WRITE_EEPROM::CM_MCS_WRITE_EEPROM(std::uint8_t id, std::uint16_t address, std::uint8_t count,
                                         std::span<const std::uint8_t> bytes)
    : LCmd(id, code::CM_MCS_WRITE_EEPROM)
{
    // Leaves room for the address word and the count byte. For example, count 255 with 300 bytes
    // carries 251. The count byte written is the clamped n, not the caller's count.
    const std::size_t n = std::min<std::size_t>({count, bytes.size(), kMaxPayload - 3});
    PutWord(data_, address);
    data_.push_back(static_cast<std::uint8_t>(n));
    data_.insert(data_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

CM_MCS_DOWNLOAD::CM_MCS_DOWNLOAD(std::uint8_t id, std::uint8_t presetIndex, std::uint8_t block, std::uint8_t count,
                                 std::span<const std::uint8_t> bytes)
    : LCmd(id, code::CM_MCS_DOWNLOAD)
{
    const std::size_t n = std::min<std::size_t>({count, bytes.size(), kMaxPayload - 2});
    // Block comes before preset index, the reverse of the parameter order, and no count byte is
    // sent.
    data_ = {block, presetIndex};
    data_.insert(data_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

CM_MCS_MCU_RESET::CM_MCS_MCU_RESET(std::uint8_t id) : LCmd(id, code::CM_MCS_MCU_RESET) {}

CM_MCS_SET_LOCK::CM_MCS_SET_LOCK(std::uint8_t id, const std::array<char, 4>& password)
    : LCmd(id, code::CM_MCS_SET_LOCK)
{
    // The payload is exactly the four password characters.
    for (char ch : password)
        data_.push_back(static_cast<std::uint8_t>(ch));
}

CM_MCS_PASS_SUBMIT::CM_MCS_PASS_SUBMIT(std::uint8_t id, std::uint8_t kind, const std::array<char, 4>& password)
    : LCmd(id, code::CM_MCS_PASS_SUBMIT)
{
    // The kind byte precedes the four password characters.
    data_ = {kind};
    for (char ch : password)
        data_.push_back(static_cast<std::uint8_t>(ch));
}
