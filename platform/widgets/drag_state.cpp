/*
 * Tracks a mouse drag on one control. While the drag is active, an application-wide event filter
 * watches every event for one that ends it. Ending events are any button press or release, a move
 * without the left button held, the control or its window hiding or losing focus, the window
 * deactivating, being blocked or closing, and a popup or modal window appearing. End runs the
 * onEnd callback under LGuard. A process-wide list lets EndAll stop every running drag.
 */
#include "drag_state.h"

#include "application.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <vector>

namespace {

// The drags that run (at most one with one pointer).
std::vector<LDragState*>& Running()
{
    static std::vector<LDragState*> running;
    return running;
}

} // namespace

LDragState::LDragState(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {}

LDragState::~LDragState()
{
    // Destroying an active drag removes its filter and list entry but runs no onEnd.
    if (!active_)
        return;
    active_ = false;
    std::erase(Running(), this);
    if (qApp)
        qApp->removeEventFilter(this);
}

void LDragState::Begin(QWidget* control)
{
    // A Begin on an active drag only changes the control it watches. A null control leaves the
    // drag inactive.
    control_ = control;
    if (active_ || control == nullptr || qApp == nullptr)
        return;
    active_ = true;
    Running().push_back(this);
    qApp->installEventFilter(this);
}

void LDragState::End()
{
    if (!active_)
        return;
    // The state is cleared before onEnd runs, so a callback that calls Begin or End sees the drag
    // already ended.
    active_ = false;
    std::erase(Running(), this);
    qApp->removeEventFilter(this);
    control_ = nullptr;
    LGuard([this] {
        if (onEnd_)
            onEnd_();
    });
}

void LDragState::EndAll()
{
    // A copy: each End takes its drag off the list.
    const std::vector<LDragState*> running = Running();
    for (LDragState* drag : running)
        drag->End();
}

bool LDragState::EndsDrag(QObject* watched, QEvent* event) const
{
    // A drag whose control is null ends at the first event it sees.
    if (!control_)
        return true; // the control went away
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        return true;
    case QEvent::MouseMove:
        // A move reached without the left button held means the release happened elsewhere.
        return !(static_cast<const QMouseEvent*>(event)->buttons() & Qt::LeftButton);
    default:
        break;
    }
    if (!watched->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    const QWidget* window = control_->window();
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::FocusOut:
        // Focus loss or hiding counts only for the control itself or its own window, not for other
        // widgets.
        return widget == control_ || widget == window;
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
    case QEvent::Close:
        return widget == window;
    case QEvent::Show:
        // A popup or a modal window takes the pointer.
        return widget != window && widget->isWindow() &&
               (widget->windowType() == Qt::Popup || widget->isModal());
    default:
        return false;
    }
}

bool LDragState::eventFilter(QObject* watched, QEvent* event)
{
    if (active_ && EndsDrag(watched, event))
        End();
    // The filter only watches and never eats an event.
    return false; // the event goes on as usual
}
