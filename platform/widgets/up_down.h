// A pair of arrow buttons that steps a position within Min..Max and reports
// the direction of every step.
//
// OnChangingEx(sender, allowChange, newValue, direction) runs
//   - on every click of an arrow (repeating while it is held): direction Up
//     or Down, or None when the step would leave Min..Max;
//   - whenever code sets Position to another value: Up when it grows, Down
//     when it shrinks, None when the new value lies outside Min..Max.
// allowChange starts true; left true, the position becomes the new value
// (clamped to Min..Max); set false, the position stays. After an arrow
// click that was allowed and stepped, OnClick runs with the direction.
// The arrows never take the input focus, so clicking them does not make an
// edit of the window lose it. Events of a setter call run unguarded, inside
// SetPosition; those of a click run under LGuard.
#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

enum class LUpDownDirection { None = 0, Up = 1, Down = 2 };

class LUpDown : public QWidget {
    Q_OBJECT
public:
    explicit LUpDown(QWidget* parent = nullptr);

    std::function<void(LUpDown*, bool& allowChange, int newValue, LUpDownDirection)> OnChangingEx;
    std::function<void(LUpDown*, LUpDownDirection)> OnClick;

    void SetRange(int min, int max);
    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetPosition(int position);
    int Position() const { return position_; }
    void SetIncrement(int increment) { increment_ = increment > 0 ? increment : 1; }
    int Increment() const { return increment_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Runs OnChangingEx and applies the allowed value; true when allowed.
    bool Change(int newValue, LUpDownDirection direction);
    void Step(LUpDownDirection arrow);
    LUpDownDirection ArrowAt(QPointF point) const;

    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int increment_ = 1;
    LUpDownDirection held_ = LUpDownDirection::None;
    QTimer repeat_;
};
