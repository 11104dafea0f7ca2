// Crossover designs: stage layout, level at the corner, and the whole curve
// against the textbook Butterworth, Bessel and Linkwitz-Riley responses.
#include "analogue_prototypes.h"
#include "plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using prototype::Complex;

// Picks the formula Textbook uses; Bypass is the identity, a gain of 1 at every frequency.
enum class Family { Bypass, Butterworth, Bessel, LinkwitzRiley };

// One crossover type index with the textbook filter it is checked against. For Linkwitz-Riley the
// filter is a Butterworth of this order squared, so index 20 (order 4) is an eighth-order filter.
struct XoverType {
    int index;
    Family family;
    int order; // of the Butterworth or Bessel filter; of each of the two LR halves
};

// Covers every index from 0 to 20, the range DesignRowOfCrossoverType clamps to. Each
// Linkwitz-Riley of order n sits at index 5n.
const XoverType kTypes[] = {
    {0, Family::Bypass, 0},         {1, Family::Butterworth, 1},    {2, Family::Bessel, 1},
    {3, Family::Butterworth, 2},    {4, Family::Bessel, 2},         {5, Family::LinkwitzRiley, 1},
    {6, Family::Butterworth, 3},    {7, Family::Bessel, 3},         {8, Family::Butterworth, 4},
    {9, Family::Bessel, 4},         {10, Family::LinkwitzRiley, 2}, {11, Family::Butterworth, 5},
    {12, Family::Bessel, 5},        {13, Family::Butterworth, 6},   {14, Family::Bessel, 6},
    {15, Family::LinkwitzRiley, 3}, {16, Family::Butterworth, 7},   {17, Family::Bessel, 7},
    {18, Family::Butterworth, 8},   {19, Family::Bessel, 8},        {20, Family::LinkwitzRiley, 4},
};

// Reverse Bessel polynomial of order n (ascending powers), scaled so its
// low-pass is -3.01 dB at w = 1.
std::vector<double> BesselPolynomial(int n)
{
    // Computes the factorial in double because 2n reaches 16 for the eighth order, and 16! is past
    // the range of a 32-bit int.
    auto fact = [](int k) {
        double f = 1;
        for (int i = 2; i <= k; ++i)
            f *= i;
        return f;
    };
    // Coefficient k is (2n-k)! / (2^(n-k) k! (n-k)!). For n = 2 this gives 3, 3, 1, which is s^2 +
    // 3s + 3.
    std::vector<double> p(static_cast<std::size_t>(n + 1));
    for (int k = 0; k <= n; ++k)
        p[static_cast<std::size_t>(k)] = fact(2 * n - k) / (std::pow(2.0, n - k) * fact(k) * fact(n - k));
    // Squared magnitude of the unscaled low-pass p0 / B(jw), summed by rising powers of s. Half
    // power, 0.5, is the -3.01 dB point.
    auto lowPassAt = [&](double w) {
        Complex v = 0, s(0, w), power = 1;
        for (double c : p) {
            v += c * power;
            power *= s;
        }
        return std::norm(p[0] / v);
    };
    // Bisection for the half-power frequency: the low-pass falls steadily, so a value above 0.5
    // means the crossing lies higher. 200 halvings of [0, 10] leave lo at the crossing, about
    // 1.3617 for n = 2, the root of w^4 + 3w^2 - 9 = 0.
    double lo = 0, hi = 10;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (lowPassAt(mid) > 0.5 ? lo : hi) = mid;
    }
    // Substituting s -> lo s moves the -3 dB point to w = 1, and dividing by the old constant term
    // gives unity gain at DC. For n = 2 this yields 1, 1.3617, 0.618. p[0] is saved first because
    // the loop overwrites it at k = 0.
    const double p0 = p[0];
    for (int k = 0; k <= n; ++k)
        p[static_cast<std::size_t>(k)] *= std::pow(lo, k) / p0;
    return p;
}

// Textbook response of a crossover type at normalised frequency w.
Complex Textbook(const XoverType& t, bool highPass, double w)
{
    // For a high-pass, s = 1/(jw) = -j/w, so the low-pass formulas give the mirrored filter.
    const Complex s(0, highPass ? -1.0 / w : w); // high-pass: p -> 1/p
    // Builds the denominator from n poles on the left half of the unit circle at angles
    // pi(2k+n-1)/(2n): pi for n = 1, and 3pi/4 and 5pi/4 for n = 2. Conjugate pairs and the pole
    // at -1 each contribute 1 at s = 0, so the gain at DC is 1.
    auto butterworth = [&](int n) {
        Complex d = 1;
        for (int k = 1; k <= n; ++k) {
            const double angle = std::numbers::pi * (2 * k + n - 1) / (2 * n);
            d *= (s - Complex(std::cos(angle), std::sin(angle)));
        }
        return 1.0 / d;
    };
    switch (t.family) {
    case Family::Bypass:
        return 1.0;
    case Family::Butterworth:
        return butterworth(t.order);
    // Squares the Butterworth response, which doubles the slope and gives -6.02 dB at the corner.
    case Family::LinkwitzRiley: {
        const Complex h = butterworth(t.order);
        return h * h;
    }
    // After scaling, the polynomial's constant term is 1, so H is 1 at DC.
    case Family::Bessel: {
        const auto p = BesselPolynomial(t.order);
        Complex v = 0, power = 1;
        for (double c : p) {
            v += c * power;
            power *= s;
        }
        return p[0] / v;
    }
    }
    return 1.0;
}

// Corner frequencies on grid points, so that the corner value is read off.
const int kCornerPoints[] = {1500, 2500, 3300, 3900};

// Each corner lies on a grid point, so the total's value there is the corner level. That level is
// -3.0103 dB (half power) for Butterworth and Bessel, and -6.0206 dB for Linkwitz-Riley, whose two
// halves each give -3.01 dB. Bypass is flat, so it is skipped.
TEST(Crossover, LevelAtTheCorner)
{
    for (const XoverType& t : kTypes) {
        if (t.family == Family::Bypass)
            continue;
        for (CrossoverSide side : {CrossoverSide::HighPass, CrossoverSide::LowPass}) {
            for (int point : kCornerPoints) {
                SCOPED_TRACE(testing::Message() << "type " << t.index << " high " << (side == CrossoverSide::HighPass)
                                                << " point " << point);
                Plot plot(nullptr);
                plot.SetCrossover(side, t.index, ResponseGrid::Get().freq[static_cast<std::size_t>(point)]);
                const int total = side == CrossoverSide::HighPass ? Plot::kHighPassTotal : Plot::kLowPassTotal;
                const double expected = t.family == Family::LinkwitzRiley ? -6.0206 : -3.0103;
                EXPECT_NEAR(plot.Section(total).response[static_cast<std::size_t>(point)], expected, 0.005);
            }
        }
    }
}

// Checks every type and both sides at a low and a high corner, in magnitude and phase, against the
// textbook filter at each grid point's bilinear-warped frequency.
TEST(Crossover, WholeCurveFollowsTheTextbookFilter)
{
    const auto& grid = ResponseGrid::Get();
    for (const XoverType& t : kTypes) {
        for (CrossoverSide side : {CrossoverSide::HighPass, CrossoverSide::LowPass}) {
            const bool hp = side == CrossoverSide::HighPass;
            for (double corner : {80.0, 2500.0}) {
                SCOPED_TRACE(testing::Message() << "type " << t.index << " high " << hp << " corner " << corner);
                Plot plot(nullptr);
                plot.SetCrossover(side, t.index, corner);
                // Copied rather than referenced, because designing again in phase mode overwrites
                // this same section. SetPhaseMode recomputes nothing, which is why SetCrossover is
                // called a second time.
                const auto dbCurve = plot.Section(hp ? Plot::kHighPassTotal : Plot::kLowPassTotal).response;
                plot.SetPhaseMode(true);
                plot.SetCrossover(side, t.index, corner);
                const auto& phase = plot.Section(hp ? Plot::kHighPassTotal : Plot::kLowPassTotal).response;
                // Four-decimal table values: a few thousandths of a dB.
                const double tolerance = t.family == Family::Bessel ? 0.02 : 0.005;
                // The stages' phases add up to the filter's continuous phase,
                // 0 at the pass band's far end: the textbook phase is followed
                // from point to point, starting near 0 for a low-pass and near
                // +90 degrees per order for a high-pass.
                const int order = t.family == Family::LinkwitzRiley ? 2 * t.order : t.order;
                double continuous = 0;
                int compared = 0;
                for (int i = 0; i < kResponsePoints; ++i) {
                    const double w = prototype::Warp(grid.freq[static_cast<std::size_t>(i)], corner);
                    const Complex h = Textbook(t, hp, w);
                    const double principal = prototype::PhaseUnits(h);
                    // Wraps each principal phase into the half turn either side of the previous
                    // point's value, which keeps it on one branch. For example, a previous -17.9
                    // and a principal +17.95 give -18.05. The first point starts from 0 for a
                    // low-pass and from 9 units (90 degrees) per order for a high-pass.
                    const double near = i == 0 ? (hp ? 9.0 * order : 0.0) : continuous;
                    continuous = prototype::Wrap(principal, near - 18.0);
                    // The unwrapping above runs on every point, so each step stays under half a
                    // turn even though only every fifth point is compared.
                    if (i % 5 != 0)
                        continue;
                    ASSERT_NEAR(phase[static_cast<std::size_t>(i)], continuous, 0.02) << "point " << i;
                    const double db = prototype::Decibels(h);
                    if (db < -120.0)
                        continue;
                    // The allowance widens with depth: a Bessel point at -60 dB may be off by 0.02
                    // x 3 = 0.06 dB.
                    ASSERT_NEAR(dbCurve[static_cast<std::size_t>(i)], db, tolerance * std::max(1.0, -db / 20.0))
                        << "point " << i;
                    ++compared;
                }
                // Of the 820 points compared in phase, more than 200 must also be compared in dB.
                EXPECT_GT(compared, 200);
            }
        }
    }
}

// Checks the stage types and the exact coefficients of nine design rows; the high-pass side must
// use the same values.
TEST(Crossover, StageLayoutOfTheDesignRows)
{
    // Expected design of one crossover type: the direct flag, plus the low-pass type and the a and
    // b coefficients of each of the five stages, with 0 where unused.
    struct Row {
        int xoverType;
        bool direct;
        std::array<int, 5> lowTypes; // stage types, low-pass side
        std::array<float, 5> a;
        std::array<float, 5> b;
    };
    constexpr int F = Flat, L1 = LowPass1Proto, L2 = LowPass2Proto, LB = LowPass2ProtoAB;
    const Row rows[] = {
        {3, false, {F, L2, F, F, F}, {0, 1.4142f, 0, 0, 0}, {}},
        {5, false, {L1, L1, F, F, F}, {1, 1, 0, 0, 0}, {}},
        {6, false, {L1, L2, F, F, F}, {1, 1, 0, 0, 0}, {}},
        {7, false, {L1, LB, F, F, F}, {0.756f, 0.9996f, 0, 0, 0}, {0, 0.4772f, 0, 0, 0}},
        {10, false, {L2, L2, F, F, F}, {1.4142f, 1.4142f, 0, 0, 0}, {}},
        {15, false, {L1, L1, L2, L2, F}, {1, 1, 1, 1, 0}, {}},
        {18, false, {F, L2, L2, L2, L2}, {0, 0.3902f, 1.1111f, 1.6629f, 1.9616f}, {}},
        {19, false, {F, LB, LB, LB, LB}, {0, 1.1112f, 0.9754f, 0.7202f, 0.3728f}, {0, 0.3162f, 0.2979f, 0.2621f, 0.2087f}},
        {20, false, {L2, L2, L2, L2, F}, {1.8478f, 1.8478f, 0.7654f, 0.7654f, 0}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.xoverType);
        const LCrossoverDesign low = DesignCrossover(CrossoverSide::LowPass, r.xoverType);
        const LCrossoverDesign high = DesignCrossover(CrossoverSide::HighPass, r.xoverType);
        EXPECT_EQ(low.direct, r.direct);
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(low.stages[k].type, r.lowTypes[k]) << k;
            // The high-pass side uses the same values on its own types.
            const int highType = r.lowTypes[k] == F ? F : r.lowTypes[k] + (HighPass1Proto - LowPass1Proto);
            EXPECT_EQ(high.stages[k].type, highType) << k;
            // Flat stages have no coefficients to check. The expected values are float literals,
            // so exact equality needs the design to store them as written.
            if (r.lowTypes[k] != F) {
                EXPECT_EQ(low.stages[k].a, r.a[k]) << k;
                EXPECT_EQ(high.stages[k].a, r.a[k]) << k;
                EXPECT_EQ(low.stages[k].b, r.b[k]) << k;
            }
        }
    }
    // Bypass and first-order Butterworth set the total itself.
    const LCrossoverDesign bypass = DesignCrossover(CrossoverSide::HighPass, 0);
    // Indexes 0 and 1 set the total directly; index 1 is a first-order high-pass prototype with a
    // = 1.
    EXPECT_TRUE(bypass.direct);
    EXPECT_EQ(bypass.total.type, Flat);
    const LCrossoverDesign first = DesignCrossover(CrossoverSide::HighPass, 1);
    EXPECT_TRUE(first.direct);
    EXPECT_EQ(first.total.type, HighPass1Proto);
    EXPECT_EQ(first.total.a, 1.0f);
}

// Indexes below 0 clamp to 0, the bypass, and indexes above 20 clamp to 20. So type 99 draws the
// same curve as type 20, and -1 draws 0 dB everywhere.
TEST(Crossover, TypeIndexOutsideTheTableIsClamped)
{
    EXPECT_EQ(DesignRowOfCrossoverType(-1), 0);
    EXPECT_EQ(DesignRowOfCrossoverType(21), 20);
    EXPECT_EQ(DesignRowOfCrossoverType(1 << 30), 20);
    Plot plot(nullptr);
    plot.SetCrossover(CrossoverSide::LowPass, 20, 1000.0);
    const auto lr48 = plot.Section(Plot::kLowPassTotal).response;
    plot.SetCrossover(CrossoverSide::LowPass, 99, 1000.0);
    EXPECT_EQ(plot.Section(Plot::kLowPassTotal).response, lr48);
    plot.SetCrossover(CrossoverSide::LowPass, -1, 1000.0);
    for (double v : plot.Section(Plot::kLowPassTotal).response)
        ASSERT_EQ(v, 0.0);
}

// Type 17 is the seventh-order Bessel. In both modes, the total must equal the plain sum of the
// stage sections within 1e-12 at every eleventh point. It also keeps the corner as its frequency
// with 0 gain.
TEST(Crossover, TotalIsTheSumOfTheStagesAndKeepsTheCorner)
{
    for (bool phase : {false, true}) {
        Plot plot(nullptr);
        plot.SetPhaseMode(phase);
        plot.SetCrossover(CrossoverSide::HighPass, 17, 150.0); // BESSEL-42dB: four stages
        const LFilterSection& total = plot.Section(Plot::kHighPassTotal);
        EXPECT_EQ(total.freq, 150.0);
        EXPECT_EQ(total.gain, 0.0);
        for (int i = 0; i < kResponsePoints; i += 11) {
            double sum = 0;
            for (int k = 0; k < Plot::kStageCount; ++k)
                sum += plot.Section(Plot::kFirstStage + k).response[static_cast<std::size_t>(i)];
            ASSERT_NEAR(total.response[static_cast<std::size_t>(i)], sum, 1e-12) << i;
        }
        // The low-pass total is untouched by a high-pass design.
        for (double v : plot.Section(Plot::kLowPassTotal).response)
            ASSERT_EQ(v, 0.0);
    }
}

} // namespace
