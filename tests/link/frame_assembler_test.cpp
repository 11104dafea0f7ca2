/*
 * Tests for LFrameAssembler, which takes bytes one at a time through Feed and passes each finished
 * frame to a callback. The helpers turn int lists into byte vectors and feed a whole buffer,
 * collecting the frames and, if asked, the stream position where each one finished. The cases
 * cover garbage before a frame, how a frame start is recognised, frames cut at any point across
 * deliveries, frames mixed with garbage, a rejected length of zero, a limit on buffered bytes and
 * raw 64-byte units.
 */
#include "frame_assembler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes ints so the tests can write hex literals without casts, and narrows each one to a byte.
LBytes Bytes(std::initializer_list<int> v)
{
    LBytes out;
    for (int b : v)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

std::vector<LBytes> FeedAll(LFrameAssembler& a, const LBytes& bytes, std::vector<std::size_t>* completedAt = nullptr)
{
    std::vector<LBytes> frames;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        a.Feed(bytes[i], [&](const LBytes& f) {
            frames.push_back(f);
            if (completedAt)
                completedAt->push_back(i + 1);
        });
    return frames;
}

TEST(FrameAssembler, DropsBytesBeforeAFrameStart)
{
    LFrameAssembler a;
    std::vector<std::size_t> at;
    // The three leading bytes are dropped, and the 9-byte frame after them ends at stream position
    // 3 + 9 = 12.
    const auto frames = FeedAll(a, Bytes({0x05, 0x07, 0x02, 0x10, 0x02, 0x00, 0x01, 0x01, 0x01, 0x10, 0x03, 0x00}), &at);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Bytes({0x10, 0x02, 0x00, 0x01, 0x01, 0x01, 0x10, 0x03, 0x00}));
    EXPECT_EQ(at, std::vector<std::size_t>{12}); // its 9th byte
}

// A frame starts only with 10 directly followed by 02: a byte in between
// ends the start, a second 10 begins a new one.
TEST(FrameAssembler, OnlyTenDirectlyFollowedByTwoStartsAFrame)
{
    const LBytes frame = Bytes({0x10, 0x02, 0x00, 0x01, 0x01, 0x01, 0x10, 0x03, 0x00});
    const struct {
        LBytes prefix;
        std::size_t frames;
    } cases[] = {
        {Bytes({0x10, 0x55}), 0},       // 10 55 02 ...: no frame at the 10
        {Bytes({0x05, 0x10, 0x07}), 0}, // garbage, then 10 07 02 ...
        {Bytes({0x10, 0x00}), 0},
        {Bytes({0x10}), 1},             // 10 10 02 ...: the second 10 starts it
        {Bytes({0x10, 0x55, 0x10}), 1}, // a new 10 after the broken start
    };
    for (const auto& c : cases) {
        // The frame after the prefix, 02 onwards, then a good frame: only the
        // good one (and the frame when its start is whole) arrives.
        LBytes stream = c.prefix;
        // Skips the frame's leading 10, so the prefix's last byte decides whether the 02 completes
        // a start. For example, prefix {10} gives 10 02 ..., which is a whole frame.
        stream.insert(stream.end(), frame.begin() + 1, frame.end());
        stream.insert(stream.end(), frame.begin(), frame.end());
        LFrameAssembler a;
        const auto frames = FeedAll(a, stream);
        ASSERT_EQ(frames.size(), c.frames + 1) << ::testing::PrintToString(c.prefix);
        for (const auto& f : frames)
            EXPECT_EQ(f, frame);
        EXPECT_EQ(a.Pending(), 0u);
    }
}

TEST(FrameAssembler, CompletesByTheLengthByteAcrossDeliveries)
{
    const LBytes frame = Bytes({0x10, 0x02, 0x01, 0x00, 0x03, 0x29, 0x10, 0x03, 0x10, 0x03, 0x2B});
    // Tries every cut point. Length byte 03 covers 29 10 03, so the 10 03 inside the payload must
    // not end the frame early.
    for (std::size_t split = 1; split < frame.size(); ++split) {
        LFrameAssembler a;
        auto first = FeedAll(a, LBytes(frame.begin(), frame.begin() + split));
        EXPECT_TRUE(first.empty()) << split;
        auto second = FeedAll(a, LBytes(frame.begin() + split, frame.end()));
        ASSERT_EQ(second.size(), 1u) << split;
        EXPECT_EQ(second[0], frame);
    }
}

TEST(FrameAssembler, TwoFramesAndGarbageInOneDelivery)
{
    // Here 10 10 33 never forms a start, and the 00 55 between the frames is dropped as well.
    LBytes stream = Bytes({0xFF, 0x10, 0x10, 0x33});
    const LBytes f1 = Bytes({0x10, 0x02, 0x01, 0x00, 0x01, 0x01, 0x10, 0x03, 0x12});
    const LBytes f2 = Bytes({0x10, 0x02, 0x01, 0x00, 0x02, 0x14, 0x05, 0x10, 0x03, 0x00});
    stream.insert(stream.end(), f1.begin(), f1.end());
    stream.insert(stream.end(), {0x00, 0x55});
    stream.insert(stream.end(), f2.begin(), f2.end());
    LFrameAssembler a;
    const auto frames = FeedAll(a, stream);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], f1);
    EXPECT_EQ(frames[1], f2);
}

TEST(FrameAssembler, LengthZeroIsDroppedAndTheNextFrameStillArrives)
{
    LFrameAssembler a;
    // The length byte at offset 4 is zero.
    LBytes stream = Bytes({0x10, 0x02, 0x01, 0x00, 0x00, 0x01, 0x10, 0x03});
    const LBytes good = Bytes({0x10, 0x02, 0x01, 0x00, 0x01, 0x01, 0x10, 0x03, 0x12});
    stream.insert(stream.end(), good.begin(), good.end());
    const auto frames = FeedAll(a, stream);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], good);
    EXPECT_EQ(a.Pending(), 0u);
}

TEST(FrameAssembler, NeverHoldsMoreThanOneFrame)
{
    LFrameAssembler a;
    LBytes noise;
    for (int i = 0; i < 5000; ++i)
        noise.push_back(static_cast<std::uint8_t>(i * 37 + (i >> 3)));
    FeedAll(a, noise);
    EXPECT_LE(a.Pending(), 255u + 8u);
}

TEST(FrameAssembler, RawModeHandsOnUnitsOf64)
{
    LFrameAssembler a(LFrameAssembler::Mode::Raw);
    // 130 bytes make two 64-byte units, leaving 2 bytes pending.
    LBytes stream(130, 0x42);
    const auto units = FeedAll(a, stream);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].size(), 64u);
    EXPECT_EQ(a.Pending(), 2u);
}

} // namespace
