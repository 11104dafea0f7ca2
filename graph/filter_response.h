// Frequency response of one biquad section on the response grid, and the
// crossover designs built from such sections. Plain C++, no GUI.
#pragma once

#include "filter_tables.h"

#include <array>

// The response grid: point i (0..4095) lies at 48000^(i/4096) Hz, from 1 Hz
// to just below 48 kHz; the sample rate is 96 kHz. A curve of 4096 values is
// drawn with x = point index.
inline constexpr int kResponsePoints = 4096;
inline constexpr double kResponseSampleRate = 96000.0;
inline constexpr double kResponseTopFrequency = 48000.0;

// Design values outside these limits are clamped where they are used (the
// stored values stay as set).
inline constexpr double kMinDesignFrequency = 1.0;     // Hz
inline constexpr double kMaxDesignFrequency = 47000.0; // Hz, below half the sample rate
inline constexpr double kMinDesignQ = 0.01;
inline constexpr double kMaxDesignQ = 1000.0;
inline constexpr double kMaxDesignGain = 60.0;      // dB, either sign
inline constexpr double kMinPrototypeCoeff = 1e-3;  // coeffA, coeffB of the prototype types
inline constexpr double kMaxPrototypeCoeff = 1e3;
// Magnitudes are limited to +-kResponseLimitDb, so that a zero of the
// numerator or denominator on the grid still gives a finite value.
inline constexpr double kResponseLimitDb = 400.0;

// The grid's angles and their cosines and sines, computed once per process
// and shared by every section (read-only after construction).
struct ResponseGrid {
    alignas(64) std::array<double, kResponsePoints> freq; // Hz
    alignas(64) std::array<double, kResponsePoints> w;    // pi f / 48000
    alignas(64) std::array<double, kResponsePoints> cosW; // cos(-w)
    alignas(64) std::array<double, kResponsePoints> sinW; // sin(-w)
    alignas(64) std::array<double, kResponsePoints> cos2W; // cos(-2w)
    alignas(64) std::array<double, kResponsePoints> sin2W; // sin(-2w)

    static const ResponseGrid& Get();
    // Frequency of point i, 10^(log10(48000) i / 4096).
    static double Frequency(int i);
};

// Graph x (bin) of a frequency: 4096 log10(f) / log10(48000), f clamped to
// the grid's 1 Hz to 48 kHz (bins 0 to 4096), so that 0 Hz, negative and
// non-finite values give a finite bin.
double FrequencyToBin(double freq);

// One design: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2).
// The default is the flat filter.
struct BiquadCoeffs {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    friend bool operator==(const BiquadCoeffs&, const BiquadCoeffs&) = default;
};

struct LComplex {
    double re;
    double im;
};
LComplex ComplexAdd(LComplex x, LComplex y);
double ComplexAbs(LComplex x);

// One second-order section of a Plot.
class LFilterSection {
public:
    float coeffA = 0.0f;   // prototype coefficient a (types 11 to 16)
    float coeffB = 0.0f;   // prototype coefficient b (types 13 and 16)
    bool phaseMode = false; // response in phase units instead of dB
    int type = HighShelf;  // LSectionType, 1 to 17; others are flat
    double freq = 1000.0;  // centre or corner frequency, Hz
    double gain = 0.0;     // dB (peak and shelf types)
    double q = 0.4;        // quality factor (types that take one)
    // dB, or phase in units of 10 degrees, at the points of the grid.
    alignas(64) std::array<double, kResponsePoints> response{};

    // Stores the values (coeffA and coeffB stay) and recomputes the response.
    void SetParam(double gain, double freq, double q, int type);
    // The same, storing coeffA = a and coeffB = b first.
    void SetParamWithCoeffs(double gain, double freq, double q, int type, float a, float b);

    // Designs the section and fills the response from the shared grid.
    void CalcResponse();
    // The same result computed point by point, with the grid's frequency,
    // cosines and sines computed afresh on every call: the reference that
    // CalcResponse must match to the last few bits.
    void CalcResponsePerPoint();

    // The design for the section's type and values. A type outside 1..17
    // gives the flat filter and false.
    bool DesignBiquad(BiquadCoeffs& out) const;
    BiquadCoeffs Design() const;

    // The frequency, gain, Q and prototype coefficients the design uses.
    double DesignFrequency() const;
    double DesignGain() const;
    double DesignQ() const;
    double DesignCoeffA() const;
    double DesignCoeffB() const;

private:
    void FixPhase();
};

// Puts a phase value of the given section type on its branch: the folded
// -9..+9 of B/A is moved by 18 (180 degrees) where the type's phase runs
// beyond 90 degrees. aboveFreq: the grid point lies above the section's
// frequency (AllPass2).
double FixSectionPhase(int type, double gain, bool aboveFreq, double v);

// Clamped look-ups of the shared tables.
double QOfIndex(int qIndex);                // Q table, index clamped to 0..100
int SectionTypeOfPeqType(int peqType);      // PEQ type clamped to 0..6
int DesignRowOfCrossoverType(int xoverType); // crossover type clamped to 0..20

// The sections of one crossover filter (high-pass or low-pass) of a design
// row: either the crossover total designed directly (rows 0 and 1) or five
// stages whose responses add up to the total.
enum class CrossoverSide { HighPass, LowPass };

struct LCrossoverStage {
    int type = Flat;
    float a = 0.0f;
    float b = 0.0f;
};

struct LCrossoverDesign {
    bool direct = false;          // the total itself is `total`
    LCrossoverStage total;        // when direct
    std::array<LCrossoverStage, 5> stages{}; // when not direct
};

LCrossoverDesign DesignCrossover(CrossoverSide side, int crossoverType);
