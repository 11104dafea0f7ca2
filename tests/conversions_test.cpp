/*
 * Checks the conversions between frequencies, gains and Q values and their integer indexes or
 * codes, and the positions of the level meters. Frequencies lie on a logarithmic grid with index
 * 170 at 1000 Hz. Gains step by a tenth of a dB, with code 120 at 0 dB. Round trips over each full
 * range pin the grid exactly, and the last tests cover inputs outside the ranges or without a
 * logarithm.
 */
#include "conversions.h"

#include "filter_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Conversions, IndexToFreq)
{
    EXPECT_EQ(IndexToFreq(170), 1000.0);
    EXPECT_NEAR(IndexToFreq(0), 19.686, 0.0005);
    // Consecutive grid points differ by a factor of about 1.0234, as 20.146 / 19.686 shows.
    EXPECT_NEAR(IndexToFreq(1), 20.146, 0.0005);
    EXPECT_NEAR(IndexToFreq(300), 20158.74, 0.005);
}

TEST(Conversions, FreqToIndex)
{
    // Results are not clamped to 0..300: 10 Hz gives -29 and 22000 Hz gives 304.
    const std::pair<double, int> cases[] = {{1000, 170}, {1015, 171}, {20, 1},     {19.5, 0},
                                            {20000, 300}, {20160, 300}, {22000, 304}, {10, -29}};
    for (auto [hz, index] : cases)
        EXPECT_EQ(FreqToIndex(hz), index) << hz;
    for (int i = 0; i <= 300; ++i)
        EXPECT_EQ(FreqToIndex(IndexToFreq(i)), i);
}

TEST(Conversions, FreqToIndexRoundsHalfDown)
{
    // Half-way between two grid points in the logarithm: the lower index.
    const double half = 1000.0 * std::pow(kFrequencyGridStep, 0.5);
    EXPECT_EQ(FreqToIndex(half * 0.9999), 170);
    EXPECT_EQ(FreqToIndex(half * 1.0001), 171);
}

TEST(Conversions, Gain)
{
    // Codes are not clamped to 0..240: 20 dB gives 320 and -15 dB gives -30.
    const std::pair<double, int> cases[] = {{12.0, 240}, {-12.0, 0}, {2.3, 143},  {12.5, 245},
                                            {20, 320},   {-15, -30}, {-0.05, 120}, {0.05, 120}, {-0.19, 119}};
    for (auto [db, code] : cases)
        EXPECT_EQ(GainToCode(db), code) << db;
    for (int tenth = -120; tenth <= 120; ++tenth) {
        const double g = tenth / 10.0;
        EXPECT_EQ(GainToCode(g), tenth + 120) << g;
        EXPECT_NEAR(CodeToGain(tenth + 120), g, 1e-9);
    }
    for (int c = 0; c <= 240; ++c)
        EXPECT_EQ(GainToCode(CodeToGain(c)), c) << c;
}

TEST(Conversions, EveryQTableValueGivesItsOwnIndex)
{
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(QToIndex(QValueTable[i]), i) << QValueTable[i];
}

TEST(Conversions, QToIndex)
{
    // Past the table the index keeps growing, with 150 giving 101 and 200 giving 106. Below 0.381
    // the index goes negative.
    const std::pair<double, int> cases[] = {{10, 56},  {127, 100}, {130, 100},  {131.8, 100}, {140, 100},
                                            {150, 101}, {200, 106}, {0.381, 0}, {0.39, 0},     {0.38, -1},
                                            {0.3, -5},  {0.1, -24}, {127.9995, 100}, {0.71, 10}, {3.0, 35}};
    for (auto [q, index] : cases)
        EXPECT_EQ(QToIndex(q), index) << q;
}

TEST(Conversions, ValuesWithoutALogarithmDoNotBreakTheCaller)
{
    // No logarithm of zero, no infinity turned into an int.
    EXPECT_EQ(FreqToIndex(0.0), 0);
    // Zero, negative and NaN inputs give index 0 or code 120, while infinity lands above the top
    // of each range.
    EXPECT_EQ(FreqToIndex(-5.0), 0);
    EXPECT_EQ(FreqToIndex(std::nan("")), 0);
    EXPECT_GT(FreqToIndex(std::numeric_limits<double>::infinity()), 300);
    EXPECT_EQ(QToIndex(0.0), 0);
    EXPECT_EQ(QToIndex(-1.0), 0);
    EXPECT_GT(QToIndex(std::numeric_limits<double>::infinity()), 100);
    EXPECT_GT(QToIndex(1e300), 100);
    EXPECT_LT(QToIndex(1e-300), 0);
    EXPECT_EQ(GainToCode(std::nan("")), 120);
    EXPECT_GT(GainToCode(std::numeric_limits<double>::infinity()), 240);
}

} // namespace

TEST(MeterPosition, InputsReadOneDbHigherThanOutputs)
{
    const struct {
        int db;
        int input;
        int output;
    } cases[] = {
        {-128, 0, 0}, {-55, 0, 0}, {-54, 1, 0}, {-53, 3, 1}, {-28, 51, 50},
        {-3, 100, 98}, {-2, 101, 100}, {-1, 100, 100}, {0, 100, 100}, {127, 100, 100},
    };
    // -55 dB and below read 0 on both meters; -28 dB reads 51 on an input and 50 on an output.
    for (const auto& c : cases) {
        EXPECT_EQ(InputMeterPosition(c.db), c.input) << c.db;
        EXPECT_EQ(OutputMeterPosition(c.db), c.output) << c.db;
    }
}
