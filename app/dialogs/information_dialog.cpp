/*
 * Shows one message with an OK button on the shared message form. The constructor binds lbMessage
 * to the form's label and wires OK and the show handler. Showing sets only the title and OK
 * caption, and OK closes the window.
 */
#include "information_dialog.h"

#include "bitmap_button.h"
#include "label.h"
#include "main_services.h"

TfmInformation::TfmInformation(TfmMainServices& main)
    : LMessageForm(QChar('!'), QStringLiteral("lbMessage")), main_(main)
{
    setObjectName(QStringLiteral("fmInformation"));
    lbMessage = messageLabel_;
    AddButtons(btnOK, [this](LBitmapButton* sender) { btnOKClick(sender); });
    OnShow = [this](LForm* sender) { FormShow(sender); };
}

void TfmInformation::SetMessage(const QString& text)
{
    lbMessage->setText(text);
}

void TfmInformation::FormShow(LForm*)
{
    // The message stays as the opener set it.
    LookUpTexts(main_, "SID_INFO_TITLE", nullptr, btnOK, "SID_EXIT_OK");
}

void TfmInformation::btnOKClick(LBitmapButton*)
{
    Close();
}
