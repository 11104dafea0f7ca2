// The system's HID devices through hidapi (hidraw flavour).
#include "hid_backend.h"
#include "hid_report_descriptor.h"

#include <hidapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string_view>

namespace {

// hidapi keeps each device's last error text in the device and replaces it in
// every call, so two threads must never be inside hidapi for the same device
// at once. Reads therefore wait in short slices, and a writer waiting for the
// device goes before the next slice.
constexpr int kReadSliceMs = 5;

std::string Narrow(const wchar_t* text)
{
    if (!text)
        return {};
    std::string out;
    for (; *text; ++text)
        out.push_back(*text >= 0x20 && *text < 0x7F ? static_cast<char>(*text) : '?');
    return out;
}

class SystemHidIo : public LHidIo {
public:
    SystemHidIo(hid_device* device, LHidReportLayout layout) : device_(device), layout_(layout) {}
    ~SystemHidIo() override { hid_close(device_); }

    std::size_t OutputReportLength() const override { return layout_.outputReportLength; }

    bool Write(const std::uint8_t* report, std::size_t length) override
    {
        if (!report || length == 0)
            return false;
        int written;
        ++writersWaiting_;
        {
            std::lock_guard lock(mutex_);
            --writersWaiting_;
            written = hid_write(device_, report, length);
            if (written < 0)
                lastError_ = Narrow(hid_error(device_));
        }
        writerDone_.notify_all();
        return written >= 0 && static_cast<std::size_t>(written) == length;
    }

    int Read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) override
    {
        if (!buffer || capacity < 2)
            return -1;
        // Without numbered reports hidapi hands over the data alone: read it
        // one byte further on and put the report ID 0 in front.
        std::uint8_t* target = layout_.numberedReports ? buffer : buffer + 1;
        const std::size_t room = layout_.numberedReports ? capacity : capacity - 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            const int slice = static_cast<int>(std::clamp<long long>(left.count(), 0, kReadSliceMs));
            int n;
            {
                std::unique_lock lock(mutex_);
                writerDone_.wait(lock, [&] { return writersWaiting_.load() == 0; });
                n = hid_read_timeout(device_, target, room, slice);
                if (n < 0)
                    lastError_ = Narrow(hid_error(device_));
            }
            if (n < 0)
                return -1;
            if (n > 0) {
                if (!layout_.numberedReports) {
                    buffer[0] = 0;
                    ++n;
                }
                return n;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return 0;
        }
    }

    std::string LastError() const override
    {
        std::lock_guard lock(mutex_);
        return lastError_;
    }

private:
    hid_device* device_;
    LHidReportLayout layout_;
    mutable std::mutex mutex_; // held around every hidapi call on device_
    std::condition_variable writerDone_;
    std::atomic<int> writersWaiting_{0};
    std::string lastError_; // guarded by mutex_
};

class SystemHidBackendImpl : public LHidBackend {
public:
    SystemHidBackendImpl() { hid_init(); }
    ~SystemHidBackendImpl() override { hid_exit(); }

    std::vector<LHidDeviceInfo> Enumerate() override
    {
        std::lock_guard lock(mutex_);
        std::vector<LHidDeviceInfo> out;
        std::set<std::string> seen;
        const char* listed = std::getenv(kHidDevicesVariable);
        hid_device_info* list = hid_enumerate(0, 0);
        // One node may be listed once per top-level collection; keep it once.
        for (hid_device_info* it = list; it; it = it->next) {
            if (!it->path || !HidDeviceListed(it->path, listed) || !seen.insert(it->path).second)
                continue;
            LHidDeviceInfo info;
            info.path = it->path;
            info.vendorId = it->vendor_id;
            info.productId = it->product_id;
            out.push_back(std::move(info));
        }
        hid_free_enumeration(list);
        return out;
    }

    std::unique_ptr<LHidIo> Open(const std::string& path) override
    {
        std::lock_guard lock(mutex_);
        if (!HidDeviceListed(path, std::getenv(kHidDevicesVariable)))
            return nullptr;
        hid_device* device = hid_open_path(path.c_str());
        if (!device)
            return nullptr;
        return std::make_unique<SystemHidIo>(device, ReadHidrawReportLayout(path));
    }

private:
    std::mutex mutex_; // hidapi's enumeration and open share its global error text
};

} // namespace

bool HidDeviceListed(const std::string& path, const char* listed)
{
    if (listed == nullptr)
        return true;
    if (path.empty())
        return false;
    const std::string_view all(listed);
    for (std::size_t at = 0; at <= all.size();) {
        const std::size_t end = std::min(all.find(':', at), all.size());
        if (all.substr(at, end - at) == path)
            return true;
        at = end + 1;
    }
    return false;
}

LHidBackend& SystemHidBackend()
{
    static SystemHidBackendImpl backend;
    return backend;
}
