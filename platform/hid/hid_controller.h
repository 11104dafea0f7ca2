// The HID controller of the editor: lists the HID devices, checks one out for
// exclusive use (a read thread then delivers its input reports on the thread
// of the controller, the user-interface thread), checks it in again, and
// notices devices coming and going.
#pragma once

#include "call_queue.h"
#include "hid_backend.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class LHidController;

// A checked-out HID device. The handle stays valid as long as someone holds
// it; after CheckIn (or the end of the controller) Write fails.
class LHidDevice {
public:
    ~LHidDevice();
    LHidDevice(const LHidDevice&) = delete;
    LHidDevice& operator=(const LHidDevice&) = delete;

    const LHidDeviceInfo& Info() const { return info_; }
    // Bytes of an output report, report ID included.
    std::size_t OutputReportLength() const { return outputReportLength_; }
    // Writes one output report synchronously: report[0] is the report ID, the
    // rest is filled with zeros up to OutputReportLength. False when the
    // report is empty or longer than that, the device is checked in, or the
    // write failed. Any thread may call it.
    bool Write(const std::uint8_t* report, std::size_t length);
    bool Write(const std::vector<std::uint8_t>& report) { return Write(report.data(), report.size()); }
    bool IsCheckedOut() const { return checkedOut_.load(); }

private:
    friend class LHidController;
    LHidDevice(LHidDeviceInfo info, std::unique_ptr<LHidIo> io);
    void Close();

    const LHidDeviceInfo info_;
    const std::size_t outputReportLength_;
    std::mutex writeMutex_;
    std::unique_ptr<LHidIo> io_; // reset under writeMutex_ once the reader has ended
    std::vector<std::uint8_t> writeBuffer_; // guarded by writeMutex_
    std::atomic<bool> checkedOut_{true};
    // User-interface thread only:
    bool unplugReported_ = false;
    std::jthread reader_;
};

using LHidDevicePtr = std::shared_ptr<LHidDevice>;

Q_DECLARE_METATYPE(LHidDeviceInfo)
Q_DECLARE_METATYPE(LHidDevicePtr)

// Lives on the user-interface thread; every method but LHidDevice::Write is
// called there, and every signal is emitted there.
class LHidController : public QObject {
    Q_OBJECT
public:
    // Reads wait at most this long, so a read thread stops this soon.
    static constexpr int kReadTimeoutMs = 50;
    static constexpr int kDefaultPollIntervalMs = 1000;

    // On the system's HID devices.
    explicit LHidController(QObject* parent = nullptr);
    // On another backend (a bus of simulated devices); it must outlive the
    // controller.
    explicit LHidController(LHidBackend& backend, QObject* parent = nullptr);
    // Stops and joins every read thread and closes every checked-out device.
    ~LHidController() override;

    // Switches to another backend; refused (false) while a device is checked
    // out. Forgets the last enumeration.
    bool SetBackend(LHidBackend& backend);

    // Lists the backend's devices and emits DeviceEnumerated for each, in
    // order; a handler may check the device out at once. Returns the count.
    int Enumerate();
    // The devices of the last enumeration, by index.
    const std::vector<LHidDeviceInfo>& Devices() const { return devices_; }

    // Opens the device at this index of the last enumeration and starts its
    // read thread. Null when the index is out of range, the device is already
    // checked out, or it cannot be opened.
    LHidDevicePtr CheckOut(int index);
    // Stops the read thread and closes the device; no event of it is emitted
    // afterwards, not even one that its read thread had already handed over.
    // Nothing when the device is not checked out here.
    void CheckIn(const LHidDevicePtr& device);

    // Looks at the backend's device list now (the poll timer does it every
    // interval): emits DeviceUnplug for each checked-out device whose path is
    // gone, then DeviceChange when the set of paths differs from the one seen
    // last. Returns whether it did.
    bool PollDevices();
    // Interval of the poll timer; 0 or less stops it.
    void SetPollInterval(int ms);
    int PollInterval() const;

signals:
    void DeviceEnumerated(const LHidDeviceInfo& info, int index);
    void DeviceChange();
    // A checked-out device is gone (once per check-out). The device stays
    // checked out until the handler or someone else checks it in.
    void DeviceUnplug(const LHidDevicePtr& device);
    // One input report: its ID and the bytes after the ID.
    void DeviceData(const LHidDevicePtr& device, quint8 reportId, const QByteArray& data);
    // Reading failed (the device is reported unplugged right after), or a
    // DeviceData handler threw.
    void DeviceDataError(const LHidDevicePtr& device, const QString& message);

private:
    void ReadLoop(std::stop_token stop, LHidDevicePtr device);
    void DeliverData(const LHidDevicePtr& device, quint8 reportId, const QByteArray& data);
    void DeliverReadError(const LHidDevicePtr& device, const QString& message);
    void ReportUnplug(const LHidDevicePtr& device);
    bool IsOurs(const LHidDevicePtr& device) const;
    static std::set<std::string> PathsOf(const std::vector<LHidDeviceInfo>& list);

    LHidBackend* backend_;
    std::vector<LHidDeviceInfo> devices_;
    std::vector<LHidDevicePtr> checkedOut_;
    std::set<std::string> knownPaths_;
    QTimer pollTimer_;
    // Reports and errors handed over by the read threads; destroyed after
    // the destructor has joined them.
    LCallQueue calls_;
};
