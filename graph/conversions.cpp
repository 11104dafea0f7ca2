/*
 * Converts between the processor's integer scales and physical values: frequency and Q indices,
 * gain codes and meter positions. Index to Hz is handed to MyPeqIndexToFreq. The reverse frequency
 * and Q conversions take a logarithm here, clamp it to ±1e9 and truncate it with TruncToInt, so an
 * infinite input gives a large but finite index.
 */
#include "conversions.h"

#include "band_text_rules.h"
#include "filter_tables.h"

#include <algorithm>
#include <cmath>

namespace {

// Truncates toward zero, limited to +-1e9; not a number gives 0.
using band_text::TruncToInt;

constexpr double kQTop = 128.0; // Q of index 100
constexpr double kQStepRatio = 1.0596;

} // namespace

double IndexToFreq(int index) { return MyPeqIndexToFreq(index); }

int FreqToIndex(double hz)
{
    if (!(hz > 0.0))
        return 0;
    const double a = std::clamp(std::log(hz * 0.001) / std::log(kFrequencyGridStep) + 170.0, -1e9, 1e9);
    const int n = TruncToInt(a);
    // A fraction must be strictly above 0.5 to round up: a = 12.5 gives 12, a = 12.6 gives 13.
    return a - n > 0.5 ? n + 1 : n;
}

double CodeToGain(int code) { return (code - 120) * 0.1; }

int GainToCode(double db) { return TruncToInt(db * 10.0) + 120; }

int QToIndex(double q)
{
    if (!(q > 0.0))
        return 0;
    double x = std::clamp(std::log(kQTop / q) / std::log(kQStepRatio), -1e9, 1e9);
    double whole = 0.0;
    // For a Q below 128 a fraction of 0.5 or more rounds up: Q 64 gives x ≈ 11.97, then 12.97,
    // truncated to 12, index 88.
    if (std::modf(std::fabs(x), &whole) >= 0.5)
        x += 1.0;
    return 100 - TruncToInt(x);
}

namespace {
int MeterPosition(int db, int offset)
{
    if (db < -54)
        return 0;
    if (db > -2)
        return 100;
    return (db + offset) * 100 / 52; // trunc: the sum is never negative here
}
} // namespace

int InputMeterPosition(int db) { return MeterPosition(db, 55); }

int OutputMeterPosition(int db) { return MeterPosition(db, 54); }
