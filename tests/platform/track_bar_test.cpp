// The track bar's position contract (both write rules), its user moves, and
// the level bar's clamp.
#include "level_bar.h"
#include "track_bar.h"
#include "widgets_test_util.h"

#include <QTest>
#include <QWheelEvent>

#include <climits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct WriteCase {
    const char* name;
    LTrackBarWriteRule rule;
    int start;
    int write;
    int position;    // after the write
    int changeCount; // OnChange runs
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

// Range -180..40, as the compressor's threshold slider.
const WriteCase kWriteCases[] = {
    // The strips' faders: clamp, and notify only a real change.
    {"strip_inside", LTrackBarWriteRule::NotifyOnChange, 0, 10, 10, 1},
    {"strip_same", LTrackBarWriteRule::NotifyOnChange, 10, 10, 10, 0},
    {"strip_above_from_inside", LTrackBarWriteRule::NotifyOnChange, 0, 100, 40, 1},
    {"strip_above_at_max", LTrackBarWriteRule::NotifyOnChange, 40, 100, 40, 0},
    {"strip_below_at_min", LTrackBarWriteRule::NotifyOnChange, -180, -500, -180, 0},
    // The gate, compressor and delay sliders: every different write
    // notifies, also when the clamp leaves the position where it was.
    {"editor_inside", LTrackBarWriteRule::NotifyOnWrite, 0, 10, 10, 1},
    {"editor_same", LTrackBarWriteRule::NotifyOnWrite, 10, 10, 10, 0},
    {"editor_above_from_inside", LTrackBarWriteRule::NotifyOnWrite, 0, 100, 40, 1},
    {"editor_above_at_max", LTrackBarWriteRule::NotifyOnWrite, 40, 41, 40, 1},
    {"editor_below_at_min", LTrackBarWriteRule::NotifyOnWrite, -180, -181, -180, 1},
};

class TrackBarWrite : public WidgetTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(TrackBarWrite, ClampsAndNotifiesByTheWindowsRule)
{
    const WriteCase& c = GetParam();
    LTrackBar bar;
    bar.SetRange(-180, 40);
    bar.SetPosition(c.start);
    ASSERT_EQ(bar.Position(), c.start);
    bar.SetWriteRule(c.rule);

    std::vector<int> seen;
    bar.OnChange = [&](LTrackBar* sender) { seen.push_back(sender->Position()); };
    bar.SetPosition(c.write);

    // The handler ran inside the write, with the new position stored.
    EXPECT_EQ(bar.Position(), c.position);
    ASSERT_EQ(int(seen.size()), c.changeCount);
    for (int p : seen)
        EXPECT_EQ(p, c.position);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackBarWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetTest, TrackBarHandlerExceptionOfACodeWriteGoesBackToTheWriter)
{
    LTrackBar bar;
    bar.SetRange(0, 10);
    bar.OnChange = [](LTrackBar*) { throw std::runtime_error("no"); };
    EXPECT_THROW(bar.SetPosition(5), std::runtime_error);
    EXPECT_EQ(bar.Position(), 5);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(WidgetTest, TrackBarRangeChangeClampsSilently)
{
    LTrackBar bar;
    bar.SetRange(0, 100);
    bar.SetPosition(80);
    int changes = 0;
    bar.OnChange = [&](LTrackBar*) { ++changes; };
    bar.SetRange(0, 50);
    EXPECT_EQ(bar.Position(), 50);
    EXPECT_EQ(changes, 0);
}

// The user's moves raise OnChange once per real change, in either write
// rule, and never for a move that leaves the position where it is.
class TrackBarUser : public WidgetTest, public ::testing::WithParamInterface<LTrackBarWriteRule> {};

TEST_P(TrackBarUser, DragKeysAndWheelNotifyEachRealChange)
{
    LTrackBar bar(Qt::Vertical);
    bar.SetWriteRule(GetParam());
    bar.SetRange(0, 20);
    bar.SetPageSize(5);
    bar.resize(40, 236);
    bar.show();
    std::vector<int> seen;
    bar.OnChange = [&](LTrackBar* sender) { seen.push_back(sender->Position()); };

    // Drag the cap (at the bottom: Max is at the top) upward in steps.
    const QPoint cap(20, 236 - 3 - 13);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, cap);
    QTest::mouseMove(&bar, cap - QPoint(0, 50));
    QTest::mouseMove(&bar, cap - QPoint(0, 50)); // same place: no change
    QTest::mouseMove(&bar, cap - QPoint(0, 1000)); // beyond the top: Max
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, cap - QPoint(0, 1000));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[0], 0);
    EXPECT_LT(seen[0], 20);
    EXPECT_EQ(seen[1], 20);

    seen.clear();
    QTest::keyClick(&bar, Qt::Key_Up);       // at Max: nothing
    QTest::keyClick(&bar, Qt::Key_PageDown); // one page down
    QTest::keyClick(&bar, Qt::Key_Down);
    QTest::keyClick(&bar, Qt::Key_Home);
    EXPECT_EQ(seen, (std::vector<int>{15, 14, 0}));

    seen.clear();
    QWheelEvent up(QPointF(20, 100), QPointF(20, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&bar, &up);
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

INSTANTIATE_TEST_SUITE_P(Rules, TrackBarUser,
                         ::testing::Values(LTrackBarWriteRule::NotifyOnChange, LTrackBarWriteRule::NotifyOnWrite),
                         [](const auto& info) {
                             return std::string(info.param == LTrackBarWriteRule::NotifyOnChange ? "on_change"
                                                                                               : "on_write");
                         });

TEST_F(WidgetTest, TrackBarUserMoveHandlerExceptionIsShownAndTheBarGoesOn)
{
    LTrackBar bar;
    bar.SetRange(0, 10);
    bar.resize(40, 200);
    bar.show();
    int calls = 0;
    bar.OnChange = [&](LTrackBar*) {
        if (++calls == 1)
            throw LException("first move failed");
    };
    QTest::keyClick(&bar, Qt::Key_Up);
    QTest::keyClick(&bar, Qt::Key_Up);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(bar.Position(), 2);
    EXPECT_EQ(shown, QStringList{"first move failed."});
}

TEST(LevelBar, PositionIsClampedToZeroToHundred)
{
    const struct {
        int write;
        int position;
    } cases[] = {{INT_MIN, 0}, {-5, 0}, {0, 0}, {1, 1}, {57, 57}, {100, 100}, {101, 100}, {1000, 100}};
    for (const auto& c : cases) {
        LLevelBar bar;
        bar.SetPosition(c.write);
        EXPECT_EQ(bar.Position(), c.position) << "write " << c.write;
    }
}

} // namespace
