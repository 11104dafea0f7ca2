// The main window: it lives for the whole run, owns the model and the one
// open transport with the devices it writes through (the HID device, the TCP
// client socket), and routes what the processor sends.
//
// This file holds the window's device side and its life cycle: creation,
// showing, closing, the online button, the connection timers, the
// transport glue and the texts. The strips and the block diagram are built
// on top of it.
#pragma once

#include "delivered_links.h"
#include "form.h"
#include "hid_controller.h"
#include "link_owner.h"
#include "discovery.h"
#include "editor_services.h"
#include "file_folder.h"
#include "main_connection.h"
#include "main_channel_services.h"
#include "main_link_services.h"
#include "main_lock_services.h"
#include "main_matrix_services.h"
#include "main_preset_services.h"
#include "main_services.h"
#include "serial_link.h"
#include "timer.h"
#include "unit_control.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class LBitmapButton;
class LDownloadCursor;
class LLabel;
class QAction;
class QMenu;
class QMenuBar;
class QTcpSocket;
#include "forms.h"

// Steps of the acknowledgement-driven jobs.
inline constexpr int JOB_IDLE = 0;
inline constexpr int JOB_RECALL = 1;
inline constexpr int JOB_STORE_NAME = 2;
inline constexpr int JOB_UPLOAD_PRESET = 4;
inline constexpr int JOB_DOWNLOAD_PRESETS = 5;
inline constexpr int JOB_RESYNC = 6;
inline constexpr int JOB_UNLOCK = 8;
inline constexpr int JOB_STORE = 9;
inline constexpr int JOB_DOWNLOAD_START = 10;

class TfmMain : public LForm,
                public LLinkOwner,
                public LUnitHost,
                public TfmMainServices,
                public TfmMainLock,
                public TfmMainConnection,
                public TfmMainPresets,
                public TfmMatrixMainServices,
                public TfmMainLinks,
                public TfmMainChannels,
                public TfmMainEditors {
    Q_OBJECT
public:
    // The default TCP port of the processor, and the environment variable
    // that names another (a test's simulator; a value that is no port 1..65535
    // leaves the window without one, so it connects nowhere).
    static constexpr quint16 kDevicePort = 9761;
    static constexpr char kDevicePortVariable[] = "QK715_DEVICE_PORT";

    // Uses the system's HID devices; tests pass a bus of simulated ones (it
    // must outlive the window).
    explicit TfmMain(LHidBackend* hidBackend = nullptr);
    ~TfmMain() override;

    // ---- Life cycle -----------------------------------------------------------
    void FormCreate();
    void FormShow();
    // The close handler: refuses until the exit dialog has confirmed.
    void FormClose(LCloseAction& action);
    void rzbMenuLinkClick();

    // ---- Commands and the open transport ---------------------------------------
    void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) override;
    void SetLinkTimeout(int ms);
    // Lowers the open link's reply timeout (never raises it), also for the
    // wait under way.
    void ShortenLinkTimeout(int ms);
    void SetLinkRetries(int count);
    void SetHeartbeatPaused(bool paused);
    // The reply timeout of the open transport (0 when none is open).
    int GetTimeoutOfOpenLink() const;
    // True while a transport is open with no frame awaiting its reply and
    // none queued.
    virtual bool LinkIdle() const;
    // Ignored unless 1..254.
    void SetDeviceId(int id) override;
    std::uint8_t GetDeviceId() const override { return static_cast<std::uint8_t>(deviceId); }
    bool IsConnected() const override { return connected; }
    bool IsRefreshing() const override { return refreshing; }
    // Gives the HID device back and claims it again at its index.
    void ReopenHidDevice() override;
    // Closes, deletes and forgets the open transport (serial, USB, network).
    void CloseTransport();
    // Lets the open transport write the last frame handed over (and the
    // frames before it), at most timeoutMs.
    void FlushTransport(int timeoutMs);
    // How long a confirmed close waits for the last frames to leave: one
    // reply timeout of the open link, so that a reply lost just before the
    // exit is made good by a resend, and kCloseFlushMs for the answer and
    // the disconnect after it. The close first brings a timeout that a job
    // raised (5000 to 50000 ms) down to the link's online one, so the wait
    // is 2 s on a serial or network link (1000 ms) and 6 s on USB (5000 ms):
    // a silent link holds the exit no longer.
    static constexpr int kCloseFlushMs = 1000;
    int CloseFlushBoundMs() const;
    // The reply timeout of the open link while online.
    int OnlineTimeoutMs() const;
    // The last frame of the open link (the disconnect, the restart after a
    // download) has been handed over and has not yet reached its device:
    // the link must not be closed yet.
    bool LastFrameOnItsWay() const;
    // The same, not yet written by the link's worker: a failure of the link
    // now ends it before its last frame.
    bool LastFrameUnwritten() const;
    // The open transport (serial, USB or network), or none.
    LLinkCore* OpenLink() const;
    // While an end on purpose waits for its last frame: ends it as lost if
    // the link gets no answer for its give-up time.
    void WatchEndGivingUp();
    // The link is lost: closed, and the connect dialog shows it (during the
    // confirmed exit only closed).
    void LoseLink();

    // Opens a transport on the devices the window holds; the connection
    // handshake drives them. False when it cannot be opened.
    bool OpenComTransport(const std::string& path);
    bool OpenUsbTransport();
    bool OpenNetTransport();

    // ---- Connecting (the connect dialog's tries) -------------------------------
    // Each opens its transport and sends the connect command; a failure is
    // reported to the connect dialog and leaves no transport.
    void ConnectCom() override;
    void ConnectUsb() override;
    void ConnectNet() override;
    // Closes the open transport; after an identified device also the
    // offline look. Sends nothing.
    void Disconnect() override;

    // ---- What the connect dialog and the address setup use -----------------------
    bool HasHidDevice() const override { return hidDevice != nullptr; }
    void LookForHidDevices() override { HidCtl->Enumerate(); }
    void ActivateClientSocket() override { ConnectClientSocket(); }
    void SetPortName(const QString& name) override { portName = name; }
    quint32 DeviceAddress() const override { return deviceIp; }
    // Makes an address the device address: the discovery binding and the
    // client socket follow it; no port changes.
    void SetDeviceAddress(quint32 address) override;
    void NetworkSetupClick() override;
    void EnableOnlineButton() override;
    void CloseProgressWindow() override;
    void ShowInformation(const QString& text) override;

    // ---- Discovery -----------------------------------------------------------------
    void FindLocalAddress() { discovery_.FindLocalAddress(); }
    void SendDiscovery() { discovery_.SendDiscovery(); }
    void rzbIpScanClick();
    LDiscovery& Discovery() { return discovery_; }
    // Starts the TCP client on the device address and devicePort.
    void ConnectClientSocket();

    // ---- Jobs ------------------------------------------------------------------
    // Store the current settings as preset listIndex + 1 under this name;
    // nothing while not connected.
    void StorePreset(int listIndex, const std::array<std::uint8_t, kPresetNameSize>& name) override;
    // Recall preset 0..30 (0: the factory preset); nothing while not
    // connected.
    void RecallPreset(int preset) override;
    // Reads the system block and every stored preset into the model; false
    // (nothing sent) while not connected or with no stored preset.
    // UploadFinished follows when all is read.
    bool StartUpload();
    // The full re-read after a link change or a channel copy: `command`
    // (the copy, or a keep-alive) and, at its acknowledgement, the
    // synchronisation. Nothing while not connected.
    void StartResync(const LCmd& command) override;

    // Reloads every window that exists from the model; sends nothing.
    void RefreshAllWindows() override;

    // ---- Meters ----------------------------------------------------------------
    // Empties every level and limiter meter.
    void ResetMeters();
    void StartMeters();
    void StopMeters();

    // ---- Files -----------------------------------------------------------------
    // The File menu's items: each asks for a file name, then runs the
    // operation below it.
    void OpenClick();
    void SaveClick();
    void UploadClick();
    void DownloadClick();
    // Opens a current-settings file into the model and, while connected,
    // the processor; "Open File Error !!" for a file of wrong size or magic.
    bool OpenPresetFile(const QString& path);
    bool SavePresetFileAs(const QString& path);
    bool SaveDeviceFileAs(const QString& path);
    // Checks the whole device settings file, then sends it to the
    // processor, which restarts; the connection ends 300 ms later, or once
    // the restart command has been written if the link is still busy then.
    bool DownloadDevice(const QString& path);
    // After an upload the window asks for the device file's name; tests
    // that drive the upload themselves clear it.
    bool askForUploadFile = true;
    // Where the file dialogs open: the folder of the last file chosen.
    LFileDialogFolder fileFolder;

    // ---- Texts ------------------------------------------------------------------
    QString LookupText(const QString& key) const override;
    QString Language() const override { return language; }
    void ApplyLanguage();
    // The language menu: Tag 0 Simplified Chinese, Tag 2 English.
    void LanguageClick(QAction* item);

    // ---- Services for the small windows ----------------------------------------
    void SetExitConfirmed(bool confirmed) override { exitConfirmed = confirmed; }
    void RequestPresetList() override;
    // Arms tmDisconnect for the open link's try: 300 ms later it closes the
    // link, or, while the link's last frame (the disconnect, the restart)
    // is still on its way behind earlier frames, as soon as it is out. A
    // frame before it that is never answered ends the link as a lost one.
    void StartDisconnectTimer() override;
    void CloseMainWindow() override { Close(); }
    void ResetEq(int channel) override;
    void ShowPresetName(int preset, const std::string& name) override;
    LUnitControl& UnitControl() override { return *unitControl; }
    LUnitControl& Model() override { return *unitControl; }
    const LUnitControl& Model() const override { return *unitControl; }
    void FocusOnlineButton() override;
    // The EQ windows of the channel's link group reload when next activated.
    void MarkLinkedPeqOutForRefresh(int channel) override;
    void MarkLinkedPeqInForRefresh(int channel) override;
    void ConfirmEqReset(int channel) override;
    void SetGateParam(int channel, int number, int value) override;
    void SetCompParam(int channel, int number, int value) override;
    void MarkLinkedGateForRefresh(int channel) override;
    void MarkLinkedCompForRefresh(int channel) override;

    // ---- State others read ------------------------------------------------------
    LUnitControl* unitControl = nullptr;
    int deviceId = 1;
    bool connecting = false;
    bool connected = false;
    bool online = false;
    bool refreshing = false;
    int currentPreset = 0;
    QString portName;
    quint32 deviceIp = 0; // first octet in the lowest byte
    quint16 devicePort = PortFromEnvironment(kDevicePortVariable, kDevicePort); // the processor's TCP port
    QString language;
    bool exitConfirmed = false;
    // Set for good once a confirmed close has begun: from then on a failing
    // link only closes, no dialog holds the exit.
    bool closing = false;
    int jobStep = 0; // JOB_...
    bool sendingFile = false;
    int uploadSlot = 0;
    int downloadSlot = 0;

    // The open transport; at most one is set.
    LLinkPtr<LCommProc> commProc;
    LLinkPtr<LUsbProc> usbProc;
    LLinkPtr<LNetProc> netProc;
    LHidDevicePtr hidDevice;
    int hidDeviceIndex = -1;

    LHidController* HidCtl = nullptr;
    QTcpSocket* ClientSocket = nullptr;

    // Controls of the top bar.
    LBitmapButton* rzbMenuLink = nullptr;
    LBitmapButton* rzbStore = nullptr;
    LBitmapButton* rzbRecall = nullptr;
    LLabel* lbStatus = nullptr;
    LLabel* lbShowIdNumber = nullptr;
    LLabel* lbLinkPort = nullptr;
    LLabel* lbPstNum = nullptr;

    // Timers of the connection.
    LTimer* tmStartConnect = nullptr;
    LTimer* tmSplashOff = nullptr;
    LTimer* tmDisconnect = nullptr;
    LTimer* tmLinkBroken = nullptr;
    LTimer* tmOpenDoc = nullptr;
    LTimer* tmComScan = nullptr;
    LTimer* tmProcessShow = nullptr;
    LTimer* tmUnlockPrompt = nullptr;
    LTimer* tmUpload = nullptr;
    LTimer* tmInLevelDet = nullptr; // 300 ms, repeating: the level poll
    // 500 ms, repeating (it acts only while a transport is open): asks
    // again for what a running exchange awaits once the link has stood idle
    // for a second without bringing it, before the link's heartbeat (two
    // seconds idle) could bring an acknowledgement of its own.
    LTimer* tmChainWatch = nullptr;

    // Hidden: repeats the discovery.
    LBitmapButton* rzbIpScan = nullptr;

    // The splash screen, while it shows.
    QWidget* asScreen = nullptr;

    // The traffic-log lines go to the monitor while it is visible.
    bool MonitorVisible() const;
    void AddMonitorLine(const QString& line);

    // Menu items of the main window's own dialogs.
    void ExitClick();
    void AboutClick();
    void LockClick();
    void rzbStoreClick();
    void rzbRecallClick();
    void Rs232CodeClick();

    // ---- Strips and block diagram ----
    // The twelve channel strips: In A..D (channel index 0..3), Out 1..8
    // (4..11). One handler serves every strip of a role; the channel is the
    // sender's Tag, and a sender of another kind is ignored.
    void isGainInAChange(QObject* sender);
    // Acts on Enter (13) only.
    void edGainInAKeyDown(QObject* sender, int& key);
    void edGainInAExit(QObject* sender);
    void rzbPhaseInAClick(QObject* sender);
    void rzbMuteInAClick(QObject* sender);
    // Give the strips of the channel's link group the fader position (with
    // its gain text), the mute state or the polarity state (with its text).
    // They send nothing.
    void MirrorGainToLinked(int channel, int position);
    void MirrorMuteToLinked(int channel, bool down);
    void MirrorPhaseToLinked(int channel, bool down);
    // The main window's share of the refresh from the model: preset labels,
    // strips, routing buttons, channel names and the test signal. Runs with
    // `refreshing` set, so it sends nothing.
    void RefreshMainWindow();

    // The block diagram: blocks that show an editor window, blocks that light
    // and point at the strip, the name labels, the routing buttons.
    void lbMatrixPeqOut1Click(QObject* sender);
    void lbMatrixCompOut1Click(QObject* sender);
    void lbMatrixMuteInAClick(QObject* sender);
    void lbMatrixDelayOut1Click(QObject* sender);
    void lbMatrixChNameInAClick(QObject* sender);
    void lbMatrixGainInAClick(QObject* sender);
    void lbMatrixGainOut1Click(QObject* sender);
    void lbMatrixGainInAMouseMove(QObject* sender);
    void lbMatrixGainInAMouseLeave(QObject* sender);
    void pbMatrixClick(QObject* sender);
    void tmLightTimer();
    void rzbMatrixSelInAOut1Click(QObject* sender);
    void rzbMatrixSelInAOut2Click(QObject* sender);
    void rzbMatrixSelInAOut3Click(QObject* sender);
    void rzbMatrixSelInAOut4Click(QObject* sender);
    void rzbMatrixSelInAOut5Click(QObject* sender);
    void rzbMatrixSelInAOut6Click(QObject* sender);
    void rzbMatrixSelInAOut7Click(QObject* sender);
    void rzbMatrixSelInAOut8Click(QObject* sender);
    // Clicks the control of this window that lies under (x, y), counted
    // from the top-left corner of the window's frame: it takes the focus
    // when it would from a click, and gets a press and a release of the
    // left button. Nothing outside the window is touched and the pointer
    // stays where it is.
    void ClickAt(int x, int y);
    // The model's test signal on lbInSource and ledInSource.
    void ShowSignalSource() override;
    // The model's channel names on the diagram's name labels.
    void ShowChannelNames();
    // Puts the name on the channel's label and into the model (sent unless
    // refreshing).
    void SetChannelName(int channel, const LUnitControl::ChannelName& name) override;
    const LUnitControl::ChannelName& GetChannelName(int channel) const override;
    // The routing display follows the routing buttons and the model.
    void RedrawMatrix() override;

    // Menu items and buttons that open dialogs.
    void TestToneClick();
    void ChNameListClick();
    void LinkClick();
    void CopyClick();
    void rzbLinkClick();
    void rzbCopyClick();

    int highlightChannel = 0; // the channel whose strip was lit last
    LTimer* tmLight = nullptr;      // 1000 ms: puts the lit strip back
    LTimer* tmMatrixDraw = nullptr; // 100 ms after start: the first routing draw
    LBitmapButton* rzbLink = nullptr;
    LBitmapButton* rzbCopy = nullptr;

private:
    // Asks for a file name with the File menu's dialogs (empty when
    // cancelled), starting in fileFolder, which then keeps the chosen folder.
    QString AskFileName(bool save, const QString& filter);
    struct StripParts;
    void BuildStrips(QWidget* body);
    void BuildStrip(QWidget* parent, int channel);
    void BuildBlockDiagram(QWidget* body);
    void GainEntry(QObject* sender, bool onEnter);
    void LightAndPoint(QObject* sender, bool output);
    void RoutingClick(int channel, QObject* sender);
    // The parts of the strips and the diagram, by channel index.
    std::shared_ptr<StripParts> strips_;
    // ---- End of strips and block diagram ----

signals:
    // Every reply the dispatcher has taken, parsed.
    void ReplyDispatched(const LCmd& reply, quint32 responseMs);
    // An upload has read every stored preset into the model (300 ms after
    // its end): time to write the device settings file.
    void UploadFinished();

protected:
    // ---- The transports' owner ---------------------------------------------------
    void OnDeviceFrame(const LBytes& frame, std::uint32_t responseMs) override;
    void OnDeviceEvent(int code, int param) override;
    bool WriteUsbReport(const std::uint8_t* frame, std::size_t count) override;
    void WriteNetFrame(const std::uint8_t* frame, std::size_t count) override;
    void AddLogLine(const std::string& line) override;
    void OnHandlerException(const std::string& what) override;
    void OnLastFrameWritten() override;

private:
    void BuildLayout();
    void BuildMenus();
    void DispatchReply(const LBytes& frame, std::uint32_t responseMs);
    void DispatchParsedReply(const LBytes& frame, std::uint32_t responseMs);
    // Payload byte `index`; a reply too short for its reader ends the
    // handler with std::out_of_range.
    static std::uint8_t At(const LBytes& data, std::size_t index);
    void StartConnectTry(int timeoutMs, int retries);

    // Reply handlers of the handshake and the synchronisation.
    void OnConnectReply(const LBytes& data);
    void OnIdentifyReply(const LBytes& data);
    void OnLockStatusReply(const LBytes& data);
    void OnPresetListReply(const LBytes& data);
    void OnCurrentPresetReply(std::uint8_t preset);
    void OnPresetNameReply(const LBytes& data);
    void OnCurrentBlockReply(const LBytes& data);
    void tmComScanTimer();
    void tmProcessShowTimer();
    void tmUnlockPromptTimer();

    // Meters.
    void tmInLevelDetTimer();
    void OnLevelReply(const LBytes& data);

    // Jobs.
    void OnAckReply();
    void OnSyncReply();
    void OnReadEepromReply(const LBytes& data);
    void OnPresetBlockReply(const LBytes& data);
    void UploadPreset(int preset);
    void tmUploadTimer();
    void RequestCurrentBlock(int block);
    void RequestPresetName(int index);
    void RequestPresetBlock(int block);
    // Sends a request that a running exchange waits on; `replyCode` is the
    // code of the reply that answers it. If the link falls idle and that
    // reply has not come (the transport took a stray reply for its answer,
    // and the real one went astray), tmChainWatch sends the request again.
    void SendAwaited(const LCmd& cmd, std::uint8_t replyCode);
    // For a reply of the awaited kind that its handler does not take (a
    // repeat, a late one, one too short): the request stays awaited.
    void KeepAwaiting();
    void tmChainWatchTimer();
    // Ends whatever transfer runs: job step, slots, file flag, progress.
    void ResetTransferState();
    void SaveUploadedDevice();
    void OnDownloadReply(const LBytes& data);
    void DownloadNextBlock(std::optional<LCmd> next);
    void FinishDownload();

    // The connect dialog and the progress window, as far as the handshake
    // uses them.
    // Reports of the open link's try (linkTry_).
    void ReportTryToConnectDialog(int found);
    void LinkLostToConnectDialog();
    // The connect dialog's current try: the try a transport opened now
    // belongs to.
    LConnectTry CurrentConnectTry() const;
    bool DeviceFoundByConnectDialog() const;
    bool ConnectDialogVisible() const;
    void HideConnectDialog();
    void SearchWithConnectDialog();
    void ShowConnectDialogAfterLoss();
    void ProgressStart(const QString& status, int maximum);
    void ProgressPosition(int position);
    void ProgressClose();
    void ProgressShowModal();
    void ProgressStep();

    // HID controller and client socket events.
    void HidCtlEnumerate(const LHidDeviceInfo& info, int index);
    void HidCtlDeviceChange();
    void HidCtlDeviceUnplug(const LHidDevicePtr& device);
    void HidCtlDeviceData(const LHidDevicePtr& device, quint8 reportId, const QByteArray& data);
    void HidCtlDeviceDataError(const LHidDevicePtr& device, const QString& message);
    void ClientSocketRead();
    void ClientSocketStateChanged(QAbstractSocket::SocketState state);
    void ClientSocketError(QAbstractSocket::SocketError error);
    void ClientSocketClosed();

    void tmStartConnectTimer();
    void tmSplashOffTimer();
    void tmDisconnectTimer();
    void tmLinkBrokenTimer();
    void tmOpenDocTimer();

    void SetMenuLinkState();
    void SetHidDevice(LHidDevicePtr device);
    LHidDevicePtr HidDeviceForWorker() const;
    QAction* AddItem(QMenu* menu, const char* name, const QString& text);

    std::unique_ptr<LHidController> hidController_;
    LDiscovery discovery_;
    std::unique_ptr<LUnitControl> model_;
    // Calls of the workers that must run on the UI thread (socket writes,
    // log lines).
    LCallQueue uiCalls_;
    // hidDevice changes on the UI thread only; the USB worker reads it under
    // this lock.
    mutable std::mutex hidDeviceMutex_;
    std::array<std::uint8_t, 70> lastNetFrame{};
    // Which network transport a handed-over write belongs to: a write of a
    // transport that has been closed never reaches the next one's socket.
    std::atomic<unsigned> netGeneration_{0};
    // Set while the editor itself aborts the client socket: the end of that
    // connection is no lost link.
    bool abortingClientSocket_ = false;
    // The connect dialog's try that opened the open transport, and those
    // whose link the foreign-reply scan (tmComScan), the disconnect step
    // (tmDisconnect) and the link-broken step (tmLinkBroken) were armed on:
    // what a link reports to the dialog names its own try, and a step of a
    // link that a later try has replaced since does nothing.
    LConnectTry linkTry_ = 0;
    LConnectTry comScanTry_ = 0;
    LConnectTry disconnectTry_ = 0;
    LConnectTry linkBrokenTry_ = 0;
    // The end of the open link: its last frame has been written (and, on
    // the network, put on the socket); tmDisconnect found it still on its
    // way, so the report of its writing ends the link. Both belong to the
    // open link: closing it clears them, and a report of an earlier link
    // (its number in linkSerial_) is not taken.
    bool lastFramesOut_ = false;
    bool disconnectDue_ = false;
    unsigned linkSerial_ = 0;
    // Closes the link that was ended on purpose, once its last frames are
    // out.
    void EndLinkOnPurpose();
    // What the handshake awaits: an unasked or repeated answer is ignored.
    bool awaitingIdentify_ = false;
    bool awaitingLockStatus_ = false;
    std::uint8_t lastNetLength = 0;
    QMenuBar* menuBar_ = nullptr;

    // What the running exchange waits for: a reply that does not match it
    // (a repeat, a late one) is not acted on. -1: nothing.
    int expectedCurrentBlock_ = -1;
    // Reads of the image made again because an edit went out meanwhile.
    static constexpr int kMaxImageRereads = 3;
    int imageRereads_ = 0;
    int expectedPresetBlock_ = -1;
    int expectedNameIndex_ = -1;
    bool expectingSystemBlock_ = false;
    bool uploadDone_ = false;
    // Reads of one preset made again because its first block held another
    // preset's name (the selection went astray).
    static constexpr int kMaxPresetRereads = 3;
    int presetRereads_ = 0;
    std::unique_ptr<LDownloadCursor> download_;
    int expectedDownloadBlock_ = -1;
    // The request a running exchange waits on, and the ticks of the chain
    // watch that found the link idle without its reply.
    struct AwaitedRequest {
        LCmd command;
        std::uint8_t replyCode;
    };
    std::optional<AwaitedRequest> awaited_;
    std::optional<AwaitedRequest> dispatchedFor_; // awaited when the reply in hand came
    int idleWatchTicks_ = 0;
    // Times the watch has asked again for the same request; a processor that
    // keeps answering it with other replies ends the link as a silent one
    // does.
    static constexpr int kMaxWatchResends = 5;
    int watchResends_ = 0;
};
