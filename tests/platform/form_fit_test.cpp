// Windows on screens smaller than they are: every window opens within the
// available area of its screen; one that cannot shrink to it opens at the
// area's size with its controls in a scroll area, and one that fits keeps its
// size.
#include "edit.h"
#include "form.h"
#include "widgets_test_util.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <string>

namespace {

// 1366 x 768 with a 40-pixel taskbar at the bottom.
const QRect kLaptop(0, 0, 1366, 728);
const QColor kBackground(0x20, 0x60, 0x90);

LEdit* Corner(QWidget* parent, const char* name, QRect at)
{
    auto* edit = new LEdit(QString(), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(at);
    return edit;
}

// A window of a fixed size with its controls placed by hand, one in each
// far corner, over a background of its own.
struct FixedForm : LForm {
    explicit FixedForm(QSize size)
    {
        setFixedSize(size);
        nearCorner = Corner(this, "edNear", QRect(8, 8, 80, 22));
        farCorner = Corner(this, "edFar", QRect(size.width() - 88, size.height() - 30, 80, 22));
    }
    void PaintBackground(QPainter& painter, const QRect& area) override { painter.fillRect(area, kBackground); }

    LEdit* nearCorner;
    LEdit* farCorner;
};

// A window laid out under a menu bar, as the main window: its body cannot
// shrink below 1180 x 860.
struct LaidOutForm : LForm {
    LaidOutForm()
    {
        auto* root = new QVBoxLayout(this);
        root->setContentsMargins(0, 0, 0, 0);
        menu = new QMenuBar(this);
        menu->addMenu(QStringLiteral("File"));
        root->setMenuBar(menu);
        body = new QWidget(this);
        body->setMinimumSize(1180, 860);
        root->addWidget(body);
        farCorner = Corner(body, "edFar", QRect(1100, 830, 70, 22));
    }

    QMenuBar* menu;
    QWidget* body;
    LEdit* farCorner;
};

void ShowAndWait(LForm& form)
{
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
}

// Fits the window and lets the layouts follow.
void Fit(LForm& form, const QRect& area)
{
    form.FitInto(area);
    PumpFor(20);
}

// Whether the control shows whole in the scroll area's view.
bool InView(const QScrollArea& box, const QWidget& control)
{
    return box.viewport()->rect().contains(QRect(control.mapTo(box.viewport(), QPoint()), control.size()));
}

void ScrollTo(QScrollArea& box, bool end)
{
    for (QScrollBar* bar : {box.horizontalScrollBar(), box.verticalScrollBar()})
        bar->setValue(end ? bar->maximum() : bar->minimum());
}

// The text of the hint shown for a request at a point of a control.
QString HintAt(QWidget* asked, QPoint at)
{
    QToolTip::hideText();
    PumpUntil([] { return !QToolTip::isVisible(); });
    QHelpEvent request(QEvent::ToolTip, at, asked->mapToGlobal(at));
    QApplication::sendEvent(asked, &request);
    PumpFor(30);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(WidgetTest, AWindowLargerThanItsScreenOpensAtTheScreensSizeAndScrolls)
{
    const struct {
        const char* name;
        QSize size;
        QRect area;
        bool wide; // a horizontal scroll bar
        bool tall; // a vertical one
    } cases[] = {
        {"the main window's size on a laptop", {1180, 890}, kLaptop, false, true},
        {"wide and tall, on a small screen away from the origin", {1330, 700}, {200, 100, 1024, 560}, true, true},
        {"wide only", {1330, 388}, {0, 0, 1024, 728}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedForm form(c.size);
        form.setToolTip(QStringLiteral("Window hint"));
        ShowAndWait(form);
        form.move(c.area.right() - 50, c.area.bottom() - 50); // mostly off the area
        Fit(form, c.area);
        EXPECT_TRUE(c.area.contains(form.frameGeometry())) << form.frameGeometry().x() << "," << form.frameGeometry().y()
                                                            << " " << form.frameGeometry().width() << "x"
                                                            << form.frameGeometry().height();
        QScrollArea* box = form.ScrollArea();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->horizontalScrollBar()->maximum() > 0, c.wide);
        EXPECT_EQ(box->verticalScrollBar()->maximum() > 0, c.tall);
        // The controls keep their names, places and kinds on the content,
        // which scrolls from one corner to the other.
        EXPECT_EQ(form.FindControl<LEdit>(QStringLiteral("edFar")), form.farCorner);
        EXPECT_EQ(form.farCorner->pos(), QPoint(c.size.width() - 88, c.size.height() - 30));
        EXPECT_TRUE(form.farCorner->isVisible());
        EXPECT_TRUE(InView(*box, *form.nearCorner));
        EXPECT_FALSE(InView(*box, *form.farCorner));
        ScrollTo(*box, true);
        EXPECT_TRUE(InView(*box, *form.farCorner));
        // The window's background lies under the whole content.
        const QImage content = box->widget()->grab().toImage();
        EXPECT_GE(content.width(), c.size.width());
        EXPECT_GE(content.height(), c.size.height());
        EXPECT_EQ(content.pixelColor(content.width() - 3, content.height() - 3), kBackground);
        // The window's hint shows where no control lies, not over a control.
        const QPoint empty = form.farCorner->geometry().topLeft() - QPoint(40, 40);
        EXPECT_EQ(HintAt(box->widget(), empty), QStringLiteral("Window hint"));
        EXPECT_EQ(HintAt(form.farCorner, QPoint(10, 10)), QString());
        // On a screen large enough it opens whole again.
        Fit(form, QRect(0, 0, 1920, 1080));
        EXPECT_EQ(form.size(), c.size);
        EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
    }
    QToolTip::hideText();
}

TEST_F(WidgetTest, AWindowThatFitsItsScreenKeepsItsSizeAndComesOntoTheArea)
{
    const struct {
        const char* name;
        QSize size;
        QRect area;
        QPoint at;   // the frame's corner before
        QPoint ends; // and after
    } cases[] = {
        {"the main window on a desktop", {1180, 890}, {0, 0, 1920, 1080}, {300, 60}, {300, 60}},
        {"a dialog on a laptop", {400, 300}, kLaptop, {500, 200}, {500, 200}},
        {"a dialog over the right edge", {400, 300}, kLaptop, {1200, 200}, {1366 - 404, 200}},
        {"a dialog under the taskbar", {400, 300}, kLaptop, {100, 600}, {100, 728 - 304}},
        {"a dialog over the top left", {400, 300}, {100, 50, 1266, 678}, {20, 10}, {100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedForm form(c.size);
        ShowAndWait(form);
        ASSERT_EQ(form.FrameMargins(), QMargins(2, 2, 2, 2)) << "the offscreen platform's frame";
        form.move(c.at);
        Fit(form, c.area);
        EXPECT_EQ(form.size(), c.size);
        EXPECT_EQ(form.frameGeometry().topLeft(), c.ends);
        EXPECT_EQ(form.ScrollArea(), nullptr);
    }
}

// The menu bar stays over the content, which scrolls under it; the layout
// still places the body.
TEST_F(WidgetTest, ALaidOutWindowScrollsUnderItsMenuBar)
{
    LaidOutForm form;
    ShowAndWait(form);
    const QSize designed = form.size();
    ASSERT_GE(designed.height(), 860 + form.menu->height());
    Fit(form, kLaptop);
    EXPECT_TRUE(kLaptop.contains(form.frameGeometry()));
    QScrollArea* box = form.ScrollArea();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(form.menu->parentWidget(), &form);
    EXPECT_TRUE(form.menu->isVisible());
    EXPECT_EQ(form.menu->y(), 0);
    EXPECT_GE(box->y(), form.menu->height());
    EXPECT_TRUE(box->widget()->isAncestorOf(form.body));
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(form.body->height(), 860);
    EXPECT_FALSE(InView(*box, *form.farCorner));
    ScrollTo(*box, true);
    EXPECT_TRUE(InView(*box, *form.farCorner));
    EXPECT_EQ(form.menu->y(), 0);
}

// Through the show itself, on the screen of the tests.
TEST_F(WidgetTest, WindowsOpenWithinTheirScreensAvailableArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    LForm big;
    big.setFixedSize(area.width() + 300, area.height() + 200);
    LEdit* far = Corner(&big, "edFar", QRect(big.width() - 88, big.height() - 30, 80, 22));
    ShowAndWait(big);
    PumpFor(20);
    EXPECT_TRUE(area.contains(big.frameGeometry()));
    auto* box = big.findChild<QScrollArea*>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(InView(*box, *far));
    ScrollTo(*box, true);
    EXPECT_TRUE(InView(*box, *far));

    LForm placed;
    placed.SetCenterOnMainForm(false);
    placed.setGeometry(area.right() - 100, area.bottom() - 50, 400, 300);
    ShowAndWait(placed);
    EXPECT_TRUE(area.contains(placed.frameGeometry()));
    EXPECT_EQ(placed.size(), QSize(400, 300));
    EXPECT_EQ(placed.findChild<QScrollArea*>(), nullptr);
}

} // namespace
