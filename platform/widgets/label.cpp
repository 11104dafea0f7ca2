/*
 * Turns the label's mouse events into its hooks, each run under LGuard, and uses pressed_ to pair
 * a left press with the release that may count as a click.
 */
#include "label.h"

#include "application.h"

#include <QMouseEvent>

LLabel::LLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // Moves without a button held reach mouseMoveEvent as well, so OnMouseMove also reports a
    // plain hover.
    setMouseTracking(true);
}

void LLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    const QPoint at = event->position().toPoint();
    LGuard([&] {
        if (OnMouseDown)
            OnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
    });
    event->accept();
}

void LLabel::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    LGuard([&] {
        if (OnMouseMove)
            OnMouseMove(this, Qt::NoButton, event->modifiers(), at.x(), at.y());
    });
    event->accept();
}

void LLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A click needs a left press on the label and a left release inside it: pressing, dragging out
    // and releasing outside gives OnMouseUp but no OnClick.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(at);
    if (event->button() == Qt::LeftButton)
        pressed_ = false;
    LGuard([&] {
        if (OnMouseUp)
            OnMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
    });
    if (click) {
        LGuard([this] {
            if (OnClick)
                OnClick(this);
        });
    }
    event->accept();
}

void LLabel::leaveEvent(QEvent* event)
{
    LGuard([this] {
        if (OnMouseLeave)
            OnMouseLeave(this);
    });
    QLabel::leaveEvent(event);
}
