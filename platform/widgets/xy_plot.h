// A plot of polylines over a fixed x and y range, as the gate and
// compressor windows draw their transfer curves. Channels are addressed by
// index (0, 1, ... in the order AddChannel made them); adding a point
// appends it to the channel's polyline; deleting as many points as a
// channel holds empties it. Calls naming a channel that does not exist do
// nothing.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <vector>

struct LXYPlotChannelStyle {
    QColor color;
    double lineWidth = 2.0;
    bool dotted = false;
    bool markers = false; // a dot at every point
    double markerSize = 5.0;
};

class LXYPlot : public QWidget {
    Q_OBJECT
public:
    explicit LXYPlot(QWidget* parent = nullptr);

    int AddChannel(const LXYPlotChannelStyle& style);
    int ChannelCount() const { return int(channels_.size()); }
    void SetChannelStyle(int channel, const LXYPlotChannelStyle& style);

    void AddXY(int channel, double x, double y);
    // Removes the `count` oldest points of the channel (all when it holds
    // fewer).
    void DeletePoints(int channel, int count);
    int PointCount(int channel) const;
    QPointF Point(int channel, int index) const;

    // Axis ranges as minimum and span; the grid has a line every `step`.
    void SetXAxis(double min, double span, double step);
    void SetYAxis(double min, double span, double step);
    void SetGridVisible(bool visible);
    void SetAxisTitles(const QString& x, const QString& y);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Channel {
        LXYPlotChannelStyle style;
        std::vector<QPointF> points;
    };
    struct Axis {
        double min;
        double span;
        double step;
    };
    bool Valid(int channel) const { return channel >= 0 && channel < int(channels_.size()); }

    std::vector<Channel> channels_;
    Axis x_{-100, 120, 20};
    Axis y_{-100, 120, 20};
    bool grid_ = true;
    QString xTitle_;
    QString yTitle_;
};
