// What every window does with its controls: a Tag number per control, the
// look-up of a control by its component name, and key codes in the numbers
// the windows compare against (13 Enter, 35 End, 37..40 arrows, ...).
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

class QKeyEvent;

// The control's Tag (0 until set). Any QObject can carry one.
int LTag(const QObject* control);
void LSetTag(QObject* control, int tag);

// The first descendant of `root` whose object name equals `name` without
// regard to case, or null. The deferred parts of the window that holds
// `root` are built first (LForm::EnsureBuilt).
QObject* LFindNamed(const QObject* root, const QString& name);

// The named control when it is of kind T; null when it is missing or of
// another kind.
template <class T>
T* LFindControl(const QObject* root, const QString& name)
{
    return qobject_cast<T*>(LFindNamed(root, name));
}

namespace LVk {
constexpr int Back = 8;
constexpr int Tab = 9;
constexpr int Return = 13;
constexpr int Shift = 16;
constexpr int Control = 17;
constexpr int Menu = 18; // Alt
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int Prior = 33; // Page Up
constexpr int Next = 34;  // Page Down
constexpr int End = 35;
constexpr int Home = 36;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int Delete = 46;
constexpr int Add = 107;      // keypad +
constexpr int Subtract = 109; // keypad -
constexpr int OemPlus = 187;  // the =/+ key
constexpr int OemMinus = 189; // the -/_ key
} // namespace LVk

// The key code of a key event: the codes above, '0'..'9' and 'A'..'Z' for
// digits and letters, 0 for keys the windows never look at.
int LVirtualKey(const QKeyEvent& event);
