#include "band_text_rules.h"

#include "filter_response.h"

#include "filter_tables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace band_text {

namespace {

constexpr double kQTop = 128.0;        // Q of index 100
constexpr double kQStepRatio = 1.0594; // step of the Q table, 0.40 to 128 in 100 steps

// ln(f / 1000) / ln(step): the offset of a frequency from 1 kHz in grid
// steps. Finite for every finite f above zero.
double GridOffset(double hz)
{
    const double ratio = hz / 1000.0;
    const double lnRatio = ratio > 0.0 ? std::log(ratio) : std::log(hz) - std::log(1000.0);
    return lnRatio / std::log(kFrequencyGridStep);
}

std::string ToChars(double value, std::chars_format format, int precision)
{
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, result.ptr);
}

// A number written in exponent form ("4.5e-06") rewritten without the
// exponent ("0.0000045"); other texts come back unchanged.
std::string WithoutExponent(const std::string& text)
{
    const std::size_t e = text.find_first_of("eE");
    if (e == std::string::npos)
        return text;
    std::string mantissa = text.substr(0, e);
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    std::string sign;
    if (!mantissa.empty() && mantissa.front() == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    // The point stands behind the first digit of the mantissa.
    const int pointAt = 1 + exponent;
    std::string out;
    if (pointAt <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
        out = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<std::size_t>(pointAt)) + "." + digits.substr(static_cast<std::size_t>(pointAt));
    }
    return sign + out;
}

// The first digit after the point of a written number, or -1 when there is
// none (a whole number, or no digit behind the point).
int DigitAfterPoint(const std::string& text)
{
    const std::size_t point = text.find('.');
    if (point == std::string::npos || point + 1 >= text.size())
        return -1;
    const char c = text[point + 1];
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// The integer part of a written number, its sign kept (toward zero).
int IntegerPart(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1000000000LL);
    return static_cast<int>(negative ? -value : value);
}

// --- reading typed texts ---------------------------------------------------

// UTF-8 to code points; a malformed byte counts as one character of its own.
std::u32string Decode(std::string_view utf8)
{
    std::u32string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        if (i + static_cast<std::size_t>(extra) >= utf8.size()) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

bool Contains(const std::u32string& text, std::u32string_view part)
{
    return text.find(part) != std::u32string::npos;
}

// Each suffix spelling that occurs anywhere in the text takes the text's
// last `length` characters away.
void DropSuffixes(std::u32string& text, std::initializer_list<std::u32string_view> spellings)
{
    for (std::u32string_view spelling : spellings) {
        if (Contains(text, spelling))
            text.resize(text.size() - spelling.size());
    }
}

bool OnlyOf(const std::u32string& text, std::u32string_view allowed)
{
    return std::all_of(text.begin(), text.end(), [&](char32_t c) { return allowed.find(c) != std::u32string_view::npos; });
}

std::ptrdiff_t CountOf(const std::u32string& text, char32_t c)
{
    return std::count(text.begin(), text.end(), c);
}

// The text once it holds only characters of `allowed` (all ASCII).
std::string Narrow(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        out += static_cast<char>(c);
    return out;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Converts "-ddd.ddd" (already known to be one number) to a double; beyond
// the double range a value overflows to an infinity and underflows to zero.
double Convert(std::string_view number)
{
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const bool negative = !number.empty() && number.front() == '-';
        bool wholeDigits = false;
        for (char c : number) {
            if (c == '.')
                break;
            if (c >= '1' && c <= '9')
                wholeDigits = true;
        }
        value = wholeDigits ? HUGE_VAL : 0.0;
        return negative ? -value : value;
    }
    return value;
}

// The number at the start of the text: an optional "-", digits, an optional
// point and digits, at least one digit; what follows is ignored.
std::optional<double> ReadLeading(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    int digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    return Convert(text.substr(0, i));
}

// The whole text as one number: an optional "-", digits with at most one
// point among or after them, at least one digit.
std::optional<double> ReadWhole(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    int digits = 0;
    int points = 0;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            ++digits;
        else if (text[i] == '.' && points == 0)
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    return Convert(text);
}

std::optional<double> Read(std::string_view text, Dialect dialect)
{
    return dialect == Dialect::Lenient ? ReadLeading(text) : ReadWhole(text);
}

// The checks shared by the typed frequency and Q: not empty, not a lone
// point, only digits and points (and commas when lenient), at most one
// point, not "0". Then the value, refused when it reads as no number or as
// zero (no logarithm of zero, no division by it).
std::optional<double> ReadPositive(const std::u32string& text, Dialect dialect)
{
    const std::u32string_view allowed = dialect == Dialect::Lenient ? U"0123456789.," : U"0123456789.";
    if (text.empty() || text == U"." || !OnlyOf(text, allowed) || CountOf(text, U'.') > 1 || text == U"0")
        return std::nullopt;
    const std::optional<double> value = Read(Narrow(text), dialect);
    if (!value || !(*value > 0.0))
        return std::nullopt;
    return value;
}

// The checks shared by the typed gains: "dB" suffixes dropped, then not
// empty, not a lone "-" or ".", only the allowed characters, at most one
// point and one minus, not ending with the point.
bool CleanGain(std::u32string& text, Dialect dialect)
{
    DropSuffixes(text, {U"DB", U"Db", U"dB", U"db"});
    const std::u32string_view allowed = dialect == Dialect::Lenient ? U"0123456789.,-" : U"0123456789.-";
    return !text.empty() && text != U"-" && text != U"." && OnlyOf(text, allowed) && CountOf(text, U'.') <= 1 &&
           CountOf(text, U'-') <= 1 && text.back() != U'.';
}

} // namespace

int TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

std::string FixedText(double value, int decimals, int width)
{
    std::string text = ToChars(std::isnan(value) ? std::fabs(value) : value, std::chars_format::fixed, decimals);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string ThreeDigitText(double value)
{
    if (!std::isfinite(value))
        return FixedText(value, 2);
    const std::string scientific = ToChars(value, std::chars_format::scientific, 2);
    double rounded = value;
    std::from_chars(scientific.data(), scientific.data() + scientific.size(), rounded);
    return FixedText(rounded, 2);
}

std::string ShortestText(double value)
{
    if (!std::isfinite(value))
        return ToChars(value, std::chars_format::general, 15);
    return WithoutExponent(ToChars(value + 0.0, std::chars_format::general, 15));
}

std::string FrequencyText(double hz)
{
    return hz >= 1000.0 ? FixedText(hz / 1000.0, 2, 4) + "KHz" : FixedText(hz, 1, 4) + "Hz";
}

double FreqOfPosition(int position)
{
    return 1000.0 * std::pow(kFrequencyGridStep, std::clamp(position, kFreqPositionMin, kFreqPositionMax));
}

double FreqOfPositionPow2(int position)
{
    return 1000.0 * std::pow(2.0, std::clamp(position, kFreqPositionMin, kFreqPositionMax) / 30.0);
}

double QOfPosition(int position)
{
    return QOfIndex(position);
}

int SnapFrequencyPosition(double hz, SnapStyle style)
{
    if (std::isnan(hz) || hz <= 0.0)
        return kFreqPositionMin;
    if (std::isinf(hz))
        return kFreqPositionMax;
    double x = GridOffset(hz);
    std::string text;
    switch (style) {
    case SnapStyle::TwoDecimals: text = FixedText(x, 2); break;
    case SnapStyle::ThreeDigits: text = ThreeDigitText(x); break;
    case SnapStyle::Shortest: text = ShortestText(x); break;
    }
    if (DigitAfterPoint(text) > 5) {
        // The moved offset's integer part. Written with two decimals its text
        // has that same integer part; written with 15 digits an offset a hair
        // inside a whole number (-0.9999999999999991 moved to
        // -1.9999999999999991) would round up to the next one (-2).
        x = x >= 0.0 ? x + 1.0 : x - 1.0;
        return TruncToInt(x);
    }
    return IntegerPart(text);
}

int TenthGainPosition(double db)
{
    return TruncToInt(db * 10.0);
}

int TenthGainPositionMirrored(double db)
{
    const int n = TruncToInt(std::fabs(db) * 100.0);
    const int tenths = n / 10 + (n % 10 > 5 ? 1 : 0);
    return db < 0.0 ? -tenths : tenths;
}

int HalfGainPosition(float db)
{
    return TruncToInt(static_cast<double>(db * 2.0f));
}

Entry ReadFrequencyText(std::string_view utf8, Dialect dialect)
{
    std::u32string text = Decode(utf8);
    DropSuffixes(text, {U"HZ", U"Hz", U"hZ", U"hz"});
    bool inKHz = false;
    for (char32_t k : {U'k', U'K'}) {
        if (text.find(k) != std::u32string::npos) {
            text.pop_back();
            inKHz = true;
        }
    }
    const std::optional<double> value = ReadPositive(text, dialect);
    if (!value)
        return {};
    return {true, MyPeqFreqToIndex(*value, inKHz)};
}

std::u32string DecodeUtf8(std::string_view utf8) { return Decode(utf8); }

std::optional<double> ReadPositiveText(std::string_view utf8, Dialect dialect)
{
    return ReadPositive(Decode(utf8), dialect);
}

Entry ReadQText(std::string_view utf8, Dialect dialect)
{
    const std::optional<double> value = ReadPositive(Decode(utf8), dialect);
    if (!value)
        return {};
    // Above 128 (and on leaving the field, where the text is first limited
    // to "128" and "0.4") the index ends up limited to 0..100 alike.
    return {true, std::clamp(MyPeqQToIndex(*value), 0, kQIndexMax)};
}

Entry ReadTenthGainText(std::string_view utf8)
{
    std::u32string text = Decode(utf8);
    if (!CleanGain(text, Dialect::Lenient))
        return {};
    const std::size_t point = text.find(U'.');
    if (point != std::u32string::npos && point + 2 < text.size())
        text.resize(point + 2);
    const std::optional<double> value = ReadLeading(Narrow(text));
    if (!value)
        return {};
    const double db = std::clamp(*value, -12.0, 12.0);
    return {true, TruncToInt(static_cast<double>(static_cast<float>(db * 10.0)))};
}

Entry ReadHalfGainText(std::string_view utf8, Dialect dialect)
{
    std::u32string text = Decode(utf8);
    if (!CleanGain(text, dialect))
        return {};
    std::optional<double> value;
    const std::size_t point = text.find(U'.');
    if (point == std::u32string::npos) {
        value = Read(Narrow(text), dialect);
    } else {
        const char32_t decider = text[point + 1]; // present: the text does not end with its point
        if (decider < U'0' || decider > U'9')
            return {};
        if (decider < U'5') {
            // The integer part with its sign; an empty one counts as 0.
            const std::string whole = Narrow(text.substr(0, point));
            value = (whole.empty() || whole == "-") ? std::optional<double>(0.0) : Read(whole, dialect);
        } else {
            if (decider > U'5')
                text.resize(point + 2);
            value = Read(Narrow(text), dialect);
        }
    }
    if (!value)
        return {};
    const double db = std::clamp(*value, -12.0, 12.0);
    return {true, HalfGainPosition(static_cast<float>(db))};
}

} // namespace band_text

using band_text::TruncToInt;

int MyPeqFreqToIndex(double value, bool inKHz)
{
    const double f = inKHz ? value * 1000.0 : value;
    if (std::isnan(f) || f <= 0.0)
        return 0;
    if (std::isinf(f))
        return band_text::kFreqIndexMax;
    const double a = band_text::GridOffset(f) + band_text::kFreqIndexOffset;
    int i = TruncToInt(a);
    if (a - i > 0.5)
        ++i;
    return std::clamp(i, 0, band_text::kFreqIndexMax);
}

double MyPeqIndexToFreq(int index)
{
    return 1000.0 * std::pow(kFrequencyGridStep, index - band_text::kFreqIndexOffset);
}

int MyPeqQToIndex(double q)
{
    if (std::isnan(q) || q <= 0.0)
        return 0;
    double x = std::clamp(std::log(band_text::kQTop / q) / std::log(band_text::kQStepRatio), -1e9, 1e9);
    if (band_text::DigitAfterPoint(band_text::ShortestText(x)) >= 5)
        x += 1.0;
    return 100 - std::min(TruncToInt(x), 100);
}

double MyPeqIndexToQ(std::uint8_t index)
{
    const double q = band_text::kQTop / std::pow(band_text::kQStepRatio, 100 - static_cast<int>(index));
    const std::string text = band_text::FixedText(q, 2);
    double rounded = q;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}
