// The HID devices the editor can reach: a backend lists them and opens one.
// Two backends exist: the system's HID devices through hidapi (hidraw), and
// an in-process bus on which tests plug simulated devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <deque>
#include <map>
#include <string>
#include <vector>

struct LHidDeviceInfo {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// One open HID device. Write and Read may be called from different threads.
class LHidIo {
public:
    virtual ~LHidIo() = default;
    // Bytes of an output report, report ID included.
    virtual std::size_t OutputReportLength() const = 0;
    // Writes one output report (byte 0 is the report ID). False on failure.
    virtual bool Write(const std::uint8_t* report, std::size_t length) = 0;
    // Waits up to timeoutMs for one input report and copies it into buffer,
    // report ID first. Returns its length, 0 when none came in time, -1 when
    // the device is gone or failed.
    virtual int Read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) = 0;
    // The system's text for the last failed Read or Write; empty when unknown.
    virtual std::string LastError() const { return {}; }
};

class LHidBackend {
public:
    virtual ~LHidBackend() = default;
    virtual std::vector<LHidDeviceInfo> Enumerate() = 0;
    // Null when the device cannot be opened.
    virtual std::unique_ptr<LHidIo> Open(const std::string& path) = 0;
};

// The system's HID devices (hidapi on hidraw). While the environment
// variable QK715_HID_DEVICES is set, only the devices whose paths it lists
// (separated by ':'; empty: none) are listed and opened, as
// QK715_SERIAL_PORTS replaces the serial ports: an editor under test then
// never reaches a processor plugged into this machine, which a user's
// editor may be using.
LHidBackend& SystemHidBackend();
inline constexpr char kHidDevicesVariable[] = "QK715_HID_DEVICES";

// Whether `path` may be listed and opened, given the variable's value
// (null while it is not set).
bool HidDeviceListed(const std::string& path, const char* listed);

// An in-process bus of simulated HID devices. The device side plugs a device
// with a handler for the output reports the editor writes, and sends input
// reports back. Thread-safe.
class LFakeHidBus : public LHidBackend {
public:
    using OutputHandler = std::function<void(const std::uint8_t* report, std::size_t length)>;

    LFakeHidBus() = default;
    ~LFakeHidBus() override;

    // Plugs a device; returns its path. The handler runs on the thread that
    // writes the report and must not call back into the writer.
    std::string Plug(std::uint16_t vendorId, std::uint16_t productId, std::size_t outputReportLength,
                     OutputHandler onOutput);
    // Unplugs it: open handles fail their reads and writes from now on. Returns
    // once an output handler still running has ended.
    void Unplug(const std::string& path);
    // Queues one input report (report ID first) for the reader of the device.
    // False when the device is not plugged.
    bool SendInputReport(const std::string& path, std::vector<std::uint8_t> report);

    std::vector<LHidDeviceInfo> Enumerate() override;
    std::unique_ptr<LHidIo> Open(const std::string& path) override;

private:
    struct Device;
    class Handle;

    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Device>> devices_;
    int nextId_ = 0;
};
