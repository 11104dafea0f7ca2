/*
 * The main window. The constructor makes the socket, the HID controller, the discovery callbacks
 * and the timers, routes each of their signals through LGuard, and then builds the menus, the top
 * bar and the strip body. FormCreate sets the title, the English language, the model and the
 * default device address. It then sends discovery, enumerates HID devices and starts
 * tmStartConnect, whose tick presses the online button. Pressing that button while online sends a
 * disconnect and arms tmDisconnect, which ends the link at once or, with frames still under way,
 * watches until they settle or stall. The remaining methods caption the window by language,
 * refresh all windows from the model and serve the editor windows.
 */
#include "main_window.h"

#include "peq_reset_dialog.h"

#include "about_dialog.h"
#include "application.h"
#include "exit_dialog.h"
#include "hid_data.h"
#include "lock_dialogs.h"
#include "network_dialog.h"
#include "preset_dialogs.h"
#include "network_setup_dialog.h"
#include "rs232_code_viewer.h"
#include "bitmap_button.h"
#include "constants.h"
#include "label.h"
#include "text_table.h"
#include "settings_files.h"
#include "window_lists.h"

#include <QScopedValueRollback>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QAction>
#include <QLabel>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QMenu>
#include <QMenuBar>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

// This is the global pointer to the main window. The destructor clears it only when it still
// points at this window.
TfmMain* fmMain = nullptr;

TfmMain::TfmMain(LHidBackend* hidBackend)
{
    setObjectName(QStringLiteral("fmMain"));
    SetCenterOnMainForm(false); // the other windows open over it
    // Uses the given HID backend, or the controller's default one when none is given.
    // hidController_ owns the controller, and HidCtl is the plain alias the rest of the code uses.
    hidController_ = hidBackend ? std::make_unique<LHidController>(*hidBackend) : std::make_unique<LHidController>();
    HidCtl = hidController_.get();
    ClientSocket = new QTcpSocket(this);
    ClientSocket->setObjectName(QStringLiteral("ClientSocket"));
    // The processor is reached directly, never through a proxy (whose
    // look-up could itself go out on the network).
    ClientSocket->setProxy(QNetworkProxy::NoProxy);
    connect(ClientSocket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        LGuard([&] { ClientSocketStateChanged(state); });
    });

    // Discovery checks netProc to learn whether a network link is open. It hands back the address
    // it takes, which the network setup window shows when that window exists.
    discovery_.NetworkLinkOpen = [this] { return netProc != nullptr; };
    discovery_.OnTakeAddress = [this](quint32 address) {
        deviceIp = address;
        if (fmNetworkSetup)
            fmNetworkSetup->ShowDeviceAddress();
    };
    discovery_.OnLogLine = [this](const std::string& line) { AddMonitorLine(QString::fromStdString(line)); };
    discovery_.OnHandlerException = [this](const std::string& what) { OnHandlerException(what); };

    // Every timer made with this helper is one-shot, with the given period in ms. The level poll
    // and the chain watch below repeat instead.
    auto makeTimer = [this](const char* name, int ms) {
        auto* timer = new LTimer(this, ms, LTimer::Mode::OneShot);
        timer->setObjectName(QString::fromLatin1(name));
        return timer;
    };
    tmStartConnect = makeTimer("tmStartConnect", 300);
    tmSplashOff = makeTimer("tmSplashOff", 10);
    tmDisconnect = makeTimer("tmDisconnect", 300);
    tmLinkBroken = makeTimer("tmLinkBroken", 300);
    tmOpenDoc = makeTimer("tmOpenDoc", 10);
    tmComScan = makeTimer("tmComScan", 1);
    tmProcessShow = makeTimer("tmProcessShow", 100);
    tmUnlockPrompt = makeTimer("tmUnlockPrompt", 1000);
    tmComScan->OnTimer = [this](LTimer*) { tmComScanTimer(); };
    tmProcessShow->OnTimer = [this](LTimer*) { tmProcessShowTimer(); };
    tmUnlockPrompt->OnTimer = [this](LTimer*) { tmUnlockPromptTimer(); };
    tmUpload = makeTimer("tmUpload", 300);
    tmUpload->OnTimer = [this](LTimer*) { tmUploadTimer(); };
    // The level poll repeats every 300 ms but is not started here; the meter code starts and stops
    // it.
    tmInLevelDet = new LTimer(this, 300, LTimer::Mode::Repeating);
    tmInLevelDet->setObjectName(QStringLiteral("tmInLevelDet"));
    tmInLevelDet->OnTimer = [this](LTimer*) { tmInLevelDetTimer(); };
    // Of the timers made above, only tmChainWatch is started here; it then ticks every 500 ms.
    tmChainWatch = new LTimer(this, 500, LTimer::Mode::Repeating);
    tmChainWatch->setObjectName(QStringLiteral("tmChainWatch"));
    tmChainWatch->OnTimer = [this](LTimer*) { tmChainWatchTimer(); };
    tmChainWatch->Start();
    tmStartConnect->OnTimer = [this](LTimer*) { tmStartConnectTimer(); };
    tmSplashOff->OnTimer = [this](LTimer*) { tmSplashOffTimer(); };
    tmDisconnect->OnTimer = [this](LTimer*) { tmDisconnectTimer(); };
    tmLinkBroken->OnTimer = [this](LTimer*) { tmLinkBrokenTimer(); };
    tmOpenDoc->OnTimer = [this](LTimer*) { tmOpenDocTimer(); };

    BuildLayout();

    connect(HidCtl, &LHidController::DeviceEnumerated, this,
            [this](const LHidDeviceInfo& info, int index) { LGuard([&] { HidCtlEnumerate(info, index); }); });
    connect(HidCtl, &LHidController::DeviceChange, this, [this] { LGuard([&] { HidCtlDeviceChange(); }); });
    connect(HidCtl, &LHidController::DeviceUnplug, this,
            [this](const LHidDevicePtr& device) { LGuard([&] { HidCtlDeviceUnplug(device); }); });
    connect(HidCtl, &LHidController::DeviceData, this,
            [this](const LHidDevicePtr& device, quint8 reportId, const QByteArray& data) {
                LGuard([&] { HidCtlDeviceData(device, reportId, data); });
            });
    connect(HidCtl, &LHidController::DeviceDataError, this,
            [this](const LHidDevicePtr& device, const QString& message) {
                LGuard([&] { HidCtlDeviceDataError(device, message); });
            });
    connect(ClientSocket, &QTcpSocket::readyRead, this, [this] { LGuard([&] { ClientSocketRead(); }); });
    connect(ClientSocket, &QTcpSocket::disconnected, this, [this] { LGuard([&] { ClientSocketClosed(); }); });
    connect(ClientSocket, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { LGuard([&] { ClientSocketError(error); }); });

    // The form's create, show and close events reach FormCreate, FormShow and FormClose through
    // these hooks.
    OnCreate = [this](LForm*) { FormCreate(); };
    OnShow = [this](LForm*) { FormShow(); };
    OnClose = [this](LForm*, LCloseAction& action) { FormClose(action); };
}

TfmMain::~TfmMain()
{
    // No event of the socket or the HID controller reaches a window that is
    // going away.
    ClientSocket->disconnect(this);
    HidCtl->disconnect(this);
    CloseTransport();
    // A held HID device is checked back in to the controller before the handle is dropped.
    if (hidDevice)
        HidCtl->CheckIn(hidDevice);
    hidDevice.reset();
    if (fmMain == this)
        fmMain = nullptr;
}

// ---- Layout ---------------------------------------------------------------------

void TfmMain::BuildLayout()
{
    // The root layout stacks the menu bar, the top bar and the body. The body gets stretch 1, so
    // any extra height goes to it.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    BuildMenus();
    root->setMenuBar(menuBar_);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnTopBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);

    rzbMenuLink = new LBitmapButton(QString(), bar);
    rzbMenuLink->setObjectName(QStringLiteral("rzbMenuLink"));
    rzbMenuLink->SetKind(LBitmapButton::Kind::Push);
    rzbMenuLink->setMinimumWidth(96);
    rzbMenuLink->OnClick = [this](LBitmapButton*) { rzbMenuLinkClick(); };
    row->addWidget(rzbMenuLink);

    rzbStore = new LBitmapButton(QString(), bar);
    rzbStore->setObjectName(QStringLiteral("rzbStore"));
    rzbStore->setMinimumWidth(80);
    rzbStore->OnClick = [this](LBitmapButton*) { rzbStoreClick(); };
    row->addWidget(rzbStore);
    rzbRecall = new LBitmapButton(QString(), bar);
    rzbRecall->setObjectName(QStringLiteral("rzbRecall"));
    rzbRecall->setMinimumWidth(80);
    rzbRecall->OnClick = [this](LBitmapButton*) { rzbRecallClick(); };
    row->addWidget(rzbRecall);

    lbPstNum = new LLabel(QString(), bar);
    lbPstNum->setObjectName(QStringLiteral("lbPstNum"));
    row->addWidget(lbPstNum);
    row->addStretch(1);

    lbLinkPort = new LLabel(QString(), bar);
    lbLinkPort->setObjectName(QStringLiteral("lbLinkPort"));
    row->addWidget(lbLinkPort);

    // lbStatus, lbShowIdNumber and rzbIpScan are made hidden and are not added to the row, yet
    // ApplyLanguage still captions rzbIpScan.
    lbStatus = new LLabel(QString(), bar);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setText(QStringLiteral("OffLine"));
    lbStatus->hide();
    lbShowIdNumber = new LLabel(QString(), bar);
    lbShowIdNumber->setObjectName(QStringLiteral("lbShowIdNumber"));
    lbShowIdNumber->hide();
    rzbIpScan = new LBitmapButton(QString(), bar);
    rzbIpScan->setObjectName(QStringLiteral("rzbIpScan"));
    rzbIpScan->hide();
    rzbIpScan->OnClick = [this](LBitmapButton*) { rzbIpScanClick(); };

    root->addWidget(bar);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("pnBody"));
    // This is the least size before the strips are placed; place() in BuildStrips then raises the
    // width to 1180.
    body->setMinimumSize(1000, 600);
    root->addWidget(body, 1);
    // The strips are built last, after the bar is in the layout, because placing them depends on
    // how far the bar pushes the body down.
    BuildStrips(body);
}

// Items are made with an object name so that LFindControl can find them. Most start without text,
// which ApplyLanguage fills in by name.
QAction* TfmMain::AddItem(QMenu* menu, const char* name, const QString& text)
{
    auto* item = menu->addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

void TfmMain::BuildMenus()
{
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("MainMenu"));

    // Each menu's own action carries the name ApplyLanguage looks up, so menu titles are captioned
    // the same way as items.
    auto* file = menuBar_->addMenu(QString());
    file->menuAction()->setObjectName(QStringLiteral("File"));
    connect(AddItem(file, "Open", {}), &QAction::triggered, this, [this] { LGuard([&] { OpenClick(); }); });
    connect(AddItem(file, "Save", {}), &QAction::triggered, this, [this] { LGuard([&] { SaveClick(); }); });
    file->addSeparator();
    connect(AddItem(file, "Upload", {}), &QAction::triggered, this, [this] { LGuard([&] { UploadClick(); }); });
    connect(AddItem(file, "Download", {}), &QAction::triggered, this, [this] { LGuard([&] { DownloadClick(); }); });
    // Hidden items without handlers are still made, so they keep their names and still get
    // captioned.
    AddItem(file, "FactoryDefault", {})->setVisible(false);
    file->addSeparator();
    connect(AddItem(file, "Exit", {}), &QAction::triggered, this, [this] { LGuard([&] { ExitClick(); }); });

    auto* setting = menuBar_->addMenu(QString());
    setting->menuAction()->setObjectName(QStringLiteral("Setting"));
    AddItem(setting, "BlockDiagram", {})->setVisible(false);
    auto* connectMenu = setting->addMenu(QString());
    connectMenu->menuAction()->setObjectName(QStringLiteral("Connect"));
    connectMenu->menuAction()->setVisible(false);
    AddItem(connectMenu, "Connected", {})->setVisible(false);
    AddItem(setting, "ConnectHelp", {})->setVisible(false);
    connect(AddItem(setting, "Lock", {}), &QAction::triggered, this, [this] { LGuard([&] { LockClick(); }); });
    AddItem(setting, "LockSetup", {})->setVisible(false);
    AddItem(setting, "SettingID", {})->setVisible(false);
    {
        QAction* item = AddItem(setting, "NetworkSetup", {});
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this] { LGuard([&] { NetworkSetupClick(); }); });
    }
    AddItem(setting, "TestTone", {});
    AddItem(setting, "Link", {})->setVisible(false);
    AddItem(setting, "Copy", {})->setVisible(false);
    AddItem(setting, "ChNameList", {});

    auto* languageMenu = menuBar_->addMenu(QString());
    languageMenu->menuAction()->setObjectName(QStringLiteral("LanguageSel"));
    // Tag 0 is Simplified Chinese, tag 1 Traditional Chinese (hidden) and tag 2 English;
    // LanguageClick acts only on tags 0 and 2.
    const struct {
        const char* name;
        int tag;
        bool visible;
    } languages[] = {{"ChineseSimplified", 0, true}, {"ChineseTraditional", 1, false}, {"English", 2, true}};
    for (const auto& l : languages) {
        QAction* item = AddItem(languageMenu, l.name, {});
        item->setCheckable(true);
        item->setVisible(l.visible);
        LSetTag(item, l.tag);
        connect(item, &QAction::triggered, this, [this, item] { LGuard([&] { LanguageClick(item); }); });
    }

    auto* help = menuBar_->addMenu(QString());
    help->menuAction()->setObjectName(QStringLiteral("Help"));
    connect(AddItem(help, "Rs232Code", {}), &QAction::triggered, this, [this] { LGuard([&] { Rs232CodeClick(); }); });
    connect(AddItem(help, "About", {}), &QAction::triggered, this, [this] { LGuard([&] { AboutClick(); }); });
    AddItem(help, "MemoShow", QStringLiteral("Memo Show"))->setVisible(false);
    AddItem(help, "HidData", QStringLiteral("HidData"))->setVisible(false);
}

// ---- Life cycle -------------------------------------------------------------------

void TfmMain::FormCreate()
{
    // The title is the product name, a space and the version, built from the string views with
    // their explicit lengths.
    const QString product = QString::fromLatin1(kProductTitle.data(), qsizetype(kProductTitle.size()));
    setWindowTitle(product + QLatin1Char(' ') +
                   QString::fromLatin1(kProductVersion.data(), qsizetype(kProductVersion.size())));
    setToolTip(product);
    SetDeviceId(1);
    lbLinkPort->clear();
    // The program starts in English: only the English item is checked and carries the "chosen"
    // property, which LanguageClick compares against.
    language = kLanguageEnglish;
    for (const char* name : {"ChineseSimplified", "ChineseTraditional"})
        if (auto* item = LFindControl<QAction>(this, QString::fromLatin1(name)))
            item->setChecked(false);
    if (auto* item = LFindControl<QAction>(this, QStringLiteral("English"))) {
        item->setChecked(true);
        item->setProperty("chosen", true);
    }
    ApplyLanguage();
    // The model is made here, after captioning. model_ owns it, and unitControl is the alias that
    // the strip and refresh code checks for null.
    model_ = std::make_unique<LUnitControl>(this);
    unitControl = model_.get();
    deviceIp = LIpAddress::Parse(
                   QString::fromLatin1(kDefaultDeviceAddress.data(), qsizetype(kDefaultDeviceAddress.size())))
                   .value_or(0x0100007Fu); // 127.0.0.1
    FindLocalAddress();
    SendDiscovery();
    HidCtl->Enumerate();
    // After 300 ms, tmStartConnect presses the online button, so a connection is sought at
    // start-up.
    tmStartConnect->Start();
}

void TfmMain::FormShow()
{
    // The splash is hidden 10 ms after the window shows, and every window is filled from the
    // model.
    tmSplashOff->Start();
    RefreshAllWindows();
}

void TfmMain::FormClose(LCloseAction& action)
{
    // Until SetExitConfirmed(true) is called, the close is refused and the exit dialog is shown
    // instead.
    if (!exitConfirmed) {
        action = LCloseAction::None;
        if (fmExit)
            fmExit->Show(); // without waiting: only its OK ends the program
        return;
    }
    // While closing is set, LoseLink only closes the transport and does not offer the connect
    // dialog.
    closing = true;
    // The last frames (the disconnect of the exit dialog, after the frames
    // handed over before it) leave before the link closes; a reply lost
    // meanwhile is asked for again within the online timeout.
    ShortenLinkTimeout(OnlineTimeoutMs());
    FlushTransport(CloseFlushBoundMs());
    CloseTransport();
}

// USB links get 5000 ms; the other links get 1000 ms.
int TfmMain::OnlineTimeoutMs() const { return usbProc ? 5000 : 1000; }

// Example: an open link with a 3000 ms timeout on USB gives min(3000, 5000) + kCloseFlushMs, that
// is 3000 + kCloseFlushMs.
int TfmMain::CloseFlushBoundMs() const { return std::min(GetTimeoutOfOpenLink(), OnlineTimeoutMs()) + kCloseFlushMs; }

void TfmMain::rzbMenuLinkClick()
{
    // The online button and the Connect item are both disabled before either branch runs; this
    // method enables neither again.
    rzbMenuLink->setEnabled(false);
    QAction* connectItem = LFindControl<QAction>(this, QStringLiteral("Connect"));
    if (connectItem)
        connectItem->setEnabled(false);
    rzbMenuLink->SetDown(false);
    // When online, the disconnect command goes out with noCoalesce set, and tmDisconnect acts 300
    // ms later. When offline, the Connect item is captioned Disconnect and the connect search
    // starts.
    if (online) {
        SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_DISCONNECT), true, kFramed);
        if (connectItem)
            connectItem->setText(LookupText(QStringLiteral("SID_CONNECT")));
        StartDisconnectTimer();
        return;
    }
    if (connectItem)
        connectItem->setText(LookupText(QStringLiteral("SID_DISCONNECT")));
    SearchWithConnectDialog();
}

void TfmMain::SetMenuLinkState()
{
    // Both the caption and the down state follow online; ApplyLanguage calls this to recaption the
    // button.
    rzbMenuLink->setText(LookupText(online ? QStringLiteral("SID_ONLINE") : QStringLiteral("SID_OFFLINE")));
    rzbMenuLink->SetDown(online);
}

void TfmMain::tmStartConnectTimer() { rzbMenuLinkClick(); }

void TfmMain::tmSplashOffTimer()
{
    if (asScreen && asScreen->isVisible())
        asScreen->hide();
}

void TfmMain::StartDisconnectTimer()
{
    // Remembers which link try the timer belongs to, so a tick that comes after a newer try does
    // nothing.
    disconnectTry_ = linkTry_;
    tmDisconnect->Start();
}

void TfmMain::tmDisconnectTimer()
{
    if (disconnectTry_ != linkTry_)
        return; // its link was replaced by a later try's meanwhile
    // If none of the three transports is open, there is nothing to end.
    if (!commProc && !usbProc && !netProc)
        return;
    // The link still works through the frames handed over before its last
    // one (a lost reply waits for its resend): the report that the last
    // frame is out ends it, or the report of a reply that never came.
    if (LastFrameOnItsWay()) {
        // disconnectDue_ marks the end as pending. EndLinkOnPurpose clears it, and a giving-up
        // watch that finds it clear does nothing.
        disconnectDue_ = true;
        WatchEndGivingUp();
        return;
    }
    EndLinkOnPurpose();
}

void TfmMain::WatchEndGivingUp()
{
    // The link reports a frame before the last one missing within its
    // resends. Should it not (a device that keeps sending something else, a
    // worker that ended without a word), the end is taken as lost once the
    // link has had no answer for that long.
    const LLinkCore* link = OpenLink();
    if (!link)
        return;
    // The watch captures the link's serial and its answer count when it is armed. After GiveUpMs,
    // a changed serial or a cleared disconnectDue_ drops the watch. A count that moved (say from
    // 12 to 15) arms a new watch; an unchanged count loses the link.
    QTimer::singleShot(link->GiveUpMs(), this, [this, serial = linkSerial_, answers = link->Answers()] {
        LGuard([&] {
            if (serial != linkSerial_ || !disconnectDue_)
                return;
            // The serial still names the link the watch was armed on.
            if (OpenLink()->Answers() != answers)
                WatchEndGivingUp(); // still moving through the frames before the last
            else
                LoseLink();
        });
    });
}

void TfmMain::LoseLink()
{
    // While closing, the link is only closed; otherwise it is torn down and the connect dialog is
    // offered.
    if (closing) {
        CloseTransport();
        return;
    }
    Disconnect();
    ShowConnectDialogAfterLoss();
}

void TfmMain::EndLinkOnPurpose()
{
    // Clearing disconnectDue_ first makes any pending giving-up watch return without acting.
    disconnectDue_ = false;
    Disconnect();
    LinkLostToConnectDialog();
}

void TfmMain::tmLinkBrokenTimer()
{
    if (linkBrokenTry_ != linkTry_)
        return; // its link was replaced by a later try's meanwhile
    LoseLink();
}

// The button is found by its composed name; nothing happens if the button or its handler is
// missing.
void TfmMain::tmOpenDocTimer()
{
    // In A's mute button sends its state once more, as if clicked.
    if (auto* mute = LFindControl<LBitmapButton>(this, QStringLiteral("rzbMuteInA")); mute && mute->OnClick)
        mute->OnClick(mute);
}

// ---- Texts ------------------------------------------------------------------------

QString TfmMain::LookupText(const QString& key) const { return LTextTables::BuiltIn().LookupText(language, key); }

void TfmMain::LanguageClick(QAction* item)
{
    if (!item)
        return;
    QString name;
    // Tag 0 selects ChineseGB and tag 2 English; any other tag, including the hidden Traditional
    // item's, changes nothing.
    if (LTag(item) == 0) {
        language = kLanguageChineseGB;
        name = QStringLiteral("ChineseSimplified");
    } else if (LTag(item) == 2) {
        language = kLanguageEnglish;
        name = QStringLiteral("English");
    } else {
        return;
    }
    QAction* chosen = LFindControl<QAction>(this, name);
    // A click on an item toggles its check before this runs; the item that
    // was already chosen stays chosen and nothing is captioned again.
    const bool wasChosen = chosen && chosen->property("chosen").toBool();
    // Only the chosen item ends up checked and marked, which undoes the check a click put on any
    // other item.
    for (const char* other : {"ChineseSimplified", "ChineseTraditional", "English"}) {
        if (auto* a = LFindControl<QAction>(this, QString::fromLatin1(other))) {
            a->setChecked(a == chosen);
            a->setProperty("chosen", a == chosen);
        }
    }
    if (!wasChosen)
        ApplyLanguage();
}

void TfmMain::ApplyLanguage()
{
    // Maps object names to text keys. A name that is not found is skipped, and menu titles are
    // captioned here alongside the items.
    static const std::pair<const char*, const char*> kItems[] = {
        {"File", "SID_FILE"},
        {"Open", "SID_OPEN"},
        {"Save", "SID_SAVE"},
        {"Upload", "SID_UPLOAD"},
        {"Download", "SID_DOWNLOAD"},
        {"FactoryDefault", "SID_RETRUN_FACTORY"},
        {"Exit", "SID_EXIT"},
        {"Setting", "SID_SETTING"},
        {"BlockDiagram", "SID_BLOCK"},
        {"Connect", "SID_CONNECT"},
        {"ConnectHelp", "SID_CONNECT_HELP"},
        {"Lock", "SID_LOCK"},
        {"LockSetup", "SID_LOCK_SETUP"},
        {"SettingID", "SID_SET_ID"},
        {"NetworkSetup", "SID_SET_NETWORK"},
        {"TestTone", "SID_TEST_TONE"},
        {"Link", "SID_LINK"},
        {"Copy", "SID_COPY"},
        {"ChNameList", "SID_CH_NAME_LIST"},
        {"LanguageSel", "SID_LANGUAGE"},
        {"ChineseSimplified", "SID_CHINESE_SIMPLIFIED"},
        {"ChineseTraditional", "SID_CHINESE_TRODITIONAL"},
        {"English", "SID_ENGLISH"},
        {"Help", "SID_HELP"},
        {"Rs232Code", "SID_RS232_CODE"},
        {"About", "SID_ABOUT"},
    };
    for (const auto& [name, key] : kItems)
        if (auto* item = LFindControl<QAction>(this, QString::fromLatin1(name)))
            item->setText(LookupText(QString::fromLatin1(key)));
    rzbIpScan->setText(LookupText(QStringLiteral("SID_IP_SCAN")));
    if (auto* item = LFindControl<QAction>(this, QStringLiteral("Connected")))
        item->setText(LookupText(online ? QStringLiteral("SID_DISCONNECT") : QStringLiteral("SID_CONNECT")));
    lbPstNum->setText(LookupText(QStringLiteral("SID_PRESET")) + PresetNumberText(currentPreset));
    // Each button is looked up by name and skipped when none is found.
    static const std::pair<const char*, const char*> kButtons[] = {
        {"rzbLink", "SID_LINK"}, {"rzbCopy", "SID_COPY"}, {"rzbStore", "SID_BT_STORE"}, {"rzbRecall", "SID_BT_RECALL"}};
    for (const auto& [name, key] : kButtons)
        if (auto* button = LFindControl<QAbstractButton>(this, QString::fromLatin1(name)))
            button->setText(LookupText(QString::fromLatin1(key)));
    SetMenuLinkState();

    // The strips: mute and polarity captions follow the buttons' state.
    auto setLabel = [this](const QString& name, const QString& key) {
        if (auto* label = LFindControl<QLabel>(this, name))
            label->setText(LookupText(key));
    };
    // Mute captions are fixed; polarity captions depend on whether that strip's key is down.
    auto captionStrip = [&](const QString& suffix) {
        setLabel(QStringLiteral("lbShowMute") + suffix, QStringLiteral("SID_MUTE"));
        const auto* phase = LFindControl<LBitmapButton>(this, QStringLiteral("rzbPhase") + suffix);
        setLabel(QStringLiteral("lbShowPhase") + suffix,
                 phase && phase->Down() ? QStringLiteral("SID_PHASE_ON") : QStringLiteral("SID_PHASE_OFF"));
    };
    // These are the same InA..InD and Out1..Out8 suffixes the strips' controls are named with.
    const QString inputs[] = {QStringLiteral("InA"), QStringLiteral("InB"), QStringLiteral("InC"), QStringLiteral("InD")};
    QStringList outputs;
    for (int n = 1; n <= 8; ++n)
        outputs << QStringLiteral("Out%1").arg(n);
    for (const QString& in : inputs)
        captionStrip(in);
    for (const QString& out : outputs)
        captionStrip(out);
    setLabel(QStringLiteral("lbMatrix"), QStringLiteral("SID_BD_MATRIX"));

    // The block diagram (some label names do not say what they show).
    static const std::pair<const char*, const char*> kInputBlocks[] = {
        {"lbMatrixGain", "SID_BD_GAIN"}, {"lbShowGain", "SID_BD_GAIN"},   {"lbMatrixMute", "SID_BD_GATE"},
        {"lbMatrixHpLp", "SID_BD_HPF"},  {"lbMatrixPeq", "SID_BD_LPF"},   {"lbMatrixPhase", "SID_BD_PEQ"},
        {"lbMatrixDelay", "SID_BD_PHASE"}};
    static const std::pair<const char*, const char*> kOutputBlocks[] = {
        {"lbMatrixXover", "SID_BD_XOVER"}, {"lbMatrixPeq", "SID_BD_PEQ"},     {"lbMatrixGain", "SID_BD_GAIN"},
        {"lbShowGain", "SID_BD_GAIN"},     {"lbMatrixComp", "SID_BD_COMP"},   {"lbMatrixPhase", "SID_BD_PHASE"},
        {"lbMatrixDelay", "SID_BD_DELAY"}, {"lbMatrixMute", "SID_BD_MUTE"}};
    for (const QString& in : inputs)
        for (const auto& [base, key] : kInputBlocks)
            setLabel(QString::fromLatin1(base) + in, QString::fromLatin1(key));
    for (const QString& out : outputs)
        for (const auto& [base, key] : kOutputBlocks)
            setLabel(QString::fromLatin1(base) + out, QString::fromLatin1(key));

    // The editor windows that exist.
    LWindowLists::Get().ChangeLanguage();
}

// ---- Refresh -----------------------------------------------------------------------

void TfmMain::RefreshAllWindows()
{
    // Every window shows the model; the setters its controls run send
    // nothing meanwhile.
    const QScopedValueRollback quiet(refreshing, true);
    LWindowLists::Get().RefreshAllWindows();
}

void TfmMain::FocusOnlineButton() { rzbMenuLink->setFocus(); }

// ---- Services ---------------------------------------------------------------------

void TfmMain::ResetEq(int channel) { LWindowLists::Get().ResetEq(channel); }

namespace {

// Marks the editor windows of a role for every channel of the edited
// channel's link group, on the side of `first`.
void MarkGroupStale(const LUnitControl& model, LWindowLists::Role role, int channel, int first, int count)
{
    // Channels outside the given side mark nothing. Bit i of the group mask is the side's i-th
    // channel, so output channel 5 with mask 0b11 marks channels 4 and 5.
    if (channel < first || channel >= first + count)
        return;
    const std::uint16_t group = model.GetLinkGroupMask(channel);
    for (int i = 0; i < count; ++i)
        if (group & (1u << i))
            LWindowLists::Get().MarkStale(role, first + i);
}

} // namespace

void TfmMain::MarkLinkedPeqOutForRefresh(int channel)
{
    // Output PEQ editors cover the side that starts at kInputCount and is kOutputCount wide; the
    // methods below pick the input or output side in the same way.
    MarkGroupStale(*unitControl, LWindowLists::Role::PeqEditor, channel, kInputCount, kOutputCount);
}

void TfmMain::MarkLinkedPeqInForRefresh(int channel)
{
    MarkGroupStale(*unitControl, LWindowLists::Role::PeqEditor, channel, 0, kInputCount);
}

void TfmMain::MarkLinkedGateForRefresh(int channel)
{
    MarkGroupStale(*unitControl, LWindowLists::Role::GateEditor, channel, 0, kInputCount);
}

void TfmMain::MarkLinkedCompForRefresh(int channel)
{
    MarkGroupStale(*unitControl, LWindowLists::Role::CompEditor, channel, kInputCount, kOutputCount);
}

void TfmMain::SetGateParam(int channel, int number, int value)
{
    // Ignored during refresh and for non-input channels. Number 0 stores the threshold offset by
    // 180, so -40 is stored as 140. Numbers 1 to 3 store the value as a 16-bit word, and any other
    // number writes the gate back unchanged.
    if (refreshing || channel < 0 || channel >= kInputCount)
        return;
    LGateParams gate = unitControl->GetGateParams(channel);
    const auto word = std::uint16_t(value);
    switch (number) {
    case 0:
        gate.threshold = std::uint16_t(value + 180);
        break;
    case 1:
        gate.attack = word;
        break;
    case 2:
        gate.release = word;
        break;
    case 3:
        gate.hold = word;
        break;
    default:
        break;
    }
    unitControl->SetGateParams(channel, gate);
}

void TfmMain::SetCompParam(int channel, int number, int value)
{
    // Only output channels are taken. The threshold gets the same 180 offset as the gate's, and
    // ratio and knee are cut to 8 bits, so 300 becomes 44.
    if (refreshing || channel < kInputCount || channel >= kChannelCount)
        return;
    LCompParams comp = unitControl->GetCompParams(channel);
    switch (number) {
    case 0:
        comp.threshold = std::uint16_t(value + 180);
        break;
    case 1:
        comp.attack = std::uint16_t(value);
        break;
    case 2:
        comp.release = std::uint16_t(value);
        break;
    case 3:
        comp.ratio = std::uint8_t(value);
        break;
    case 4:
        comp.knee = std::uint8_t(value);
        break;
    default:
        break;
    }
    unitControl->SetCompParams(channel, comp);
}

void TfmMain::ConfirmEqReset(int channel)
{
    // Does nothing without the dialog or while it is already showing; otherwise the dialog is set
    // to the channel and shown modal.
    if (!fmPeqRst || fmPeqRst->isVisible())
        return;
    fmPeqRst->SetChannel(channel);
    fmPeqRst->ShowModal();
}

void TfmMain::ShowPresetName(int preset, const std::string& name) { LWindowLists::Get().ShowPresetName(preset, name); }

bool TfmMain::MonitorVisible() const { return fmHidData && fmHidData->isVisible(); }

// Lines are dropped when the monitor window does not exist.
void TfmMain::AddMonitorLine(const QString& line)
{
    if (fmHidData)
        fmHidData->AddLine(line);
}

void TfmMain::ExitClick()
{
    if (!fmExit)
        return;
    if (fmExit->isVisible())
        fmExit->Show(); // already asked by the close box: to the front
    else
        fmExit->ShowModal();
}

void TfmMain::LockClick()
{
    if (fmLockSetup && !fmLockSetup->isVisible())
        fmLockSetup->ShowModal();
}

void TfmMain::rzbStoreClick()
{
    // Nothing opens while the dialog is already visible; otherwise its selection caption is set
    // before it is shown modal. Recall below works the same way.
    if (!fmStorePreset || fmStorePreset->isVisible())
        return;
    fmStorePreset->lPresetSelect->setText(QStringLiteral("Store Preset"));
    fmStorePreset->ShowModal();
}

void TfmMain::rzbRecallClick()
{
    if (!fmRecallPreset || fmRecallPreset->isVisible())
        return;
    fmRecallPreset->lPresetSelect->setText(QStringLiteral("Recall Preset"));
    fmRecallPreset->ShowModal();
}

void TfmMain::AboutClick()
{
    if (fmAbout)
        fmAbout->ShowModal();
}

void TfmMain::Rs232CodeClick()
{
    // English gets the English viewer; any other language gets fmRs232Code.
    LForm* viewer = language == QLatin1String(kLanguageEnglish) ? static_cast<LForm*>(fmRs232CodeEnglish)
                                                                 : static_cast<LForm*>(fmRs232Code);
    if (viewer && !viewer->isVisible())
        viewer->ShowModal();
}
