// Constant tables of the filters and graphs, shared read-only by every window.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Frequency grid of the processor: index i is 1000 * step^(i - 170) Hz.
inline constexpr double kFrequencyGridStep = 1.023373891996775; // 2^(1/30)

// Q index 0..100 -> Q.
extern const std::array<double, 101> QValueTable;

// Section types of the response engine.
enum LSectionType : int {
    PeakingEq = 1,
    LowShelf = 2,
    HighShelf = 3,
    HighPass2 = 4,
    LowPass2 = 5,
    BandPass = 6,
    AllPass1 = 7,
    LowPass1 = 8,
    HighPass1 = 9,
    Flat = 10,
    LowPass1Proto = 11,
    LowPass2Proto = 12,
    LowPass2ProtoAB = 13,
    HighPass1Proto = 14,
    HighPass2Proto = 15,
    HighPass2ProtoAB = 16,
    AllPass2 = 17,
};

// PEQ type index 0..6 and the bypass caption, 12 characters each. Types 3
// and 4 are named after the filters they select (a low-pass and a high-pass
// section), as the UI texts name them.
extern const std::array<std::string_view, 8> PeqTypeNames;
// PEQ type index -> section type.
extern const std::array<int, 7> PeqTypeToSectionType;

// Crossover type index 0..20: name (11 characters) and design row.
extern const std::array<std::string_view, 21> CrossoverTypeNames;
extern const std::array<int, 21> CrossoverDesignRow;

// Butterworth order n (row n - 1): entry 0 is 1.0 for a first-order factor
// (odd n), entries 1..4 the damping of the second-order factors 1 + a s + s^2,
// rising; 0 where there is no factor.
extern const std::array<std::array<float, 5>, 8> ButterworthTable;

struct LBesselPair {
    float a;
    float b;
};
// Bessel order n (row n - 1), normalised to -3 dB at the corner: pair 0 is
// (a0, 0) of the first-order factor 1 + a0 s (odd n), pairs 1..4 the (a, b)
// of the second-order factors 1 + a s + b s^2 in falling order of a.
extern const std::array<std::array<LBesselPair, 5>, 8> BesselTable;

// Design rows: 0 bypass, 1..8 Butterworth, 9..16 Bessel, 17..20 Linkwitz-Riley.
inline constexpr int kDesignBypass = 0;
inline constexpr int kDesignButterworthFirst = 1;
inline constexpr int kDesignBesselFirst = 9;
inline constexpr int kDesignLinkwitzRileyFirst = 17;

// Compressor ratio index 0..15 (15 is the limiter).
extern const std::array<double, 16> CompRatioValues;
extern const std::array<std::string_view, 16> CompRatioTexts;

// EQ window constants.
inline constexpr double kShelfPassQCap = 3.0;      // Q cap of shelf and pass types
inline constexpr double kShelfPassDefaultQ = 0.71; // Q a newly chosen shelf or pass type gets
// Pixels between the graph's edge and its plot area as first planned. The
// real origin follows the graph's label fonts and titles: windows that map
// mouse positions or hit-test markers take it from the graph
// (LMyFFTDrawPhase::PlotLeft and PlotTop), not from this constant.
inline constexpr double kGraphLeftMargin = 42.0;

// Phase units of the response engine: 18 stands for 180 degrees.
inline constexpr double kPhaseHalfRange = 18.0;
extern const double PhaseScale; // radians -> units of 10 degrees, 18 / pi

struct LRgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    friend constexpr bool operator==(const LRgb&, const LRgb&) = default;
};

namespace colors {
inline constexpr LRgb clRed{255, 0, 0};
inline constexpr LRgb clYellow{255, 255, 0};
inline constexpr LRgb clFuchsia{255, 0, 255};
inline constexpr LRgb clAqua{0, 255, 255};
inline constexpr LRgb clLime{0, 255, 0};
inline constexpr LRgb clBlue{0, 0, 255};
inline constexpr LRgb clSkyBlue{166, 202, 240};
inline constexpr LRgb clPurple{128, 0, 128};
inline constexpr LRgb clTeal{0, 128, 128};
inline constexpr LRgb clMaroon{128, 0, 0};
inline constexpr LRgb clCream{255, 251, 240};
inline constexpr LRgb clOlive{128, 128, 0};
inline constexpr LRgb clGray{128, 128, 128};
inline constexpr LRgb clNavy{0, 0, 128};
} // namespace colors

// Marker colour of section n (14 colours, three times).
extern const std::array<LRgb, 42> BlockColors;
// Colour of the total curve by index.
extern const std::array<LRgb, 12> CurveColors;
