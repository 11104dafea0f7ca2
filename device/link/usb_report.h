// Device frames inside HID reports: one frame per output report (report ID
// 0, the frame, zero fill up to the device's output report length), and at
// most one frame at the start of an input report (its length byte says how
// long it is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Longest HID report the editor builds or takes a frame from.
inline constexpr std::size_t kMaxUsbReport = 100;

// The output report for a frame: report ID 0, the frame, zeros up to
// reportLength. Empty when the frame does not fit (or reportLength exceeds
// kMaxUsbReport).
std::vector<std::uint8_t> UsbOutputReport(std::span<const std::uint8_t> frame, std::size_t reportLength);

// The frame at the start of an input report's data (the bytes after the
// report ID): byte 4 + 8 bytes. Nothing when the data is too short to hold
// the length byte, or the length byte claims more than the data holds or
// more than kMaxUsbReport.
std::optional<std::span<const std::uint8_t>> FrameInUsbReport(std::span<const std::uint8_t> data);
