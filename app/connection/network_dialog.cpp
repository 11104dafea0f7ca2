#include "network_dialog.h"

#include "bitmap_button.h"
#include "combo_box.h"
#include "dialog_look.h"
#include "label.h"
#include "main_connection.h"
#include "serial_ports.h"
#include "theme.h"
#include "timer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScreen>

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 152;
constexpr int kIconSize = 48;
constexpr int kTextLeft = LDialogLook::kMargin + kIconSize + 20;

const QString kPortSuffix = QStringLiteral(" ......");

// A round badge with a small antenna sending waves: the search for a device.
class SearchBadge : public QWidget {
public:
    explicit SearchBadge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF r = LDialogLook::PaintBadgeDisc(p, rect());

        const QPointF c(r.center().x(), r.center().y() + r.height() * 0.12);
        p.setBrush(LTheme::kAccent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, r.width() * 0.06, r.width() * 0.06);
        p.setBrush(Qt::NoBrush);
        for (int i = 1; i <= 2; ++i) {
            const double radius = r.width() * (0.12 + 0.11 * i);
            QColor wave = LTheme::kAccent;
            wave.setAlphaF(i == 1 ? 1.0 : 0.6);
            p.setPen(QPen(wave, 2.2, Qt::SolidLine, Qt::RoundCap));
            const QRectF arc(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
            p.drawArc(arc, 45 * 16, 90 * 16);
        }
    }
};

} // namespace

TfmNetwork::TfmNetwork(TfmMainConnection& main) : main_(main)
{
    using namespace LDialogLook;
    setObjectName(QStringLiteral("fmNetwork"));
    // A dialog border without system buttons, above every other window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(kWidth, kHeight);
    SetCenterOnMainForm(false); // centred on the screen (FormShow)

    auto* badge = new SearchBadge(this);
    badge->setGeometry(kMargin + 2, 22, kIconSize, kIconSize);

    lblScan = new LLabel(QString(), this);
    lblScan->setObjectName(QStringLiteral("lblScan"));
    lblScan->setFont(MessageFont());
    lblScan->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblScan->setGeometry(kTextLeft, 24, kWidth - kTextLeft - kMargin - 64, 26);

    lblDeviceID = new LLabel(QString(), this);
    lblDeviceID->setObjectName(QStringLiteral("lblDeviceID"));
    QFont countFont = MessageFont();
    countFont.setPixelSize(13);
    lblDeviceID->setFont(countFont);
    lblDeviceID->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette dim = lblDeviceID->palette();
    dim.setColor(QPalette::WindowText, LTheme::kTextDim);
    lblDeviceID->setPalette(dim);
    lblDeviceID->setGeometry(kWidth - kMargin - 64, 24, 64, 26);

    pbScan = new QProgressBar(this);
    pbScan->setObjectName(QStringLiteral("pbScan"));
    pbScan->setRange(0, 100);
    pbScan->setValue(0);
    pbScan->setTextVisible(false);
    pbScan->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: 1px solid %2; border-radius: 4px; }"
                                         "QProgressBar::chunk { background: %3; border-radius: 3px; }")
                              .arg(LTheme::kGroove.name(), LTheme::kBorder.name(), LTheme::kAccent.name()));
    pbScan->setGeometry(kTextLeft, 58, kWidth - kTextLeft - kMargin, 8);

    cbCOM = new LComboBox(this);
    cbCOM->setObjectName(QStringLiteral("cbCOM"));
    cbCOM->hide();

    auto* footer = new LDialogFooter(this);
    footer->setGeometry(0, kHeight - kFooterHeight, kWidth, kFooterHeight);
    btnId = NewButton(this, QStringLiteral("btnId"));
    btnOK = NewButton(this, QStringLiteral("btnOK"));
    btnExit = NewButton(this, QStringLiteral("btnExit"));
    PlaceFooterButtons(this, {btnOK, btnExit});
    btnId->setGeometry(kMargin, btnOK->y(), kButtonWidth, kButtonHeight);
    btnId->raise();
    btnOK->OnClick = [this](LBitmapButton* sender) { btnOKClick(sender); };
    btnId->OnClick = [this](LBitmapButton* sender) { btnIdClick(sender); };
    btnExit->OnClick = [this](LBitmapButton* sender) { btnExitClick(sender); };
    // Return searches again, Escape goes on without a processor (neither
    // while a search runs: the buttons are disabled then).
    SetDialogButtons(btnOK, btnExit);

    auto makeTimer = [this](const char* name, void (TfmNetwork::*handler)(LTimer*)) {
        auto* timer = new LTimer(this, 100, LTimer::Mode::OneShot);
        timer->setObjectName(QString::fromLatin1(name));
        timer->OnTimer = [this, handler](LTimer* sender) { (this->*handler)(sender); };
        return timer;
    };
    tmConnect = makeTimer("tmConnect", &TfmNetwork::tmConnectTimer);
    tmLinkBroken = makeTimer("tmLinkBroken", &TfmNetwork::tmLinkBrokenTimer);
    tmWatchDog = makeTimer("tmWatchDog", &TfmNetwork::tmWatchDogTimer);
    tmRunUsbConnect = makeTimer("tmRunUsbConnect", &TfmNetwork::tmRunUsbConnectTimer);
    tmRunNetConnect = makeTimer("tmRunNetConnect", &TfmNetwork::tmRunNetConnectTimer);
    tmRunComConnect = makeTimer("tmRunComConnect", &TfmNetwork::tmRunComConnectTimer);
    SetTiming(timing_);

    OnShow = [this](LForm* sender) { FormShow(sender); };
}

void TfmNetwork::SetTiming(const Timing& timing)
{
    timing_ = timing;
    for (LTimer* timer : {tmConnect, tmLinkBroken, tmRunUsbConnect, tmRunNetConnect, tmRunComConnect})
        timer->SetInterval(timing_.stepMs);
}

QString TfmNetwork::Text(const char* key) const { return main_.LookupText(QString::fromLatin1(key)); }

int TfmNetwork::CandidateCount() const { return cbCOM->count() + extraCandidate; }

void TfmNetwork::SetButtonsEnabled(bool enabled)
{
    btnOK->setEnabled(enabled);
    btnId->setEnabled(enabled);
    btnExit->setEnabled(enabled);
}

void TfmNetwork::StartWatchDog(int ms)
{
    // Every try gets its full time, also when the last one's still runs.
    tmWatchDog->Stop();
    watchDogTry_ = currentTry_;
    tmWatchDog->SetInterval(ms);
    tmWatchDog->Start();
}

void TfmNetwork::ShowTry()
{
    const int count = CandidateCount();
    lblDeviceID->setText(QStringLiteral("%1/%2").arg(tryIndex).arg(count));
    pbScan->setMaximum(count);
    pbScan->setValue(tryIndex);
}

// ---- Search -----------------------------------------------------------------------

void TfmNetwork::StartSearch()
{
    extraCandidate = 0;
    // The found flag tells of the last try: that of a link still up when the
    // search starts must not end the new search's first try as a success.
    deviceFound = 0;
    searching_ = true;
    SetButtonsEnabled(false);
    ScanCandidates();
}

void TfmNetwork::ScanCandidates()
{
    // Whatever try ran before (of this search or an earlier one) has ended,
    // also one whose transport was still to be opened.
    ++currentTry_;
    for (LTimer* run : {tmRunUsbConnect, tmRunNetConnect, tmRunComConnect})
        run->Stop();
    cbCOM->clear();
    cbCOM->addItems(SerialPortList());
    if (cbCOM->count() > 0)
        cbCOM->SetItemIndex(0);

    const bool usb = main_.HasHidDevice();
    const bool net = main_.DeviceAddress() != 0;
    if (usb || net)
        extraCandidate = 1;

    if (usb) {
        tryIndex = 1;
        ShowTry();
        lblScan->setText(Text("SID_SCAN_USB"));
        StartWatchDog(timing_.usbWatchDogMs);
        tmRunUsbConnect->Start();
    } else if (net) {
        main_.ActivateClientSocket();
        tryIndex = 1;
        ShowTry();
        lblScan->setText(Text("SID_SCAN_NET"));
        StartWatchDog(timing_.netWatchDogMs);
        tmRunNetConnect->Start();
    } else if (cbCOM->count() > 0) {
        tryIndex = 1;
        ShowTry();
        const QString port = cbCOM->itemText(0);
        lblScan->setText(Text("SID_SCAN") + port + kPortSuffix);
        main_.SetPortName(port);
        StartWatchDog(timing_.comWatchDogMs);
        tmRunComConnect->Start();
    } else {
        pbScan->setValue(pbScan->maximum());
        lblScan->setText(Text("SID_NO_DEVICE"));
        lblDeviceID->clear();
        StartStep();
    }
}

void TfmNetwork::StartStep()
{
    stepTry_ = currentTry_;
    tmConnect->Start();
}

void TfmNetwork::ReportTry(int found, LConnectTry of)
{
    if (of != currentTry_)
        return; // a try that has ended since
    deviceFound = found;
    StartStep();
}

void TfmNetwork::LinkLost(LConnectTry of)
{
    main_.CloseProgressWindow();
    if (of != currentTry_)
        return;
    deviceFound = 0;
    linkBrokenTry_ = of;
    tmLinkBroken->Start();
}

void TfmNetwork::tmRunUsbConnectTimer(LTimer*) { main_.ConnectUsb(); }

void TfmNetwork::tmRunNetConnectTimer(LTimer*) { main_.ConnectNet(); }

void TfmNetwork::tmRunComConnectTimer(LTimer*) { main_.ConnectCom(); }

void TfmNetwork::tmWatchDogTimer(LTimer*)
{
    if (watchDogTry_ == currentTry_)
        StartStep();
}

void TfmNetwork::tmConnectTimer(LTimer*)
{
    // The step of a try that has ended since (a new search began) leaves the
    // running try alone.
    if (stepTry_ != currentTry_)
        return;
    if (deviceFound == 1) {
        searching_ = false;
        Close(); // found: the search is over (a late step closes a closed dialog)
        return;
    }
    main_.Disconnect();
    // The watchdog of a search that found its processor, whose link was lost
    // since: the try it guarded is dropped (a port that failed during the
    // try is left to it), and the ended search does not go on.
    if (!searching_)
        return;

    const int count = CandidateCount();
    if (tryIndex >= count) {
        searching_ = false;
        SetButtonsEnabled(true);
        pbScan->setValue(pbScan->maximum());
        lblScan->setText(Text("SID_NO_DEVICE"));
        lblDeviceID->clear();
        return;
    }
    ++tryIndex;
    ++currentTry_;
    const int port = tryIndex - extraCandidate - 1;
    if (port < 0 || port >= cbCOM->count())
        return; // cannot happen while the list and the index agree
    ShowTry();
    const QString name = cbCOM->itemText(port);
    lblScan->setText(Text("SID_SCAN") + name + kPortSuffix);
    main_.SetPortName(name);
    StartWatchDog(timing_.comWatchDogMs);
    tmRunComConnect->Start();
}

void TfmNetwork::tmLinkBrokenTimer(LTimer*)
{
    if (linkBrokenTry_ != currentTry_)
        return; // the broken link of a try that has ended since
    // During a search the running watchdog goes on with it, and the buttons
    // come back at its end.
    if (!searching_)
        SetButtonsEnabled(true);
    lblScan->setText(Text("SID_LINK_BROKEN"));
    lblDeviceID->clear();
}

// ---- Showing and buttons ---------------------------------------------------------------

void TfmNetwork::SearchAndShow()
{
    btnOKClick(btnOK);
    ShowDialog();
}

void TfmNetwork::ResetProgress() { pbScan->setValue(0); }

void TfmNetwork::ShowDialog()
{
    if (isVisible()) {
        Show(); // already up (and modal): to the front
        return;
    }
    ShowModal();
}

void TfmNetwork::CenterOnScreen()
{
    QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!where)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(where->availableGeometry().center());
    move(frame.topLeft());
}

void TfmNetwork::FormShow(LForm*)
{
    setWindowTitle(Text("SID_CONNECT"));
    btnOK->setText(Text("SID_START_SCAN"));
    btnExit->setText(Text("SID_DEMO"));
    btnId->setText(Text("SID_SET"));
    CenterOnScreen();
}

void TfmNetwork::btnOKClick(LBitmapButton*)
{
    main_.LookForHidDevices();
    main_.ReopenHidDevice();
    StartSearch();
}

void TfmNetwork::btnIdClick(LBitmapButton*) { main_.NetworkSetupClick(); }

void TfmNetwork::btnExitClick(LBitmapButton*)
{
    main_.EnableOnlineButton();
    Close();
}
