/*
 * Asks whether to quit. OK sends a disconnect to the device and lets the main window close. Cancel
 * closes only the dialog and records that the exit was refused.
 */
#include "exit_dialog.h"

#include "bitmap_button.h"
#include "cmd.h"
#include "label.h"
#include "main_services.h"

TfmExit::TfmExit(TfmMainServices& main) : LMessageForm(QChar('?'), QStringLiteral("lbExit")), main_(main)
{
    setObjectName(QStringLiteral("fmExit"));
    lbExit = messageLabel_;
    AddButtons(
        btnOK, [this](LBitmapButton* sender) { btnOKClick(sender); }, &btnCancel,
        [this](LBitmapButton* sender) { btnExitClick(sender); });
    OnShow = [this](LForm* sender) { FormShow(sender); };
}

void TfmExit::FormShow(LForm*)
{
    LookUpTexts(main_, "SID_INFO_TITLE", "SID_EXIT_QUIT", btnOK, "SID_EXIT_OK", btnCancel, "SID_EXIT_CANCEL");
}

void TfmExit::btnOKClick(LBitmapButton*)
{
    // Without an open transport the main window drops the command; the
    // application ends all the same.
    const CM_MCS_CMD disconnect(main_.GetDeviceId(), code::CM_MCS_DISCONNECT);
    main_.SendCommand(disconnect, true, kFramed);
    // The flag is set before CloseMainWindow, so it is already true when the main window starts
    // closing.
    main_.SetExitConfirmed(true);
    main_.CloseMainWindow();
}

void TfmExit::btnExitClick(LBitmapButton*)
{
    Close();
    // Clearing the flag after closing leaves the main window open and marked as not confirmed.
    main_.SetExitConfirmed(false);
}
