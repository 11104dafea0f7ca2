// The main window after a transport is open: the connect operations, the
// dispatch of every reply, the handshake (connect, identify, lock status)
// and the synchronisation that reads the processor into the model, and the
// way back offline.
#include "main_window.h"

#include "application.h"
#include "bitmap_button.h"
#include "constants.h"
#include "drag_state.h"
#include "information_dialog.h"
#include "label.h"
#include "lock_dialogs.h"
#include "window_lists.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTcpSocket>

// ---- Connecting ------------------------------------------------------------------------

void TfmMain::ConnectCom()
{
    linkTry_ = CurrentConnectTry();
    connected = false;
    // The port is the device the connect dialog chose; Linux names it by its
    // path, so the path is opened as it stands.
    if (!OpenComTransport(portName.toStdString())) {
        LinkLostToConnectDialog();
        return;
    }
    StartConnectTry(1000, 0);
}

void TfmMain::ConnectUsb()
{
    linkTry_ = CurrentConnectTry();
    connected = false;
    if (!OpenUsbTransport()) {
        ReportTryToConnectDialog(0);
        return;
    }
    StartConnectTry(100, 3);
}

void TfmMain::ConnectNet()
{
    linkTry_ = CurrentConnectTry();
    connected = false;
    if (!OpenNetTransport()) {
        ReportTryToConnectDialog(0);
        return;
    }
    // The socket keeps what is written while it connects, so nothing waits
    // here: the connect frame goes out once the connection stands.
    ++netGeneration_;
    ConnectClientSocket();
    StartConnectTry(4000, 0);
}

void TfmMain::StartConnectTry(int timeoutMs, int retries)
{
    SetLinkTimeout(timeoutMs);
    SetLinkRetries(retries);
    connecting = true;
    SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_CONNECT), true, kFramed);
}

void TfmMain::Disconnect()
{
    const bool wasNet = netProc != nullptr;
    const bool endedOnPurpose = lastFramesOut_;
    CloseTransport();
    if (wasNet && ClientSocket->state() != QAbstractSocket::UnconnectedState) {
        // The last frames of a link ended on purpose are on the socket: they
        // go to the system before the abort drops what the socket holds.
        if (endedOnPurpose && ClientSocket->state() == QAbstractSocket::ConnectedState)
            ClientSocket->flush();
        ClientSocket->abort();
    }
    connecting = false;
    awaitingIdentify_ = false;
    awaitingLockStatus_ = false;
    // Whatever transfer ran has ended with the link.
    ResetTransferState();
    // Before the processor identified itself there is no online state to
    // take down; once it has, the link always ends here.
    if (!online && !DeviceFoundByConnectDialog())
        return;
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    connected = false;
    HidCtl->Enumerate();

    if (auto* item = LFindControl<QAction>(this, QStringLiteral("Connect")))
        item->setText(LookupText(QStringLiteral("SID_CONNECT")));
    online = false;
    // A drag on an editor window ends with the link: its release may go to
    // the lost-link window, and later moves must edit nothing.
    LDragState::EndAll();
    SetMenuLinkState();
    const QString product = QString::fromLatin1(kProductTitle.data(), qsizetype(kProductTitle.size()));
    setWindowTitle(product + QLatin1Char(' ') +
                   QString::fromLatin1(kProductVersion.data(), qsizetype(kProductVersion.size())));
    rzbMenuLink->setEnabled(true);
    if (auto* item = LFindControl<QAction>(this, QStringLiteral("Connect")))
        item->setEnabled(true);
    rzbIpScan->setEnabled(true);
    setEnabled(true);
    StopMeters();
    ResetMeters();
    lbLinkPort->clear();
}

// ---- Dispatching replies -----------------------------------------------------------------------

void TfmMain::DispatchReply(const LBytes& frame, std::uint32_t responseMs)
{
    dispatchedFor_ = awaited_;
    try {
        DispatchParsedReply(frame, responseMs);
    } catch (const std::out_of_range&) {
        // Its handler never asked for anything: what was awaited still is.
        KeepAwaiting();
        // A reply shorter than its reader needs is not acted on; a processor
        // that keeps sending such replies would otherwise bring up a message
        // with every level poll.
        qWarning("A reply too short for its handler was ignored");
    }
}

void TfmMain::DispatchParsedReply(const LBytes& frame, std::uint32_t responseMs)
{
    const LCmd reply(frame, kFramed);
    const LBytes data = reply.GetData();
    if (reply.GetDeviceId() != GetDeviceId()) {
        comScanTry_ = linkTry_;
        tmComScan->Start();
        return;
    }
    // A reply of the kind the running exchange waits on ends the wait; its
    // handler decides what to ask next, or keeps waiting when the reply is
    // a repeat or a late one (KeepAwaiting).
    if (awaited_ && awaited_->replyCode == reply.GetCode())
        awaited_.reset();
    switch (reply.GetCode()) {
    case code::CM_MCS_ACK:
        OnAckReply();
        break;
    case code::CM_MCS_SYNC:
        OnSyncReply();
        break;
    case code::CM_MCS_READ_EEPROM:
        OnReadEepromReply(data);
        break;
    case code::CM_MCS_READ_PRESET_BLOCK:
        OnPresetBlockReply(data);
        break;
    case code::CM_MCS_DOWNLOAD:
        OnDownloadReply(data);
        break;
    case code::CM_MCS_READ_LEVEL:
        OnLevelReply(data);
        break;
    case code::CM_MCS_CONNECT:
        OnConnectReply(data);
        break;
    case code::CM_MCS_IDENTIFY:
        if (awaitingIdentify_)
            ReportTryToConnectDialog(1);
        OnIdentifyReply(data);
        break;
    case code::CM_MCS_GET_CURRENT_PRESET:
        OnCurrentPresetReply(At(data, 0));
        break;
    case code::CM_MCS_GET_PRESET_LIST:
        OnPresetListReply(data);
        break;
    case code::CM_MCS_CURRENT_BLOCK:
        OnCurrentBlockReply(data);
        break;
    case code::CM_MCS_READ_PRESET_NAME:
        OnPresetNameReply(data);
        break;
    case code::CM_MCS_LOCK_STATUS:
        OnLockStatusReply(data);
        break;
    case code::CM_MCS_PASS_SUBMIT:
        // Only the operation lock's answers: kind 0, then the result.
        if (At(data, 0) == 0 && fmLockPassWord)
            fmLockPassWord->SetCheckResult(At(data, 1));
        break;
    default:
        break;
    }
    emit ReplyDispatched(reply, responseMs);
}

std::uint8_t TfmMain::At(const LBytes& data, std::size_t index)
{
    // A reply shorter than its reader expects ends the handler.
    if (index >= data.size())
        throw std::out_of_range("reply too short");
    return data[index];
}

void TfmMain::tmComScanTimer()
{
    // A foreign reply fails the current try of a search; outside a search,
    // or once a processor has identified itself, it is only dropped. So is
    // one whose link a later try has replaced since.
    if (!ConnectDialogVisible() || DeviceFoundByConnectDialog() || comScanTry_ != linkTry_)
        return;
    CloseTransport();
    ReportTryToConnectDialog(0);
}

// ---- Handshake ---------------------------------------------------------------------------------

void TfmMain::OnConnectReply(const LBytes&)
{
    // Only the answer to a connect try (a resend can bring a second one).
    if (!connecting)
        return;
    awaitingIdentify_ = true;
    connecting = false;
    connected = true;
    rzbIpScan->setEnabled(false);
    SendAwaited(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_IDENTIFY), code::CM_MCS_IDENTIFY);
    SetHeartbeatPaused(false);
    SetLinkRetries(2);
    SetLinkTimeout(5000);
}

void TfmMain::OnIdentifyReply(const LBytes& data)
{
    if (!awaitingIdentify_)
        return;
    awaitingIdentify_ = false;
    QString text;
    for (std::uint8_t b : data)
        text += QChar(b);
    const char* error = nullptr;
    if (text.left(5) != QLatin1String(kProductWord.data(), qsizetype(kProductWord.size())))
        error = "SID_INFO_ERROR_UNIT";
    else if (text.left(10) != QLatin1String(kProductWordVersion.data(), qsizetype(kProductWordVersion.size())))
        error = "SID_INFO_ERROR_VERSION";
    if (error) {
        SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_DISCONNECT), true, kFramed);
        SetHeartbeatPaused(true);
        HideConnectDialog();
        connected = false;
        if (fmInformation) {
            fmInformation->SetMessage(LookupText(QString::fromLatin1(error)));
            fmInformation->ShowModal();
        }
        StartDisconnectTimer();
        return;
    }
    rzbMenuLink->setText(LookupText(QStringLiteral("SID_ONLINE")));
    if (auto* item = LFindControl<QAction>(this, QStringLiteral("Connect")))
        item->setText(LookupText(QStringLiteral("SID_DISCONNECT")));
    if (commProc)
        lbLinkPort->setText(QStringLiteral("Connected Port => ") + portName);
    else if (usbProc)
        lbLinkPort->setText(QStringLiteral("USB"));
    else
        lbLinkPort->setText(QStringLiteral("IP : ") + LIpAddress::Text(deviceIp));
    rzbMenuLink->SetDown(true);
    SetLinkTimeout(OnlineTimeoutMs());
    online = true;
    awaitingLockStatus_ = true;
    SendAwaited(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_LOCK_STATUS), code::CM_MCS_LOCK_STATUS);
}

void TfmMain::OnLockStatusReply(const LBytes& data)
{
    if (!awaitingLockStatus_)
        return;
    const std::uint8_t locked = At(data, 5);
    awaitingLockStatus_ = false;
    if (locked != 0) {
        jobStep = JOB_UNLOCK;
        tmUnlockPrompt->Start();
        return;
    }
    RequestPresetList();
}

void TfmMain::RequestPresetList()
{
    SendAwaited(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_GET_PRESET_LIST), code::CM_MCS_GET_PRESET_LIST);
}

// ---- Synchronisation -----------------------------------------------------------------------

void TfmMain::OnPresetListReply(const LBytes& data)
{
    SendAwaited(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_GET_CURRENT_PRESET), code::CM_MCS_GET_CURRENT_PRESET);
    unitControl->SetPresetValidFlags(data);
    unitControl->ClearPresetNames();
    ProgressStart(LookupText(QStringLiteral("SID_UPLOAD_PARAMETER")), kBlockCount);
    tmProcessShow->Start();
}

void TfmMain::OnCurrentPresetReply(std::uint8_t preset)
{
    currentPreset = preset;
    RequestPresetName(0);
}

void TfmMain::RequestPresetName(int index)
{
    expectedNameIndex_ = index;
    SendAwaited(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_READ_PRESET_NAME, std::uint8_t(index)),
                code::CM_MCS_READ_PRESET_NAME);
}

void TfmMain::OnPresetNameReply(const LBytes& data)
{
    const int index = At(data, 0);
    // Only the name asked for counts: only the 30 presets have names, and
    // a repeated or late answer writes nothing and leaves the name awaited.
    if (index >= kPresetCount || index != expectedNameIndex_) {
        KeepAwaiting();
        return;
    }
    expectedNameIndex_ = -1;
    unitControl->SetPresetListName(index + 1, data);
    if (index + 1 < kPresetCount)
        RequestPresetName(index + 1);
    else
        RequestCurrentBlock(0);
}

void TfmMain::OnCurrentBlockReply(const LBytes& data)
{
    const int block = At(data, 0);
    // A block other than the one asked for is neither stored nor followed
    // (as a repeated name).
    if (block != expectedCurrentBlock_) {
        KeepAwaiting();
        return;
    }
    expectedCurrentBlock_ = -1;
    if (block == kBlockCount - 1 && unitControl->ImageEditedDuringRead() && imageRereads_ < kMaxImageRereads) {
        // An edit went out while the blocks were read: the blocks read before
        // it do not hold it, and taking them would put the model out of step
        // with the processor. The image is read again behind the edit (a few
        // times at most: edits that never stop must not keep the read going).
        ++imageRereads_;
        ProgressPosition(0);
        RequestCurrentBlock(0);
        return;
    }
    if (block == kBlockCount - 1)
        imageRereads_ = 0;
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    unitControl->ReceiveCurrentBlock(data);
    if (block < kBlockCount - 1) {
        RequestCurrentBlock(block + 1);
        ProgressPosition(block);
        return;
    }
    ProgressPosition(kBlockCount);
    SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_KEEP_ALIVE), false, kFramed);
    // The window may not have opened yet (a fast processor): it then stays
    // shut.
    tmProcessShow->Stop();
    ProgressClose();
    RefreshAllWindows();
    StartMeters();
    rzbMenuLink->setEnabled(true);
    if (auto* item = LFindControl<QAction>(this, QStringLiteral("Connect")))
        item->setEnabled(true);
    rzbMenuLink->SetDown(false);
    rzbMenuLink->SetDown(true);
}

void TfmMain::tmProcessShowTimer() { ProgressShowModal(); }

void TfmMain::tmUnlockPromptTimer()
{
    if (jobStep == JOB_UNLOCK && fmLockPassWord && !fmLockPassWord->isVisible())
        fmLockPassWord->ShowModal();
}
