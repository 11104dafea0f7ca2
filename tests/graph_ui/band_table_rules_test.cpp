// The band tables' number rules without a window: the four panel
// conversions, the texts, the frequency snap of the setters, the gain
// positions and what a typed text becomes.
#include "band_text_rules.h"
#include "filter_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace band_text;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double Grid(double steps)
{
    return 1000.0 * std::pow(kFrequencyGridStep, steps);
}

TEST(PanelConversions, FrequencyToIndex)
{
    struct Case {
        double value;
        bool inKHz;
        int index;
    };
    const Case cases[] = {
        {1000.0, false, 170}, {1.5, true, 188},    {1500.0, false, 188},  {100.0, false, 70},
        {20000.0, false, 300}, {19.0, false, 0},   {2.0, true, 200},      {Grid(0.49), false, 170},
        {Grid(0.51), false, 171}, {Grid(-0.51), false, 169}, {Grid(-0.49), false, 170},
        // limited to the grid
        {30000.0, false, 300}, {1e300, false, 300}, {1e300, true, 300}, {0.001, false, 0}, {1e-310, false, 0},
        // no logarithm of zero or of a negative value, no infinity or NaN as an int
        {0.0, false, 0}, {-5.0, false, 0}, {kNaN, false, 0}, {kInf, false, 300}, {-kInf, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MyPeqFreqToIndex(c.value, c.inKHz), c.index) << c.value << (c.inKHz ? " kHz" : " Hz");
}

TEST(PanelConversions, EveryGridFrequencyGivesBackItsIndex)
{
    for (int i = 0; i <= 300; ++i) {
        EXPECT_EQ(MyPeqFreqToIndex(MyPeqIndexToFreq(i), false), i);
        EXPECT_EQ(MyPeqFreqToIndex(static_cast<float>(MyPeqIndexToFreq(i)), false), i);
        EXPECT_EQ(MyPeqFreqToIndex(MyPeqIndexToFreq(i) / 1000.0, true), i);
    }
    EXPECT_DOUBLE_EQ(MyPeqIndexToFreq(170), 1000.0);
    EXPECT_NEAR(MyPeqIndexToFreq(0), 19.686, 0.001);
    EXPECT_NEAR(MyPeqIndexToFreq(300), 20158.7, 0.1);
}

TEST(PanelConversions, QToIndex)
{
    struct Case {
        double q;
        int index;
    };
    const Case cases[] = {
        {0.71, 10}, {1.3, 20}, {1.26, 20}, {10.0, 56}, {1.0, 16}, {128.0, 100}, {0.4, 0},
        // above 128 not limited here (the Q entry limits it)
        {500.0, 122},
        // below the table: the step count is capped, so the index stays at 0
        {0.1, 0}, {1e-300, 0},
        // no division by zero, no NaN as an int
        {0.0, 0}, {-1.0, 0}, {kNaN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MyPeqQToIndex(c.q), c.index) << c.q;
    EXPECT_GT(MyPeqQToIndex(kInf), 100);
}

TEST(PanelConversions, IndexToQIsRoundedToTwoDecimalsAndComesBack)
{
    EXPECT_DOUBLE_EQ(MyPeqIndexToQ(100), 128.0);
    EXPECT_DOUBLE_EQ(MyPeqIndexToQ(20), 1.27); // the table holds 1.26 there
    EXPECT_DOUBLE_EQ(MyPeqIndexToQ(0), 0.40);
    EXPECT_DOUBLE_EQ(MyPeqIndexToQ(16), 1.01); // the table holds 1.0 there
    for (int i = 0; i <= 100; ++i) {
        const double q = MyPeqIndexToQ(static_cast<std::uint8_t>(i));
        EXPECT_DOUBLE_EQ(q, std::round(q * 100.0) / 100.0) << i;
        EXPECT_EQ(MyPeqQToIndex(q), i) << q;
    }
    // Every Q of the table gives back its own index except 1.3, which the
    // conversion's step count puts at index 20.
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(MyPeqQToIndex(QValueTable[static_cast<std::size_t>(i)]), i == 21 ? 20 : i) << i;
    EXPECT_TRUE(std::isfinite(MyPeqIndexToQ(255)));
    EXPECT_GT(MyPeqIndexToQ(255), 128.0);
}

TEST(BandTexts, NumbersAreWrittenWithAPoint)
{
    struct Case {
        std::string written;
        std::string expected;
    };
    const Case cases[] = {
        {FrequencyText(1000.0), "1.00KHz"},
        {FrequencyText(MyPeqIndexToFreq(70)), "99.2Hz"},
        {FrequencyText(MyPeqIndexToFreq(300)), "20.16KHz"},
        {FrequencyText(MyPeqIndexToFreq(0)), "19.7Hz"},
        {FrequencyText(MyPeqIndexToFreq(188)), "1.52KHz"},
        {FrequencyText(999.99), "1000.0Hz"},
        {FrequencyText(5.0), " 5.0Hz"}, // "%4.1f" pads to four characters
        {FixedText(1.26, 2), "1.26"},
        {FixedText(-0.25, 1), "-0.2"}, // the C library rounds the exact binary value half to even
        {ThreeDigitText(128.0), "128.00"},
        {ThreeDigitText(10.1), "10.10"},
        {ThreeDigitText(-99.66), "-99.70"},
        {ThreeDigitText(0.71), "0.71"},
        {ShortestText(3 * 0.1), "0.3"},
        {ShortestText(-0.7), "-0.7"},
        {ShortestText(12.0), "12"},
        {ShortestText(-0.0), "0"},
        {ShortestText(static_cast<float>(0.1)), "0.100000001490116"},
        {ShortestText(4.5e-6), "0.0000045"},
        {ShortestText(-4.5e-6), "-0.0000045"},
        {ShortestText(1.5e17), "150000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.written, c.expected);
    // Three significant digits give the same text as "%1.2f" for every Q of
    // the table.
    for (double q : QValueTable)
        EXPECT_EQ(ThreeDigitText(q), FixedText(q, 2)) << q;
}

TEST(BandTexts, PositionsAreLimitedWhereTheyAreRead)
{
    EXPECT_DOUBLE_EQ(QOfPosition(20), 1.26);
    EXPECT_DOUBLE_EQ(QOfPosition(150), 128.0);
    EXPECT_DOUBLE_EQ(QOfPosition(-3), 0.40);
    EXPECT_DOUBLE_EQ(FreqOfPosition(0), 1000.0);
    EXPECT_DOUBLE_EQ(FreqOfPosition(500), FreqOfPosition(130));
    EXPECT_DOUBLE_EQ(FreqOfPosition(-100000), FreqOfPosition(-170));
    EXPECT_NEAR(FreqOfPositionPow2(18), 1515.72, 0.01);
    EXPECT_DOUBLE_EQ(FreqOfPositionPow2(1000), FreqOfPositionPow2(130));
}

TEST(FrequencySnap, EveryGridFrequencyGivesItsOwnPositionInEveryStyle)
{
    for (SnapStyle style : {SnapStyle::TwoDecimals, SnapStyle::ThreeDigits, SnapStyle::Shortest}) {
        for (int p = -170; p <= 130; ++p) {
            SCOPED_TRACE(static_cast<int>(style));
            EXPECT_EQ(SnapFrequencyPosition(Grid(p), style), p) << p;
            EXPECT_EQ(SnapFrequencyPosition(static_cast<float>(Grid(p)), style), p) << p << " (float)";
            EXPECT_EQ(SnapFrequencyPosition(1000.0 * std::pow(2.0, p / 30.0), style), p) << p << " (2^(p/30))";
        }
    }
}

TEST(FrequencySnap, StylesRoundTheOffsetDifferently)
{
    struct Case {
        double hz;
        int twoDecimals;
        int threeDigits;
        int shortest;
    };
    const Case cases[] = {
        {100.0, -100, -100, -100},     // x = -99.66: moves away from zero, then toward zero
        {1000.0, 0, 0, 0},
        {19.686, -170, -170, -170},
        {Grid(5.596), 6, 6, 5},        // "5.60" and "5.60" move up; "5.596" does not
        {Grid(123.55), 123, 124, 123}, // "123.55" keeps 123; three digits give "124.00"
        {Grid(-0.96), -1, -1, -1},
        {Grid(0.4), 0, 0, 0},
        {Grid(-0.4), 0, 0, 0},
        // an offset so small that it prints in exponent form still snaps to 0
        {1000.0001, 0, 0, 0},
        {999.9999, 0, 0, 0},
        // not limited to the grid: a shown up-down limits it
        {30000.0, 147, 147, 147},
        // no logarithm of zero: the lowest grid point; infinity the highest
        {0.0, -170, -170, -170},
        {-20.0, -170, -170, -170},
        {kNaN, -170, -170, -170},
        {kInf, 130, 130, 130},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SnapFrequencyPosition(c.hz, SnapStyle::TwoDecimals), c.twoDecimals) << c.hz;
        EXPECT_EQ(SnapFrequencyPosition(c.hz, SnapStyle::ThreeDigits), c.threeDigits) << c.hz;
        EXPECT_EQ(SnapFrequencyPosition(c.hz, SnapStyle::Shortest), c.shortest) << c.hz;
    }
}

TEST(GainPositions, SettersTruncateTheWholeRowSetterRounds)
{
    EXPECT_EQ(TenthGainPosition(3.75), 37);
    EXPECT_EQ(TenthGainPosition(-0.7), -7);
    EXPECT_EQ(TenthGainPosition(0.29), 2);
    EXPECT_EQ(TenthGainPosition(kNaN), 0);
    EXPECT_EQ(TenthGainPosition(kInf), 1000000000);
    EXPECT_EQ(TenthGainPositionMirrored(-0.7), -7);
    EXPECT_EQ(TenthGainPositionMirrored(0.7), 7);
    EXPECT_EQ(TenthGainPositionMirrored(0.05), 0);
    EXPECT_EQ(TenthGainPositionMirrored(0.06), 1); // the hundredths digit above 5 rounds up
    EXPECT_EQ(TenthGainPositionMirrored(kNaN), 0);
    for (int k = -120; k <= 120; ++k)
        EXPECT_EQ(TenthGainPositionMirrored(k * 0.1), k) << k;
    EXPECT_EQ(HalfGainPosition(3.75f), 7);
    EXPECT_EQ(HalfGainPosition(-2.7f), -5);
    EXPECT_EQ(HalfGainPosition(std::numeric_limits<float>::quiet_NaN()), 0);
}

struct TextCase {
    const char* text;
    bool accepted;
    int value;
};

void ExpectEntries(const char* what, const TextCase* begin, const TextCase* end, Entry (*read)(std::string_view))
{
    for (const TextCase* c = begin; c != end; ++c) {
        const Entry e = read(c->text);
        EXPECT_EQ(e.accepted, c->accepted) << what << " \"" << c->text << "\"";
        if (c->accepted && e.accepted) {
            EXPECT_EQ(e.value, c->value) << what << " \"" << c->text << "\"";
        }
    }
}

template <std::size_t N>
void ExpectEntries(const char* what, const TextCase (&cases)[N], Entry (*read)(std::string_view))
{
    ExpectEntries(what, cases, cases + N, read);
}

TEST(TypedText, FrequencyWithCommas)
{
    const TextCase cases[] = {
        {"1.5k", true, 188}, {"1.5K", true, 188}, {"100", true, 70}, {"20000", true, 300}, {"19", true, 0},
        {"2kHz", true, 200}, {"2KHZ", true, 200}, {"2khz", true, 200}, {"1kHz", true, 170}, {"5hz", true, 0},
        {"0.001", true, 0}, {"99999999", true, 300}, {"1,5k", true, 170}, // a comma ends the number
        {"1.", true, 0}, {".5k", true, 140},
        // refused
        {"100 Hz", false, 0}, {"", false, 0}, {".", false, 0}, {"0", false, 0}, {"1.2.3", false, 0},
        {"abc", false, 0}, {"1e3", false, 0}, {"-5", false, 0}, {"Hz", false, 0}, {"k", false, 0},
        {"1.5kk", false, 0}, {"1\xC3\xA9", false, 0}, {"\xFF", false, 0},
        // reads as zero or as no number
        {"00", false, 0}, {"0.0", false, 0}, {"0k", false, 0}, {",5", false, 0}, {".,", false, 0}, {"0,5", false, 0},
    };
    ExpectEntries("frequency", cases, [](std::string_view t) { return ReadFrequencyText(t, Dialect::Lenient); });
}

TEST(TypedText, FrequencyWithoutCommas)
{
    const TextCase cases[] = {
        {"1.5k", true, 188}, {"2kHz", true, 200}, {".5k", true, 140}, {"1.", true, 0},
        {"1,5", false, 0},   {"1,5k", false, 0},  {"00", false, 0},   {"0.0", false, 0},
    };
    ExpectEntries("frequency", cases, [](std::string_view t) { return ReadFrequencyText(t, Dialect::Strict); });
}

TEST(TypedText, Q)
{
    const TextCase lenient[] = {
        {"0.71", true, 10}, {"1.3", true, 20}, {"10", true, 56}, {"500", true, 100}, {"128", true, 100},
        {"0.4", true, 0},   {"0.1", true, 0},  {"1,5", true, 16}, {"9999999", true, 100},
        {"0", false, 0},    {"", false, 0},    {".", false, 0},   {"1.5.", false, 0}, {"-1", false, 0},
        {"1.5x", false, 0}, {"00", false, 0},  {"0.0", false, 0}, {",", false, 0},
    };
    ExpectEntries("Q", lenient, [](std::string_view t) { return ReadQText(t, Dialect::Lenient); });
    const TextCase strict[] = {{"10", true, 56}, {".5", true, 4}, {"1,5", false, 0}, {"0.00", false, 0}};
    ExpectEntries("Q", strict, [](std::string_view t) { return ReadQText(t, Dialect::Strict); });
}

TEST(TypedText, TenthGain)
{
    const TextCase cases[] = {
        {"-1.25", true, -12}, {"13", true, 120},   {"-13", true, -120}, {"12.9", true, 120}, {"0", true, 0},
        {"-0.7", true, -7},   {"1.25dB", true, 12}, {"3dB", true, 30},  {"3DB", true, 30},   {"3db", true, 30},
        {"3Db", true, 30},    {"1,5", true, 10},   {"5-", true, 50},   {"-.5", true, -5},   {".3", true, 3},
        {"1.-", true, 10},    {"-0", true, 0},
        // refused
        {"1.", false, 0}, {"-", false, 0}, {".", false, 0}, {"", false, 0}, {"dB", false, 0}, {"--1", false, 0},
        {"1.2.3", false, 0}, {"1 dB", false, 0}, {"+3", false, 0},
        // reads as no number
        {",5", false, 0}, {"-,5", false, 0}, {",", false, 0},
    };
    ExpectEntries("gain", cases, [](std::string_view t) { return ReadTenthGainText(t); });
}

TEST(TypedText, HalfGain)
{
    const TextCase lenient[] = {
        {"2.7", true, 5},   {"-2.7", true, -5},   {"2.4", true, 4},  {".3", true, 0},  {"13", true, 24},
        {"2.5", true, 5},   {"2.55", true, 5},    {"2.79", true, 5}, {"-.3", true, 0}, {"-12.5", true, -24},
        {"3dB", true, 6},   {"1,5.5", true, 2},   {"0", true, 0},
        {"-", false, 0},    {"1.", false, 0},     {",5", false, 0},
        // a character after the point that is no digit
        {"1.-5", false, 0}, {"1.,5", false, 0},
    };
    ExpectEntries("gain", lenient, [](std::string_view t) { return ReadHalfGainText(t, Dialect::Lenient); });
    const TextCase strict[] = {
        {"2.7", true, 5}, {"-.7", true, -1}, {"-.3", true, 0}, {"5", true, 10},
        {"5-", false, 0}, {"1,5", false, 0}, {"1-.5", false, 0},
    };
    ExpectEntries("gain", strict, [](std::string_view t) { return ReadHalfGainText(t, Dialect::Strict); });
}

// Every text of up to four characters from the alphabet the fields accept
// (and a few more) ends accepted within its range or refused, never with a
// value outside it.
TEST(TypedText, EveryShortTextStaysInRange)
{
    const std::string alphabet = "0159.,-kHzdB";
    std::string text;
    const auto visit = [&](const auto& self, std::size_t length) -> void {
        for (Dialect d : {Dialect::Lenient, Dialect::Strict}) {
            const Entry f = ReadFrequencyText(text, d);
            if (f.accepted) {
                ASSERT_TRUE(f.value >= 0 && f.value <= 300) << text;
            }
            const Entry q = ReadQText(text, d);
            if (q.accepted) {
                ASSERT_TRUE(q.value >= 0 && q.value <= 100) << text;
            }
            const Entry half = ReadHalfGainText(text, d);
            if (half.accepted) {
                ASSERT_TRUE(half.value >= -24 && half.value <= 24) << text;
            }
        }
        const Entry tenth = ReadTenthGainText(text);
        if (tenth.accepted) {
            ASSERT_TRUE(tenth.value >= -120 && tenth.value <= 120) << text;
        }
        if (length == 4)
            return;
        for (char c : alphabet) {
            text.push_back(c);
            self(self, length + 1);
            text.pop_back();
        }
    };
    visit(visit, 0);
}

} // namespace
