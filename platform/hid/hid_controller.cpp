#include "hid_controller.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>

namespace {

// Room for the longest input report the system hands over, report ID included.
constexpr std::size_t kReadBufferSize = 4096;

QString ExceptionText(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// --- LHidDevice -------------------------------------------------------------

LHidDevice::LHidDevice(LHidDeviceInfo info, std::unique_ptr<LHidIo> io)
    : info_(std::move(info)), outputReportLength_(io->OutputReportLength()), io_(std::move(io))
{
}

LHidDevice::~LHidDevice()
{
    // The controller joins the reader before it lets a device go; should the
    // last holder still be the reader itself, it must not wait for itself.
    if (reader_.joinable() && reader_.get_id() == std::this_thread::get_id())
        reader_.detach();
}

bool LHidDevice::Write(const std::uint8_t* report, std::size_t length)
{
    if (!report || length == 0 || length > outputReportLength_)
        return false;
    std::lock_guard lock(writeMutex_);
    if (!io_ || !checkedOut_.load())
        return false;
    writeBuffer_.assign(report, report + length);
    writeBuffer_.resize(outputReportLength_, 0);
    return io_->Write(writeBuffer_.data(), writeBuffer_.size());
}

void LHidDevice::Close()
{
    checkedOut_.store(false);
    reader_.request_stop();
    if (reader_.joinable())
        reader_.join();
    std::lock_guard lock(writeMutex_);
    io_.reset();
}

// --- LHidController ---------------------------------------------------------

LHidController::LHidController(QObject* parent) : LHidController(SystemHidBackend(), parent) {}

LHidController::LHidController(LHidBackend& backend, QObject* parent) : QObject(parent), backend_(&backend)
{
    qRegisterMetaType<LHidDeviceInfo>();
    qRegisterMetaType<LHidDevicePtr>();
    knownPaths_ = PathsOf(backend_->Enumerate());
    pollTimer_.setInterval(kDefaultPollIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, [this] {
        try {
            PollDevices();
        } catch (...) {
            // A failing poll or handler must not unwind through the event
            // loop; the next tick looks again (the path set is only taken
            // over once every unplug handler has run).
        }
    });
    pollTimer_.start();
}

LHidController::~LHidController()
{
    pollTimer_.stop();
    // Ask every reader to stop first, so that they wind down together.
    for (const LHidDevicePtr& device : checkedOut_) {
        device->checkedOut_.store(false);
        device->reader_.request_stop();
    }
    for (const LHidDevicePtr& device : checkedOut_)
        device->Close();
    checkedOut_.clear();
    // Events the readers had already posted die with this object unseen.
}

bool LHidController::SetBackend(LHidBackend& backend)
{
    if (!checkedOut_.empty())
        return false;
    backend_ = &backend;
    devices_.clear();
    knownPaths_ = PathsOf(backend_->Enumerate());
    return true;
}

int LHidController::Enumerate()
{
    devices_ = backend_->Enumerate();
    knownPaths_ = PathsOf(devices_);
    // A handler may enumerate again; walk a copy.
    const std::vector<LHidDeviceInfo> list = devices_;
    for (std::size_t i = 0; i < list.size(); ++i)
        emit DeviceEnumerated(list[i], static_cast<int>(i));
    return static_cast<int>(list.size());
}

LHidDevicePtr LHidController::CheckOut(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= devices_.size())
        return nullptr;
    const LHidDeviceInfo info = devices_[static_cast<std::size_t>(index)];
    const bool taken = std::any_of(checkedOut_.begin(), checkedOut_.end(),
                                   [&](const LHidDevicePtr& d) { return d->info_.path == info.path; });
    if (taken)
        return nullptr;
    std::unique_ptr<LHidIo> io = backend_->Open(info.path);
    if (!io)
        return nullptr;
    LHidDevicePtr device(new LHidDevice(info, std::move(io)));
    checkedOut_.push_back(device);
    device->reader_ = std::jthread([this, device](std::stop_token stop) { ReadLoop(stop, device); });
    return device;
}

void LHidController::CheckIn(const LHidDevicePtr& device)
{
    const auto it = std::find(checkedOut_.begin(), checkedOut_.end(), device);
    if (!device || it == checkedOut_.end())
        return;
    checkedOut_.erase(it);
    device->Close();
}

bool LHidController::PollDevices()
{
    std::set<std::string> paths = PathsOf(backend_->Enumerate());
    // A handler may check devices in; walk a copy.
    const std::vector<LHidDevicePtr> devices = checkedOut_;
    for (const LHidDevicePtr& device : devices)
        if (paths.count(device->info_.path) == 0)
            ReportUnplug(device);
    if (paths == knownPaths_)
        return false;
    knownPaths_ = std::move(paths);
    emit DeviceChange();
    return true;
}

void LHidController::SetPollInterval(int ms)
{
    if (ms <= 0) {
        pollTimer_.stop();
        return;
    }
    pollTimer_.start(ms);
}

int LHidController::PollInterval() const
{
    return pollTimer_.isActive() ? pollTimer_.interval() : 0;
}

void LHidController::ReadLoop(std::stop_token stop, LHidDevicePtr device)
{
    LHidIo* io = device->io_.get(); // stays open until this thread is joined
    QString error;
    try {
        std::vector<std::uint8_t> buffer(kReadBufferSize);
        while (!stop.stop_requested()) {
            const int n = io->Read(buffer.data(), buffer.size(), kReadTimeoutMs);
            if (n == 0)
                continue;
            if (n < 0) {
                const std::string text = io->LastError();
                error = text.empty() ? QStringLiteral("The device could not be read.")
                                     : QString::fromStdString(text);
                break;
            }
            const quint8 reportId = buffer[0];
            const QByteArray data(reinterpret_cast<const char*>(buffer.data()) + 1, n - 1);
            calls_.Post([this, device, reportId, data] { DeliverData(device, reportId, data); });
        }
    } catch (const std::exception& e) {
        error = ExceptionText(e);
    } catch (...) {
        error = QStringLiteral("The device could not be read.");
    }
    if (error.isNull() || stop.stop_requested())
        return;
    try {
        calls_.Post([this, device, error] { DeliverReadError(device, error); });
    } catch (...) {
        // Out of memory while posting: the poll timer still notices a device
        // that is gone.
    }
}

void LHidController::DeliverData(const LHidDevicePtr& device, quint8 reportId, const QByteArray& data)
{
    if (!IsOurs(device) || device->unplugReported_)
        return;
    QString failure;
    try {
        emit DeviceData(device, reportId, data);
        return;
    } catch (const std::exception& e) {
        failure = ExceptionText(e);
    } catch (...) {
        failure = QStringLiteral("Unknown failure while handling device data.");
    }
    // A handler threw: report it like a read error, but keep the device.
    try {
        if (IsOurs(device))
            emit DeviceDataError(device, failure);
    } catch (...) {
        // Nowhere left to report it; never let it reach the event loop.
    }
}

void LHidController::DeliverReadError(const LHidDevicePtr& device, const QString& message)
{
    if (!IsOurs(device) || device->unplugReported_)
        return;
    try {
        emit DeviceDataError(device, message);
    } catch (...) {
        // The unplug below matters more than a failing error handler.
    }
    try {
        ReportUnplug(device);
    } catch (...) {
        // The device is marked unplugged already; a throwing handler must not
        // reach the event loop.
    }
}

void LHidController::ReportUnplug(const LHidDevicePtr& device)
{
    if (!IsOurs(device) || device->unplugReported_)
        return;
    device->unplugReported_ = true;
    emit DeviceUnplug(device);
}

bool LHidController::IsOurs(const LHidDevicePtr& device) const
{
    return device && device->checkedOut_.load()
        && std::find(checkedOut_.begin(), checkedOut_.end(), device) != checkedOut_.end();
}

std::set<std::string> LHidController::PathsOf(const std::vector<LHidDeviceInfo>& list)
{
    std::set<std::string> paths;
    for (const LHidDeviceInfo& info : list)
        paths.insert(info.path);
    return paths;
}
