// The main window's calls into the connect dialog and the progress window.
#include "main_window.h"

#include "process_dialog.h"
#include "window_lists.h"

void TfmMain::ReportTryToConnectDialog(int found) { LWindowLists::Get().ReportTry(found); }

void TfmMain::LinkLostToConnectDialog() { LWindowLists::Get().LinkLost(); }

bool TfmMain::DeviceFoundByConnectDialog() const
{
    const auto& dialog = LWindowLists::Get().Connect();
    return dialog.deviceFound && dialog.deviceFound();
}

bool TfmMain::ConnectDialogVisible() const
{
    const auto& dialog = LWindowLists::Get().Connect();
    return dialog.visible && dialog.visible();
}

void TfmMain::HideConnectDialog()
{
    const auto& dialog = LWindowLists::Get().Connect();
    if (dialog.hide)
        dialog.hide();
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
