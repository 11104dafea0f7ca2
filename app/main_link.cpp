// The main window's side of the transports: the one way a command leaves the
// editor, the settings forwarded to the open transport, the writes the USB
// and network workers call, the HID controller's and the client socket's
// events, the routing of replies and transport events, and the traffic-log
// lines.
#include "main_window.h"

#include "application.h"
#include "bitmap_button.h"
#include "label.h"
#include "network_dialog.h"
#include "usb_report.h"
#include "window_lists.h"

#include <QAction>
#include <QHostAddress>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

constexpr std::uint16_t kProcessorVendor = 0x0168;
constexpr std::uint16_t kProcessorProduct = 0x0821;

bool IsProcessor(const LHidDeviceInfo& info)
{
    return info.vendorId == kProcessorVendor && info.productId == kProcessorProduct;
}


} // namespace

// ---- Commands and settings of the open transport ------------------------------------

LLinkCore* TfmMain::OpenLink() const
{
    return commProc ? static_cast<LLinkCore*>(commProc.get())
         : usbProc  ? static_cast<LLinkCore*>(usbProc.get())
         : netProc  ? static_cast<LLinkCore*>(netProc.get())
                    : nullptr;
}

void TfmMain::SendCommand(const LCmd& cmd, bool noCoalesce, int mode)
{
    LLinkCore* link = OpenLink();
    if (!link)
        return;
    if (EndsConnection(cmd.GetCode()))
        link->SendLast(cmd.Serialize(mode));
    else
        link->Send(cmd.Serialize(mode), noCoalesce);
}

namespace {
template <typename Window, typename Fn>
void ForOpenTransport(Window& w, Fn&& fn)
{
    if (w.commProc)
        fn(*w.commProc);
    else if (w.usbProc)
        fn(*w.usbProc);
    else if (w.netProc)
        fn(*w.netProc);
}
} // namespace

bool TfmMain::LastFrameOnItsWay() const
{
    const LLinkCore* link = OpenLink();
    return link && link->Ending() && !lastFramesOut_;
}

bool TfmMain::LastFrameUnwritten() const
{
    const LLinkCore* link = OpenLink();
    return link && link->Ending() && !link->LastFrameWritten();
}

void TfmMain::FlushTransport(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto waiting = [this] {
        const LLinkCore* link = OpenLink();
        return link && link->IsOpen() && LastFrameOnItsWay();
    };
    QTimer tick; // wakes the wait below at least every 5 ms
    tick.start(5);
    while (waiting() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    QCoreApplication::processEvents(); // the socket writes the worker handed over
    if (ClientSocket->state() == QAbstractSocket::ConnectedState) {
        ClientSocket->flush();
        ClientSocket->waitForBytesWritten(100);
    }
}

void TfmMain::OnLastFrameWritten()
{
    // On the network the worker's write of the frame went through this
    // window's own queue before this report: the step queued behind it
    // finds the frame on the socket.
    uiCalls_.Post([this, serial = linkSerial_] {
        if (serial != linkSerial_)
            return; // of a link closed meanwhile
        lastFramesOut_ = true;
        if (disconnectDue_)
            EndLinkOnPurpose();
    });
}

void TfmMain::SetLinkTimeout(int ms)
{
    ForOpenTransport(*this, [ms](LLinkCore& link) { link.SetTimeout(ms); });
}

void TfmMain::ShortenLinkTimeout(int ms)
{
    ForOpenTransport(*this, [ms](LLinkCore& link) { link.ShortenTimeout(ms); });
}

void TfmMain::SetLinkRetries(int count)
{
    ForOpenTransport(*this, [count](LLinkCore& link) { link.SetRetries(count); });
}

void TfmMain::SetHeartbeatPaused(bool paused)
{
    ForOpenTransport(*this, [paused](LLinkCore& link) { link.SetHeartbeatPaused(paused); });
}

int TfmMain::GetTimeoutOfOpenLink() const
{
    return commProc ? commProc->GetTimeout() : usbProc ? usbProc->GetTimeout() : netProc ? netProc->GetTimeout() : 0;
}

bool TfmMain::LinkIdle() const
{
    bool idle = false;
    ForOpenTransport(*this, [&idle](LLinkCore& link) { idle = !link.IsBusy() && link.QueuedFrames() == 0; });
    return idle;
}

void TfmMain::SetDeviceId(int id)
{
    if (id < 1 || id > 254)
        return;
    deviceId = id;
    lbShowIdNumber->setText(QStringLiteral("ID : ") + QString::number(id));
    ForOpenTransport(*this, [id](LLinkCore& link) { link.SetDeviceId(static_cast<std::uint8_t>(id)); });
}

// ---- Opening and closing the transports ---------------------------------------------------

bool TfmMain::OpenComTransport(const std::string& path)
{
    CloseTransport();
    commProc.reset(new LCommProc(this, GetDeviceId()));
    if (commProc->Open(path, 115200, 8, kParityNone, kOneStopBit))
        return true;
    commProc.reset();
    return false;
}

bool TfmMain::OpenUsbTransport()
{
    CloseTransport();
    if (!hidDevice)
        return false;
    usbProc.reset(new LUsbProc(this, GetDeviceId()));
    if (usbProc->Open())
        return true;
    usbProc.reset();
    return false;
}

bool TfmMain::OpenNetTransport()
{
    CloseTransport();
    netProc.reset(new LNetProc(this, GetDeviceId()));
    if (netProc->Open())
        return true;
    netProc.reset();
    return false;
}

void TfmMain::SetDeviceAddress(quint32 address)
{
    deviceIp = address;
    discovery_.SetBindingAddress(address);
    // The user chose this address: an answer of the discovery never
    // replaces it. The client socket takes it at its next connect.
    discovery_.SetUserAddressChosen(true);
}

void TfmMain::rzbIpScanClick()
{
    discovery_.ClearAddresses();
    FindLocalAddress();
    SendDiscovery();
}

void TfmMain::ClientSocketStateChanged(QAbstractSocket::SocketState state)
{
    if (!fmNetwork)
        return;
    if (state == QAbstractSocket::ConnectingState)
        fmNetwork->lblScan->setText(QStringLiteral("Network Connecting"));
    else if (state == QAbstractSocket::ConnectedState)
        fmNetwork->lblScan->setText(QStringLiteral("Connecting IP:") + ClientSocket->peerAddress().toString());
}

void TfmMain::ConnectClientSocket()
{
    {
        const QScopedValueRollback aborting(abortingClientSocket_, true);
        ClientSocket->abort();
    }
    ClientSocket->connectToHost(LIpAddress::ToHost(deviceIp), devicePort);
    ClientSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void TfmMain::CloseTransport()
{
    if (netProc)
        ++netGeneration_;
    ++linkSerial_;
    lastFramesOut_ = false;
    disconnectDue_ = false;
    // Destroy defers the deletion while a reply of the transport is being
    // handled further up the stack.
    commProc.reset();
    usbProc.reset();
    netProc.reset();
}

void TfmMain::ReopenHidDevice()
{
    if (!hidDevice)
        return;
    HidCtl->CheckIn(hidDevice);
    SetHidDevice(HidCtl->CheckOut(hidDeviceIndex));
}

void TfmMain::SetHidDevice(LHidDevicePtr device)
{
    std::lock_guard lock(hidDeviceMutex_);
    hidDevice = std::move(device);
}

LHidDevicePtr TfmMain::HidDeviceForWorker() const
{
    std::lock_guard lock(hidDeviceMutex_);
    return hidDevice;
}

// ---- Writes of the workers ----------------------------------------------------------------

bool TfmMain::WriteUsbReport(const std::uint8_t* frame, std::size_t count)
{
    // Worker thread. The device handle is read once: the UI thread may drop
    // its own reference meanwhile, this copy keeps the device alive.
    const LHidDevicePtr device = HidDeviceForWorker();
    if (!device)
        return false;
    const std::vector<std::uint8_t> report =
        UsbOutputReport({frame, count}, device->OutputReportLength());
    if (report.empty())
        return false;
    const bool written = device->Write(report);
    const std::string line = LogLine("USB W 00  ", frame, count);
    uiCalls_.Post([this, line] {
        if (usbProc && MonitorVisible())
            AddMonitorLine(QString::fromStdString(line));
    });
    return written;
}

void TfmMain::WriteNetFrame(const std::uint8_t* frame, std::size_t count)
{
    // Worker thread: the socket lives on the UI thread, so the frame is
    // written there, in order, and remembered there for a repeat.
    LBytes bytes(frame, frame + count);
    const unsigned generation = netGeneration_.load();
    uiCalls_.Post([this, generation, bytes = std::move(bytes)] {
        if (!netProc || generation != netGeneration_.load())
            return; // its transport is gone
        if (bytes.size() <= lastNetFrame.size()) {
            std::copy(bytes.begin(), bytes.end(), lastNetFrame.begin());
            lastNetLength = static_cast<std::uint8_t>(bytes.size());
        }
        ClientSocket->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        if (netProc && MonitorVisible())
            AddMonitorLine(QString::fromStdString(LogLine("NET W ", bytes.data(), bytes.size())));
    });
}

void TfmMain::AddLogLine(const std::string& line)
{
    // Lines the serial transport makes ("COM W ", "COM R ").
    if (commProc && MonitorVisible())
        AddMonitorLine(QString::fromStdString(line));
}

// ---- HID controller and client socket ------------------------------------------------------

void TfmMain::HidCtlEnumerate(const LHidDeviceInfo& info, int index)
{
    if (!IsProcessor(info) || hidDevice)
        return;
    if (LHidDevicePtr device = HidCtl->CheckOut(index)) {
        SetHidDevice(device);
        hidDeviceIndex = index;
        lbStatus->setText(QStringLiteral("Detect HID"));
    }
}

void TfmMain::HidCtlDeviceChange() { HidCtl->Enumerate(); }

void TfmMain::HidCtlDeviceUnplug(const LHidDevicePtr& device)
{
    if (!device || !IsProcessor(device->Info()))
        return;
    if (device == hidDevice)
        SetHidDevice(nullptr);
    HidCtl->CheckIn(device);
    if (isVisible() && lbStatus->text() == QStringLiteral("Detect HID"))
        lbStatus->setText(QStringLiteral("OffLine"));
    if (usbProc) {
        linkBrokenTry_ = linkTry_;
        tmLinkBroken->Start();
    }
}

void TfmMain::HidCtlDeviceData(const LHidDevicePtr&, quint8 reportId, const QByteArray& data)
{
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()),
                                              std::size_t(data.size()));
    // A report carries one frame right after its ID; a length byte that
    // claims more than the report holds refuses the report.
    const auto frame = FrameInUsbReport(bytes);
    if (!frame)
        return;
    if (usbProc)
        usbProc->FeedReceived(frame->data(), frame->size());
    if (usbProc && MonitorVisible()) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "USB R %02X  ", reportId);
        AddMonitorLine(QString::fromStdString(LogLine(prefix, frame->data(), frame->size())));
    }
}

void TfmMain::HidCtlDeviceDataError(const LHidDevicePtr&, const QString& message)
{
    QMessageBox box(QMessageBox::Information, windowTitle(), QStringLiteral("READ ERROR: ") + message,
                    QMessageBox::Ok, this);
    box.exec();
}

void TfmMain::ClientSocketRead()
{
    const QByteArray bytes = ClientSocket->read(100);
    if (bytes.isEmpty())
        return; // an earlier read took it all
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::size_t count = std::size_t(bytes.size());
    if (netProc && MonitorVisible()) {
        const std::size_t shown = count > 4 ? std::min<std::size_t>(count, std::size_t(data[4]) + 8) : count;
        AddMonitorLine(QString::fromStdString(LogLine("NET R ", data, shown)));
    }
    if (netProc && count > 5) {
        netProc->FeedReceived(data, count);
    } else if (netProc && netProc->IsBusy() && lastNetLength > 0) {
        // A short read asks for the last frame again: only while that frame
        // still awaits its reply on this connection.
        ClientSocket->write(reinterpret_cast<const char*>(lastNetFrame.data()), lastNetLength);
        if (MonitorVisible())
            AddMonitorLine(
                QString::fromStdString(LogLine("NET RW ", lastNetFrame.data(), lastNetLength)));
    }
    // More may have arrived than one read takes.
    if (ClientSocket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, [this] { LGuard([&] { ClientSocketRead(); }); }, Qt::QueuedConnection);
}

void TfmMain::ClientSocketError(QAbstractSocket::SocketError error)
{
    // A wait that timed out or a write the socket could not take at once
    // leaves the connection standing.
    if (error == QAbstractSocket::SocketTimeoutError || error == QAbstractSocket::TemporaryError)
        return;
    ClientSocketClosed();
}

void TfmMain::ClientSocketClosed()
{
    // The peer closed the connection, reset it, or the socket failed: the
    // network transport ends the link at once, as a serial port that goes
    // away does (a processor that falls silent on a standing connection is
    // still found by its missing replies). What was received before the end
    // is handed over first.
    if (!netProc || abortingClientSocket_)
        return;
    for (qint64 left = ClientSocket->bytesAvailable(); netProc && left > 0;) {
        ClientSocketRead();
        const qint64 after = ClientSocket->bytesAvailable();
        if (after >= left)
            break; // the socket gives nothing more
        left = after;
    }
    if (netProc)
        netProc->DeviceGone();
}

// ---- Replies and events ----------------------------------------------------------------------

void TfmMain::OnDeviceFrame(const LBytes& frame, std::uint32_t responseMs) { DispatchReply(frame, responseMs); }

void TfmMain::OnDeviceEvent(int code, int)
{
    if (closing) {
        CloseTransport();
        return;
    }
    if (code == LINK_NO_REPLY && connecting) {
        CloseTransport();
        ReportTryToConnectDialog(0);
    }
    // A link that ends on purpose and fails before its last frame is
    // written (a frame before it never answered, the port failed) is lost
    // like any other: the user never sees the look of an end that worked.
    if (connected || LastFrameUnwritten())
        LoseLink();
}

void TfmMain::OnHandlerException(const std::string& what)
{
    LApplication::HandleException(std::make_exception_ptr(LException(what)));
}
