// The main window's calls into the connect dialog, the address setup and the
// progress window.
#include "main_window.h"

#include "bitmap_button.h"
#include "information_dialog.h"
#include "network_dialog.h"
#include "network_setup_dialog.h"
#include "process_dialog.h"

#include <QAction>

void TfmMain::ReportTryToConnectDialog(int found)
{
    if (fmNetwork)
        fmNetwork->ReportTry(found, linkTry_);
}

void TfmMain::LinkLostToConnectDialog()
{
    if (fmNetwork)
        fmNetwork->LinkLost(linkTry_);
}

LConnectTry TfmMain::CurrentConnectTry() const { return fmNetwork ? fmNetwork->CurrentTry() : 0; }

bool TfmMain::DeviceFoundByConnectDialog() const { return fmNetwork && fmNetwork->IsDeviceFound(); }

bool TfmMain::ConnectDialogVisible() const { return fmNetwork && fmNetwork->isVisible(); }

void TfmMain::HideConnectDialog()
{
    if (fmNetwork)
        fmNetwork->Hide();
}

void TfmMain::SearchWithConnectDialog()
{
    if (fmNetwork)
        fmNetwork->SearchAndShow();
}

void TfmMain::ShowConnectDialogAfterLoss()
{
    if (!fmNetwork)
        return;
    fmNetwork->ResetProgress();
    fmNetwork->LinkLost(linkTry_);
    fmNetwork->ShowDialog();
}

void TfmMain::ProgressStart(const QString& status, int maximum)
{
    if (fmProcess)
        fmProcess->StartFlow(status, maximum);
}

void TfmMain::ProgressPosition(int position)
{
    if (fmProcess)
        fmProcess->SetPosition(position);
}

void TfmMain::ProgressStep()
{
    if (fmProcess)
        fmProcess->SetPosition(fmProcess->Position() + 1);
}

void TfmMain::ProgressClose()
{
    if (fmProcess)
        fmProcess->FinishFlow();
}

// Opens only while the flow still runs: a fast processor may have finished
// the whole synchronisation before the timer that opens the window fired.
void TfmMain::ProgressShowModal()
{
    if (fmProcess)
        fmProcess->ShowModalWhileRunning();
}

// ---- What the connect dialog and the address setup use ---------------------------

void TfmMain::NetworkSetupClick()
{
    if (fmNetworkSetup)
        fmNetworkSetup->Execute(rzbMenuLink->text() == LookupText(QStringLiteral("SID_ONLINE")));
}

void TfmMain::EnableOnlineButton()
{
    rzbMenuLink->setEnabled(true);
    if (auto* item = LFindControl<QAction>(this, QStringLiteral("Connect")))
        item->setEnabled(true);
}

void TfmMain::CloseProgressWindow() { ProgressClose(); }

void TfmMain::ShowInformation(const QString& text)
{
    if (!fmInformation)
        return;
    fmInformation->SetMessage(text);
    if (!fmInformation->isVisible())
        fmInformation->ShowModal();
}
