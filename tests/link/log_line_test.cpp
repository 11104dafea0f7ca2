// Traffic-log lines: hex bytes after a prefix, passwords masked.
#include "cmd.h"
#include "link_owner.h"

#include <gtest/gtest.h>

namespace {

// Every line built here starts with the six-character serial write prefix, followed by a
// three-character field per byte.
std::string Line(const LBytes& frame) { return LogLine("COM W ", frame.data(), frame.size()); }

TEST(LogLine, ListsEveryByteAsTwoUpperCaseHexDigitsAndABlank)
{
    // An empty buffer yields the prefix alone.
    EXPECT_EQ(LogLine("NET R ", nullptr, 0), "NET R ");
    const LBytes bytes = {0x10, 0x02, 0xAB, 0x00, 0x0f};
    EXPECT_EQ(LogLine("USB W 00  ", bytes.data(), bytes.size()), "USB W 00  10 02 AB 00 0F ");
}

TEST(LogLine, PasswordCharactersNeverAppear)
{
    const std::array<char, 4> password = {'7', '3', '1', '5'};
    struct Case {
        const char* what;
        LBytes frame;
    };
    const Case cases[] = {
        {"set lock", CM_MCS_SET_LOCK(1, password).Serialize()},
        {"password submit", CM_MCS_PASS_SUBMIT(1, 2, password).Serialize()},
    };
    for (const Case& c : cases) {
        const std::string line = Line(c.frame);
        for (char ch : password) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(ch));
            // The leading blank ties the match to a whole byte field rather than to digits that
            // straddle two fields.
            EXPECT_EQ(line.find(std::string(" ") + hex), std::string::npos) << c.what << ": " << line;
        }
        // Masking keeps one field per byte: an all-zero frame of equal size gives "00 " fields, so
        // the masked fields must be three characters too.
        EXPECT_EQ(line.size(), Line(LBytes(c.frame.size(), 0)).size()) << c.what; // one field per byte
    }
    // The kind byte before the password and the frame's tail stay readable.
    const LBytes submit = CM_MCS_PASS_SUBMIT(1, 2, password).Serialize();
    // Six prefix characters plus seven fields of three cover the bytes up to and including the
    // kind byte.
    EXPECT_EQ(Line(submit).substr(0, 6 + 7 * 3), "COM W 10 02 00 01 06 2D 02 ");
    EXPECT_NE(Line(submit).find("** ** ** ** 10 03"), std::string::npos);
}

TEST(LogLine, OtherFramesAreNotMasked)
{
    const LBytes gain = CM_MCS_GAIN(1, 4, 0x3131).Serialize();
    // The value 0x3131 repeats the byte of the password character '1', yet nothing is masked here.
    EXPECT_EQ(Line(gain).find('*'), std::string::npos);
}

} // namespace
