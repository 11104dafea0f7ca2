// A text label that reports the pointer: OnClick (press and release of the
// left button over it), OnMouseDown, OnMouseMove and OnMouseUp with the
// position inside the label (the label keeps the pointer from the press to
// the release, also outside its bounds), and OnMouseLeave.
#pragma once

#include <QLabel>

#include <functional>

class LLabel : public QLabel {
    Q_OBJECT
public:
    explicit LLabel(const QString& text = {}, QWidget* parent = nullptr);

    using MouseHandler = std::function<void(LLabel*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>;

    std::function<void(LLabel*)> OnClick;
    MouseHandler OnMouseDown;
    MouseHandler OnMouseMove; // the button is Qt::NoButton
    MouseHandler OnMouseUp;
    std::function<void(LLabel*)> OnMouseLeave;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool pressed_ = false;
};
