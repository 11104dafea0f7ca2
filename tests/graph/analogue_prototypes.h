// Textbook analogue prototypes of the section types, evaluated on their own
// (nothing of the engine is used), and the bilinear transform's frequency
// mapping: a digital frequency f is the analogue frequency
// tan(pi f / fs) / tan(pi f0 / fs) of a prototype normalised to f0.
#pragma once

#include "filter_tables.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace prototype {

using Complex = std::complex<double>;

constexpr double kSampleRate = 96000.0;

// Frequency of grid point i: 48000^(i/4096) Hz.
inline double GridFrequency(int i)
{
    return std::pow(48000.0, i / 4096.0);
}

// Normalised analogue frequency of a digital frequency f for a prototype
// whose corner or centre is f0.
inline double Warp(double f, double f0)
{
    return std::tan(std::numbers::pi * f / kSampleRate) / std::tan(std::numbers::pi * f0 / kSampleRate);
}

struct Params {
    int type;
    double gain; // dB
    double q;
    double a; // prototype coefficients of the crossover types
    double b;
};

// H(p) of the section type, p = s / (2 pi f0).
inline Complex Response(const Params& s, Complex p)
{
    const double V = std::pow(10.0, std::fabs(s.gain) / 20.0);
    const double q = s.q;
    const Complex one = 1.0;
    const Complex p2 = p * p;
    const Complex resonator = p2 + p / q + one; // p^2 + p/Q + 1
    auto cutOrBoost = [&](Complex boost) { return s.gain >= 0 ? boost : one / boost; };
    switch (s.type) {
    case PeakingEq: // peak gain V at p = j, unity far from it
        return cutOrBoost((p2 + (V / q) * p + one) / resonator);
    case LowShelf: // V at 0 Hz, 1 far above
        return cutOrBoost((p2 + (std::sqrt(V) / q) * p + V) / resonator);
    case HighShelf: // 1 at 0 Hz, V far above
        return cutOrBoost((V * p2 + (std::sqrt(V) / q) * p + one) / resonator);
    case HighPass2:
        return p2 / resonator;
    case LowPass2:
        return one / resonator;
    case BandPass: // peak gain 2 at the centre
        return (2.0 / q) * p / resonator;
    case AllPass1:
        return (one - p) / (one + p);
    case LowPass1:
        return one / (one + p);
    case HighPass1:
        return p / (one + p);
    case LowPass1Proto:
        return one / (one + s.a * p);
    case LowPass2Proto:
        return one / (one + s.a * p + p2);
    case LowPass2ProtoAB:
        return one / (one + s.a * p + s.b * p2);
    case HighPass1Proto:
        return one / (one + s.a / p);
    case HighPass2Proto:
        return one / (one + s.a / p + one / p2);
    case HighPass2ProtoAB:
        return one / (one + s.a / p + s.b / p2);
    case AllPass2:
        return (p2 - p / q + one) / resonator;
    default:
        return one;
    }
}

// Lower end, in units of 10 degrees, of the 360-degree window in which a
// section type draws its phase: the low-pass kinds lag (-360..0), the
// high-pass kinds lead (0..360), a shelf lags or leads by the sign of its
// gain, the second-order all-pass leads above its frequency, and the other
// types stay within +-90 degrees anyway (-180..180).
inline double PhaseWindowStart(const Params& s, bool aboveFreq)
{
    switch (s.type) {
    case LowPass2:
    case LowPass2Proto:
    case LowPass2ProtoAB:
    case AllPass1:
        return -36.0;
    case HighPass2:
    case HighPass2Proto:
    case HighPass2ProtoAB:
        return 0.0;
    case AllPass2:
        return aboveFreq ? 0.0 : -36.0;
    case LowShelf:
        return s.gain > 0 ? -36.0 : s.gain < 0 ? 0.0 : -18.0;
    case HighShelf:
        return s.gain > 0 ? 0.0 : s.gain < 0 ? -36.0 : -18.0;
    default:
        return -18.0;
    }
}

// x moved by whole turns (36 units) into [start, start + 36).
inline double Wrap(double x, double start)
{
    return x - 36.0 * std::floor((x - start) / 36.0);
}

// Phase of H in units of 10 degrees.
inline double PhaseUnits(Complex h)
{
    return std::arg(h) * 180.0 / std::numbers::pi / 10.0;
}

inline double Decibels(Complex h)
{
    return 20.0 * std::log10(std::abs(h));
}

} // namespace prototype
