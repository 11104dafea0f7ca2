// The quit confirmation. Confirming sends the disconnect command, records the
// confirmation and asks the main window to close; cancelling hides the
// dialog and withdraws the confirmation.
#pragma once

#include "message_form.h"

class LBitmapButton;
class LLabel;
class TfmMainServices;

class TfmExit : public LMessageForm {
    Q_OBJECT
public:
    explicit TfmExit(TfmMainServices& main);

    LLabel* lbExit = nullptr;
    LBitmapButton* btnOK = nullptr;
    LBitmapButton* btnCancel = nullptr;

    void FormShow(LForm* sender);
    void btnOKClick(LBitmapButton* sender);
    void btnExitClick(LBitmapButton* sender);

private:
    TfmMainServices& main_;
};
