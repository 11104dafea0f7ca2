// The message box for one message of the UI text tables. The opener puts the
// message into lbMessage (SetMessage) and shows the window modally.
#pragma once

#include "message_form.h"

class LBitmapButton;
class LLabel;
class TfmMainServices;

class TfmInformation : public LMessageForm {
    Q_OBJECT
public:
    explicit TfmInformation(TfmMainServices& main);

    LLabel* lbMessage = nullptr;
    LBitmapButton* btnOK = nullptr;

    void SetMessage(const QString& text);

    void FormShow(LForm* sender);
    void btnOKClick(LBitmapButton* sender);

private:
    TfmMainServices& main_;
};
