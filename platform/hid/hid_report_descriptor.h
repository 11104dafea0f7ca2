// What the editor needs to know of a HID device's report descriptor: how long
// its output reports are and whether its reports carry a report ID.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct LHidReportLayout {
    // Bytes of the longest output report, the report ID byte included (a
    // device without numbered reports still takes a leading 0). 0 when the
    // device has no output report at all.
    std::size_t outputReportLength = 0;
    // True when the descriptor declares report IDs: reads then begin with the
    // ID; otherwise the system hands over the data alone.
    bool numberedReports = false;
};

// Output report length assumed when a device's descriptor cannot be read.
inline constexpr std::size_t kHidFallbackOutputReportLength = 65;

// Walks the items of a report descriptor (short items; long items are
// skipped). Nullopt when it is malformed: an item runs past the end, a Pop has
// no Push before it, or a report ID is 0.
std::optional<LHidReportLayout> ParseHidReportDescriptor(const std::uint8_t* data, std::size_t size);

// The sysfs file that holds the report descriptor of a hidraw node
// ("/dev/hidraw3" -> "<classRoot>/hidraw3/device/report_descriptor"). Empty
// when the path does not name a hidraw node.
std::string HidrawReportDescriptorFile(const std::string& devicePath,
                                       const std::string& classRoot = "/sys/class/hidraw");

// Reads and parses the descriptor of a hidraw node. When it cannot be read or
// parsed: unnumbered reports of kHidFallbackOutputReportLength bytes.
LHidReportLayout ReadHidrawReportLayout(const std::string& devicePath,
                                        const std::string& classRoot = "/sys/class/hidraw");
