// The typed-text rules and display texts of the EQ windows' fields.
#include "conversions.h"
#include "eq_text_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct FrequencyCase {
    const char* typed;
    std::optional<int> index; // nullopt: refused
};

class TypedFrequency : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(TypedFrequency, SnapsToTheGridOrIsRefused)
{
    const FrequencyCase& c = GetParam();
    EXPECT_EQ(eq_text::ReadFrequency(c.typed), c.index) << "typed '" << c.typed << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, TypedFrequency,
    ::testing::Values(
        // Suffixes, kilohertz, the grid's ends.
        FrequencyCase{"1k", 170}, FrequencyCase{"1kHz", 170}, FrequencyCase{"1KHZ", 170}, FrequencyCase{"1000", 170},
        FrequencyCase{"999", 170}, FrequencyCase{"1.5k", 188}, FrequencyCase{"2.5k", 210}, FrequencyCase{"440", 134},
        FrequencyCase{"100Hz", 70}, FrequencyCase{"100", 70}, FrequencyCase{"20k", 300}, FrequencyCase{"25000", 300},
        FrequencyCase{"99999", 300}, FrequencyCase{"50000", 300}, FrequencyCase{"10", 0}, FrequencyCase{"0.5", 0},
        FrequencyCase{".5", 0}, FrequencyCase{"19.6", 0}, FrequencyCase{"5", 0},
        // A comma ends the number.
        FrequencyCase{"1,5K", 170}, FrequencyCase{"1,5", 0}, FrequencyCase{"1,2,3", 0},
        // A number too long for a double still lands on the grid.
        FrequencyCase{"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                      "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                      "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
                      "9999999999999999999999999999999999999999999999999999999999",
                      300},
        // The window writes frequencies below 1 kHz after a blank when it
        // steps or drags a crossover: leaving the field reads them back.
        FrequencyCase{" 977.2", 169}, FrequencyCase{" 19.7", 0}, FrequencyCase{" 1k", 170},
        // Refused.
        FrequencyCase{"", std::nullopt}, FrequencyCase{"Hz", std::nullopt}, FrequencyCase{"k", std::nullopt},
        FrequencyCase{".", std::nullopt}, FrequencyCase{"0", std::nullopt}, FrequencyCase{"0Hz", std::nullopt},
        FrequencyCase{"0K", std::nullopt}, FrequencyCase{"0k", std::nullopt}, FrequencyCase{"00", std::nullopt},
        FrequencyCase{"0.0", std::nullopt}, FrequencyCase{",", std::nullopt}, FrequencyCase{"1.2.3", std::nullopt},
        FrequencyCase{"1e3", std::nullopt}, FrequencyCase{"abc", std::nullopt}, FrequencyCase{"1Hzk", std::nullopt},
        FrequencyCase{"-5", std::nullopt}, FrequencyCase{"-100", std::nullopt}, FrequencyCase{"100 Hz", std::nullopt},
        FrequencyCase{"12hz3", std::nullopt}, FrequencyCase{"1 k", std::nullopt}, FrequencyCase{"   ", std::nullopt},
        FrequencyCase{"1\xc3\xa9k", std::nullopt}));

// Round trip over all 301 grid indexes: both the plain text and the stepped text must read back to
// the same index, so no two indexes share a text.
TEST(FrequencyText, EveryGridIndexReadsBackToItself)
{
    for (int i = 0; i <= 300; ++i) {
        const double hz = IndexToFreq(i);
        EXPECT_EQ(eq_text::ReadFrequency(eq_text::FrequencyText(hz)), i) << eq_text::FrequencyText(hz);
        // SteppedFrequencyText takes a float, so each index must also survive the narrowing from
        // double before its text is read back.
        EXPECT_EQ(eq_text::ReadFrequency(eq_text::SteppedFrequencyText(float(hz))), i)
            << eq_text::SteppedFrequencyText(float(hz));
    }
}

// Below 1 kHz the text is hertz with one decimal ("977.2" at index 169). From index 170 up it is
// kilohertz with two decimals and a K ("1.00K").
TEST(FrequencyText, FormatsOfTheTwoRanges)
{
    const std::pair<int, const char*> cases[] = {{170, "1.00K"}, {169, "977.2"}, {0, "19.7"}, {300, "20.16K"},
                                                 {188, "1.52K"}, {70, "99.2"},   {134, "435.3"}};
    for (const auto& [index, text] : cases)
        EXPECT_EQ(eq_text::FrequencyIndexText(index), text) << index;
    // The stepped form differs from the plain one only by the leading blank below 1 kHz; from
    // index 170 up the two texts are the same.
    EXPECT_EQ(eq_text::SteppedFrequencyText(IndexToFreq(169)), " 977.2");
    EXPECT_EQ(eq_text::SteppedFrequencyText(IndexToFreq(170)), "1.00K");
    // Indexes beyond the grid (a damaged model) are limited.
    EXPECT_EQ(eq_text::FrequencyIndexText(-4), "19.7");
    // Indexes outside 0..300 are shown as the nearest end of the grid, not refused.
    EXPECT_EQ(eq_text::FrequencyIndexText(9000), "20.16K");
}

// A gain row holds the typed text, the dB value ReadGain must return, and the text GainText must
// make of that value.
struct GainCase {
    const char* typed;
    std::optional<double> db;
    const char* shown; // the field's text after an accepted entry
};

class TypedGain : public ::testing::TestWithParam<GainCase> {};

TEST_P(TypedGain, IsCutLimitedOrRefused)
{
    const GainCase& c = GetParam();
    const std::optional<double> db = eq_text::ReadGain(c.typed);
    // This is an ASSERT rather than an EXPECT, so the dereferences below never run when a refused
    // text meets an accepted row.
    ASSERT_EQ(db.has_value(), c.db.has_value()) << "typed '" << c.typed << "'";
    if (!db)
        return;
    EXPECT_DOUBLE_EQ(*db, *c.db) << c.typed;
    EXPECT_EQ(eq_text::GainText(*db), c.shown) << c.typed;
}

// Gains are cut, not rounded, to one decimal: "3.27" gives 3.2, "-3.27" gives -3.2, and "-0.05"
// gives 0.0 shown as "+0.0". They are then limited to ±12. A lone "+" or a sign followed by a
// second "+" or "-" reads as 0, and a trailing "-" is ignored. "3x", "3 dB", "3." and "--5" are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Fields, TypedGain,
    ::testing::Values(GainCase{"3dB", 3.0, "+3.0"}, GainCase{"3db", 3.0, "+3.0"}, GainCase{"3DB", 3.0, "+3.0"},
                      GainCase{"3Db", 3.0, "+3.0"}, GainCase{"3.27", 3.2, "+3.2"}, GainCase{"-3.27", -3.2, "-3.2"},
                      GainCase{"3.35", 3.3, "+3.3"}, GainCase{".5", 0.5, "+0.5"}, GainCase{"-.5", -0.5, "-0.5"},
                      GainCase{"15", 12.0, "+12.0"}, GainCase{"-20", -12.0, "-12.0"}, GainCase{"12.1", 12.0, "+12.0"},
                      GainCase{"12.05", 12.0, "+12.0"}, GainCase{"+", 0.0, "+0.0"}, GainCase{"1,5", 1.0, "+1.0"},
                      GainCase{"5-", 5.0, "+5.0"}, GainCase{"+-5", 0.0, "+0.0"}, GainCase{"2.3", 2.3, "+2.3"},
                      GainCase{"-0.05", 0.0, "+0.0"}, GainCase{"++3", 0.0, "+0.0"},
                      // Refused.
                      GainCase{"", std::nullopt, ""}, GainCase{"-", std::nullopt, ""}, GainCase{".", std::nullopt, ""},
                      GainCase{"--5", std::nullopt, ""}, GainCase{"1.2.3", std::nullopt, ""},
                      GainCase{"3x", std::nullopt, ""}, GainCase{"3 dB", std::nullopt, ""},
                      GainCase{"dB", std::nullopt, ""}, GainCase{"3dB5", std::nullopt, ""},
                      GainCase{"3.", std::nullopt, ""}));

// Codes count tenths of a dB from -12.0: code 0 is -12.0, 120 is +0.0 and 240 is +12.0, so code =
// 120 + 10 × dB. For example, -0.1 is code 119.
TEST(GainText, CodesOfTheWholeRange)
{
    EXPECT_EQ(eq_text::GainCodeText(120), "+0.0");
    EXPECT_EQ(eq_text::GainCodeText(119), "-0.1");
    EXPECT_EQ(eq_text::GainCodeText(0), "-12.0");
    EXPECT_EQ(eq_text::GainCodeText(240), "+12.0");
    EXPECT_EQ(eq_text::GainCodeText(300), "+12.0"); // limited
    // Every one-decimal gain is stored as its own code.
    for (int code = 0; code <= 240; ++code) {
        // For all 241 codes the text is read and turned back into a code. The cut in ReadGain must
        // not lose a tenth to floating-point error on any of them.
        const std::optional<double> db = eq_text::ReadGain(eq_text::GainCodeText(code));
        ASSERT_TRUE(db) << code;
        EXPECT_EQ(GainToCode(*db), code) << eq_text::GainCodeText(code);
    }
}

// A Q row holds the typed text, the Q table index ReadQ must return, and the text QIndexText must
// make of that index.
struct QCase {
    const char* typed;
    std::optional<int> index;
    const char* shown;
};

class TypedQ : public ::testing::TestWithParam<QCase> {};

TEST_P(TypedQ, SnapsToTheQTableOrIsRefused)
{
    const QCase& c = GetParam();
    const std::optional<int> index = eq_text::ReadQ(c.typed);
    EXPECT_EQ(index, c.index) << "typed '" << c.typed << "'";
    // Only accepted texts have their display checked, because QIndexText needs an index.
    if (index) {
        EXPECT_EQ(eq_text::QIndexText(*index), c.shown) << c.typed;
    }
}

// Typed Qs snap to a table entry: "3.3" gives 37, shown as "3.40". "0.1", below the table, gives 0
// ("0.40"), and "200", above it, gives 100 ("128.00"). A comma ends the number, so "1,5" reads as
// 1, while "0,5" reads as 0 and is refused. Zero in any spelling, negatives and a dB suffix are
// refused.
INSTANTIATE_TEST_SUITE_P(Fields, TypedQ,
                         ::testing::Values(QCase{"1", 16, "1.00"}, QCase{"0.7", 10, "0.71"}, QCase{"2.", 28, "2.00"},
                                           QCase{"3.3", 37, "3.40"}, QCase{"5.5", 46, "5.70"}, QCase{"10", 56, "10.10"},
                                           QCase{"100", 96, "102.00"}, QCase{"0.1", 0, "0.40"},
                                           QCase{"200", 100, "128.00"}, QCase{"1,5", 16, "1.00"},
                                           QCase{"0", std::nullopt, ""}, QCase{"00", std::nullopt, ""},
                                           QCase{"0.0", std::nullopt, ""}, QCase{"0.", std::nullopt, ""},
                                           QCase{".0", std::nullopt, ""}, QCase{",", std::nullopt, ""},
                                           QCase{"0,5", std::nullopt, ""}, QCase{".", std::nullopt, ""},
                                           QCase{"1.2.3", std::nullopt, ""}, QCase{"-1", std::nullopt, ""},
                                           QCase{"3dB", std::nullopt, ""}, QCase{"", std::nullopt, ""}));

// Each of the 101 table entries must read back to its own index, as on the frequency grid.
TEST(QText, EveryTableEntryReadsBackToItsIndex)
{
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(eq_text::ReadQ(eq_text::QIndexText(i)), i) << eq_text::QIndexText(i);
    // Indexes outside 0..100 are shown as the nearest end of the table.
    EXPECT_EQ(eq_text::QIndexText(-3), "0.40"); // limited
    EXPECT_EQ(eq_text::QIndexText(250), "128.00");
}

} // namespace
