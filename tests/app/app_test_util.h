// Helpers of the window tests: running the event loop, a main window
// connected to the simulator, what the simulator received, and a connect
// dialog that the user leaves whenever it opens.
#pragma once

#include "application.h"
#include "forms.h"
#include "hid_backend.h"
#include "main_window.h"
#include "network_dialog.h"
#include "sim_server.h"
#include "startup.h"
#include "synchronisations.h"
#include "window_lists.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace apptest {

// The wait is for something that should come: it is long enough for a
// loaded machine or a sanitizer build, and only a failing test waits it out.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

inline void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

// The application's windows as the start-up makes them, on `bus`, which
// must live as long as they do; the start-up connect does not run.
inline void CreateApplicationWindows(LFakeHidBus& bus)
{
    LWindowLists::Get().Clear();
    fmMain = nullptr;
    LApplication::Instance()->StartAgain();
    CreateWindows(*LApplication::Instance(), &bus);
    fmMain->tmStartConnect->Stop();
}

// A main window of its own on `bus`, created offline (no search at start)
// and made the application's main window.
inline std::unique_ptr<TfmMain> NewOfflineWindow(LFakeHidBus& bus)
{
    auto window = std::make_unique<TfmMain>(&bus);
    fmMain = window.get();
    window->FormCreate();
    window->tmStartConnect->Stop();
    return window;
}

// The same with the window lists emptied first, and without asking where an
// upload goes.
inline std::unique_ptr<TfmMain> MakeMainWindow(LFakeHidBus& bus)
{
    LWindowLists::Get().Clear();
    auto window = NewOfflineWindow(bus);
    window->askForUploadFile = false;
    return window;
}

// Whether the processor received the keep-alive that closes a
// synchronisation (not one of the heartbeat's).
inline bool SynchronisationClosed(sim::LSimServer& server) { return testsync::ClosedSynchronisations(server) >= 1; }

// Connects over TCP to the simulator and waits until the synchronisation's
// closing keep-alive reached the processor; its log is kept.
inline void ConnectAndSynchronise(TfmMain& window, sim::LSimServer& server)
{
    window.devicePort = server.StartTcp(0);
    window.ConnectNet();
    ASSERT_TRUE(PumpUntil([&] { return SynchronisationClosed(server); }));
}

// Connects and synchronises, waits until the link is idle and starts the
// processor's log afresh.
inline void ConnectOnline(TfmMain& window, sim::LSimServer& server)
{
    ASSERT_NO_FATAL_FAILURE(ConnectAndSynchronise(window, server));
    ASSERT_TRUE(PumpUntil([&] { return !window.netProc->IsBusy(); }));
    server.Processor().ClearReceived();
}

// The window's model holds the processor's image (the model keeps its own
// first two bytes).
inline bool ModelHoldsTheProcessorsImage(const TfmMain& window, sim::LSimServer& server)
{
    const LImageBytes got = ImageToBytes(window.unitControl->Image());
    const auto image = server.Processor().Image();
    return std::equal(got.begin() + 2, got.end(), image.begin() + 2);
}

// The codes and first payload bytes of what the processor received,
// without the level polls that run in the background while online.
inline std::vector<std::pair<int, int>> Sent(sim::LSimServer& server)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& r : server.Processor().Received())
        if (r.code != code::CM_MCS_READ_LEVEL)
            out.emplace_back(r.code, r.payload.empty() ? -1 : r.payload[0]);
    return out;
}

// Sent(), with each run of adjacent byte-identical frames of `code` taken as
// one frame (a resend always follows its frame at once: only one frame is
// ever outstanding); `longestRun` gets the most copies in one run.
inline std::vector<std::pair<int, int>> SentWithResendsOf(sim::LSimServer& server, std::uint8_t code,
                                                          std::size_t& longestRun)
{
    std::vector<std::pair<int, int>> out;
    const sim::LSimBytes* last = nullptr;
    std::size_t run = 0;
    longestRun = 0;
    const auto received = server.Processor().Received();
    for (const auto& r : received) {
        if (r.code == code::CM_MCS_READ_LEVEL)
            continue;
        const bool copy = r.code == code && last != nullptr && r.raw == *last;
        run = copy ? run + 1 : 1;
        longestRun = r.code == code ? std::max(longestRun, run) : longestRun;
        last = &r.raw;
        if (!copy)
            out.emplace_back(r.code, r.payload.empty() ? -1 : r.payload[0]);
    }
    return out;
}

// Holds the open link's reply timeout at a minute from the processor's
// identify reply on. The replies of the network and USB links come through
// the UI thread, so a test process held up for the link's timeout (a second
// for the network and serial links) would have the request resent, and the
// processor would count it twice. Notes the timeout the window set for the
// link with the identify reply, and the timeout when the image's last block
// came (the synchronisation sets no other).
class HeldLinkTimeout {
public:
    static constexpr int kHeldMs = 60000;

    explicit HeldLinkTimeout(TfmMain& window)
    {
        QObject::connect(&window, &TfmMain::ReplyDispatched, &context_, [this, &window](const LCmd& reply, quint32) {
            const LBytes data = reply.GetData();
            if (reply.GetCode() == code::CM_MCS_IDENTIFY && setAtIdentify < 0) {
                setAtIdentify = window.GetTimeoutOfOpenLink();
                window.SetLinkTimeout(kHeldMs);
            } else if (reply.GetCode() == code::CM_MCS_CURRENT_BLOCK && !data.empty() &&
                       data[0] == kBlockCount - 1) {
                atLastBlock = window.GetTimeoutOfOpenLink();
            }
        });
    }

    int setAtIdentify = -1;
    int atLastBlock = -1;

private:
    QObject context_;
};

// A connect dialog for the window under test, closed by the user as soon
// as it shows; remembers that it showed.
class LeftConnectDialog {
public:
    explicit LeftConnectDialog(TfmMain& window) : dialog(window)
    {
        fmNetwork = &dialog;
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            if (dialog.isVisible()) {
                shown = true;
                dialog.Hide();
            }
        });
        watcher.start(10);
    }
    ~LeftConnectDialog() { fmNetwork = nullptr; }

    TfmNetwork dialog;
    bool shown = false;

private:
    QTimer watcher;
};

} // namespace apptest
