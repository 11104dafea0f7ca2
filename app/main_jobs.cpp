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

#include <algorithm>
#include <cstddef>

namespace {
constexpr int kLastBlock = kBlockCount - 1; // 17

// Whether a preset's first block [0, image bytes 0..49] carries the name
// that preset is known to hold (true when no name is known).
bool HoldsStoredName(const LUnitControl& model, int preset, const LBytes& block0)
{
    const auto name = model.StoredPresetName(preset);
    const std::size_t at = 1 + offsetof(LParamImage, presetName);
    if (!name || block0.size() < at + kPresetNameSize)
        return true;
    return std::equal(name->begin(), name->end(), block0.begin() + std::ptrdiff_t(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}
} // namespace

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
        SendAwaited(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_STORE_PRESET, std::uint8_t(currentPreset)),
                    code::CM_MCS_ACK);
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
            SendAwaited(download_->Plan().SystemBlockCommand(GetDeviceId()), code::CM_MCS_ACK);
        jobStep = JOB_DOWNLOAD_PRESETS;
        break;
    case JOB_DOWNLOAD_PRESETS:
        if (download_)
            DownloadNextBlock(download_->First());
        break;
    case JOB_RESYNC:
        SetLinkTimeout(5000);
        RequestPresetList();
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
    unitControl->SetPresetName(name);
    unitControl->NotePresetStored(listIndex + 1);
    lbPstNum->setText(LookupText(QStringLiteral("SID_PRESET")) + PresetNumberText(currentPreset));
    SetLinkTimeout(10000);
    SendAwaited(CM_MCS_PRESETNAME(GetDeviceId(), unitControl->GetPresetName()), code::CM_MCS_ACK);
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
    SendAwaited(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_RECALL_PRESET, std::uint8_t(preset)), code::CM_MCS_ACK);
    ProgressStart(LookupText(QStringLiteral("SID_LOAD_PRESET")), kBlockCount);
    ProgressShowModal();
}

// ---- Block reads ---------------------------------------------------------------------------

void TfmMain::RequestCurrentBlock(int block)
{
    // A read starts when block 0 is asked for, but not when it is asked for
    // again while it is awaited (a recall acknowledged twice): an edit since
    // the first asking still counts.
    if (block == 0 && expectedCurrentBlock_ != 0)
        unitControl->BeginImageRead();
    expectedCurrentBlock_ = block;
    SendAwaited(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_READ_CURRENT_BLOCK, std::uint8_t(block)),
                code::CM_MCS_CURRENT_BLOCK);
}

void TfmMain::RequestPresetBlock(int block)
{
    expectedPresetBlock_ = block;
    SendAwaited(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_READ_PRESET_BLOCK, std::uint8_t(block)),
                code::CM_MCS_READ_PRESET_BLOCK);
}

// ---- Requests an exchange waits on ---------------------------------------------------------

void TfmMain::SendAwaited(const LCmd& cmd, std::uint8_t replyCode)
{
    awaited_ = AwaitedRequest{cmd, replyCode};
    idleWatchTicks_ = 0;
    watchResends_ = 0;
    SendCommand(cmd, true, kFramed);
}

void TfmMain::KeepAwaiting()
{
    // Nothing goes out again now: the request's own reply is still on its
    // way, and asking again for every repeat would have every asking
    // answered twice more. If the transport took the repeat for the answer
    // and the real one goes astray, the chain watch asks again.
    if (!awaited_)
        awaited_ = dispatchedFor_;
}

void TfmMain::tmChainWatchTimer()
{
    // The transport keeps a frame busy until its answer has been handled, so
    // an idle link with a request still awaited means the request was
    // answered by a reply of another kind (a stray acknowledgement, say) or
    // by a repeat its handler did not take (KeepAwaiting), and its own reply
    // was lost: nothing would ever move the exchange on. After
    // a second of that (three ticks in a row: a late reply of its own still
    // has its moment) the request goes out again.
    if (!awaited_ || !LinkIdle()) {
        idleWatchTicks_ = 0;
        return;
    }
    if (++idleWatchTicks_ < 3)
        return;
    idleWatchTicks_ = 0;
    if (++watchResends_ > kMaxWatchResends) {
        // Asked again and again, never answered in kind: the link is no good.
        OnDeviceEvent(LINK_NO_REPLY, 0);
        return;
    }
    SendCommand(awaited_->command, true, kFramed);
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
    SendAwaited(CM_MCS_READ_EEPROM(GetDeviceId(), 0, kSystemBlockSize), code::CM_MCS_READ_EEPROM);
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
    SendAwaited(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_READ_PRESET, std::uint8_t(preset)), code::CM_MCS_ACK);
}

void TfmMain::OnPresetBlockReply(const LBytes& data)
{
    const int block = At(data, 0);
    // A block other than the one asked for (a repeat, a late one) neither
    // stores anything nor moves the upload on (as a repeated name).
    if (block != expectedPresetBlock_) {
        KeepAwaiting();
        return;
    }
    expectedPresetBlock_ = -1;
    if (block == 0 && !HoldsStoredName(*unitControl, uploadSlot, data) && presetRereads_ < kMaxPresetRereads) {
        // Block replies do not say which preset they come from: a selection
        // the processor never took (its acknowledgement lost, a stray one
        // taken instead) leaves the previous preset's blocks to be read. The
        // first block carries the preset's name; if it is not the name this
        // preset holds, it is selected and read again (a few times at most:
        // the name known may be out of date).
        ++presetRereads_;
        UploadPreset(uploadSlot);
        return;
    }
    unitControl->ReceivePresetBlock(uploadSlot, data);
    if (block < kLastBlock) {
        RequestPresetBlock(block + 1);
        return;
    }
    do
        ++uploadSlot;
    while (uploadSlot <= kPresetCount && !unitControl->IsPresetValid(uploadSlot - 1));
    presetRereads_ = 0;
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
    SendAwaited(command, code::CM_MCS_ACK);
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
    if (unitControl)
        unitControl->EndImageRead();
    imageRereads_ = 0;
    expectedPresetBlock_ = -1;
    expectedNameIndex_ = -1;
    awaited_.reset();
    idleWatchTicks_ = 0;
    presetRereads_ = 0;
    tmUpload->Stop();
    download_.reset();
    expectedDownloadBlock_ = -1;
    setEnabled(true);
    ProgressClose();
}
