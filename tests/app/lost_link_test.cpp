// A link whose far end goes away: the processor closes its TCP connection,
// the simulator is stopped (its connections closed in order, or reset as
// those of a killed process are), or the USB processor is unplugged; while
// the link is idle, during the synchronisation, an upload, a download and a
// burst of edits. Each time the editor is offline at once (long before a
// reply timeout could have fired), the job and the progress window are
// reset, only the lost-link dialog is open, and its search finds the
// processor again once it is back.
//
// The progress window and the connect dialog run modal loops, so the case is
// driven from a timer that runs inside them. "At once" is counted in that
// timer's ticks: a test process held up by a busy machine has its missed
// ticks dropped, not added, while an editor that waits for something in its
// event loop takes as many ticks as it waits (a wait that blocks the thread
// shows on the clock only, which is bounded widely). The link's reply timeout is held long from the
// identify reply on (the jobs set their own, of seconds), so that a process
// held up past it cannot have the link found lost by a missing reply.
#include "app_test_util.h"
#include "bitmap_button.h"
#include "label.h"
#include "process_dialog.h"
#include "recording_main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

using namespace apptest;

namespace {

using Clock = std::chrono::steady_clock;

enum class End {
    Close,  // the processor closes the connection (the listener stays)
    Stop,   // the simulator stops: every connection closed, nothing listens
    Kill,   // the same, the connections reset as a killed process's are
    Unplug, // the USB processor is unplugged
};
enum class Phase { Idle, Sync, Upload, Download, Edits };

struct LostLinkCase {
    const char* name;
    End end;
    Phase phase;
};

void PrintTo(const LostLinkCase& c, std::ostream* out) { *out << c.name; }

// What held when the lost-link dialog came up.
struct AtLoss {
    long long offlineMs = -1; // from the end of the far side to the window showing offline
    int offlineTicks = -1;    // the driver's ticks meanwhile
    int linkTimeoutMs = 0;    // the reply timeout of the link when its far end went
    bool midPhase = false;    // the phase was running when the far end went
    int jobStep = -1;
    bool sendingFile = true;
    bool progressShown = true;
    bool progressRunning = true;
    bool transportOpen = true;
    QString linkButton;
    QString linkPort;
    std::string otherWindows; // visible windows but the main window and the dialog
};

class LostLinkTest : public ::testing::TestWithParam<LostLinkCase> {
protected:
    static void SetUpTestSuite()
    {
        // A search never tries this machine's serial ports.
        qputenv("QK715_SERIAL_PORTS", QByteArray(""));
        static LFakeHidBus bus; // lives as long as the application's windows
        bus_ = &bus;
        CreateApplicationWindows(bus);
        fmMain->askForUploadFile = false;
        // The search that finds the processor again: no try of it ends by
        // its time, however busy the machine, and its connect frame's wait
        // is held long as soon as the try has sent it (the USB try's waits of
        // 100 ms would end the try of a test process held up that long).
        TfmNetwork::Timing timing = fmNetwork->GetTiming();
        timing.usbWatchDogMs = timing.netWatchDogMs = 60000;
        fmNetwork->SetTiming(timing);
        for (LTimer* run : {fmNetwork->tmRunUsbConnect, fmNetwork->tmRunNetConnect}) {
            run->OnTimer = [connect = run->OnTimer](LTimer* timer) {
                connect(timer);
                fmMain->SetLinkTimeout(HeldLinkTimeout::kHeldMs);
            };
        }
    }
    void TearDown() override
    {
        if (fmNetwork->isVisible())
            fmNetwork->Hide();
        fmMain->Disconnect();
        server.Stop();
        fmMain->HidCtl->PollDevices();
        PumpUntil([] { return !fmMain->HasHidDevice(); });
    }

    static inline LFakeHidBus* bus_ = nullptr;
    sim::LSimServer server;
};

bool IsIdleOnline()
{
    return fmMain->online && !fmProcess->isVisible() && !fmProcess->FlowRunning() && fmMain->jobStep == JOB_IDLE;
}

TEST_P(LostLinkTest, TheEditorIsOfflineAtOnceAndFindsTheProcessorAgain)
{
    const LostLinkCase c = GetParam();
    const bool usb = c.end == End::Unplug;
    sim::LSimProcessor& processor = server.Processor();
    for (int p = 1; p <= 4; ++p) {
        // Stored presets of factory settings: the download below sends back
        // only files whose values lie in their ranges.
        sim::LSimImage image = sim::LSimProcessor::Factory();
        image[0] = 0xFF;
        processor.SetPreset(p, image);
    }
    // Slow enough that the driver below finds each phase running.
    processor.SetReplyDelay(std::chrono::milliseconds(8));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("device.unt"));
    std::uint16_t port = 0;
    if (usb) {
        ASSERT_FALSE(server.StartHid(*bus_).empty());
        ASSERT_TRUE(fmMain->HidCtl->PollDevices());
        ASSERT_TRUE(PumpUntil([] { return fmMain->HasHidDevice(); }));
    } else {
        port = server.StartTcp(0);
        ASSERT_NE(port, 0);
        fmMain->devicePort = port;
    }

    enum class Step { Connecting, Uploading, Downloading, Lost, Searching, Done, GaveUp };
    Step step = Step::Connecting;
    bool phaseStarted = false;
    bool uploaded = false;
    Clock::time_point cutAt{};
    const Clock::time_point begun = Clock::now();
    AtLoss at;
    int ticksSinceCut = 0;
    QObject::connect(fmMain, &TfmMain::UploadFinished, fmMain, [&] { uploaded = true; });
    const HeldLinkTimeout heldTimeout(*fmMain);

    auto endFarSide = [&] {
        at.linkTimeoutMs = fmMain->GetTimeoutOfOpenLink();
        switch (c.end) {
        case End::Close: server.DisconnectTcpClients(); break;
        case End::Stop: server.Stop(); break;
        case End::Kill:
            server.SetAbortiveClose(true);
            server.Stop();
            break;
        case End::Unplug:
            server.Stop();
            fmMain->HidCtl->PollDevices();
            break;
        }
        cutAt = Clock::now();
        ticksSinceCut = 0;
        step = Step::Lost;
    };
    auto bringBack = [&] {
        processor.SetReplyDelay(std::chrono::milliseconds(0));
        server.SetAbortiveClose(false);
        if (c.end == End::Stop || c.end == End::Kill) {
            // Back on a port of the system's choice: the one let go may
            // have been taken by another program meanwhile, whose listener
            // the search would then find.
            port = server.StartTcp(0);
            EXPECT_NE(port, 0);
            fmMain->devicePort = port;
        }
        if (usb) {
            EXPECT_FALSE(server.StartHid(*bus_).empty());
            fmMain->HidCtl->PollDevices();
        }
        processor.ClearReceived();
    };

    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (Clock::now() - begun > std::chrono::seconds(60)) {
            // Something hung: unwind the modal loops and end the case.
            step = Step::GaveUp;
            fmProcess->FinishFlow();
            if (fmNetwork->isVisible())
                fmNetwork->Hide();
            return;
        }
        switch (step) {
        case Step::Connecting:
            switch (c.phase) {
            case Phase::Idle:
                if (IsIdleOnline() && processor.CountReceived(code::CM_MCS_READ_LEVEL) >= 2) {
                    at.midPhase = true;
                    endFarSide();
                }
                break;
            case Phase::Sync:
                if (processor.CountReceived(code::CM_MCS_READ_CURRENT_BLOCK) >= 5) {
                    at.midPhase = fmMain->online && fmProcess->FlowRunning();
                    endFarSide();
                }
                break;
            case Phase::Upload:
            case Phase::Download:
                if (IsIdleOnline() && processor.CountReceived(code::CM_MCS_KEEP_ALIVE) > 0) {
                    step = Step::Uploading;
                    QTimer::singleShot(0, fmMain, [] { fmMain->StartUpload(); }); // modal while it runs
                }
                break;
            case Phase::Edits:
                if (IsIdleOnline() && processor.CountReceived(code::CM_MCS_KEEP_ALIVE) > 0) {
                    if (!phaseStarted) {
                        phaseStarted = true;
                        auto* mute = LFindControl<LBitmapButton>(fmMain, QStringLiteral("rzbMuteInA"));
                        for (int i = 0; i < 40; ++i) {
                            fmMain->SendCommand(CM_MCS_GAIN(fmMain->GetDeviceId(), std::uint8_t(i % 12),
                                                            std::uint16_t(100 + i)),
                                                false, kFramed);
                            if (mute && i % 8 == 0)
                                mute->click();
                        }
                    } else if (processor.CountReceived(code::CM_MCS_GAIN) >= 3) {
                        const LLinkCore* link = usb ? static_cast<const LLinkCore*>(fmMain->usbProc.get())
                                                    : static_cast<const LLinkCore*>(fmMain->netProc.get());
                        at.midPhase = link && link->QueuedFrames() > 0;
                        endFarSide();
                    }
                }
                break;
            }
            break;
        case Step::Uploading:
            if (c.phase == Phase::Upload && processor.CountReceived(code::CM_MCS_READ_PRESET_BLOCK) >= 20) {
                at.midPhase = fmMain->jobStep != JOB_IDLE || fmProcess->FlowRunning();
                endFarSide();
            } else if (c.phase == Phase::Download && uploaded && IsIdleOnline()) {
                if (!fmMain->SaveDeviceFileAs(file)) {
                    ADD_FAILURE() << "the device file was not saved";
                    step = Step::GaveUp;
                    return;
                }
                processor.ClearReceived();
                step = Step::Downloading;
                QTimer::singleShot(0, fmMain, [&] { fmMain->DownloadDevice(file); });
            }
            break;
        case Step::Downloading:
            if (processor.CountReceived(code::CM_MCS_DOWNLOAD) >= 20) {
                at.midPhase = fmMain->sendingFile || fmProcess->FlowRunning();
                endFarSide();
            }
            break;
        case Step::Lost:
            ++ticksSinceCut;
            if (at.offlineMs < 0 && !fmMain->online && !fmMain->connected) {
                at.offlineMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cutAt).count();
                at.offlineTicks = ticksSinceCut;
            }
            // The lost-link dialog, once it says so.
            if (at.offlineMs >= 0 && fmNetwork->isVisible() && fmNetwork->btnOK->isEnabled() &&
                fmNetwork->lblScan->text() == fmMain->LookupText(QStringLiteral("SID_LINK_BROKEN"))) {
                at.jobStep = fmMain->jobStep;
                at.sendingFile = fmMain->sendingFile;
                at.progressShown = fmProcess->isVisible();
                at.progressRunning = fmProcess->FlowRunning();
                at.transportOpen = fmMain->commProc || fmMain->usbProc || fmMain->netProc;
                at.linkButton = fmMain->rzbMenuLink->text();
                at.linkPort = fmMain->lbLinkPort->text();
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w != fmMain && w != fmNetwork)
                        at.otherWindows += w->objectName().toStdString() + " ";
                // Connect again as the dialog offers it, once the processor
                // is back.
                bringBack();
                step = Step::Searching;
                fmNetwork->btnOK->click();
            }
            break;
        case Step::Searching:
            if (fmMain->online && processor.CountReceived(code::CM_MCS_KEEP_ALIVE) > 0 && !fmNetwork->isVisible() &&
                !fmProcess->isVisible())
                step = Step::Done;
            break;
        case Step::Done:
        case Step::GaveUp:
            break;
        }
    });
    driver.start(5);

    if (usb)
        fmMain->ConnectUsb();
    else
        fmMain->ConnectNet();
    fmMain->SetLinkTimeout(HeldLinkTimeout::kHeldMs); // the connect frame's wait
    ASSERT_TRUE(PumpUntil([&] { return step == Step::Done || step == Step::GaveUp; }, 90000));
    driver.stop();
    ASSERT_EQ(step, Step::Done);

    EXPECT_TRUE(at.midPhase) << "the far end went before the phase ran";
    // Offline before the first reply timeout of the link could have passed
    // (a lost link found by missing replies takes seven of them; the jobs'
    // own timeouts are seconds), and within a second of the driver's 5 ms
    // ticks (the USB link's end waits 300 ms). A wait that blocked this
    // thread is not in the ticks: it shows on the clock, which a busy
    // machine runs late, so that bound is wide.
    EXPECT_GE(at.offlineMs, 0);
    RecordProperty("offline_ms", std::to_string(at.offlineMs));
    RecordProperty("offline_ticks", std::to_string(at.offlineTicks));
    RecordProperty("link_timeout_ms", std::to_string(at.linkTimeoutMs));
    EXPECT_LT(at.offlineMs, at.linkTimeoutMs);
    EXPECT_LT(at.offlineTicks, 200);
    EXPECT_LT(at.offlineMs, 5000);
    EXPECT_EQ(at.jobStep, JOB_IDLE);
    EXPECT_FALSE(at.sendingFile);
    EXPECT_FALSE(at.progressShown);
    EXPECT_FALSE(at.progressRunning);
    EXPECT_FALSE(at.transportOpen);
    EXPECT_EQ(at.linkButton.toStdString(), fmMain->LookupText(QStringLiteral("SID_OFFLINE")).toStdString());
    EXPECT_EQ(at.linkPort.toStdString(), "");
    EXPECT_EQ(at.otherWindows, "");
    // Found again over the same way.
    EXPECT_TRUE(fmMain->online);
    EXPECT_EQ(fmMain->lbLinkPort->text().toStdString(), usb ? "USB" : "IP : 127.0.0.1");
}

const LostLinkCase kCases[] = {
    {"CloseIdle", End::Close, Phase::Idle},
    {"CloseSync", End::Close, Phase::Sync},
    {"CloseUpload", End::Close, Phase::Upload},
    {"CloseDownload", End::Close, Phase::Download},
    {"CloseEdits", End::Close, Phase::Edits},
    {"StopIdle", End::Stop, Phase::Idle},
    {"StopSync", End::Stop, Phase::Sync},
    {"StopUpload", End::Stop, Phase::Upload},
    {"StopDownload", End::Stop, Phase::Download},
    {"StopEdits", End::Stop, Phase::Edits},
    {"KillIdle", End::Kill, Phase::Idle},
    {"KillSync", End::Kill, Phase::Sync},
    {"KillUpload", End::Kill, Phase::Upload},
    {"KillDownload", End::Kill, Phase::Download},
    {"KillEdits", End::Kill, Phase::Edits},
    {"UnplugIdle", End::Unplug, Phase::Idle},
    {"UnplugSync", End::Unplug, Phase::Sync},
    {"UnplugUpload", End::Unplug, Phase::Upload},
    {"UnplugDownload", End::Unplug, Phase::Download},
    {"UnplugEdits", End::Unplug, Phase::Edits},
};

INSTANTIATE_TEST_SUITE_P(Ends, LostLinkTest, ::testing::ValuesIn(kCases), apptest::CaseName());

} // namespace
