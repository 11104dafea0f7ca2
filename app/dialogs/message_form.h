// The layout the exit, information and EQ-reset dialogs share: a badge, one
// message and the footer with their buttons.
#pragma once

#include "form.h"

#include <QString>

#include <functional>

class LBitmapButton;
class LLabel;
class TfmMainServices;

// A fixed-size window with a badge, one message label and a footer for the
// buttons: the layout of the exit, information and EQ-reset dialogs.
class LMessageForm : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 168;

protected:
    // The message label gets `labelName`.
    LMessageForm(QChar badge, const QString& labelName);

    // Puts `btnOK` (and, when `cancel` is given, `btnCancel`) into the
    // footer, each running its handler when clicked; Return presses OK (or
    // the focused button), Escape Cancel, or without one closes the window.
    void AddButtons(LBitmapButton*& ok, std::function<void(LBitmapButton*)> onOk, LBitmapButton** cancel = nullptr,
                    std::function<void(LBitmapButton*)> onCancel = {});
    // On show: the title and the texts of the message and the buttons from
    // the text tables; a null key leaves that text as it is.
    void LookUpTexts(const TfmMainServices& main, const char* titleKey, const char* messageKey, LBitmapButton* ok,
                     const char* okKey, LBitmapButton* cancel = nullptr, const char* cancelKey = nullptr);

    LLabel* messageLabel_ = nullptr;
};
