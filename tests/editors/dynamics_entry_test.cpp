// The entry rules of the gate and compressor windows' fields (time, knee,
// threshold and ratio) and the texts the fields show, without a window: what
// a typed text writes into the slider behind the field, what is refused, and
// which texts fail the number conversion with which message.
#include "convert.h"
#include "dynamics_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using dyn_entry::Outcome;

// nullopt: nothing written (the field shows the slider's value again).
std::optional<int> Written(const Outcome& o)
{
    // Folds an Outcome into the position it writes, or nullopt when the rule writes nothing, so a
    // refused text and a text equal to the current value look alike here.
    return o.write ? std::optional<int>(o.position) : std::nullopt;
}

// The conversion's message, or "" when the rule did not throw LConvertError.
std::string ConvertMessage(const std::function<void()>& entry)
{
    // Catches only LConvertError, so any other exception leaves the test as a failure; an entry
    // that returns normally gives the empty string.
    try {
        entry();
    } catch (const LConvertError& e) {
        return e.what();
    }
    return {};
}

// ---- Time and knee fields ------------------------------------------------------------

struct TimeCase {
    const char* typed;
    // The slider position the rule is expected to write, or nullopt when it writes nothing.
    std::optional<int> position;
};

// An attack field whose slider (0..998) stands at 49: the field shows 50.
class AttackEntry : public ::testing::TestWithParam<TimeCase> {};

// The arguments are the text, the slider's bounds 0..998, its position 49 and an offset of 1
// between the shown value and the position. So "120" writes 120 - 1 = 119, while "50" gives 49,
// which the slider already holds.
TEST_P(AttackEntry, WritesTheClampedPositionOrNothing)
{
    const TimeCase& c = GetParam();
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QString::fromLatin1(c.typed), 0, 998, 49, 1)), c.position)
        << "typed '" << c.typed << "'";
}

// "1ms0" contains "ms", so its last two characters go and "1m" is left, which the character check
// refuses. "10MSms" loses two characters for "ms" and two more for "MS", leaving "10", which
// writes 9. "0" gives -1, which is clamped to the bound 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, AttackEntry,
    ::testing::Values(
        // A new value, with and without a unit, leading zeros.
        TimeCase{"120", 119}, TimeCase{"120ms", 119}, TimeCase{"120mS", 119}, TimeCase{"120Ms", 119},
        TimeCase{"120MS", 119}, TimeCase{"00120", 119},
        // The value already set.
        TimeCase{"50", std::nullopt}, TimeCase{"050", std::nullopt}, TimeCase{"50ms", std::nullopt},
        // Clamped to the shown bounds 1..999.
        TimeCase{"0", 0}, TimeCase{"1", 0}, TimeCase{"999", 998}, TimeCase{"5000", 998},
        TimeCase{"2147483647", 998},
        // Refused by the character check.
        TimeCase{"", std::nullopt}, TimeCase{"ms", std::nullopt}, TimeCase{"abc", std::nullopt},
        TimeCase{"12 ms", std::nullopt}, TimeCase{"+5", std::nullopt}, TimeCase{"-5", std::nullopt},
        TimeCase{"5dB", std::nullopt},
        // Each unit spelling drops the last two characters once, wherever it stands.
        TimeCase{"1ms0", std::nullopt}, TimeCase{"10MSms", 9}, TimeCase{"5MSMS", std::nullopt},
        TimeCase{"7msxy", std::nullopt}, TimeCase{"7xyms", std::nullopt}));

TEST(TimeEntry, ReleaseAndHoldClampToTheirSliders)
{
    // Release 9..2999 at 499 (500 ms).
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("5"), 9, 2999, 499, 1)), 9);
    // 10 - 1 = 9 is the lower bound itself, which differs from 499 and so is written.
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("10"), 9, 2999, 499, 1)), 9);
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("4000"), 9, 2999, 499, 1)), 2999);
    // 1234 - 1 = 1233 lies inside 9..2999 and is written unclamped.
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("1234"), 9, 2999, 499, 1)), 1233);
    // Hold 9..998 at 99.
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("1000"), 9, 998, 99, 1)), 998);
    // 100 - 1 = 99 is the position already held.
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("100"), 9, 998, 99, 1)), std::nullopt);
    // A value clamped onto the position it already has is no change.
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("0"), 0, 998, 0, 1)), std::nullopt);
    // 9999 - 1 is clamped to 998, which the slider already holds.
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("9999"), 9, 998, 998, 1)), std::nullopt);
}

// An offset of 0 makes the typed number the position itself, and the bounds 0..12 clamp "13" to
// 12.
TEST(TimeEntry, KneeHasNoOffsetAndTakesTheMillisecondUnits)
{
    // Knee 0..12 at 0.
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("13"), 0, 12, 0, 0)), 12);
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("6ms"), 0, 12, 0, 0)), 6);
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("6"), 0, 12, 0, 0)), 6);
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("0"), 0, 12, 0, 0)), std::nullopt);
    // "dB" is not among the millisecond spellings, so "6dB" fails the character check.
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("6dB"), 0, 12, 0, 0)), std::nullopt);
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("-3"), 0, 12, 0, 0)), std::nullopt);
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("6"), 0, 12, 6, 0)), std::nullopt);
    // The same "0" that writes nothing at position 0 writes 0 when the slider stands at 6.
    EXPECT_EQ(Written(dyn_entry::TimeEntry(QStringLiteral("0"), 0, 12, 6, 0)), 0);
}

struct FailCase {
    const char* typed;
    // The exact what() text of the expected LConvertError.
    const char* message;
};

class TimeConversion : public ::testing::TestWithParam<FailCase> {};

TEST_P(TimeConversion, FailsWithTheIntegerMessageOfTheStrippedText)
{
    const FailCase& c = GetParam();
    const QString typed = QString::fromLatin1(c.typed);
    // The rule is called a second time just to read the message, because EXPECT_THROW does not
    // keep the exception.
    EXPECT_THROW(dyn_entry::TimeEntry(typed, 0, 998, 49, 1), LConvertError) << "typed '" << c.typed << "'";
    EXPECT_EQ(ConvertMessage([&] { dyn_entry::TimeEntry(typed, 0, 998, 49, 1); }), c.message);
    // The knee field converts the same way.
    EXPECT_EQ(ConvertMessage([&] { dyn_entry::TimeEntry(typed, 0, 12, 0, 0); }), c.message);
}

// The point passes the character check but not the integer conversion. "2147483648" is one past
// the largest int, while "2147483647" converts and clamps. For "99999999999MS" the unit is removed
// first, so the message names the digits alone.
INSTANTIATE_TEST_SUITE_P(Fields, TimeConversion,
                         ::testing::Values(FailCase{"5.5", "''5.5'' is not a valid integer value"},
                                           FailCase{"5.5ms", "''5.5'' is not a valid integer value"},
                                           FailCase{".", "''.'' is not a valid integer value"},
                                           FailCase{"5.", "''5.'' is not a valid integer value"},
                                           FailCase{"2147483648", "''2147483648'' is not a valid integer value"},
                                           FailCase{"99999999999MS", "''99999999999'' is not a valid integer value"}));

// ---- Threshold fields -----------------------------------------------------------------

struct ThresholdCase {
    const char* typed;
    // Positions count half decibels, so -180 is -90.0 dB and 40 is +20.0 dB.
    int position; // the slider's position before the entry
    std::optional<int> written;
};

class ThresholdEntry : public ::testing::TestWithParam<ThresholdCase> {};

// The typed decibels are doubled and cut toward zero. "-10.7" becomes -21.4 and is cut to -21, and
// "10.9" becomes 21.8 and is cut to 21.
TEST_P(ThresholdEntry, CutsTowardZeroOntoTheHalfDecibelStep)
{
    const ThresholdCase& c = GetParam();
    EXPECT_EQ(Written(dyn_entry::ThresholdEntry(QString::fromLatin1(c.typed), c.position)), c.written)
        << "typed '" << c.typed << "' at " << c.position;
}

// Each dB spelling is removed once, so "5DBdB" reads as 5 and writes 10, while "5dBdB" keeps one
// "dB" and is refused. "-100" doubles to -200 and is clamped to -180.
INSTANTIATE_TEST_SUITE_P(
    Fields, ThresholdEntry,
    ::testing::Values(
        // From -90.0 dB.
        ThresholdCase{"-10.7dB", -180, -21}, ThresholdCase{"-10.7", -180, -21}, ThresholdCase{"10.3", -180, 20},
        ThresholdCase{"10.5", -180, 21}, ThresholdCase{"10.59", -180, 21}, ThresholdCase{"10.9", -180, 21},
        ThresholdCase{"-0.3", -180, 0}, ThresholdCase{".3", -180, 0}, ThresholdCase{"+.3", -180, 0},
        ThresholdCase{".7", -180, 1}, ThresholdCase{"-.7", -180, -1}, ThresholdCase{"+5", -180, 10},
        ThresholdCase{"5DB", -180, 10}, ThresholdCase{"5Db", -180, 10}, ThresholdCase{"5db", -180, 10},
        ThresholdCase{"5DBdB", -180, 10},
        // The range -90..+20 dB; the gate's own slider limits +5 to 0 later.
        ThresholdCase{"-100", -21, -180}, ThresholdCase{"-90", -21, -180}, ThresholdCase{"35", -21, 40},
        ThresholdCase{"20", -21, 40}, ThresholdCase{"+5", 0, 10},
        // The value already set.
        ThresholdCase{"-10.5", -21, std::nullopt}, ThresholdCase{"-10.5dB", -21, std::nullopt},
        ThresholdCase{"-100", -180, std::nullopt},
        // Not the same: -21.4 is written as -21, which the slider already holds.
        ThresholdCase{"-10.7", -21, -21},
        ThresholdCase{"0", 0, std::nullopt}, ThresholdCase{"-0.3", 0, std::nullopt},
        // Refused.
        ThresholdCase{"", -21, std::nullopt}, ThresholdCase{"-", -21, std::nullopt},
        ThresholdCase{".", -21, std::nullopt}, ThresholdCase{"abc", -21, std::nullopt},
        ThresholdCase{"1.2.3", -21, std::nullopt}, ThresholdCase{"--5", -21, std::nullopt},
        ThresholdCase{"5.", -21, std::nullopt}, ThresholdCase{"-10 dB", -21, std::nullopt},
        ThresholdCase{"dB", -21, std::nullopt}, ThresholdCase{"5dBdB", -21, std::nullopt}));

class ThresholdConversion : public ::testing::TestWithParam<FailCase> {};

TEST_P(ThresholdConversion, FailsWithTheConversionsMessage)
{
    const FailCase& c = GetParam();
    const QString typed = QString::fromLatin1(c.typed);
    // A fixed position of -21 is used, since these texts fail before any position matters.
    EXPECT_THROW(dyn_entry::ThresholdEntry(typed, -21), LConvertError) << "typed '" << c.typed << "'";
    EXPECT_EQ(ConvertMessage([&] { dyn_entry::ThresholdEntry(typed, -21); }), c.message);
}

// Without a point, the whole stripped text fails with the floating point message. With a point,
// the message names the part before the point ("++5") or after it ("-") and uses the integer
// message.
INSTANTIATE_TEST_SUITE_P(
    Fields, ThresholdConversion,
    ::testing::Values(FailCase{"5-", "'5-' is not a valid floating point value"},
                      FailCase{"+", "'+' is not a valid floating point value"},
                      FailCase{"1+2", "'1+2' is not a valid floating point value"},
                      FailCase{"5.5-", "'5.5-' is not a valid floating point value"},
                      FailCase{"+-5", "'+-5' is not a valid floating point value"},
                      FailCase{"++5", "'++5' is not a valid floating point value"},
                      FailCase{"5-dB", "'5-' is not a valid floating point value"},
                      FailCase{"3.-", "''-'' is not a valid integer value"},
                      FailCase{"3.+", "''+'' is not a valid integer value"},
                      FailCase{"++5.3", "''++5'' is not a valid integer value"}));

// ---- Ratio field ----------------------------------------------------------------------

struct RatioCase {
    const char* typed;
    // The index into the ratio table that is expected to be written, or nullopt when nothing is
    // written.
    std::optional<int> index;
};

class RatioEntry : public ::testing::TestWithParam<RatioCase> {};

// The table shown by RatioText runs 1.0 at 0, 1.1 at 1, 4.0 at 9, 10.0 at 13 and 20.0 at 14. So
// "4.2" lands on index 10, the first ratio of at least 4.2, and "1.05" lands on 1.1 at index 1.
TEST_P(RatioEntry, TakesTheFirstRatioAtLeastTheValue)
{
    const RatioCase& c = GetParam();
    // 15 is the slider's Max, the index shown as "Limit".
    EXPECT_EQ(Written(dyn_entry::RatioEntry(QString::fromLatin1(c.typed), 15)), c.index) << "typed '" << c.typed << "'";
}

// A leading "1:" is accepted before the value, but a value followed by ":1" is refused. "21" finds
// no ratio in the table and gives Max + 1 = 16.
INSTANTIATE_TEST_SUITE_P(
    Fields, RatioEntry,
    ::testing::Values(
        RatioCase{"4", 9}, RatioCase{"4.0", 9}, RatioCase{"4.2", 10}, RatioCase{"1.05", 1}, RatioCase{"1.1", 1},
        RatioCase{"1.3", 2}, RatioCase{"0", 0}, RatioCase{"0.5", 0}, RatioCase{"1", 0}, RatioCase{"20", 14},
        RatioCase{"10", 13}, RatioCase{"4dB", 9}, RatioCase{"4DB", 9}, RatioCase{"1:4", 9}, RatioCase{".5", 0},
        // "Limit" (20.1) and above it: one past the slider's Max, which the slider brings to "Limit".
        RatioCase{"20.05", 15}, RatioCase{"20.1", 15}, RatioCase{"21", 16}, RatioCase{"1:25", 16},
        // Refused.
        RatioCase{"", std::nullopt}, RatioCase{":", std::nullopt}, RatioCase{".", std::nullopt},
        RatioCase{"4:1", std::nullopt}, RatioCase{"2:1", std::nullopt}, RatioCase{"1:", std::nullopt},
        RatioCase{"4.", std::nullopt}, RatioCase{"Limit", std::nullopt}, RatioCase{"1::4", std::nullopt},
        RatioCase{"1.2.3", std::nullopt}, RatioCase{"-4", std::nullopt}, RatioCase{"4 dB", std::nullopt},
        RatioCase{"1:.", std::nullopt}));

TEST(RatioEntryRange, SearchesUpToTheSlidersMax)
{
    // With the slider's Max at 5 (ratio 2.0) a ratio of 4 finds no entry.
    EXPECT_EQ(Written(dyn_entry::RatioEntry(QStringLiteral("4"), 5)), 6);
    EXPECT_EQ(Written(dyn_entry::RatioEntry(QStringLiteral("2"), 5)), 5);
    // The first ratio of at least 1.2 is at index 2, inside the limit.
    EXPECT_EQ(Written(dyn_entry::RatioEntry(QStringLiteral("1.2"), 5)), 2);
}

class RatioConversion : public ::testing::TestWithParam<FailCase> {};

TEST_P(RatioConversion, FailsOnTheRemainderAfterTheColon)
{
    const FailCase& c = GetParam();
    const QString typed = QString::fromLatin1(c.typed);
    EXPECT_THROW(dyn_entry::RatioEntry(typed, 15), LConvertError) << "typed '" << c.typed << "'";
    // The message names the text past its first two characters: "11:4" fails with ':4' and "1.5:4"
    // with '5:4'. After the colon a "dB" stays in place and reaches the conversion.
    EXPECT_EQ(ConvertMessage([&] { dyn_entry::RatioEntry(typed, 15); }), c.message);
}

INSTANTIATE_TEST_SUITE_P(Fields, RatioConversion,
                         ::testing::Values(FailCase{"11:4", "':4' is not a valid floating point value"},
                                           FailCase{"1.5:4", "'5:4' is not a valid floating point value"},
                                           FailCase{"1:4dB", "'4dB' is not a valid floating point value"},
                                           FailCase{"1:dB", "'dB' is not a valid floating point value"}));

// ---- Texts ----------------------------------------------------------------------------

TEST(DynamicsTexts, ThresholdShowsOneDecimalAndTheSign)
{
    // The position is halved and shown with one decimal, an explicit sign and "dB", so 0 is shown
    // as "+0.0dB".
    EXPECT_EQ(dyn_entry::ThresholdText(0), QStringLiteral("+0.0dB"));
    EXPECT_EQ(dyn_entry::ThresholdText(1), QStringLiteral("+0.5dB"));
    EXPECT_EQ(dyn_entry::ThresholdText(40), QStringLiteral("+20.0dB"));
    EXPECT_EQ(dyn_entry::ThresholdText(-1), QStringLiteral("-0.5dB"));
    EXPECT_EQ(dyn_entry::ThresholdText(-21), QStringLiteral("-10.5dB"));
    EXPECT_EQ(dyn_entry::ThresholdText(-80), QStringLiteral("-40.0dB"));
    EXPECT_EQ(dyn_entry::ThresholdText(-180), QStringLiteral("-90.0dB"));
}

TEST(DynamicsTexts, RatioShowsTheTableLimitedToIt)
{
    // Indices below 0 show the first entry and indices from 15 up show "Limit".
    EXPECT_EQ(dyn_entry::RatioText(0), QStringLiteral("1.0"));
    EXPECT_EQ(dyn_entry::RatioText(1), QStringLiteral("1.1"));
    EXPECT_EQ(dyn_entry::RatioText(9), QStringLiteral("4.0"));
    EXPECT_EQ(dyn_entry::RatioText(13), QStringLiteral("10.0"));
    EXPECT_EQ(dyn_entry::RatioText(14), QStringLiteral("20.0"));
    EXPECT_EQ(dyn_entry::RatioText(15), QStringLiteral("Limit"));
    EXPECT_EQ(dyn_entry::RatioText(16), QStringLiteral("Limit"));
    EXPECT_EQ(dyn_entry::RatioText(255), QStringLiteral("Limit"));
    EXPECT_EQ(dyn_entry::RatioText(-1), QStringLiteral("1.0"));
}

TEST(DynamicsTexts, PaddedNumberFillsThreeCharacters)
{
    // Numbers are padded on the left to three characters, and wider ones are shown whole.
    EXPECT_EQ(dyn_entry::PaddedNumber(1), QStringLiteral("  1"));
    EXPECT_EQ(dyn_entry::PaddedNumber(10), QStringLiteral(" 10"));
    EXPECT_EQ(dyn_entry::PaddedNumber(100), QStringLiteral("100"));
    EXPECT_EQ(dyn_entry::PaddedNumber(1201), QStringLiteral("1201"));
    EXPECT_EQ(dyn_entry::PaddedNumber(3000), QStringLiteral("3000"));
}

// Every shown text is read back by its own rule as the position it came from.
TEST(DynamicsTexts, ShownTextsReadBackUnchanged)
{
    // The threshold text of each position from -90 to +20 dB reads back as that same position, so
    // nothing is written.
    for (int p = -180; p <= 40; ++p)
        EXPECT_EQ(Written(dyn_entry::ThresholdEntry(dyn_entry::ThresholdText(p), p)), std::nullopt) << p;
    // RatioEntry is not told the current index, so a read-back text writes its own index. Index 15
    // is left out because "Limit" is refused as typed text.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(Written(dyn_entry::RatioEntry(dyn_entry::RatioText(i), 15)), i) << i;
    // The time field shows p + 1, which with an offset of 1 reads back as p and so writes nothing.
    for (int p = 0; p <= 998; ++p)
        EXPECT_EQ(Written(dyn_entry::TimeEntry(QString::number(p + 1), 0, 998, p, 1)), std::nullopt) << p;
}

} // namespace
