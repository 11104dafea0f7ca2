// The band tables' layout: where the rows go, when the layout runs, rows
// that are not in use, tables smaller than their margins, and the demo.
#include "band_table_demo.h"
#include "band_table_members.h"
#include "combo_box.h"
#include "edit.h"
#include "label.h"
#include "theme.h"
#include "up_down.h"
#include "widgets_test_util.h"

#include <QCheckBox>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using BandTableLayout = WidgetTest;

// Short form for a widget's geometry relative to its parent.
QRect Geo(const QWidget* w)
{
    return w->geometry();
}

// At 600x300 with seven rows, titles and up-downs, row r's labels sit at top = 15 + 13 + 36r + 8
// (36 for row 0). Its edits sit one pixel higher.
TEST_F(BandTableLayout, TheLayoutPlacesTheRowsInUseAndHidesTheRest)
{
    TMyPEQAllpass table;
    table.SetChannelNumber(7);
    table.SetTitleVisable(true);
    table.SetUpdownVisable(true);
    table.resize(600, 300);
    table.RePaint();
    // w = (600 - 68) / 5 = 106, t = 13, h = (300 - 15 - 13 - 16) / 7 = 36
    const int eh = table.GainEdit(0)->height();
    ASSERT_GT(eh, 10);
    EXPECT_EQ(Geo(table.Title(0)), QRect(12, 15, 20, 36));
    // Title 3 starts at 3*8 + 2*106 + 33 = 269 and is 91 wide.
    EXPECT_EQ(Geo(table.Title(3)), QRect(3 * 8 + 2 * 106 + 33, 15, 91, 36));
    EXPECT_FALSE(table.Title(3)->isHidden());
    for (int r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        const int top = 15 + 13 + 36 * r + 8;
        EXPECT_EQ(table.NumberLabel(r)->geometry().topLeft(), QPoint(12, top));
        EXPECT_EQ(table.NumberLabel(r)->width(), 20);
        // With up-downs visible the frequency edit is w - 20 = 86 wide. Its 20-wide up-down
        // follows at 40 + 86 = 126, one pixel lower and two pixels shorter than the edit.
        EXPECT_EQ(Geo(table.FrequencyEdit(r)), QRect(40, top - 1, 86, eh));
        EXPECT_EQ(Geo(table.QEdit(r)), QRect(32 + 106 + 16, top - 1, 86, eh));
        EXPECT_EQ(Geo(table.GainEdit(r)), QRect(32 + 212 + 24, top - 1, 86, eh));
        // The type list is w + 8 = 114 wide and the bypass button w - 14 = 92.
        EXPECT_EQ(Geo(table.TypeList(r)), QRect(32 + 318 + 32, top - 1, 114, eh));
        EXPECT_EQ(Geo(table.BypassButton(r)), QRect(32 + 424 + 46, top - 1, 92, eh));
        EXPECT_EQ(Geo(table.FrequencyUpDown(r)), QRect(126, top, 20, eh - 2));
        EXPECT_EQ(Geo(table.GainUpDown(r)), QRect(32 + 212 + 24 + 86, top, 20, eh - 2));
        EXPECT_FALSE(table.GainUpDown(r)->isHidden());
        // refilled at entry 0, captioned
        EXPECT_EQ(table.TypeList(r)->count(), 7);
        EXPECT_EQ(table.GetTypeValue(r), 0);
        EXPECT_EQ(table.BypassButton(r)->text(), "   BYPASS   ");
    }
    // Rows from the channel count up to 50 are hidden, parked at y = 10000, and their type lists
    // emptied.
    for (int r = 7; r < 50; ++r) {
        SCOPED_TRACE(r);
        for (QWidget* w : std::initializer_list<QWidget*>{table.NumberLabel(r), table.FrequencyEdit(r), table.QEdit(r),
                                                          table.GainUpDown(r), table.TypeList(r),
                                                          table.BypassButton(r)}) {
            EXPECT_TRUE(w->isHidden());
            EXPECT_EQ(w->y(), 10000);
        }
        EXPECT_EQ(table.TypeList(r)->count(), 0);
    }
}

// Lowering the channel count or calling SetTitleVisable at the same size does not re-lay out, so
// row 5 stays shown and row 0 keeps entry 4. A real resize hides row 5, resets the type and adds
// the 13-pixel title band.
TEST_F(BandTableLayout, TheLayoutRunsOnlyWhenTheSizeChangesAndNeverShowsAHiddenRow)
{
    TMyPEQAllpass table;
    table.SetChannelNumber(7);
    table.resize(600, 300);
    table.RePaint();
    table.SetChannelNumber(3);
    table.SetTypeValue(0, 4);
    table.SetTitleVisable(true); // calls the layout: same size, nothing moves
    EXPECT_FALSE(table.FrequencyEdit(5)->isHidden());
    EXPECT_EQ(table.GetTypeValue(0), 4);
    // Without the title band, row 0's edit is at 15 + 8 - 1 = 22.
    EXPECT_EQ(table.FrequencyEdit(0)->y(), 15 + 8 - 1); // titles not yet counted

    table.resize(600, 310);
    table.RePaint();
    EXPECT_TRUE(table.FrequencyEdit(5)->isHidden());
    EXPECT_EQ(table.GetTypeValue(0), 0);
    EXPECT_EQ(table.FrequencyEdit(0)->y(), 15 + 13 + 8 - 1);

    // Raising the count back to seven and resizing places row 5 again but does not show it.
    table.SetChannelNumber(7);
    table.resize(600, 320);
    table.RePaint();
    EXPECT_TRUE(table.FrequencyEdit(5)->isHidden());
    EXPECT_NE(table.FrequencyEdit(5)->y(), 10000); // placed again, but still hidden
}

// Fifteen rows without titles give h = 24, so row 14's label is at 15 + 336 + 8 = 359. Its edit is
// a pixel higher and a full w = 106 wide, since the up-downs stay hidden.
TEST_F(BandTableLayout, TheFifteenRowTableUsesTheSameLayout)
{
    TMyPEQHpLp table;
    table.resize(600, 400);
    table.RePaint();
    // w = 106, t = 0, h = (400 - 15 - 16) / 15 = 24
    EXPECT_EQ(table.NumberLabel(14)->y(), 15 + 24 * 14 + 8);
    EXPECT_EQ(Geo(table.FrequencyEdit(14)).topLeft(), QPoint(40, 15 + 24 * 14 + 7));
    EXPECT_EQ(table.FrequencyEdit(14)->width(), 106);
    EXPECT_TRUE(table.FrequencyUpDown(14)->isHidden());
    EXPECT_EQ(table.TypeList(14)->count(), 5);
}

// In the plain table row r's top is (r + 1)*h + 2r + 17, which gives 68, 121 and 174 for h = 51.
// With few rows the labels are 18 high, and each frequency up-down sits inside the right end of
// its edit at 40 + 83 - 22 = 101.
TEST_F(BandTableLayout, ThePlainTableHasItsOwnLayout)
{
    TMyPEQ table;
    table.SetChannelNumber(3);
    table.SetTypeValue(1, 2);
    table.resize(500, 240);
    table.RePaint();
    // w = (500 - 84) / 5 = 83, h = (240 - 3 - 30) / 4 = 51; few rows: 18 high
    EXPECT_EQ(Geo(table.Title(0)), QRect(8, 15, 20, 51));
    EXPECT_EQ(Geo(table.Title(2)), QRect(2 * 12 + 83 + 33, 15, 83, 51));
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const int top = (r + 1) * 51 + 2 * r + 17;
        EXPECT_EQ(Geo(table.NumberLabel(r)), QRect(8, top, 20, 18));
        EXPECT_EQ(Geo(table.FrequencyEdit(r)), QRect(40, top, 83, 51));
        EXPECT_EQ(Geo(table.QEdit(r)), QRect(28 + 83 + 24, top - 1, 83, 51));
        EXPECT_EQ(Geo(table.TypeList(r)), QRect(28 + 249 + 48, top - 1, 83, 51));
        EXPECT_EQ(Geo(table.BypassCheck(r)).topLeft(), QPoint(28 + 332 + 60, top - 1));
        EXPECT_EQ(Geo(table.FrequencyUpDown(r)), QRect(40 + 83 - 22, top + 2, 20, 18));
        EXPECT_FALSE(table.FrequencyUpDown(r)->isHidden());
        // The plain layout resets the type to entry 0 but keeps the three list entries.
        EXPECT_EQ(table.GetTypeValue(r), 0); // set to entry 0, not refilled
        EXPECT_EQ(table.TypeList(r)->count(), 3);
    }
    for (int r = 3; r < 15; ++r)
        EXPECT_TRUE(table.FrequencyUpDown(r)->isHidden()) << r;

    // With the plain table's fifteen rows, the row height is 22: labels are h - 2 = 20 high and
    // up-downs h - 1 = 21.
    TMyPEQ full;
    full.resize(500, 400);
    full.RePaint();
    // h = (400 - 15 - 30) / 16 = 22: labels h - 2, up-downs h - 1
    EXPECT_EQ(full.NumberLabel(14)->height(), 20);
    EXPECT_EQ(full.GainUpDown(14)->height(), 21);
}

// A table smaller than its margins still lays out by its formulas: row
// heights and tops may come out negative, sizes below zero become empty,
// the rows not in use are hidden, and a second call moves nothing.
TEST_F(BandTableLayout, TablesSmallerThanTheirMarginsStillLayOut)
{
    // Each size is smaller than some margin. At 0x0 the Allpass table gets w = -68/5 = -13 and h =
    // -31/3 = -10, truncated toward zero, so row 1's top is 15 - 10 + 8 = 13 and every width
    // clamps to 0.
    const QSize sizes[] = {{0, 0}, {30, 20}, {60, 31}, {67, 500}};
    constexpr int kRows = 3;
    for (const QSize& size : sizes) {
        const int W = size.width();
        const int H = size.height();
        std::vector<std::unique_ptr<LBandTable>> tables;
        tables.push_back(std::make_unique<TMyPEQAllpass>());
        tables.push_back(std::make_unique<TMyPEQHpLp>());
        tables.push_back(std::make_unique<TMyPEQ>());
        for (auto& table : tables) {
            SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H) + " " + table->metaObject()->className());
            // Only the plain table has a bypass check box, which is how it is told apart here.
            const bool plain = table->BypassCheck(0) != nullptr;
            table->SetChannelNumber(kRows);
            table->SetTypeValue(0, 2);
            table->resize(size);
            table->RePaint();
            // A type reset to 0 shows the layout ran, even at these sizes.
            EXPECT_EQ(table->GetTypeValue(0), 0); // the layout ran

            const int w = plain ? (W - 84) / 5 : (W - 68) / 5;
            // The plain row height divides by rows + 1. At 0x0 that is (0 - 3 - 30)/4 = -8.
            const int h = plain ? (H - kRows - 30) / (kRows + 1) : (H - 15 - 16) / kRows;
            std::vector<QRect> placed;
            for (int r = 0; r < kRows; ++r) {
                SCOPED_TRACE(r);
                const int top = plain ? (r + 1) * h + 2 * r + 17 : 15 + h * r + 8;
                EXPECT_EQ(table->NumberLabel(r)->y(), top);
                const QRect freq = Geo(table->FrequencyEdit(r));
                EXPECT_EQ(freq.topLeft(), QPoint(40, plain ? top : top - 1));
                EXPECT_EQ(freq.width(), std::max(0, w));
                EXPECT_EQ(table->TypeList(r)->width(), std::max(0, plain ? w : w + 8));
                if (plain) {
                    EXPECT_EQ(freq.height(), std::max(0, h));
                    EXPECT_EQ(table->NumberLabel(r)->height(), 18); // few rows
                } else {
                    EXPECT_EQ(table->BypassButton(r)->width(), std::max(0, w - 14));
                }
                EXPECT_FALSE(table->FrequencyEdit(r)->isHidden());
                for (QWidget* control : std::initializer_list<QWidget*>{table->NumberLabel(r), table->FrequencyEdit(r),
                                                                        table->TypeList(r), table->GainUpDown(r)})
                    placed.push_back(Geo(control));
            }
            for (int r = kRows; r < table->RowCount(); ++r) {
                EXPECT_TRUE(table->FrequencyEdit(r)->isHidden()) << r;
                EXPECT_EQ(table->FrequencyEdit(r)->y(), 10000) << r;
            }
            // A second RePaint at the same size must leave every checked geometry as it was.
            table->RePaint();
            std::vector<QRect> again;
            for (int r = 0; r < kRows; ++r)
                for (QWidget* control : std::initializer_list<QWidget*>{table->NumberLabel(r), table->FrequencyEdit(r),
                                                                        table->TypeList(r), table->GainUpDown(r)})
                    again.push_back(Geo(control));
            EXPECT_EQ(again, placed);
        }
    }
}

// The demo as the graph demo program shows it: seven rows, each laid out
// left to right without overlaps, inside the panel, one row under another.
TEST_F(BandTableLayout, TheDemoShowsSevenTidyRows)
{
    QWidget host;
    // The demo must be a TMyPEQAllpass parented to the given host.
    auto* table = dynamic_cast<TMyPEQAllpass*>(MakeBandTableDemo(&host));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->parentWidget(), &host);
    EXPECT_EQ(table->GetChannelNumber(), 7);
    for (int r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        const QWidget* order[] = {table->NumberLabel(r), table->FrequencyEdit(r), table->FrequencyUpDown(r),
                                  table->QEdit(r),        table->QUpDown(r),        table->GainEdit(r),
                                  table->GainUpDown(r),   table->TypeList(r),       table->BypassButton(r)};
        int right = 0;
        // Within a row, each widget's left edge must be at or right of the previous widget's right
        // edge, so none overlap.
        for (const QWidget* w : order) {
            EXPECT_FALSE(w->isHidden());
            EXPECT_GE(w->x(), right);
            right = w->x() + w->width();
        }
        EXPECT_LE(right, table->width());
        if (r > 0) {
            EXPECT_GE(table->FrequencyEdit(r)->y(), table->FrequencyEdit(r - 1)->geometry().bottom());
        }
        // Every row starts below the text height of the column titles.
        EXPECT_GE(table->FrequencyEdit(r)->y(), table->Title(1)->y() + table->Title(1)->fontMetrics().height());
    }
    EXPECT_LE(table->FrequencyEdit(6)->geometry().bottom(), table->height());
    EXPECT_TRUE(table->FrequencyEdit(7)->isHidden());
    // The demo's preset rows: types at entries 1 and 4, row 4 bypassed, row 3 in the normal face
    // colour, and row 2 current and highlighted.
    EXPECT_EQ(table->GetTypeValue(0), 1);
    EXPECT_EQ(table->GetTypeValue(6), 4);
    EXPECT_EQ(table->BypassButton(4)->FaceColor(), LBandTable::kBypassedColor);
    EXPECT_EQ(table->BypassButton(3)->FaceColor(), LTheme::kFace);
    EXPECT_EQ(table->GetNowIndex(), 2);
    EXPECT_EQ(table->QEdit(2)->palette().color(QPalette::Text), LBandTable::kHighlightColor);
}

} // namespace
