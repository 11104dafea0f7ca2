// A level meter: a column (or row) of LED segments lit up to Position, a
// whole number clamped to 0..100. The segments take the low colour up to
// the low band, the middle colour over the middle band and the high colour
// above (71 % and 28 % by default: green, yellow, red).
#pragma once

#include <QColor>
#include <QWidget>

class LLevelBar : public QWidget {
    Q_OBJECT
public:
    explicit LLevelBar(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

    void SetPosition(int position);
    int Position() const { return position_; }

    void SetOrientation(Qt::Orientation orientation);
    void SetColors(const QColor& low, const QColor& middle, const QColor& high);
    void SetUnlitColor(const QColor& unlit);
    // Percentages of the length; the high band takes the rest.
    void SetBands(int lowPercent, int middlePercent);
    // Length of one segment in pixels (the gap is one pixel).
    void SetSegmentLength(int pixels);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
    int position_ = 0;
    QColor low_, middle_, high_, unlit_;
    int lowPercent_ = 71;
    int middlePercent_ = 28;
    int segment_ = 3;
};
