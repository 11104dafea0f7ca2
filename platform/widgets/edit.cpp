#include "edit.h"

#include "application.h"
#include "control.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

LEdit::LEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent)
{
}

void LEdit::SendEndKey()
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &release);
}

void LEdit::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown) {
        const int code = LVirtualKey(*event);
        int key = code;
        const bool ok = LGuard([&] { OnKeyDown(this, key, event->modifiers()); });
        // Only a key the handler swallowed (a code it set to 0) stops here;
        // keys without a code ('.', ',', accented letters) reach the field.
        if (!ok || (code != 0 && key == 0)) {
            event->accept();
            return;
        }
    }
    if (numbersOnly_ && !event->text().isEmpty()) {
        const QChar c = event->text().front();
        if (c.isPrint() && !(c >= u'0' && c <= u'9')) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

namespace {
bool SameWindow(const QWidget* a, const QWidget* b)
{
    return a != nullptr && b != nullptr && a->window() == b->window();
}
} // namespace

void LEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    LGuard([this] {
        if (OnEnter)
            OnEnter(this);
    });
}

void LEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The application's focus has already moved on when the old widget
    // hears of it.
    if (event->reason() == Qt::PopupFocusReason || !SameWindow(this, QApplication::focusWidget()))
        return;
    LGuard([this] {
        if (OnExit)
            OnExit(this);
    });
}
