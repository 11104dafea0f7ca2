/*
 * Wraps a drop-down list so that only user picks reach OnChange, and so that OnMouseWheel can take
 * a wheel turn before the list's own wheel handling changes the selection.
 */
#include "combo_box.h"

#include "application.h"

#include <QWheelEvent>

LComboBox::LComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // activated() comes only from the user's picks, never from code.
    connect(this, &QComboBox::activated, this, [this](int) {
        LGuard([this] {
            if (OnChange)
                OnChange(this);
        });
    });
}

void LComboBox::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    if (OnMouseWheel) {
        const bool ok = LGuard([&] {
            OnMouseWheel(this, event->modifiers(), event->angleDelta().y(), event->position().toPoint(), handled);
        });
        // A wheel handler that threw counts as handled, so a failed handler never changes the
        // selection.
        if (!ok)
            handled = true;
    }
    if (handled) {
        event->accept();
        return;
    }
    QComboBox::wheelEvent(event);
}
