/*
 * Text conversions for the EQ fields. The display side formats frequencies, gains and Q through
 * band_text's fixed-point text after limiting table indexes. The reading side parses typed text
 * into a frequency index, a gain in dB or a Q index, returning nullopt for refused text. ReadGain
 * does its own checks and number reading through LeadingNumber; frequency and Q reading go through
 * band_text in its lenient dialect.
 */
#include "eq_text_rules.h"

#include "band_text_rules.h"
#include "conversions.h"
#include "filter_tables.h"
#include "ranges.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace eq_text {
namespace {

bool Contains(const std::u32string& text, std::u32string_view part) { return text.find(part) != std::u32string::npos; }

// The leading number of a text: an optional sign, then digits with at most
// one "." among them; reading stops at the first character that cannot
// continue it. No digit read gives 0.
double LeadingNumber(const std::u32string& text)
{
    // Only one leading sign is taken. "+-5" stops at the '-', has no digit and reads as 0.
    std::size_t i = 0;
    double sign = 1.0;
    if (i < text.size() && (text[i] == U'+' || text[i] == U'-'))
        sign = text[i++] == U'-' ? -1.0 : 1.0;
    std::string number;
    bool point = false;
    bool digit = false;
    // "12.5.3" reads as 12.5, because the second '.' ends the number.
    for (; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c >= U'0' && c <= U'9') {
            digit = true;
            number += char(c);
        } else if (c == U'.' && !point) {
            point = true;
            number += '.';
        } else {
            break;
        }
    }
    if (!digit)
        return 0.0;
    // ".5" becomes "0.5" before conversion.
    if (number.front() == '.')
        number.insert(0, 1, '0');
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // On an out-of-range result the value is set here from the digits: "1" followed by 400 zeros
    // gives HUGE_VAL, and "0.000…1" with 400 zeros gives 0.
    if (error == std::errc::result_out_of_range) {
        // Too long for a double: huge when a digit before the point is not
        // zero, else vanishingly small.
        const std::size_t whole = number.find('.');
        const std::string_view integer(number.data(), whole == std::string::npos ? number.size() : whole);
        value = integer.find_first_not_of('0') != std::string_view::npos ? HUGE_VAL : 0.0;
    }
    return sign * value;
}

} // namespace

std::string FrequencyText(double hz)
{
    // 1000 Hz gives "1.00K"; 977.2 Hz gives "977.2".
    return hz >= 1000.0 ? band_text::FixedText(hz * 0.001, 2) + "K" : band_text::FixedText(hz, 1);
}

// The blank is added only below 1000 Hz, so stepped texts such as " 977.2" and "1.00K" line up.
std::string SteppedFrequencyText(double hz) { return hz >= 1000.0 ? FrequencyText(hz) : " " + FrequencyText(hz); }

std::string FrequencyIndexText(int index) { return FrequencyText(IndexToFreq(ClampFreqIndex(index))); }

std::string GainText(double db)
{
    db += 0.0; // no "-0.0"
    return db >= 0.0 ? "+" + band_text::FixedText(db, 1) : band_text::FixedText(db, 1);
}

std::string GainCodeText(int code) { return GainText(CodeToGain(std::clamp(code, 0, kMaxGainCode))); }

std::string QText(double q) { return band_text::FixedText(q, 2); }

std::string QIndexText(int index) { return QText(QValueTable[std::size_t(ClampQIndex(index))]); }

std::optional<int> ReadFrequency(std::string_view utf8)
{
    // All blanks are skipped, so " 977.2", as the window writes it, reads back.
    const std::size_t first = utf8.find_first_not_of(' ');
    const band_text::Entry entry = band_text::ReadFrequencyText(
        first == std::string_view::npos ? std::string_view{} : utf8.substr(first), band_text::Dialect::Lenient);
    if (!entry.accepted)
        return std::nullopt;
    return ClampFreqIndex(entry.value);
}

std::optional<double> ReadGain(std::string_view utf8)
{
    std::u32string text = band_text::DecodeUtf8(utf8);
    // Each spelling found cuts the text's last two characters, whatever position the unit has, so
    // "-3.5dB" becomes "-3.5".
    for (std::u32string_view unit : {U"DB", U"Db", U"dB", U"db"}) {
        if (Contains(text, unit))
            text.resize(text.size() >= 2 ? text.size() - 2 : 0);
    }
    if (text.empty() || text == U"-" || text == U".")
        return std::nullopt;
    constexpr std::u32string_view kAllowed = U"0123456789.,-+";
    // ',' is allowed but ends LeadingNumber, so "1,5" reads as 1.
    if (!std::all_of(text.begin(), text.end(), [&](char32_t c) { return kAllowed.find(c) != std::u32string_view::npos; }))
        return std::nullopt;
    if (std::count(text.begin(), text.end(), U'.') > 1 || std::count(text.begin(), text.end(), U'-') > 1)
        return std::nullopt;
    const std::size_t point = text.find(U'.');
    if (point != std::u32string::npos) {
        if (point + 1 >= text.size())
            return std::nullopt;
        // "2.57" is cut to "2.5" and reads as 2.5, not 2.6.
        text.resize(point + 2); // one decimal stays, uncut by rounding
    }
    // "15" gives 12 and "-20" gives -12.
    return std::clamp(LeadingNumber(text), -12.0, 12.0);
}

std::optional<int> ReadQ(std::string_view utf8)
{
    const std::optional<double> value = band_text::ReadPositiveText(utf8, band_text::Dialect::Lenient);
    if (!value)
        return std::nullopt;
    // The index from QToIndex is held to 0..100 whatever Q was typed.
    return std::clamp(QToIndex(*value), 0, kMaxQIndex);
}

} // namespace eq_text
