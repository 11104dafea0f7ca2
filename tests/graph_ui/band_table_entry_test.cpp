// The user's side of the band tables: typed entry per member (accepted,
// snapped, limited, refused), the up-downs, and the order of the current
// row and OnChange around each user edit.
#include "band_table_test_members.h"
#include "combo_box.h"
#include "edit.h"
#include "form.h"
#include "up_down.h"
#include "widgets_test_util.h"

#include <QCheckBox>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using band_table_test::Make;
using band_table_test::Member;
using band_table_test::Name;

// Clearing, then typing key by key and pressing Return sends the text through the edit's own key
// handling and commit path, as a user would.
void TypeInto(LEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

using BandTableEntry = WidgetTest;

// Picks which of the row's three edits a case targets; FieldOf and ValueOf map it to the edit and
// the getter in the same order.
enum class Field { Freq, Q, Gain };

// One typed text for one member and field, with the text and value expected once Return has
// committed it.
struct EntryCase {
    Member member;
    Field field;
    const char* typed;
    const char* shown; // the field's text afterwards
    double value;      // Get...Value afterwards
};

LEdit* FieldOf(LBandTable& t, Field f, int row)
{
    // Anything that is neither Freq nor Q falls to the gain edit.
    return f == Field::Freq ? t.FrequencyEdit(row) : f == Field::Q ? t.QEdit(row) : t.GainEdit(row);
}

double ValueOf(LBandTable& t, Field f, int row)
{
    return f == Field::Freq ? t.GetFreqValue(row) : f == Field::Q ? t.GetQValue(row) : t.GetGainValue(row);
}

// Each case starts from a fresh table from Make, types into row 4 and checks the text, the stored
// value, one OnChange and the current row. As worked examples, Allpass Q "1.3" comes back as
// "1.26", Allpass gain "-1.25" is cut to -1.2, and HpLp gain "2.4" goes toward zero to 2. A
// refused frequency brings back row 4's starting 1.00KHz.
TEST_F(BandTableEntry, TypedTextsAreSnappedLimitedOrRefusedPerMember)
{
    using M = Member;
    using F = Field;
    const EntryCase cases[] = {
        // frequency: snapped to the grid and limited to it
        {M::Allpass, F::Freq, "1.5k", "1.52KHz", 1515.717}, {M::Allpass, F::Freq, "100", "99.2Hz", 99.213},
        {M::Allpass, F::Freq, "20000", "20.16KHz", 20158.737}, {M::Allpass, F::Freq, "19", "19.7Hz", 19.686},
        {M::Allpass, F::Freq, "2kHz", "2.00KHz", 2000.0}, {M::Allpass, F::Freq, "1,5k", "1.00KHz", 1000.0},
        {M::HpLp, F::Freq, "1.5k", "1.52KHz", 1515.717}, {M::Gain, F::Freq, "2kHz", "2.00KHz", 2000.0},
        {M::Plain, F::Freq, "1.5k", "1.52KHz", 1515.717},
        // refused: the text comes back, the value stays
        {M::Allpass, F::Freq, "100 Hz", "1.00KHz", 1000.0}, {M::Allpass, F::Freq, "00", "1.00KHz", 1000.0},
        {M::Allpass, F::Freq, "0.0", "1.00KHz", 1000.0}, {M::Allpass, F::Freq, ",5", "1.00KHz", 1000.0},
        {M::Plain, F::Freq, "1,5k", "1.00KHz", 1000.0},
        // Q: the table's entry at the index
        {M::Allpass, F::Q, "0.71", "0.71", 0.71}, {M::Allpass, F::Q, "1.3", "1.26", 1.26},
        {M::Allpass, F::Q, "10", "10.10", 10.1}, {M::Allpass, F::Q, "500", "128.00", 128.0},
        {M::Gain, F::Q, "10", "10.10", 10.1}, {M::HpLp, F::Q, "0.1", "0.40", 0.4},
        {M::Plain, F::Q, "500", "128.00", 128.0},
        {M::Allpass, F::Q, "0", "1.26", 1.26}, {M::Allpass, F::Q, "0.00", "1.26", 1.26},
        {M::Type8, F::Q, "1,5", "1.00", 1.0}, {M::Plain, F::Q, "1,5", "1.26", 1.26},
        // gain of the 0.1 dB members: cut after the first decimal, limited to 12 dB
        {M::Allpass, F::Gain, "-1.25", "-1.2dB", -1.2}, {M::Allpass, F::Gain, "13", "12.0dB", 12.0},
        {M::Allpass, F::Gain, "2.7dB", "2.7dB", 2.7}, {M::Type8, F::Gain, "-0.7", "-0.7dB", -0.7},
        {M::Gain, F::Gain, "-1.25", "-1.2dB", -1.2}, {M::Gain, F::Gain, "13", "12dB", 12.0},
        {M::Gain, F::Gain, "0", "0dB", 0.0},
        {M::Allpass, F::Gain, "1.", "0.0dB", 0.0}, {M::Allpass, F::Gain, "-", "0.0dB", 0.0},
        {M::Gain, F::Gain, ",5", "0dB", 0.0},
        // gain of the 0.5 dB members: toward zero to a half dB
        {M::HpLp, F::Gain, "2.7", "2.5dB", 2.5}, {M::HpLp, F::Gain, "-2.7", "-2.5dB", -2.5},
        {M::HpLp, F::Gain, "2.4", "2dB", 2.0}, {M::HpLp, F::Gain, ".3", "0dB", 0.0},
        {M::HpLp, F::Gain, "13", "12dB", 12.0}, {M::HpLp, F::Gain, "-1.25", "-1dB", -1.0},
        {M::Plain, F::Gain, "2.7", "2.5dB", 2.5}, {M::Plain, F::Gain, "-12.5", "-12dB", -12.0},
        {M::HpLp, F::Gain, "-", "0dB", 0.0}, {M::Plain, F::Gain, "5-", "0dB", 0.0},
        {M::Plain, F::Gain, "1,5", "0dB", 0.0}, {M::HpLp, F::Gain, "1.-5", "0dB", 0.0},
    };
    // Every case builds its own table, so the refused cases compare against that member's starting
    // values and never against an earlier case's edit.
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(std::string(Name(c.member)) + " \"" + c.typed + "\"");
        auto table = Make(c.member);
        int changes = 0;
        table->OnChange = [&](QObject*) { ++changes; };
        LEdit* edit = FieldOf(*table, c.field, 4);
        TypeInto(edit, c.typed);
        EXPECT_EQ(edit->text().toStdString(), c.shown);
        EXPECT_NEAR(ValueOf(*table, c.field, 4), c.value, 0.001);
        EXPECT_EQ(changes, 1); // accepted or refused, the edit is reported
        // Typing into row 4 makes it the current row, whether the text was accepted or refused.
        EXPECT_EQ(table->GetNowIndex(), 4);
        // The cursor is checked only when the text was rewritten; there the caret must end up
        // after the new text.
        if (std::string(c.shown) != c.typed) {
            EXPECT_EQ(edit->cursorPosition(), edit->text().size());
        }
    }
}

// Row 6 gets a different gain so that a refused gain in row 2 can be seen to restore row 2's own
// stored value and not another row's.
TEST_F(BandTableEntry, ARefusedTextBringsBackTheRowsOwnValue)
{
    TMyPEQAllpass table;
    table.SetFreqValue(2, 250.0);
    table.SetQValue(2, 40);
    table.SetGainValue(2, -3.5);
    table.SetGainValue(6, 5.0); // another row's gain must not leak into row 2
    // Each text is refused for its field: letters for the frequency, zero for Q, and a doubled
    // minus sign for the gain.
    TypeInto(table.FrequencyEdit(2), "abc");
    TypeInto(table.QEdit(2), "0");
    TypeInto(table.GainEdit(2), "--1");
    EXPECT_EQ(table.FrequencyEdit(2)->text(), "250.0Hz");
    EXPECT_EQ(table.QEdit(2)->text(), "4.00");
    EXPECT_EQ(table.GainEdit(2)->text(), "-3.5dB");
    // The stored gain itself stays -3.5 after the refused entry, not just the text shown.
    EXPECT_DOUBLE_EQ(table.GetGainValue(2), -35 * 0.1);
}

// Keystrokes stop after seven characters, so "123456789" keeps "1234567". The setter then writes
// the eight-character "20.16KHz", so the limit applies only to typing.
TEST_F(BandTableEntry, OnlySevenCharactersCanBeTypedButCodeWritesLongerTexts)
{
    TMyPEQAllpass table;
    LEdit* edit = table.FrequencyEdit(0);
    edit->clear();
    QTest::keyClicks(edit, "123456789");
    EXPECT_EQ(edit->text(), "1234567");
    table.SetFreqValue(0, 20000.0);
    EXPECT_EQ(edit->text(), "20.16KHz");
}

// This case needs a shown, active window, because the Q limit is applied when focus leaves the
// edit and not only on Return.
TEST_F(BandTableEntry, LeavingAQFieldLimitsTheValueAsEnterDoes)
{
    LForm form;
    auto* table = new TMyPEQAllpass(&form);
    form.resize(520, 440);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    LEdit* q = table->QEdit(3);
    q->setFocus(Qt::MouseFocusReason);
    // Focus is pumped in before OnChange is set and before typing, so that the later move of focus
    // is a real leave.
    ASSERT_TRUE(PumpUntil([&] { return q->hasFocus(); }));
    std::vector<int> rows;
    table->OnChange = [&](QObject*) { rows.push_back(table->GetNowIndex()); };
    q->clear();
    QTest::keyClicks(q, "500");
    // Tabbing to the gain edit of the same row is what commits "500", which is limited to the top
    // Q entry, 128.
    table->GainEdit(3)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(PumpUntil([&] { return table->GainEdit(3)->hasFocus(); }));
    EXPECT_EQ(q->text(), "128.00");
    EXPECT_DOUBLE_EQ(table->GetQValue(3), 128.0);
    // Leaving the field reports exactly once, with row 3 current.
    EXPECT_EQ(rows, std::vector<int>{3});
}

struct StepCase {
    Member member;
    Field field;
    const char* shown;
    double value;
};

// Clicking the upper edge of an up-down steps one grid place up from row 2's start. Frequency 1000
// Hz steps to 1023.374, Q 1.26 steps to 1.30, and gain 0 steps to 0.1 or 0.5 dB, depending on the
// member's step.
TEST_F(BandTableEntry, UpDownsStepOneGridPlace)
{
    using M = Member;
    using F = Field;
    const StepCase cases[] = {
        {M::Allpass, F::Freq, "1.02KHz", 1023.374}, {M::Allpass, F::Q, "1.30", 1.3},
        {M::Allpass, F::Gain, "0.1dB", 0.1},       {M::Gain, F::Gain, "0.1dB", 0.1},
        {M::Gain, F::Q, "1.30", 1.3},              {M::HpLp, F::Gain, "0.5dB", 0.5},
        {M::HpLp, F::Freq, "1.02KHz", 1023.374},   {M::Plain, F::Gain, "0.5dB", 0.5},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::string(Name(c.member)) + " field " + std::to_string(static_cast<int>(c.field)));
        auto table = Make(c.member);
        // Up-downs are switched visible here only for the LFullBandTable members; the plain
        // table's gain up-down is clicked as it stands.
        if (auto* full = dynamic_cast<LFullBandTable*>(table.get()))
            full->SetUpdownVisable(true);
        std::vector<int> rows;
        table->OnChange = [&](QObject*) { rows.push_back(table->GetNowIndex()); };
        LUpDown* upDown = c.field == F::Freq ? table->FrequencyUpDown(2)
                          : c.field == F::Q  ? table->QUpDown(2)
                                             : table->GainUpDown(2);
        // y = 1 hits the top half of the up-down, the step-up side.
        QTest::mouseClick(upDown, Qt::LeftButton, {}, QPoint(upDown->width() / 2, 1));
        EXPECT_EQ(FieldOf(*table, c.field, 2)->text().toStdString(), c.shown);
        EXPECT_NEAR(ValueOf(*table, c.field, 2), c.value, 0.001);
        EXPECT_EQ(rows, std::vector<int>{2});
    }
}

// Row 1's Q is placed at the top of its range; the expectations below show the setter puts 100
// there at 128.
TEST_F(BandTableEntry, AnUpDownAtTheEndOfItsRangeDoesNotMove)
{
    TMyPEQHpLp table;
    table.SetUpdownVisable(true);
    table.SetQValue(1, 100.0f);
    int changes = 0;
    table.OnChange = [&](QObject*) { ++changes; };
    // A click upward at the end of the range changes nothing and reports nothing, so changes stays
    // 0.
    QTest::mouseClick(table.QUpDown(1), Qt::LeftButton, {}, QPoint(5, 1));
    EXPECT_EQ(changes, 0);
    EXPECT_DOUBLE_EQ(table.GetQValue(1), 128.0);
    EXPECT_EQ(table.QEdit(1)->text(), "128.00");
}

// The user's edits move the current row before OnChange runs, so the owner
// reads the edited row there and completes the highlight with SetNowIndex.
TEST_F(BandTableEntry, UserEditsMoveTheCurrentRowThenReport)
{
    TMyPEQAllpass table;
    // Eight rows are in use, so rows 3, 5, 6 and 7 all exist.
    table.SetChannelNumber(8);
    std::vector<std::string> log;
    table.OnChange = [&](QObject* sender) {
        EXPECT_EQ(sender, &table);
        const int row = table.GetNowIndex();
        log.push_back("change row " + std::to_string(row));
        // The handler completes the highlight itself; without this SetNowIndex the text colours
        // checked below would not follow the edited row.
        table.SetNowIndex(row);
    };
    table.OnEditMouseDown = [&](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
        EXPECT_EQ(sender, &table);
        EXPECT_EQ(button, Qt::LeftButton);
        log.push_back("mouse row " + std::to_string(table.GetNowIndex()));
        table.SetNowIndex(table.GetNowIndex());
    };
    // The normal text colour is read from row 0 before any row is highlighted.
    const QColor normal = table.QEdit(0)->palette().color(QPalette::Text);
    auto textColor = [&](int row) { return table.GainEdit(row)->palette().color(QPalette::Text); };

    TypeInto(table.GainEdit(3), "4.5");
    EXPECT_EQ(textColor(3), LBandTable::kHighlightColor);
    EXPECT_EQ(textColor(0), normal);

    // A press and release on the Q edit reports through OnEditMouseDown only; the log gains a
    // single "mouse row 5" and no change entry.
    QTest::mousePress(table.QEdit(5), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseRelease(table.QEdit(5), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(table.GetNowIndex(), 5);

    ASSERT_EQ(table.GetTypeValue(6), 1); // the lists start at entry 1
    // The type lists start at entry 1, so one Down key moves row 6 to entry 2 and reports with row
    // 6 current.
    QTest::keyClick(table.TypeList(6), Qt::Key_Down);
    EXPECT_EQ(table.GetTypeValue(6), 2);

    // A click toggles bypass on, paints the button in the bypassed colour and moves the highlight
    // to row 7, returning rows 3 and 6 to normal.
    QTest::mouseClick(table.BypassButton(7), Qt::LeftButton);
    EXPECT_TRUE(table.GetBypassValue(7));
    EXPECT_EQ(table.BypassButton(7)->FaceColor(), LBandTable::kBypassedColor);
    EXPECT_EQ(textColor(7), LBandTable::kHighlightColor);
    EXPECT_EQ(textColor(6), normal);
    EXPECT_EQ(textColor(3), normal);

    const std::vector<std::string> expected = {"change row 3", "mouse row 5", "change row 6", "change row 7"};
    EXPECT_EQ(log, expected);
}

// Setters fire OnChange but leave the current row at 0, and a setter called inside the handler
// reports at once, nested inside the outer call.
TEST_F(BandTableEntry, SettersReportWithoutMovingTheCurrentRowAndMayNest)
{
    TMyPEQAllpass table;
    std::vector<std::string> log;
    bool nest = true;
    table.OnChange = [&](QObject*) {
        // The gain is logged as tenths cut to an int, so 3.0 shows as 30. The Q text is cut to
        // four characters, so 1.26 shows as "1.26".
        log.push_back("row " + std::to_string(table.GetNowIndex()) + " gain " +
                      std::to_string(static_cast<int>(table.GetGainValue(4) * 10)) + " q " +
                      std::to_string(table.GetQValue(4)).substr(0, 4));
        if (nest) {
            nest = false;
            // This nested call logs "row 0 gain 30 q 4.00" before "nested done", proving the
            // report is synchronous and re-entrant; nest stops a second level.
            table.SetQValue(4, 40); // fires again, inside
            log.push_back("nested done");
        }
    };
    table.SetGainValue(4, 3.0);
    // Setting all of row 4's parameters in one call reports once. That one entry already sees gain
    // -0.7 and Q 1.00, and the type and bypass are set too.
    table.SetEqParamValue(4, 500.0, 16, -0.7, 2, true);
    const std::vector<std::string> expected = {"row 0 gain 30 q 1.26", "row 0 gain 30 q 4.00", "nested done",
                                               "row 0 gain -7 q 1.00"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(table.GetTypeValue(4), 2);
    EXPECT_TRUE(table.GetBypassValue(4));
}

// A wheel over a type list goes to OnPeqTypeMouseWheel with the list itself as sender. Setting
// handled keeps the list at entry 4, reports no change and leaves the current row at 0.
TEST_F(BandTableEntry, TheWheelOverATypeListGoesToTheOwnerWhoMayKeepIt)
{
    TMyPEQType8 table;
    table.SetTypeValue(2, 4);
    int changes = 0;
    table.OnChange = [&](QObject*) { ++changes; };
    QObject* wheelSender = nullptr;
    int wheelDelta = 0;
    table.OnPeqTypeMouseWheel = [&](QObject* sender, Qt::KeyboardModifiers, int delta, QPoint, bool& handled) {
        wheelSender = sender;
        wheelDelta = delta;
        handled = true;
    };
    // The angle delta is (0, -120), and it is passed on as the handler's delta of -120.
    QWheelEvent wheel(QPointF(5, 5), table.TypeList(2)->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(table.TypeList(2), &wheel);
    EXPECT_EQ(wheelSender, table.TypeList(2));
    EXPECT_EQ(wheelDelta, -120);
    EXPECT_EQ(table.GetTypeValue(2), 4);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(table.GetNowIndex(), 0);
}

// The plain table's bypass is a check box; click() toggles it and reports with row 9 current.
TEST_F(BandTableEntry, ThePlainTablesCheckBoxReportsItsRow)
{
    TMyPEQ table;
    std::vector<int> rows;
    table.OnChange = [&](QObject*) { rows.push_back(table.GetNowIndex()); };
    table.BypassCheck(9)->click();
    EXPECT_TRUE(table.GetBypassValue(9));
    EXPECT_EQ(rows, std::vector<int>{9});
}

} // namespace
