// The operation-lock password goes to the processor and nowhere else: not
// into the traffic log, not to the standard output or error, not into any
// file the editor writes. The editor runs as main() runs it, against the
// simulator over TCP, with the traffic monitor open; the user locks the
// processor, searches again, unlocks it with the same password and quits.
#include "editor_script.h"
#include "secret_capture.h"
#include "send_guard.h"

#include "application.h"
#include "bitmap_button.h"
#include "edit.h"
#include "forms.h"
#include "hid_data.h"
#include "label.h"
#include "lock_dialogs.h"
#include "main_window.h"
#include "network_dialog.h"
#include "../connect/scoped_env.h"
#include "serial_ports.h"
#include "sim_server.h"
#include "synchronisations.h"
#include "timer.h"

#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

namespace {

// Four characters as the lock dialogs take them (capitals, printable). No
// port number, process number or counter is written like this.
const std::string kPassword = "Q7#K";

QString PasswordText() { return QString::fromLatin1(kPassword.data(), qsizetype(kPassword.size())); }

sim::LSimBytes PasswordBytes() { return sim::LSimBytes(kPassword.begin(), kPassword.end()); }

// The hex fields of a traffic-log line, after its prefix ("NET W ").
std::vector<std::string> Fields(const std::string& line, const std::string& prefix)
{
    std::vector<std::string> fields;
    std::istringstream in(line.substr(prefix.size()));
    std::string field;
    while (in >> field)
        fields.push_back(field);
    return fields;
}

// The frame that carries the password is counted in the traffic log: it
// must go out exactly once. The open link's reply timeout (a second on the
// network) is held at a minute just before the password is typed, so that a
// reply a busy machine holds up has the frame sent once all the same, not
// resent and listed twice.
constexpr int kHeldMs = 60000;
void HoldLinkTimeout() { fmMain->SetLinkTimeout(kHeldMs); }

// The editor's own time limits are stretched for a machine that holds the
// test process up for seconds:
// - a search's try gets a minute before it is given up (its watchdog of 2 s
//   found no processor when the identify answer came later), also the try
//   the start-up may have begun already (a new interval restarts it);
// - the network link's reply timeout is held at each step's look. A request
//   the editor sends in the turn that sets its own timeout still waits that
//   long (and may be sent again), but no chain of late replies ends the link
//   the test goes on with.
void HoldSearchLimits()
{
    TfmNetwork::Timing timing = fmNetwork->GetTiming();
    timing.usbWatchDogMs = timing.netWatchDogMs = kHeldMs;
    fmNetwork->SetTiming(timing);
    fmNetwork->tmWatchDog->SetInterval(kHeldMs);
}

// The lock ends the link 400 ms after the password is sent (tmClose, then
// tmDisconnect), whether or not its two frames have left by then: a process
// held up that long still has them queued, and they are dropped with the
// link. From here on a timed end of the link waits until `arrived` holds
// (the processor has the disconnect), so that the test sees what the lock
// does rather than how fast the machine is. The editor keeps the hold until
// it ends.
void HoldTimedDisconnectUntil(std::function<bool()> arrived)
{
    fmMain->tmDisconnect->OnTimer = [end = fmMain->tmDisconnect->OnTimer, arrived = std::move(arrived)](LTimer* timer) {
        if (!arrived()) {
            timer->Start(); // looks again after the timer's interval
            return;
        }
        end(timer);
    };
}

// ---- The detector ------------------------------------------------------------------------

TEST(SecretDetector, FindsThePasswordInEveryFormItCouldBeWrittenIn)
{
    const guard::SecretDetector detector(kPassword);
    struct Case {
        std::string data;
        std::string form; // empty: not found
    };
    const Case cases[] = {
        {"password=Q7#K\n", "text"},
        {"typed: q7#k", "text in lower case"},
        {std::string("Q\0007\000#\000K\000", 8), "UTF-16LE text"},
        {std::string("\000Q\0007\000#\000K", 8), "UTF-16BE text"},
        {"NET W 10 02 00 01 05 2F 51 37 23 4B 10 03 5A ", "bytes as hexadecimal numbers"},
        {"bytes 0x51, 0x37, 0x23, 0x4b", "bytes as hexadecimal numbers"},
        {"5137234b", "bytes as hexadecimal numbers"},
        {"51:37:23:4B", "bytes as hexadecimal numbers"},
        {"{81, 55, 35, 75}", "bytes as decimal numbers"},
        {"81 55 35 75", "bytes as decimal numbers"},
        // What must not count: the masked frame, a part of the password,
        // numbers that only contain the decimal bytes.
        {"NET W 10 02 00 01 05 2F ** ** ** ** 10 03 5A ", ""},
        {"Q7# and 7#K", ""},
        {"51 37 23 and 23 4B", ""},
        {"181 55 35 75", ""},
        {"81 55 35 750", ""},
        {"815535 75", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detector.Find(c.data), c.form) << ::testing::PrintToString(c.data);
}

// The whole capture flags a password wherever it was put: a line printed to
// each output, a Qt warning, an unmasked traffic-log line, a settings file
// under the home folder and a file elsewhere that only the guard's record
// names.
TEST(SecretDetector, FlagsAPasswordPutIntoEveryCapturedPlace)
{
    ASSERT_EQ(qk715_send_guard_loaded(), 1);
    std::string folder = (std::filesystem::temp_directory_path() / "qk715-elsewhere-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::filesystem::path elsewhere = folder;
    struct RemovedAtTheEnd {
        std::filesystem::path path;
        ~RemovedAtTheEnd()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removed{elsewhere};
    const std::string outside = (elsewhere / "leak.bin").string();

    std::vector<std::string> lines;
    guard::Evidence evidence;
    std::string settingsPath;
    {
        guard::Capture capture;
        {
            int argc = 1;
            char name[] = "test_guard";
            char* argv[] = {name, nullptr};
            LApplication app(argc, argv);
            TfmHidData monitor;
            monitor.AddLine(QStringLiteral("NET W 10 02 00 01 05 2F ** ** ** ** 10 03 5A "));
            monitor.AddLine(QStringLiteral("NET W 10 02 00 01 05 2F 51 37 23 4B 10 03 5A "));
            std::printf("the password is %s\n", kPassword.c_str());
            qWarning("bytes %s", "0x51 0x37 0x23 0x4B");
            QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("qk715-guard"),
                               QStringLiteral("leak"));
            settings.setValue(QStringLiteral("lock/password"), PasswordText());
            settings.sync();
            settingsPath = settings.fileName().toStdString();
            FILE* file = std::fopen(outside.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            const char wide[] = {'Q', 0, '7', 0, '#', 0, 'K', 0};
            std::fwrite(wide, 1, sizeof wide, file);
            std::fclose(file);
            for (int i = 0; i < monitor.hbHidData->count(); ++i)
                lines.push_back(monitor.hbHidData->item(i)->text().toStdString());
        }
        capture.Stop();
        evidence = capture.Collect(lines);
    }

    const std::vector<std::string> leaks = guard::Leaks(guard::SecretDetector(kPassword), evidence);
    const std::vector<std::string> expected = {
        "standard output: text",
        "standard error: bytes as hexadecimal numbers",
        "traffic log line 2 \"NET W 10 02 00 01 05 2F 51 37 23 4B 10 03 5A \": bytes as hexadecimal numbers",
        "file " + outside + ": UTF-16LE text",
        "file " + settingsPath + ": text",
    };
    std::vector<std::string> sortedLeaks = leaks, sortedExpected = expected;
    std::sort(sortedLeaks.begin(), sortedLeaks.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sortedLeaks, sortedExpected);
}

// ---- The editor --------------------------------------------------------------------------

TEST(Secrets, LockPasswordReachesOnlyTheProcessor)
{
    ASSERT_EQ(qk715_send_guard_loaded(), 1);
    sim::LSimServer server;
    const std::uint16_t tcpPort = server.StartTcp(0);
    const std::uint16_t udpPort = server.StartUdp(0);
    ASSERT_NE(tcpPort, 0);
    ASSERT_NE(udpPort, 0);
    // The editor finds the test's simulator from its first datagram and its
    // first connect on.
    const ScopedEnv address(LDiscovery::kAddressVariable, QByteArray("127.0.0.1"));
    const ScopedEnv discoveryPort(LDiscovery::kPortVariable, QByteArray::number(udpPort));
    const ScopedEnv devicePort(TfmMain::kDevicePortVariable, QByteArray::number(tcpPort));
    const ScopedEnv serialPorts(kSerialPortsVariable, QByteArray());
    auto received = [&server](std::uint8_t code) { return server.Processor().CountReceived(code); };
    // The n-th synchronisation has read every block and ended with its
    // keep-alive. (Not whether the link is idle: once the editor has read
    // the processor its level meters keep the link busy most of the time.)
    auto synchronised = [&](std::size_t n) {
        return fmMain->online && fmMain->netProc != nullptr && testsync::ClosedSynchronisations(server) >= n;
    };

    std::vector<std::string> traffic;
    guard::Evidence evidence;
    std::string failure;
    std::string editorState; // as the running step last saw it
    // Where the editor stands, shown if a step never ends.
    auto noteState = [&] {
        const std::string search =
            fmNetwork->isVisible() ? "shown (\"" + fmNetwork->lblScan->text().toStdString() + "\")" : "hidden";
        editorState = "search " + search + ", network link " + (fmMain->netProc ? "open" : "closed") +
                      (fmMain->connecting ? ", connecting" : "") + (fmMain->connected ? ", connected" : "") + ", " +
                      (fmMain->online ? "online" : "offline") + ", processor " +
                      (server.Processor().Locked() ? "locked" : "unlocked") + ", lock setup " +
                      (fmLockSetup->isVisible() ? "shown" : "hidden") + ", password prompt " +
                      (fmLockPassWord->isVisible() ? "shown" : "hidden") + "; frames received: " +
                      std::to_string(received(code::CM_MCS_CONNECT)) + " connect, " +
                      std::to_string(received(code::CM_MCS_READ_CURRENT_BLOCK)) + " block read, " +
                      std::to_string(received(code::CM_MCS_KEEP_ALIVE)) + " keep-alive, " +
                      std::to_string(received(code::CM_MCS_SET_LOCK)) + " lock, " +
                      std::to_string(received(code::CM_MCS_DISCONNECT)) + " disconnect, " +
                      std::to_string(received(code::CM_MCS_PASS_SUBMIT)) + " password";
    };
    // A step's look: holds the link's timeout, notes where the editor
    // stands, then asks whether the step is done.
    auto look = [&](std::function<bool()> done) {
        return [&, done = std::move(done)] {
            if (fmMain->netProc != nullptr)
                HoldLinkTimeout();
            noteState();
            return done();
        };
    };
    {
        guard::Capture capture;
        guard::EditorScript script(45000); // patience for a busy machine, below the test's own timeout
        script
            .WaitFor("the windows are made",
                     [&] {
                         if (fmMain == nullptr || fmHidData == nullptr || fmNetwork == nullptr)
                             return false;
                         // The traffic monitor lists the frames while it shows.
                         fmHidData->Show();
                         HoldSearchLimits();
                         return true;
                     })
            .WaitFor("the editor is online and has read the processor", look([&] { return synchronised(1); }))
            .Then(
                "the lock setup opens", [] { guard::Later([] { fmMain->LockClick(); }); },
                look([] { return fmLockSetup->isVisible(); }))
            .Then(
                "the password locks the processor and the link ends",
                [&] {
                    HoldLinkTimeout();
                    const std::size_t before = received(code::CM_MCS_DISCONNECT);
                    HoldTimedDisconnectUntil([&, before] { return received(code::CM_MCS_DISCONNECT) > before; });
                    guard::TypeInto(fmLockSetup->edName, PasswordText());
                    QTest::keyClick(fmLockSetup->edName, Qt::Key_Return);
                },
                look([&] {
                    return server.Processor().Locked() && !fmLockSetup->isVisible() && fmMain->netProc == nullptr &&
                           !fmMain->online;
                }))
            .Then(
                "the online button finds the locked processor, which asks for its password",
                [] { guard::Later([] { guard::ClickOn(fmMain->rzbMenuLink); }); },
                look([] { return fmLockPassWord->isVisible(); }))
            .Then(
                "the password unlocks it and the editor reads it again",
                [] {
                    HoldLinkTimeout();
                    guard::TypeInto(fmLockPassWord->edName, PasswordText());
                    QTest::keyClick(fmLockPassWord->edName, Qt::Key_Return);
                },
                look([&] {
                    return !server.Processor().Locked() && !fmLockPassWord->isVisible() && synchronised(2);
                }));
        script.Run([&] {
            noteState();
            for (int i = 0; i < fmHidData->hbHidData->count(); ++i)
                traffic.push_back(fmHidData->hbHidData->item(i)->text().toStdString());
        });
        capture.Stop();
        failure = script.Failure();
        evidence = capture.Collect(traffic);
    }
    ASSERT_EQ(failure, "") << "the editor stood at: " << editorState << "\nstandard error of the run:\n"
                           << evidence.standardError;

    // The wire carried the password, both times: a clean log is the work
    // of the masking, not of a password that never went out.
    sim::LSimBytes setLock, submit;
    for (const sim::LSimReceived& r : server.Processor().Received()) {
        if (r.code == code::CM_MCS_SET_LOCK)
            setLock = r.payload;
        if (r.code == code::CM_MCS_PASS_SUBMIT)
            submit = r.payload;
    }
    EXPECT_EQ(setLock, PasswordBytes());
    sim::LSimBytes expectedSubmit = {0};
    expectedSubmit.insert(expectedSubmit.end(), kPassword.begin(), kPassword.end());
    EXPECT_EQ(submit, expectedSubmit);

    // The monitor listed both frames, with every password byte masked.
    int setLockLines = 0, submitLines = 0;
    for (const std::string& line : traffic) {
        if (line.rfind("NET W ", 0) != 0)
            continue;
        const std::vector<std::string> f = Fields(line, "NET W ");
        if (f.size() >= 10 && f[5] == "2F") {
            ++setLockLines;
            EXPECT_EQ(std::vector<std::string>(f.begin() + 6, f.begin() + 10),
                      std::vector<std::string>(4, "**"))
                << line;
        }
        if (f.size() >= 11 && f[5] == "2D") {
            ++submitLines;
            EXPECT_EQ(std::vector<std::string>(f.begin() + 7, f.begin() + 11),
                      std::vector<std::string>(4, "**"))
                << line;
        }
    }
    EXPECT_EQ(setLockLines, 1);
    EXPECT_EQ(submitLines, 1);

    const std::vector<std::string> leaks = guard::Leaks(guard::SecretDetector(kPassword), evidence);
    EXPECT_TRUE(leaks.empty()) << "the password was found in:\n" << ::testing::PrintToString(leaks);
}

} // namespace
