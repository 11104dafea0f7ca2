// Edits (key codes, Enter, leaving to another control, digits-only typing,
// the End key) and combo boxes (code selections are silent, user picks
// notify, the wheel can be swallowed).
#include "combo_box.h"
#include "edit.h"
#include "form.h"
#include "widgets_test_util.h"

#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include <string>
#include <vector>

namespace {

// One row of the table: a Qt key, its modifiers, and the code LVirtualKey must return for them.
struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int code;
};

TEST(VirtualKey, MapsTheKeysTheWindowsCompare)
{
    // Return and keypad Enter give 13 under any modifiers. Keypad plus and minus differ from the
    // main-row keys, shifted plus and equal share one code, and a key outside the mapping, such as
    // F1, gives 0.
    const KeyCase cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Return, Qt::ShiftModifier, 13},
        {Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, 13},
        {Qt::Key_End, Qt::NoModifier, 35},
        {Qt::Key_Left, Qt::NoModifier, 37},
        {Qt::Key_Up, Qt::NoModifier, 38},
        {Qt::Key_Right, Qt::NoModifier, 39},
        {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_PageUp, Qt::NoModifier, 33},
        {Qt::Key_PageDown, Qt::NoModifier, 34},
        {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Plus, Qt::ShiftModifier, 187},
        {Qt::Key_Equal, Qt::NoModifier, 187},
        {Qt::Key_Minus, Qt::NoModifier, 189},
        {Qt::Key_5, Qt::NoModifier, '5'},
        {Qt::Key_A, Qt::NoModifier, 'A'},
        {Qt::Key_Shift, Qt::ShiftModifier, 16},
        {Qt::Key_F1, Qt::NoModifier, 0},
    };
    for (const KeyCase& c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(LVirtualKey(e), c.code) << "Qt key " << c.key;
    }
}

TEST_F(WidgetTest, EditKeyDownSeesEveryKeyFirstAndZeroConsumesIt)
{
    LEdit edit;
    std::vector<int> keys;
    // OnKeyDown sees the key before the edit handles it and may change it; setting it to 0 drops
    // the key, so X never reaches the text.
    edit.OnKeyDown = [&](LEdit* sender, int& key, Qt::KeyboardModifiers) {
        keys.push_back(key);
        if (key == 'X')
            key = 0;
        if (key == LVk::Return)
            sender->setText(sender->text() + "!"); // acts on Enter
    };
    QTest::keyClicks(&edit, "ab");
    QTest::keyClick(&edit, Qt::Key_X);
    // These arrive with key 0 because they have no code, yet they are still typed. Only a key the
    // handler itself sets to 0 is consumed.
    QTest::keyClicks(&edit, ".,"); // no key code: never swallowed
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), "ab.,!");
    // Shift+Return logs the Shift press as LVk::Shift, then 13, which appends "!" through the
    // handler.
    EXPECT_EQ(keys, (std::vector<int>{'A', 'B', 'X', 0, 0, LVk::Shift, 13}));
}

TEST_F(WidgetTest, EditNumbersOnlyRefusesTypedNonDigitsButNotCodeOrPaste)
{
    LEdit edit;
    // The filter applies only to typed characters: letters, the point, the space and the minus are
    // refused, Backspace still edits, and insert and setText bypass it.
    edit.SetNumbersOnly(true);
    QTest::keyClicks(&edit, "1a2.3 -");
    EXPECT_EQ(edit.text(), "123");
    QTest::keyClick(&edit, Qt::Key_Backspace); // editing keys still work
    EXPECT_EQ(edit.text(), "12");
    edit.insert("5.5"); // as a paste does
    EXPECT_EQ(edit.text(), "125.5");
    edit.setText("ms");
    EXPECT_EQ(edit.text(), "ms");
}

TEST_F(WidgetTest, EditEndKeyGoesThroughTheFieldAndMovesTheCaretToTheEnd)
{
    LEdit edit("-10.5dB");
    std::vector<int> keys;
    edit.OnKeyDown = [&](LEdit*, int& key, Qt::KeyboardModifiers) { keys.push_back(key); };
    edit.setCursorPosition(0);
    // End goes through OnKeyDown like a typed key, then moves the caret to 7, the length of
    // "-10.5dB".
    edit.SendEndKey();
    EXPECT_EQ(edit.cursorPosition(), 7);
    EXPECT_EQ(keys, std::vector<int>{LVk::End});
}

TEST_F(WidgetTest, EditExitRunsOnlyWhenTheFocusGoesToAControlOfTheSameWindow)
{
    LForm form;
    auto* gain = new LEdit("+0.0", &form);
    auto* other = new LEdit("", &form);
    gain->setGeometry(10, 10, 80, 22);
    other->setGeometry(10, 40, 80, 22);
    form.resize(200, 80);
    std::vector<std::string> log;
    gain->OnExit = [&](LEdit*) { log.push_back("exit"); };
    gain->OnEnter = [&](LEdit*) { log.push_back("enter"); };
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    other->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(PumpUntil([&] { return other->hasFocus(); }));
    gain->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(PumpUntil([&] { return gain->hasFocus(); }));
    // Drops the entries logged while the focus was being set up, so only the moves below count.
    log.clear();

    // Another window takes the focus: no exit; coming back: no enter.
    LForm second;
    auto* elsewhere = new LEdit("", &second);
    second.resize(120, 40);
    second.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    elsewhere->setFocus();
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(PumpUntil([&] { return gain->hasFocus(); }));
    // Moving to another window and back fires neither OnExit nor OnEnter.
    EXPECT_TRUE(log.empty());

    other->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(PumpUntil([&] { return other->hasFocus(); }));
    gain->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(PumpUntil([&] { return gain->hasFocus(); }));
    // A move to another control of the same window and back gives exactly one exit, then one
    // enter.
    EXPECT_EQ(log, (std::vector<std::string>{"exit", "enter"}));
}

TEST_F(WidgetTest, EditHandlerExceptionIsShownAndTheTypedTextStays)
{
    LEdit edit;
    edit.OnKeyDown = [](LEdit* sender, int& key, Qt::KeyboardModifiers) {
        if (key == LVk::Return)
            throw LException(("'" + sender->text().toStdString() + "' is not a valid floating point value"));
    };
    QTest::keyClicks(&edit, "5-");
    QTest::keyClick(&edit, Qt::Key_Return);
    // The exception from OnKeyDown is caught and shown with a full stop added, and the typed text
    // is left as it was.
    EXPECT_EQ(shown, QStringList{"'5-' is not a valid floating point value."});
    EXPECT_EQ(edit.text(), "5-");
}

class ComboTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        combo.addItems({"Peak", "Low Shelf", "High Shelf", "Low Cut"});
        // Records the new index on each OnChange, so an empty list means no notification was
        // raised.
        combo.OnChange = [this](LComboBox* sender) { changes.push_back(sender->ItemIndex()); };
        combo.show();
    }
    void Wheel(int delta)
    {
        // Sends one wheel step straight to the combo at local point (5, 5) with vertical delta as
        // the angle; -120 moves down one item.
        QWheelEvent e(QPointF(5, 5), combo.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&combo, &e);
    }

    LComboBox combo;
    std::vector<int> changes;
};

TEST_F(ComboTest, IndexSetByCodeOrRefilledItemsRaiseNothing)
{
    // Neither SetItemIndex nor clearing and refilling the items raises OnChange.
    combo.SetItemIndex(2);
    EXPECT_EQ(combo.ItemIndex(), 2);
    combo.clear();
    combo.addItems({"Peak", "Low Shelf"});
    combo.SetItemIndex(1);
    EXPECT_TRUE(changes.empty());
}

TEST_F(ComboTest, KeyboardPickNotifies)
{
    combo.SetItemIndex(0);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_EQ(changes, std::vector<int>{1});
}

TEST_F(ComboTest, WheelIsSwallowedWhenTheHandlerSaysSo)
{
    combo.SetItemIndex(1);
    bool swallow = true;
    int wheels = 0;
    // With handled set to true the wheel is swallowed and the index stays 1. With false the combo
    // moves to 2 and notifies once, and OnMouseWheel runs both times.
    combo.OnMouseWheel = [&](LComboBox*, Qt::KeyboardModifiers, int, QPoint, bool& handled) {
        ++wheels;
        handled = swallow;
    };
    Wheel(-120);
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_TRUE(changes.empty());

    swallow = false;
    Wheel(-120);
    EXPECT_EQ(combo.ItemIndex(), 2);
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_EQ(wheels, 2);
}

} // namespace
