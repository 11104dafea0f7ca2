/*
 * Turns the gate and compressor fields' typed texts into slider positions, and positions back into
 * texts. Each entry rule first strips unit spellings with DropUnits and checks the characters with
 * OnlyOf. It then converts through LStrToInt or LStrToFloat and clamps the result. The shown texts
 * come from the position alone, or from the ratio table.
 */
#include "dynamics_entry.h"

#include "convert.h"
#include "filter_tables.h"
#include "ranges.h"

#include <algorithm>
#include <cmath>

namespace dyn_entry {
namespace {

// Each spelling, in order, that the text holds anywhere drops the text's
// last two characters, whichever they are.
QString DropUnits(QString text, std::initializer_list<const char*> units)
{
    // Each spelling is tested on the text as already chopped, so "10ms" loses "ms" once and the
    // later spellings no longer match.
    for (const char* unit : units)
        if (text.contains(QLatin1String(unit)))
            text.chop(2);
    return text;
}

bool OnlyOf(const QString& text, const QString& allowed)
{
    // An empty text passes this check; the callers refuse empty texts before calling it.
    return std::all_of(text.begin(), text.end(), [&](QChar c) { return allowed.contains(c); });
}

} // namespace

Outcome TimeEntry(const QString& typed, int min, int max, int position, int offset)
{
    QString text = DropUnits(typed, {"ms", "Ms", "mS", "MS"});
    if (text.isEmpty() || !OnlyOf(text, QStringLiteral("0123456789.")))
        return {};
    // Clamping works on the shown number, position + offset. With offset 1 and range 0..99, "0"
    // becomes "1" and "250" becomes "100", which give positions 0 and 99.
    if (LStrToInt(text) <= min + offset)
        text = QString::number(min + offset);
    if (LStrToInt(text) >= max + offset)
        text = QString::number(max + offset);
    const int value = LStrToInt(text) - offset;
    if (value == position)
        return {};
    return {true, value};
}

std::optional<QString> CleanSignedNumber(const QString& typed)
{
    QString text = DropUnits(typed, {"dB", "DB", "db", "Db"});
    if (text.isEmpty() || text == u"-" || text == u".")
        return std::nullopt;
    if (!OnlyOf(text, QStringLiteral("0123456789.-+")) || text.count(u'.') > 1 || text.count(u'-') > 1)
        return std::nullopt;
    return text;
}

Outcome ThresholdEntry(const QString& typed, int position)
{
    const std::optional<QString> clean = CleanSignedNumber(typed);
    if (!clean)
        return {};
    QString text = *clean;
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) {
        if (point + 1 >= text.size())
            return {};
        // The first decimal decides. "-12.7" stays "-12.7" (position -25). "-12.3" becomes "-12"
        // (position -24). "-12.5" is kept as typed (position -25). In the first case any further
        // decimals are cut off.
        const QChar decider = text[point + 1];
        if (decider >= u'6' && decider <= u'9') {
            text.truncate(point + 2);
        } else if (decider >= u'0' && decider <= u'4') {
            const QString whole = text.left(point);
            text = QString::number(whole.isEmpty() || whole == u"-" || whole == u"+" ? 0 : LStrToInt(whole));
        } else if (decider != u'5') {
            LStrToInt(QString(decider)); // a sign: no number
        }
    }
    const double typedValue = LStrToFloat(text);
    if (typedValue < -90.0)
        text = QStringLiteral("-90");
    else if (typedValue > 20.0)
        text = QStringLiteral("20");
    const double value = LStrToFloat(text);
    // Positions are half-dB steps, so +20 dB is position 40 and -90 dB is position -180.
    if (value * 2.0 == double(position))
        return {};
    return {true, int(std::trunc(value * 2.0))};
}

Outcome RatioEntry(const QString& typed, int max)
{
    QString text = DropUnits(typed, {"dB", "DB", "db", "Db"});
    if (text.isEmpty() || text == u":" || text == u".")
        return {};
    if (!OnlyOf(text, QStringLiteral("0123456789:.")) || text.count(u'.') > 1 || text.count(u':') > 1)
        return {};
    if (text.contains(u':')) {
        if (!text.startsWith(u'1'))
            return {};
        text = typed.mid(2); // "1:4" reads 4, from the field's own text
    }
    const qsizetype point = text.indexOf(u'.');
    if ((point >= 0 && point + 1 >= text.size()) || text.isEmpty())
        return {};
    const double value = LStrToFloat(text);
    // The result is max + 1 when no table entry up to the table's last index or the slider's max
    // is at least the value.
    int index = max + 1;
    for (int i = 0; i <= std::min(max, kMaxRatioIndex); ++i) {
        if (CompRatioValues[std::size_t(i)] >= value) {
            index = i;
            break;
        }
    }
    return {true, index};
}

QString ThresholdText(int position)
{
    // Position -5 gives "-2.5dB", and position 0 gives "+0.0dB".
    const double db = position * 0.5;
    return (db >= 0.0 ? QStringLiteral("+") : QString()) + QString::number(db, 'f', 1) + QStringLiteral("dB");
}

QString RatioText(int index)
{
    const std::string_view text = CompRatioTexts[std::size_t(ClampRatioIndex(index))];
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString PaddedNumber(int value) { return QString::number(value).rightJustified(3, u' '); }

} // namespace dyn_entry
