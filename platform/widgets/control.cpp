/*
 * Gives any QObject an integer tag kept as a dynamic property. It finds controls by
 * case-insensitive object name after the window's deferred parts are built. It turns Qt key events
 * into the numeric key codes of LVk.
 */
#include "control.h"

#include "form.h"

#include <QKeyEvent>
#include <QVariant>

namespace {
constexpr const char* kTagProperty = "lTag";
} // namespace

int LTag(const QObject* control)
{
    // A property that was never set reads back as 0, and a null object also gives 0.
    return control == nullptr ? 0 : control->property(kTagProperty).toInt();
}

void LSetTag(QObject* control, int tag)
{
    control->setProperty(kTagProperty, tag);
}

namespace {

// Depth first, each object before its own children and those before its
// next sibling (the order of findChildren); stops at the first match.
QObject* FindNamedBelow(const QObject* parent, const QString& name)
{
    // Only the descendants are compared, never `parent` itself, so LFindNamed never returns its
    // root.
    for (QObject* child : parent->children()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
        if (QObject* found = FindNamedBelow(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

QObject* LFindNamed(const QObject* root, const QString& name)
{
    if (root == nullptr || name.isEmpty())
        return nullptr;
    // A window's deferred parts are built before anyone looks into them.
    if (root->isWidgetType()) {
        // Any widget inside the window causes the window to be built, not only the window itself.
        if (auto* form = qobject_cast<LForm*>(static_cast<const QWidget*>(root)->window()))
            form->EnsureBuilt();
    }
    return FindNamedBelow(root, name);
}

int LVirtualKey(const QKeyEvent& event)
{
    const int key = event.key();
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    // Digit and letter keys map by offset: Qt::Key_7 gives '0' + 7, which is 55.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    switch (key) {
    case Qt::Key_Backspace: return LVk::Back;
    case Qt::Key_Tab: return LVk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return LVk::Return;
    case Qt::Key_Shift: return LVk::Shift;
    case Qt::Key_Control: return LVk::Control;
    case Qt::Key_Alt: return LVk::Menu;
    case Qt::Key_Escape: return LVk::Escape;
    case Qt::Key_Space: return LVk::Space;
    case Qt::Key_PageUp: return LVk::Prior;
    case Qt::Key_PageDown: return LVk::Next;
    case Qt::Key_End: return LVk::End;
    case Qt::Key_Home: return LVk::Home;
    case Qt::Key_Left: return LVk::Left;
    case Qt::Key_Up: return LVk::Up;
    case Qt::Key_Right: return LVk::Right;
    case Qt::Key_Down: return LVk::Down;
    case Qt::Key_Delete: return LVk::Delete;
    // The keypad plus gives 107 and the main-row plus gives 187. Because Key_Equal also gives 187,
    // the same key gives the same code with or without Shift. The minus and underscore keys are
    // handled the same way.
    case Qt::Key_Plus: return keypad ? LVk::Add : LVk::OemPlus;
    case Qt::Key_Equal: return LVk::OemPlus;
    case Qt::Key_Minus: return keypad ? LVk::Subtract : LVk::OemMinus;
    case Qt::Key_Underscore: return LVk::OemMinus;
    default: return 0;
    }
}
