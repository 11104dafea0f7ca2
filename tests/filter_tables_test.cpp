/*
 * Checks the constant tables of filter_tables.h against values computed here. Bessel rows are
 * multiplied back into a polynomial and compared with a normalised reverse Bessel polynomial built
 * from its closed form. Butterworth rows are compared with the closed-form sine rule. The Q, type,
 * name, ratio and colour tables are checked at fixed entries and by order or width. The helpers
 * work on polynomials in s stored lowest power first.
 */
#include "filter_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using Poly = std::vector<double>; // ascending powers of s

Poly Multiply(const Poly& a, const Poly& b)
{
    // Plain convolution, giving a.size() + b.size() - 1 coefficients; for example {1, 1} times {1,
    // 1} gives {1, 2, 1}.
    Poly out(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            out[i + j] += a[i] * b[j];
    return out;
}

double MagnitudeSquaredAt(const Poly& p, double w)
{
    std::complex<double> v = 0, s(0, w), power = 1;
    for (double c : p) {
        v += c * power;
        power *= s;
    }
    // Evaluates p at s = jw and returns |p(0) / p(jw)|^2, the power gain of the low-pass 1/p
    // scaled to 1 at DC; for p = {1, 1} at w = 1 this is |1 / (1 + j)|^2 = 0.5.
    return std::norm(p[0] / v);
}

// Reverse Bessel polynomial of order n, computed from its closed form and
// scaled so its low-pass is -3 dB at w = 1, normalised to a constant term 1.
Poly NormalisedBessel(int n)
{
    // Kept in double, since 16! exceeds the range of int.
    auto fact = [](int k) {
        double f = 1;
        for (int i = 2; i <= k; ++i)
            f *= i;
        return f;
    };
    Poly p(n + 1);
    for (int k = 0; k <= n; ++k)
        p[k] = fact(2 * n - k) / (std::pow(2.0, n - k) * fact(k) * fact(n - k));
    double lo = 0, hi = 10;
    // Bisection on [0, 10]: the gain falls with w, so a midpoint still above half power moves lo
    // up. After 200 halvings lo is the -3 dB frequency.
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (MagnitudeSquaredAt(p, mid) > 0.5 ? lo : hi) = mid;
    }
    const double wc = lo;
    Poly out(n + 1);
    for (int k = 0; k <= n; ++k)
        out[k] = p[k] * std::pow(wc, k) / p[0];
    return out;
}

TEST(FilterTables, BesselRowsFactorTheNormalisedBesselPolynomial)
{
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        // Row n-1 holds a first-order term 1 + a*s in row[0] (b must be 0) and up to four
        // quadratics 1 + a*s + b*s^2 in rows 1..4, with unused ones all zero.
        const auto& row = BesselTable[n - 1];
        Poly product = {1.0};
        EXPECT_EQ(row[0].b, 0.0f);
        if (n % 2) {
            product = Multiply(product, {1.0, row[0].a});
        } else {
            EXPECT_EQ(row[0].a, 0.0f);
        }
        int quadratics = 0;
        for (int k = 1; k < 5; ++k) {
            if (row[k].a == 0.0f) {
                EXPECT_EQ(row[k].b, 0.0f);
                continue;
            }
            ++quadratics;
            if (k > 1) {
                EXPECT_GT(row[k - 1].a, row[k].a); // falling order of a
            }
            product = Multiply(product, {1.0, row[k].a, row[k].b});
        }
        EXPECT_EQ(quadratics, n / 2);
        const Poly expected = NormalisedBessel(n);
        ASSERT_EQ(product.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_NEAR(product[k], expected[k], 4e-4 * std::max(1.0, expected[k])) << "s^" << k;
        // -3.0103 dB is 10*log10(0.5), the half-power point the normalisation puts at w = 1.
        EXPECT_NEAR(10 * std::log10(MagnitudeSquaredAt(product, 1.0)), -3.0103, 0.005);
    }
}

TEST(FilterTables, ButterworthRowsFollowTheirRule)
{
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const auto& row = ButterworthTable[n - 1];
        // A first-order term appears only for odd orders. Quadratic k's middle coefficient is
        // 2*sin((2k-1)π/(2n)); for n = 2, k = 1 this is 2*sin(π/4) = 1.41421, and for n = 8, k = 4
        // it is 2*sin(7π/16) = 1.96157, the two spot values below.
        EXPECT_EQ(row[0], n % 2 ? 1.0f : 0.0f);
        for (int k = 1; k <= 4; ++k) {
            const double expected = k <= n / 2 ? 2 * std::sin((2 * k - 1) * std::numbers::pi / (2 * n)) : 0.0;
            EXPECT_NEAR(row[k], expected, 5e-5) << k;
        }
    }
    EXPECT_FLOAT_EQ(ButterworthTable[1][1], 1.4142f);
    EXPECT_FLOAT_EQ(ButterworthTable[7][4], 1.9616f);
}

TEST(FilterTables, QTable)
{
    EXPECT_EQ(QValueTable[0], 0.40);
    EXPECT_EQ(QValueTable[10], 0.71);
    EXPECT_EQ(QValueTable[16], 1.0);
    EXPECT_EQ(QValueTable[21], 1.3);
    EXPECT_EQ(QValueTable[56], 10.1);
    EXPECT_EQ(QValueTable[100], 128.0);
    // Every Q entry must be strictly above the one before it.
    for (std::size_t i = 1; i < QValueTable.size(); ++i)
        EXPECT_GT(QValueTable[i], QValueTable[i - 1]) << i;
}

TEST(FilterTables, TypeMaps)
{
    EXPECT_EQ(PeqTypeToSectionType[0], PeakingEq);
    EXPECT_EQ(PeqTypeToSectionType[3], 5); // low pass
    EXPECT_EQ(PeqTypeToSectionType[4], 4); // high pass
    EXPECT_EQ(PeqTypeToSectionType[6], AllPass2);
    EXPECT_EQ(PeqTypeNames[3], " Low Pass   ");
    EXPECT_EQ(PeqTypeNames[4], " High Pass  ");
    // Every name has a fixed width: 12 characters for band types and 11 for crossover types.
    for (auto name : PeqTypeNames)
        EXPECT_EQ(name.size(), 12u) << name;
    for (auto name : CrossoverTypeNames)
        EXPECT_EQ(name.size(), 11u) << name;

    // Every crossover type names the family and order of its design row.
    for (int t = 0; t < 21; ++t) {
        SCOPED_TRACE(t);
        const int row = CrossoverDesignRow[t];
        const std::string_view name = CrossoverTypeNames[t];
        if (row == kDesignBypass) {
            EXPECT_EQ(name, "  BYPASS   ");
            continue;
        }
        // Characters 7 and 8 of a name hold the slope number. It must be 6 per order for
        // Butterworth and Bessel rows and 12 per step for Linkwitz-Riley rows, counted from each
        // family's first row.
        const int slope = std::stoi(std::string(name.substr(7, 2)));
        if (row < kDesignBesselFirst) {
            EXPECT_EQ(name.substr(0, 6), "BUTTER");
            EXPECT_EQ(slope, 6 * row);
        } else if (row < kDesignLinkwitzRileyFirst) {
            EXPECT_EQ(name.substr(0, 6), "BESSEL");
            EXPECT_EQ(slope, 6 * (row - kDesignBesselFirst + 1));
        } else {
            EXPECT_EQ(name.substr(0, 6), "LINK/R");
            EXPECT_EQ(slope, 12 * (row - kDesignLinkwitzRileyFirst + 1));
        }
    }
    // The map does not follow type order: type 5 uses row 17 while type 19 uses row 16.
    EXPECT_EQ(CrossoverDesignRow[5], 17);
    EXPECT_EQ(CrossoverDesignRow[19], 16);
}

TEST(FilterTables, RatiosAndColours)
{
    EXPECT_EQ(CompRatioValues[0], 1.0);
    EXPECT_EQ(CompRatioValues[15], 20.1);
    EXPECT_EQ(CompRatioTexts[13], "10.0");
    EXPECT_EQ(CompRatioTexts[15], "Limit");
    EXPECT_EQ(BlockColors[0], colors::clRed);
    EXPECT_EQ(BlockColors[14], colors::clRed);
    EXPECT_EQ(BlockColors[28], colors::clRed);
    EXPECT_EQ(BlockColors[41], colors::clNavy);
    EXPECT_EQ(CurveColors[0], colors::clPurple);
    EXPECT_EQ(CurveColors[11], colors::clCream);
    EXPECT_DOUBLE_EQ(PhaseScale, 18.0 / std::numbers::pi);
}

} // namespace
