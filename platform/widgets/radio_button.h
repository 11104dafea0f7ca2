// A radio button of a group (the buttons of one parent exclude each other).
// OnClick runs when the user clicks it, and when code checks it while it
// was not checked (then inside SetChecked, unguarded).
#pragma once

#include <QRadioButton>

#include <functional>

class LRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit LRadioButton(const QString& caption = {}, QWidget* parent = nullptr);

    std::function<void(LRadioButton*)> OnClick;

    void SetChecked(bool checked);
    bool Checked() const { return isChecked(); }
};
