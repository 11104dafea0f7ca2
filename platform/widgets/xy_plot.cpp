/*
 * Keeps each channel as a style plus an ordered vector of points, and each axis as minimum, span
 * and step; every setter stores and calls update, and paintEvent redraws everything from this
 * state. Painting reserves margins for tick labels and titles, maps data to pixels linearly inside
 * the plot area, draws grid lines and labels at each step from the minimum, then each channel as a
 * polyline clipped near the area.
 */
#include "xy_plot.h"

#include "theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

LXYPlot::LXYPlot(QWidget* parent) : QWidget(parent)
{
}

int LXYPlot::AddChannel(const LXYPlotChannelStyle& style)
{
    // The new channel's index is the old size; with no call that removes channels, indexes stay
    // dense and stable.
    channels_.push_back(Channel{style, {}});
    update();
    return int(channels_.size()) - 1;
}

void LXYPlot::SetChannelStyle(int channel, const LXYPlotChannelStyle& style)
{
    if (!Valid(channel))
        return;
    channels_[channel].style = style;
    update();
}

void LXYPlot::AddXY(int channel, double x, double y)
{
    if (!Valid(channel))
        return;
    channels_[channel].points.emplace_back(x, y);
    update();
}

void LXYPlot::DeletePoints(int channel, int count)
{
    if (!Valid(channel) || count <= 0)
        return;
    auto& points = channels_[channel].points;
    // Erases from the front, so the oldest points go; std::min caps the count at the size, e.g.
    // deleting 10 of 4 points empties the channel.
    points.erase(points.begin(), points.begin() + std::min<std::size_t>(points.size(), std::size_t(count)));
    update();
}

int LXYPlot::PointCount(int channel) const
{
    return Valid(channel) ? int(channels_[channel].points.size()) : 0;
}

QPointF LXYPlot::Point(int channel, int index) const
{
    // Out-of-range requests return a default QPointF, (0, 0).
    if (!Valid(channel) || index < 0 || index >= int(channels_[channel].points.size()))
        return {};
    return channels_[channel].points[std::size_t(index)];
}

void LXYPlot::SetXAxis(double min, double span, double step)
{
    // A non-positive span becomes 1 and a non-positive step becomes the span, e.g. (0, 50, 0)
    // gives one step of 50 and grid lines at 0 and 50 only.
    x_ = Axis{min, span > 0 ? span : 1, step > 0 ? step : span};
    update();
}

void LXYPlot::SetYAxis(double min, double span, double step)
{
    y_ = Axis{min, span > 0 ? span : 1, step > 0 ? step : span};
    update();
}

void LXYPlot::SetGridVisible(bool visible)
{
    grid_ = visible;
    update();
}

void LXYPlot::SetAxisTitles(const QString& x, const QString& y)
{
    xTitle_ = x;
    yTitle_ = y;
    update();
}

QSize LXYPlot::sizeHint() const
{
    return QSize(360, 305);
}

void LXYPlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), LTheme::kPanel);

    const QFontMetrics fm = fontMetrics();
    // The left margin fits a label as wide as -100 plus 10 pixels, and one line height more for
    // the rotated y title.
    const int left = fm.horizontalAdvance(QStringLiteral("-100")) + 10 + (yTitle_.isEmpty() ? 0 : fm.height());
    // Below the area: a label row plus 8 pixels, and a row for the x title when there is one.
    const int bottom = fm.height() + 8 + (xTitle_.isEmpty() ? 0 : fm.height());
    // The area stays at least 10 by 10 pixels, even in a tiny widget.
    const QRectF area(left, 8, std::max(10, width() - left - 10), std::max(10, height() - 8 - bottom));

    auto toPixel = [&](QPointF v) {
        // Linear map with y flipped: with x -100..20 over 240 pixels from left 40, x = -40 lands
        // at 40 + 0.5 * 240 = 160.
        return QPointF(area.left() + (v.x() - x_.min) / x_.span * area.width(),
                       area.bottom() - (v.y() - y_.min) / y_.span * area.height());
    };

    p.fillRect(area, LTheme::kGroove);
    // Labels show up to four significant digits, e.g. 0.12345 becomes 0.1235.
    const auto labelOf = [](double v) { return QString::number(v, 'g', 4); };
    p.setFont(font());
    // Lines stop at the first step past min + span; the 1e-9 slack keeps the last line when
    // summing steps rounds slightly over, as for -100 + 6 * 20 = 20 with the default axes.
    for (int i = 0;; ++i) {
        const double v = x_.min + i * x_.step;
        if (v > x_.min + x_.span + 1e-9)
            break;
        const double px = toPixel({v, y_.min}).x();
        if (grid_) {
            // The line at the minimum is solid, the others dotted.
            p.setPen(QPen(QColor(0x3a, 0x42, 0x4c), 1, i == 0 ? Qt::SolidLine : Qt::DotLine));
            p.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
        }
        p.setPen(LTheme::kTextDim);
        // Each x label is centred on its line in a 60-pixel box just below the area.
        p.drawText(QRectF(px - 30, area.bottom() + 3, 60, fm.height()), Qt::AlignHCenter | Qt::AlignTop, labelOf(v));
    }
    for (int i = 0;; ++i) {
        const double v = y_.min + i * y_.step;
        if (v > y_.min + y_.span + 1e-9)
            break;
        const double py = toPixel({x_.min, v}).y();
        if (grid_) {
            p.setPen(QPen(QColor(0x3a, 0x42, 0x4c), 1, i == 0 ? Qt::SolidLine : Qt::DotLine));
            p.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
        }
        p.setPen(LTheme::kTextDim);
        // Each y label is right-aligned 5 pixels short of the area and centred on its line.
        p.drawText(QRectF(0, py - fm.height() / 2.0, left - 5, fm.height()), Qt::AlignRight | Qt::AlignVCenter, labelOf(v));
    }
    p.setPen(QPen(LTheme::kBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area);
    p.setPen(LTheme::kTextDim);
    if (!xTitle_.isEmpty())
        p.drawText(QRectF(area.left(), height() - fm.height() - 2, area.width(), fm.height()), Qt::AlignCenter, xTitle_);
    if (!yTitle_.isEmpty()) {
        p.save();
        // The y title is drawn a quarter turn anticlockwise about a point left of the area's
        // middle, so it reads bottom to top.
        p.translate(fm.height() / 2.0 + 2, area.center().y());
        p.rotate(-90);
        p.drawText(QRectF(-area.height() / 2, -fm.height() / 2.0, area.height(), fm.height()), Qt::AlignCenter, yTitle_);
        p.restore();
    }

    // The clip leaves 4 pixels around the area so markers on the border show whole, while data off
    // the axes is cut.
    p.setClipRect(area.adjusted(-4, -4, 4, 4));
    for (const Channel& channel : channels_) {
        if (channel.points.empty())
            continue;
        const auto& style = channel.style;
        QPainterPath path(toPixel(channel.points.front()));
        for (std::size_t i = 1; i < channel.points.size(); ++i)
            path.lineTo(toPixel(channel.points[i]));
        QPen pen(style.color, style.lineWidth, style.dotted ? Qt::DotLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A single point has no line to draw, so it always gets a marker instead.
        if (channel.points.size() > 1)
            p.drawPath(path);
        if (style.markers || channel.points.size() == 1) {
            p.setPen(QPen(style.color.lighter(130), 1.5));
            p.setBrush(style.color);
            // Marker radius is half the marker size plus one pixel.
            for (const QPointF& point : channel.points)
                p.drawEllipse(toPixel(point), style.markerSize / 2 + 1, style.markerSize / 2 + 1);
        }
    }
}
