// Frames inside HID reports.
#include "usb_report.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(UsbOutputReport, FrameAfterReportIdZeroThenZeroFill)
{
    const Bytes frame = {0x10, 0x02, 0x00, 0x01, 0x01, 0x10, 0x10, 0x03, 0x11};
    // With a report length of 65, byte 0 is report id 0, the 9-byte frame fills bytes 1 to 9, and
    // bytes 10 to 64 must be zero.
    const Bytes report = UsbOutputReport(frame, 65);
    ASSERT_EQ(report.size(), 65u);
    EXPECT_EQ(report[0], 0);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), report.begin() + 1));
    EXPECT_TRUE(std::all_of(report.begin() + 1 + frame.size(), report.end(), [](auto b) { return b == 0; }));
}

TEST(UsbOutputReport, RefusesWhatDoesNotFit)
{
    const Bytes frame(64, 0x10);
    // 1 id byte plus 64 frame bytes is exactly 65.
    EXPECT_EQ(UsbOutputReport(frame, 65).size(), 65u); // exactly fills it
    // A 65-byte frame would need 66 bytes with its id byte.
    EXPECT_TRUE(UsbOutputReport(Bytes(65, 0x10), 65).empty());
    // A report length above kMaxUsbReport is refused even though the frame itself would fit.
    EXPECT_TRUE(UsbOutputReport(frame, kMaxUsbReport + 1).empty());
}

TEST(FrameInUsbReport, TakesTheFrameItsLengthByteAnnounces)
{
    struct Case {
        const char* what;
        Bytes data;
        std::optional<std::size_t> frameLength;
    };
    Bytes ack = {0x10, 0x02, 0x01, 0x00, 0x01, 0x06, 0x10, 0x03, 0x05};
    Bytes padded = ack;
    padded.resize(64, 0xEE);
    Bytes overlong = padded;
    // Byte 4 is the length byte, and the frame is that value plus 8 bytes long: ack holds 1,
    // giving 9. Here 57 + 8 = 65 exceeds the 64 bytes held, while 56 below gives exactly 64.
    overlong[4] = 57; // 65 bytes claimed, 64 held
    Bytes longest(kMaxUsbReport + 10, 0);
    // kMaxUsbReport - 8 + 8 is exactly kMaxUsbReport, the longest accepted frame; one more, below,
    // is refused although the data holds it.
    longest[4] = std::uint8_t(kMaxUsbReport - 8);
    Bytes beyond = longest;
    beyond[4] = std::uint8_t(kMaxUsbReport - 7);
    const Case cases[] = {
        {"exact frame", ack, 9},
        {"frame then fill", padded, 9},
        {"fills the report exactly", [&] { Bytes d = padded; d[4] = 56; return d; }(), 64},
        {"claims more than the report holds", overlong, std::nullopt},
        {"up to the longest frame taken", longest, kMaxUsbReport},
        {"beyond the longest frame taken", beyond, std::nullopt},
        {"too short for a length byte", {0x10, 0x02, 0x01, 0x00}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto frame = FrameInUsbReport(c.data);
        ASSERT_EQ(frame.has_value(), c.frameLength.has_value()) << c.what;
        if (frame) {
            EXPECT_EQ(frame->size(), *c.frameLength) << c.what;
            // The returned frame points into the given data instead of holding a copy.
            EXPECT_EQ(frame->data(), c.data.data()) << c.what;
        }
    }
}

} // namespace
