// The main window for the fuzz targets that go through it: created once,
// hidden, on the offscreen platform, offline, with the processor search
// kept on this machine and on the program's own ports (the targets link
// tests/own_ports.cpp: no simulator running beside them answers). Its
// commands go to a recording sink instead of a transport; every command must
// make a frame that parses back unchanged.
#pragma once

#include "application.h"
#include "cmd.h"
#include "fuzz_check.h"
#include "hid_backend.h"
#include "main_window.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

// The font library keeps what it loads for the whole run; LeakSanitizer
// would take its caches for leaks of the input that loaded them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace fuzz {

class RecordingMainWindow : public TfmMain {
public:
    using TfmMain::TfmMain;

    void SendCommand(const LCmd& cmd, bool, int mode) override
    {
        FUZZ_CHECK(mode == kFramed);
        FUZZ_CHECK(cmd.GetDeviceId() == GetDeviceId());
        LBytes frame;
        try {
            frame = cmd.Serialize(mode);
        } catch (const std::length_error&) {
            FUZZ_CHECK(!"a command too long for one frame");
        }
        FUZZ_CHECK(frame.size() == cmd.GetData().size() + kFrameOverhead && frame[3] == GetDeviceId());
        const LCmd back(frame, kFramed);
        FUZZ_CHECK(back.GetCode() == cmd.GetCode() && back.GetData() == cmd.GetData());
        sent.push_back(cmd);
    }

    // Hands a reply to the window as a transport does.
    void Deliver(const LBytes& frame)
    {
        LLinkOwner& owner = *this;
        owner.OnDeviceFrame(frame, 0);
    }

    std::vector<LCmd> sent;
};

struct WindowFixture {
    std::unique_ptr<LApplication> app;
    LFakeHidBus bus; // no device is ever plugged
    std::unique_ptr<RecordingMainWindow> window;
};

// Lives until the process ends: the application object cannot be destroyed
// among the exit handlers, after Qt's own globals.
inline WindowFixture& Fixture()
{
    static WindowFixture* fixture = new WindowFixture;
    return *fixture;
}

// Files the targets write and read; removed at exit.
inline QTemporaryDir& Files()
{
    static QTemporaryDir files;
    return files;
}

// Once, from LLVMFuzzerInitialize.
inline void CreateWindow()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    LUseOffscreenScreen(QSize(1920, 1080));
    if (qEnvironmentVariableIsEmpty("QK715_DISCOVERY_ADDRESS"))
        qputenv("QK715_DISCOVERY_ADDRESS", "127.0.0.1");
    static int argc = 1;
    static char name[] = "qk715-fuzz";
    static char* argv[] = {name, nullptr};
    WindowFixture& f = Fixture();
    f.app = std::make_unique<LApplication>(argc, argv);
    // An exception that reaches the exception dialog is a finding.
    f.app->SetExceptionPresenter([](const QString&, const QString& message) {
        std::fprintf(stderr, "exception dialog: %s\n", qPrintable(message));
        std::abort();
    });
    FUZZ_CHECK(Files().isValid());
    f.window = std::make_unique<RecordingMainWindow>(&f.bus);
    fmMain = f.window.get();
    f.window->FormCreate();
    f.window->tmStartConnect->Stop(); // no connect dialog
    f.window->askForUploadFile = false;
}

inline RecordingMainWindow& Window() { return *Fixture().window; }

inline QString FilePath(const char* name) { return Files().filePath(QString::fromLatin1(name)); }

// Back to the state after creation: offline, no transfer, factory settings,
// no stored preset, empty system block and preset slots.
inline void ResetWindow()
{
    RecordingMainWindow& w = Window();
    w.Disconnect(); // no transport is open: this ends handshake and transfer state
    w.connected = false;
    w.connecting = false;
    w.online = false;
    w.refreshing = false;
    w.jobStep = JOB_IDLE;
    w.sendingFile = false;
    w.currentPreset = 0;
    w.SetDeviceId(1);
    LUnitControl& m = *w.unitControl;
    m.LoadDefaults();
    m.SetPresetValidFlags(std::vector<std::uint8_t>(kPresetCount, 0));
    m.SetSystemBlock(std::vector<std::uint8_t>(kSystemBlockSize, 0));
    std::vector<std::uint8_t> block(kBlockDataSize + 1, 0);
    for (int slot = 1; slot <= kPresetCount; ++slot)
        for (int b = 0; b < kBlockCount; ++b) {
            block[0] = std::uint8_t(b);
            m.ReceivePresetBlock(slot, block);
        }
    w.sent.clear();
}

// The same device ID, code and payload.
inline bool SameCommand(const LCmd& a, const LCmd& b)
{
    return a.GetDeviceId() == b.GetDeviceId() && a.GetCode() == b.GetCode() && a.GetData() == b.GetData();
}

// A processor reply (device ID in byte 2), framed as the processor frames it.
inline LBytes ReplyFrame(std::uint8_t code, const LBytes& payload, std::uint8_t deviceId = 1)
{
    LBytes f = {kDle, kStx, deviceId, 0, std::uint8_t(payload.size() + 1), code};
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(kDle);
    f.push_back(kEtx);
    std::uint8_t check = 0;
    for (std::uint8_t b : f)
        check ^= b;
    f.push_back(check);
    return f;
}

} // namespace fuzz
