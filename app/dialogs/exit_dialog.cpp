#include "exit_dialog.h"

#include "bitmap_button.h"
#include "cmd.h"
#include "label.h"
#include "main_services.h"

TfmExit::TfmExit(TfmMainServices& main) : LMessageForm(QChar('?'), QStringLiteral("lbExit")), main_(main)
{
    setObjectName(QStringLiteral("fmExit"));
    lbExit = messageLabel_;
    btnOK = LDialogLook::NewButton(this, QStringLiteral("btnOK"));
    btnCancel = LDialogLook::NewButton(this, QStringLiteral("btnCancel"));
    LDialogLook::PlaceFooterButtons(this, {btnOK, btnCancel});

    OnShow = [this](LForm* sender) { FormShow(sender); };
    btnOK->OnClick = [this](LBitmapButton* sender) { btnOKClick(sender); };
    btnCancel->OnClick = [this](LBitmapButton* sender) { btnExitClick(sender); };
}

void TfmExit::FormShow(LForm*)
{
    setWindowTitle(main_.LookupText(QStringLiteral("SID_INFO_TITLE")));
    lbExit->setText(main_.LookupText(QStringLiteral("SID_EXIT_QUIT")));
    btnOK->setText(main_.LookupText(QStringLiteral("SID_EXIT_OK")));
    btnCancel->setText(main_.LookupText(QStringLiteral("SID_EXIT_CANCEL")));
}

void TfmExit::btnOKClick(LBitmapButton*)
{
    // Without an open transport the main window drops the command; the
    // application ends all the same.
    const CM_MCS_CMD disconnect(main_.GetDeviceId(), code::CM_MCS_DISCONNECT);
    main_.SendCommand(disconnect, true, kFramed);
    main_.SetExitConfirmed(true);
    main_.CloseMainWindow();
}

void TfmExit::btnExitClick(LBitmapButton*)
{
    Close();
    main_.SetExitConfirmed(false);
}
