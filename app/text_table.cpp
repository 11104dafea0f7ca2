/*
 * Turns UTF-8 bytes into a list of lines and answers look-ups and structure reads over that list.
 * FromBytes drops a byte order mark and splits at each line break; FromFile only opens the file
 * and hands its bytes on. LookupText and Entries each walk the same lines, one by case-insensitive
 * match and the other by line kind. BuiltIn builds the two tables once and keeps them for the life
 * of the process, and ForLanguage picks one of them by the language value.
 */
#include "text_table.h"

#include <QFile>

#include <utility>

namespace {

// Only ASCII capitals, digits and '_' may follow, so lower case or a blank anywhere rejects the
// line; "SID_" alone passes.
bool IsKeyLine(const QString& line)
{
    if (!line.startsWith(QLatin1String("SID_")))
        return false;
    for (QChar c : line) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'))
            return false;
    }
    return true;
}

}  // namespace

LTextTable::LTextTable(QStringList lines) : lines(std::move(lines)) {}

LTextTable LTextTable::FromBytes(const QByteArray& utf8)
{
    QByteArrayView bytes(utf8);
    // The mark is dropped before the empty test, so a file holding only the mark gives an empty
    // table.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // No bytes give no lines, not one empty line, so IsEmpty holds.
    if (bytes.isEmpty())
        return LTextTable();
    const QString text = QString::fromUtf8(bytes);

    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one break: "a\r\nb" gives "a","b", while "a\r\rb" gives "a","","b".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // The rest after the last break is always added: "a\n" gives "a","".
    lines.append(text.mid(start));
    return LTextTable(std::move(lines));
}

std::optional<LTextTable> LTextTable::FromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return FromBytes(file.readAll());
}

QString LTextTable::LookupText(QStringView key) const
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (QStringView(lines.at(i)).compare(key, Qt::CaseInsensitive) == 0)
            return i + 1 < lines.size() ? lines.at(i + 1) : QString();
    }
    return lines.isEmpty() ? QString() : lines.first();
}

std::vector<LTextEntry> LTextTable::Entries(QStringList* problems) const
{
    std::vector<LTextEntry> entries;
    QString section;
    const qsizetype count = lines.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString& line = lines.at(i);
        if (line.startsWith(QLatin1String("//"))) {
            section = line;
        } else if (IsKeyLine(line)) {
            if (i + 1 < count) {
                entries.push_back({section, line, lines.at(i + 1)});
                // The text line is skipped, so a text that looks like a key is never read as one.
                ++i;
            } else if (problems) {
                problems->append(QStringLiteral("line %1: key %2 without a text line").arg(i + 1).arg(line));
            }
        } else if (!(line.isEmpty() && i == count - 1) && problems) {
            problems->append(QStringLiteral("line %1: neither key nor comment: \"%2\"").arg(i + 1).arg(line));
        }
    }
    return entries;
}

LTextTables::LTextTables(LTextTable english, LTextTable simplified)
    : english(std::move(english)), simplified(std::move(simplified))
{
}

const LTextTables& LTextTables::BuiltIn()
{
    // Built at the first call only; a file that cannot be opened leaves that table empty.
    static const LTextTables tables(
        LTextTable::FromFile(QString::fromLatin1(kEnglishTablePath)).value_or(LTextTable()),
        LTextTable::FromFile(QString::fromLatin1(kSimplifiedTablePath)).value_or(LTextTable()));
    return tables;
}

const LTextTable& LTextTables::ForLanguage(QStringView language) const
{
    return language == QLatin1String(kLanguageChineseGB) ? simplified : english;
}

QString PresetNumberText(int currentPreset)
{
    // 3 gives " U03"; 0 gives " F00".
    return QString::asprintf(currentPreset >= 1 ? " U%02d" : " F%02d", currentPreset);
}
