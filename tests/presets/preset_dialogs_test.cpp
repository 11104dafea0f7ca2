// The preset store and recall lists and the name dialog against a recording
// main window. Clicks go through the window system, so a window that a modal
// list blocks would not get them.
#include "bitmap_button.h"
#include "edit.h"
#include "fake_preset_main.h"
#include "label.h"
#include "preset_dialogs.h"
#include "unit_control.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The two language keys of the built-in text tables; the tests switch FakePresetMain::language
// between them to make each window look its texts up again.
const QString kEnglish = QString::fromLatin1(kLanguageEnglish);
const QString kChinese = QString::fromLatin1(kLanguageChineseGB);

// The three windows as the application creates them.
struct Windows {
    // Declared first, so it is built before the three windows that take it by reference and
    // destroyed after them; members are built in declaration order and destroyed in reverse.
    FakePresetMain main;
    TfmRecallPreset recall{main};
    TfmStorePreset store{main};
    // The name dialog takes both lists, so it must come after them in this struct.
    TfmStoreName name{main, recall, store};

    // This body runs before any member's destructor, so each window is hidden while all three
    // still exist, the name dialog before the lists it may be shown over.
    ~Windows()
    {
        name.hide();
        store.hide();
        recall.hide();
    }
};

// Builds a row as Strings() returns it: five blanks, the number, '=', two blanks, then the name,
// e.g. Row("U01", "Default Preset") gives "     U01=  Default Preset", 5 + 3 + 1 + 2 + 14 = 25
// characters.
QString Row(const char* number, const char* name14)
{
    return QStringLiteral("     %1=  %2").arg(QString::fromLatin1(number), QString::fromLatin1(name14));
}

// The store list has U01 to U30 (30 rows); the recall list has F00 before them (31 rows).
QStringList DefaultRows(bool withFactory)
{
    QStringList rows;
    if (withFactory)
        rows.append(Row("F00", "Default Preset"));
    for (int i = 1; i <= 30; ++i)
        rows.append(Row(QStringLiteral("U%1").arg(i, 2, 10, QChar('0')).toLatin1().constData(), "Default Preset"));
    return rows;
}

// A left click at `local` of `widget`, delivered through its top-level
// window as the window system would deliver it.
void ClickAt(QWidget* widget, QPoint local)
{
    // The position must be in the top-level window's coordinates, because the click goes to that
    // window's QWindow rather than straight to the widget.
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, local));
}

void Click(QWidget* widget)
{
    // Clicks the middle of the widget's own rectangle.
    ClickAt(widget, widget->rect().center());
}

// Clicks grid row `gridRow` (1 = the first preset) of a list.
void ClickRow(LPresetListForm& list, int gridRow)
{
    // Column 1 is the name column, and grid row 1 is table row 0.
    LPresetListView* view = list.vledPresetName;
    QTableWidgetItem* item = view->item(gridRow - 1, 1);
    // An ASSERT leaves only this helper; the calling test goes on after the failure is recorded.
    ASSERT_NE(item, nullptr) << gridRow;
    // Scrolling first makes visualItemRect give a point inside the viewport, also for the last
    // rows.
    view->scrollToItem(item);
    // The click goes to the viewport, since the table view gets its mouse events there.
    ClickAt(view->viewport(), view->visualItemRect(item).center());
}

// Replaces the field's text as a user would: select all, delete, then one
// key press for each character (also those no key of the keyboard has; a
// surrogate pair comes as one press).
void Type(LEdit* edit, const QString& text)
{
    // Emptying the field first makes each case start from nothing, whatever the dialog had put in
    // it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate with a unit after it is sent together with it as one two-unit string,
        // e.g. a character outside the BMP is one press of length 2; a high surrogate in the last
        // place goes alone.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        // Steps over the low surrogate that went with the press.
        i += length - 1;
        // Only the event's text carries the character; the key code is Key_unknown, so characters
        // that no key has come through as well.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(edit, &release);
    }
}

// Shows `list` modally, runs `steps` inside its loop and returns when the
// list has closed. A list that `steps` leaves open is closed (and, unless
// allowed, reported).
void RunModal(LForm& list, const std::function<void()>& steps, bool mayStayOpen = false)
{
    // Tells a timer that never fired apart from steps that ran and left the list closed.
    bool ran = false;
    // A zero-delay timer fires only once ShowModal's event loop runs, so steps run while the list
    // is modal and its clicks meet the modal blocking; &list as the context drops the call if the
    // list is destroyed first.
    QTimer::singleShot(0, &list, [&] {
        ran = true;
        steps();
        if (list.isVisible()) {
            EXPECT_TRUE(mayStayOpen) << "the list is still open";
            // Hiding the list lets ShowModal return; without it the test would not get past
            // ShowModal.
            list.Hide();
        }
    });
    list.ShowModal();
    // Only after ShowModal has returned can the list be checked as closed.
    EXPECT_TRUE(ran);
    EXPECT_FALSE(list.isVisible());
}

std::string Name14(const char* text)
{
    // Pads with blanks or cuts to exactly 14 bytes, e.g. "Live" becomes "Live" followed by 10
    // blanks.
    std::string name(text);
    name.resize(14, ' ');
    return name;
}

// ---- The lists ------------------------------------------------------------------------

TEST(PresetLists, StartWithDefaultPresetRowsEachFollowedByCrLf)
{
    Windows w;
    struct Case {
        const char* what;
        LPresetListForm& list;
        QStringList rows;
    };
    // The store list has no F00 row; the recall list starts with it.
    const Case cases[] = {
        {"store", w.store, DefaultRows(false)},
        {"recall", w.recall, DefaultRows(true)},
    };
    for (const Case& c : cases) {
        const LPresetListView* view = c.list.vledPresetName;
        EXPECT_EQ(view->Strings(), c.rows) << c.what;
        // CR LF follows every row, the last one too.
        EXPECT_EQ(view->Text(), c.rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")) << c.what;
        // 25 characters of a row plus 2 for CR LF: 27 per row, so 30 × 27 = 810 for the store list
        // and 31 × 27 = 837 for the recall list.
        EXPECT_EQ(view->Text().size(), 27 * c.rows.size()) << c.what;
        EXPECT_EQ(view->rowCount(), c.rows.size()) << c.what;
        // Each row shows its number and its name.
        EXPECT_EQ(view->item(0, 0)->text(), c.rows[0].left(8)) << c.what;
        // Column 1 starts at index 9, past '=' at index 8, so it keeps the two blanks before the
        // name: "  Default Preset".
        EXPECT_EQ(view->item(0, 1)->text(), c.rows[0].mid(9)) << c.what;
    }
    EXPECT_EQ(w.store.vledPresetName->Strings().first(), QStringLiteral("     U01=  Default Preset"));
    EXPECT_EQ(w.recall.vledPresetName->Strings().first(), QStringLiteral("     F00=  Default Preset"));
    EXPECT_EQ(w.recall.vledPresetName->Strings().last(), QStringLiteral("     U30=  Default Preset"));
}

TEST(PresetLists, SetPresetRowReplacesTheNameOfThatRowOnly)
{
    struct Case {
        bool store;
        int row;
        std::string name;
        const char* shown; // nullptr: the list stays as it was
    };
    // Store rows are 0 to 29; recall row 0 is F00 and its presets are rows 1 to 30. A row outside
    // these, and recall row 0, leaves the list unchanged.
    const Case cases[] = {
        {true, 0, Name14("Live"), "Live          "},
        {true, 29, "Exactly14Chars", "Exactly14Chars"},
        {true, 3, "Short", "Short         "},               // padded
        {true, 7, "FifteenCharName", "FifteenCharNam"},      // cut
        {true, 8, Name14("\xCF\xD6\xB3\xA1"), "\xe7\x8e\xb0\xe5\x9c\xba            "}, // GBK, 2 characters
        {true, 9, Name14("\xFFLive"), "\xef\xbf\xbdLive         "}, // no GBK: U+FFFD
        {true, -1, Name14("X"), nullptr},
        {true, 30, Name14("X"), nullptr},
        {false, 1, Name14("Band"), "Band          "},
        {false, 30, Name14("Last"), "Last          "},
        {false, 0, Name14("Factory"), nullptr}, // F00 keeps its name
        {false, 31, Name14("X"), nullptr},
    };
    for (const Case& c : cases) {
        // Fresh windows for each case, so an earlier case's name cannot show up in a later one.
        Windows w;
        LPresetListForm& list = c.store ? static_cast<LPresetListForm&>(w.store) : w.recall;
        QStringList expected = list.vledPresetName->Strings();
        if (c.shown)
            expected[c.row] = expected[c.row].left(11) + QString::fromUtf8(c.shown);
        if (c.store)
            w.store.SetPresetRow(c.row, c.name);
        else
            w.recall.SetPresetRow(c.row, c.name);
        EXPECT_EQ(list.vledPresetName->Strings(), expected) << c.store << " row " << c.row;
        if (c.shown) {
            // 25 = 11 + 14: the name always takes 14 characters, however many bytes encode them.
            EXPECT_EQ(list.vledPresetName->Strings()[c.row].size(), 25);
            EXPECT_EQ(list.RowName(c.row), QString::fromUtf8(c.shown));
            EXPECT_EQ(list.vledPresetName->item(c.row, 1)->text(), QStringLiteral("  ") + QString::fromUtf8(c.shown));
            // RowBytes holds the bytes as given, cut to 14 but not padded ("Short" stays 5 bytes),
            // even where the row shows U+FFFD in their place.
            EXPECT_EQ(list.RowBytes(c.row), c.name.substr(0, 14)) << c.store << " row " << c.row;
        }
    }
}

TEST(PresetLists, PresetNameGoesIntoBothLists)
{
    struct Case {
        int preset;
        bool changes;
    };
    // Preset numbers count from 0: preset 0 is store row 0 and recall row 1, after F00; -1 and 30
    // lie outside and change neither list.
    const Case cases[] = {{0, true}, {4, true}, {29, true}, {-1, false}, {30, false}};
    for (const Case& c : cases) {
        Windows w;
        QStringList store = w.store.vledPresetName->Strings();
        QStringList recall = w.recall.vledPresetName->Strings();
        if (c.changes) {
            // The store row index equals the preset number.
            store[c.preset] = store[c.preset].left(11) + QStringLiteral("Mix 2         ");
            // The recall row is one further down because of F00.
            recall[c.preset + 1] = recall[c.preset + 1].left(11) + QStringLiteral("Mix 2         ");
        }
        ShowPresetNameInLists(w.recall, w.store, c.preset, Name14("Mix 2"));
        EXPECT_EQ(w.store.vledPresetName->Strings(), store) << c.preset;
        EXPECT_EQ(w.recall.vledPresetName->Strings(), recall) << c.preset;
    }
}

// The model names the presets through its host, which the main window
// forwards to both lists.
class ListsHost : public LUnitHost {
public:
    explicit ListsHost(Windows& w) : w_(w) {}
    // Only ShowPresetName matters here; the other members give fixed answers or do nothing.
    bool IsRefreshing() const override { return false; }
    std::uint8_t GetDeviceId() const override { return 1; }
    void SendCommand(const LCmd&, bool, int) override {}
    void ShowPresetName(int preset, const std::string& name) override
    {
        ShowPresetNameInLists(w_.recall, w_.store, preset, name);
    }

private:
    Windows& w_;
};

TEST(PresetLists, NamesReadFromTheProcessorShowWithBlanksForZeroBytes)
{
    Windows w;
    ListsHost host(w);
    LUnitControl model(&host);
    const std::vector<std::uint8_t> reply = {4, 'L', 'i', 'v', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The row it lands on is U05, recall row 5 and store row 4; the ten zero bytes after "Live"
    // show as blanks.
    ASSERT_TRUE(model.SetPresetListName(5, reply));
    EXPECT_EQ(w.recall.vledPresetName->Strings()[5], QStringLiteral("     U05=  Live          "));
    EXPECT_EQ(w.store.vledPresetName->Strings()[4], QStringLiteral("     U05=  Live          "));

    // Clearing goes through the same host call and puts every row of both lists back to its
    // default.
    model.ClearPresetNames();
    EXPECT_EQ(w.store.vledPresetName->Strings(), DefaultRows(false));
    EXPECT_EQ(w.recall.vledPresetName->Strings(), DefaultRows(true));
}

// ---- Texts ----------------------------------------------------------------------------

TEST(PresetDialogs, EachWindowLooksUpItsTextsWhenShown)
{
    Windows w;
    struct Case {
        const char* what;
        LForm& form;
        std::function<QString()> actual;
        const char* key;
    };
    // Returns a lambda that reads the header when called, after Show, not when the case table is
    // built.
    auto header = [](LPresetListForm& list, int column) {
        return [&list, column] { return list.vledPresetName->horizontalHeaderItem(column)->text(); };
    };
    const Case cases[] = {
        {"store caption", w.store, [&] { return w.store.windowTitle(); }, "SID_SAVE_PRESET"},
        {"store label", w.store, [&] { return w.store.lPresetSelect->text(); }, "SID_SAVE_PRESET"},
        {"store cancel", w.store, [&] { return w.store.bnCancel->text(); }, "SID_CANCEL"},
        {"store number", w.store, header(w.store, 0), "SID_PST_NUM"},
        {"store name", w.store, header(w.store, 1), "SID_NAME"},
        {"recall caption", w.recall, [&] { return w.recall.windowTitle(); }, "SID_RECALL_PRESET"},
        {"recall label", w.recall, [&] { return w.recall.lPresetSelect->text(); }, "SID_RECALL_PRESET"},
        {"recall cancel", w.recall, [&] { return w.recall.bnCancel->text(); }, "SID_CANCEL"},
        {"recall number", w.recall, header(w.recall, 0), "SID_PST_NUM"},
        {"recall name", w.recall, header(w.recall, 1), "SID_NAME"},
        {"name caption", w.name, [&] { return w.name.windowTitle(); }, "SID_PST_NAME"},
        {"name label", w.name, [&] { return w.name.lblPresetName->text(); }, "SID_PST_NAME"},
        {"name ok", w.name, [&] { return w.name.btnOK->text(); }, "SID_EXIT_OK"},
        {"name cancel", w.name, [&] { return w.name.bnCancel->text(); }, "SID_EXIT_CANCEL"},
    };
    // Each window is shown once per language; its texts are looked up at Show, so changing the
    // language between shows changes them.
    for (const QString& language : {kEnglish, kChinese}) {
        w.main.language = language;
        for (const Case& c : cases) {
            c.form.Show();
            EXPECT_EQ(c.actual(), LTextTables::BuiltIn().LookupText(language, QString::fromLatin1(c.key)))
                << c.what << " " << language.toStdString();
            // Hidden again so that the next Show looks the texts up again.
            c.form.Hide();
        }
    }
    // The English texts, and the Chinese table really differs.
    w.main.language = kEnglish;
    // The label is set to the English text, so the Chinese check below proves that Show rewrote it
    // rather than left it.
    w.store.lPresetSelect->setText(QStringLiteral("Store Preset"));
    w.store.Show();
    EXPECT_EQ(w.store.windowTitle(), QStringLiteral("Store Preset"));
    // The English name header has four leading blanks.
    EXPECT_EQ(w.store.vledPresetName->horizontalHeaderItem(1)->text(), QStringLiteral("    Name"));
    w.store.Hide();
    w.main.language = kChinese;
    w.store.Show();
    EXPECT_NE(w.store.lPresetSelect->text(), QStringLiteral("Store Preset"));
    EXPECT_FALSE(w.store.lPresetSelect->text().isEmpty());
}

TEST(PresetDialogs, NameDialogStartsWithItsFormTexts)
{
    Windows w;
    // Before any row is picked, the dialog holds F00 and the default name.
    EXPECT_EQ(w.name.lTitle->text(), QStringLiteral("F00 : "));
    EXPECT_EQ(w.name.edName->text(), QStringLiteral("Default Preset"));
}

// ---- Picking a row ---------------------------------------------------------------------

TEST(PresetDialogs, PickingARowFillsTheNameDialogAndShowsItOverTheList)
{
    struct Case {
        bool storeList;
        int gridRow;
        const char* rowName; // given to the row's preset first; nullptr keeps the default
        const char* title;
        int presetIndex;
        const char* shown;
    };
    // Store grid row g shows preset g - 1 and recall grid row g shows preset g - 2, while the
    // dialog's presetIndex is g - 1 for both lists, e.g. recall row 6 is U05 with index 5.
    const Case cases[] = {
        {true, 1, nullptr, "U01 : ", 0, "Default Preset"},
        {true, 30, "Live          ", "U30 : ", 29, "Live"},
        {true, 12, "  Lead Vox \r  ", "U12 : ", 11, "  Lead Vox"}, // trailing blanks and CR go
        {false, 1, nullptr, "F00 : ", 0, "Default Preset"},
        {false, 6, "Band A        ", "U05 : ", 5, "Band A"},
        {false, 31, nullptr, "U30 : ", 30, "Default Preset"},
    };
    for (const Case& c : cases) {
        Windows w;
        LPresetListForm& list = c.storeList ? static_cast<LPresetListForm&>(w.store) : w.recall;
        if (c.rowName)
            ShowPresetNameInLists(w.recall, w.store, c.storeList ? c.gridRow - 1 : c.gridRow - 2, c.rowName);
        list.Show();
        ClickRow(list, c.gridRow);

        const std::string at = std::string(c.storeList ? "store row " : "recall row ") + std::to_string(c.gridRow);
        ASSERT_TRUE(w.name.isVisible()) << at;
        EXPECT_TRUE(list.isVisible()) << at;
        // The dialog is owned by, and transient for, the list it was picked from, so it stays over
        // that list.
        EXPECT_EQ(w.name.Owner(), &list) << at;
        ASSERT_NE(w.name.windowHandle(), nullptr);
        EXPECT_EQ(w.name.windowHandle()->transientParent(), list.windowHandle()) << at;
        EXPECT_EQ(w.name.lTitle->text(), QString::fromLatin1(c.title)) << at;
        EXPECT_EQ(w.name.presetIndex, c.presetIndex) << at;
        EXPECT_EQ(w.name.storeMode, c.storeList) << at;
        EXPECT_EQ(w.name.edName->text(), QString::fromLatin1(c.shown)) << at;
        // The name can be edited only when storing; for a recall it is shown disabled.
        EXPECT_EQ(w.name.edName->isEnabled(), c.storeList) << at;
        if (c.storeList) {
            // The whole name is selected, so typing replaces it.
            EXPECT_EQ(w.name.edName->selectedText(), QString::fromLatin1(c.shown)) << at;
        }
        // Picking a row sends nothing; only OK calls the main window.
        EXPECT_TRUE(w.main.calls.empty()) << at;
    }
}

TEST(PresetDialogs, EnterOrSpaceOnTheCurrentRowPicksItArrowsOnlyMove)
{
    struct Case {
        bool storeList;
        Qt::Key key;
        const char* title;
    };
    const Case cases[] = {{true, Qt::Key_Return, "U05 : "}, {false, Qt::Key_Space, "U04 : "}};
    for (const Case& c : cases) {
        Windows w;
        LPresetListForm& list = c.storeList ? static_cast<LPresetListForm&>(w.store) : w.recall;
        list.Show();
        LPresetListView* view = list.vledPresetName;
        view->setFocus();
        // Row 3 with Down moves to row 4, U05 in the store list and U04 in the recall list;
        // presetIndex is 4 in both.
        view->setCurrentCell(3, 0);
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_EQ(view->currentRow(), 4);
        // Moving alone must not open the dialog.
        EXPECT_FALSE(w.name.isVisible());
        QTest::keyClick(view, c.key);
        ASSERT_TRUE(w.name.isVisible()) << c.title;
        EXPECT_EQ(w.name.lTitle->text(), QString::fromLatin1(c.title));
        EXPECT_EQ(w.name.presetIndex, 4);
    }
}

// ---- OK ---------------------------------------------------------------------------------

TEST(PresetDialogs, StoreSendsThePaddedNameAndBothListsTakeItOnlineOrOffline)
{
    for (bool connected : {true, false}) {
        Windows w;
        w.main.connected = connected;
        struct AtCall {
            bool storeVisible, nameVisible;
            QString recallRow;
        };
        // Records the state of the windows at the moment the main window is called, to prove the
        // order: both windows close, the store runs, then the lists take the name.
        std::vector<AtCall> atCall;
        w.main.onCall = [&](const FakePresetMain::Call&) {
            // Recall row 5 is U05, the row being stored.
            atCall.push_back({w.store.isVisible(), w.name.isVisible(), w.recall.vledPresetName->Strings()[5]});
        };
        RunModal(w.store, [&] {
            // Grid row 5 is store index 4 (U05).
            ClickRow(w.store, 5);
            ASSERT_TRUE(w.name.isVisible());
            EXPECT_EQ(w.name.lTitle->text(), QStringLiteral("U05 : "));
            Type(w.name.edName, QStringLiteral("Live"));
            Click(w.name.btnOK);
        });

        // List index 4, with the name padded with blanks to 14 bytes.
        const std::vector<FakePresetMain::Call> expected = {{true, 4, "Live          "}};
        EXPECT_EQ(w.main.calls, expected) << connected;
        ASSERT_EQ(atCall.size(), 1u);
        // Both windows are gone before the store starts; the lists change after it.
        EXPECT_FALSE(atCall[0].storeVisible);
        EXPECT_FALSE(atCall[0].nameVisible);
        EXPECT_EQ(atCall[0].recallRow, QStringLiteral("     U05=  Default Preset"));
        EXPECT_EQ(w.recall.vledPresetName->Strings()[5], QStringLiteral("     U05=  Live          "));
        EXPECT_EQ(w.store.vledPresetName->Strings()[4], QStringLiteral("     U05=  Live          "));
        // After OK the field holds the name as it was sent, with its padding.
        EXPECT_EQ(w.name.edName->text(), QStringLiteral("Live          "));
        EXPECT_FALSE(w.name.isVisible());
    }
}

TEST(PresetDialogs, RecallShowsTheNameDisabledAndRecallsThePresetNumber)
{
    struct Case {
        int gridRow;
        bool connected;
        int preset;
    };
    // Recall grid row 1 is F00 (preset 0) and grid row 31 is U30 (preset 30).
    const Case cases[] = {{1, true, 0}, {31, true, 30}, {6, false, 5}};
    for (const Case& c : cases) {
        Windows w;
        w.main.connected = c.connected;
        const QString storeText = w.store.vledPresetName->Text();
        const QString recallText = w.recall.vledPresetName->Text();
        bool windowsGoneAtCall = false;
        w.main.onCall = [&](const FakePresetMain::Call&) {
            // True only if both windows were already hidden when the recall ran.
            windowsGoneAtCall = !w.recall.isVisible() && !w.name.isVisible();
        };
        RunModal(w.recall, [&] {
            ClickRow(w.recall, c.gridRow);
            ASSERT_TRUE(w.name.isVisible());
            EXPECT_FALSE(w.name.edName->isEnabled());
            EXPECT_EQ(w.name.edName->text(), QStringLiteral("Default Preset"));
            Click(w.name.btnOK);
        });
        const std::vector<FakePresetMain::Call> expected = {{false, c.preset, {}}};
        EXPECT_EQ(w.main.calls, expected) << c.gridRow;
        EXPECT_TRUE(windowsGoneAtCall) << c.gridRow;
        EXPECT_FALSE(w.name.isVisible());
        // A recall changes neither list.
        EXPECT_EQ(w.store.vledPresetName->Text(), storeText);
        EXPECT_EQ(w.recall.vledPresetName->Text(), recallText);
    }
}

// The field takes 14 bytes of GBK: 14 ASCII or 7 Chinese characters.
TEST(PresetDialogs, NameTakesFourteenBytesAndTravelsAsPaddedGbk)
{
    struct Case {
        const char* typed; // UTF-8
        const char* kept;  // UTF-8, what the field holds
        std::string sent;
        const char* back = nullptr; // UTF-8, what it shows after OK when not `kept`
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN"},   // exactly 14: unchanged
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN"}, // no 15th byte
        {"Live", "Live", Name14("Live")},
        {"", "", Name14("")},
        {"  Lead", "  Lead", Name14("  Lead")},
        {"\xe8\x88\x9e\xe5\x8f\xb0" "A", "\xe8\x88\x9e\xe5\x8f\xb0" "A", Name14("\xCE\xE8\xCC\xA8" "A")}, // Chinese
        {"\xe8\x88\x9e\xe5\x8f\xb0\xe8\x88\x9e\xe5\x8f\xb0\xe8\x88\x9e\xe5\x8f\xb0\xe8\x88\x9e\xe5\x8f\xb0", // eight
         "\xe8\x88\x9e\xe5\x8f\xb0\xe8\x88\x9e\xe5\x8f\xb0\xe8\x88\x9e\xe5\x8f\xb0\xe8\x88\x9e",             // seven kept
         "\xCE\xE8\xCC\xA8\xCE\xE8\xCC\xA8\xCE\xE8\xCC\xA8\xCE\xE8"},
        {"Main shows \xe7\x8e\xb0\xe5\x9c\xba", "Main shows \xe7\x8e\xb0", "Main shows \xCF\xD6 "}, // 15th byte
        {"B\xc3\xbchne", "B\xc3\xbchne", Name14("B\xA8\xB9hne")}, // u umlaut is in GBK (pinyin)
        {"\xc3\x84\xf0\x9f\x8e\xb8x", "\xc3\x84\xf0\x9f\x8e\xb8x", Name14("??x"), "??x"}, // outside GBK; a pair is one
    };
    // What the field shows after OK: the kept text and the blanks that pad it.
    auto shownAfter = [](const Case& c) {
        // Counts the trailing blanks of what was sent; an all-blank name counts all of them, e.g.
        // "Live" plus 10 blanks gives last = 3, so 14 - 1 - 3 = 10 blanks.
        const std::size_t last = c.sent.find_last_not_of(' ');
        const std::size_t blanks = last == std::string::npos ? c.sent.size() : c.sent.size() - 1 - last;
        return QString::fromUtf8(c.back ? c.back : c.kept) + QString(qsizetype(blanks), QChar(' '));
    };
    // One set of windows for all cases, offline; each case picks the same row again.
    Windows w;
    w.main.connected = false;
    for (const Case& c : cases) {
        // Only this case's store is checked.
        w.main.calls.clear();
        w.store.Show();
        // Grid row 9 is store index 8; it is U09, which is recall row 9.
        ClickRow(w.store, 9);
        Type(w.name.edName, QString::fromUtf8(c.typed));
        EXPECT_EQ(w.name.edName->text(), QString::fromUtf8(c.kept)) << c.typed;
        Click(w.name.btnOK);

        ASSERT_EQ(w.main.calls.size(), 1u) << c.typed;
        EXPECT_EQ(w.main.calls[0].index, 8);
        EXPECT_EQ(w.main.calls[0].name, c.sent) << c.typed;
        const QString shown = shownAfter(c);
        EXPECT_EQ(w.name.edName->text(), shown) << c.typed;
        // A row's name is 14 characters, however many bytes they are.
        EXPECT_EQ(w.store.RowName(8), shown.leftJustified(14)) << c.typed;
        EXPECT_EQ(w.recall.RowName(9), shown.leftJustified(14)) << c.typed;
    }
}

// A name the list shows from the processor's bytes is stored back byte for
// byte when OK leaves it as it shows, also bytes that are no GBK character
// (they show as U+FFFD); edited, a mark becomes '?'.
TEST(PresetDialogs, ANameLeftAsShownKeepsItsBytes)
{
    // The replacement character, which the field shows for bytes that decode to no GBK character.
    const QChar mark(0xFFFD);
    struct Case {
        const char* what;
        std::string read;
        QString shown;  // in the field, without the padding blanks
        QString edited; // typed over it; empty: OK at once
        std::string sent;
    };
    const Case cases[] = {
        {"Chinese", Name14("\xCF\xD6\xB3\xA1"), QString::fromUtf8("\xe7\x8e\xb0\xe5\x9c\xba"), {},
         Name14("\xCF\xD6\xB3\xA1")},
        {"bytes that are no GBK", Name14("\xFFLive\xD6"), mark + QStringLiteral("Live") + mark, {},
         Name14("\xFFLive\xD6")},
        {"a lead byte in the last place", "ABCDEFGHIJKLM\xD6", QStringLiteral("ABCDEFGHIJKLM") + mark, {},
         "ABCDEFGHIJKLM\xD6"},
        {"edited", Name14("\xFFLive"), mark + QStringLiteral("Live"), mark + QStringLiteral("Live!"), Name14("?Live!")},
    };
    for (const Case& c : cases) {
        Windows w;
        w.main.connected = false;
        // The same bytes go into the U09 row of both lists, store row 8 and recall row 9.
        w.store.SetPresetRow(8, c.read);
        w.recall.SetPresetRow(9, c.read);
        w.store.Show();
        ClickRow(w.store, 9);
        EXPECT_EQ(w.name.edName->text(), c.shown) << c.what;
        // An empty edit means OK at once, so the field keeps the text the list showed.
        if (!c.edited.isEmpty())
            Type(w.name.edName, c.edited);
        Click(w.name.btnOK);
        ASSERT_EQ(w.main.calls.size(), 1u) << c.what;
        EXPECT_EQ(w.main.calls[0].name, c.sent) << c.what;
        // Both lists take the bytes that were sent, not the text that was shown.
        EXPECT_EQ(w.store.RowBytes(8), c.sent) << c.what;
        EXPECT_EQ(w.recall.RowBytes(9), c.sent) << c.what;
    }
}

TEST(PresetDialogs, EnterActsAsOkOrAsTheFocusedButton)
{
    struct Case {
        const char* what;
        bool storeList;
        bool focusCancel; // Enter on the Cancel button
        bool called;
    };
    const Case cases[] = {
        {"store, Enter in the field", true, false, true},
        {"recall, Enter on the dialog", false, false, true},
        {"recall, Enter on Cancel", false, true, false},
    };
    for (const Case& c : cases) {
        Windows w;
        LPresetListForm& list = c.storeList ? static_cast<LPresetListForm&>(w.store) : w.recall;
        list.Show();
        // Grid row 3 is index 2 in both lists: U03 for the store, U02 for the recall.
        ClickRow(list, 3);
        QWidget* target = w.name.edName;
        if (c.storeList) {
            Type(w.name.edName, QStringLiteral("Mix"));
        } else {
            // The field is disabled for a recall, so Enter goes to a focused button.
            target = c.focusCancel ? static_cast<QWidget*>(w.name.bnCancel) : w.name.btnOK;
            target->setFocus();
        }
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_FALSE(w.name.isVisible()) << c.what;
        // The list closes only when OK went through; after Cancel it stays open for another
        // choice.
        EXPECT_EQ(list.isVisible(), !c.called) << c.what;
        ASSERT_EQ(w.main.calls.size(), c.called ? 1u : 0u) << c.what;
        if (c.called) {
            const FakePresetMain::Call expected =
                c.storeList ? FakePresetMain::Call{true, 2, Name14("Mix")} : FakePresetMain::Call{false, 2, {}};
            EXPECT_EQ(w.main.calls[0], expected) << c.what;
        }
    }
}

// ---- Cancel -----------------------------------------------------------------------------

TEST(PresetDialogs, CancelOfTheNameDialogKeepsTheListCancelOfTheListClosesBoth)
{
    struct Case {
        const char* what;
        bool escape; // Escape instead of the Cancel buttons
    };
    const Case cases[] = {{"buttons", false}, {"escape", true}};
    for (const Case& c : cases) {
        Windows w;
        const QString storeText = w.store.vledPresetName->Text();
        RunModal(w.store, [&] {
            ClickRow(w.store, 3);
            ASSERT_TRUE(w.name.isVisible());
            Type(w.name.edName, QStringLiteral("Dropped"));
            if (c.escape)
                QTest::keyClick(w.name.edName, Qt::Key_Escape);
            else
                Click(w.name.bnCancel);
            // Cancelling the dialog, by either way, leaves the list open.
            EXPECT_FALSE(w.name.isVisible()) << c.what;
            EXPECT_TRUE(w.store.isVisible()) << c.what;

            // Another choice from the same list.
            ClickRow(w.store, 7);
            ASSERT_TRUE(w.name.isVisible());
            EXPECT_EQ(w.name.lTitle->text(), QStringLiteral("U07 : "));
            EXPECT_EQ(w.name.edName->text(), QStringLiteral("Default Preset"));

            if (c.escape)
                QTest::keyClick(w.store.vledPresetName, Qt::Key_Escape);
            else
                Click(w.store.bnCancel);
            EXPECT_FALSE(w.store.isVisible()) << c.what;
            EXPECT_FALSE(w.name.isVisible()) << c.what;
        });
        // Nothing was sent, and the list rows are as they were before.
        EXPECT_TRUE(w.main.calls.empty()) << c.what;
        EXPECT_EQ(w.store.vledPresetName->Text(), storeText) << c.what;
    }
}

TEST(PresetDialogs, ClosingTheOtherListLeavesTheNameDialogOpen)
{
    Windows w;
    w.store.Show();
    ClickRow(w.store, 2);
    ASSERT_TRUE(w.name.isVisible());
    // The recall list opens and closes while the dialog still belongs to the store list.
    w.recall.Show();
    w.recall.Close();
    EXPECT_TRUE(w.name.isVisible());
    EXPECT_EQ(w.name.Owner(), &w.store);

    // Picked from the recall list, the dialog moves over to it.
    w.recall.Show();
    // Grid row 1 of the recall list is F00; picking it moves the dialog over to the recall list.
    ClickRow(w.recall, 1);
    EXPECT_EQ(w.name.Owner(), &w.recall);
    EXPECT_EQ(w.name.windowHandle()->transientParent(), w.recall.windowHandle());
    EXPECT_FALSE(w.name.edName->isEnabled());
    // The store list no longer owns the dialog, so closing it leaves the dialog open.
    w.store.Close();
    EXPECT_TRUE(w.name.isVisible());
    // Closing the list that owns the dialog hides the dialog too.
    w.recall.Close();
    EXPECT_FALSE(w.name.isVisible());
}

} // namespace
