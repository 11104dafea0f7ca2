// Bitmap buttons (push, two-state, exclusive groups), radio buttons, the
// clickable label and the up-down's step directions.
#include "bitmap_button.h"
#include "edit.h"
#include "form.h"
#include "label.h"
#include "radio_button.h"
#include "up_down.h"
#include "widgets_test_util.h"

#include <QTest>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Kind = LBitmapButton::Kind;

// Click goes through the mouse, while SetDown and SetUp call SetDown(true) and SetDown(false) from
// code.
enum class Act { Click, SetDown, SetUp };

// before and after hold the Down state of the three buttons. target indexes the acted-on button,
// and clicks counts the OnClick runs expected, which is either 0 or 1.
struct ButtonCase {
    const char* name;
    Kind kind;
    bool allowAllUp;
    std::array<bool, 3> before;
    Act act;
    int target;
    std::array<bool, 3> after;
    int clicks;            // OnClick runs
    bool downInHandler;    // the target's Down as its handler sees it
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.name;
}

// Three buttons on one parent; Grouped ones share group index 1.
const ButtonCase kButtonCases[] = {
    {"push_click", Kind::Push, false, {false, false, false}, Act::Click, 0, {false, false, false}, 1, false},
    {"toggle_click_up", Kind::Toggle, false, {false, true, false}, Act::Click, 0, {true, true, false}, 1, true},
    {"toggle_click_down", Kind::Toggle, false, {true, true, false}, Act::Click, 0, {false, true, false}, 1, false},
    {"toggle_set_down", Kind::Toggle, false, {false, false, false}, Act::SetDown, 2, {false, false, true}, 0, false},
    {"toggle_set_up", Kind::Toggle, false, {false, false, true}, Act::SetUp, 2, {false, false, false}, 0, false},
    {"group_click_up", Kind::Grouped, false, {true, false, false}, Act::Click, 1, {false, true, false}, 1, true},
    {"group_click_down_stays", Kind::Grouped, false, {false, true, false}, Act::Click, 1, {false, true, false}, 1, true},
    {"group_all_up_click_down", Kind::Grouped, true, {false, true, false}, Act::Click, 1, {false, false, false}, 1, false},
    {"group_set_down_releases", Kind::Grouped, false, {true, false, false}, Act::SetDown, 2, {false, false, true}, 0, false},
};

class BitmapButtonCase : public WidgetTest, public ::testing::WithParamInterface<ButtonCase> {};

// Grouped cases only call SetGroupIndex(1), while the other kinds get SetKind. The buttons sit 60
// px apart so a mouse click lands on one of them.
TEST_P(BitmapButtonCase, StateAndHandlerFollowTheKind)
{
    const ButtonCase& c = GetParam();
    QWidget panel;
    std::array<LBitmapButton*, 3> buttons{};
    std::vector<std::pair<int, bool>> runs; // (button, its Down in the handler)
    for (int i = 0; i < 3; ++i) {
        auto* b = new LBitmapButton(QString::number(i), &panel);
        b->setGeometry(i * 60, 0, 56, 24);
        if (c.kind == Kind::Grouped)
            b->SetGroupIndex(1);
        else
            b->SetKind(c.kind);
        b->SetAllowAllUp(c.allowAllUp);
        buttons[i] = b;
    }
    // Starting states: set directly, before any handler is bound.
    for (int i = 0; i < 3; ++i)
        if (c.before[i])
            buttons[i]->SetDown(true);
    // The handlers are bound only after the starting states are set, so only the tested act
    // appears in runs.
    for (int i = 0; i < 3; ++i)
        buttons[i]->OnClick = [&runs, i](LBitmapButton* sender) { runs.emplace_back(i, sender->Down()); };
    panel.show();

    LBitmapButton* target = buttons[c.target];
    switch (c.act) {
    case Act::Click: QTest::mouseClick(target, Qt::LeftButton); break;
    case Act::SetDown: target->SetDown(true); break;
    case Act::SetUp: target->SetDown(false); break;
    }

    // Examples from the table: clicking a grouped button that is already down keeps it down when
    // AllowAllUp is off, and its handler sees true. With AllowAllUp on, the same click raises it
    // and the handler sees false. SetDown on button 2 releases button 0 and runs no handler.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(buttons[i]->Down(), c.after[i]) << "button " << i;
    ASSERT_EQ(int(runs.size()), c.clicks);
    if (c.clicks == 1) {
        EXPECT_EQ(runs[0].first, c.target);
        EXPECT_EQ(runs[0].second, c.downInHandler);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapButtonCase, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only a and d share both parent and index. Putting a down therefore raises d, while b (other
// parent) and c (other index) stay down.
TEST_F(WidgetTest, BitmapButtonGroupsAreSeparatedByParentAndIndex)
{
    QWidget top;
    QWidget left(&top);
    QWidget right(&top);
    auto* a = new LBitmapButton("a", &left);
    auto* b = new LBitmapButton("b", &right); // same index, other parent
    auto* c = new LBitmapButton("c", &left);  // same parent, other index
    auto* d = new LBitmapButton("d", &left);  // same parent and index as a
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    c->SetGroupIndex(2);
    d->SetGroupIndex(1);
    b->SetDown(true);
    c->SetDown(true);
    d->SetDown(true);
    a->SetDown(true);
    EXPECT_TRUE(b->Down());
    EXPECT_TRUE(c->Down());
    EXPECT_FALSE(d->Down());
}

// The space key clicks like the mouse. The first handler throws, yet the toggle is already down
// and the exception text appears in the fixture's shown list with a period added. The second click
// raises the button and runs the handler normally.
TEST_F(WidgetTest, BitmapButtonSpaceClicksAndHandlerExceptionIsShown)
{
    LBitmapButton button("Mute");
    button.SetKind(Kind::Toggle);
    int runs = 0;
    button.OnClick = [&](LBitmapButton*) {
        if (++runs == 1)
            throw LException("mute failed");
    };
    button.show();
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_TRUE(button.Down());
    EXPECT_EQ(shown, QStringList{"mute failed."});
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.Down());
    EXPECT_EQ(runs, 2);
}

// Only SetChecked(true) on an unchecked button runs OnClick. The mouse click at x=8 checks Analog,
// which unchecks Sine, its sibling in the same parent.
TEST_F(WidgetTest, RadioButtonClickRunsOnUserClickAndWhenCodeChecksIt)
{
    QWidget group;
    auto* analog = new LRadioButton("Analog", &group);
    auto* sine = new LRadioButton("Sine", &group);
    analog->move(0, 0);
    sine->move(0, 30);
    analog->SetChecked(true);
    std::vector<QString> runs;
    for (LRadioButton* r : {analog, sine})
        r->OnClick = [&runs](LRadioButton* s) { runs.push_back(s->text()); };
    group.show();

    sine->SetChecked(true);  // was not checked: runs
    sine->SetChecked(true);  // already checked: nothing
    analog->SetChecked(false); // unchecking: nothing
    QTest::mouseClick(analog, Qt::LeftButton, Qt::NoModifier, QPoint(8, analog->height() / 2));
    EXPECT_EQ(runs, (std::vector<QString>{"Sine", "Analog"}));
    EXPECT_TRUE(analog->Checked());
    EXPECT_FALSE(sine->Checked());
}

// A press and release at 40,14 give down, up and click. Releasing at 600,14, outside the 470-wide
// label, still reports up in the label's own coordinates but gives no click. The 1 after down is
// int(Qt::LeftButton).
TEST_F(WidgetTest, LabelReportsPointerInItsOwnCoordinatesAndClicksOnReleaseInside)
{
    LLabel label("----");
    label.resize(470, 29);
    label.show();
    std::vector<std::string> log;
    label.OnMouseDown = [&](LLabel*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        log.push_back("down " + std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    label.OnMouseUp = [&](LLabel*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    label.OnClick = [&](LLabel*) { log.push_back("click"); };

    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(40, 14));
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(40, 14));
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(600, 14)); // released outside
    const std::vector<std::string> expected{"down 1 40,14", "up 40,14", "click", "down 1 40,14", "up 600,14"};
    EXPECT_EQ(log, expected);
}

// Up-down: positions set by code.
struct UpDownCase {
    const char* name;
    int start;
    int write;
    bool allow;
    int events;
    LUpDownDirection direction;
    int position;
};

void PrintTo(const UpDownCase& c, std::ostream* os)
{
    *os << c.name;
}

// Examples: 1000 to 1001 runs the handler once with 1001 and direction None, and the position
// stays 1000. 500 to 2000 also reports None and ends clamped at 1000. In refused, the handler sees
// Up but clears allow, so 100 stays. In same, no event runs.
const UpDownCase kUpDownCases[] = {
    {"one_up", 100, 101, true, 1, LUpDownDirection::Up, 101},
    {"one_down", 100, 99, true, 1, LUpDownDirection::Down, 99},
    {"jump_up", 100, 150, true, 1, LUpDownDirection::Up, 150},
    {"same", 100, 100, true, 0, LUpDownDirection::None, 100},
    {"past_max", 1000, 1001, true, 1, LUpDownDirection::None, 1000},
    {"past_min", -1000, -1001, true, 1, LUpDownDirection::None, -1000},
    {"far_outside_from_inside", 500, 2000, true, 1, LUpDownDirection::None, 1000},
    {"refused", 100, 101, false, 1, LUpDownDirection::Up, 100},
};

class UpDownWrite : public WidgetTest, public ::testing::WithParamInterface<UpDownCase> {};

// The range and the starting position are set before the handler is bound, so only the write under
// test is seen.
TEST_P(UpDownWrite, ReportsTheDirectionOfTheChange)
{
    const UpDownCase& c = GetParam();
    LUpDown ud;
    ud.SetRange(-1000, 1000);
    ud.SetPosition(c.start);
    std::vector<std::pair<int, LUpDownDirection>> seen;
    ud.OnChangingEx = [&](LUpDown*, bool& allow, int newValue, LUpDownDirection d) {
        seen.emplace_back(newValue, d);
        if (!c.allow)
            allow = false;
    };
    ud.SetPosition(c.write);
    ASSERT_EQ(int(seen.size()), c.events);
    if (c.events == 1) {
        EXPECT_EQ(seen[0].first, c.write);
        EXPECT_EQ(seen[0].second, c.direction);
    }
    EXPECT_EQ(ud.Position(), c.position);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpDownWrite, ::testing::ValuesIn(kUpDownCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The range is -1..1. The upper point is in the top half of the 22-pixel height, the lower point
// in the bottom half. At the bound, OnChangingEx still runs with None but OnClick does not, which
// is why clicks holds one entry fewer.
TEST_F(WidgetTest, UpDownArrowsStepAndReportNoneAtTheBound)
{
    LUpDown ud;
    ud.SetRange(-1, 1);
    ud.resize(16, 22);
    ud.show();
    std::vector<LUpDownDirection> changing;
    std::vector<LUpDownDirection> clicks;
    ud.OnChangingEx = [&](LUpDown*, bool&, int, LUpDownDirection d) { changing.push_back(d); };
    ud.OnClick = [&](LUpDown*, LUpDownDirection d) { clicks.push_back(d); };
    const QPoint upper(8, 4);
    const QPoint lower(8, 18);
    QTest::mouseClick(&ud, Qt::LeftButton, Qt::NoModifier, upper); // 0 -> 1
    QTest::mouseClick(&ud, Qt::LeftButton, Qt::NoModifier, upper); // at 1: none
    QTest::mouseClick(&ud, Qt::LeftButton, Qt::NoModifier, lower); // 1 -> 0
    using D = LUpDownDirection;
    EXPECT_EQ(changing, (std::vector<D>{D::Up, D::None, D::Down}));
    EXPECT_EQ(clicks, (std::vector<D>{D::Up, D::Down}));
    EXPECT_EQ(ud.Position(), 0);
}

// The nested SetPosition(7) runs while the position is still 100, so it reports Down. The outer
// write of 101 is applied after its handler returns and overwrites the 7.
TEST_F(WidgetTest, UpDownHandlerSettingThePositionRunsNestedOnce)
{
    // The EQ windows' handlers set the up-down's position themselves, guarded
    // by their busy flag; the nested run must see the new direction.
    LUpDown ud;
    ud.SetRange(-1000, 1000);
    ud.SetPosition(100);
    bool busy = false;
    std::vector<std::pair<bool, LUpDownDirection>> seen;
    ud.OnChangingEx = [&](LUpDown* s, bool&, int, LUpDownDirection d) {
        seen.emplace_back(busy, d);
        if (busy)
            return;
        busy = true;
        s->SetPosition(7);
        busy = false;
    };
    ud.SetPosition(101);
    using D = LUpDownDirection;
    const std::vector<std::pair<bool, D>> expected{{false, D::Up}, {true, D::Down}};
    EXPECT_EQ(seen, expected);
    // The outer change is applied after its handler returned.
    EXPECT_EQ(ud.Position(), 101);
}

// The edit's focus is awaited before the click. An up-down click that took focus would move it
// away from the edit and run the edit's OnExit, which both checks rule out.
TEST_F(WidgetTest, UpDownClickLeavesTheFocusWhereItIs)
{
    LForm form;
    auto* edit = new LEdit("120", &form);
    auto* ud = new LUpDown(&form);
    edit->setGeometry(10, 10, 80, 22);
    ud->setGeometry(90, 10, 16, 22);
    int exits = 0;
    edit->OnExit = [&](LEdit*) { ++exits; };
    form.resize(200, 60);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return edit->hasFocus(); }));
    QTest::mouseClick(ud, Qt::LeftButton, Qt::NoModifier, QPoint(8, 4));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(exits, 0);
}

} // namespace
