/*
 * Paints a segmented level meter that fills from the bottom or the left end. The setters store a
 * value and repaint, and paintEvent draws the segments from the position and the colour bands.
 */
#include "level_bar.h"

#include "theme.h"

#include <QPainter>

#include <algorithm>

LLevelBar::LLevelBar(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      orientation_(orientation),
      low_(LTheme::kMeterGreen),
      middle_(LTheme::kMeterYellow),
      high_(LTheme::kMeterRed),
      unlit_(LTheme::kMeterUnlit)
{
}

void LLevelBar::SetPosition(int position)
{
    // A repeated value, after clamping, does not repaint.
    const int clamped = std::clamp(position, 0, 100);
    if (clamped == position_)
        return;
    position_ = clamped;
    update();
}

void LLevelBar::SetOrientation(Qt::Orientation orientation)
{
    orientation_ = orientation;
    updateGeometry();
    update();
}

void LLevelBar::SetColors(const QColor& low, const QColor& middle, const QColor& high)
{
    low_ = low;
    middle_ = middle;
    high_ = high;
    update();
}

void LLevelBar::SetUnlitColor(const QColor& unlit)
{
    unlit_ = unlit;
    update();
}

void LLevelBar::SetBands(int lowPercent, int middlePercent)
{
    lowPercent_ = std::clamp(lowPercent, 0, 100);
    // The middle band gets only what the low band leaves, so the two never pass 100: low 70 with
    // middle 50 keeps middle at 30.
    middlePercent_ = std::clamp(middlePercent, 0, 100 - lowPercent_);
    update();
}

void LLevelBar::SetSegmentLength(int pixels)
{
    segment_ = std::max(1, pixels);
    update();
}

QSize LLevelBar::sizeHint() const
{
    return orientation_ == Qt::Vertical ? QSize(8, 180) : QSize(180, 8);
}

void LLevelBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool vertical = orientation_ == Qt::Vertical;
    const int length = vertical ? height() : width();
    const int thickness = vertical ? width() : height();
    p.fillRect(rect(), LTheme::kGroove);

    // Each segment is followed by a one-pixel gap, and a one-pixel border is kept at both ends. A
    // length of 180 with 3-pixel segments gives pitch 4, inner 178 and count 179 / 4 = 44.
    const int pitch = segment_ + 1;
    const int inner = length - 2;
    const int count = std::max(1, (inner + 1) / pitch);
    // The number of lit segments is rounded to the nearest whole: position 50 of 44 segments
    // lights (2200 + 50) / 100 = 22.
    const int lit = (position_ * count + 50) / 100;
    const int lowEnd = lowPercent_ * count / 100;
    const int middleEnd = (lowPercent_ + middlePercent_) * count / 100;
    for (int i = 0; i < count; ++i) {
        QColor c = i < lowEnd ? low_ : (i < middleEnd ? middle_ : high_);
        if (i >= lit)
            c = unlit_;
        const int along = 1 + i * pitch;
        // Vertical segments are stacked upward from the bottom edge, so segment 0 is the lowest.
        const QRect seg = vertical ? QRect(1, height() - along - segment_, thickness - 2, segment_)
                                   : QRect(along, 1, segment_, thickness - 2);
        p.fillRect(seg, c);
        if (i < lit) {
            // A lighter top edge makes the lit segments read as LEDs.
            QColor glint = c.lighter(140);
            glint.setAlpha(120);
            // The glint lies on the top row of a vertical segment, and on the rightmost column of
            // a horizontal one.
            p.fillRect(vertical ? QRect(seg.left(), seg.top(), seg.width(), 1) : QRect(seg.right(), seg.top(), 1, seg.height()),
                       glint);
        }
    }
}
