#include "text8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names typed by the user and the bytes they enter the processor as.
TEST(Text8, TypedTextBecomesGbkBytes)
{
    struct Case {
        const char* what;
        std::u16string typed;
        std::string bytes;
    };
    const Case cases[] = {
        {"ASCII unchanged", u"Sub 1-L", "Sub 1-L"},
        {"every ASCII control and sign", u"\t~\x7f", "\t~\x7f"},
        {"Chinese, two bytes each", u"\u4E2D\u6587", "\xD6\xD0\xCE\xC4"},
        {"mixed", u"A\u4E2D B\u6587", "A\xD6\xD0 B\xCE\xC4"},
        {"Latin letters GBK has (pinyin)", u"Gr\u00FCn", "Gr\xA8\xB9n"},
        {"the euro sign is one byte", u"\u20AC5", "\x80" "5"},
        {"a letter GBK lacks", u"\u00C4x", "?x"},
        {"Hangul and Thai", u"\uD55C\u0E01", "??"},
        {"a surrogate pair is one character", u"x\U0001F3B5y", "x?y"},
        {"a lone surrogate is one character", std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}, "a?b?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToText8(c.typed), c.bytes) << c.what;
}

// Bytes read from the processor or a file and the text shown for them.
TEST(Text8, BytesShowAsGbkTextAndInvalidBytesAsReplacementMarks)
{
    constexpr char16_t r = kText8Replacement;
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string shown;
    };
    const Case cases[] = {
        {"ASCII", "Main L", u"Main L"},
        {"Chinese", "\xB5\xCD\xD2\xF4", u"\u4F4E\u97F3"},
        {"mixed", "Sub\xD6\xD0" "1", u"Sub\u4E2D" "1"},
        {"the euro sign", "\x80", u"\u20AC"},
        {"a byte that is no character", std::string("A\xFF" "B"), std::u16string{u'A', r, u'B'}},
        {"a lead byte cut off at the end", std::string("AB\xD6"), std::u16string{u'A', u'B', r}},
        {"a lead byte before a byte that cannot follow it", std::string("\xD6 x"), std::u16string{r, u' ', u'x'}},
        {"a lead byte before a control byte", std::string("\xD6\x7F"), std::u16string{r, u'\x7f'}},
        {"two bad bytes, two marks", std::string("\xFF\xFF"), std::u16string{r, r}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromText8(c.bytes), c.shown) << c.what;
        // What shows without a mark is written back as it was read.
        if (c.shown.find(r) == std::u16string::npos) {
            EXPECT_EQ(ToText8(c.shown), c.bytes) << c.what;
        }
    }
}

// A field takes whole characters only: a two-byte character that would
// straddle its last byte is left out.
TEST(Text8, FixedFieldsCutBeforeACharacterThatDoesNotFit)
{
    struct Case {
        const char* what;
        std::u16string typed;
        std::string eight; // the 8-byte field, zero-padded
    };
    const Case cases[] = {
        {"empty", u"", std::string(8, '\0')},
        {"short ASCII", u"Sub", std::string("Sub\0\0\0\0\0", 8)},
        {"ASCII cut at 8", u"Subwoofer L", "Subwoofe"},
        {"four Chinese fill 8", u"\u4E2D\u6587\u4E2D\u6587", "\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4"},
        {"fifth Chinese left out", u"\u4E2D\u6587\u4E2D\u6587\u4E2D", "\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4"},
        {"Chinese at the edge left out", u"1234567\u4E2D", std::string("1234567\0", 8)},
        {"Chinese ending on the edge kept", u"123456\u4E2D", "123456\xD6\xD0"},
        {"'?' counts one byte", u"\U0001F3B5\u4E2D\u6587\u4E2Dx", "?\xD6\xD0\xCE\xC4\xD6\xD0x"},
    };
    for (const Case& c : cases) {
        const auto field = ToFixedField<8>(c.typed, '\0');
        EXPECT_EQ(std::string(field.data(), field.size()), c.eight) << c.what;
    }
    // The preset name's 14 bytes: a character that would take bytes 14 and
    // 15 is left out and a blank pads the field.
    const auto preset = ToFixedField<14>(u"Main shows \u73B0\u573A", ' ');
    EXPECT_EQ(std::string(preset.data(), preset.size()), "Main shows \xCF\xD6 ");
    const auto blank = ToFixedField<14>(u"", ' ');
    EXPECT_EQ(std::string(blank.data(), blank.size()), std::string(14, ' '));
}

// The leading part that fits a byte budget, and how much of the text it is.
TEST(Text8, TheLeadingPartThatFitsReportsItsLength)
{
    struct Case {
        std::u16string text;
        std::size_t maxBytes;
        std::string bytes;
        std::size_t used;
    };
    const Case cases[] = {
        {u"A\u4E2DB", 0, "", 0},
        {u"A\u4E2DB", 2, "A", 1},
        {u"A\u4E2DB", 3, "A\xD6\xD0", 2},
        {u"A\u4E2DB", 4, "A\xD6\xD0" "B", 3},
        {u"x\U0001F3B5y", 2, "x?", 3},
    };
    for (const Case& c : cases) {
        std::size_t used = 99;
        EXPECT_EQ(ToText8(c.text, c.maxBytes, &used), c.bytes) << c.maxBytes;
        EXPECT_EQ(used, c.used) << c.maxBytes;
    }
}

} // namespace
