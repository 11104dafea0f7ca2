/*
 * Parses a HID report descriptor to learn how long a device's output reports are. The parser keeps
 * the global Report Size, Report Count and Report ID in one state, which Push and Pop save and
 * restore. Each Output item adds size times count bits to the total of the current report ID. The
 * longest total, rounded up to whole bytes plus one report ID byte, becomes the length. The other
 * two functions find a hidraw node's sysfs descriptor file and parse it, falling back to
 * kHidFallbackOutputReportLength with unnumbered reports when any step fails.
 */
#include "hid_report_descriptor.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace {

// Item types and tags of the short items this parser acts on.
constexpr unsigned kTypeMain = 0;
constexpr unsigned kTypeGlobal = 1;
constexpr unsigned kTagOutput = 0x9;      // main
constexpr unsigned kTagReportSize = 0x7;  // global
constexpr unsigned kTagReportId = 0x8;    // global
constexpr unsigned kTagReportCount = 0x9; // global
constexpr unsigned kTagPush = 0xA;        // global
constexpr unsigned kTagPop = 0xB;         // global
constexpr std::uint8_t kLongItemPrefix = 0xFE;

// Report ID 0 collects the Output items that come before any Report ID item.
struct GlobalState {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

} // namespace

std::optional<LHidReportLayout> ParseHidReportDescriptor(const std::uint8_t* data, std::size_t size)
{
    GlobalState state;
    std::vector<GlobalState> stack;
    // One report can be built from several Output items, so their bits add up under its ID: count
    // 63 and count 1, both of size 8, under ID 2 give 512 bits.
    std::map<std::uint32_t, std::uint64_t> outputBits; // per report ID
    bool numbered = false;

    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t prefix = data[pos];
        if (prefix == kLongItemPrefix) {
            // Long item: prefix, data size, tag, data. None is defined; skip it.
            if (size - pos < 3)
                return std::nullopt;
            const std::size_t longSize = data[pos + 1];
            if (size - pos - 3 < longSize)
                return std::nullopt;
            pos += 3 + longSize;
            continue;
        }
        // The low two bits encode 0, 1, 2 or 4 data bytes. For example, prefix 0x95 gives 1 byte,
        // type 1 (global) and tag 9 (Report Count).
        const std::size_t dataSize = (prefix & 0x3) == 3 ? 4 : (prefix & 0x3);
        const unsigned type = (prefix >> 2) & 0x3;
        const unsigned tag = prefix >> 4;
        // This cannot wrap, because pos is below size here.
        if (size - pos - 1 < dataSize)
            return std::nullopt;
        std::uint32_t value = 0; // little-endian, unsigned
        for (std::size_t i = 0; i < dataSize; ++i)
            value |= static_cast<std::uint32_t>(data[pos + 1 + i]) << (8 * i);
        pos += 1 + dataSize;

        if (type == kTypeGlobal) {
            switch (tag) {
            case kTagReportSize:
                state.reportSize = value;
                break;
            case kTagReportCount:
                state.reportCount = value;
                break;
            case kTagReportId:
                if (value == 0)
                    return std::nullopt;
                state.reportId = value;
                numbered = true;
                break;
            case kTagPush:
                stack.push_back(state);
                break;
            case kTagPop:
                if (stack.empty())
                    return std::nullopt;
                state = stack.back();
                stack.pop_back();
                break;
            default:
                break;
            }
        } else if (type == kTypeMain && tag == kTagOutput) {
            // Multiplying in 64 bits keeps two 32-bit item values from overflowing.
            outputBits[state.reportId] += std::uint64_t{state.reportSize} * state.reportCount;
        }
    }

    LHidReportLayout layout;
    layout.numberedReports = numbered;
    std::uint64_t longestBits = 0;
    for (const auto& [id, bits] : outputBits)
        longestBits = std::max(longestBits, bits);
    if (!outputBits.empty())
        layout.outputReportLength = static_cast<std::size_t>((longestBits + 7) / 8) + 1;
    return layout;
}

std::string HidrawReportDescriptorFile(const std::string& devicePath, const std::string& classRoot)
{
    const std::size_t slash = devicePath.find_last_of('/');
    const std::string node = slash == std::string::npos ? devicePath : devicePath.substr(slash + 1);
    const std::string stem = "hidraw";
    // The node must be "hidraw" followed by one or more digits. "hidraw3" passes, while "hidraw"
    // and "hidrawX" give an empty result.
    if (node.size() <= stem.size() || node.compare(0, stem.size(), stem) != 0)
        return {};
    for (std::size_t i = stem.size(); i < node.size(); ++i)
        if (node[i] < '0' || node[i] > '9')
            return {};
    return classRoot + "/" + node + "/device/report_descriptor";
}

LHidReportLayout ReadHidrawReportLayout(const std::string& devicePath, const std::string& classRoot)
{
    LHidReportLayout fallback;
    fallback.outputReportLength = kHidFallbackOutputReportLength;

    const std::string file = HidrawReportDescriptorFile(devicePath, classRoot);
    if (file.empty())
        return fallback;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fallback;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An empty read would otherwise parse as a valid layout with no output report.
    if (in.bad() || bytes.empty())
        return fallback;
    const std::optional<LHidReportLayout> layout = ParseHidReportDescriptor(bytes.data(), bytes.size());
    return layout ? *layout : fallback;
}
