// The ends of a live link that the editor makes on purpose: the lock, the
// online button, the unlock dialog's Cancel, close box and check time-out,
// a rejected identify, the end of a download and the exit. Each sends a last
// frame (the disconnect, or the restart after a download) and closes the
// link a moment later. The processor loses its answer to the frame on the
// wire just before the end, so the last frames wait behind that frame's
// resend: they must still reach the processor, in order, nothing may follow
// them, and the link must end quietly, as the user asked, without the report
// of a lost link. A processor that never answers the lock, on the other
// hand, must be reported lost: the user must not see the quiet end of a lock
// that worked.
//
// The editor's windows run modal loops (the unlock prompt, the information
// window, the connect dialog), so each case is a list of steps driven from a
// timer that also runs inside them.
#include "app_test_util.h"
#include "bitmap_button.h"
#include "edit.h"
#include "exit_dialog.h"
#include "information_dialog.h"
#include "label.h"
#include "lock_dialogs.h"
#include "process_dialog.h"
#include "recording_main.h"
#include "settings_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

using namespace apptest;

namespace {

using Clock = std::chrono::steady_clock;

// Steps run one after another from a timer: each waits for its condition,
// then acts. Actions that open a modal window must post it (the timer does
// not fire again while its own handler waits in a nested loop). A step that
// waits longer than the suite's wait for what must come fails the run. At
// the end every dialog the editor may have left open is shut, so that no
// modal loop outlives the run.
class Script {
public:
    Script& Then(std::string what, std::function<bool()> ready, std::function<void()> act = {})
    {
        steps_.push_back({std::move(what), std::move(ready), std::move(act)});
        return *this;
    }
    // Runs at every turn of the timer, before the step.
    Script& Always(std::function<void()> look)
    {
        looks_.push_back(std::move(look));
        return *this;
    }

    // Empty when every step ran; else the step that never came.
    std::string Run()
    {
        std::size_t next = 0;
        Clock::time_point since = Clock::now();
        std::string failure;
        bool over = steps_.empty();
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (over)
                return;
            for (const auto& look : looks_)
                look();
            Step& step = steps_[next];
            if (step.ready()) {
                if (step.act)
                    step.act();
                since = Clock::now();
                over = ++next == steps_.size();
            } else if (Clock::now() - since > std::chrono::milliseconds(20000)) {
                failure = step.what;
                over = true;
            }
            if (over)
                ShutEveryDialog();
        });
        driver.start(5);
        // Only a timer that cannot run at all (the thread held in a wait)
        // leaves this bound to end the run.
        PumpUntil([&] { return over; }, 20000 * int(steps_.size() + 1));
        driver.stop();
        return over ? failure : "the steps did not end";
    }

    static void ShutEveryDialog()
    {
        for (LForm* form : std::initializer_list<LForm*>{fmInformation, fmLockPassWord, fmLockSetup, fmNetwork, fmExit})
            if (form && form->isVisible())
                form->Hide();
        if (fmProcess) {
            fmProcess->FinishFlow();
            fmProcess->Hide();
        }
    }

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> steps_;
    std::vector<std::function<void()>> looks_;
};

// The application's windows, made afresh for every test (the exit closes
// the main window), connected over TCP to a simulator of the test's own.
class TimedEndFixture {
protected:
    void MakeWindows()
    {
        static LFakeHidBus bus; // lives as long as the application's windows
        CreateApplicationWindows(bus);
        // The timed end of the link, counted.
        fmMain->tmDisconnect->OnTimer = [this, end = fmMain->tmDisconnect->OnTimer](LTimer* timer) {
            ++disconnectTimerRuns;
            end(timer);
        };
        fmMain->devicePort = server.StartTcp(0);
    }
    void EndAll()
    {
        Script::ShutEveryDialog();
        fmMain->Disconnect();
        server.Stop();
    }

    // Online, the processor read into the model, the level meters polling.
    bool OnlineAndPolling()
    {
        return fmMain->online && testsync::ClosedSynchronisations(server) >= 1 && fmMain->jobStep == JOB_IDLE &&
               !fmProcess->isVisible() && fmMain->tmInLevelDet->Enabled();
    }
    bool LinkClosed() const { return !fmMain->commProc && !fmMain->usbProc && !fmMain->netProc; }
    // Sees the connect dialog that reports a lost link, and leaves it.
    void WatchForTheLossReport()
    {
        if (fmNetwork->isVisible()) {
            lossReported = true;
            fmNetwork->Hide();
        }
    }
    // The window looks offline as after a link the user ended.
    void ExpectOfflineLook()
    {
        EXPECT_TRUE(LinkClosed());
        EXPECT_FALSE(fmMain->online);
        EXPECT_FALSE(fmMain->connected);
        EXPECT_EQ(fmMain->rzbMenuLink->text().toStdString(), fmMain->LookupText(QStringLiteral("SID_OFFLINE")).toStdString());
        EXPECT_TRUE(fmMain->rzbMenuLink->isEnabled());
        EXPECT_EQ(fmMain->lbLinkPort->text().toStdString(), "");
    }

    sim::LSimServer server;
    int disconnectTimerRuns = 0;
    bool lossReported = false;
};

enum class End {
    Lock,               // Setting > Lock, OK with a password
    OnlineButton,       // the Online/Offline button while online
    UnlockCancel,       // the unlock dialog's Cancel
    UnlockCloseBox,     // the unlock dialog's close box while its password is checked
    UnlockCheckTimeOut, // no answer to the password within the check's polls
    RejectedIdentify,   // a processor of another version
    Download,           // the restart at the end of a download
    Exit,               // the exit dialog's OK
};

struct TimedEndCase {
    const char* name;
    End end;
    // The frame on the wire when the end comes, whose answer the processor
    // loses (or, at the check's time-out, holds back while silent); 0 where
    // none is outstanding then: the rejected identify sends its disconnect
    // from the handler of the identify answer, before any level poll runs,
    // and the download's restart goes from the handler of the last block's
    // answer, with the meters stopped. Those two cases check the order of
    // the last frames and that nothing follows them.
    std::uint8_t lostAnswerTo;
    std::uint8_t before; // the frame right before the last one (0: any)
    std::uint8_t last;   // the frame that ends the link
    // A reply timeout a job left on the link (a store leaves 10000 ms);
    // 0: the online one.
    int raisedTimeoutMs = 0;
};

void PrintTo(const TimedEndCase& c, std::ostream* out) { *out << c.name; }

class TimedEndTest : public ::testing::TestWithParam<TimedEndCase>, protected TimedEndFixture {
protected:
    void SetUp() override { MakeWindows(); }
    void TearDown() override { EndAll(); }
};

constexpr char kPassword[] = "1234";

// A device settings file with preset 3 stored (the factory settings, named).
bool WriteDeviceFile(const QString& path)
{
    LUnitControl uploaded(nullptr);
    std::vector<std::uint8_t> flags(30, 0);
    flags[2] = 0xFF;
    if (!uploaded.SetPresetValidFlags(flags))
        return false;
    LImageBytes preset = ImageToBytes(LUnitControl(nullptr).Image());
    preset[0] = 0xFF;
    const std::string name = "Timed end";
    std::copy(name.begin(), name.end(), preset.begin() + 2);
    for (std::size_t b = 0; b < 18; ++b) {
        LBytes block{std::uint8_t(b)};
        block.insert(block.end(), preset.begin() + std::ptrdiff_t(50 * b),
                     preset.begin() + std::ptrdiff_t(std::min<std::size_t>(50 * b + 50, preset.size())));
        if (!uploaded.ReceivePresetBlock(3, block))
            return false;
    }
    const LBytes bytes = BuildDeviceFile(uploaded);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

TEST_P(TimedEndTest, TheLastFramesGoOutInOrderAndNothingFollowsThem)
{
    const TimedEndCase c = GetParam();
    sim::LSimProcessor& processor = server.Processor();
    const bool unlock =
        c.end == End::UnlockCancel || c.end == End::UnlockCloseBox || c.end == End::UnlockCheckTimeOut;
    if (unlock)
        processor.SetLock(true, kPassword);
    if (c.end == End::RejectedIdentify)
        processor.SetIdentifyText("QK715 V011");
    QTemporaryDir dir;
    const QString deviceFile = dir.filePath(QStringLiteral("device.unt"));
    if (c.end == End::Download) {
        ASSERT_TRUE(WriteDeviceFile(deviceFile));
    }

    Script script;
    script.Always([this] { WatchForTheLossReport(); });
    std::uint64_t droppedBefore = 0;
    // The processor loses its answer to the next frame of the case's code;
    // `then` is what the user does to send that frame, where it is theirs.
    auto loseTheNextAnswer = [&](std::function<bool()> ready, std::function<void()> then = {}) {
        script.Then("ready to lose an answer", std::move(ready), [&, then] {
            droppedBefore = processor.DroppedReplies();
            processor.DropNextReplyTo(c.lostAnswerTo);
            if (then)
                then();
        });
    };
    // The end comes as soon as the answer is lost.
    auto endOnceLost = [&](std::function<void()> end) {
        script.Then("the answer is lost", [&] { return processor.DroppedReplies() > droppedBefore; }, std::move(end));
    };
    auto online = [this] { return OnlineAndPolling(); };
    auto prompted = [] { return fmLockPassWord->isVisible(); };
    QString message; // of the information window

    switch (c.end) {
    case End::Lock:
        script.Then("online", online, [] { QTimer::singleShot(0, fmMain, [] { fmMain->LockClick(); }); })
            .Then("the lock setup shows", [] { return fmLockSetup->isVisible(); },
                  [] { fmLockSetup->edName->setText(QString::fromLatin1(kPassword)); });
        loseTheNextAnswer([] { return fmLockSetup->btnOK->isEnabled(); });
        endOnceLost([] { fmLockSetup->btnOK->click(); });
        break;
    case End::OnlineButton:
        loseTheNextAnswer(online);
        endOnceLost([] { fmMain->rzbMenuLink->click(); });
        break;
    case End::UnlockCancel:
        // The prompt's link stands idle: the heartbeat's keep-alive is the
        // frame whose answer is lost.
        loseTheNextAnswer(prompted);
        endOnceLost([] { fmLockPassWord->bnCancel->click(); });
        break;
    case End::UnlockCloseBox:
        // The password is submitted and its answer lost; the user closes
        // the dialog while it is checked.
        loseTheNextAnswer(prompted, [] { fmLockPassWord->btnOK->click(); });
        endOnceLost([] { fmLockPassWord->Close(); });
        break;
    case End::UnlockCheckTimeOut:
        // The processor stays silent from the password's submit until the
        // end is due (its timer has run): only then does it answer a resend
        // of the submit. The link's two resends, a second apart, would be
        // over long before (the check alone takes 3.1 s) and its missing
        // answer would end the link as lost; so the link is held resending,
        // as for a processor that comes back after a while.
        script
            .Then("prompted", prompted,
                  [&] {
                      fmMain->SetLinkRetries(600);
                      processor.SetSilent(true);
                      fmLockPassWord->btnOK->click();
                  })
            .Then(
                "the check times out",
                [] {
                    return fmInformation->isVisible() &&
                           fmInformation->lbMessage->text() == QLatin1String(kCheckTimeOutMessage);
                },
                [] { fmInformation->btnOK->click(); })
            .Then("the end is due", [this] { return disconnectTimerRuns > 0; }, [&] { processor.SetSilent(false); });
        break;
    case End::RejectedIdentify:
        script.Then("the processor is refused", [] { return fmInformation->isVisible(); }, [&] {
            message = fmInformation->lbMessage->text();
            fmInformation->btnOK->click();
        });
        break;
    case End::Download:
        script.Then("online", online, [&] { EXPECT_TRUE(fmMain->DownloadDevice(deviceFile)); });
        break;
    case End::Exit:
        script.Then("online", online, [&] {
            if (c.raisedTimeoutMs > 0)
                fmMain->SetLinkTimeout(c.raisedTimeoutMs);
            fmMain->show();
            // The test process goes on after the exit: the window is no
            // longer the application's main window, whose close would end
            // the event loops for good.
            LApplication::Instance()->StartAgain();
            fmMain->Close(); // asks first
        });
        loseTheNextAnswer([] { return fmExit->isVisible(); });
        endOnceLost([] { fmExit->btnOK->click(); });
        break;
    }
    Clock::time_point endedAt;
    script.Then("the link ends", [this] { return LinkClosed(); })
        .Then("its last frame reaches the processor", [&] { return processor.CountReceived(c.last) > 0; },
              [&] { endedAt = Clock::now(); })
        // Well past the end: a frame that followed the last one (a level
        // poll comes every 300 ms) would have reached the processor by then.
        .Then("a second after the end", [&] { return Clock::now() - endedAt >= std::chrono::milliseconds(1000); });

    fmMain->ConnectNet();
    const std::string failure = script.Run();
    ASSERT_EQ(failure, "") << "never came: " << failure;

    const std::vector<sim::LSimReceived> log = processor.Received();
    ASSERT_GE(log.size(), 2u);
    std::size_t lastFrames = 0;
    for (const sim::LSimReceived& r : log)
        lastFrames += r.code == c.last ? 1 : 0;
    EXPECT_EQ(log.back().code, c.last) << "a frame followed the last one";
    EXPECT_TRUE(log.back().handled);
    EXPECT_EQ(lastFrames, 1u) << "the last frame is written once, never resent";
    if (c.before != 0) {
        EXPECT_EQ(log[log.size() - 2].code, c.before);
        EXPECT_TRUE(log[log.size() - 2].handled);
    }
    EXPECT_FALSE(lossReported) << "the end was reported as a lost link";
    if (c.end == End::Exit) {
        EXPECT_TRUE(LinkClosed());
        EXPECT_FALSE(fmMain->isVisible());
    } else {
        ExpectOfflineLook();
    }
    if (c.end == End::Lock) {
        EXPECT_TRUE(processor.Locked());
        EXPECT_EQ(processor.Password(), kPassword);
    }
    if (unlock) {
        EXPECT_TRUE(processor.Locked()); // no right password went out
    }
    if (c.end == End::RejectedIdentify) {
        EXPECT_EQ(message.toStdString(), fmMain->LookupText(QStringLiteral("SID_INFO_ERROR_VERSION")).toStdString());
    }
    if (c.end == End::Download) {
        EXPECT_EQ(processor.ResetCount(), 1);
        EXPECT_FALSE(processor.DownloadOpen());
        EXPECT_EQ(log[log.size() - 2].payload.at(0), 17); // the last block of the preset
    }
}

const TimedEndCase kCases[] = {
    {"Lock", End::Lock, code::CM_MCS_READ_LEVEL, code::CM_MCS_SET_LOCK, code::CM_MCS_DISCONNECT},
    {"OnlineButton", End::OnlineButton, code::CM_MCS_READ_LEVEL, 0, code::CM_MCS_DISCONNECT},
    {"UnlockCancel", End::UnlockCancel, code::CM_MCS_KEEP_ALIVE, 0, code::CM_MCS_DISCONNECT},
    {"UnlockCloseBox", End::UnlockCloseBox, code::CM_MCS_PASS_SUBMIT, code::CM_MCS_PASS_SUBMIT,
     code::CM_MCS_DISCONNECT},
    {"UnlockCheckTimeOut", End::UnlockCheckTimeOut, code::CM_MCS_PASS_SUBMIT, code::CM_MCS_PASS_SUBMIT,
     code::CM_MCS_DISCONNECT},
    {"RejectedIdentify", End::RejectedIdentify, 0, code::CM_MCS_IDENTIFY, code::CM_MCS_DISCONNECT},
    {"Download", End::Download, 0, code::CM_MCS_DOWNLOAD, code::CM_MCS_MCU_RESET},
    {"Exit", End::Exit, code::CM_MCS_READ_LEVEL, 0, code::CM_MCS_DISCONNECT},
    // The exit asks again within the online timeout, inside its own bound.
    {"ExitAfterAStore", End::Exit, code::CM_MCS_READ_LEVEL, 0, code::CM_MCS_DISCONNECT, 10000},
};

INSTANTIATE_TEST_SUITE_P(TimedEnd, TimedEndTest, ::testing::ValuesIn(kCases), apptest::CaseName());

// A processor that falls silent just before the lock: the lock's frame and
// the disconnect behind it are never answered, the link gives up after its
// resends (two, then four silent timeouts of a second), and the editor
// reports the link lost. It must not end quietly at the lock's timed end as
// if the lock had worked: the processor is not locked.
class TimedEndReportTest : public ::testing::Test, protected TimedEndFixture {
protected:
    void SetUp() override { MakeWindows(); }
    void TearDown() override { EndAll(); }
};

TEST_F(TimedEndReportTest, ALockTheProcessorNeverAnswersIsReportedAsALostLink)
{
    sim::LSimProcessor& processor = server.Processor();
    int disconnectTimerRunsAtTheReport = -1;
    bool lockSetupShownAtTheReport = true;
    Script script;
    script.Always([this] { WatchForTheLossReport(); })
        .Then("online", [this] { return OnlineAndPolling(); },
              [] { QTimer::singleShot(0, fmMain, [] { fmMain->LockClick(); }); })
        .Then("the lock setup shows", [] { return fmLockSetup->isVisible(); },
              [] { fmLockSetup->edName->setText(QString::fromLatin1(kPassword)); })
        .Then("the password is typed", [] { return fmLockSetup->btnOK->isEnabled(); },
              [&] {
                  processor.SetSilent(true);
                  fmLockSetup->btnOK->click();
              })
        .Then("the lost link is reported",
              [this] {
                  return lossReported &&
                         fmNetwork->lblScan->text() == fmMain->LookupText(QStringLiteral("SID_LINK_BROKEN"));
              },
              [&] {
                  disconnectTimerRunsAtTheReport = disconnectTimerRuns;
                  lockSetupShownAtTheReport = fmLockSetup->isVisible();
              });

    fmMain->ConnectNet();
    const std::string failure = script.Run();
    ASSERT_EQ(failure, "") << "never came: " << failure;

    // The report came after the lock's timed end had run, which left the
    // link to its missing answer.
    EXPECT_EQ(disconnectTimerRunsAtTheReport, 1);
    EXPECT_FALSE(processor.Locked());
    EXPECT_EQ(processor.CountReceived(code::CM_MCS_SET_LOCK), 0u);
    EXPECT_EQ(processor.CountReceived(code::CM_MCS_DISCONNECT), 0u);
    ExpectOfflineLook();
    EXPECT_FALSE(lockSetupShownAtTheReport);
}

} // namespace
