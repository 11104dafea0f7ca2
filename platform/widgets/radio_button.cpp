/*
 * Routes user clicks (through LGuard) and code that checks the button to one OnClick callback.
 */
#include "radio_button.h"

#include "application.h"

LRadioButton::LRadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] {
        LGuard([this] {
            if (OnClick)
                OnClick(this);
        });
    });
}

void LRadioButton::SetChecked(bool checked)
{
    // Only an unchecked-to-checked switch raises OnClick.
    const bool was = isChecked();
    setChecked(checked);
    if (checked && !was && OnClick)
        OnClick(this);
}
