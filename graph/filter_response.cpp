/*
 * Computes the frequency response of one filter section on a shared logarithmic grid, and builds
 * crossover stage lists from the design tables. SetParam stores the values and calls CalcResponse.
 * CalcResponse clamps them through the Design getters and turns them into biquad coefficients with
 * DesignBiquad. It then evaluates those coefficients on ResponseGrid's precomputed cosines and
 * sines, either as dB or as folded phase that FixPhase moves onto the type's branch.
 * CalcResponsePerPoint repeats the evaluation point by point, with FixSectionPhase, as a
 * reference. DesignCrossover only picks section types and prototype coefficients and computes no
 * response.
 */
#include "filter_response.h"

#include "response_kernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The header's dB limit and the kernels' limit must agree, or the two response paths would clip at
// different values.
static_assert(kResponseLimitDb == response_kernels::kLimitDb);

namespace {

// Clamps x into [lo, hi]; NaN gives `nan`.
double Clamp(double x, double lo, double hi, double nan)
{
    if (std::isnan(x))
        return nan;
    return std::min(std::max(x, lo), hi);
}

// log10(48000), ready before any static object of another unit needs it.
double Log10Top()
{
    static const double value = std::log10(kResponseTopFrequency);
    return value;
}

response_kernels::Biquad ToKernel(const BiquadCoeffs& c)
{
    return {c.b0, c.b1, c.b2, c.a0, c.a1, c.a2};
}

} // namespace

// ---------------------------------------------------------------------------
// Grid

double ResponseGrid::Frequency(int i)
{
    // Point 0 is 1 Hz, and point 4096 would be exactly 48000 Hz; point 2048 is sqrt(48000), about
    // 219 Hz.
    return std::pow(10.0, Log10Top() * i / kResponsePoints);
}

const ResponseGrid& ResponseGrid::Get()
{
    // Built on the first call and kept for the process; a function-local static is initialised
    // once, even when several threads call Get together.
    static const ResponseGrid grid = [] {
        ResponseGrid g;
        for (int i = 0; i < kResponsePoints; ++i) {
            const double f = Frequency(i);
            // w is the angle per sample at 96 kHz (2 pi f / 96000), which approaches pi at the top
            // of the grid.
            const double w = std::numbers::pi * f / kResponseTopFrequency;
            g.freq[i] = f;
            g.w[i] = w;
            // The negative angles make cosW + i sinW equal z^-1 on the unit circle, and cos2W + i
            // sin2W equal z^-2.
            g.cosW[i] = std::cos(-w);
            g.sinW[i] = std::sin(-w);
            g.cos2W[i] = std::cos(-2 * w);
            g.sin2W[i] = std::sin(-2 * w);
        }
        return g;
    }();
    return grid;
}

double FrequencyToBin(double freq)
{
    // NaN maps to 1 Hz, which is bin 0; 1000 Hz gives 4096 * 3 / 4.681, about bin 2625.
    const double f = Clamp(freq, 1.0, kResponseTopFrequency, 1.0);
    return kResponsePoints * std::log10(f) / Log10Top();
}

LComplex ComplexAdd(LComplex x, LComplex y)
{
    return {x.re + y.re, x.im + y.im};
}

double ComplexAbs(LComplex x)
{
    return std::sqrt(x.re * x.re + x.im * x.im);
}

// ---------------------------------------------------------------------------
// Section

void LFilterSection::SetParam(double gainDb, double freqHz, double quality, int sectionType)
{
    gain = gainDb;
    freq = freqHz;
    q = quality;
    type = sectionType;
    // The curve is recomputed on every call, so phaseMode must be set beforehand for the curve to
    // come out in phase units.
    CalcResponse();
}

void LFilterSection::SetParamWithCoeffs(double gainDb, double freqHz, double quality, int sectionType, float a, float b)
{
    // Stored before SetParam, so that its CalcResponse designs with the new coefficients.
    coeffA = a;
    coeffB = b;
    SetParam(gainDb, freqHz, quality, sectionType);
}

double LFilterSection::DesignFrequency() const
{
    // A NaN frequency falls back to 1 Hz; the 47 kHz top keeps pi f / 96000 below pi / 2, so the
    // tan in DesignBiquad stays finite.
    return Clamp(freq, kMinDesignFrequency, kMaxDesignFrequency, kMinDesignFrequency);
}

double LFilterSection::DesignGain() const
{
    // A NaN gain gives 0 dB, the flat setting of the peak and shelf types.
    return Clamp(gain, -kMaxDesignGain, kMaxDesignGain, 0.0);
}

double LFilterSection::DesignQ() const
{
    return Clamp(q, kMinDesignQ, kMaxDesignQ, kMinDesignQ);
}

double LFilterSection::DesignCoeffA() const
{
    return Clamp(coeffA, kMinPrototypeCoeff, kMaxPrototypeCoeff, kMinPrototypeCoeff);
}

double LFilterSection::DesignCoeffB() const
{
    return Clamp(coeffB, kMinPrototypeCoeff, kMaxPrototypeCoeff, kMinPrototypeCoeff);
}

bool LFilterSection::DesignBiquad(BiquadCoeffs& out) const
{
    // Relies on PeakingEq..AllPass2 being the contiguous range of valid types; anything else gets
    // the flat default.
    if (type < PeakingEq || type > AllPass2) {
        out = BiquadCoeffs{};
        return false;
    }
    using R = long double;
    const R f = DesignFrequency();
    const R G = DesignGain();
    const R Q = DesignQ();
    const R a = DesignCoeffA();
    const R b = DesignCoeffB();
    // Prewarped bilinear-transform constant: 24000 Hz gives tan(pi/4) = 1, and 1000 Hz gives about
    // 0.0327.
    const R K = std::tan(std::numbers::pi_v<R> * f / R(kResponseSampleRate));
    const R K2 = K * K;
    // V = 10^(|G|/20), about 1.995 at 6 dB of either sign; the sign of G only chooses between the
    // boost and cut branches.
    const R V = std::pow(R(10), 0.05L * std::fabs(G));
    const R sqrtV = std::sqrt(V);

    R b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    switch (type) {
    case PeakingEq:
        // The cut branch moves V from the numerator into the denominator, so a cut of G dB is the
        // exact inverse of a boost of G dB at the same frequency and Q.
        if (G >= 0) {
            const R D = 1 + K / Q + K2;
            b0 = (1 + V * K / Q + K2) / D;
            b1 = 2 * (K2 - 1) / D;
            b2 = (1 - V * K / Q + K2) / D;
            a1 = b1;
            a2 = (1 - K / Q + K2) / D;
        } else {
            const R D = 1 + V * K / Q + K2;
            b0 = (1 + K / Q + K2) / D;
            b1 = 2 * (K2 - 1) / D;
            b2 = (1 - K / Q + K2) / D;
            a1 = b1;
            a2 = (1 - V * K / Q + K2) / D;
        }
        break;
    case LowShelf:
        if (G >= 0) {
            const R D = 1 + K / Q + K2;
            b0 = (1 + sqrtV * K / Q + V * K2) / D;
            b1 = 2 * (V * K2 - 1) / D;
            b2 = (1 - sqrtV * K / Q + V * K2) / D;
            a1 = 2 * (K2 - 1) / D;
            a2 = (1 - K / Q + K2) / D;
        } else {
            // As with the peak, the cut swaps the numerator and denominator of the boost of the
            // same size.
            const R D = 1 + sqrtV * K / Q + V * K2;
            b0 = (1 + K / Q + K2) / D;
            b1 = 2 * (K2 - 1) / D;
            b2 = (1 - K / Q + K2) / D;
            a1 = 2 * (V * K2 - 1) / D;
            a2 = (1 - sqrtV * K / Q + V * K2) / D;
        }
        break;
    case HighShelf:
        if (G >= 0) {
            const R D = 1 + K / Q + K2;
            b0 = (V + sqrtV * K / Q + K2) / D;
            b1 = 2 * (K2 - V) / D;
            b2 = (V - sqrtV * K / Q + K2) / D;
            a1 = 2 * (K2 - 1) / D;
            a2 = (1 - K / Q + K2) / D;
        } else {
            // Numerator and denominator have their own normalisers: 0 dB
            // at 0 Hz, -|G| dB at the Nyquist frequency.
            const R N = V + sqrtV * K / Q + K2;
            const R D = 1 + K / (sqrtV * Q) + K2 / V;
            b0 = (1 + K / Q + K2) / N;
            b1 = 2 * (K2 - 1) / N;
            b2 = (1 - K / Q + K2) / N;
            a1 = 2 * (K2 / V - 1) / D;
            a2 = (1 - K / (sqrtV * Q) + K2 / V) / D;
        }
        break;
    case HighPass2: {
        const R D = 1 + K / Q + K2;
        b0 = 1 / D;
        b1 = -2 / D;
        b2 = 1 / D;
        a1 = 2 * (K2 - 1) / D;
        a2 = (1 - K / Q + K2) / D;
        break;
    }
    case LowPass2: {
        const R D = 1 + K / Q + K2;
        b0 = K2 / D;
        b1 = 2 * K2 / D;
        b2 = K2 / D;
        a1 = 2 * (K2 - 1) / D;
        a2 = (1 - K / Q + K2) / D;
        break;
    }
    case BandPass: {
        const R D = Q + K + Q * K2;
        b0 = 2 * K / D;
        b1 = 0;
        b2 = -2 * K / D;
        a1 = 2 * Q * (K2 - 1) / D;
        a2 = (Q - K + Q * K2) / D;
        break;
    }
    case AllPass1: {
        // Since b0 equals a1 and b1 is 1, the magnitude is 1 at every frequency and only the phase
        // turns.
        const R u = (K - 1) / (K + 1);
        b0 = u;
        b1 = 1;
        a1 = u;
        break;
    }
    case LowPass1:
        b0 = K / (K + 1);
        b1 = K / (K + 1);
        a1 = (K - 1) / (K + 1);
        break;
    case HighPass1:
        b0 = -1 / (K + 1);
        b1 = 1 / (K + 1);
        a1 = (K - 1) / (K + 1);
        break;
    case Flat:
        break;
    case LowPass1Proto: {
        // a scales the corner frequency; with a = 1 this is exactly the LowPass1 design.
        const R w = K / a;
        const R D = 1 + w;
        b0 = w / D;
        b1 = w / D;
        a1 = (w - 1) / D;
        break;
    }
    case LowPass2Proto: {
        // a takes the place of 1/Q, so a = 1/Q reproduces LowPass2.
        const R D = 1 + a * K + K2;
        b0 = K2 / D;
        b1 = 2 * K2 / D;
        b2 = K2 / D;
        a1 = 2 * (K2 - 1) / D;
        a2 = (1 - a * K + K2) / D;
        break;
    }
    case LowPass2ProtoAB: {
        // With b = 1 this reduces to LowPass2Proto; the AB form divides the a and K^2 terms by b.
        const R D = 1 + (a / b) * K + K2 / b;
        b0 = (K2 / b) / D;
        b1 = (2 * K2 / b) / D;
        b2 = (K2 / b) / D;
        a1 = 2 * (K2 / b - 1) / D;
        a2 = (1 - (a / b) * K + K2 / b) / D;
        break;
    }
    case HighPass1Proto: {
        const R D = 1 + a * K;
        b0 = 1 / D;
        b1 = -1 / D;
        a1 = (a * K - 1) / D;
        break;
    }
    case HighPass2Proto: {
        const R D = 1 + a * K + K2;
        b0 = 1 / D;
        b1 = -2 / D;
        b2 = 1 / D;
        a1 = 2 * (K2 - 1) / D;
        a2 = (1 - a * K + K2) / D;
        break;
    }
    case HighPass2ProtoAB: {
        // With b = 1 this reduces to HighPass2Proto.
        const R D = 1 + a * K + b * K2;
        b0 = 1 / D;
        b1 = -2 / D;
        b2 = 1 / D;
        a1 = 2 * (b * K2 - 1) / D;
        a2 = (1 - a * K + b * K2) / D;
        break;
    }
    case AllPass2: {
        // The numerator is the denominator reversed (b0 = a2, b1 = a1, b2 = 1 = a0), so the
        // magnitude is 1 everywhere.
        const R D = 1 + K / Q + K2;
        b0 = (1 - K / Q + K2) / D;
        b1 = 2 * (K2 - 1) / D;
        b2 = (1 + K / Q + K2) / D;
        a1 = b1;
        a2 = (1 - K / Q + K2) / D;
        break;
    }
    }
    // Every branch has already divided by its own normaliser, so a0 is 1 in every design.
    out = {double(b0), double(b1), double(b2), 1.0, double(a1), double(a2)};
    return true;
}

BiquadCoeffs LFilterSection::Design() const
{
    BiquadCoeffs c;
    // The return value can be dropped, because on failure DesignBiquad writes the flat filter.
    DesignBiquad(c);
    return c;
}

double FixSectionPhase(int type, double gain, bool aboveFreq, double v)
{
    switch (type) {
    case HighPass2:
    case HighPass2Proto:
    case HighPass2ProtoAB:
        // Phase is in units of 10 degrees, so 18 is 180 degrees: a high-pass value folded to -3
        // (-30 degrees) becomes 15 (150 degrees).
        return v < 0 ? v + 18 : v;
    case LowPass2:
    case LowPass2Proto:
    case LowPass2ProtoAB:
    case AllPass1:
        return v > 0 ? v - 18 : v;
    case AllPass2:
        v = v > 0 ? v - 18 : v;
        // AllPass2 is first put at or below zero, then lifted by 180 degrees at points above the
        // section's frequency.
        return aboveFreq ? v + 18 : v;
    case LowShelf:
        // A boosting low shelf keeps its phase at or below zero and a cutting one at or above; the
        // high shelf mirrors this.
        if (gain > 0 && v > 0)
            return v - 18;
        if (gain < 0 && v < 0)
            return v + 18;
        return v;
    case HighShelf:
        if (gain > 0 && v < 0)
            return v + 18;
        if (gain < 0 && v > 0)
            return v - 18;
        return v;
    default:
        return v;
    }
}

void LFilterSection::FixPhase()
{
    // The same moves as FixSectionPhase, a whole curve at a time.
    using response_kernels::ShiftWhere;
    double* v = response.data();
    const double g = DesignGain();
    switch (type) {
    case HighPass2:
    case HighPass2Proto:
    case HighPass2ProtoAB:
        ShiftWhere(v, kResponsePoints, -1, 18.0);
        break;
    case LowPass2:
    case LowPass2Proto:
    case LowPass2ProtoAB:
    case AllPass1:
        ShiftWhere(v, kResponsePoints, +1, -18.0);
        break;
    case AllPass2: {
        ShiftWhere(v, kResponsePoints, +1, -18.0);
        const auto& f = ResponseGrid::Get().freq;
        // The first point strictly above the design frequency, the same test as f[i] > f0 in the
        // per-point path; upper_bound works here because freq rises with the index.
        const auto first = std::upper_bound(f.begin(), f.end(), DesignFrequency()) - f.begin();
        for (auto i = first; i < kResponsePoints; ++i)
            v[i] += 18.0;
        break;
    }
    case LowShelf:
        if (g > 0)
            ShiftWhere(v, kResponsePoints, +1, -18.0);
        else if (g < 0)
            ShiftWhere(v, kResponsePoints, -1, 18.0);
        break;
    case HighShelf:
        if (g > 0)
            ShiftWhere(v, kResponsePoints, -1, 18.0);
        else if (g < 0)
            ShiftWhere(v, kResponsePoints, +1, -18.0);
        break;
    default:
        break;
    }
}

void LFilterSection::CalcResponse()
{
    const BiquadCoeffs c = Design();
    // Equal numerator and denominator (flat, unknown types, peak and shelf
    // types at 0 dB): 0 dB and phase 0 everywhere, which the evaluation
    // would give too. AllPass2 is excluded: its phase is raised above freq.
    if (c.b0 == c.a0 && c.b1 == c.a1 && c.b2 == c.a2 && type != AllPass2) {
        response.fill(0.0);
        return;
    }
    const ResponseGrid& grid = ResponseGrid::Get();
    // Both kernels read the shared grid arrays; only the phase result needs the branch correction
    // afterwards.
    if (phaseMode) {
        response_kernels::FoldedPhase(ToKernel(c), grid.cosW.data(), grid.sinW.data(), grid.cos2W.data(),
                                      grid.sin2W.data(), PhaseScale, response.data(), kResponsePoints);
        FixPhase();
    } else {
        response_kernels::MagnitudeDb(ToKernel(c), grid.cosW.data(), grid.sinW.data(), grid.cos2W.data(),
                                      grid.sin2W.data(), response.data(), kResponsePoints);
    }
}

void LFilterSection::CalcResponsePerPoint()
{
    const BiquadCoeffs c = Design();
    // Recomputed with the same formulas as ResponseGrid::Get, without using the shared arrays.
    std::array<double, kResponsePoints> f;
    std::array<double, kResponsePoints> w;
    for (int i = 0; i < kResponsePoints; ++i) {
        f[i] = ResponseGrid::Frequency(i);
        w[i] = std::numbers::pi * f[i] / kResponseTopFrequency;
    }
    const double f0 = DesignFrequency();
    const double g = DesignGain();
    for (int i = 0; i < kResponsePoints; ++i) {
        const LComplex z1{std::cos(-w[i]), std::sin(-w[i])};
        const LComplex z2{std::cos(-2 * w[i]), std::sin(-2 * w[i])};
        const LComplex A = ComplexAdd(ComplexAdd({c.a0, 0.0}, {c.a1 * z1.re, c.a1 * z1.im}), {c.a2 * z2.re, c.a2 * z2.im});
        const LComplex B = ComplexAdd(ComplexAdd({c.b0, 0.0}, {c.b1 * z1.re, c.b1 * z1.im}), {c.b2 * z2.re, c.b2 * z2.im});
        if (!phaseMode) {
            const double absA = ComplexAbs(A);
            const double absB = ComplexAbs(B);
            double db;
            // A zero denominator gives +400 dB, and a zero numerator gives -400 dB (also when both
            // are zero); the clamp limits finite values to ±400 as well.
            if (absA > 0 && absB > 0)
                db = -20 * std::log10(absA / absB);
            else
                db = absB > 0 ? kResponseLimitDb : -kResponseLimitDb;
            response[i] = std::clamp(db, -kResponseLimitDb, kResponseLimitDb);
        } else {
            // x and y are the imaginary and real parts of A times the conjugate of B, whose angle
            // is minus that of B/A; atan(x/y) folds it into -90..90 degrees.
            const double x = A.im * B.re - A.re * B.im;
            const double y = A.re * B.re + A.im * B.im;
            double v;
            if (y != 0)
                v = -std::atan(x / y) * PhaseScale;
            else
                v = x > 0 ? -9.0 : x < 0 ? 9.0 : 0.0;
            response[i] = FixSectionPhase(type, g, f[i] > f0, v);
        }
    }
}

// ---------------------------------------------------------------------------
// Tables and crossover designs

double QOfIndex(int qIndex)
{
    // An index out of range takes the nearest end entry: -5 gives entry 0, and 250 gives the last
    // entry.
    return QValueTable[static_cast<std::size_t>(std::clamp(qIndex, 0, int(QValueTable.size()) - 1))];
}

int SectionTypeOfPeqType(int peqType)
{
    return PeqTypeToSectionType[static_cast<std::size_t>(std::clamp(peqType, 0, int(PeqTypeToSectionType.size()) - 1))];
}

int DesignRowOfCrossoverType(int xoverType)
{
    return CrossoverDesignRow[static_cast<std::size_t>(std::clamp(xoverType, 0, int(CrossoverDesignRow.size()) - 1))];
}

LCrossoverDesign DesignCrossover(CrossoverSide side, int crossoverType)
{
    const bool hp = side == CrossoverSide::HighPass;
    const int first = hp ? HighPass1Proto : LowPass1Proto;
    const int second = hp ? HighPass2Proto : LowPass2Proto;
    const int secondAB = hp ? HighPass2ProtoAB : LowPass2ProtoAB;
    const int row = DesignRowOfCrossoverType(crossoverType);

    LCrossoverDesign d;
    // Bypass and first-order Butterworth are given as one direct total; every other row fills
    // stages instead.
    if (row == kDesignBypass) {
        d.direct = true;
        d.total = {Flat, 0.0f, 0.0f};
    } else if (row == kDesignButterworthFirst) {
        d.direct = true;
        d.total = {first, 1.0f, 0.0f};
    } else if (row < kDesignBesselFirst) {
        const auto& r = ButterworthTable[static_cast<std::size_t>(row - kDesignButterworthFirst)];
        // Entry 0 equal to 1 adds a first-order stage; each nonzero entry 1..4 adds a second-order
        // stage with that a, in its own slot.
        if (r[0] == 1.0f)
            d.stages[0] = {first, 1.0f, 0.0f};
        for (std::size_t k = 1; k < 5; ++k)
            if (r[k] != 0.0f)
                d.stages[k] = {second, r[k], 0.0f};
    } else if (row < kDesignLinkwitzRileyFirst) {
        const auto& r = BesselTable[static_cast<std::size_t>(row - kDesignBesselFirst)];
        // Bessel rows carry both a and b per stage, so their second-order stages use the AB form;
        // an a of 0 leaves the slot flat.
        if (r[0].a != 0.0f)
            d.stages[0] = {first, r[0].a, 0.0f};
        for (std::size_t k = 1; k < 5; ++k)
            if (r[k].a != 0.0f)
                d.stages[k] = {secondAB, r[k].a, r[k].b};
    } else {
        // Linkwitz-Riley of 12 n dB per octave: two Butterworth filters of
        // order n in cascade.
        const int n = row - kDesignLinkwitzRileyFirst + 1;
        const auto& r = ButterworthTable[static_cast<std::size_t>(n - 1)];
        std::size_t stage = 0;
        // Each stage is placed twice in succession, so that the cascade squares the Butterworth
        // response; stages are packed from slot 0, with the first-order copies first.
        for (int copy = 0; copy < 2; ++copy) {
            if (r[0] == 1.0f)
                d.stages[stage++] = {first, 1.0f, 0.0f};
        }
        // The second-order pairs go in falling order of damping.
        for (std::size_t k = 4; k >= 1; --k) {
            if (r[k] == 0.0f)
                continue;
            for (int copy = 0; copy < 2; ++copy)
                d.stages[stage++] = {second, r[k], 0.0f};
        }
    }
    return d;
}
