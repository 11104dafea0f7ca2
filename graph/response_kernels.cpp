#include "response_kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace response_kernels {

namespace {

// Smallest power ratio that enters the logarithm, and the power ratio limits
// that give +-kLimitDb.
constexpr double kTinyPower = 1e-300;
constexpr double kMinPowerRatio = 1e-40; // 10^(-kLimitDb / 10)
constexpr double kMaxPowerRatio = 1e40;
static_assert(kLimitDb == 400.0, "the power ratio limits follow kLimitDb");

// dB of a power ratio per neper of it: 10 / ln 10.
constexpr double kDbPerLogPower = 10.0 / std::numbers::ln10;

struct Point {
    double reA, imA, reB, imB;
};

inline Point Evaluate(const Biquad& c, double cw, double sw, double c2w, double s2w)
{
    return {c.a0 + c.a1 * cw + c.a2 * c2w, c.a1 * sw + c.a2 * s2w, c.b0 + c.b1 * cw + c.b2 * c2w, c.b1 * sw + c.b2 * s2w};
}

// Natural logarithm of x for 1e-300 <= x <= 1e300, within one unit in the
// last place.
inline double LogInline(double x)
{
    // x = 2^k m with m in [sqrt(1/2), sqrt(2)): the biased exponent e of x/m
    // comes from the bits of x shifted by those of sqrt(1/2), so no branch
    // and no integer-to-double conversion is needed.
    constexpr std::uint64_t kOne = 0x3FF0000000000000ull;
    constexpr std::uint64_t kSqrtHalf = 0x3FE6A09E667F3BCDull;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t e = (bits + (kOne - kSqrtHalf)) >> 52;
    const double m = std::bit_cast<double>(bits - ((e << 52) - kOne));
    // k = e - 1023, from the bits of the double 2^52 + e.
    const double k = std::bit_cast<double>(e | 0x4330000000000000ull) - (4503599627370496.0 + 1023.0);

    // log m = 2 atanh(s) with s = f / (2 + f), f = m - 1: a minimax series
    // in s^2, and ln 2 split in a high part exact in k * ln2Hi and the rest.
    constexpr double kLg1 = 6.666666666666735130e-01;
    constexpr double kLg2 = 3.999999999940941908e-01;
    constexpr double kLg3 = 2.857142874366239149e-01;
    constexpr double kLg4 = 2.222219843214978396e-01;
    constexpr double kLg5 = 1.818357216161805012e-01;
    constexpr double kLg6 = 1.531383769920937332e-01;
    constexpr double kLg7 = 1.479819860511658591e-01;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (kLg2 + w * (kLg4 + w * kLg6));
    const double t2 = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
    const double r = t2 + t1;
    const double hfsq = 0.5 * f * f;
    return k * kLn2Hi - ((hfsq - (s * (hfsq + r) + k * kLn2Lo)) - f);
}

// Arc tangent of any finite x, within one unit in the last place.
inline double AtanInline(double x)
{
    // Reduce |x| to a small argument around c = 0, 0.5, 1 or 1.5,
    // t = (|x| - c) / (1 + c |x|), or, beyond 2.4375, t = -1 / |x| (c =
    // infinity): atan |x| = atan(c) + atan(t), atan(c) split in a high and
    // a low part.
    const double ax = std::fabs(x);
    double c = 1.5;
    double hi = 9.82793723247329054082e-01; // atan(1.5)
    double lo = 1.39033110312309984516e-17;
    if (ax < 1.1875) {
        c = 1.0;
        hi = 7.85398163397448278999e-01; // atan(1)
        lo = 3.06161699786838301793e-17;
    }
    if (ax < 0.6875) {
        c = 0.5;
        hi = 4.63647609000806093515e-01; // atan(0.5)
        lo = 2.26987774529616870924e-17;
    }
    if (ax < 0.4375) {
        c = 0.0;
        hi = 0.0;
        lo = 0.0;
    }
    const bool large = ax >= 2.4375;
    if (large) {
        hi = 1.57079632679489655800e+00; // pi / 2
        lo = 6.12323399573676603587e-17;
    }
    const double t = (large ? -1.0 : ax - c) / (large ? ax : 1.0 + c * ax);

    constexpr double kT0 = 3.33333333333329318027e-01;
    constexpr double kT1 = -1.99999999998764832476e-01;
    constexpr double kT2 = 1.42857142725034663711e-01;
    constexpr double kT3 = -1.11111104054623557880e-01;
    constexpr double kT4 = 9.09088713343650656196e-02;
    constexpr double kT5 = -7.69187620504482999495e-02;
    constexpr double kT6 = 6.66107313738753120669e-02;
    constexpr double kT7 = -5.83357013379057348645e-02;
    constexpr double kT8 = 4.97687799461593236017e-02;
    constexpr double kT9 = -3.65315727442169155270e-02;
    constexpr double kT10 = 1.62858201153657823623e-02;
    const double z = t * t;
    const double w = z * z;
    const double s1 = z * (kT0 + w * (kT2 + w * (kT4 + w * (kT6 + w * (kT8 + w * kT10)))));
    const double s2 = w * (kT1 + w * (kT3 + w * (kT5 + w * (kT7 + w * kT9))));
    const double a = hi - ((t * (s1 + s2) - lo) - t);
    return std::copysign(a, x);
}

} // namespace

// On x86-64 with GNU ifunc support every loop below is built twice, for AVX2
// and for the baseline, and the loader picks the one the processor runs.
// Neither uses fused multiply-add, so both give the same bits.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(QK715_NO_TARGET_CLONES)
#define QK715_GRID_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define QK715_GRID_LOOP
#endif

QK715_GRID_LOOP
void MagnitudeDb(const Biquad& c, const double* __restrict cosW, const double* __restrict sinW,
                 const double* __restrict cos2W, const double* __restrict sin2W, double* __restrict out, int count)
{
    // 20 log10 |B/A| = 10 log10 (|B|^2 / |A|^2): no square roots.
    const Biquad k = c;
    for (int i = 0; i < count; ++i) {
        const Point p = Evaluate(k, cosW[i], sinW[i], cos2W[i], sin2W[i]);
        const double powerA = p.reA * p.reA + p.imA * p.imA;
        const double powerB = p.reB * p.reB + p.imB * p.imB;
        out[i] = std::min(std::max(powerB / std::max(powerA, kTinyPower), kMinPowerRatio), kMaxPowerRatio);
    }
    // Two passes run faster than one: each loop body fits the registers.
    for (int i = 0; i < count; ++i)
        out[i] = kDbPerLogPower * LogInline(out[i]);
}

QK715_GRID_LOOP
void FoldedPhase(const Biquad& c, const double* __restrict cosW, const double* __restrict sinW,
                 const double* __restrict cos2W, const double* __restrict sin2W, double scale, double* __restrict out,
                 int count)
{
    // atan(1e300) is pi/2 to the last bit: it stands for x / 0.
    constexpr double kHuge = 1e300;
    const Biquad k = c;
    for (int i = 0; i < count; ++i) {
        const Point p = Evaluate(k, cosW[i], sinW[i], cos2W[i], sin2W[i]);
        const double x = p.imA * p.reB - p.reA * p.imB;
        const double y = p.reA * p.reB + p.imA * p.imB;
        const bool zero = y == 0.0;
        const double quotient = x / (zero ? 1.0 : y);
        out[i] = zero ? (x == 0.0 ? 0.0 : std::copysign(kHuge, x)) : quotient;
    }
    for (int i = 0; i < count; ++i)
        out[i] = -AtanInline(out[i]) * scale;
}

QK715_GRID_LOOP
void AddTo(double* __restrict out, const double* __restrict in, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] += in[i];
}

QK715_GRID_LOOP
void ShiftWhere(double* v, int count, int sign, double shift)
{
    if (sign > 0) {
        for (int i = 0; i < count; ++i)
            v[i] = v[i] > 0.0 ? v[i] + shift : v[i];
    } else {
        for (int i = 0; i < count; ++i)
            v[i] = v[i] < 0.0 ? v[i] + shift : v[i];
    }
}

} // namespace response_kernels
