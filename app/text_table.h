// The UI text tables (English and Simplified Chinese) and their look-up.
//
// A table is a list of lines, read from a UTF-8 file under resources/texts/:
//   - a key line: a key beginning "SID_" and nothing else;
//   - the text line that follows every key line: the key's text, taken whole,
//     leading and trailing blanks included;
//   - comment lines beginning "//" that head the sections; the first line of
//     each table is "//---------------------- Menu ------------------------".
// Lines end at LF, CR LF or a lone CR. The text after the last line break is
// one more line, so a file that ends with a line break has an empty last line
// (the shipped tables do). A UTF-8 byte order mark at the start is skipped.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

// Values of TfmMain::language.
inline constexpr char kLanguageEnglish[] = "English";
inline constexpr char kLanguageChineseGB[] = "ChineseGB";

// Where the two built-in tables are reached at run time (a Qt resource).
inline constexpr char kEnglishTablePath[] = ":/texts/english.txt";
inline constexpr char kSimplifiedTablePath[] = ":/texts/simplified_chinese.txt";

// One key of a table with its text and the comment line of its section.
struct LTextEntry {
    QString section;
    QString key;
    QString text;
};

class LTextTable {
public:
    LTextTable() = default;
    explicit LTextTable(QStringList lines);

    // Splits UTF-8 bytes into the table's lines as described above.
    static LTextTable FromBytes(const QByteArray& utf8);
    // Reads a file (a resource path such as kEnglishTablePath works too);
    // nothing when it cannot be opened.
    static std::optional<LTextTable> FromFile(const QString& path);

    // The look-up rule of TfmMain::LookupText: find the first line, from the
    // top, that equals the key when case is ignored (every line takes part,
    // text and comment lines too) and return the line after it. A key that no
    // line equals yields line 0, the table's first comment line. A key on the
    // last line (no line after it) and any look-up in an empty table yield an
    // empty text.
    QString LookupText(QStringView key) const;

    const QStringList& Lines() const { return lines; }
    bool IsEmpty() const { return lines.isEmpty(); }

    // Reads the table's structure: every key line with the text line after it,
    // under the latest comment line. Lines that fit none of the three kinds
    // (other than the empty last line), and a key line without a text line,
    // are described in `problems` when given.
    std::vector<LTextEntry> Entries(QStringList* problems = nullptr) const;

private:
    QStringList lines;
};

// The two tables the editor carries, loaded once from the resources.
class LTextTables {
public:
    LTextTables(LTextTable english, LTextTable simplified);

    // Loads both tables from kEnglishTablePath and kSimplifiedTablePath; a
    // table that cannot be read stays empty.
    static const LTextTables& BuiltIn();

    const LTextTable& English() const { return english; }
    const LTextTable& Simplified() const { return simplified; }

    // The table of a value of TfmMain::language: the Simplified Chinese one
    // for "ChineseGB", the English one for "English" and anything else.
    const LTextTable& ForLanguage(QStringView language) const;
    QString LookupText(QStringView language, QStringView key) const { return ForLanguage(language).LookupText(key); }

private:
    LTextTable english;
    LTextTable simplified;
};

// The preset number after the text of SID_PRESET on the main window's preset
// label: " U%02d" for a current preset of 1 or more, " F%02d" otherwise.
QString PresetNumberText(int currentPreset);

// Every key the editor looks up, each once, grouped by the first window that
// asks for it (later users in the comments). Both tables hold all of them.
inline constexpr std::array<std::string_view, 134> kLookedUpTextKeys = {
    // Main window, TfmMain::ApplyLanguage: menu items.
    "SID_FILE", "SID_OPEN", "SID_SAVE", "SID_UPLOAD", "SID_DOWNLOAD", "SID_RETRUN_FACTORY",
    "SID_EXIT",  // also the exit buttons of the setup, link, copy, name list and test-signal dialogs
    "SID_SETTING", "SID_BLOCK",
    "SID_DISCONNECT",  // Connect item while online
    "SID_CONNECT",     // Connect item while offline; caption of the connect dialog
    "SID_CONNECT_HELP", "SID_LOCK", "SID_LOCK_SETUP", "SID_SET_ID",
    "SID_IP_SCAN",  // the button rzbIpScan
    "SID_SET_NETWORK",  // also the title of the ID and address setup
    "SID_TEST_TONE",
    "SID_LINK",  // also the button rzbLink
    "SID_COPY",  // also the button rzbCopy and the copy dialog's copy buttons
    "SID_CH_NAME_LIST",  // also the title of the channel-name list
    "SID_LANGUAGE", "SID_CHINESE_SIMPLIFIED", "SID_CHINESE_TRODITIONAL", "SID_ENGLISH", "SID_HELP",
    "SID_RS232_CODE", "SID_ABOUT",
    // Main window: preset label, buttons, strips.
    "SID_PRESET",  // followed by PresetNumberText; also after a store and at a refresh
    "SID_BT_STORE", "SID_BT_RECALL",
    "SID_ONLINE", "SID_OFFLINE",  // rzbMenuLink; also after the handshake and on disconnect
    "SID_MUTE",
    "SID_PHASE_ON", "SID_PHASE_OFF",  // polarity labels; also on a polarity click and at a refresh
    // Main window: block diagram.
    "SID_BD_MATRIX", "SID_BD_GAIN", "SID_BD_GATE", "SID_BD_HPF", "SID_BD_LPF", "SID_BD_PEQ", "SID_BD_PHASE",
    "SID_BD_XOVER", "SID_BD_COMP", "SID_BD_DELAY", "SID_BD_MUTE",
    // Gate and compressor windows, ChangeLanguage.
    "SID_GATE", "SID_COMP", "SID_COMP_ATTACK", "SID_COMP_RELEASE", "SID_COMP_HOLD", "SID_COMP_THRESHOLD",
    "SID_COMP_RATIO", "SID_COMP_KNEE",
    // Output delay window, ChangeLanguage.
    "SID_OUT_DELAY", "SID_UNIT_MS", "SID_UNIT_M", "SID_UNIT_FT",
    // Input and output EQ windows, ChangeLanguage.
    "SID_IN_PEQ", "SID_OUT_PEQ", "SID_PARAM_KEY", "SID_HPF", "SID_LPF", "SID_HLP_FREQ", "SID_HLP_SLOP",
    "SID_EQ_BAND", "SID_EQ_FREQ", "SID_EQ_GAIN", "SID_EQ_BW", "SID_EQ_TYPE", "SID_EQ_BYPASS", "SID_BYPASS_EQ",
    "SID_RESET_EQ", "SID_SHOW_ALL_EQ", "SID_EQ_TYPE0", "SID_EQ_TYPE1", "SID_EQ_TYPE2", "SID_EQ_TYPE3",
    "SID_EQ_TYPE4", "SID_EQ_TYPE5", "SID_EQ_TYPE6",
    // Connect dialog.
    "SID_START_SCAN", "SID_DEMO",
    "SID_SET",  // also the set buttons of the setup, link and name list dialogs
    "SID_SCAN_USB", "SID_SCAN_NET", "SID_SCAN", "SID_NO_DEVICE", "SID_LINK_BROKEN",
    // Device ID and address setup.
    "SID_IP_ADDRESS", "SID_MANU_NETWORK", "SID_AUTO_NETWORK", "SID_INPUT_ID", "SID_NUMBER",
    "SID_ID_NUMBER_ERROR",  // information window
    // Preset dialogs.
    "SID_SAVE_PRESET", "SID_RECALL_PRESET", "SID_CANCEL", "SID_PST_NUM", "SID_NAME", "SID_PST_NAME",
    "SID_EXIT_OK",      // also the lock, unlock, channel-name, exit and information dialogs
    "SID_EXIT_CANCEL",  // also the lock, unlock, channel-name and exit dialogs
    // Progress window.
    "SID_PROCESS", "SID_UPLOAD_PARAMETER", "SID_STORE_PRESET", "SID_LOAD_PRESET", "SID_UPLOAD_PRESET",
    "SID_DOWNLOAD_PRESET",
    // Lock and unlock dialogs.
    "SID_LOCK_TITLE", "SID_LOCK_PASSWORD", "SID_UNLOCK_TITLE", "SID_UNLOCK_PASSWORD",
    // Link selection, channel copy, channel name, test signal.
    "SID_LINK_TITLE", "SID_COPY_TITLE", "SID_CH_NAME", "SID_TEST_TITLE", "SID_ANALOG_IN", "SID_WHITE_IN",
    "SID_PINK_IN", "SID_SINE_IN",
    // Exit confirmation and information window.
    "SID_INFO_TITLE", "SID_EXIT_QUIT", "SID_INFO_CON_FIRST", "SID_INFO_NO_SAVE_EXIST", "SID_INFO_ERROR_FILE",
    "SID_INFO_ERROR_UNIT", "SID_INFO_ERROR_VERSION", "SID_INFO_ERROR_DOWNLAOD",
    // EQ-reset confirmation.
    "SID_PEQRST", "SID_PEQRST_RESET", "SID_PEQRST_OK", "SID_PEQRST_CANCEL",
};

// Keys the tables hold although no window asks for them.
inline constexpr std::array<std::string_view, 16> kUnusedTextKeys = {
    "SID_SET_ID_TITLE", "SID_INFRARED_CODE", "SID_PANEL_INA", "SID_PANEL_INB", "SID_PANEL_INC", "SID_PANEL_IND",
    "SID_GAIN",         "SID_EQ_PARAM",      "SID_EQ_PARAM_TITLE", "SID_HLP_BYPASS", "SID_IN", "SID_OUT",
    "SID_DELAY_UNIT",   "SID_IN_DELAY",      "SID_INFO_ERROR_CMD", "SID_FACTORY_DEFAULT",
};
