/*
 * Draws and drives a fader: the position maps to a cap offset along the widget's length and back,
 * code writes go through SetPosition under the chosen write rule, and mouse, wheel and key input
 * go through UserMoveTo, which clamps and raises OnChange under LGuard. Geometry is measured in
 * pixels from the Min end, so vertical bars flip y in AlongFromMin, CapRect and the paint helpers.
 * Dragging keeps the pointer's offset inside the cap so the cap does not jump when grabbed.
 */
#include "track_bar.h"

#include "application.h"
#include "theme.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// kMargin pads both ends, kCapLength is the cap's size along the slider and kSlotWidth the drawn
// slot's width across it.
constexpr int kMargin = 3;
constexpr int kCapLength = 26;
constexpr int kSlotWidth = 6;
} // namespace

LTrackBar::LTrackBar(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation), fill_(LTheme::kAccent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void LTrackBar::SetRange(int min, int max)
{
    // An inverted range collapses to min, so Min..Max is never empty and std::clamp's precondition
    // lo <= hi holds.
    if (max < min)
        max = min;
    min_ = min;
    max_ = max;
    position_ = std::clamp(position_, min_, max_);
    update();
}

void LTrackBar::SetPosition(int position)
{
    if (rule_ == LTrackBarWriteRule::NotifyOnWrite) {
        // Compares the raw value, not the clamped one: with range 0..10 and position 10, writing
        // 12 passes this test, stores 10 again and still raises OnChange.
        if (position == position_)
            return;
        position_ = std::clamp(position, min_, max_);
        update();
        if (OnChange)
            OnChange(this);
        return;
    }
    // Here only a change of the clamped value counts: with position 10 of 0..10, writing 12 does
    // nothing.
    const int clamped = std::clamp(position, min_, max_);
    if (clamped == position_)
        return;
    position_ = clamped;
    update();
    if (OnChange)
        OnChange(this);
}

void LTrackBar::SetOrientation(Qt::Orientation orientation)
{
    orientation_ = orientation;
    // updateGeometry is needed because sizeHint and minimumSizeHint swap width and height with the
    // orientation.
    updateGeometry();
    update();
}

void LTrackBar::SetFillColor(const QColor& color)
{
    fill_ = color;
    update();
}

QSize LTrackBar::sizeHint() const
{
    return orientation_ == Qt::Vertical ? QSize(36, 180) : QSize(180, 36);
}

QSize LTrackBar::minimumSizeHint() const
{
    // Room for both margins, the cap and ten pixels of travel: 2 * 3 + 26 + 10 = 42 along the
    // slider.
    const int along = 2 * kMargin + kCapLength + 10;
    return orientation_ == Qt::Vertical ? QSize(16, along) : QSize(along, 16);
}

int LTrackBar::Length() const
{
    return orientation_ == Qt::Vertical ? height() : width();
}

int LTrackBar::Travel() const
{
    // Pixels the cap's start can move over, at least 1 so PositionAt never divides by zero; a
    // 180-pixel bar gives 180 - 26 - 6 = 148.
    return std::max(1, Length() - kCapLength - 2 * kMargin);
}

int LTrackBar::CapOffset(int position) const
{
    // An empty range parks the cap at the Min end and avoids dividing by zero.
    if (max_ == min_)
        return kMargin;
    // Linear map: with 0..10, position 5 and travel 148, fraction 0.5 gives 3 + 74 = 77.
    const double fraction = double(position - min_) / double(max_ - min_);
    return kMargin + int(std::lround(fraction * Travel()));
}

int LTrackBar::AlongFromMin(QPointF point) const
{
    // Vertical bars measure from the bottom edge, where Min lies.
    return orientation_ == Qt::Vertical ? height() - int(point.y()) : int(point.x());
}

int LTrackBar::PositionAt(int alongCapStart) const
{
    // Inverse of CapOffset: 77 with travel 148 on 0..10 gives fraction 0.5 and position 5; points
    // beyond the travel give positions outside Min..Max, which UserMoveTo clamps.
    const double fraction = double(alongCapStart - kMargin) / double(Travel());
    return min_ + int(std::lround(fraction * double(max_ - min_)));
}

QRect LTrackBar::CapRect() const
{
    const int thickness = orientation_ == Qt::Vertical ? width() : height();
    // The cap is two pixels narrower than the widget, at most 30, and centred across it.
    const int across = std::min(thickness - 2, 30);
    const int acrossStart = (thickness - across) / 2;
    const int start = CapOffset(position_);
    // In a vertical bar the cap's bottom edge sits start pixels above the bottom, so its top is
    // height - start - kCapLength.
    if (orientation_ == Qt::Vertical)
        return QRect(acrossStart, height() - start - kCapLength, across, kCapLength);
    return QRect(start, acrossStart, kCapLength, across);
}

void LTrackBar::UserMoveTo(int position)
{
    const int clamped = std::clamp(position, min_, max_);
    if (clamped == position_)
        return;
    position_ = clamped;
    update();
    // OnChange runs under LGuard here, unlike in SetPosition, where an exception reaches the
    // caller.
    LGuard([this] {
        if (OnChange)
            OnChange(this);
    });
}

void LTrackBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int along = AlongFromMin(event->position());
    const int capStart = CapOffset(position_);
    // Hit-testing uses the drawn cap rectangle; grabOffset_ keeps the spot where the cap was
    // caught under the pointer during the drag.
    if (CapRect().contains(event->position().toPoint())) {
        dragging_ = true;
        grabOffset_ = along - capStart;
    } else if (along > capStart + kCapLength) {
        UserMoveTo(position_ + pageSize_);
    } else if (along < capStart) {
        UserMoveTo(position_ - pageSize_);
    }
    event->accept();
}

void LTrackBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Subtracting grabOffset_ turns the pointer into the cap's start before converting back to a
    // position.
    UserMoveTo(PositionAt(AlongFromMin(event->position()) - grabOffset_));
    event->accept();
}

void LTrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release ends a drag.
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    event->accept();
}

void LTrackBar::wheelEvent(QWheelEvent* event)
{
    // Deltas accumulate so one step is taken per 120 units; the rest carries over, e.g. 90 then 60
    // gives 150, one step, and 30 kept; division truncates toward zero, so the rest keeps its
    // sign.
    wheelRest_ += event->angleDelta().y();
    const int steps = wheelRest_ / 120;
    wheelRest_ -= steps * 120;
    if (steps != 0)
        UserMoveTo(position_ + steps);
    event->accept();
}

void LTrackBar::keyPressEvent(QKeyEvent* event)
{
    // Up and Right raise the position because Max lies at the top or the right.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: UserMoveTo(position_ + 1); break;
    case Qt::Key_Down:
    case Qt::Key_Left: UserMoveTo(position_ - 1); break;
    case Qt::Key_PageUp: UserMoveTo(position_ + pageSize_); break;
    case Qt::Key_PageDown: UserMoveTo(position_ - pageSize_); break;
    case Qt::Key_Home: UserMoveTo(min_); break;
    case Qt::Key_End: UserMoveTo(max_); break;
    // Other keys go to QWidget and are not accepted here.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void LTrackBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool vertical = orientation_ == Qt::Vertical;
    const int thickness = vertical ? width() : height();
    const int length = Length();
    const double centre = thickness / 2.0;

    // Maps a rectangle given along the slider (from the Min end) and across
    // it into widget coordinates.
    auto toWidget = [&](double alongStart, double alongLen, double acrossStart, double acrossLen) {
        if (vertical)
            return QRectF(acrossStart, length - alongStart - alongLen, acrossLen, alongLen);
        return QRectF(alongStart, acrossStart, alongLen, acrossLen);
    };
    auto lineAt = [&](double along, double acrossA, double acrossB) {
        if (vertical)
            p.drawLine(QPointF(acrossA, length - along), QPointF(acrossB, length - along));
        else
            p.drawLine(QPointF(along, acrossA), QPointF(along, acrossB));
    };

    // The slot spans the path of the cap's centre: it starts half a cap past the margin and is
    // Travel pixels long.
    const double slotStart = kMargin + kCapLength / 2.0;
    const double slotLength = std::max(0.0, double(Travel()));
    const double capCentre = CapOffset(position_) + kCapLength / 2.0;

    // Scale ticks on both sides of the slot.
    p.setPen(QPen(LTheme::kBorder, 1));
    for (int i = 0; i <= 10; ++i) {
        // Eleven ticks at tenths of the slot, longer at the ends and middle; rounding plus 0.5
        // puts the 1-pixel lines on pixel centres so they stay sharp.
        const double along = std::round(slotStart + slotLength * i / 10.0) + 0.5;
        const double reach = (i % 5 == 0) ? 7.0 : 4.0;
        // Ticks start three pixels clear of the slot on each side.
        lineAt(along, centre - kSlotWidth / 2.0 - 3 - reach, centre - kSlotWidth / 2.0 - 3);
        lineAt(along, centre + kSlotWidth / 2.0 + 3, centre + kSlotWidth / 2.0 + 3 + reach);
    }

    // The slot and its lit part up to the cap.
    const QRectF slot = toWidget(slotStart - 2, slotLength + 4, centre - kSlotWidth / 2.0, kSlotWidth);
    // The groove just computed reaches two pixels past each end of the slot.
    p.setPen(QPen(LTheme::kBorder, 1));
    p.setBrush(LTheme::kGroove);
    p.drawRoundedRect(slot, 3, 3);
    QColor fill = fill_;
    if (!isEnabled())
        fill = LTheme::kTextDim;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // The lit strip, 3 pixels wide, runs from just before the slot start to the cap's centre.
    p.drawRoundedRect(toWidget(slotStart - 1, capCentre - slotStart + 1, centre - 1.5, 3), 1.5, 1.5);

    // The fader cap.
    const QRectF cap = QRectF(CapRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A translucent black copy 1.5 pixels lower, drawn first, gives the cap a shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(cap.translated(0, 1.5), 3, 3);
    // The face gradient runs along the slider with a darker band at its middle.
    QLinearGradient face(cap.topLeft(), vertical ? cap.bottomLeft() : cap.topRight());
    face.setColorAt(0.0, QColor(0x6a, 0x73, 0x7e));
    face.setColorAt(0.45, QColor(0x44, 0x4b, 0x55));
    face.setColorAt(0.55, QColor(0x3a, 0x41, 0x4a));
    face.setColorAt(1.0, QColor(0x56, 0x5e, 0x69));
    p.setBrush(face);
    // The cap outline turns the accent colour while the bar has keyboard focus.
    p.setPen(QPen(hasFocus() ? LTheme::kAccent : QColor(0x14, 0x17, 0x1b), 1));
    p.drawRoundedRect(cap, 3, 3);
    p.setPen(QPen(isEnabled() ? LTheme::kText : LTheme::kTextDim, 2));
    const QPointF mid = cap.center();
    // The grip line crosses the cap at its middle, marking the position.
    if (vertical)
        p.drawLine(QPointF(cap.left() + 3, mid.y()), QPointF(cap.right() - 3, mid.y()));
    else
        p.drawLine(QPointF(mid.x(), cap.top() + 3), QPointF(mid.x(), cap.bottom() - 3));
}
