/*
 * Defines the read-only lookup tables that the filter, compressor and graph code index by small
 * integers. They cover Q by index, PEQ and crossover type names with the section type or design
 * row each selects, Butterworth and Bessel factor coefficients, compressor ratios with their
 * texts, the phase scale, and the marker and curve colours. Parallel tables share one index:
 * PeqTypeNames with PeqTypeToSectionType, CrossoverTypeNames with CrossoverDesignRow, and
 * CompRatioValues with CompRatioTexts.
 */
#include "filter_tables.h"

#include <numbers>

using namespace colors;

// Rises steadily from 0.40 at index 0, through 1.0 at index 16, to 128.0 at index 100.
const std::array<double, 101> QValueTable = {
    0.40, 0.42, 0.45, 0.47, 0.50, 0.53, 0.56, 0.59, 0.63, 0.67,   //
    0.71, 0.75, 0.79, 0.84, 0.89, 0.94, 1.0,  1.06, 1.12, 1.19,   //
    1.26, 1.3,  1.4,  1.5,  1.6,  1.7,  1.8,  1.9,  2.0,  2.1,    //
    2.2,  2.4,  2.5,  2.7,  2.8,  3.0,  3.2,  3.4,  3.6,  3.8,    //
    4.0,  4.2,  4.5,  4.8,  5.0,  5.3,  5.7,  6.0,  6.3,  6.7,    //
    7.1,  7.6,  8.0,  8.5,  9.0,  9.5,  10.1, 10.7, 11.3, 12.0,   //
    12.7, 13.5, 14.0, 15.0, 16.0, 17.0, 18.0, 19.0, 20.0, 21.0,   //
    23.0, 24.0, 25.0, 27.0, 29.0, 30.0, 32.0, 34.0, 36.0, 38.0,   //
    40.0, 43.0, 45.0, 48.0, 51.0, 54.0, 57.0, 60.0, 64.0, 68.0,   //
    72.0, 76.0, 81.0, 85.0, 91.0, 96.0, 102.0, 108.0, 114.0, 121.0, //
    128.0,
};

// Has one entry more than PeqTypeToSectionType: index 7, the bypass caption, selects no section
// type, and Plot::SetBand makes a bypassed band Flat instead.
const std::array<std::string_view, 8> PeqTypeNames = {
    " Peak       ", " Low Shelf  ", " High Shelf ", " Low Pass   ",
    " High Pass  ", " Allpass 1  ", " Allpass 2  ", "   BYPASS   ",
};

// The order differs from the enum's: PEQ type 3 (Low Pass) gives LowPass2 = 5, and type 4 (High
// Pass) gives HighPass2 = 4.
const std::array<int, 7> PeqTypeToSectionType = {PeakingEq, LowShelf, HighShelf, LowPass2, HighPass2, AllPass1, AllPass2};

const std::array<std::string_view, 21> CrossoverTypeNames = {
    "  BYPASS   ", "BUTTER-06dB", "BESSEL-06dB", "BUTTER-12dB", "BESSEL-12dB", "LINK/R-12dB", "BUTTER-18dB",
    "BESSEL-18dB", "BUTTER-24dB", "BESSEL-24dB", "LINK/R-24dB", "BUTTER-30dB", "BESSEL-30dB", "BUTTER-36dB",
    "BESSEL-36dB", "LINK/R-36dB", "BUTTER-42dB", "BESSEL-42dB", "BUTTER-48dB", "BESSEL-48dB", "LINK/R-48dB",
};

// Example: index 3 (BUTTER-12dB) gives row 2, the second Butterworth row; index 5 (LINK/R-12dB)
// gives row 17, the first Linkwitz-Riley row; index 0 stays at the bypass row 0.
const std::array<int, 21> CrossoverDesignRow = {0, 1, 9, 2, 10, 17, 3, 11, 4, 12, 18, 5, 13, 6, 14, 19, 7, 15, 8, 16, 20};

const std::array<std::array<float, 5>, 8> ButterworthTable = {{
    {1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.4142f, 0.0f, 0.0f, 0.0f},
    {1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.7654f, 1.8478f, 0.0f, 0.0f},
    {1.0f, 0.6180f, 1.6180f, 0.0f, 0.0f},
    {0.0f, 0.5176f, 1.4142f, 1.9319f, 0.0f},
    {1.0f, 0.4450f, 1.2470f, 1.8019f, 0.0f},
    {0.0f, 0.3902f, 1.1111f, 1.6629f, 1.9616f},
}};

const std::array<std::array<LBesselPair, 5>, 8> BesselTable = {{
    {{{1.0f, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    {{{0, 0}, {1.3617f, 0.6180f}, {0, 0}, {0, 0}, {0, 0}}},
    {{{0.7560f, 0}, {0.9996f, 0.4772f}, {0, 0}, {0, 0}, {0, 0}}},
    {{{0, 0}, {1.3397f, 0.4889f}, {0.7743f, 0.3890f}, {0, 0}, {0, 0}}},
    {{{0.6656f, 0}, {1.1402f, 0.4128f}, {0.6216f, 0.3245f}, {0, 0}, {0, 0}}},
    {{{0, 0}, {1.2217f, 0.3887f}, {0.9686f, 0.3505f}, {0.5131f, 0.2756f}, {0, 0}}},
    {{{0.5937f, 0}, {1.0944f, 0.3395f}, {0.8304f, 0.3011f}, {0.4332f, 0.2381f}, {0, 0}}},
    {{{0, 0}, {1.1112f, 0.3162f}, {0.9754f, 0.2979f}, {0.7202f, 0.2621f}, {0.3728f, 0.2087f}}},
}};

// Index 15 holds 20.1, just above the 20.0 of index 14, and its text reads Limit instead of a
// number.
const std::array<double, 16> CompRatioValues = {1.0, 1.1, 1.3, 1.5, 1.7, 2.0, 2.5, 3.0,
                                                3.5, 4.0, 5.0, 6.0, 8.0, 10.0, 20.0, 20.1};
const std::array<std::string_view, 16> CompRatioTexts = {"1.0", "1.1", "1.3", "1.5", "1.7", "2.0",  "2.5",  "3.0",
                                                         "3.5", "4.0", "5.0", "6.0", "8.0", "10.0", "20.0", "Limit"};

// Reduces to 18 / pi, so a phase of pi / 2 radians (90 degrees) becomes 9 units.
const double PhaseScale = 18.0 / 180.0 * 180 * (1 / std::numbers::pi);

namespace {
constexpr std::array<LRgb, 14> kMarkerCycle = {clRed,  clYellow, clFuchsia, clAqua,  clLime,  clBlue,  clSkyBlue,
                                               clPurple, clTeal, clMaroon,  clCream, clOlive, clGray, clNavy};
// Fills the 42 entries by cycling the 14 colours: entry i takes kMarkerCycle[i % 14], so entries
// 0, 14 and 28 are red and entry 27 is navy.
constexpr std::array<LRgb, 42> RepeatMarkers()
{
    std::array<LRgb, 42> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = kMarkerCycle[i % kMarkerCycle.size()];
    return out;
}
} // namespace

const std::array<LRgb, 42> BlockColors = RepeatMarkers();

const std::array<LRgb, 12> CurveColors = {clPurple, clOlive, clTeal, clMaroon, clRed,     clLime,
                                          clYellow, clBlue,  clFuchsia, clAqua,  clSkyBlue, clCream};
