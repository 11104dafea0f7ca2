/*
 * Tests how LCmd commands are built, framed and parsed. Each command class puts a code and a
 * payload into the command, and Serialize wraps them in a frame: 0x10 0x02, the device ID at
 * offset 3, a length byte, the code, the payload, 0x10 0x03 and a check byte. The LCmd constructor
 * that takes a frame reads it back. The parse tests cover frames from the processor, which put the
 * device ID at offset 2, and damaged input.
 */
#include "cmd.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Builds an LBytes from int literals, keeping the low byte of each value.
LBytes Bytes(std::initializer_list<int> v)
{
    LBytes out;
    for (int b : v)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// The length byte counts the code plus the payload, so a command with no payload has length 1. The
// last byte is the XOR of every byte before it: 0x10^0x02^0x00^0x01^0x01^0x12^0x10^0x03 = 0x13.
TEST(DeviceFrame, KeepAliveToDevice1)
{
    EXPECT_EQ(LCmd(1, code::CM_MCS_KEEP_ALIVE).Serialize(kFramed),
              Bytes({0x10, 0x02, 0x00, 0x01, 0x01, 0x12, 0x10, 0x03, 0x13}));
}

// The gain 280 = 0x0118 goes out little-endian as 0x18 0x01, after the channel byte. That gives
// length 4: the code plus three payload bytes.
TEST(DeviceFrame, GainForChannel5)
{
    EXPECT_EQ(CM_MCS_GAIN(1, 5, 280).Serialize(kFramed),
              Bytes({0x10, 0x02, 0x00, 0x01, 0x04, 0x34, 0x05, 0x18, 0x01, 0x10, 0x03, 0x2C}));
}

TEST(DeviceFrame, PayloadByte0x10IsNotDoubled)
{
    // Device, channel and gain all hold 0x10 bytes. A frame of exactly 3 + kFrameOverhead bytes
    // shows that none of them is doubled.
    const LBytes frame = CM_MCS_GAIN(0x10, 0x10, 0x1010).Serialize();
    ASSERT_EQ(frame.size(), 3 + kFrameOverhead);
    EXPECT_EQ(frame[3], 0x10);
    EXPECT_EQ(frame[4], 4);
    EXPECT_EQ(frame[6], 0x10);
    EXPECT_EQ(frame[7], 0x10);
    EXPECT_EQ(frame[8], 0x10);
    std::uint8_t x = 0;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
        x ^= frame[i];
    EXPECT_EQ(frame.back(), x);
}

// Fills the payload directly with n bytes of 0xEE, so the length limit can be tested without going
// through a command class.
struct RawCmd : LCmd {
    explicit RawCmd(std::size_t n) : LCmd(1, 0x55) { data_.assign(n, 0xEE); }
};

// 254 payload bytes plus the code give the largest length byte, 255. With 255 payload bytes the
// length would be 256, so Serialize throws instead of wrapping.
TEST(DeviceFrame, PayloadThatDoesNotFitTheLengthByteIsRefused)
{
    EXPECT_EQ(RawCmd(254).Serialize()[4], 255);
    EXPECT_THROW(RawCmd(255).Serialize(), std::length_error);
}

// Asking for 255 bytes is cut to a 254-byte payload. For WRITE_EEPROM that is three header bytes
// plus 251 data bytes, so the count byte reads 251, not 255.
TEST(DeviceFrame, VariableLengthCommandsStayWithinOneFrame)
{
    const std::vector<std::uint8_t> many(300, 1);
    const LCmd eeprom = CM_MCS_WRITE_EEPROM(1, 0, 255, many);
    ASSERT_EQ(eeprom.GetData().size(), 254u);
    EXPECT_EQ(eeprom.GetData()[2], 251); // the count byte says what is carried
    EXPECT_EQ(CM_MCS_DOWNLOAD(1, 0, 0, 255, many).GetData().size(), 254u);
}

// One command-class case: the built command, its expected code and its expected payload.
struct ClassCase {
    const char* name;
    LCmd cmd;
    std::uint8_t code;
    LBytes payload;
};

// Multi-byte fields are little-endian, as in 0x01F3 becoming 0xF3 0x01. Some values are
// normalised: POLARITY turns any nonzero flag into 1 while MUTE keeps 2, MATRIX keeps only the low
// byte, and WRITE_EEPROM lowers its count to the bytes the source holds (18 requested, 4
// available, so count 4).
TEST(CommandClasses, BuildTheirCodesAndPayloads)
{
    LPeqBand band;
    band.gainCode = 0x0102;
    band.freqIndex = 0x012C;
    band.qIndex = 25;
    band.type = 3;
    LCompParams comp;
    comp.ratio = 15;
    comp.knee = 12;
    comp.attack = 49;
    comp.release = 0x01F3;
    comp.threshold = 220;
    LGateParams gate;
    gate.attack = 0x0203;
    gate.release = 99;
    gate.hold = 0x03E6;
    gate.threshold = 180;
    const std::array<char, 8> chName = {'K', 'i', 'c', 'k', 0, 0, 0, 0};
    const std::array<char, 14> presetName = {'L', 'i', 'v', 'e', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    const std::array<char, 4> pw = {'a', 'B', '1', '?'};
    std::vector<std::uint8_t> image(60);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i);
    const std::vector<std::uint8_t> sys = {9, 1, 2, 3};

    const ClassCase cases[] = {
        {"CMD none", CM_MCS_CMD(7, code::CM_MCS_CONNECT), 0x10, {}},
        {"CMD one", CM_MCS_CMD(7, code::CM_MCS_RECALL_PRESET, 5), 0x20, Bytes({5})},
        {"CMD two", CM_MCS_CMD(7, code::CM_MCS_COPY_CHANNEL, 4, 6), 0x2A, Bytes({4, 6})},
        {"COMP", CM_MCS_COMP(7, 9, comp), 0x30, Bytes({9, 15, 12, 49, 0, 0xF3, 0x01, 220, 0})},
        {"GATE", CM_MCS_GATE(7, 2, gate), 0x3E, Bytes({2, 0x03, 0x02, 99, 0, 0xE6, 0x03, 180, 0})},
        {"PEQ", CM_MCS_PEQ(7, 11, 6, band, 1), 0x33, Bytes({11, 6, 0x02, 0x01, 0x2C, 0x01, 25, 3, 1})},
        {"HIGH_PASS", CM_MCS_HIGH_PASS(7, 0, 0x0123, 20), 0x32, Bytes({0, 0x23, 0x01, 20})},
        {"LOW_PASS", CM_MCS_LOW_PASS(7, 4, 300, 5), 0x31, Bytes({4, 0x2C, 0x01, 5})},
        {"GAIN", CM_MCS_GAIN(7, 3, 400), 0x34, Bytes({3, 0x90, 0x01})},
        {"DELAY", CM_MCS_DELAY(7, 8, 32640), 0x38, Bytes({8, 0x80, 0x7F})},
        {"MUTE flag kept", CM_MCS_MUTE(7, 1, 2), 0x35, Bytes({1, 2})},
        {"POLARITY flag as 1", CM_MCS_POLARITY(7, 1, 2), 0x36, Bytes({1, 1})},
        {"POLARITY zero", CM_MCS_POLARITY(7, 1, 0), 0x36, Bytes({1, 0})},
        {"MATRIX low byte", CM_MCS_MATRIX(7, 5, 0x0F03), 0x3A, Bytes({5, 0x03})},
        {"CHANNEL_NAME", CM_MCS_CHANNEL_NAME(7, 10, chName), 0x3D, Bytes({10, 'K', 'i', 'c', 'k', 0, 0, 0, 0})},
        {"PRESETNAME", CM_MCS_PRESETNAME(7, presetName), 0x26,
         Bytes({'L', 'i', 'v', 'e', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '})},
        {"WORK_MODE", CM_MCS_WORK_MODE(7, 3, 30), 0x39, Bytes({3, 30})},
        {"READ_EEPROM", CM_MCS_READ_EEPROM(7, 0, 19), 0x19, Bytes({0, 0, 19})},
        {"WRITE_EEPROM", CM_MCS_WRITE_EEPROM(7, 0x0201, 3, sys), 0x1A, Bytes({0x01, 0x02, 3, 9, 1, 2})},
        {"WRITE_EEPROM short source", CM_MCS_WRITE_EEPROM(7, 1, 18, sys), 0x1A, Bytes({1, 0, 4, 9, 1, 2, 3})},
        {"DOWNLOAD", CM_MCS_DOWNLOAD(7, 29, 2, 3, image), 0x25, Bytes({2, 29, 0, 1, 2})},
        {"MCU_RESET", CM_MCS_MCU_RESET(7), 0x04, {}},
        {"SET_LOCK", CM_MCS_SET_LOCK(7, pw), 0x2F, Bytes({'a', 'B', '1', '?'})},
        {"PASS_SUBMIT", CM_MCS_PASS_SUBMIT(7, 0, pw), 0x2D, Bytes({0, 'a', 'B', '1', '?'})},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cmd.GetDeviceId(), 7);
        EXPECT_EQ(c.cmd.GetCode(), c.code);
        // The frame is serialised with kFramed and parsed back, so the code and payload must come
        // through unchanged.
        EXPECT_EQ(c.cmd.GetData(), c.payload);
        // Every command survives its own frame.
        const LCmd back(c.cmd.Serialize(kFramed), kFramed);
        EXPECT_EQ(back.GetCode(), c.code);
        EXPECT_EQ(back.GetData(), c.payload);
    }
}

// The payload is two header bytes plus the block, so 26 bytes give 28 and 50 bytes give 52.
TEST(CommandClasses, DownloadBlockSizes)
{
    std::vector<std::uint8_t> image(886, 0xAA);
    EXPECT_EQ(CM_MCS_DOWNLOAD(1, 0, 17, 26, std::span(image).subspan(850)).GetData().size(), 28u);
    EXPECT_EQ(CM_MCS_DOWNLOAD(1, 0, 3, 50, std::span(image).subspan(150)).GetData().size(), 52u);
}

TEST(FrameParse, WellFormedReply)
{
    // The processor puts its device ID at offset 2; the check byte is not read.
    for (int check : {0x00, 0x5A, 0xFF}) {
        const LCmd reply(Bytes({0x10, 0x02, 0x01, 0x00, 0x02, 0x14, 0x03, 0x10, 0x03, check}), kFramed);
        EXPECT_EQ(reply.GetDeviceId(), 1);
        EXPECT_EQ(reply.GetCode(), 0x14);
        EXPECT_EQ(reply.GetData(), Bytes({3}));
    }
}

struct ParseCase {
    const char* name;
    LBytes frame;
    int deviceId;
    int code;
    LBytes payload;
};

// When the start or the 0x10 0x03 trailer is wrong, or the input is too short, the cases expect
// device ID 0 and the first byte as the code. The trailer is found from the end, so a 0x10 0x03
// inside the payload is kept. A length byte that points past the frame is cut back to the bytes
// before the trailer.
TEST(FrameParse, EdgeCases)
{
    const ParseCase cases[] = {
        {"last but one not 0x03", Bytes({0x10, 0x02, 0x01, 0x00, 0x02, 0x14, 0x03, 0x10, 0x04, 0x00}), 0, 0x10,
         Bytes({0x03})},
        {"third from last not 0x10", Bytes({0x10, 0x02, 0x01, 0x00, 0x02, 0x14, 0x03, 0x11, 0x03, 0x00}), 0, 0x10,
         Bytes({0x03})},
        {"bad start", Bytes({0x11, 0x02, 0x01, 0x00, 0x02, 0x14, 0x03, 0x10, 0x03, 0x00}), 0, 0x11, Bytes({0x03})},
        {"length byte 0", Bytes({0x10, 0x02, 0x05, 0x00, 0x00, 0x40, 0x10, 0x03, 0x00}), 5, 0x40, {}},
        {"length 1 no payload", Bytes({0x10, 0x02, 0x05, 0x00, 0x01, 0x01, 0x10, 0x03, 0x00}), 5, 0x01, {}},
        {"payload 0x10 0x03 inside", Bytes({0x10, 0x02, 0x02, 0x00, 0x03, 0x29, 0x10, 0x03, 0x10, 0x03, 0x00}), 2,
         0x29, Bytes({0x10, 0x03})},
        {"length past the frame", Bytes({0x10, 0x02, 0x02, 0x00, 0xFF, 0x22, 0x07, 0x10, 0x03, 0x00}), 2, 0x22,
         Bytes({0x07})},
        {"too short to be a frame", Bytes({0x10, 0x02, 0x10, 0x03, 0x00}), 0, 0x10, {}},
        {"empty", LBytes{}, 0, 0, {}},
        {"one byte", Bytes({0x7E}), 0, 0x7E, {}},
    };
    // Each frame is parsed with kFramed. SCOPED_TRACE names the failing case.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LCmd cmd(c.frame, kFramed);
        EXPECT_EQ(cmd.GetDeviceId(), c.deviceId);
        EXPECT_EQ(cmd.GetCode(), c.code);
        EXPECT_EQ(cmd.GetData(), c.payload);
    }
}

// A default-constructed command has device 0, code 0 and no payload, the same result as parsing an
// empty frame.
TEST(FrameParse, DefaultCommandIsEmpty)
{
    const LCmd cmd;
    EXPECT_EQ(cmd.GetDeviceId(), 0);
    EXPECT_EQ(cmd.GetCode(), 0);
    EXPECT_TRUE(cmd.GetData().empty());
}

} // namespace
