// The program's side of the band tables and what tells the five members
// apart: start state, setters, the highlight, bypass colours, row counts,
// rows outside the table and the number format under another locale.
#include "band_table_test_members.h"
#include "combo_box.h"
#include "edit.h"
#include "filter_tables.h"
#include "label.h"
#include "up_down.h"
#include "widgets_test_util.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace {

using band_table_test::Make;
using band_table_test::Member;
using band_table_test::Name;
using band_table_test::kAll;

using BandTableMembers = WidgetTest;

// One row of start state. It holds the member, its row count (which is also the channel count it
// starts with), the widget size, the gain text of row 0, and the number of entries its type list
// gets on first use. The text of the last entry is kept with its padding.
struct StartCase {
    Member member;
    int rows;
    QSize size;
    const char* gainText;
    int types;
    const char* lastType;
};

// Each member is built fresh and checked against its own row of cases. The type-list checks depend
// on their order: a list that has never been read is empty, and reading row 0's type fills it.
TEST_F(BandTableMembers, NewTablesStartAsTheirKindSays)
{
    const StartCase cases[] = {
        {Member::Allpass, 50, {490, 420}, "0.0dB", 7, " Allpass 2  "},
        {Member::Type8, 50, {490, 420}, "0.0dB", 9, " Allpass 2  "},
        {Member::Gain, 50, {490, 420}, "0dB", 5, " High Cut   "},
        {Member::HpLp, 15, {490, 420}, "0dB", 5, " High Cut   "},
        {Member::Plain, 15, {490, 220}, "0dB", 3, "High Shelf"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(Name(c.member));
        auto table = Make(c.member);
        // At start the two counts agree, so every row the table holds is in use: 50 rows for three
        // members and 15 for the other two.
        EXPECT_EQ(table->RowCount(), c.rows);
        EXPECT_EQ(table->GetChannelNumber(), c.rows);
        EXPECT_EQ(table->size(), c.size);
        EXPECT_EQ(table->FrequencyEdit(0)->text(), "1.00KHz");
        // The last row is read as well as row 0, so a default missing from a later row would show,
        // for example at row 49 of a 50-row table.
        EXPECT_EQ(table->QEdit(c.rows - 1)->text(), "1.26");
        EXPECT_EQ(table->GainEdit(0)->text(), c.gainText);
        EXPECT_DOUBLE_EQ(table->GetFreqValue(0), 1000.0);
        // Position 20 of the Q table is the start value, and the last row's edit shows it as
        // "1.26".
        EXPECT_NEAR(table->GetQValue(0), QValueTable[20], 1e-6);
        EXPECT_DOUBLE_EQ(table->GetGainValue(0), 0.0);
        EXPECT_FALSE(table->GetBypassValue(0));
        EXPECT_EQ(table->GetNowIndex(), 0);
        // The lists are filled when first needed, at their second entry.
        EXPECT_EQ(table->TypeList(0)->count(), 0);
        // This call returns 1 and fills the list as it does, so the count check must stay after
        // it.
        EXPECT_EQ(table->GetTypeValue(0), 1);
        EXPECT_EQ(table->TypeList(0)->count(), c.types);
        EXPECT_EQ(table->TypeList(0)->itemText(c.types - 1).toStdString(), c.lastType);
        EXPECT_EQ(table->TypeList(0)->itemText(1).trimmed(), "Low Shelf");
        // Only the plain member holds check boxes for bypass and the other four hold buttons, so
        // for each row exactly one of the two accessors returns null.
        EXPECT_EQ(table->BypassButton(0) == nullptr, c.member == Member::Plain);
        EXPECT_EQ(table->BypassCheck(0) == nullptr, c.member != Member::Plain);
        // Number labels count from 1, so the last label of a 15-row table reads "15".
        EXPECT_EQ(table->NumberLabel(c.rows - 1)->text(), QString::number(c.rows));
    }
}

TEST_F(BandTableMembers, RichMembersStartWithTheirPropertiesAndNoBypassCaption)
{
    // The Allpass member starts with its up-downs and titles hidden and its three colours black.
    // Its bypass button has no caption until ChangeLanguage writes one, padding included.
    TMyPEQAllpass table;
    EXPECT_FALSE(table.GetUpdownVisable());
    EXPECT_FALSE(table.GetTitleVisable());
    EXPECT_EQ(table.GetTopBottomSpace(), 15);
    EXPECT_EQ(table.GetLabelColor(), QColor(0, 0, 0));
    EXPECT_EQ(table.GetEditBackColor(), QColor(0, 0, 0));
    EXPECT_EQ(table.GetBypassBackColor(), QColor(0, 0, 0));
    EXPECT_TRUE(table.BypassButton(0)->text().isEmpty());
    EXPECT_TRUE(table.FrequencyUpDown(0)->isHidden());
    // Hidden titles still hold their text; title 1 is the frequency column and title 5 the bypass
    // column.
    EXPECT_TRUE(table.Title(1)->isHidden());
    EXPECT_EQ(table.Title(1)->text(), "Frequency");
    EXPECT_EQ(table.Title(5)->text(), "Bypass");
    table.ChangeLanguage();
    EXPECT_EQ(table.BypassButton(0)->text(), "   BYPASS   ");
}

TEST_F(BandTableMembers, TheListsOfRowsNotInUseStayEmpty)
{
    TMyPEQAllpass table;
    // With five channels, rows 0 to 4 are in use. Row 5 still exists, but reading its type does
    // not fill its list and returns -1.
    table.SetChannelNumber(5);
    EXPECT_EQ(table.GetTypeValue(4), 1);
    EXPECT_EQ(table.TypeList(5)->count(), 0);
    EXPECT_EQ(table.GetTypeValue(5), -1);
}

// lastType is the highest type the member's list accepts. The gain pairs give the stored value and
// the shown text for the inputs -0.7 and 3.75. channelsOf60 is where SetChannelNumber(60) ends.
// The last two fields count OnChange calls from the channel and Q setters.
struct SetterCase {
    Member member;
    int lastType;
    double gainOfMinus07;
    const char* textOfMinus07;
    double gainOf375;
    const char* textOf375;
    int channelsOf60;
    int changesOf60;
    int changesOfQ;
};

TEST_F(BandTableMembers, SiblingsDifferInTheirSetters)
{
    const SetterCase cases[] = {
        {Member::Allpass, 6, -0.7, "-0.7dB", 3.7, "3.8dB", 50, 1, 1},
        {Member::Type8, 8, -0.7, "-0.7dB", 3.7, "3.8dB", 50, 1, 1},
        {Member::Gain, 4, -0.7, "-0.7dB", 3.7, "3.75dB", 50, 1, 1},
        // single precision: the field shows the float's digits
        {Member::HpLp, 4, -0.5, "-0.699999988079071dB", 3.5, "3.75dB", 15, 0, 1},
        {Member::Plain, 2, -0.5, "-0.699999988079071dB", 3.5, "3.75dB", 15, 0, 0},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(Name(c.member));
        auto table = Make(c.member);
        int changes = 0;
        // The lambda captures the counter by reference, so each block below sets it back to zero
        // before counting.
        table->OnChange = [&](QObject*) { ++changes; };

        table->SetTypeValue(1, c.lastType);
        EXPECT_EQ(table->GetTypeValue(1), c.lastType);
        // One past the last type leaves no selection (-1), and -1 clears it too. All three calls
        // fire OnChange, so the count is 3 even for the refused value.
        table->SetTypeValue(2, c.lastType + 1);
        EXPECT_EQ(table->GetTypeValue(2), -1);
        table->SetTypeValue(3, -1);
        EXPECT_EQ(table->GetTypeValue(3), -1);
        EXPECT_EQ(changes, 3);

        changes = 0;
        table->SetGainValue(1, -0.7);
        EXPECT_NEAR(table->GetGainValue(1), c.gainOfMinus07, 1e-9);
        EXPECT_EQ(table->GainEdit(1)->text().toStdString(), c.textOfMinus07);
        // The value read back and the text shown can differ. Allpass stores 3.7 but shows "3.8dB",
        // while HpLp and Plain store half steps (-0.5 and 3.5) and show the value they were given.
        table->SetGainValue(1, 3.75);
        EXPECT_NEAR(table->GetGainValue(1), c.gainOf375, 1e-9);
        EXPECT_EQ(table->GainEdit(1)->text().toStdString(), c.textOf375);
        EXPECT_EQ(changes, 2);

        changes = 0;
        // SetQValue takes a table position, not a Q: 56.9 becomes position 56, whose Q is 10.1.
        // Plain fires no change for it.
        table->SetQValue(1, 56.9);
        EXPECT_NEAR(table->GetQValue(1), 10.1, 1e-6);
        EXPECT_EQ(table->QEdit(1)->text(), "10.10");
        EXPECT_EQ(changes, c.changesOfQ);

        changes = 0;
        // 100 Hz snaps to grid position -100 counted from 1 kHz, which reads back as 99.213 and
        // shows as "99.2Hz".
        table->SetFreqValue(1, 100.0);
        EXPECT_EQ(table->FrequencyEdit(1)->text(), "99.2Hz");
        EXPECT_NEAR(table->GetFreqValue(1), 99.213, 0.001);
        EXPECT_EQ(changes, 1);

        changes = 0;
        // 60 is past every table's rows, so the count stops at 50 or 15. Over both calls OnChange
        // fires once for the 50-row members and never for the 15-row ones.
        table->SetChannelNumber(60);
        EXPECT_EQ(table->GetChannelNumber(), c.channelsOf60);
        table->SetChannelNumber(c.channelsOf60);
        EXPECT_EQ(changes, c.changesOf60);
        EXPECT_EQ(table->GetNowIndex(), 0); // setters never move the current row
    }
    // Type8's list has nine entries, so 8 selects the last one.
    TMyPEQType8 type8;
    type8.SetTypeValue(0, 8);
    EXPECT_EQ(type8.TypeList(0)->currentText(), " Allpass 2  ");
}

TEST_F(BandTableMembers, FrequencySettersSnapToTheGrid)
{
    struct Case {
        Member member;
        double hz;
        const char* shown;
        double value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 20158.737 is grid position 130 and 19.686 is position -170, the two ends a shown up-down
    // allows. 29857.056 is position 147 and 5.037 lies below -170, so both are outside that range.
    const Case cases[] = {
        {Member::Allpass, 1000.0, "1.00KHz", 1000.0}, {Member::Allpass, 19.686, "19.7Hz", 19.686},
        {Member::Gain, 1000.0, "1.00KHz", 1000.0},    {Member::Gain, 100.0, "99.2Hz", 99.213},
        {Member::HpLp, 1515.72, "1.52KHz", 1515.717}, {Member::Plain, 1000.0001, "1.00KHz", 1000.0},
        // beyond the grid: the 50-row tables keep the position (their
        // up-downs are hidden), the 15-row tables limit it to the grid
        {Member::Allpass, 30000.0, "29.86KHz", 29857.056}, {Member::Gain, 30000.0, "29.86KHz", 29857.056},
        {Member::HpLp, 30000.0, "20.16KHz", 20158.737},    {Member::Plain, 30000.0, "20.16KHz", 20158.737},
        {Member::Allpass, 5.0, " 5.0Hz", 5.037},           {Member::HpLp, 5.0, "19.7Hz", 19.686},
        // no logarithm of zero, no NaN or infinity as a position
        {Member::Allpass, 0.0, "19.7Hz", 19.686}, {Member::Type8, -50.0, "19.7Hz", 19.686},
        {Member::Gain, nan, "19.7Hz", 19.686},     {Member::Plain, inf, "20.16KHz", 20158.737},
    };
    for (const Case& c : cases) {
        // The frequency is part of the trace because one member appears in several cases.
        SCOPED_TRACE(std::string(Name(c.member)) + " " + std::to_string(c.hz));
        auto table = Make(c.member);
        table->SetFreqValue(6, c.hz);
        EXPECT_EQ(table->FrequencyEdit(6)->text().toStdString(), c.shown);
        EXPECT_NEAR(table->GetFreqValue(6), c.value, 0.001);
    }
}

// A 50-row table keeps a frequency beyond the grid as long as its up-downs
// are hidden (as in the EQ windows' band store) and reads it back; the
// frequency index made of it stays in the grid. A shown up-down limits the
// position to its range.
TEST_F(BandTableMembers, AFrequencyBeyondTheGridIsKeptWhileTheUpDownsAreHidden)
{
    TMyPEQAllpass table;
    table.SetFreqValue(0, 30000.0);
    // The whole-row setter takes frequency, Q position, gain, type and bypass. Here it gives row 1
    // the same frequency that row 0 got from SetFreqValue.
    table.SetEqParamValue(1, 30000.0, 20, 0.0, 0, false);
    table.SetFreqValue(2, 12.0);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        EXPECT_NEAR(table.GetFreqValue(row), 29857.056, 0.001);
        EXPECT_EQ(table.FrequencyEdit(row)->text(), "29.86KHz");
        // The index conversion clamps, so position 147 becomes kFreqIndexMax.
        EXPECT_EQ(MyPeqFreqToIndex(table.GetFreqValue(row), false), band_text::kFreqIndexMax);
    }
    // 12 Hz snaps to position -191, which is 21 steps below the grid's low end, and its index
    // clamps to 0.
    EXPECT_NEAR(table.GetFreqValue(2), 1000.0 * std::pow(kFrequencyGridStep, -191), 1e-9);
    EXPECT_EQ(MyPeqFreqToIndex(table.GetFreqValue(2), false), 0);

    // Once the up-downs are shown, the same call clamps the position to kFreqPositionMax, which is
    // 20158.737 Hz.
    table.SetUpdownVisable(true);
    table.SetFreqValue(0, 30000.0);
    EXPECT_NEAR(table.GetFreqValue(0), 20158.737, 0.001);
    EXPECT_EQ(table.FrequencyUpDown(0)->Position(), band_text::kFreqPositionMax);
}

TEST_F(BandTableMembers, TheWholeRowSetterRoundsTheGainBySignAndFiresOnce)
{
    TMyPEQAllpass table;
    int changes = 0;
    table.OnChange = [&](QObject*) { ++changes; };
    // The sweep runs from -12.0 to 12.0 dB in tenths. Every k comes back because this setter
    // rounds rather than truncates. That makes 241 calls and one change each.
    for (int k = -120; k <= 120; ++k) {
        table.SetEqParamValue(3, 1000.0, 20, k * 0.1, 0, false);
        ASSERT_EQ(std::lround(table.GetGainValue(3) * 10.0), k);
        ASSERT_NEAR(table.GetGainValue(3), k * 0.1, 1e-9);
    }
    EXPECT_EQ(changes, 241);
    // Q position 10 is 0.71, and this one call also sets type 5 and bypass on.
    table.SetEqParamValue(3, 100.0, 10, -0.7, 5, true);
    EXPECT_EQ(table.GainEdit(3)->text(), "-0.7dB");
    EXPECT_EQ(table.FrequencyEdit(3)->text(), "99.2Hz");
    EXPECT_EQ(table.QEdit(3)->text(), "0.71");
    EXPECT_EQ(table.GetTypeValue(3), 5);
    EXPECT_TRUE(table.GetBypassValue(3));

    TMyPEQHpLp hplp;
    // HpLp keeps half steps, so -0.7 is stored as -0.5 here as well.
    hplp.SetEqParamValue(3, 1000.0f, 20.0f, -0.7f, 4, false);
    EXPECT_DOUBLE_EQ(hplp.GetGainValue(3), -0.5);
    EXPECT_EQ(hplp.GetTypeValue(3), 4);
}

TEST_F(BandTableMembers, QPositionsPastTheTableAreReadWithinIt)
{
    TMyPEQAllpass table; // up-downs hidden: the row keeps what it is given
    table.SetQValue(0, 150);
    // Position 150 is past the 0 to 100 table and is read as 100, giving 128.0. Below, -5 reads as
    // position 0 (0.40), and 1e12 reads as 128.
    EXPECT_DOUBLE_EQ(table.GetQValue(0), 128.0);
    EXPECT_EQ(table.QEdit(0)->text(), "128.00");
    table.SetQValue(1, -5);
    EXPECT_DOUBLE_EQ(table.GetQValue(1), 0.40);
    table.SetEqParamValue(2, 1000.0, 1e12, 0.0, 0, false);
    EXPECT_DOUBLE_EQ(table.GetQValue(2), 128.0);
    // A NaN position is read as position 0, and an infinite gain still reads back as a finite
    // number.
    table.SetQValue(3, std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(table.GetQValue(3), 0.40);
    table.SetGainValue(3, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isfinite(table.GetGainValue(3)));

    TMyPEQ plain; // up-downs shown: they limit the position
    plain.SetQValue(0, 150.0f);
    EXPECT_DOUBLE_EQ(plain.GetQValue(0), 128.0);
    // A shown up-down clamps the stored position itself, so it holds 100 and not 150.
    EXPECT_EQ(plain.QUpDown(0)->Position(), 100);
}

TEST_F(BandTableMembers, TheHighlightFollowsSetNowIndex)
{
    TMyPEQAllpass table;
    table.SetChannelNumber(8);
    const QColor normal = table.FrequencyEdit(0)->palette().color(QPalette::Text);
    const QColor red(255, 0, 0);
    auto color = [&](int row) { return table.QEdit(row)->palette().color(QPalette::Text); };

    table.SetNowIndex(4);
    EXPECT_EQ(table.GetNowIndex(), 4);
    EXPECT_EQ(color(4), LBandTable::kHighlightColor);
    EXPECT_EQ(color(0), normal);

    table.SetNowIndex(-1); // removes the highlight only
    EXPECT_EQ(color(4), normal);
    EXPECT_EQ(table.GetNowIndex(), 4);

    table.SetColor(0, red);
    table.SetNowIndex(4); // the previous row (0) is painted back, the current one lit
    EXPECT_EQ(color(0), normal);
    EXPECT_EQ(color(4), LBandTable::kHighlightColor);

    table.SetColor(4, red);
    table.SetNowIndex(4); // previous and current agree: nothing to do
    EXPECT_EQ(color(4), red);

    table.SetNowIndex(99); // a row outside the table is never painted
    EXPECT_EQ(table.GetNowIndex(), 99);
    EXPECT_EQ(color(4), normal);
    // After the clear, the remembered row is 99, which is outside the table, so the next call has
    // only row 2 to paint.
    table.SetNowIndex(-1);
    table.SetNowIndex(2);
    EXPECT_EQ(color(2), LBandTable::kHighlightColor);

    // Row 8 lies past the eight rows in use, so it keeps its normal colour. A call with -1 only
    // has to return.
    table.SetColor(8, red); // not in use
    EXPECT_EQ(color(8), normal);
    table.SetColor(-1, red);

    TMyPEQHpLp hplp;
    const QColor hplpNormal = hplp.QEdit(14)->palette().color(QPalette::Text);
    // 15 and -1 are outside HpLp's rows and change nothing, while its last row, 14, takes the
    // colour.
    hplp.SetColor(15, red);
    hplp.SetColor(-1, red);
    hplp.SetColor(14, red);
    EXPECT_EQ(hplp.QEdit(14)->palette().color(QPalette::Text), red);
    EXPECT_NE(hplpNormal, red);

    TMyPEQ plain; // its limit is the rows held, not the rows in use
    plain.SetChannelNumber(3);
    // The plain member also colours the row's bypass check box, through its WindowText role.
    plain.SetColor(14, red);
    EXPECT_EQ(plain.QEdit(14)->palette().color(QPalette::Text), red);
    EXPECT_EQ(plain.BypassCheck(14)->palette().color(QPalette::WindowText), red);
}

TEST_F(BandTableMembers, BypassKeysAreColouredByChangeOnlyWithAHandler)
{
    TMyPEQAllpass table;
    table.SetChannelNumber(6);
    const QColor silver(192, 192, 192);
    // With no OnChange handler set, the state is stored but the button face stays black.
    table.SetBypassValue(2, true);
    EXPECT_TRUE(table.GetBypassValue(2));
    EXPECT_FALSE(table.GetBypassValue(3));
    EXPECT_EQ(table.BypassButton(2)->FaceColor(), QColor(0, 0, 0));

    // The back colour reaches only the six rows in use, so row 6 stays black.
    table.SetBypassBackColor(silver);
    EXPECT_EQ(table.BypassButton(2)->FaceColor(), silver);
    EXPECT_EQ(table.BypassButton(6)->FaceColor(), QColor(0, 0, 0)); // not in use

    int changes = 0;
    table.OnChange = [&](QObject*) { ++changes; };
    // Once a handler is set, each bypass change repaints every row in use. Row 2, set earlier,
    // also turns kBypassedColor, and row 1 takes the back colour. Two calls give two changes, and
    // the current row stays 0.
    table.SetBypassValue(5, true);
    EXPECT_EQ(table.BypassButton(5)->FaceColor(), LBandTable::kBypassedColor);
    EXPECT_EQ(table.BypassButton(2)->FaceColor(), LBandTable::kBypassedColor);
    EXPECT_EQ(table.BypassButton(1)->FaceColor(), silver);
    table.SetBypassValue(2, false);
    EXPECT_EQ(table.BypassButton(2)->FaceColor(), silver);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(table.GetNowIndex(), 0);

    // The plain table's box runs its own click handling when code ticks it.
    TMyPEQ plain;
    std::vector<int> rows;
    // The handler records the current row on each change. Ticking row 3 fires twice and moves the
    // current row to 3; ticking it again with the same state fires once.
    plain.OnChange = [&](QObject*) { rows.push_back(plain.GetNowIndex()); };
    plain.SetBypassValue(3, true);
    EXPECT_TRUE(plain.GetBypassValue(3));
    EXPECT_EQ(rows, (std::vector<int>{3, 3}));
    rows.clear();
    plain.SetBypassValue(3, true);
    EXPECT_EQ(rows, std::vector<int>{3});
}

TEST_F(BandTableMembers, ChannelNumbersBelowOneCountAsOne)
{
    for (Member m : kAll) {
        SCOPED_TRACE(Name(m));
        auto table = Make(m);
        // Both 0 and -7 become one row. RePaint then lays out that single row and hides row 1.
        table->SetChannelNumber(0);
        EXPECT_EQ(table->GetChannelNumber(), 1);
        table->SetChannelNumber(-7);
        EXPECT_EQ(table->GetChannelNumber(), 1);
        table->resize(500, 300);
        table->RePaint(); // divides by the row count
        EXPECT_FALSE(table->FrequencyEdit(0)->isHidden());
        EXPECT_TRUE(table->FrequencyEdit(1)->isHidden());
    }
}

TEST_F(BandTableMembers, ChangeLanguageRefillsTheListsKeepingEachSelection)
{
    TMyPEQAllpass table;
    table.SetChannelNumber(5);
    table.SetTypeValue(1, 5);
    // 9 is past Allpass's seven entries, so row 2 stays at -1 after the refill while row 1 keeps
    // 5. Only the five rows in use get the caption.
    table.SetTypeValue(2, 9);
    table.ChangeLanguage();
    EXPECT_EQ(table.GetTypeValue(1), 5);
    EXPECT_EQ(table.GetTypeValue(2), -1);
    EXPECT_EQ(table.TypeList(1)->count(), 7);
    EXPECT_EQ(table.BypassButton(4)->text(), "   BYPASS   ");
    EXPECT_TRUE(table.BypassButton(5)->text().isEmpty());
}

TEST_F(BandTableMembers, RowsOutsideTheTableAreIgnored)
{
    for (Member m : kAll) {
        SCOPED_TRACE(Name(m));
        auto table = Make(m);
        int changes = 0;
        table->OnChange = [&](QObject*) { ++changes; };
        // For rows -1, RowCount and 1000, every setter does nothing. Getters return the defaults:
        // 1000 Hz, Q 1.26, gain 0, type -1, no bypass and null widgets.
        for (int row : {-1, table->RowCount(), 1000}) {
            table->SetFreqValue(row, 5000.0);
            table->SetQValue(row, 50);
            table->SetGainValue(row, 6.0);
            table->SetTypeValue(row, 2);
            table->SetBypassValue(row, true);
            table->SetColor(row, Qt::red);
            EXPECT_DOUBLE_EQ(table->GetFreqValue(row), 1000.0);
            EXPECT_NEAR(table->GetQValue(row), 1.26, 1e-6);
            EXPECT_DOUBLE_EQ(table->GetGainValue(row), 0.0);
            EXPECT_EQ(table->GetTypeValue(row), -1);
            EXPECT_FALSE(table->GetBypassValue(row));
            EXPECT_EQ(table->FrequencyEdit(row), nullptr);
            EXPECT_EQ(table->TypeList(row), nullptr);
        }
        // Only members derived from LFullBandTable have the whole-row setter, and it is called one
        // row past the end as well.
        if (auto* full = dynamic_cast<LFullBandTable*>(table.get()))
            full->SetEqParamValue(table->RowCount(), 5000.0, 50, 6.0, 2, true);
        // Not one of the calls above fires OnChange.
        EXPECT_EQ(changes, 0);
    }
}

TEST_F(BandTableMembers, NumberLabelsTakeTheirRowsColour)
{
    auto textColor = [](LBandTable& t, int row) { return t.NumberLabel(row)->palette().color(QPalette::WindowText); };
    auto rgb = [](const LRgb& c) { return QColor(c.r, c.g, c.b); };
    TMyPEQAllpass allpass;
    EXPECT_EQ(textColor(allpass, 0), rgb(BlockColors[0]));
    EXPECT_EQ(textColor(allpass, 13), rgb(BlockColors[13]));
    EXPECT_EQ(textColor(allpass, 41), rgb(BlockColors[41]));
    // The label colour index wraps at 42, so row 42 takes colour 0 and row 49 takes colour 7.
    EXPECT_EQ(textColor(allpass, 42), rgb(BlockColors[0])); // past the table: around again
    EXPECT_EQ(textColor(allpass, 49), rgb(BlockColors[7]));
    TMyPEQHpLp hplp;
    // HpLp's labels use fixed colours that do not come from BlockColors.
    EXPECT_EQ(textColor(hplp, 6), QColor(166, 202, 240));
    EXPECT_EQ(textColor(hplp, 9), QColor(128, 0, 0));
    EXPECT_EQ(textColor(hplp, 14), QColor(0, 0, 0));
    TMyPEQ plain;
    // Plain colours the label's background instead of its text: yellow for rows 1 and 11, with
    // auto-fill switched on.
    EXPECT_EQ(plain.NumberLabel(1)->palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_EQ(plain.NumberLabel(11)->palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_TRUE(plain.NumberLabel(0)->autoFillBackground());
}

// A process locale with a decimal comma must not change what the tables
// write or how they read typed numbers.
class CommaLocale {
public:
    // Builds a German locale into the temporary directory with localedef, points LOCPATH at it and
    // switches LC_NUMERIC. It returns true only when snprintf then prints 1.5 as "1,50"; any
    // failed step returns false so the test can skip.
    bool Install()
    {
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty() || !dir_.isValid())
            return false;
        const QString target = dir_.path() + QStringLiteral("/de_DE.UTF-8");
        QProcess make;
        make.start(localedef, {"-i", "de_DE", "-f", "UTF-8", target});
        // Waits at most 60 seconds for localedef to finish.
        if (!make.waitForFinished(60000) || !QFileInfo::exists(target))
            return false;
        // The old LOCPATH is saved before it is overwritten, so the destructor can put it back.
        const char* old = std::getenv("LOCPATH");
        if (old != nullptr)
            oldLocPath_ = old;
        hadLocPath_ = old != nullptr;
        setenv("LOCPATH", dir_.path().toLocal8Bit().constData(), 1);
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
            return false;
        char probe[16];
        std::snprintf(probe, sizeof probe, "%1.2f", 1.5);
        return std::string(probe) == "1,50";
    }
    // Sets LC_NUMERIC back to "C" and restores or removes LOCPATH, so later tests run with a
    // decimal point.
    ~CommaLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        if (hadLocPath_)
            setenv("LOCPATH", oldLocPath_.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }

private:
    // The generated locale lives in this directory, which goes away with the object.
    QTemporaryDir dir_;
    std::string oldLocPath_;
    bool hadLocPath_ = false;
};

TEST_F(BandTableMembers, NumbersIgnoreTheProcessLocale)
{
    CommaLocale locale;
    if (!locale.Install())
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    TMyPEQAllpass allpass;
    allpass.SetGainValue(0, -0.7);
    EXPECT_EQ(allpass.GainEdit(0)->text(), "-0.7dB");
    // Position 10 is Q 0.71, written with a point even under the comma locale.
    allpass.SetQValue(0, 10);
    EXPECT_EQ(allpass.QEdit(0)->text(), "0.71");
    // Typed "1.5k" followed by Return is read as 1.5 kHz, grid index 188, and shown as "1.52KHz".
    allpass.FrequencyEdit(0)->setText("1.5k");
    QTest::keyClick(allpass.FrequencyEdit(0), Qt::Key_Return);
    EXPECT_EQ(allpass.FrequencyEdit(0)->text(), "1.52KHz");
    // Typed "2.75" is read as 27 tenths, so the gain is 2.7.
    allpass.GainEdit(1)->setText("2.75");
    QTest::keyClick(allpass.GainEdit(1), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(allpass.GetGainValue(1), 27 * 0.1);
    TMyPEQGain gain;
    gain.SetGainValue(0, -0.7);
    EXPECT_EQ(gain.GainEdit(0)->text(), "-0.7dB");
    EXPECT_EQ(gain.QEdit(0)->text(), "1.26");
    TMyPEQ plain;
    plain.QEdit(0)->setText("0.71");
    QTest::keyClick(plain.QEdit(0), Qt::Key_Return);
    EXPECT_NEAR(plain.GetQValue(0), 0.71, 1e-6);
    // MyPeqIndexToQ rounds to two decimals with a point under the comma locale too.
    EXPECT_DOUBLE_EQ(MyPeqIndexToQ(20), 1.27);
}

} // namespace
