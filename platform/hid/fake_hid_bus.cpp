/*
 * Simulates a HID bus in memory: Plug registers a device under a fresh path and Unplug removes it,
 * while Open hands out Handle objects that share the device state through a shared_ptr, so a
 * handle outlives an unplug and just starts failing. Output written through a handle goes straight
 * to the device's handler; input reports pushed by SendInputReport queue up until a handle's Read
 * takes them in order.
 */
#include "hid_backend.h"

#include <algorithm>
#include <chrono>
#include <cstring>

struct LFakeHidBus::Device {
    LHidDeviceInfo info;
    std::size_t outputReportLength = 0;
    OutputHandler onOutput; // guarded by handlerMutex
    std::mutex handlerMutex; // held while the handler runs, so Unplug can wait for it
    std::mutex mutex;
    std::condition_variable cv;
    // Input reports waiting for Read, oldest first; guarded by mutex.
    std::deque<std::vector<std::uint8_t>> input;
    // Goes false only in Unplug and never returns to true.
    bool plugged = true;
};

class LFakeHidBus::Handle : public LHidIo {
public:
    explicit Handle(std::shared_ptr<Device> device) : device_(std::move(device)) {}

    std::size_t OutputReportLength() const override { return device_->outputReportLength; }

    bool Write(const std::uint8_t* report, std::size_t length) override
    {
        // Held across both the plugged check and the handler call, so once Unplug gets this lock
        // no handler is running and none can start.
        std::lock_guard handlerLock(device_->handlerMutex);
        {
            std::lock_guard lock(device_->mutex);
            if (!device_->plugged)
                return false;
        }
        if (device_->onOutput)
            device_->onOutput(report, length);
        return true;
    }

    int Read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) override
    {
        std::unique_lock lock(device_->mutex);
        // Wakes on a report, on unplug or after timeoutMs; with an empty queue at timeout it
        // returns 0, after unplug -1.
        device_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return !device_->plugged || !device_->input.empty(); });
        if (!device_->plugged)
            return -1;
        if (device_->input.empty())
            return 0;
        std::vector<std::uint8_t> report = std::move(device_->input.front());
        device_->input.pop_front();
        // A report longer than the buffer is cut short and its rest lost: a 64-byte report read
        // into 32 bytes returns 32.
        const std::size_t n = std::min(capacity, report.size());
        std::memcpy(buffer, report.data(), n);
        return static_cast<int>(n);
    }

private:
    std::shared_ptr<Device> device_;
};

LFakeHidBus::~LFakeHidBus()
{
    // Paths are copied out first because Unplug takes mutex_ itself.
    std::vector<std::string> paths;
    {
        std::lock_guard lock(mutex_);
        for (auto& [path, device] : devices_)
            paths.push_back(path);
    }
    for (const std::string& path : paths)
        Unplug(path);
}

std::string LFakeHidBus::Plug(std::uint16_t vendorId, std::uint16_t productId, std::size_t outputReportLength,
                              OutputHandler onOutput)
{
    auto device = std::make_shared<Device>();
    std::lock_guard lock(mutex_);
    // nextId_ only grows, so a path from an unplugged device never names a later one.
    device->info.path = "fake-hid:" + std::to_string(nextId_++);
    device->info.vendorId = vendorId;
    device->info.productId = productId;
    device->outputReportLength = outputReportLength;
    device->onOutput = std::move(onOutput);
    devices_[device->info.path] = device;
    return device->info.path;
}

void LFakeHidBus::Unplug(const std::string& path)
{
    std::shared_ptr<Device> device;
    {
        std::lock_guard lock(mutex_);
        auto it = devices_.find(path);
        if (it == devices_.end())
            return;
        // Removed from the map first, so Open and SendInputReport no longer find it; existing
        // handles keep the Device alive.
        device = it->second;
        devices_.erase(it);
    }
    {
        std::lock_guard lock(device->mutex);
        device->plugged = false;
        device->input.clear();
        device->cv.notify_all();
    }
    // Wait for a handler still running, so the device side may go away now.
    std::lock_guard handlerLock(device->handlerMutex);
    // Releases whatever the handler captured; a later Write finds plugged false and never calls
    // it.
    device->onOutput = nullptr;
}

bool LFakeHidBus::SendInputReport(const std::string& path, std::vector<std::uint8_t> report)
{
    std::shared_ptr<Device> device;
    {
        std::lock_guard lock(mutex_);
        auto it = devices_.find(path);
        if (it == devices_.end())
            return false;
        device = it->second;
    }
    std::lock_guard lock(device->mutex);
    if (!device->plugged)
        return false;
    device->input.push_back(std::move(report));
    device->cv.notify_all();
    return true;
}

std::vector<LHidDeviceInfo> LFakeHidBus::Enumerate()
{
    std::lock_guard lock(mutex_);
    std::vector<LHidDeviceInfo> out;
    for (auto& [path, device] : devices_)
        out.push_back(device->info);
    return out;
}

std::unique_ptr<LHidIo> LFakeHidBus::Open(const std::string& path)
{
    std::lock_guard lock(mutex_);
    auto it = devices_.find(path);
    if (it == devices_.end())
        return nullptr;
    // Each Open makes a separate handle; all of them share one input queue.
    return std::make_unique<Handle>(it->second);
}
