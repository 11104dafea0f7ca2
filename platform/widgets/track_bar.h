// A slider drawn as a mixing-desk fader: integer Min, Max and Position,
// vertical (Max at the top) or horizontal (Max at the right).
//
// The user moves it by dragging the cap, by clicking the slot (one page
// toward the pointer), with the wheel and with the arrow, Page and
// Home/End keys; each real change of the position raises OnChange once.
//
// A position written from code follows the write rule of the window that
// owns the slider:
//   NotifyOnChange  the value is clamped to Min..Max; OnChange runs only
//                   when the stored position really changes (the channel
//                   strips' faders);
//   NotifyOnWrite   a value equal to the position does nothing; any other
//                   value is clamped, stored and raises OnChange, also when
//                   the clamped value equals the old position (the gate,
//                   compressor and delay windows' sliders).
// In both, OnChange runs before SetPosition returns, with the new position
// stored; an exception it throws goes back to the caller of SetPosition.
// Changing the range clamps the position without raising OnChange.
#pragma once

#include <QWidget>

#include <functional>

enum class LTrackBarWriteRule { NotifyOnChange, NotifyOnWrite };

class LTrackBar : public QWidget {
    Q_OBJECT
public:
    explicit LTrackBar(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

    std::function<void(LTrackBar*)> OnChange;

    void SetRange(int min, int max);
    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetPosition(int position);
    int Position() const { return position_; }
    void SetPageSize(int pageSize) { pageSize_ = pageSize > 0 ? pageSize : 1; }
    int PageSize() const { return pageSize_; }
    void SetWriteRule(LTrackBarWriteRule rule) { rule_ = rule; }
    LTrackBarWriteRule WriteRule() const { return rule_; }
    void SetOrientation(Qt::Orientation orientation);
    Qt::Orientation Orientation() const { return orientation_; }
    // Colour of the slot from Min up to the cap.
    void SetFillColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Geometry along the slider: pixels from the Min end.
    int Length() const;
    int Travel() const;
    int CapOffset(int position) const; // start of the cap from the Min end
    int AlongFromMin(QPointF point) const;
    int PositionAt(int alongCapStart) const;
    QRect CapRect() const;
    // A change made by the user: clamp, store, raise OnChange if it changed.
    void UserMoveTo(int position);

    Qt::Orientation orientation_;
    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
    int pageSize_ = 1;
    LTrackBarWriteRule rule_ = LTrackBarWriteRule::NotifyOnChange;
    QColor fill_;
    bool dragging_ = false;
    int grabOffset_ = 0;
    int wheelRest_ = 0;
};
