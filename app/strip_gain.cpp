#include "strip_gain.h"

#include "ranges.h"

#include "constants.h"

#include <QStringView>

#include <array>
#include <cmath>

QString StripGainText(int position, bool withUnit)
{
    QString text;
    if (position >= 0) {
        text = QString::asprintf("+%1.1f", position * 0.1);
    } else {
        const int v = -position;
        const double db = v > 200 ? (v - 200) * 0.5 + 20 : v * 0.1;
        text = QString::asprintf("-%1.1f", db);
    }
    if (withUnit)
        text += QStringLiteral("dB");
    return text;
}

double StripGainDb(int position)
{
    if (position >= -200)
        return position * 0.1;
    return -(20 + (-position - 200) * 0.5);
}

int StripPositionOfDb(double db)
{
    if (db >= -20)
        return int(std::lround(db * 10));
    return -200 - int(std::lround((-db - 20) * 2));
}

std::optional<int> ParseStripGain(QString text)
{
    // A unit at the end: each suffix found anywhere takes two characters
    // off the end, in this order.
    for (const auto& suffix : kStripGainSuffixTexts)
        if (text.contains(QLatin1String(suffix.data(), qsizetype(suffix.size()))))
            text.chop(2);
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("."))
        return std::nullopt;
    constexpr QStringView allowed = u"0123456789.-+";
    for (const QChar c : std::as_const(text))
        if (!allowed.contains(c))
            return std::nullopt;
    if (text.count(QLatin1Char('.')) > 1 || text.count(QLatin1Char('-')) > 1)
        return std::nullopt;

    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        if (dot + 1 >= text.size())
            return std::nullopt;
        text.truncate(dot + 2); // one decimal; the rest is dropped
        bool ok = false;
        const double cut = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        if (cut < -20) {
            // Below -20 dB the fader moves in half decibels: toward zero.
            const int decimal = text.at(dot + 1).digitValue();
            if (decimal >= 0 && decimal <= 4)
                text.truncate(dot);
            else if (decimal >= 6)
                text[dot + 1] = QLatin1Char('5');
        }
    }
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt; // a sign in the wrong place, a lone plus
    if (value < -90)
        value = -60;
    else if (value > 20)
        value = 12;
    // At most one decimal is left, so the tenths are whole.
    int position = int(std::lround(value * 10));
    if (position < -200)
        position = (position + 200) / 5 - 200;
    return position;
}

QString SineFrequencyText(int index)
{
    if (index < 0 || index >= kSineFrequencyCount)
        return {};
    return QString::fromLatin1(kSineFrequencyNames[std::size_t(index)]);
}
