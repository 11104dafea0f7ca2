// Number rules of the band tables, without any window: the four panel value
// conversions, the texts a row shows, the frequency snap of the setters and
// what a typed text becomes (accepted, limited, snapped or refused).
//
// Every number is written and read with "." as the decimal point, whatever
// the locale of the process (Qt sets it from the environment).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Frequency in Hz (kHz when inKHz) -> frequency index 0..300: the nearest
// step of the 1/30-octave grid (a fraction of exactly 0.5 rounds down),
// limited to 0..300. Zero, a negative value or not a number give 0.
int MyPeqFreqToIndex(double value, bool inKHz);
// Frequency index -> Hz: 1000 * step^(index - 170), not limited.
double MyPeqIndexToFreq(int index);
// Q -> Q index: 100 at Q 128, one step per ratio 1.0594, the half step
// rounding up. Not limited above: a Q above 128 gives more than 100. Zero,
// a negative Q or not a number give 0.
int MyPeqQToIndex(double q);
// Q index -> Q, rounded to two decimals.
double MyPeqIndexToQ(std::uint8_t index);

namespace band_text {

inline constexpr int kFreqIndexMax = 300;
inline constexpr int kFreqIndexOffset = 170; // frequency position = index - 170
inline constexpr int kFreqPositionMin = -170;
inline constexpr int kFreqPositionMax = 130;
inline constexpr int kQIndexMax = 100;
inline constexpr int kQStartIndex = 20; // Q 1.26, the Q of a new row

// Truncation toward zero that is defined for every double: not a number
// gives 0, values beyond +-1e9 are limited first. The response graph's
// pixel positions are truncated with it too.
int TruncToInt(double value);

// Texts, all with "." as the decimal point (also the response graph's).
// "%<width>.<decimals>f": padded on the left with blanks to `width`
// characters; a value that is not a number reads "nan" whatever its sign.
std::string FixedText(double value, int decimals, int width = 0);
std::string ThreeDigitText(double value);               // 3 significant digits, 2 decimals
std::string ShortestText(double value);                 // up to 15 significant digits, no exponent
std::string FrequencyText(double hz);                   // "%4.2fKHz" from 1000 Hz up, "%4.1fHz" below

// A row's values from its stored positions. Positions outside their ranges
// are limited here, where they are used.
double FreqOfPosition(int position);      // 1000 * 1.023373891996775^p, p in -170..130
                                          // (MyPeqIndexToFreq(p + 170) is not limited)
double FreqOfPositionPow2(int position);  // 1000 * 2^(p / 30), p in -170..130
double QOfPosition(int position);         // the Q table entry, p in 0..100

// How a frequency setter writes the offset from 1 kHz before it rounds.
enum class SnapStyle {
    TwoDecimals, // "%1.2f", the rounded offset "%1.2f" again
    ThreeDigits, // three significant digits with two decimals, the rounded offset in shortest form
    Shortest,    // shortest form both times
};
// Frequency position (index - 170) of a frequency given to a setter: the
// offset x from 1 kHz in grid steps is written in the style; when the first
// digit after its point is above 5, x moves one step away from zero and the
// position is its integer part, otherwise the integer part of the text (so
// every grid frequency, also one carried in single precision, gives its own
// position in every style). Not limited to -170..130, but
// zero, negative and not-a-number frequencies give -170 and an infinite one
// 130.
int SnapFrequencyPosition(double hz, SnapStyle style);

// Gain positions of the setters.
int TenthGainPosition(double db);        // trunc(db * 10)
int TenthGainPositionMirrored(double db); // whole-row setter: |db| * 100 -> tenths, sixths up, sign kept
int HalfGainPosition(float db);          // trunc(db * 2), in single precision

// How typed texts are read.
enum class Dialect {
    // Characters "0123456789.," (and "-" for gains); the number is read from
    // the start of the text up to the first character that cannot continue it.
    Lenient,
    // Characters "0123456789." (and "-" for gains); the whole text must be
    // one number: an optional "-", digits and at most one ".".
    Strict,
};

struct Entry {
    bool accepted = false;
    int value = 0; // the index or position an accepted text gives
};

// A typed frequency: "Hz" and "k" suffixes, then index 0..300. Refused:
// empty, a lone point, other characters, more than one point, and every
// text that reads as zero or as no number.
Entry ReadFrequencyText(std::string_view utf8, Dialect dialect);
// UTF-8 -> code points; a malformed sequence gives U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);
// The value of a typed frequency or Q without suffixes: refused (nullopt)
// as ReadFrequencyText refuses, else the leading number, above zero.
std::optional<double> ReadPositiveText(std::string_view utf8, Dialect dialect);
// A typed Q: Q index 0..100 (values above 128 give 100, values of 0.4 or
// less 0). Refused as a frequency (no suffixes).
Entry ReadQText(std::string_view utf8, Dialect dialect);
// A typed gain of the 0.1 dB tables: "dB" suffixes, cut after the first
// digit behind the point, limited to -12..12 dB, position -120..120.
// Refused: empty, a lone "-" or ".", other characters than
// "0123456789.,-", more than one point or minus, a text ending with its
// point, and a text that reads as no number.
Entry ReadTenthGainText(std::string_view utf8);
// A typed gain of the 0.5 dB tables: "dB" suffixes; the digit after the
// point below 5 drops the fraction, 5 keeps it, above 5 cuts after it;
// limited to -12..12 dB, position -24..24. Refused as the 0.1 dB gain, and
// also when the character after the point is not a digit.
Entry ReadHalfGainText(std::string_view utf8, Dialect dialect);

} // namespace band_text
