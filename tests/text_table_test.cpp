#include "text_table.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryFile>

#include <set>
#include <string>
#include <utility>

namespace {

const QString kMenuComment = QStringLiteral("//---------------------- Menu ------------------------");

// The length is passed explicitly because a string_view need not end in a null byte.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Builds a table straight from bytes, with no file involved; FromFile on the same bytes gives the
// same lines.
LTextTable Table(const QByteArray& utf8) { return LTextTable::FromBytes(utf8); }

// Lines 0..13 of a small table; line 4 (the text of SID_B) equals a key that
// appears later, SID_A stands twice, and the last key has no line after it.
const QByteArray kFixture = "//-- first --\n"
                            "SID_A\n"
                            "  text of A  \n"
                            "SID_B\n"
                            "SID_X\n"
                            "SID_A\n"
                            "second A\n"
                            "SID_X\n"
                            "text of X\n"
                            "sid_c\n"
                            "lower-case key\n"
                            "SID_EMPTY\n"
                            "\n"
                            "SID_LAST";

TEST(TextTableLookup, FirstLineThatEqualsTheKeyIgnoringCase)
{
    const LTextTable table = Table(kFixture);
    // Fourteen lines, not fifteen: the fixture ends without a line break, so no empty line follows
    // SID_LAST.
    ASSERT_EQ(table.Lines().size(), 14);
    const std::pair<const char*, const char*> cases[] = {
        {"SID_A", "  text of A  "},       // the first of two, blanks kept
        {"sid_a", "  text of A  "},       // case ignored
        {"Sid_A", "  text of A  "},
        {"SID_B", "SID_X"},               // a text line is returned whatever it holds
        {"SID_X", "SID_A"},               // a text line equal to the key is found first
        {"SID_C", "lower-case key"},      // the table's key line in lower case
        {"SID_EMPTY", ""},                // an empty text line
        {"SID_LAST", ""},                 // nothing after the last line
        {"", "SID_LAST"},                 // the empty line is a line like any other
        {"//-- FIRST --", "SID_A"},       // comment lines are searched too
        {"SID_MISSING", "//-- first --"}, // not found: line 0
        {"SID_A ", "//-- first --"},      // the whole line must equal the key
        {"SID_", "//-- first --"},        // a prefix is not enough
        {"text of", "//-- first --"},
    };
    // The key is printed in quotes so that an empty key or one with a trailing blank can be told
    // apart in a failure message.
    for (auto [key, text] : cases)
        EXPECT_EQ(table.LookupText(Q(key)), Q(text)) << '"' << key << '"';
}

TEST(TextTableLookup, EmptyTableYieldsEmptyText)
{
    const LTextTable table;
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.LookupText(u"SID_A"), QString());
    // Empty bytes give no lines at all, unlike a single line break, which gives two empty lines.
    EXPECT_TRUE(Table(QByteArray()).IsEmpty());
}

// Each LF, CRLF or lone CR ends one line, and a break at the end leaves an empty last line. LF
// followed by CR is not a pair, so it counts as two breaks. Leading and trailing blanks and tabs
// stay, and the bytes are read as UTF-8.
TEST(TextTableLoad, LineBreaksAndLastLine)
{
    const std::pair<QByteArray, QStringList> cases[] = {
        {"a\nb\n", {"a", "b", ""}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\rb\r", {"a", "b", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR: two breaks
        {"\n", {"", ""}},
        {"\xEF\xBB\xBF//x\n", {"//x", ""}},  // byte order mark skipped
        {"  a \t\n", {"  a \t", ""}},
        {"\xE4\xB8\xAD\xE6\x96\x87\n", {QStringLiteral(u"中文"), ""}},
    };
    for (const auto& [bytes, lines] : cases)
        EXPECT_EQ(Table(bytes).Lines(), lines) << bytes.toStdString();

    // Changing every break in the fixture to CRLF or to CR must not change a single line.
    QByteArray crlf = kFixture;
    crlf.replace("\n", "\r\n");
    QByteArray cr = kFixture;
    cr.replace("\n", "\r");
    EXPECT_EQ(Table(crlf).Lines(), Table(kFixture).Lines());
    EXPECT_EQ(Table(cr).Lines(), Table(kFixture).Lines());
    EXPECT_EQ(Table("\xEF\xBB\xBF//x\nSID_A\nA\n").LookupText(u"SID_NONE"), QStringLiteral("//x"));
}

TEST(TextTableLoad, FromFile)
{
    // A file that cannot be opened gives no table at all rather than an empty one.
    EXPECT_FALSE(LTextTable::FromFile(QStringLiteral("/nonexistent/texts.txt")).has_value());

    // QTemporaryFile keeps the file on disk after close() until the object is destroyed, so
    // FromFile can open it again by name.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(kFixture);
    file.close();
    const auto table = LTextTable::FromFile(file.fileName());
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->Lines(), Table(kFixture).Lines());
}

// A comment line starts a section, a key line in capitals is followed by its text line, and the
// line after a key is text whatever it holds, even an empty line or one starting with //. The
// empty last line left by a final break is allowed.
TEST(TextTableStructure, EntriesAndProblems)
{
    QStringList problems;
    const auto good = Table("//s1\nSID_A\n  a\n//s2\nSID_B\n\nSID_C\n// not a comment of C\n").Entries(&problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    ASSERT_EQ(good.size(), 3u);
    EXPECT_EQ(good[0].section, "//s1");
    EXPECT_EQ(good[0].key, "SID_A");
    EXPECT_EQ(good[0].text, "  a");
    EXPECT_EQ(good[1].section, "//s2");
    EXPECT_EQ(good[1].text, "");
    EXPECT_EQ(good[2].key, "SID_C");
    EXPECT_EQ(good[2].text, "// not a comment of C");

    // The expected problem counts: a key line with a trailing blank or in mixed case yields two,
    // the other faults one each.
    const std::pair<QByteArray, int> bad[] = {
        {"//s\nSID_A\na\nstray\n", 1},   // a line of no kind
        {"//s\nSID_A\na\nSID_B", 1},     // key on the last line
        {"//s\nSID_A \na\n", 2},         // blank after the key: not a key line
        {"//s\nSID_A\na\n\n", 1},        // empty line before the last
        {"//s\nSid_A\na\n", 2},          // keys are written in capitals
    };
    for (const auto& [bytes, count] : bad) {
        problems.clear();
        Table(bytes).Entries(&problems);
        EXPECT_EQ(problems.size(), count) << bytes.toStdString();
    }
}

// A blank, then F for presets 0 and -1, and U with two digits for the presets tested from 1 to 30.
TEST(TextTableStructure, PresetNumberText)
{
    const std::pair<int, const char*> cases[] = {{0, " F00"}, {1, " U01"}, {5, " U05"}, {30, " U30"}, {-1, " F-1"}};
    for (auto [preset, text] : cases)
        EXPECT_EQ(PresetNumberText(preset), QString::fromLatin1(text)) << preset;
}

// The two tables the editor ships.

struct LShippedTable {
    const char* path;
    // Refers into the object LTextTables::BuiltIn() returns; the vector holds no copy of a table.
    const LTextTable& table;
};

std::vector<LShippedTable> ShippedTables()
{
    const LTextTables& tables = LTextTables::BuiltIn();
    return {{kEnglishTablePath, tables.English()}, {kSimplifiedTablePath, tables.Simplified()}};
}

// The shipped files have no byte order mark and only LF breaks, so joining the loaded lines with
// LF must give back the file byte for byte. The empty last line means the file ends with a break.
TEST(ShippedTextTables, LoadAndRoundTrip)
{
    for (const auto& [path, table] : ShippedTables()) {
        SCOPED_TRACE(path);
        QFile file(QString::fromLatin1(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_FALSE(table.IsEmpty());
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_FALSE(bytes.contains('\r'));
        EXPECT_EQ(table.Lines().join('\n').toUtf8(), bytes);
        EXPECT_EQ(table.Lines().first(), kMenuComment);
        EXPECT_EQ(table.Lines().last(), QString());
    }
}

// Both tables must parse without problems into 150 entries with no key twice, and their section
// and key sequences must be identical.
TEST(ShippedTextTables, SameKeysInTheSameSections)
{
    std::vector<std::vector<std::pair<QString, QString>>> layouts;
    for (const auto& [path, table] : ShippedTables()) {
        SCOPED_TRACE(path);
        QStringList problems;
        const auto entries = table.Entries(&problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        EXPECT_EQ(entries.size(), 150u);
        std::set<QString> keys;
        std::vector<std::pair<QString, QString>> layout;
        for (const auto& e : entries) {
            EXPECT_TRUE(keys.insert(e.key).second) << "twice: " << e.key.toStdString();
            // Lookup takes the first equal line, so a text line earlier in the file that equals a
            // key would hide that key's entry; this catches it.
            EXPECT_EQ(table.LookupText(e.key), e.text) << "shadowed: " << e.key.toStdString();
            layout.emplace_back(e.section, e.key);
        }
        layouts.push_back(std::move(layout));
    }
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0], layouts[1]);
}

// The keys the code looks up and the keys listed as unused must not repeat or overlap, and each
// table must hold exactly their union. Every looked-up key must find a non-empty text that is not
// the menu comment.
TEST(ShippedTextTables, EveryLookedUpKeyIsInBothTables)
{
    std::set<std::string_view> listed(kLookedUpTextKeys.begin(), kLookedUpTextKeys.end());
    EXPECT_EQ(listed.size(), kLookedUpTextKeys.size()) << "a key listed twice";
    // An insert that fails means the key is in both lists.
    for (std::string_view key : kUnusedTextKeys)
        EXPECT_TRUE(listed.insert(key).second) << "looked up and unused: " << key;

    for (const auto& [path, table] : ShippedTables()) {
        SCOPED_TRACE(path);
        std::set<std::string> inTable;
        for (const auto& e : table.Entries())
            inTable.insert(e.key.toStdString());
        for (std::string_view key : kLookedUpTextKeys) {
            EXPECT_TRUE(inTable.count(std::string(key))) << key;
            const QString text = table.LookupText(Q(key));
            EXPECT_NE(text, kMenuComment) << key;
            EXPECT_FALSE(text.isEmpty()) << key;
        }
        // The tables hold exactly the looked-up keys and the unused ones.
        EXPECT_EQ(inTable, std::set<std::string>(listed.begin(), listed.end()));
    }
}

// Looks for a character in U+4E00..U+9FFF, the basic CJK ideograph block. It checks UTF-16 units
// one by one, so ideographs outside the basic plane are not seen.
bool HasChineseCharacter(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// Every English text is non-blank, and each key outside the kept list has a Simplified text that
// differs from the English one and holds a CJK ideograph.
TEST(ShippedTextTables, ChineseTextsAreTranslated)
{
    const LTextTables& tables = LTextTables::BuiltIn();
    // Keys whose texts are the same in both tables or swapped between them.
    const std::pair<const char*, std::pair<const char*, const char*>> kept[] = {
        {"SID_LANGUAGE", {"语言", "Language"}},
        {"SID_CHINESE_SIMPLIFIED", {"中文", "中文"}},
        {"SID_ENGLISH", {"English", "English"}},
        {"SID_CHINESE_TRODITIONAL", {"Troditional Chinese", "Troditional Chinese"}},
        {"SID_PANEL_INA", {"InA", "InA"}},
        {"SID_PANEL_INB", {"InB", "InB"}},
        {"SID_PANEL_INC", {"InC", "InC"}},
        {"SID_PANEL_IND", {"InD", "InD"}},
    };
    // Kept keys are skipped below. SID_LANGUAGE holds the other language's name in each table, so
    // its two texts are swapped rather than equal.
    std::set<QString> keptKeys;
    for (const auto& [key, texts] : kept) {
        keptKeys.insert(Q(key));
        EXPECT_EQ(tables.English().LookupText(Q(key)), Q(texts.first)) << key;
        EXPECT_EQ(tables.Simplified().LookupText(Q(key)), Q(texts.second)) << key;
    }
    for (const auto& e : tables.English().Entries()) {
        EXPECT_FALSE(e.text.trimmed().isEmpty()) << e.key.toStdString();
        if (keptKeys.count(e.key))
            continue;
        const QString chinese = tables.Simplified().LookupText(e.key);
        EXPECT_NE(chinese, e.text) << e.key.toStdString();
        EXPECT_TRUE(HasChineseCharacter(chinese)) << e.key.toStdString() << ": " << chinese.toStdString();
    }
}

// Texts are compared exactly as stored, so leading blanks, runs of spaces, arrows and full-width
// signs must all survive loading.
TEST(ShippedTextTables, TextsKeptWhole)
{
    const LTextTables& tables = LTextTables::BuiltIn();
    const std::pair<const char*, const char*> english[] = {
        {"SID_NAME", "    Name"},
        {"SID_INPUT_ID", " Input ID Number"},
        {"SID_PARAM_KEY", "Frequency  ( ← / → )      Q(＋/－)     Gain (  ↑ / ↓  )"},
        {"SID_INFO_ERROR_UNIT", "Unit's Type Error !!"},
        {"SID_UPLOAD_PARAMETER", "Upload parameters now , please wait..."},
        {"SID_EXIT", "Exit"},
    };
    for (auto [key, text] : english)
        EXPECT_EQ(tables.English().LookupText(Q(key)), Q(text)) << key;
    const std::pair<const char*, const char*> chinese[] = {
        {"SID_PARAM_KEY", "频率 ( ← / → )     频宽(＋/－)     增益 (  ↑ / ↓  )"},
        {"SID_HLP_FREQ", "頻率"},
        {"SID_EQ_TYPE", "類型"},
        {"SID_BYPASS_EQ", "EQ 旁路"},
        {"SID_EQ_TYPE3", "高切滤波"},
        {"SID_UNIT_FT", "英寸"},
        {"SID_OUT_PEQ", "均衡器 & 分频器"},
    };
    for (auto [key, text] : chinese)
        EXPECT_EQ(tables.Simplified().LookupText(Q(key)), Q(text)) << key;
}

// ForLanguage maps the language names to the two tables, and LookupText(language, key) follows the
// table's rules: case is ignored and a missing key gives the menu comment.
TEST(ShippedTextTables, LanguageChoiceAndMissingKeys)
{
    const LTextTables& tables = LTextTables::BuiltIn();
    EXPECT_EQ(&tables.ForLanguage(u"English"), &tables.English());
    EXPECT_EQ(&tables.ForLanguage(u"ChineseGB"), &tables.Simplified());

    for (const char* language : {kLanguageEnglish, kLanguageChineseGB}) {
        const QString lang = QString::fromLatin1(language);
        SCOPED_TRACE(language);
        EXPECT_EQ(tables.LookupText(lang, u"sid_exit"), tables.LookupText(lang, u"SID_EXIT"));
        EXPECT_EQ(tables.LookupText(lang, u"SID_NO_SUCH_KEY"), kMenuComment);
        EXPECT_EQ(tables.LookupText(lang, u"SID_CHINESE_SIMPLIFIED"), QStringLiteral(u"中文"));
        EXPECT_EQ(tables.LookupText(lang, u"SID_ENGLISH"), QStringLiteral("English"));
    }
    EXPECT_EQ(tables.LookupText(u"English", u"SID_LANGUAGE"), QStringLiteral(u"语言"));
    EXPECT_EQ(tables.LookupText(u"ChineseGB", u"SID_LANGUAGE"), QStringLiteral("Language"));
    EXPECT_NE(tables.LookupText(u"English", u"SID_EXIT"), tables.LookupText(u"ChineseGB", u"SID_EXIT"));
    // The preset label is the English SID_PRESET text followed directly by the number text, here "
    // U05".
    EXPECT_EQ(tables.LookupText(u"English", u"SID_PRESET") + PresetNumberText(5), QStringLiteral("Preset : U05"));
}

}  // namespace
