/*
 * Checks the HID report descriptor parser and the hidraw lookup built on it. Table-driven cases
 * feed raw descriptor bytes to ParseHidReportDescriptor: well-formed ones must yield an expected
 * output report length and numbering flag, and malformed ones must yield no layout.
 * HidrawReportDescriptorFile is checked on how it maps device paths to sysfs descriptor files.
 * ReadHidrawReportLayout is run against a temporary sysfs-like tree and must fall back to
 * kHidFallbackOutputReportLength, unnumbered, whenever the descriptor cannot be used.
 */
#include "hid_report_descriptor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The expected length is one byte more than the largest Output report's data, rounded up to whole
// bytes. For example, 64 bytes unnumbered gives 65, 31 bytes under ID 2 gives 32, and 3 + 6 bits
// gives 2 + 1 = 3. It is 0 when there is no Output item.
struct DescriptorCase {
    const char* name;
    Bytes descriptor;
    std::size_t outputReportLength;
    bool numbered;
};

// Small descriptors in the shape real devices use: a vendor collection with
// Input and Output main items (0x81 Input, 0x91 Output, 0x75 Report Size,
// 0x95 Report Count, 0x85 Report ID, 0xA4 Push, 0xB4 Pop).
const std::vector<DescriptorCase> kWellFormed = {
    {"UnnumberedSixtyFourBytes",
     {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // usage page, usage, collection
      0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,  // logical 0..255, size 8
      0x95, 0x40, 0x09, 0x01, 0x81, 0x02,        // 64 input bytes
      0x95, 0x40, 0x09, 0x01, 0x91, 0x02,        // 64 output bytes
      0xC0},
     65, false},
    {"NumberedTakesLongestOutputReport",
     {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08,
      0x85, 0x01, 0x95, 0x07, 0x91, 0x02,        // ID 1: 7 output bytes
      0x85, 0x02, 0x95, 0x1F, 0x91, 0x02,        // ID 2: 31 output bytes
      0x85, 0x03, 0x95, 0x3F, 0x81, 0x02,        // ID 3: input only
      0xC0},
     32, true},
    {"ItemsOfOneReportAddUp",
     {0x85, 0x05, 0x75, 0x08, 0x95, 0x0A, 0x91, 0x02,  // 80 bits
      0x75, 0x10, 0x95, 0x02, 0x91, 0x02},              // + 32 bits
     15, true},
    {"BitsRoundUpToWholeBytes",
     {0x75, 0x01, 0x95, 0x03, 0x91, 0x02,   // 3 bits
      0x75, 0x01, 0x95, 0x06, 0x91, 0x01},  // + 6 bits of padding = 9 bits
     3, false},
    {"TwoByteCount",
     {0x75, 0x08, 0x96, 0x00, 0x01, 0x91, 0x02},  // 256 bytes
     257, false},
    {"FourByteSize",
     {0x77, 0x10, 0x00, 0x00, 0x00, 0x95, 0x03, 0x91, 0x02},  // 3 x 16 bits
     7, false},
    {"PopRestoresSizeAndCount",
     {0x75, 0x08, 0x95, 0x04, 0xA4,          // push 8 x 4
      0x75, 0x10, 0x95, 0x01, 0x91, 0x02,    // 16 bits
      0xB4, 0x91, 0x02},                     // pop: + 32 bits = 48
     7, false},
    {"LongItemIsSkipped",
     {0x75, 0x08, 0x95, 0x04,
      0xFE, 0x02, 0x10, 0x91, 0x00,  // long item whose data reads like an Output item
      0x95, 0x02, 0x91, 0x02},
     3, false},
    {"InputAndFeatureOnlyHaveNoOutputReport",
     {0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0xB1, 0x02},
     0, false},
    {"EmptyDescriptor", {}, 0, false},
};

// Lets googletest print the case name instead of dumping the byte vector when a case fails.
void PrintTo(const DescriptorCase& c, std::ostream* os)
{
    *os << c.name;
}

class HidReportDescriptorWellFormed : public testing::TestWithParam<DescriptorCase> {};

TEST_P(HidReportDescriptorWellFormed, GivesOutputLengthAndNumbering)
{
    const DescriptorCase& c = GetParam();
    const std::optional<LHidReportLayout> layout = ParseHidReportDescriptor(c.descriptor.data(), c.descriptor.size());
    // This stops the test before layout is dereferenced on an empty optional.
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->outputReportLength, c.outputReportLength);
    EXPECT_EQ(layout->numberedReports, c.numbered);
}

// The generator names each instance after the case, so every name must be unique and usable as a
// test name.
INSTANTIATE_TEST_SUITE_P(HidDescriptor, HidReportDescriptorWellFormed, testing::ValuesIn(kWellFormed),
                         [](const testing::TestParamInfo<DescriptorCase>& info) { return info.param.name; });

struct MalformedCase {
    const char* name;
    Bytes descriptor;
};

// Each case either runs an item's data, a long item's header or its body past the end of the
// buffer, pops with nothing pushed, or uses Report ID 0; all must give std::nullopt.
const std::vector<MalformedCase> kMalformed = {
    {"ShortItemCutOff", {0x75, 0x08, 0x96, 0x40}},
    {"FourByteItemCutOff", {0x77, 0x08, 0x00}},
    {"LongItemCutOff", {0xFE, 0x05, 0x10, 0x00}},
    {"LongItemHeaderCutOff", {0xFE, 0x01}},
    {"PopWithoutPush", {0x75, 0x08, 0xB4, 0x95, 0x01, 0x91, 0x02}},
    {"ReportIdZero", {0x85, 0x00, 0x75, 0x08, 0x95, 0x01, 0x91, 0x02}},
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

class HidReportDescriptorMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(HidReportDescriptorMalformed, IsRefused)
{
    const MalformedCase& c = GetParam();
    EXPECT_FALSE(ParseHidReportDescriptor(c.descriptor.data(), c.descriptor.size()).has_value());
}

INSTANTIATE_TEST_SUITE_P(HidDescriptor, HidReportDescriptorMalformed, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(HidReportDescriptorFile, FollowsTheHidrawNode)
{
    const struct {
        const char* devicePath;
        const char* file;
    } cases[] = {
        {"/dev/hidraw0", "/sys/class/hidraw/hidraw0/device/report_descriptor"},
        {"/dev/hidraw12", "/sys/class/hidraw/hidraw12/device/report_descriptor"},
        {"hidraw7", "/sys/class/hidraw/hidraw7/device/report_descriptor"},
        {"/dev/hidraw", ""},
        {"/dev/hidraw1a", ""},
        {"/dev/usb/hiddev0", ""},
        {"1-2:1.0", ""},
        {"", ""},
    };
    // A result is expected only for "hidraw" followed by digits, with or without "/dev/"; other
    // paths and the empty string give an empty file name.
    for (const auto& c : cases)
        EXPECT_EQ(HidrawReportDescriptorFile(c.devicePath), c.file) << c.devicePath;
}

// A sysfs-like tree in a temporary directory, so that reading the descriptor
// and the fallback can be tried without a real device.
class HidrawLayoutFromFiles : public testing::Test {
protected:
    // Each test gets its own tree, so parallel runs never see each other's files.
    void SetUp() override
    {
        // A name no other process has: made here, removed only by its maker.
        std::string pattern = (std::filesystem::temp_directory_path() / "qk715-hidraw-XXXXXX").string();
        // mkdtemp rewrites the X's in place through the writable buffer. If this fails, SetUp
        // stops before root_ is set, so TearDown removes nothing.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override
    {
        // This guard keeps remove_all from running on an empty path after a failed SetUp.
        if (!root_.empty())
            std::filesystem::remove_all(root_);
    }

    // Writes root_/node/device/report_descriptor, the layout HidrawReportDescriptorFile names
    // below /sys/class/hidraw.
    void WriteDescriptor(const std::string& node, const Bytes& bytes)
    {
        const std::filesystem::path dir = root_ / node / "device";
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / "report_descriptor", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path root_;
};

TEST_F(HidrawLayoutFromFiles, ReadsTheDescriptorOrFallsBack)
{
    // 33 data bytes under ID 2 give 33 + 1 = 34, numbered.
    WriteDescriptor("hidraw3", {0x85, 0x02, 0x75, 0x08, 0x95, 0x21, 0x91, 0x02}); // ID 2, 33 bytes
    WriteDescriptor("hidraw4", {0x75, 0x08, 0x96, 0x40});                         // cut off
    WriteDescriptor("hidraw5", {});                                               // empty file
    const std::string root = root_.string();

    // The second argument replaces the sysfs class directory, so the tree under root_ stands in
    // for /sys/class/hidraw.
    const LHidReportLayout read = ReadHidrawReportLayout("/dev/hidraw3", root);
    EXPECT_EQ(read.outputReportLength, 34u);
    EXPECT_TRUE(read.numberedReports);

    // A cut-off descriptor, an empty file, a node with no directory and a non-hidraw path must all
    // fall back. An empty descriptor parses to length 0, so the empty file shows that the reader
    // treats an empty read as unusable.
    for (const char* path : {"/dev/hidraw4", "/dev/hidraw5", "/dev/hidraw9", "/dev/notahidraw"}) {
        const LHidReportLayout fallback = ReadHidrawReportLayout(path, root);
        EXPECT_EQ(fallback.outputReportLength, kHidFallbackOutputReportLength) << path;
        EXPECT_FALSE(fallback.numberedReports) << path;
    }
}

} // namespace
