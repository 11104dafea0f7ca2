// Inner loops of the response engine over the shared frequency grid. They
// live in their own unit, built with the loop vectoriser on, and have no
// branches that depend on the data, so that each runs as packed arithmetic.
#pragma once

namespace response_kernels {

// Coefficients of H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2).
struct Biquad {
    double b0, b1, b2, a0, a1, a2;
};

// Largest magnitude in dB that the engine hands out (and its negative the
// smallest): a zero of the numerator or denominator on the unit circle
// stays a finite, very deep notch or very tall peak.
inline constexpr double kLimitDb = 400.0;

// out[i] = 20 log10 |B/A| at grid point i, limited to +-kLimitDb.
// cosW .. sin2W hold cos(-w), sin(-w), cos(-2w), sin(-2w) of the points.
void MagnitudeDb(const Biquad& c, const double* cosW, const double* sinW, const double* cos2W, const double* sin2W,
                 double* out, int count);

// out[i] = -atan(x / y) * scale with x = Im A Re B - Re A Im B and
// y = Re A Re B + Im A Im B: the phase of B/A folded into -90..+90 degrees,
// times scale. A zero y counts as x / y = +-infinity (0 when x is 0 too).
// Within a unit in the last place of the plain atan(x / y).
void FoldedPhase(const Biquad& c, const double* cosW, const double* sinW, const double* cos2W, const double* sin2W,
                 double scale, double* out, int count);

// out[i] += in[i].
void AddTo(double* out, const double* in, int count);

// v[i] += shift where v[i] > 0 (sign > 0) or where v[i] < 0 (sign < 0).
void ShiftWhere(double* v, int count, int sign, double shift);

} // namespace response_kernels
