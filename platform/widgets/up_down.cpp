/*
 * Turns presses on either half of the widget into steps of increment_, repeated by repeat_ while
 * the button is held, and funnels both steps and code writes through Change, which asks
 * OnChangingEx and then stores the clamped value. held_ records the pressed arrow; it drives both
 * the repeating and the pressed look in paintEvent.
 */
#include "up_down.h"

#include "application.h"
#include "theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
// Wait before the first repeat, then the period of later repeats.
constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 60;
} // namespace

LUpDown::LUpDown(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    connect(&repeat_, &QTimer::timeout, this, [this] {
        // Each timeout resets the interval to the fast rate, so only the wait started on press
        // uses kFirstRepeatMs.
        repeat_.setInterval(kRepeatMs);
        if (held_ != LUpDownDirection::None)
            Step(held_);
    });
}

void LUpDown::SetRange(int min, int max)
{
    // An inverted range collapses to min, keeping std::clamp's lo <= hi precondition.
    if (max < min)
        max = min;
    min_ = min;
    max_ = max;
    // Clamping to a new range raises no OnChangingEx.
    position_ = std::clamp(position_, min_, max_);
}

void LUpDown::SetPosition(int position)
{
    // Equal values return before OnChangingEx, so rewriting the position raises nothing.
    if (position == position_)
        return;
    LUpDownDirection direction = LUpDownDirection::None;
    // With 0..100 and position 50, writing 60 reports Up, 40 Down and 150 None; an allowed 150 is
    // stored as 100.
    if (position >= min_ && position <= max_)
        direction = position > position_ ? LUpDownDirection::Up : LUpDownDirection::Down;
    Change(position, direction);
}

bool LUpDown::Change(int newValue, LUpDownDirection direction)
{
    bool allow = true;
    if (OnChangingEx)
        OnChangingEx(this, allow, newValue, direction);
    // newValue is passed by value, so a handler can only allow or refuse it, not alter what is
    // stored.
    if (allow)
        position_ = std::clamp(newValue, min_, max_);
    return allow;
}

void LUpDown::Step(LUpDownDirection arrow)
{
    // increment_ is at least 1, so every step moves; position 98 with increment 5 and Up gives
    // 103, outside 0..100.
    const int newValue = arrow == LUpDownDirection::Up ? position_ + increment_ : position_ - increment_;
    const bool inside = newValue >= min_ && newValue <= max_;
    LGuard([&] {
        // An out-of-range step still asks OnChangingEx, with None, and if allowed clamps to the
        // bound (103 becomes 100), but OnClick is skipped.
        const bool allowed = Change(newValue, inside ? arrow : LUpDownDirection::None);
        if (allowed && inside && OnClick)
            OnClick(this, arrow);
    });
    update();
}

LUpDownDirection LUpDown::ArrowAt(QPointF point) const
{
    if (!rect().contains(point.toPoint()))
        return LUpDownDirection::None;
    // The upper half is Up; a point exactly on the middle belongs to Down.
    return point.y() < height() / 2.0 ? LUpDownDirection::Up : LUpDownDirection::Down;
}

void LUpDown::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    held_ = ArrowAt(event->position());
    if (held_ != LUpDownDirection::None) {
        update();
        // The first step happens on the press itself; repeats follow after kFirstRepeatMs.
        Step(held_);
        repeat_.start(kFirstRepeatMs);
    }
    event->accept();
}

void LUpDown::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button release ends the repeat and clears the pressed look.
    repeat_.stop();
    held_ = LUpDownDirection::None;
    update();
    event->accept();
}

void LUpDown::leaveEvent(QEvent* event)
{
    // A held arrow stops repeating once the pointer leaves it.
    repeat_.stop();
    QWidget::leaveEvent(event);
}

QSize LUpDown::sizeHint() const
{
    return QSize(16, 22);
}

void LUpDown::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Halves are split in doubles, so an odd height divides evenly.
    const double half = height() / 2.0;
    const QColor arrowColor = isEnabled() ? LTheme::kText : LTheme::kTextDim;
    auto drawHalf = [&](const QRectF& r, LUpDownDirection which) {
        // A half shows pressed while held_ names it.
        const bool pressed = held_ == which;
        p.setPen(QPen(QColor(0x14, 0x17, 0x1b), 1));
        p.setBrush(pressed ? LTheme::kAccent.darker(140) : LTheme::kFace);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
        const QPointF c = r.center();
        // Arrow size is 28 % of the half's shorter side; each triangle has its base on one side of
        // the centre and its apex on the other.
        const double w = std::min(r.width(), r.height()) * 0.28;
        QPainterPath arrow;
        if (which == LUpDownDirection::Up) {
            arrow.moveTo(c.x() - w, c.y() + w * 0.5);
            arrow.lineTo(c.x() + w, c.y() + w * 0.5);
            arrow.lineTo(c.x(), c.y() - w * 0.6);
        } else {
            arrow.moveTo(c.x() - w, c.y() - w * 0.5);
            arrow.lineTo(c.x() + w, c.y() - w * 0.5);
            arrow.lineTo(c.x(), c.y() + w * 0.6);
        }
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(pressed ? LTheme::kWindow : arrowColor);
        p.drawPath(arrow);
    };
    drawHalf(QRectF(0, 0, width(), half), LUpDownDirection::Up);
    drawHalf(QRectF(0, half, width(), height() - half), LUpDownDirection::Down);
}
