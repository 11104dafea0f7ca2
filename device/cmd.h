// Commands and replies, and the device frame they travel in.
//
// Frame: 10 02 00 id len code payload... 10 03 xor, len = payload + 1.
// No byte stuffing: receivers delimit frames by the length byte.
#pragma once

#include "image.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

using LBytes = std::vector<std::uint8_t>;

// Command codes of the catalogue.
namespace code {
inline constexpr std::uint8_t CM_MCS_ACK = 0x01;
inline constexpr std::uint8_t CM_MCS_MCU_RESET = 0x04;
inline constexpr std::uint8_t CM_MCS_SYNC = 0x0F;
inline constexpr std::uint8_t CM_MCS_CONNECT = 0x10;
inline constexpr std::uint8_t CM_MCS_DISCONNECT = 0x11;
inline constexpr std::uint8_t CM_MCS_KEEP_ALIVE = 0x12;
inline constexpr std::uint8_t CM_MCS_IDENTIFY = 0x13;
inline constexpr std::uint8_t CM_MCS_GET_CURRENT_PRESET = 0x14;
inline constexpr std::uint8_t CM_MCS_READ_EEPROM = 0x19;
inline constexpr std::uint8_t CM_MCS_WRITE_EEPROM = 0x1A;
inline constexpr std::uint8_t CM_MCS_RECALL_PRESET = 0x20;
inline constexpr std::uint8_t CM_MCS_STORE_PRESET = 0x21;
inline constexpr std::uint8_t CM_MCS_GET_PRESET_LIST = 0x22;
inline constexpr std::uint8_t CM_MCS_DOWNLOAD_START = 0x23;
inline constexpr std::uint8_t CM_MCS_READ_PRESET = 0x24;      // editor to processor
inline constexpr std::uint8_t CM_MCS_CURRENT_BLOCK = 0x24;    // processor's answer to READ_CURRENT_BLOCK
inline constexpr std::uint8_t CM_MCS_DOWNLOAD = 0x25;
inline constexpr std::uint8_t CM_MCS_PRESETNAME = 0x26;
inline constexpr std::uint8_t CM_MCS_READ_CURRENT_BLOCK = 0x27;
inline constexpr std::uint8_t CM_MCS_READ_PRESET_BLOCK = 0x28;
inline constexpr std::uint8_t CM_MCS_READ_PRESET_NAME = 0x29;
inline constexpr std::uint8_t CM_MCS_COPY_CHANNEL = 0x2A;
inline constexpr std::uint8_t CM_MCS_LOCK_STATUS = 0x2C;
inline constexpr std::uint8_t CM_MCS_PASS_SUBMIT = 0x2D;
inline constexpr std::uint8_t CM_MCS_SET_LOCK = 0x2F;
inline constexpr std::uint8_t CM_MCS_COMP = 0x30;
inline constexpr std::uint8_t CM_MCS_LOW_PASS = 0x31;
inline constexpr std::uint8_t CM_MCS_HIGH_PASS = 0x32;
inline constexpr std::uint8_t CM_MCS_PEQ = 0x33;
inline constexpr std::uint8_t CM_MCS_GAIN = 0x34;
inline constexpr std::uint8_t CM_MCS_MUTE = 0x35;
inline constexpr std::uint8_t CM_MCS_POLARITY = 0x36;
inline constexpr std::uint8_t CM_MCS_DELAY = 0x38;
inline constexpr std::uint8_t CM_MCS_WORK_MODE = 0x39;
inline constexpr std::uint8_t CM_MCS_MATRIX = 0x3A;
inline constexpr std::uint8_t CM_MCS_LINK = 0x3B;
inline constexpr std::uint8_t CM_MCS_EQ_BYPASS = 0x3C;
inline constexpr std::uint8_t CM_MCS_CHANNEL_NAME = 0x3D;
inline constexpr std::uint8_t CM_MCS_GATE = 0x3E;
inline constexpr std::uint8_t CM_MCS_READ_LEVEL = 0x40;
} // namespace code

// Frame layout constants.
inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::size_t kFrameOverhead = 9;      // frame size = payload + 9 = length byte + 8
inline constexpr std::size_t kMaxPayload = 254;      // the length byte counts the code too
inline constexpr int kFramed = 1;                    // the one serialisation form in use

// The commands that end the connection: the processor answers neither,
// and nothing may follow them on the link.
inline constexpr bool EndsConnection(std::uint8_t code)
{
    return code == code::CM_MCS_DISCONNECT || code == code::CM_MCS_MCU_RESET;
}

// One command or reply: device ID, code and payload.
class LCmd {
public:
    LCmd() = default;
    LCmd(std::uint8_t deviceId, std::uint8_t code) : deviceId_(deviceId), code_(code) {}
    // Parses a received frame. A frame that does not start with 10 02 and end
    // with 10 03 <check> yields code 0x10 and device ID 0. The check byte is
    // not verified; the payload never reaches past the frame's bytes.
    LCmd(const LBytes& frame, int form);
    virtual ~LCmd() = default;

    LCmd(const LCmd&) = default;
    LCmd& operator=(const LCmd&) = default;

    // The device frame of this command (form 1 is the only form).
    LBytes Serialize(int form = kFramed) const;

    std::uint8_t GetDeviceId() const { return deviceId_; }
    // The device ID a received frame carries, as the parse reads it (0 for
    // a malformed frame), without copying the frame.
    static std::uint8_t DeviceIdOf(const LBytes& frame);
    std::uint8_t GetCode() const { return code_; }
    const LBytes& GetData() const { return data_; }

protected:
    std::uint8_t deviceId_ = 0;
    std::uint8_t code_ = 0;
    LBytes data_;
};

// Commands without a class of their own: zero, one or two payload bytes.
class CM_MCS_CMD : public LCmd {
public:
    CM_MCS_CMD(std::uint8_t id, std::uint8_t code);
    CM_MCS_CMD(std::uint8_t id, std::uint8_t code, std::uint8_t b0);
    CM_MCS_CMD(std::uint8_t id, std::uint8_t code, std::uint8_t b0, std::uint8_t b1);
    ~CM_MCS_CMD() override = default;
};

class CM_MCS_COMP : public LCmd {
public:
    CM_MCS_COMP(std::uint8_t id, std::uint8_t channel, const LCompParams& comp);
    ~CM_MCS_COMP() override = default;
};

class CM_MCS_GATE : public LCmd {
public:
    CM_MCS_GATE(std::uint8_t id, std::uint8_t channel, const LGateParams& gate);
    ~CM_MCS_GATE() override = default;
};

class CM_MCS_PEQ : public LCmd {
public:
    CM_MCS_PEQ(std::uint8_t id, std::uint8_t channel, std::uint8_t band, const LPeqBand& peq, std::uint8_t bypass);
    ~CM_MCS_PEQ() override = default;
};

class CM_MCS_HIGH_PASS : public LCmd {
public:
    CM_MCS_HIGH_PASS(std::uint8_t id, std::uint8_t channel, std::uint16_t freqIndex, std::uint8_t type);
    ~CM_MCS_HIGH_PASS() override = default;
};

class CM_MCS_LOW_PASS : public LCmd {
public:
    CM_MCS_LOW_PASS(std::uint8_t id, std::uint8_t channel, std::uint16_t freqIndex, std::uint8_t type);
    ~CM_MCS_LOW_PASS() override = default;
};

class CM_MCS_GAIN : public LCmd {
public:
    CM_MCS_GAIN(std::uint8_t id, std::uint8_t channel, std::uint16_t word);
    ~CM_MCS_GAIN() override = default;
};

class CM_MCS_DELAY : public LCmd {
public:
    CM_MCS_DELAY(std::uint8_t id, std::uint8_t channel, std::uint16_t word);
    ~CM_MCS_DELAY() override = default;
};

class CM_MCS_MUTE : public LCmd {
public:
    CM_MCS_MUTE(std::uint8_t id, std::uint8_t channel, std::uint8_t flag);
    ~CM_MCS_MUTE() override = default;
};

class CM_MCS_POLARITY : public LCmd {
public:
    CM_MCS_POLARITY(std::uint8_t id, std::uint8_t channel, std::uint8_t flag);
    ~CM_MCS_POLARITY() override = default;
};

class CM_MCS_MATRIX : public LCmd {
public:
    CM_MCS_MATRIX(std::uint8_t id, std::uint8_t channel, std::uint16_t mask);
    ~CM_MCS_MATRIX() override = default;
};

class CM_MCS_CHANNEL_NAME : public LCmd {
public:
    CM_MCS_CHANNEL_NAME(std::uint8_t id, std::uint8_t channel, const std::array<char, kChannelNameSize>& name);
    ~CM_MCS_CHANNEL_NAME() override = default;
};

class CM_MCS_PRESETNAME : public LCmd {
public:
    CM_MCS_PRESETNAME(std::uint8_t id, const std::array<char, kPresetNameSize>& name);
    ~CM_MCS_PRESETNAME() override = default;
};

class CM_MCS_WORK_MODE : public LCmd {
public:
    CM_MCS_WORK_MODE(std::uint8_t id, std::uint8_t source, std::uint8_t sineIndex);
    ~CM_MCS_WORK_MODE() override = default;
};

class CM_MCS_READ_EEPROM : public LCmd {
public:
    CM_MCS_READ_EEPROM(std::uint8_t id, std::uint16_t address, std::uint8_t count);
    ~CM_MCS_READ_EEPROM() override = default;
};

class CM_MCS_WRITE_EEPROM : public LCmd {
public:
    // Carries the first `count` bytes of `bytes` (fewer if it has fewer); the
    // count byte says how many it carries.
    CM_MCS_WRITE_EEPROM(std::uint8_t id, std::uint16_t address, std::uint8_t count,
                        std::span<const std::uint8_t> bytes);
    ~CM_MCS_WRITE_EEPROM() override = default;
};

class CM_MCS_DOWNLOAD : public LCmd {
public:
    // Carries the first `count` bytes of `bytes` (fewer if it has fewer).
    CM_MCS_DOWNLOAD(std::uint8_t id, std::uint8_t presetIndex, std::uint8_t block, std::uint8_t count,
                    std::span<const std::uint8_t> bytes);
    ~CM_MCS_DOWNLOAD() override = default;
};

class CM_MCS_MCU_RESET : public LCmd {
public:
    explicit CM_MCS_MCU_RESET(std::uint8_t id);
    ~CM_MCS_MCU_RESET() override = default;
};

class CM_MCS_SET_LOCK : public LCmd {
public:
    CM_MCS_SET_LOCK(std::uint8_t id, const std::array<char, 4>& password);
    ~CM_MCS_SET_LOCK() override = default;
};

class CM_MCS_PASS_SUBMIT : public LCmd {
public:
    CM_MCS_PASS_SUBMIT(std::uint8_t id, std::uint8_t kind, const std::array<char, 4>& password);
    ~CM_MCS_PASS_SUBMIT() override = default;
};
