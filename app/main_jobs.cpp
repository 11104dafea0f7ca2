// The jobs that need one acknowledgement after another: storing and
// recalling a preset, reading every stored preset for the device settings
// file, writing such a file back, the full re-read after a link change, and
// the end of a current-settings file transfer. `jobStep` says what the next
// acknowledgement does; data replies drive the rest.
#include "main_window.h"

#include "label.h"
#include "text_table.h"
#include "settings_files.h"
#include "window_lists.h"

namespace {
constexpr int kLastBlock = kBlockCount - 1; // 17
}

// ---- Acknowledgements ----------------------------------------------------------------------

void TfmMain::OnAckReply()
{
    const int step = jobStep;
    jobStep = JOB_IDLE;
    switch (step) {
    case JOB_RECALL:
        SetLinkTimeout(5000);
        RequestCurrentBlock(0);
        break;
    case JOB_STORE_NAME:
        SetLinkTimeout(10000);
        SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_STORE_PRESET, std::uint8_t(currentPreset)), true,
                    kFramed);
        ProgressPosition(1);
        jobStep = JOB_STORE;
        break;
    case JOB_STORE:
        ProgressPosition(2);
        SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_KEEP_ALIVE), false, kFramed);
        ProgressClose();
        StartMeters();
        break;
    case JOB_UPLOAD_PRESET:
        SetLinkTimeout(5000);
        RequestPresetBlock(0);
        break;
    case JOB_DOWNLOAD_START:
        if (download_)
            SendCommand(download_->Plan().SystemBlockCommand(GetDeviceId()), true, kFramed);
        jobStep = JOB_DOWNLOAD_PRESETS;
        break;
    case JOB_DOWNLOAD_PRESETS:
        if (download_)
            DownloadNextBlock(download_->First());
        break;
    case JOB_RESYNC:
        SetLinkTimeout(5000);
        SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_GET_PRESET_LIST), true, kFramed);
        break;
    default:
        if (sendingFile)
            ProgressStep();
        break;
    }
}

void TfmMain::OnSyncReply()
{
    if (!sendingFile)
        return;
    sendingFile = false;
    ProgressClose();
    StartMeters();
}

// ---- Store and recall ------------------------------------------------------------------------

void TfmMain::StorePreset(int listIndex, const std::array<std::uint8_t, kPresetNameSize>& name)
{
    if (!connected || listIndex < 0 || listIndex >= kPresetCount)
        return;
    jobStep = JOB_STORE_NAME;
    StopMeters();
    ResetMeters();
    currentPreset = listIndex + 1;
    unitControl->SetPresetValid(listIndex);
    unitControl->SetPresetName(name);
    lbPstNum->setText(LookupText(QStringLiteral("SID_PRESET")) + PresetNumberText(currentPreset));
    SetLinkTimeout(10000);
    SendCommand(CM_MCS_PRESETNAME(GetDeviceId(), unitControl->GetPresetName()), true, kFramed);
    ProgressStart(LookupText(QStringLiteral("SID_STORE_PRESET")), 2);
    ProgressShowModal();
}

void TfmMain::RecallPreset(int preset)
{
    if (!connected || preset < 0 || preset > kPresetCount)
        return;
    jobStep = JOB_RECALL;
    StopMeters();
    ResetMeters();
    SetLinkTimeout(10000);
    currentPreset = preset;
    SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_RECALL_PRESET, std::uint8_t(preset)), true, kFramed);
    ProgressStart(LookupText(QStringLiteral("SID_LOAD_PRESET")), kBlockCount);
    ProgressShowModal();
}

// ---- Block reads ---------------------------------------------------------------------------

void TfmMain::RequestCurrentBlock(int block)
{
    // A read starts when block 0 is asked for, but not when it is asked for
    // again after a stray reply: an edit since the first asking still counts.
    if (block == 0 && expectedCurrentBlock_ != 0)
        unitControl->BeginImageRead();
    expectedCurrentBlock_ = block;
    SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_READ_CURRENT_BLOCK, std::uint8_t(block)), true, kFramed);
}

void TfmMain::RequestPresetBlock(int block)
{
    expectedPresetBlock_ = block;
    SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_READ_PRESET_BLOCK, std::uint8_t(block)), true, kFramed);
}

// ---- Whole-device upload ---------------------------------------------------------------------

bool TfmMain::StartUpload()
{
    if (!connected)
        return false;
    int first = 1;
    while (first <= kPresetCount && !unitControl->IsPresetValid(first - 1))
        ++first;
    if (first > kPresetCount)
        return false;
    uploadSlot = first;
    StopMeters();
    ResetMeters();
    int stored = 0;
    for (int i = 0; i < kPresetCount; ++i)
        stored += unitControl->IsPresetValid(i) ? 1 : 0;
    expectingSystemBlock_ = true;
    SendCommand(CM_MCS_READ_EEPROM(GetDeviceId(), 0, kSystemBlockSize), true, kFramed);
    ProgressStart(LookupText(QStringLiteral("SID_UPLOAD_PRESET")), stored);
    ProgressShowModal();
    return true;
}

void TfmMain::OnReadEepromReply(const LBytes& data)
{
    // Only the answer the upload asked for starts it (once).
    if (!expectingSystemBlock_)
        return;
    expectingSystemBlock_ = false;
    unitControl->SetSystemBlock(data);
    UploadPreset(uploadSlot);
}

void TfmMain::UploadPreset(int preset)
{
    jobStep = JOB_UPLOAD_PRESET;
    expectedPresetBlock_ = -1; // nothing asked yet: the acknowledgement asks for block 0
    SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_READ_PRESET, std::uint8_t(preset)), true, kFramed);
}

void TfmMain::OnPresetBlockReply(const LBytes& data)
{
    const int block = At(data, 0);
    // A block other than the one asked for (a repeat, a late one) neither
    // stores anything nor moves the upload on; while a block is awaited it
    // is asked for again (as a repeated name).
    if (block != expectedPresetBlock_) {
        if (expectedPresetBlock_ >= 0)
            RequestPresetBlock(expectedPresetBlock_);
        return;
    }
    expectedPresetBlock_ = -1;
    unitControl->ReceivePresetBlock(uploadSlot, data);
    if (block < kLastBlock) {
        RequestPresetBlock(block + 1);
        return;
    }
    do
        ++uploadSlot;
    while (uploadSlot <= kPresetCount && !unitControl->IsPresetValid(uploadSlot - 1));
    if (uploadSlot <= kPresetCount) {
        ProgressStep();
        UploadPreset(uploadSlot);
        return;
    }
    SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_KEEP_ALIVE), false, kFramed);
    ProgressClose();
    uploadDone_ = true;
    tmUpload->Start();
    StartMeters();
}

void TfmMain::tmUploadTimer()
{
    if (!uploadDone_)
        return;
    uploadDone_ = false;
    emit UploadFinished();
    if (askForUploadFile)
        SaveUploadedDevice();
    if (connected) // the link may have ended while the name was asked
        StartMeters();
}

// ---- Resynchronisation ------------------------------------------------------------------------

void TfmMain::StartResync(const LCmd& command)
{
    if (!connected)
        return;
    jobStep = JOB_RESYNC;
    StopMeters();
    SendCommand(command, true, kFramed);
}

// ---- End of a transfer -------------------------------------------------------------------------

void TfmMain::ResetTransferState()
{
    jobStep = JOB_IDLE;
    sendingFile = false;
    uploadSlot = 0;
    downloadSlot = 0;
    uploadDone_ = false;
    expectingSystemBlock_ = false;
    expectedCurrentBlock_ = -1;
    imageRereads_ = 0;
    expectedPresetBlock_ = -1;
    expectedNameIndex_ = -1;
    tmUpload->Stop();
    download_.reset();
    lastDownloadBlock_.reset();
    expectedDownloadBlock_ = -1;
    setEnabled(true);
    ProgressClose();
}
