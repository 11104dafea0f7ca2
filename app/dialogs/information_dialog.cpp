#include "information_dialog.h"

#include "bitmap_button.h"
#include "label.h"
#include "main_services.h"

TfmInformation::TfmInformation(TfmMainServices& main)
    : LMessageForm(QChar('!'), QStringLiteral("lbMessage")), main_(main)
{
    setObjectName(QStringLiteral("fmInformation"));
    lbMessage = messageLabel_;
    btnOK = LDialogLook::NewButton(this, QStringLiteral("btnOK"));
    LDialogLook::PlaceFooterButtons(this, {btnOK});

    OnShow = [this](LForm* sender) { FormShow(sender); };
    btnOK->OnClick = [this](LBitmapButton* sender) { btnOKClick(sender); };
}

void TfmInformation::SetMessage(const QString& text)
{
    lbMessage->setText(text);
}

void TfmInformation::FormShow(LForm*)
{
    // The message stays as the opener set it.
    setWindowTitle(main_.LookupText(QStringLiteral("SID_INFO_TITLE")));
    btnOK->setText(main_.LookupText(QStringLiteral("SID_EXIT_OK")));
}

void TfmInformation::btnOKClick(LBitmapButton*)
{
    Close();
}
