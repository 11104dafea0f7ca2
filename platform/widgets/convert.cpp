/*
 * Parses whole and decimal numbers by hand, so the accepted syntax and the error messages do not
 * depend on the locale. Any rejected text throws LConvertError carrying the original text.
 */
#include "convert.h"

#include <charconv>
#include <cstdint>
#include <system_error>
#include <string>

namespace {

[[noreturn]] void FailInteger(const QString& text)
{
    throw LConvertError(QStringLiteral("''%1'' is not a valid integer value").arg(text).toStdString());
}

[[noreturn]] void FailFloat(const QString& text)
{
    throw LConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

int LStrToInt(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    // The only sign allowed is a single leading one. A text that is just "+" or "-", and an empty
    // text, fail at the next check.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        FailInteger(text);
    std::int64_t value = 0;
    // The negative range reaches one further: "-2147483648" builds 2147483648, which is within the
    // limit, and negates it. "2147483648" without a sign exceeds the limit and fails.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            FailInteger(text);
        // The check after each digit keeps the value at most 21474836489, so int64 never
        // overflows. Leading zeros cost nothing.
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit)
            FailInteger(text);
    }
    return static_cast<int>(negative ? -value : value);
}

double LStrToFloat(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int digits = 0;
    int points = 0;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            ++digits;
        else if (text[i] == u'.' && points == 0)
            ++points;
        else
            FailFloat(text);
    }
    if (digits == 0)
        FailFloat(text);
    // Only ASCII digits, a sign and "." remain; from_chars reads them
    // whatever the process locale (which Qt sets from the environment).
    std::string ascii = text.toStdString();
    // from_chars rejects a leading '+', so it is dropped here. The string is not empty, because at
    // least one digit was counted.
    if (ascii.front() == '+')
        ascii.erase(0, 1);
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Out-of-range values such as a 400-digit number report an error here and fail as well.
    if (error != std::errc() || end != ascii.data() + ascii.size())
        FailFloat(text);
    return value;
}
