// The XY plot's channels as the transfer curves use them.
#include "xy_plot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<QPointF> PointsOf(const LXYPlot& plot, int channel)
{
    std::vector<QPointF> points;
    for (int i = 0; i < plot.PointCount(channel); ++i)
        points.push_back(plot.Point(channel, i));
    return points;
}

TEST(XYPlot, ChannelsAppendAndDeleteTheOldestPoints)
{
    LXYPlot plot;
    const int curve = plot.AddChannel({QColor(0, 109, 136), 2.0, false, false, 5.0});
    const int marker = plot.AddChannel({QColor(0, 140, 175), 5.0, true, true, 5.0});
    EXPECT_EQ(curve, 0);
    EXPECT_EQ(marker, 1);

    // A gate redraw: remove the three seeded points, add three new ones.
    for (QPointF p : {QPointF(20, 20), QPointF(-90, -90), QPointF(-90, -100)})
        plot.AddXY(curve, p.x(), p.y());
    plot.AddXY(marker, -89.8, -90.4);
    plot.DeletePoints(curve, plot.PointCount(curve));
    plot.DeletePoints(marker, 1);
    EXPECT_EQ(plot.PointCount(curve), 0);
    EXPECT_EQ(plot.PointCount(marker), 0);
    for (QPointF p : {QPointF(20, 20), QPointF(0, 0), QPointF(0, -100)})
        plot.AddXY(curve, p.x(), p.y());
    EXPECT_EQ(PointsOf(plot, curve), (std::vector<QPointF>{{20, 20}, {0, 0}, {0, -100}}));

    // Deleting fewer removes the oldest; more than held empties.
    plot.DeletePoints(curve, 1);
    EXPECT_EQ(PointsOf(plot, curve), (std::vector<QPointF>{{0, 0}, {0, -100}}));
    plot.DeletePoints(curve, 9);
    EXPECT_EQ(plot.PointCount(curve), 0);

    // A channel that does not exist takes nothing and holds nothing.
    plot.AddXY(5, 1, 1);
    plot.DeletePoints(-1, 1);
    EXPECT_EQ(plot.PointCount(5), 0);
    EXPECT_EQ(plot.ChannelCount(), 2);
}

} // namespace
