#include "hid_controller.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kVendor = 0x0168;
constexpr std::uint16_t kProduct = 0x0821;

// Runs the event loop of this (the user-interface) thread until done() holds
// or the time is up. The wait is for something that should come: long
// enough for a reader or this thread held up on a loaded machine or in a
// sanitizer build, and only a failing test waits it out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds span)
{
    PumpUntil([] { return false; }, span);
}

QByteArray ToQt(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Every event of a controller, with the thread it arrived on.
class Recorder {
public:
    enum Kind { Data, Error, Unplug, Change };
    struct Event {
        Kind kind;
        LHidDevicePtr device;
        quint8 reportId = 0;
        QByteArray data;
        QString message;
        QThread* thread = nullptr;
    };

    explicit Recorder(LHidController& controller)
    {
        QObject::connect(&controller, &LHidController::DeviceData, &context_,
                         [this](const LHidDevicePtr& d, quint8 id, const QByteArray& data) {
                             events.push_back({Data, d, id, data, {}, QThread::currentThread()});
                         });
        QObject::connect(&controller, &LHidController::DeviceDataError, &context_,
                         [this](const LHidDevicePtr& d, const QString& message) {
                             events.push_back({Error, d, 0, {}, message, QThread::currentThread()});
                         });
        QObject::connect(&controller, &LHidController::DeviceUnplug, &context_, [this](const LHidDevicePtr& d) {
            events.push_back({Unplug, d, 0, {}, {}, QThread::currentThread()});
        });
        QObject::connect(&controller, &LHidController::DeviceChange, &context_, [this] {
            events.push_back({Change, nullptr, 0, {}, {}, QThread::currentThread()});
        });
    }

    int Count(Kind kind) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.kind == kind;
        return n;
    }

    std::vector<Kind> Kinds() const
    {
        std::vector<Kind> kinds;
        for (const Event& e : events)
            kinds.push_back(e.kind);
        return kinds;
    }

    std::vector<Event> events;

private:
    QObject context_; // ends the connections with the recorder
};

// What a simulated device received, written from whichever thread wrote.
class OutputLog {
public:
    LFakeHidBus::OutputHandler Handler()
    {
        return [this](const std::uint8_t* report, std::size_t length) {
            std::lock_guard lock(mutex_);
            reports_.emplace_back(report, report + length);
        };
    }
    std::vector<Bytes> Reports()
    {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    std::mutex mutex_;
    std::vector<Bytes> reports_;
};

class HidController : public testing::Test {
protected:
    void SetUp() override
    {
        controller_ = std::make_unique<LHidController>(bus_);
        controller_->SetPollInterval(0); // tests that want polling turn it on
        recorder_ = std::make_unique<Recorder>(*controller_);
    }

    // Enumerates and checks out the device at this path.
    LHidDevicePtr CheckOutPath(const std::string& path)
    {
        controller_->Enumerate();
        const std::vector<LHidDeviceInfo>& devices = controller_->Devices();
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (devices[i].path == path)
                return controller_->CheckOut(static_cast<int>(i));
        return nullptr;
    }

    LFakeHidBus bus_; // outlives the controller
    std::unique_ptr<LHidController> controller_;
    std::unique_ptr<Recorder> recorder_;
};

TEST_F(HidController, EnumerationListsDevicesAndAHandlerMayCheckOut)
{
    const std::string otherProduct = bus_.Plug(kVendor, 0x0999, 65, nullptr);
    const std::string processor = bus_.Plug(kVendor, kProduct, 65, nullptr);
    const std::string otherVendor = bus_.Plug(0x1234, kProduct, 33, nullptr);

    // The way the main window claims the processor: from inside the handler.
    std::vector<std::pair<LHidDeviceInfo, int>> seen;
    LHidDevicePtr claimed;
    int claimedIndex = -1;
    QObject::connect(controller_.get(), &LHidController::DeviceEnumerated, controller_.get(),
                     [&](const LHidDeviceInfo& info, int index) {
                         seen.emplace_back(info, index);
                         if (info.vendorId == kVendor && info.productId == kProduct) {
                             claimed = controller_->CheckOut(index);
                             claimedIndex = index;
                         }
                     });

    ASSERT_EQ(controller_->Enumerate(), 3);
    ASSERT_EQ(seen.size(), 3u);
    const std::vector<LHidDeviceInfo> expected = {
        {otherProduct, kVendor, 0x0999}, {processor, kVendor, kProduct}, {otherVendor, 0x1234, kProduct}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].second, static_cast<int>(i));
        EXPECT_EQ(seen[i].first.path, expected[i].path);
        EXPECT_EQ(seen[i].first.vendorId, expected[i].vendorId);
        EXPECT_EQ(seen[i].first.productId, expected[i].productId);
        EXPECT_EQ(controller_->Devices()[i].path, expected[i].path);
    }

    ASSERT_NE(claimed, nullptr);
    EXPECT_EQ(claimed->Info().path, processor);
    EXPECT_TRUE(claimed->IsCheckedOut());
    EXPECT_EQ(claimed->OutputReportLength(), 65u);

    // Already checked out, or no such index: refused.
    EXPECT_EQ(controller_->CheckOut(claimedIndex), nullptr);
    EXPECT_EQ(controller_->CheckOut(-1), nullptr);
    EXPECT_EQ(controller_->CheckOut(3), nullptr);
    // Another device can still be had, with its own report length.
    const LHidDevicePtr other = controller_->CheckOut(2);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->OutputReportLength(), 33u);

    // A backend switch would strand checked-out devices.
    LFakeHidBus otherBus;
    EXPECT_FALSE(controller_->SetBackend(otherBus));

    // Checked in, the device may be claimed again; the old handle stays dead.
    controller_->CheckIn(claimed);
    EXPECT_FALSE(claimed->IsCheckedOut());
    const LHidDevicePtr again = controller_->CheckOut(claimedIndex);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, claimed);

    controller_->CheckIn(again);
    controller_->CheckIn(other);
    EXPECT_TRUE(controller_->SetBackend(otherBus));
    EXPECT_EQ(controller_->Enumerate(), 0);
    EXPECT_EQ(controller_->CheckOut(0), nullptr);
}

TEST_F(HidController, WrittenReportsArePaddedToTheOutputReportLength)
{
    OutputLog log;
    const std::string path = bus_.Plug(kVendor, kProduct, 65, log.Handler());
    const LHidDevicePtr device = CheckOutPath(path);
    ASSERT_NE(device, nullptr);

    const struct {
        std::size_t length;
        bool accepted;
    } cases[] = {{1, true}, {14, true}, {64, true}, {65, true}, {66, false}, {0, false}};

    // The transport writes from its own worker thread.
    std::vector<Bytes> sent;
    std::thread worker([&] {
        for (const auto& c : cases) {
            Bytes report(c.length);
            for (std::size_t i = 1; i < report.size(); ++i)
                report[i] = static_cast<std::uint8_t>(0xA0 + i);
            EXPECT_EQ(device->Write(report), c.accepted) << "length " << c.length;
            if (c.accepted)
                sent.push_back(report);
        }
    });
    worker.join();

    const std::vector<Bytes> received = log.Reports();
    ASSERT_EQ(received.size(), sent.size());
    for (std::size_t r = 0; r < sent.size(); ++r) {
        ASSERT_EQ(received[r].size(), 65u) << "report " << r;
        EXPECT_TRUE(std::equal(sent[r].begin(), sent[r].end(), received[r].begin())) << "report " << r;
        for (std::size_t i = sent[r].size(); i < received[r].size(); ++i)
            EXPECT_EQ(received[r][i], 0) << "report " << r << " byte " << i;
    }

    controller_->CheckIn(device);
    EXPECT_FALSE(device->Write(Bytes{0, 1, 2}));
    EXPECT_EQ(log.Reports().size(), sent.size());
}

TEST_F(HidController, InputReportsArriveOnTheUserInterfaceThreadInOrder)
{
    const std::string path = bus_.Plug(kVendor, kProduct, 65, nullptr);
    const LHidDevicePtr device = CheckOutPath(path);
    ASSERT_NE(device, nullptr);

    const std::vector<Bytes> reports = {{0x00, 0x55, 0xAA, 0x01, 0x00}, {0x07, 0xAB}, {0x03}};
    std::thread device_side([&] {
        for (const Bytes& report : reports)
            EXPECT_TRUE(bus_.SendInputReport(path, report));
    });
    device_side.join();

    ASSERT_TRUE(PumpUntil([&] { return recorder_->Count(Recorder::Data) == 3; }));
    ASSERT_EQ(recorder_->events.size(), 3u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const Recorder::Event& e = recorder_->events[i];
        EXPECT_EQ(e.thread, QCoreApplication::instance()->thread()) << "report " << i;
        EXPECT_EQ(e.device, device);
        EXPECT_EQ(e.reportId, reports[i][0]) << "report " << i;
        EXPECT_EQ(e.data, ToQt(Bytes(reports[i].begin() + 1, reports[i].end()))) << "report " << i;
    }
}

TEST_F(HidController, ReadFailureRaisesOneErrorAndThenUnplug)
{
    const std::string path = bus_.Plug(kVendor, kProduct, 65, nullptr);
    const LHidDevicePtr device = CheckOutPath(path);
    ASSERT_NE(device, nullptr);

    bus_.Unplug(path);
    ASSERT_TRUE(PumpUntil([&] { return recorder_->Count(Recorder::Unplug) == 1; }));
    PumpFor(200ms); // room for a second notice that must not come

    ASSERT_EQ(recorder_->Kinds(), (std::vector{Recorder::Error, Recorder::Unplug}));
    for (const Recorder::Event& e : recorder_->events) {
        EXPECT_EQ(e.device, device);
        EXPECT_EQ(e.thread, QCoreApplication::instance()->thread());
    }
    EXPECT_FALSE(recorder_->events[0].message.isEmpty());
    // Still checked out until someone checks it in, but writes fail.
    EXPECT_TRUE(device->IsCheckedOut());
    EXPECT_FALSE(device->Write(Bytes{0, 1}));
    controller_->CheckIn(device);
    EXPECT_FALSE(device->IsCheckedOut());
}

TEST_F(HidController, NoEventOfADeviceArrivesAfterCheckIn)
{
    const std::string path = bus_.Plug(kVendor, kProduct, 65, nullptr);
    const LHidDevicePtr device = CheckOutPath(path);
    ASSERT_NE(device, nullptr);

    for (std::uint8_t i = 0; i < 5; ++i)
        ASSERT_TRUE(bus_.SendInputReport(path, {0, i}));
    // Without pumping: the reader takes them in and hands them over, and the
    // hand-overs wait in the queue of this thread.
    std::this_thread::sleep_for(200ms);

    const auto before = std::chrono::steady_clock::now();
    controller_->CheckIn(device);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1000ms) << "the reader must stop within its read timeout";
    bus_.Unplug(path);
    PumpFor(300ms);

    EXPECT_TRUE(recorder_->events.empty()) << recorder_->events.size() << " events after check-in";
}

TEST_F(HidController, UnplugHandlerMayCheckInAndOtherDevicesGoOn)
{
    controller_->SetPollInterval(10);
    const std::string gone = bus_.Plug(kVendor, kProduct, 65, nullptr);
    const std::string stays = bus_.Plug(kVendor, kProduct, 65, nullptr);
    const LHidDevicePtr goneDevice = CheckOutPath(gone);
    const LHidDevicePtr staysDevice = CheckOutPath(stays);
    ASSERT_NE(goneDevice, nullptr);
    ASSERT_NE(staysDevice, nullptr);
    QObject::connect(controller_.get(), &LHidController::DeviceUnplug, controller_.get(),
                     [&](const LHidDevicePtr& device) { controller_->CheckIn(device); });

    bus_.Unplug(gone);
    ASSERT_TRUE(PumpUntil([&] { return recorder_->Count(Recorder::Unplug) == 1; }));
    PumpFor(200ms);
    EXPECT_EQ(recorder_->Count(Recorder::Unplug), 1);
    EXPECT_EQ(recorder_->Count(Recorder::Change), 1);
    EXPECT_LE(recorder_->Count(Recorder::Error), 1); // the reader may have seen it first
    for (const Recorder::Event& e : recorder_->events) {
        if (e.kind != Recorder::Change) {
            EXPECT_EQ(e.device, goneDevice);
        }
    }
    EXPECT_FALSE(goneDevice->IsCheckedOut());
    EXPECT_TRUE(staysDevice->IsCheckedOut());

    ASSERT_TRUE(bus_.SendInputReport(stays, {0, 0x42}));
    ASSERT_TRUE(PumpUntil([&] { return recorder_->Count(Recorder::Data) == 1; }));
    EXPECT_EQ(recorder_->events.back().device, staysDevice);
    EXPECT_EQ(recorder_->events.back().data, ToQt({0x42}));
}

TEST_F(HidController, PollNoticesAnUnplugBeforeTheReaderAndItsErrorIsDropped)
{
    const std::string path = bus_.Plug(kVendor, kProduct, 65, nullptr);
    const LHidDevicePtr device = CheckOutPath(path);
    ASSERT_NE(device, nullptr);

    bus_.Unplug(path);
    // Looking now, before the reader's hand-over can be delivered.
    EXPECT_TRUE(controller_->PollDevices());
    ASSERT_EQ(recorder_->Kinds(), (std::vector{Recorder::Unplug, Recorder::Change}));
    EXPECT_EQ(recorder_->events[0].device, device);

    PumpFor(300ms);
    EXPECT_EQ(recorder_->Kinds(), (std::vector{Recorder::Unplug, Recorder::Change}));
    EXPECT_FALSE(controller_->PollDevices());
    EXPECT_EQ(recorder_->events.size(), 2u);
}

TEST_F(HidController, DeviceChangeFollowsPlugAndUnplug)
{
    controller_->SetPollInterval(10);
    EXPECT_EQ(controller_->PollInterval(), 10);
    PumpFor(100ms);
    EXPECT_EQ(recorder_->Count(Recorder::Change), 0);

    const std::string first = bus_.Plug(kVendor, kProduct, 65, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return recorder_->Count(Recorder::Change) == 1; }));
    const std::string second = bus_.Plug(0x1234, 0x0001, 9, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return recorder_->Count(Recorder::Change) == 2; }));
    bus_.Unplug(first);
    ASSERT_TRUE(PumpUntil([&] { return recorder_->Count(Recorder::Change) == 3; }));
    PumpFor(100ms);
    EXPECT_EQ(recorder_->Count(Recorder::Change), 3);
    // No device was checked out: nothing to report unplugged.
    EXPECT_EQ(recorder_->Count(Recorder::Unplug), 0);

    // A device seen by an enumeration is no change any more.
    bus_.Plug(kVendor, kProduct, 65, nullptr);
    controller_->Enumerate();
    PumpFor(100ms);
    EXPECT_EQ(recorder_->Count(Recorder::Change), 3);

    // Polling stopped: changes go unnoticed.
    controller_->SetPollInterval(0);
    EXPECT_EQ(controller_->PollInterval(), 0);
    bus_.Unplug(second);
    PumpFor(100ms);
    EXPECT_EQ(recorder_->Count(Recorder::Change), 3);
}

TEST_F(HidController, ThrowingDataHandlerIsReportedAsDataError)
{
    const std::string path = bus_.Plug(kVendor, kProduct, 65, nullptr);
    const LHidDevicePtr device = CheckOutPath(path);
    ASSERT_NE(device, nullptr);
    QObject::connect(controller_.get(), &LHidController::DeviceData, controller_.get(),
                     [](const LHidDevicePtr&, quint8 reportId, const QByteArray&) {
                         if (reportId == 1)
                             throw std::runtime_error("frame rejected");
                     });

    ASSERT_TRUE(bus_.SendInputReport(path, {1, 0x10}));
    ASSERT_TRUE(bus_.SendInputReport(path, {2, 0x20}));
    // The handler is connected after the recorder, so the recorder sees the
    // report before the handler throws.
    ASSERT_TRUE(PumpUntil([&] { return recorder_->Count(Recorder::Data) == 2; }));
    PumpFor(100ms);

    ASSERT_EQ(recorder_->Kinds(), (std::vector{Recorder::Data, Recorder::Error, Recorder::Data}));
    EXPECT_EQ(recorder_->events[1].message, QStringLiteral("frame rejected"));
    EXPECT_EQ(recorder_->events[2].reportId, 2);
    EXPECT_TRUE(device->IsCheckedOut());
}

TEST_F(HidController, DestructionStopsRunningReadersCleanly)
{
    std::vector<std::string> paths;
    std::vector<LHidDevicePtr> devices;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(bus_.Plug(kVendor, kProduct, 65, [](const std::uint8_t*, std::size_t) {}));
        devices.push_back(CheckOutPath(paths.back()));
        ASSERT_NE(devices.back(), nullptr);
    }

    // The device side keeps sending and a worker keeps writing throughout.
    std::atomic<bool> stop{false};
    std::thread deviceSide([&] {
        for (std::uint8_t n = 0; !stop; ++n) {
            for (const std::string& path : paths)
                bus_.SendInputReport(path, {0, n, n});
            std::this_thread::sleep_for(1ms);
        }
    });
    std::atomic<int> writesAfterEnd{0};
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        while (!stop) {
            // Only a write begun after the controller ended must fail (one
            // begun before may still succeed and return after the end).
            const bool begunAfterEnd = ended;
            const bool ok = devices[0]->Write(Bytes{0, 9, 9});
            if (begunAfterEnd && ok)
                ++writesAfterEnd;
        }
    });

    ASSERT_TRUE(PumpUntil([&] { return recorder_->Count(Recorder::Data) >= 30; }));
    std::this_thread::sleep_for(50ms); // leave hand-overs waiting in the queue

    const auto before = std::chrono::steady_clock::now();
    controller_.reset();
    ended = true;
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1000ms);
    PumpFor(100ms); // hand-overs of the readers must have died with the controller
    stop = true;
    deviceSide.join();
    worker.join();

    EXPECT_EQ(writesAfterEnd.load(), 0);
    for (const LHidDevicePtr& device : devices) {
        EXPECT_FALSE(device->IsCheckedOut());
        EXPECT_FALSE(device->Write(Bytes{0, 1}));
    }
}

} // namespace

// QK715_HID_DEVICES, while set, lets through only the system's HID devices
// it lists (empty: none), so an editor under test never claims a processor
// plugged into this machine.
TEST(SystemHidDevices, OnlyThoseTheVariableListsWhileItIsSet)
{
    const struct {
        const char* path;
        const char* listed; // null: the variable is not set
        bool seen;
    } cases[] = {
        {"/dev/hidraw3", nullptr, true},
        {"/dev/hidraw3", "", false},
        {"/dev/hidraw3", "/dev/hidraw3", true},
        {"/dev/hidraw3", "/dev/hidraw1:/dev/hidraw3", true},
        {"/dev/hidraw3", "/dev/hidraw3:", true},
        {"/dev/hidraw3", "::/dev/hidraw33:/dev/hidraw", false},
        {"/dev/hidraw3", "/dev/hidraw1", false},
        {"", "", false},
        {"", ":", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HidDeviceListed(c.path, c.listed), c.seen) << c.path << " / " << (c.listed ? c.listed : "unset");
}
