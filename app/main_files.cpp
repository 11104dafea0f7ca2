// The File menu: open and save the current settings (.prs), upload the whole
// processor into a device settings file (.unt) and download one back.
#include "main_window.h"

#include "process_dialog.h"
#include "settings_files.h"
#include "window_lists.h"

#include <QFile>
#include <QFileDialog>

namespace {

std::filesystem::path NativePath(const QString& path)
{
    // File names keep the system's own encoding; they never pass through
    // the 8-bit conversion of the texts that enter commands.
    const QByteArray bytes = QFile::encodeName(path);
    return std::filesystem::path(std::string(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace

// ---- File dialogs ------------------------------------------------------------------------------

QString TfmMain::AskFileName(bool save, const QString& filter)
{
    const QString path = save ? QFileDialog::getSaveFileName(this, QString(), fileFolder.Start(), filter)
                              : QFileDialog::getOpenFileName(this, QString(), fileFolder.Start(), filter);
    fileFolder.Remember(path);
    return path;
}

// ---- Current settings ------------------------------------------------------------------------

void TfmMain::OpenClick()
{
    const QString path = AskFileName(false, QStringLiteral("*.prs"));
    if (path.isEmpty())
        return;
    refreshing = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{refreshing};
    OpenPresetFile(path);
}

bool TfmMain::OpenPresetFile(const QString& path)
{
    const LPresetFileCheck check = ReadPresetFile(NativePath(path));
    if (!check.ok()) {
        ShowInformation(LookupText(QStringLiteral("SID_INFO_ERROR_FILE")));
        return false;
    }
    SetLinkTimeout(50000);
    if (connected) {
        StopMeters();
        unitControl->NoteImageEdit(); // the whole image goes to the processor
    }
    for (const LCmd& cmd : ApplyImage(*unitControl, check.body, GetDeviceId()))
        SendCommand(cmd, true, kFramed);
    // Offline nothing is sent, so no transfer runs that could end it.
    sendingFile = connected;
    if (connected) {
        SendAwaited(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_SYNC), code::CM_MCS_SYNC);
        ProgressStart(LookupText(QStringLiteral("SID_DOWNLOAD_PRESET")), 190);
        ProgressShowModal();
    }
    SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_SYNC), true, kFramed);
    SetLinkTimeout(50000);
    RefreshAllWindows(); // sends nothing: it holds the refresh flag itself
    if (connected) // the link may have ended while the file was sent
        StartMeters();
    SetLinkTimeout(5000);
    tmOpenDoc->Start();
    return true;
}

void TfmMain::SaveClick()
{
    const QString path = AskFileName(true, QStringLiteral("*.prs"));
    if (!path.isEmpty())
        SavePresetFileAs(path);
}

bool TfmMain::SavePresetFileAs(const QString& path)
{
    const LSaveResult saved = SavePresetFile(unitControl->Image(), NativePath(path));
    if (!saved.ok)
        ShowInformation(QString::fromLocal8Bit(saved.ErrorText()));
    return saved.ok;
}

// ---- Whole device ------------------------------------------------------------------------------

void TfmMain::UploadClick()
{
    if (!connected) {
        ShowInformation(LookupText(QStringLiteral("SID_INFO_CON_FIRST")));
        return;
    }
    if (!StartUpload())
        ShowInformation(LookupText(QStringLiteral("SID_INFO_NO_SAVE_EXIST")));
}

void TfmMain::SaveUploadedDevice()
{
    const QString path = AskFileName(true, QStringLiteral("*.unt"));
    if (!path.isEmpty())
        SaveDeviceFileAs(path);
}

bool TfmMain::SaveDeviceFileAs(const QString& path)
{
    const LSaveResult saved = SaveDeviceFile(*unitControl, NativePath(path));
    if (!saved.ok)
        ShowInformation(QString::fromLocal8Bit(saved.ErrorText()));
    return saved.ok;
}

void TfmMain::DownloadClick()
{
    if (!connected) {
        ShowInformation(LookupText(QStringLiteral("SID_INFO_CON_FIRST")));
        return;
    }
    const QString path = AskFileName(false, QStringLiteral("*.unt"));
    if (!path.isEmpty())
        DownloadDevice(path);
}

bool TfmMain::DownloadDevice(const QString& path)
{
    if (!connected) {
        ShowInformation(LookupText(QStringLiteral("SID_INFO_CON_FIRST")));
        return false;
    }
    // The whole file is checked before anything is sent.
    LDeviceFileCheck check = ReadDeviceFile(NativePath(path));
    if (!check.ok()) {
        ShowInformation(LookupText(QStringLiteral("SID_INFO_ERROR_DOWNLAOD")));
        return false;
    }
    download_ = std::make_unique<LDownloadCursor>(std::move(check.plan), GetDeviceId());
    expectedDownloadBlock_ = -1;
    downloadSlot = 1;
    StopMeters();
    ResetMeters();
    SetLinkTimeout(10000);
    jobStep = JOB_DOWNLOAD_START;
    SendAwaited(download_->Plan().StartCommand(GetDeviceId()), code::CM_MCS_ACK);
    setEnabled(false);
    ProgressStart(LookupText(QStringLiteral("SID_DOWNLOAD_PRESET")), int(download_->Plan().records.size()));
    if (fmProcess)
        fmProcess->ShowWhileRunning();
    return true;
}

void TfmMain::DownloadNextBlock(std::optional<LCmd> next)
{
    if (next) {
        expectedDownloadBlock_ = next->GetData().empty() ? -1 : next->GetData()[0];
        SendAwaited(*next, code::CM_MCS_DOWNLOAD);
        return;
    }
    FinishDownload();
}

void TfmMain::OnDownloadReply(const LBytes& data)
{
    const int block = At(data, 0);
    if (!download_)
        return;
    // Only the answer to the block just sent moves the download on; any
    // other answer leaves that block awaited, so the download neither skips
    // a block nor (with the chain watch) waits for an answer that will not
    // come.
    if (block != expectedDownloadBlock_) {
        KeepAwaiting();
        return;
    }
    expectedDownloadBlock_ = -1;
    std::optional<LCmd> next = download_->AfterBlockReply(std::uint8_t(block));
    downloadSlot = download_->CurrentRecord();
    ProgressPosition(download_->RecordsDone());
    DownloadNextBlock(std::move(next));
}

void TfmMain::FinishDownload()
{
    const LCmd reset = download_ ? download_->Plan().ResetCommand(GetDeviceId())
                                 : LCmd(CM_MCS_MCU_RESET(GetDeviceId()));
    download_.reset();
    expectedDownloadBlock_ = -1;
    downloadSlot = 0;
    ProgressClose();
    if (fmProcess)
        fmProcess->SetStatusText(QString());
    setEnabled(true);
    setFocus();
    SendCommand(reset, true, kFramed);
    StartDisconnectTimer();
}
