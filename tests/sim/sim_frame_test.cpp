// The simulator's frame codec, checked against the frame layout and against
// the editor's own codec (the two are written apart, so they cross-check).
#include "sim_frame.h"
#include "sim_test_util.h"

#include "cmd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sim {
namespace {

using test::Concat;
using test::Hex;

// The check bytes follow from XOR over the frame. For keep-alive: 10^02^00^01^01^12^10^03 = 13.
// The gain frame has len 04, the code plus its 3 payload bytes.
TEST(SimFrame, EncodesTheFrameLayout)
{
    struct Case {
        const char* name;
        LSimBytes frame;
        const char* expect;
    };
    const Case cases[] = {
        {"keep-alive to device 1", SimCommand(1, op::kKeepAlive), "10 02 00 01 01 12 10 03 13"},
        {"gain channel 5 word 280", SimCommand(1, op::kGain, {5, 0x18, 0x01}), "10 02 00 01 04 34 05 18 01 10 03 2C"},
        {"reply puts the device ID at offset 2", SimReply(7, op::kGetCurrentPreset, {3}),
         "10 02 07 00 02 14 03 10 03 13"},
        {"0x10 in the payload is not doubled", SimCommand(1, op::kGain, {0x10, 0x10, 0x10}),
         "10 02 00 01 04 34 10 10 10 10 03 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SimHex(c.frame), c.expect);
    }
}

// Each command the editor serializes with kFramed must match SimCommand byte for byte. Decoding it
// must give back the device ID in byte 3, the code and the data. The 50-byte block of 0x10 checks
// that neither side doubles 0x10.
TEST(SimFrame, AgreesWithTheEditorsCodec)
{
    const std::array<char, 8> name{'L', 'e', 'f', 't', 0, 0, 0, 0};
    LPeqBand band;
    band.gainCode = 0x1234;
    band.freqIndex = 300;
    band.qIndex = 99;
    band.type = 6;
    const std::vector<std::uint8_t> block(50, 0x10);
    const std::vector<LCmd> commands = {
        LCmd(1, code::CM_MCS_KEEP_ALIVE),
        CM_MCS_PEQ(3, 11, 6, band, 1),
        CM_MCS_CHANNEL_NAME(254, 4, name),
        CM_MCS_DOWNLOAD(1, 29, 16, 50, block),
        CM_MCS_CMD(9, code::CM_MCS_COPY_CHANNEL, 4, 7),
    };
    for (const LCmd& cmd : commands) {
        SCOPED_TRACE(static_cast<int>(cmd.GetCode()));
        const LBytes editors = cmd.Serialize(kFramed);
        EXPECT_EQ(SimCommand(cmd.GetDeviceId(), cmd.GetCode(), cmd.GetData()), editors);

        const std::optional<LSimFrame> decoded = SimDecodeFrame(editors);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->b, cmd.GetDeviceId());
        EXPECT_EQ(decoded->code, cmd.GetCode());
        EXPECT_EQ(decoded->payload, cmd.GetData());
    }
    // And the editor reads the simulator's replies.
    const LCmd parsed(SimReply(5, op::kReadPresetName, {4, 'A', 'B'}), kFramed);
    EXPECT_EQ(parsed.GetDeviceId(), 5);
    EXPECT_EQ(parsed.GetCode(), op::kReadPresetName);
    EXPECT_EQ(parsed.GetData(), (LBytes{4, 'A', 'B'}));
}

TEST(SimFrame, DecodeRefusesBrokenFrames)
{
    const LSimBytes good = SimCommand(1, op::kGain, {5, 0x18, 0x01});
    // Returns a copy of the good frame with one byte replaced, so each case breaks exactly one
    // thing.
    auto with = [&](std::size_t at, std::uint8_t value) {
        LSimBytes f = good;
        f[at] = value;
        return f;
    };
    struct Case {
        const char* name;
        LSimBytes frame;
    };
    // Length 5 announces 13 bytes for a 12-byte frame, and length 3 announces 11. Check byte 0x2D
    // differs from the correct 0x2C. "length 0" is refused even though its size matches 0 + 8.
    const Case cases[] = {
        {"start byte", with(0, 0x11)},
        {"second start byte", with(1, 0x03)},
        {"length byte too big", with(4, 5)},
        {"length byte too small", with(4, 3)},
        {"end byte 0x10", with(good.size() - 3, 0x11)},
        {"end byte 0x03", with(good.size() - 2, 0x02)},
        {"check byte", with(good.size() - 1, 0x2D)},
        {"cut short", LSimBytes(good.begin(), good.end() - 1)},
        {"length 0", Hex("10 02 00 01 00 10 03 10")},
    };
    EXPECT_TRUE(SimDecodeFrame(good));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SimDecodeFrame(c.frame));
    }
}

TEST(SimFrameAssembler, FindsFramesInAStream)
{
    const LSimBytes a = SimCommand(1, op::kConnect);
    const LSimBytes b = SimCommand(1, op::kGain, {5, 0x10, 0x01});
    struct Case {
        const char* name;
        LSimBytes stream;
        std::size_t dropped;
    };
    // Garbage 4 + 2 = 6 dropped, because the 10 in 55 10 is followed by a's 10, not 02. The false
    // start announces 12 bytes whose end bytes are wrong: its 10 is dropped alone, then the 5
    // bytes before a. The bad frame is 9 bytes: 1 dropped at the check, then 8 scanned over.
    const Case cases[] = {
        {"back to back", Concat({a, b}), 0},
        {"garbage before and between", Concat({Hex("00 FF 10 03"), a, Hex("55 10"), b}), 6},
        // A start that is not a frame (its length runs into the next frame)
        // is given up byte by byte, and the real frame inside is found.
        {"false start", Concat({Hex("10 02 00 01 04 34"), a, b}), 6},
        {"frame with a bad check byte", Concat({Hex("10 02 00 01 01 12 10 03 14"), a, b}), 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LSimFrameAssembler whole;
        std::vector<LSimFrame> got = whole.Push(c.stream);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].raw, a);
        EXPECT_EQ(got[1].raw, b);
        EXPECT_EQ(got[1].payload, (LSimBytes{5, 0x10, 0x01}));
        EXPECT_EQ(whole.DroppedBytes(), c.dropped);
        EXPECT_EQ(whole.Pending(), 0u);

        // The same stream one byte at a time gives the same frames.
        LSimFrameAssembler bytewise;
        std::vector<LSimFrame> got2;
        for (std::uint8_t byte : c.stream)
            for (LSimFrame& f : bytewise.Push(&byte, 1))
                got2.push_back(std::move(f));
        ASSERT_EQ(got2.size(), 2u);
        EXPECT_EQ(got2[0].raw, a);
        EXPECT_EQ(got2[1].raw, b);
        EXPECT_EQ(bytewise.DroppedBytes(), c.dropped);
    }
}

TEST(SimFrameAssembler, HoldsAPartialFrameUntilItCompletes)
{
    const LSimBytes f = SimCommand(1, op::kReadCurrentBlock, {17});
    LSimFrameAssembler assembler;
    // The frame is 10 bytes (one payload byte plus 9). The first 7 bytes are all held.
    EXPECT_TRUE(assembler.Push(LSimBytes(f.begin(), f.begin() + 7)).empty());
    EXPECT_EQ(assembler.Pending(), 7u);
    const std::vector<LSimFrame> got = assembler.Push(LSimBytes(f.begin() + 7, f.end()));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, op::kReadCurrentBlock);
    EXPECT_EQ(assembler.Pending(), 0u);
    EXPECT_EQ(assembler.DroppedBytes(), 0u);

    // A lone trailing 0x10 may still start a frame.
    EXPECT_TRUE(assembler.Push(Hex("AA 10")).empty());
    EXPECT_EQ(assembler.Pending(), 1u);
    EXPECT_EQ(assembler.Push(LSimBytes(f.begin() + 1, f.end())).size(), 1u);
}

} // namespace
} // namespace sim
