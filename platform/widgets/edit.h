// A one-line text field that acts on Enter and on losing the focus.
//
//   OnKeyDown(sender, key, modifiers) runs for every key press before the
//     field handles it, with the key as LVirtualKey (13 for Return and the
//     keypad's Enter, whatever the modifiers). The key then goes on to the
//     field unchanged; a handler that sets it to 0 consumes it.
//   OnExit runs when the focus moves from the field to another control of
//     the same window (not when the window itself loses the focus).
//   OnEnter runs when the focus comes to the field from another control of
//     the same window.
// Setting the text from code raises nothing. With NumbersOnly the field
// refuses typed characters other than digits (text set by code or pasted
// is not filtered).
#pragma once

#include <QLineEdit>

#include <functional>

class LEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LEdit(const QString& text = {}, QWidget* parent = nullptr);

    std::function<void(LEdit*, int& key, Qt::KeyboardModifiers)> OnKeyDown;
    std::function<void(LEdit*)> OnExit;
    std::function<void(LEdit*)> OnEnter;

    void SetNumbersOnly(bool on) { numbersOnly_ = on; }
    bool NumbersOnly() const { return numbersOnly_; }

    // Delivers a press and a release of the End key straight to the field,
    // which puts the caret behind the last character.
    void SendEndKey();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool numbersOnly_ = false;
};
