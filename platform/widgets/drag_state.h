// A drag with the left button on a control (a point of a graph, the icon of
// a delay line), and its end whenever the control can no longer see the
// button's release.
//
// The window that owns the drag calls Begin when a press picks something,
// and End on the release. Besides, the drag ends by itself, before the
// event reaches any control, on:
//   - any press (the next press, on the control or anywhere else: a new
//     drag starts only from the control's own press handler), and any
//     release;
//   - a move without the left button held, wherever it arrives (the
//     release went elsewhere): the control sees that move as a plain hover;
//   - the control hidden or losing the keyboard focus; its window
//     deactivated, hidden, closed or blocked by a modal window; a popup or a
//     modal window shown (each takes the pointer away from the control);
//   - EndAll (the link to the processor went offline).
// Ending runs OnEnd once and sends nothing: what the drag sent stays sent.
// While the button is held the control keeps the pointer, also outside its
// bounds, so a drag that leaves the control goes on.
//
// The events are watched from the application's event filter, installed
// only while a drag runs.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class LDragState : public QObject {
    Q_OBJECT
public:
    explicit LDragState(std::function<void()> onEnd);
    ~LDragState() override;
    LDragState(const LDragState&) = delete;
    LDragState& operator=(const LDragState&) = delete;

    // A press on `control` picked something: the drag runs until it ends.
    void Begin(QWidget* control);
    // Ends the drag, if one runs.
    void End();
    bool Active() const { return active_; }

    // Ends every drag that runs.
    static void EndAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool EndsDrag(QObject* watched, QEvent* event) const;

    std::function<void()> onEnd_;
    QPointer<QWidget> control_;
    bool active_ = false;
};
