// The ways a drag on an editor window ends, one table for every window that
// drags (the EQ graph, the delay line): the release, the next press, a move
// without the left button, and whatever keeps the control from seeing the
// release. After each, the drag is over at once, nothing was sent by its
// end, later moves (even with the left button reported held) edit nothing,
// and what the drag sent before stays sent and reaches the processor.
#pragma once

#include "online_rig.h"

#include "form.h"
#include "unit_control.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace edtest {

// A mouse event straight to a control.
inline void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A window that drags, and how a test drags on it.
struct DragTarget {
    LForm* window = nullptr;
    QWidget* control = nullptr;          // what the drag runs on
    QPoint away;                         // a place of the control where a press picks nothing
    std::function<void()> press;         // a left press that starts a drag
    std::function<QPoint(int)> place;    // the k-th place of a drag: each gives another value
    std::function<bool()> dragging;      // the window's drag state
};

struct DragEnding {
    const char* name;
    // Ends the drag; `next` is a new place for an event that moves.
    std::function<void(const DragTarget&, TfmMain&, QPoint next)> end;
    bool offline = false; // the link is gone afterwards
};

inline std::vector<DragEnding> DragEndings()
{
    return {
        {"the release",
         [](const DragTarget& t, TfmMain&, QPoint next) {
             SendMouse(t.control, QEvent::MouseButtonRelease, next, Qt::LeftButton, Qt::NoButton);
         }},
        {"a press of the right button",
         [](const DragTarget& t, TfmMain&, QPoint) {
             SendMouse(t.control, QEvent::MouseButtonPress, t.away, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
         }},
        {"a move without the left button",
         [](const DragTarget& t, TfmMain&, QPoint next) {
             SendMouse(t.control, QEvent::MouseMove, next, Qt::NoButton, Qt::NoButton);
         }},
        {"a move without the left button over another window",
         [](const DragTarget&, TfmMain& main, QPoint) {
             SendMouse(&main, QEvent::MouseMove, QPoint(20, 20), Qt::NoButton, Qt::NoButton);
         }},
        {"a press on another window",
         [](const DragTarget&, TfmMain& main, QPoint) {
             SendMouse(&main, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
             SendMouse(&main, QEvent::MouseButtonRelease, QPoint(20, 20), Qt::LeftButton, Qt::NoButton);
         }},
        {"a popup takes the mouse",
         [](const DragTarget& t, TfmMain&, QPoint) {
             QMenu menu(t.window);
             menu.addAction(QStringLiteral("item"));
             menu.popup(t.control->mapToGlobal(t.away));
             QApplication::processEvents();
             menu.hide();
         }},
        {"another window takes the focus",
         [](const DragTarget&, TfmMain&, QPoint) {
             QWidget other;
             other.setWindowTitle(QStringLiteral("other"));
             other.resize(120, 80);
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         }},
        {"the window is hidden", [](const DragTarget& t, TfmMain&, QPoint) { t.window->hide(); }},
        {"the window is closed", [](const DragTarget& t, TfmMain&, QPoint) { t.window->close(); }},
        {"a modal window opens",
         [](const DragTarget&, TfmMain&, QPoint) {
             QWidget modal;
             modal.setWindowModality(Qt::ApplicationModal);
             modal.resize(120, 80);
             modal.show();
             QApplication::processEvents();
         }},
        {"the link goes offline", [](const DragTarget&, TfmMain& main, QPoint) { main.Disconnect(); }, true},
    };
}

// Every way of ending, in turn, on a drag that has sent one position. The
// link goes in the last case.
inline void ExpectEveryDragEnding(OnlineRig& rig, const DragTarget& t)
{
    int k = 0; // the next place
    for (const DragEnding& ending : DragEndings()) {
        SCOPED_TRACE(ending.name);
        OnlineRig::ShowActive(*t.window);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        rig.Forget();
        t.press();
        ASSERT_TRUE(t.dragging());
        SendMouse(t.control, QEvent::MouseMove, t.place(k++), Qt::NoButton, Qt::LeftButton);
        const std::vector<Frame> sent = rig.EditsHanded();
        ASSERT_EQ(sent.size(), 1u) << "the drag sends its first position";
        const LImageBytes before = ImageToBytes(rig.model->Image());

        ending.end(t, *rig.main, t.place(k++));
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_FALSE(t.dragging()) << "the drag is over at once";
        EXPECT_EQ(rig.EditsHanded(), sent) << "its end sends nothing";

        // Moves from here on edit nothing, whatever button they report.
        for (int i = 0; i < 3; ++i)
            SendMouse(t.control, QEvent::MouseMove, t.place(k++), Qt::NoButton,
                      i % 2 == 0 ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton));
        SendMouse(t.control, QEvent::MouseButtonRelease, t.place(k - 1), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(rig.EditsHanded(), sent);
        EXPECT_TRUE(ImageToBytes(rig.model->Image()) == before) << "a later move changed the model";

        if (ending.offline) {
            EXPECT_FALSE(rig.main->online);
            continue;
        }
        // What the drag sent reaches the processor: its image is the model's.
        rig.Settle();
        bool arrived = false;
        for (const auto& r : rig.server.Processor().Received())
            if (r.handled && Frame{r.code, r.payload} == sent.front())
                arrived = true;
        EXPECT_TRUE(arrived) << "the position sent before the end reached the processor";
    }
}

} // namespace edtest
