/*
 * Wraps one device frame in a zero-filled HID output report after report ID 0, and slices the
 * frame from an input report using its length byte.
 */
#include "usb_report.h"

#include <algorithm>

std::vector<std::uint8_t> UsbOutputReport(std::span<const std::uint8_t> frame, std::size_t reportLength)
{
    if (reportLength > kMaxUsbReport || frame.size() + 1 > reportLength)
        return {};
    std::vector<std::uint8_t> report(reportLength, 0);
    report[0] = 0; // report ID
    std::copy(frame.begin(), frame.end(), report.begin() + 1);
    return report;
}

std::optional<std::span<const std::uint8_t>> FrameInUsbReport(std::span<const std::uint8_t> data)
{
    if (data.size() < 5)
        return std::nullopt;
    // A length byte of 12 gives 12 + 8 = 20 bytes.
    const std::size_t length = std::size_t(data[4]) + 8;
    if (length > data.size() || length > kMaxUsbReport)
        return std::nullopt;
    return data.first(length);
}
