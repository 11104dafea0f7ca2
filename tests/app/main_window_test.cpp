// The main window's device side against the processor simulator: creation,
// the settings of the open transport, the USB and network glue, the short
// socket read, transport events, the exit path and the language switch.
#include "application.h"
#include "bitmap_button.h"
#include "edit.h"
#include "label.h"
#include "level_bar.h"
#include "main_window.h"
#include "sim_server.h"
#include "startup.h"
#include "window_lists.h"

#include "about_dialog.h"
#include "exit_dialog.h"
#include "forms.h"
#include "hid_data.h"
#include "information_dialog.h"
#include "link_dialog.h"
#include "lock_dialogs.h"
#include "network_dialog.h"
#include "process_dialog.h"
#include "memo_dialog.h"
#include "peq_reset_dialog.h"
#include "rs232_code_viewer.h"

#include <QLabel>
#include <QListWidget>
#include <QTextDocument>
#include <QTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QAction>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "app_test_util.h"
#include "fit_ranges.h"
#include "../connect/scoped_env.h"
#include "settings_files.h"
#include "../thread_times.h"

using namespace apptest;

namespace {


QString ItemText(TfmMain& w, const char* name)
{
    auto* item = LFindControl<QAction>(&w, QString::fromLatin1(name));
    return item ? item->text() : QStringLiteral("<missing>");
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = MakeMainWindow(bus);
    }
    void TearDown() override
    {
        window.reset();
        server.Stop();
        LWindowLists::Get().Clear();
    }

    // The last frame the simulator received with this code.
    std::size_t Received(std::uint8_t code) { return server.Processor().CountReceived(code); }

    LFakeHidBus bus;
    sim::LSimServer server;
    std::unique_ptr<TfmMain> window;
};

TEST_F(MainWindowTest, CreationSetsCaptionIdLanguageModelAndAddress)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("QK715 DSP Processor Editor V1.0"));
    EXPECT_EQ(window->deviceId, 1);
    EXPECT_EQ(window->lbShowIdNumber->text(), QStringLiteral("ID : 1"));
    EXPECT_EQ(window->language, QStringLiteral("English"));
    ASSERT_NE(window->unitControl, nullptr);
    EXPECT_EQ(window->unitControl->GetGain(4), 280); // factory settings
    EXPECT_EQ(window->deviceIp, 0x0100007Fu);        // 127.0.0.1, first octet lowest
    EXPECT_EQ(ItemText(*window, "File"), QStringLiteral("File"));
    EXPECT_EQ(window->rzbMenuLink->text(), window->LookupText(QStringLiteral("SID_OFFLINE")));
    EXPECT_TRUE(LFindControl<QAction>(window.get(), QStringLiteral("English"))->isChecked());
}

// The processor's TCP port: 9761, or QK715_DEVICE_PORT's as read when the
// window is made (a test's simulator); a value that is no port leaves none.
TEST(MainWindowDevicePort, IsTheEnvironmentsOr9761)
{
    const struct {
        std::optional<QByteArray> value;
        quint16 port;
    } cases[] = {{std::nullopt, 9761}, {"4321", 4321}, {"65536", 0}, {"9761x", 0}, {"", 0}};
    for (const auto& c : cases) {
        const std::string what = c.value ? "\"" + c.value->toStdString() + "\"" : std::string("unset");
        LWindowLists::Get().Clear();
        LFakeHidBus bus;
        std::unique_ptr<TfmMain> window;
        {
            ScopedEnv env(TfmMain::kDevicePortVariable, c.value);
            window = NewOfflineWindow(bus);
        }
        EXPECT_EQ(window->devicePort, c.port) << what;
        window.reset();
        fmMain = nullptr;
    }

    // A window made with the simulator's port in the variable connects to
    // it without being told.
    sim::LSimServer server;
    const std::uint16_t port = server.StartTcp(0);
    ASSERT_NE(port, 0);
    LWindowLists::Get().Clear();
    LFakeHidBus bus;
    std::unique_ptr<TfmMain> window;
    {
        ScopedEnv env(TfmMain::kDevicePortVariable, QByteArray::number(port));
        window = NewOfflineWindow(bus);
    }
    window->askForUploadFile = false;
    window->ConnectNet();
    EXPECT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_KEEP_ALIVE) > 0; }));
    window->Disconnect();
    window.reset();
    fmMain = nullptr;
    server.Stop();
    LWindowLists::Get().Clear();
}

TEST_F(MainWindowTest, DeviceIdOnlyFromOneTo254)
{
    const struct {
        int id;
        int stored;
    } cases[] = {{0, 1}, {255, 1}, {254, 254}, {-3, 254}, {17, 17}};
    for (const auto& c : cases) {
        window->SetDeviceId(c.id);
        EXPECT_EQ(window->deviceId, c.stored) << c.id;
        EXPECT_EQ(window->lbShowIdNumber->text(), QStringLiteral("ID : %1").arg(c.stored)) << c.id;
    }
}

// With the socket connected but no transport open, commands go nowhere.
TEST_F(MainWindowTest, WithoutATransportNothingIsSentAndTheWrappersDoNothing)
{
    window->devicePort = server.StartTcp(0);
    window->ConnectClientSocket();
    ASSERT_TRUE(window->ClientSocket->waitForConnected(2000));
    window->SendCommand(CM_MCS_GAIN(1, 4, 100), false, kFramed);
    window->SetLinkTimeout(10);
    window->SetLinkRetries(1);
    window->SetHeartbeatPaused(false);
    PumpFor(100);
    EXPECT_TRUE(server.Processor().Received().empty());
    EXPECT_EQ(window->GetTimeoutOfOpenLink(), 0);
}

// The processor's HID device is claimed when it appears, frames go out as
// reports, replies come back to the dispatcher.
TEST_F(MainWindowTest, UsbFramesReachTheProcessorAndRepliesTheDispatcher)
{
    ASSERT_FALSE(server.StartHid(bus).empty());
    ASSERT_TRUE(window->HidCtl->PollDevices()); // the device change enumerates again
    ASSERT_TRUE(PumpUntil([&] { return window->hidDevice != nullptr; }));
    EXPECT_EQ(window->lbStatus->text(), QStringLiteral("Detect HID"));

    QSignalSpy replies(window.get(), &TfmMain::ReplyDispatched);
    ASSERT_TRUE(window->OpenUsbTransport());
    // Its replies come through this thread: no resend when it is held up.
    window->SetLinkTimeout(HeldLinkTimeout::kHeldMs);
    window->SendCommand(CM_MCS_CMD(1, code::CM_MCS_KEEP_ALIVE), true, kFramed);
    window->SendCommand(CM_MCS_GAIN(1, 5, 123), false, kFramed);
    ASSERT_TRUE(PumpUntil([&] { return replies.count() == 2; }));
    EXPECT_EQ(replies[0][0].value<LCmd>().GetCode(), code::CM_MCS_ACK);
    EXPECT_EQ(Received(code::CM_MCS_GAIN), 1u);
    const auto image = server.Processor().Image();
    EXPECT_EQ(image[256 + 74 + 66], 123);
}

// Traffic-log lines reach the monitor only while it is visible.
TEST_F(MainWindowTest, UsbTrafficIsLoggedWhileTheMonitorIsVisible)
{
    TfmHidData monitor;
    fmHidData = &monitor;
    struct Restore {
        ~Restore() { fmHidData = nullptr; }
    } restore;
    ASSERT_FALSE(server.StartHid(bus).empty());
    window->HidCtl->PollDevices();
    ASSERT_TRUE(PumpUntil([&] { return window->hidDevice != nullptr; }));
    QSignalSpy replies(window.get(), &TfmMain::ReplyDispatched);
    ASSERT_TRUE(window->OpenUsbTransport());
    // Its replies come through this thread: a resend would log a line more.
    window->SetLinkTimeout(HeldLinkTimeout::kHeldMs);

    window->SendCommand(CM_MCS_CMD(1, code::CM_MCS_KEEP_ALIVE), true, kFramed);
    ASSERT_TRUE(PumpUntil([&] { return replies.count() == 1; }));
    PumpFor(20);
    EXPECT_EQ(monitor.hbHidData->count(), 0); // hidden: nothing

    monitor.Show();
    window->SendCommand(CM_MCS_CMD(1, code::CM_MCS_KEEP_ALIVE), true, kFramed);
    ASSERT_TRUE(PumpUntil([&] { return replies.count() == 2 && monitor.hbHidData->count() == 2; }));
    EXPECT_EQ(monitor.hbHidData->item(0)->text(), QStringLiteral("USB W 00  10 02 00 01 01 12 10 03 13 "));
    EXPECT_TRUE(monitor.hbHidData->item(1)->text().startsWith(QStringLiteral("USB R 00  10 02 01 ")));
    monitor.Hide();
}

TEST_F(MainWindowTest, AnUnpluggedProcessorIsReleased)
{
    ASSERT_FALSE(server.StartHid(bus).empty());
    window->HidCtl->PollDevices();
    ASSERT_TRUE(PumpUntil([&] { return window->hidDevice != nullptr; }));
    window->show();
    server.Stop(); // unplugs
    window->HidCtl->PollDevices();
    ASSERT_TRUE(PumpUntil([&] { return window->hidDevice == nullptr; }));
    EXPECT_EQ(window->lbStatus->text(), QStringLiteral("OffLine"));
    window->hide();
}

TEST_F(MainWindowTest, NetworkFramesReachTheProcessorAndRepliesTheDispatcher)
{
    const quint16 port = server.StartTcp(0);
    ASSERT_NE(port, 0);
    window->devicePort = port;
    window->ConnectClientSocket();
    ASSERT_TRUE(window->ClientSocket->waitForConnected(2000));
    QSignalSpy replies(window.get(), &TfmMain::ReplyDispatched);
    ASSERT_TRUE(window->OpenNetTransport());
    window->SendCommand(CM_MCS_GAIN(1, 4, 77), true, kFramed);
    // The reply comes through this thread: held up for the link's timeout,
    // the transport resends the frame, and its second answer follows.
    ASSERT_TRUE(PumpUntil([&] { return replies.count() >= 1; }));
    EXPECT_EQ(replies[0][0].value<LCmd>().GetCode(), code::CM_MCS_ACK);
    EXPECT_EQ(server.Processor().Image()[256 + 66], 77);
}

// The whole way online over each transport: connect, identify, lock status,
// preset flags, current preset, the 30 names and the 18 blocks; the model
// then holds the processor's image byte for byte.
TEST_F(MainWindowTest, ConnectingReadsTheProcessorIntoTheModel)
{
    LUnitControl theirs(nullptr);
    theirs.SetGain(4, 123);
    theirs.SetDelay(7, 480);
    LPeqBand band;
    band.gainCode = 200;
    band.freqIndex = 99;
    band.qIndex = 40;
    band.type = 2;
    theirs.SetPeqBand(5, 3, band, 1);
    const LImageBytes image = ImageToBytes(theirs.Image());
    server.Processor().SetImage(image);
    server.Processor().SetCurrentPreset(5);

    const HeldLinkTimeout timeout(*window);
    const quint16 port = server.StartTcp(0);
    window->devicePort = port;
    window->ConnectNet();
    ASSERT_NE(window->netProc.get(), nullptr);
    EXPECT_TRUE(window->connecting);
    ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_KEEP_ALIVE) > 0; }, 10000));
    PumpFor(50);
    EXPECT_TRUE(window->online);
    EXPECT_TRUE(window->connected);
    EXPECT_FALSE(window->connecting);
    EXPECT_EQ(window->currentPreset, 5);
    EXPECT_EQ(window->lbLinkPort->text(), QStringLiteral("IP : 127.0.0.1"));
    EXPECT_EQ(window->rzbMenuLink->text(), window->LookupText(QStringLiteral("SID_ONLINE")));
    EXPECT_TRUE(window->rzbMenuLink->Down());
    EXPECT_EQ(timeout.setAtIdentify, 1000);
    EXPECT_EQ(timeout.atLastBlock, HeldLinkTimeout::kHeldMs);
    EXPECT_EQ(server.Processor().CountReceived(code::CM_MCS_READ_PRESET_NAME), 30u);
    EXPECT_EQ(server.Processor().CountReceived(code::CM_MCS_READ_CURRENT_BLOCK), 18u);
    const LImageBytes got = ImageToBytes(window->unitControl->Image());
    for (std::size_t i = 2; i < got.size(); ++i) // bytes 0..1: stored flag, not carried
        ASSERT_EQ(got[i], image[i]) << "image byte " << i;
}

// An edit made while the image is read in blocks reaches the processor after
// the blocks read before it: the image is read again, and the model ends with
// the processor's settings and the edit, not the blocks that miss it.
TEST_F(MainWindowTest, AnEditDuringTheImageReadIsNotLostFromTheModel)
{
    LUnitControl theirs(nullptr);
    theirs.SetGain(6, 77);
    server.Processor().SetImage(ImageToBytes(theirs.Image()));
    LPeqBand edit;
    edit.gainCode = 150;
    edit.freqIndex = 210;
    edit.qIndex = 12;
    edit.type = 3;
    bool edited = false;
    QObject::connect(window.get(), &TfmMain::ReplyDispatched, window.get(), [&](const LCmd& reply, quint32) {
        // Input A's bands lie in block 0, long read by block 9.
        if (!edited && reply.GetCode() == code::CM_MCS_CURRENT_BLOCK && !reply.GetData().empty() &&
            reply.GetData()[0] == 9) {
            edited = true;
            window->unitControl->SetPeqBand(0, 1, edit, 0);
        }
    });
    const HeldLinkTimeout timeout(*window);
    window->devicePort = server.StartTcp(0);
    window->ConnectNet();
    ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_KEEP_ALIVE) > 0; }, 10000));
    PumpFor(50);
    ASSERT_TRUE(edited);
    ASSERT_EQ(timeout.setAtIdentify, 1000);
    EXPECT_TRUE(window->online);
    EXPECT_EQ(server.Processor().CountReceived(code::CM_MCS_PEQ), 1u);
    EXPECT_EQ(server.Processor().CountReceived(code::CM_MCS_READ_CURRENT_BLOCK), 18u + 18u);
    const LImageBytes ours = ImageToBytes(window->unitControl->Image());
    const LImageBytes processor = server.Processor().Image();
    for (std::size_t i = 2; i < ours.size(); ++i)
        ASSERT_EQ(ours[i], processor[i]) << "image byte " << i;
    const LPeqBand held = window->unitControl->Image().inputs[0].peq[1];
    EXPECT_EQ(held.gainCode, edit.gainCode);
    EXPECT_EQ(held.freqIndex, edit.freqIndex);
    EXPECT_EQ(window->unitControl->Image().outputs[2].gain, theirs.Image().outputs[2].gain);
}

TEST_F(MainWindowTest, ALockedProcessorWaitsForItsPassword)
{
    server.Processor().SetLock(true, "1234");
    bool prompted = false;
    std::chrono::steady_clock::time_point promptedAt;
    window->tmUnlockPrompt->OnTimer = [&, prompt = window->tmUnlockPrompt->OnTimer](LTimer* timer) {
        prompted = true;
        promptedAt = std::chrono::steady_clock::now();
        prompt(timer);
    };
    window->devicePort = server.StartTcp(0);
    const auto connectAt = std::chrono::steady_clock::now();
    window->ConnectNet();
    ASSERT_TRUE(PumpUntil([&] { return window->jobStep == JOB_UNLOCK; }));
    PumpFor(100);
    EXPECT_TRUE(window->online);
    EXPECT_EQ(server.Processor().CountReceived(code::CM_MCS_GET_PRESET_LIST), 0u);
    // The prompt comes a second after the lock status: it is on its way, or
    // has come already when this thread was held up that long (a timer is
    // never early, and the lock status came after the connect).
    EXPECT_TRUE(window->tmUnlockPrompt->Enabled() || prompted);
    if (prompted) {
        EXPECT_GE(promptedAt - connectAt, std::chrono::milliseconds(1000));
    }
}

// Replies of another device are never acted on; with no search running
// nothing else happens.
TEST_F(MainWindowTest, RepliesOfAnotherDeviceAreNotActedOn)
{
    QSignalSpy replies(window.get(), &TfmMain::ReplyDispatched);
    server.Processor().SetReplyDeviceId(2);
    window->devicePort = server.StartTcp(0);
    window->ConnectNet();
    ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_CONNECT) > 0; }));
    PumpFor(100);
    EXPECT_FALSE(window->connected);
    EXPECT_TRUE(window->connecting);
    EXPECT_EQ(replies.count(), 0);
    EXPECT_NE(window->netProc.get(), nullptr); // no search: the try stays
}


TEST_F(MainWindowTest, StoreThenRecallAPreset)
{
    // The edit before the store would wait a second for its answer: a
    // thread held up that long would have it sent twice.
    const HeldLinkTimeout timeout(*window);
    ConnectOnline(*window, server);
    window->unitControl->SetGain(4, 150); // the current settings to store
    std::array<std::uint8_t, kPresetNameSize> name{};
    const std::string text = "Hall  Main   A";
    std::copy(text.begin(), text.end(), name.begin());
    window->StorePreset(29, name); // U30
    ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_KEEP_ALIVE) > 0; }));
    EXPECT_EQ(Sent(server), (std::vector<std::pair<int, int>>{{code::CM_MCS_GAIN, 4},
                                                             {code::CM_MCS_PRESETNAME, 'H'},
                                                             {code::CM_MCS_STORE_PRESET, 30},
                                                             {code::CM_MCS_KEEP_ALIVE, -1}}));
    EXPECT_TRUE(server.Processor().PresetStored(30));
    const auto stored = server.Processor().PresetName(30);
    EXPECT_EQ(std::string(stored.begin(), stored.end()), text);
    EXPECT_EQ(window->lbPstNum->text(), window->LookupText(QStringLiteral("SID_PRESET")) + QStringLiteral(" U30"));
    ASSERT_TRUE(PumpUntil([&] { return !window->netProc->IsBusy(); }));
    EXPECT_EQ(window->jobStep, JOB_IDLE);

    // Change the settings, then recall: the model reads the stored preset.
    window->unitControl->SetGain(4, 10);
    ASSERT_TRUE(PumpUntil([&] { return !window->netProc->IsBusy(); }));
    server.Processor().ClearReceived();
    window->RecallPreset(30);
    ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_READ_CURRENT_BLOCK) == 18; }));
    ASSERT_TRUE(PumpUntil([&] { return !window->netProc->IsBusy(); }));
    EXPECT_EQ(window->currentPreset, 30);
    EXPECT_EQ(window->unitControl->GetGain(4), 150);
    const auto sent = Sent(server);
    ASSERT_GE(sent.size(), 19u);
    EXPECT_EQ(sent[0], (std::pair<int, int>{code::CM_MCS_RECALL_PRESET, 30}));
    for (int b = 0; b < 18; ++b)
        EXPECT_EQ(sent[std::size_t(1 + b)], (std::pair<int, int>{code::CM_MCS_READ_CURRENT_BLOCK, b}));
}

TEST_F(MainWindowTest, StoreAndRecallNeedAConnection)
{
    window->StorePreset(0, {});
    window->RecallPreset(1);
    EXPECT_EQ(window->jobStep, JOB_IDLE);
}

// An upload with presets 2 and 5 stored reads the system block, then each
// preset's 18 blocks, then ends with a keep-alive; the model's slots then
// hold the processor's presets. A repeated reply moves nothing on.
TEST_F(MainWindowTest, AnUploadReadsEveryStoredPreset)
{
    for (const bool duplicate : {false, true}) {
        SCOPED_TRACE(duplicate ? "every reply twice" : "plain");
        LFakeHidBus unusedBus;
        sim::LSimServer local;
        auto w = std::make_unique<TfmMain>(&unusedBus);
        fmMain = w.get();
        w->FormCreate();
        w->tmStartConnect->Stop();
        w->askForUploadFile = false;
        for (int p : {2, 5}) {
            LUnitControl preset(nullptr);
            preset.SetGain(4, std::uint16_t(100 + p));
            auto bytes = ImageToBytes(preset.Image());
            bytes[0] = 0xFF; // stored
            local.Processor().SetPreset(p, bytes);
        }
        // The system block and the first preset's selection would wait a
        // second for their answers (the blocks wait five): a thread held up
        // that long would have them asked twice.
        const HeldLinkTimeout timeout(*w);
        ConnectOnline(*w, local);
        if (duplicate)
            for (int n = 1; n < 60; ++n)
                local.Processor().DuplicateReply(n);
        QSignalSpy finished(w.get(), &TfmMain::UploadFinished);
        ASSERT_TRUE(w->StartUpload());
        ASSERT_TRUE(PumpUntil([&] { return finished.count() == 1; }));
        std::vector<std::pair<int, int>> want = {{code::CM_MCS_READ_EEPROM, 0}};
        for (int p : {2, 5}) {
            want.emplace_back(code::CM_MCS_READ_PRESET, p);
            for (int b = 0; b < 18; ++b)
                want.emplace_back(code::CM_MCS_READ_PRESET_BLOCK, b);
        }
        want.emplace_back(code::CM_MCS_KEEP_ALIVE, -1);
        // A repeat that the transport took for the answer to the next
        // request has that block asked for again, right after it.
        std::vector<std::pair<int, int>> sent = Sent(local);
        if (duplicate)
            sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
        // The link's heartbeat goes out whenever the link has been idle for
        // two seconds (a slow, loaded machine); only the upload's own closing
        // keep-alive is part of the sequence.
        const std::pair<int, int> keepAlive{code::CM_MCS_KEEP_ALIVE, -1};
        if (!sent.empty())
            sent.erase(std::remove(sent.begin(), sent.end() - 1, keepAlive), sent.end() - 1);
        EXPECT_EQ(sent, want);
        for (int p : {2, 5}) {
            const auto& slot = w->unitControl->GetPresetSlot(p); // slot number, then the image
            const auto theirs = local.Processor().Preset(p);
            EXPECT_EQ(slot[0], p);
            EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), slot.begin() + 1)) << p;
        }
        w.reset();
        local.Stop();
    }
}

// A link that hands every reply over twice: a repeat is not the answer the
// read waits for, and asking again at once for every repeat would have each
// asking answered twice more, so that the askings of a block multiply from
// one block to the next. Every block and name goes out once, and the read
// ends with the processor's data.
TEST_F(MainWindowTest, RepliesThatAllComeTwiceHaveEveryBlockAskedForOnce)
{
    enum class Job { Synchronisation, Upload, Download };
    const struct {
        const char* what;
        Job job;
        std::uint8_t code; // of the requests counted
        int count;         // how many of them the job needs
    } cases[] = {
        {"names of the synchronisation", Job::Synchronisation, code::CM_MCS_READ_PRESET_NAME, 30},
        {"blocks of the synchronisation", Job::Synchronisation, code::CM_MCS_READ_CURRENT_BLOCK, 18},
        {"blocks of an upload", Job::Upload, code::CM_MCS_READ_PRESET_BLOCK, 2 * 18},
        {"blocks of a download", Job::Download, code::CM_MCS_DOWNLOAD, 2 * 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LFakeHidBus bus2;
        sim::LSimServer sim2;
        auto w = NewOfflineWindow(bus2);
        w->askForUploadFile = false;
        LUnitControl theirs(nullptr);
        theirs.SetGain(7, 33);
        sim2.Processor().SetImage(ImageToBytes(theirs.Image()));
        for (int p : {4, 9}) {
            LUnitControl preset(nullptr);
            preset.SetGain(3, std::uint16_t(200 + p));
            auto bytes = ImageToBytes(preset.Image());
            bytes[0] = 0xFF; // stored
            sim2.Processor().SetPreset(p, bytes);
        }
        const auto doubleEveryReply = [&] {
            for (int n = 1; n < 400; ++n)
                sim2.Processor().DuplicateReply(n);
        };
        if (c.job == Job::Synchronisation) {
            // From the first name on: a repeated preset list or current
            // preset would start the names again (a second read, no more).
            for (int n = 6; n < 400; ++n)
                sim2.Processor().DuplicateReply(n);
            ASSERT_NO_FATAL_FAILURE(ConnectAndSynchronise(*w, sim2));
            EXPECT_EQ(w->unitControl->GetGain(7), 33);
            EXPECT_TRUE(ModelHoldsTheProcessorsImage(*w, sim2));
        } else {
            ConnectOnline(*w, sim2);
            QSignalSpy finished(w.get(), &TfmMain::UploadFinished);
            if (c.job == Job::Upload)
                doubleEveryReply();
            ASSERT_TRUE(w->StartUpload());
            ASSERT_TRUE(PumpUntil([&] { return finished.count() == 1; }, 20000));
            const auto presetsRead = [&] {
                for (int p : {4, 9}) {
                    const auto theirPreset = sim2.Processor().Preset(p);
                    const auto& slot = w->unitControl->GetPresetSlot(p);
                    EXPECT_TRUE(std::equal(theirPreset.begin(), theirPreset.end(), slot.begin() + 1)) << p;
                }
            };
            presetsRead();
            if (c.job == Job::Download) {
                QTemporaryDir dir;
                const QString file = dir.filePath(QStringLiteral("device.unt"));
                ASSERT_TRUE(w->SaveDeviceFileAs(file));
                ASSERT_TRUE(PumpUntil([&] { return !w->netProc->IsBusy(); }));
                for (int p : {4, 9})
                    sim2.Processor().SetPreset(p, sim::LSimImage{});
                sim2.Processor().ClearReceived();
                doubleEveryReply();
                ASSERT_TRUE(w->DownloadDevice(file));
                ASSERT_TRUE(PumpUntil([&] { return sim2.Processor().CountReceived(code::CM_MCS_MCU_RESET) == 1; }, 20000));
                presetsRead(); // the processor has them back
            }
        }
        // A round trip held up for a second on a loaded machine may have the
        // transport or the chain watch ask once more; multiplied askings run
        // into the thousands.
        const std::size_t asked = sim2.Processor().CountReceived(c.code);
        EXPECT_GE(asked, std::size_t(c.count));
        EXPECT_LE(asked, std::size_t(c.count + 3));
        w.reset();
        sim2.Stop();
    }
}

// The strips' meters (stand-ins with the strips' names) and a window's
// meters follow the processor's levels while online; the limiter lights only
// where the compressor compresses.
TEST_F(MainWindowTest, MetersFollowTheLevelsWhileOnline)
{
    // The strips' own bars, or stand-ins with their names where the window
    // has none.
    std::map<QString, LLevelBar*> bars;
    auto addBar = [&](const QString& name) {
        auto* bar = LFindControl<LLevelBar>(window.get(), name);
        if (!bar) {
            bar = new LLevelBar(Qt::Vertical, window.get());
            bar->setObjectName(name);
        }
        bars[name] = bar;
    };
    for (const char* x : {"A", "B", "C", "D"})
        addBar(QStringLiteral("pbLevelIn") + QLatin1String(x));
    for (int n = 1; n <= 8; ++n) {
        addBar(QStringLiteral("pbLevelOut%1").arg(n));
        addBar(QStringLiteral("pbLimitOut%1").arg(n));
    }
    std::map<int, int> windowLevels, windowLimits;
    LWindowLists::Get().AddMeters([&](int ch, int db) { windowLevels[ch] = db; },
                                  [&](int ch, int value) { windowLimits[ch] = value; });

    LCompParams comp = window->unitControl->GetCompParams(6); // output 3
    comp.ratio = 5;
    window->unitControl->SetCompParams(6, comp);
    server.Processor().SetImage(ImageToBytes(window->unitControl->Image()));
    sim::LSimLevels levels{};
    const std::int8_t dbs[12] = {-55, -54, -28, 0, -55, -54, -28, -2, -3, 0, -60, -10};
    std::copy(std::begin(dbs), std::end(dbs), levels.begin());
    server.Processor().SetLevels(levels);
    server.Processor().SetLimiterBits(0xFF); // every limiter reported active

    ConnectOnline(*window, server);
    ASSERT_TRUE(window->tmInLevelDet->Enabled());
    ASSERT_TRUE(PumpUntil([&] { return bars["pbLevelOut4"]->Position() == 100; }));
    const int want[12] = {0, 1, 51, 100, 0, 0, 50, 100, 98, 100, 0, 84};
    const char* names[12] = {"pbLevelInA", "pbLevelInB", "pbLevelInC", "pbLevelInD",
                             "pbLevelOut1", "pbLevelOut2", "pbLevelOut3", "pbLevelOut4",
                             "pbLevelOut5", "pbLevelOut6", "pbLevelOut7", "pbLevelOut8"};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(bars[QString::fromLatin1(names[i])]->Position(), want[i]) << names[i];
        EXPECT_EQ(windowLevels[i], dbs[i]) << i;
    }
    for (int n = 1; n <= 8; ++n) {
        const int lit = n == 3 ? 100 : 0; // only output 3 compresses
        EXPECT_EQ(bars[QStringLiteral("pbLimitOut%1").arg(n)]->Position(), lit) << n;
        EXPECT_EQ(windowLimits[n + 3], lit) << n;
    }

    window->ResetMeters();
    for (const auto& [name, bar] : bars)
        EXPECT_EQ(bar->Position(), 0) << qPrintable(name);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(windowLevels[i], -55);
}

// Upload the whole processor into a device settings file, spoil the
// processor's presets, download the file back: the processor holds its
// presets, names, flags and system block again, byte for byte.
TEST_F(MainWindowTest, UploadThenDownloadGivesTheProcessorItsPresetsBack)
{
    for (int p : {3, 7}) {
        LUnitControl preset(nullptr);
        preset.SetGain(5, std::uint16_t(50 + p));
        auto bytes = ImageToBytes(preset.Image());
        bytes[0] = 0xFF;
        const std::string name = "Preset " + std::to_string(p);
        std::copy(name.begin(), name.end(), bytes.begin() + 2);
        server.Processor().SetPreset(p, bytes);
    }
    sim::LSimSystemBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(0xA0 + i);
    server.Processor().SetSystemBlock(block);
    std::array<sim::LSimImage, 31> before{};
    for (int p = 1; p <= 30; ++p)
        before[std::size_t(p)] = server.Processor().Preset(p);

    ConnectOnline(*window, server);
    QSignalSpy finished(window.get(), &TfmMain::UploadFinished);
    window->UploadClick();
    ASSERT_TRUE(PumpUntil([&] { return finished.count() == 1; }));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("whole"));
    ASSERT_TRUE(window->SaveDeviceFileAs(file));
    EXPECT_EQ(QFileInfo(file + QStringLiteral(".unt")).size(), 26675);

    // Spoil the processor, then write the file back.
    for (int p : {3, 7}) {
        server.Processor().SetPreset(p, sim::LSimImage{});
        server.Processor().SetPresetStored(p, false);
    }
    server.Processor().SetSystemBlock(sim::LSimSystemBlock{});
    ASSERT_TRUE(PumpUntil([&] { return !window->netProc->IsBusy(); }));
    server.Processor().ClearReceived();
    ASSERT_TRUE(window->DownloadDevice(file + QStringLiteral(".unt")));
    ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_MCU_RESET) == 1; }));
    std::vector<std::pair<int, int>> want = {{code::CM_MCS_DOWNLOAD_START, -1}, {code::CM_MCS_WRITE_EEPROM, 1}};
    for (int preset = 0; preset < 2; ++preset) // presets 3 and 7
        for (int b = 0; b < 18; ++b)
            want.emplace_back(code::CM_MCS_DOWNLOAD, b);
    want.emplace_back(code::CM_MCS_MCU_RESET, -1);
    EXPECT_EQ(Sent(server), want); // 3 + 18 n frames
    // Every block of a preset carries its index (slot number - 1).
    std::vector<int> indexes;
    for (const auto& r : server.Processor().Received())
        if (r.code == code::CM_MCS_DOWNLOAD)
            indexes.push_back(r.payload.at(1));
    std::vector<int> wantIndexes(18, 2);
    wantIndexes.insert(wantIndexes.end(), 18, 6);
    EXPECT_EQ(indexes, wantIndexes);
    for (int p = 1; p <= 30; ++p)
        EXPECT_EQ(server.Processor().Preset(p), before[std::size_t(p)]) << p;
    // The system block goes back from its byte 1 on (address 1, 18 bytes).
    const auto restored = server.Processor().SystemBlock();
    EXPECT_TRUE(std::equal(block.begin() + 1, block.end(), restored.begin() + 1));
    // The processor restarts: the link ends 300 ms later.
    ASSERT_TRUE(PumpUntil([&] { return window->netProc == nullptr; }));
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(MainWindowTest, BrokenDeviceFilesAreRefusedBeforeAnythingIsSent)
{
    ConnectOnline(*window, server);
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"short", QByteArray(26614, 0x64).prepend("***QK715V010****")},
        {"magic", QByteArray(26675 - 16, 0x64).prepend("***QK715V011****")},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".unt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes.left(c.name == std::string("short") ? 26614 : c.bytes.size()));
        f.close();
        server.Processor().ClearReceived();
        QTimer::singleShot(50, [] {
            if (fmInformation && fmInformation->isVisible())
                fmInformation->Close();
        });
        EXPECT_FALSE(window->DownloadDevice(path));
        PumpFor(50);
        EXPECT_TRUE(Sent(server).empty());
        EXPECT_EQ(window->jobStep, JOB_IDLE);
    }
}

// Save the current settings offline, open the file while connected: the
// processor's image then holds the file's bytes 2..875.
TEST_F(MainWindowTest, ACurrentSettingsFileSavedOfflineOpensOnline)
{
    window->unitControl->SetGain(9, 77);
    window->unitControl->SetDelay(1, 300);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show"));
    ASSERT_TRUE(window->SavePresetFileAs(path));
    QFile saved(path + QStringLiteral(".prs"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray file = saved.readAll();
    ASSERT_EQ(file.size(), 892);

    ConnectOnline(*window, server); // the processor's own settings replace the model's
    ASSERT_NE(window->unitControl->GetGain(9), 77);
    ASSERT_TRUE(window->OpenPresetFile(path + QStringLiteral(".prs")));
    ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_SYNC) >= 1; }));
    ASSERT_TRUE(PumpUntil([&] { return !window->netProc->IsBusy(); }, 10000));
    const auto image = server.Processor().Image();
    for (int i = 2; i <= 875; ++i)
        ASSERT_EQ(image[std::size_t(i)], std::uint8_t(file[16 + i - 2])) << "image byte " << i;
    EXPECT_EQ(window->unitControl->GetGain(9), 77);
    EXPECT_FALSE(window->sendingFile);
}

// A settings file with a value out of range is refused with the window's
// message before anything reaches the model or the processor.
TEST_F(MainWindowTest, FilesWithAValueOutOfRangeAreRefusedBeforeAnythingIsSent)
{
    ConnectOnline(*window, server);
    TfmInformation info(*window);
    fmInformation = &info;
    struct Reset {
        ~Reset() { fmInformation = nullptr; }
    } reset;
    QStringList shown;
    auto closeSoon = [&] {
        QTimer::singleShot(50, [&] {
            if (info.isVisible()) {
                shown << info.lbMessage->text();
                info.Close();
            }
        });
    };
    auto write = [](const QString& path, const LBytes& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    };
    QTemporaryDir dir;
    const LImageBytes modelBefore = ImageToBytes(window->unitControl->Image());
    const sim::LSimImage processorBefore = server.Processor().Image();

    // The processor's own settings with output 3 at 401 (+12.1 dB).
    LParamImage image = window->unitControl->Image();
    image.outputs[2].gain = 401;
    const QString prs = dir.filePath(QStringLiteral("loud.prs"));
    write(prs, BuildPresetFile(image));
    closeSoon();
    EXPECT_FALSE(window->OpenPresetFile(prs));
    PumpFor(100);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Open File Error !!")});
    EXPECT_TRUE(Sent(server).empty());
    EXPECT_EQ(ImageToBytes(window->unitControl->Image()), modelBefore);
    EXPECT_FALSE(window->sendingFile);

    // A device settings file whose stored preset 4 holds a PEQ type past
    // the last (6, allpass 2).
    LUnitControl uploaded(nullptr);
    std::vector<std::uint8_t> flags(30, 0);
    flags[3] = 0xFF;
    ASSERT_TRUE(uploaded.SetPresetValidFlags(flags));
    LParamImage preset = LUnitControl(nullptr).Image();
    preset.storedFlag = 0xFF;
    preset.outputs[0].peq[3].type = 7;
    const LImageBytes presetBytes = ImageToBytes(preset);
    for (int b = 0; b < 18; ++b) {
        LBytes block{std::uint8_t(b)};
        block.insert(block.end(), presetBytes.begin() + 50 * b, presetBytes.begin() + std::min(50 * b + 50, 886));
        ASSERT_TRUE(uploaded.ReceivePresetBlock(4, block));
    }
    const QString unt = dir.filePath(QStringLiteral("routing.unt"));
    write(unt, BuildDeviceFile(uploaded));
    closeSoon();
    EXPECT_FALSE(window->DownloadDevice(unt));
    PumpFor(100);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Open File Error !!"), QStringLiteral("Download File Error !!")}));
    EXPECT_TRUE(Sent(server).empty());
    EXPECT_EQ(window->jobStep, JOB_IDLE);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(server.Processor().Image(), processorBefore);
}

// A processor may hold a polarity of 5 and link, routing, mute and
// band-bypass words with bits that name no channel or band. Its current
// settings saved into a current-settings file open again; its presets
// uploaded into a device settings file download back, byte for byte.
TEST_F(MainWindowTest, SettingsAProcessorHandsOverSaveIntoFilesThatOpenAgain)
{
    LParamImage theirs = LUnitControl(nullptr).Image();
    theirs.inputs[0].polarity = 5;
    theirs.outputs[2].polarity = 0x0100;
    theirs.inputs[1].linkMask = 0x0102; // its own bit and bit 8
    theirs.outputs[0].linkMask = 0x0101;
    theirs.outputs[1].matrixMask = 0x0102;
    theirs.inputMute = 0x0011; // input A and a bit past input D
    theirs.outputMute = 0x0100;
    theirs.bandBypass[3] = 0x0021;
    theirs.bandBypass[11] = 0x8001;
    const LImageBytes current = ImageToBytes(theirs);
    sim::LSimImage image;
    std::copy(current.begin(), current.end(), image.begin());
    server.Processor().SetImage(image);
    image[0] = 0xFF;
    server.Processor().SetPreset(3, image);
    ConnectOnline(*window, server);
    ASSERT_EQ(ImageToBytes(window->unitControl->Image()), current);
    EXPECT_TRUE(window->unitControl->GetPolarity(0));

    QTemporaryDir dir;
    const QString prs = dir.filePath(QStringLiteral("handed"));
    ASSERT_TRUE(window->SavePresetFileAs(prs));
    server.Processor().ClearReceived();
    ASSERT_TRUE(window->OpenPresetFile(prs + QStringLiteral(".prs")));
    ASSERT_TRUE(PumpUntil([&] { return Received(code::CM_MCS_SYNC) >= 2; }, 20000));
    ASSERT_TRUE(PumpUntil([&] { return !window->netProc->IsBusy(); }, 10000));
    EXPECT_EQ(ImageToBytes(window->unitControl->Image()), current);
    // A polarity travels as inverted or not.
    EXPECT_EQ(server.Processor().Image()[16 + 54], 1);
    EXPECT_EQ(server.Processor().Image()[256 + 2 * 74 + 68], 1);

    QSignalSpy finished(window.get(), &TfmMain::UploadFinished);
    window->UploadClick();
    ASSERT_TRUE(PumpUntil([&] { return finished.count() == 1; }));
    const QString unt = dir.filePath(QStringLiteral("whole"));
    ASSERT_TRUE(window->SaveDeviceFileAs(unt));
    server.Processor().SetPreset(3, sim::LSimImage{});
    ASSERT_TRUE(PumpUntil([&] { return !window->netProc->IsBusy(); }));
    server.Processor().ClearReceived();
    ASSERT_TRUE(window->DownloadDevice(unt + QStringLiteral(".unt")));
    ASSERT_TRUE(PumpUntil([&] { return Received(code::CM_MCS_MCU_RESET) == 1; }));
    EXPECT_EQ(server.Processor().Preset(3), image);
}

// Files of any settings in range opened online, on a processor whose link
// groups are not the file's: the processor ends with the model's image as it
// travels (AsSentTo), In A's mute sent again after the load included.
TEST_F(MainWindowTest, AnyFileInRangeOpenedOnlineLeavesModelAndProcessorAlike)
{
    std::mt19937 rng(20261213);
    // The processor's own settings, with link groups of their own; the test
    // signal and EQ-bypass words as a processor holds them.
    LImageBytes start = files_test::RandomFittedImage(rng);
    std::fill(start.begin() + 876, start.end(), 0);
    sim::LSimImage simStart;
    std::copy(start.begin(), start.end(), simStart.begin());
    server.Processor().SetImage(simStart);
    ConnectOnline(*window, server);

    QTemporaryDir dir;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        LParamImage file = ImageFromBytes(files_test::RandomFittedImage(rng));
        if (round == 0) {
            // Outputs 1..8 one group led by output 1, outputs 1..5 muted.
            file.outputs[0].linkMask = 0xFF;
            for (int o = 1; o < 8; ++o)
                file.outputs[std::size_t(o)].linkMask = 0;
            file.outputMute = 0x1F;
        }
        const QString path = dir.filePath(QStringLiteral("random%1.prs").arg(round));
        {
            const LBytes bytes = BuildPresetFile(file);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        }
        server.Processor().ClearReceived();
        const sim::LSimImage processorBefore = server.Processor().Image();
        ASSERT_TRUE(window->OpenPresetFile(path));
        ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_SYNC) >= 2; }, 20000));
        // In A's mute goes out once more 10 ms after the load.
        ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_MUTE) >= 13; }, 5000));
        ASSERT_TRUE(PumpUntil([&] { return !window->netProc->IsBusy(); }, 10000));
        EXPECT_FALSE(window->sendingFile);

        const sim::LSimImage theirs = server.Processor().Image();
        LImageBytes before;
        std::copy(processorBefore.begin(), processorBefore.end(), before.begin());
        const LImageBytes kept = files_test::AsSentTo(before, ImageToBytes(window->unitControl->Image()));
        for (std::size_t i = 2; i < 886; ++i)
            ASSERT_EQ(theirs[i], kept[i]) << "image byte " << i;
        EXPECT_EQ(window->unitControl->Image().outputMute, file.outputMute);
    }
}

// The frames of a connect and synchronisation, in order.
std::vector<std::pair<int, int>> HandshakeFrames()
{
    std::vector<std::pair<int, int>> want = {{code::CM_MCS_CONNECT, -1},
                                             {code::CM_MCS_IDENTIFY, -1},
                                             {code::CM_MCS_LOCK_STATUS, -1},
                                             {code::CM_MCS_GET_PRESET_LIST, -1},
                                             {code::CM_MCS_GET_CURRENT_PRESET, -1}};
    for (int i = 0; i < 30; ++i)
        want.emplace_back(code::CM_MCS_READ_PRESET_NAME, i);
    for (int b = 0; b < 18; ++b)
        want.emplace_back(code::CM_MCS_READ_CURRENT_BLOCK, b);
    want.emplace_back(code::CM_MCS_KEEP_ALIVE, -1);
    return want;
}

// The whole handshake over each transport: serial over the simulator's
// pseudo-terminal, USB over the in-process HID bus, the network over TCP.
// The USB connect try waits 100 ms for its answer and sends the connect
// frame up to three times more: a process held up that long sees a resend,
// and only of that frame.
TEST_F(MainWindowTest, TheHandshakeRunsOverEveryTransport)
{
    enum class Kind { Serial, Usb, Net };
    for (const Kind kind : {Kind::Serial, Kind::Usb, Kind::Net}) {
        SCOPED_TRACE(int(kind));
        LFakeHidBus bus2;
        sim::LSimServer sim2;
        auto w = NewOfflineWindow(bus2);
        const HeldLinkTimeout timeout(*w);
        LUnitControl theirs(nullptr);
        theirs.SetGain(int(kind) + 4, 200);
        sim2.Processor().SetImage(ImageToBytes(theirs.Image()));
        sim2.Processor().SetPresetStored(4, true);
        sim2.Processor().SetCurrentPreset(4);
        switch (kind) {
        case Kind::Serial:
            w->portName = QString::fromStdString(sim2.StartPty());
            w->ConnectCom();
            break;
        case Kind::Usb:
            ASSERT_FALSE(sim2.StartHid(bus2).empty());
            w->HidCtl->PollDevices();
            ASSERT_TRUE(PumpUntil([&] { return w->hidDevice != nullptr; }));
            w->ConnectUsb();
            break;
        case Kind::Net:
            w->devicePort = sim2.StartTcp(0);
            w->ConnectNet();
            break;
        }
        // The connect try's wait for its answer, then held long too: a
        // process held up past the USB try's four waits would end the try.
        EXPECT_EQ(w->GetTimeoutOfOpenLink(), kind == Kind::Usb ? 100 : kind == Kind::Serial ? 1000 : 4000);
        w->SetLinkTimeout(HeldLinkTimeout::kHeldMs);
        ASSERT_TRUE(PumpUntil([&] { return sim2.Processor().CountReceived(code::CM_MCS_KEEP_ALIVE) > 0; }, 10000));
        PumpFor(50);
        EXPECT_TRUE(w->online);
        std::size_t connectCopies = 0;
        EXPECT_EQ(SentWithResendsOf(sim2, code::CM_MCS_CONNECT, connectCopies), HandshakeFrames());
        EXPECT_LE(connectCopies, kind == Kind::Usb ? 1u + 3u : 1u);
        EXPECT_EQ(w->currentPreset, 4);
        EXPECT_TRUE(w->unitControl->IsPresetValid(3));
        EXPECT_TRUE(ModelHoldsTheProcessorsImage(*w, sim2));
        EXPECT_EQ(w->unitControl->GetGain(int(kind) + 4), 200);
        EXPECT_EQ(timeout.setAtIdentify, kind == Kind::Usb ? 5000 : 1000);
        EXPECT_EQ(timeout.atLastBlock, HeldLinkTimeout::kHeldMs);
        w.reset();
        sim2.Stop();
    }
}

// A reply lost during the synchronisation is asked for again; the
// synchronisation then ends as usual.
TEST_F(MainWindowTest, ALostReplyDuringTheSynchronisationIsResent)
{
    server.Processor().DropReply(12); // a name reply
    ConnectOnline(*window, server);
    EXPECT_TRUE(window->online);
    EXPECT_EQ(server.Processor().CountReceived(code::CM_MCS_READ_PRESET_NAME), 0u); // cleared after the sync
}

// A reply that comes twice, and then the answer to the next request lost:
// the transport took the repeat for that answer, so it sends nothing again;
// the chain watch asks again for what the reads still wait for once the
// link stands idle, and they end.
TEST_F(MainWindowTest, ARepeatedReplyFollowedByALostOneDoesNotStallTheReads)
{
    const struct {
        const char* what;
        int repeated; // replies counted from the connect command's answer
    } cases[] = {
        {"preset names", 12},
        {"image blocks", 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LFakeHidBus bus2;
        sim::LSimServer sim2;
        auto w = NewOfflineWindow(bus2);
        LUnitControl theirs(nullptr);
        theirs.SetGain(7, 33);
        sim2.Processor().SetImage(ImageToBytes(theirs.Image()));
        sim2.Processor().DuplicateReply(c.repeated);
        sim2.Processor().DropReply(c.repeated + 1);
        ASSERT_NO_FATAL_FAILURE(ConnectAndSynchronise(*w, sim2));
        EXPECT_EQ(w->unitControl->GetGain(7), 33);
        EXPECT_TRUE(ModelHoldsTheProcessorsImage(*w, sim2));
        w.reset();
        sim2.Stop();
    }

    // The same in the blocks of an upload.
    sim::LSimImage preset = sim::LSimProcessor::Factory();
    preset[0] = 0xFF;
    preset[300] = 0x5A;
    server.Processor().SetPreset(3, preset);
    ConnectOnline(*window, server);
    QSignalSpy finished(window.get(), &TfmMain::UploadFinished);
    server.Processor().DuplicateReply(8);
    server.Processor().DropReply(9);
    ASSERT_TRUE(window->StartUpload());
    ASSERT_TRUE(PumpUntil([&] { return finished.count() == 1; }, 20000));
    const auto& slot = window->unitControl->GetPresetSlot(3);
    EXPECT_TRUE(std::equal(preset.begin(), preset.end(), slot.begin() + 1));
}

// The processor stops answering in the middle of the synchronisation: the
// link ends, the model keeps the image it had, the window is usable.
TEST_F(MainWindowTest, AProcessorFallingSilentMidSynchronisationEndsTheLinkCleanly)
{
    LeftConnectDialog left(*window);
    const LImageBytes before = ImageToBytes(window->unitControl->Image());
    LUnitControl theirs(nullptr);
    theirs.SetGain(6, 11);
    server.Processor().SetImage(ImageToBytes(theirs.Image()));
    // Slow answers: the rest of the read takes the processor 400 ms, and
    // the silence comes mid-read even when this thread is kept waiting
    // meanwhile on a busy machine.
    server.Processor().SetReplyDelay(std::chrono::milliseconds(30));
    window->portName = QString::fromStdString(server.StartPty());
    window->ConnectCom();
    ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_READ_CURRENT_BLOCK) >= 5; }, 20000));
    server.Processor().SetSilent(true);
    ASSERT_LT(server.Processor().CountReceived(code::CM_MCS_READ_CURRENT_BLOCK), 18u) << "the read was over";
    ASSERT_TRUE(PumpUntil([&] { return !window->connected && left.shown; }, 20000));
    EXPECT_EQ(window->commProc.get(), nullptr);
    EXPECT_EQ(ImageToBytes(window->unitControl->Image()), before);
    EXPECT_EQ(window->jobStep, JOB_IDLE);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->rzbMenuLink->isEnabled());
}

// A processor that answers and then closes the connection: the answer is
// still taken, then the link ends by the close (no reply timeout can pass
// meanwhile).
TEST_F(MainWindowTest, AReplyBeforeTheCloseIsTakenThenTheLinkEnds)
{
    LeftConnectDialog left(*window);
    // No level poll is resent: the second answer of one could come as the
    // first reply counted below, and have the processor close after it.
    const HeldLinkTimeout timeout(*window);
    ConnectOnline(*window, server);
    window->StopMeters();
    ASSERT_TRUE(PumpUntil([&] { return !window->netProc->IsBusy(); }));
    window->SetLinkTimeout(600000);
    QSignalSpy replies(window.get(), &TfmMain::ReplyDispatched);
    server.Processor().CloseAfterReply(1);
    window->SendCommand(CM_MCS_GAIN(1, 4, 100), true, kFramed); // answered, then the peer closes
    window->SendCommand(CM_MCS_GAIN(1, 5, 100), true, kFramed); // never answered
    ASSERT_TRUE(PumpUntil([&] { return !window->connected && left.shown; }, 10000));
    ASSERT_EQ(replies.count(), 1);
    EXPECT_EQ(replies[0][0].value<LCmd>().GetCode(), code::CM_MCS_ACK);
    EXPECT_EQ(window->netProc.get(), nullptr);
    EXPECT_FALSE(window->online);
}

// Name replies that were not asked for (an index of 30 or more, a repeat)
// write nothing and ask for nothing.
TEST_F(MainWindowTest, UnaskedPresetNameRepliesAreIgnored)
{
    std::vector<int> shown;
    LWindowLists::Get().SetPresetNameSink([&](int preset, const std::string&) { shown.push_back(preset); });
    auto nameReply = [](std::uint8_t index) {
        const std::string name = "Unasked name  ";
        const std::size_t payload = 1 + name.size();
        LBytes f(6 + payload + 3, 0);
        f[0] = 0x10;
        f[1] = 0x02;
        f[2] = 0x01; // the processor's device ID
        f[4] = std::uint8_t(payload + 1);
        f[5] = code::CM_MCS_READ_PRESET_NAME;
        f[6] = index;
        std::copy(name.begin(), name.end(), f.begin() + 7);
        f[6 + payload] = 0x10;
        f[7 + payload] = 0x03;
        return f;
    };
    LLinkOwner& owner = *window;
    for (std::uint8_t index : {std::uint8_t(30), std::uint8_t(31), std::uint8_t(255), std::uint8_t(0), std::uint8_t(29)})
        owner.OnDeviceFrame(nameReply(index), 0);
    EXPECT_TRUE(shown.empty());
}

// The link lost in the middle of an upload or a download: the job ends, the
// window is usable again, and no file is written.
TEST_F(MainWindowTest, ALinkLostDuringATransferEndsItCleanly)
{
    for (const bool upload : {true, false}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        LFakeHidBus bus2;
        sim::LSimServer sim2;
        auto w = NewOfflineWindow(bus2);
        w->askForUploadFile = false;
        LeftConnectDialog left(*w);
        for (int p = 1; p <= 4; ++p) {
            sim::LSimImage image = sim::LSimProcessor::Factory();
            image[0] = 0xFF;
            sim2.Processor().SetPreset(p, image);
        }
        w->portName = QString::fromStdString(sim2.StartPty());
        w->ConnectCom();
        // The transfer starts once the synchronisation is over (a heartbeat's
        // keep-alive can come before).
        ASSERT_TRUE(PumpUntil([&] { return SynchronisationClosed(sim2); }));
        ASSERT_TRUE(PumpUntil([&] { return !w->commProc->IsBusy(); }));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("device.unt"));
        QSignalSpy uploadFinished(w.get(), &TfmMain::UploadFinished);
        // The processor falls silent twenty-odd replies into the transfer,
        // far from its end (the upload reads 4 x 19 replies, the download
        // writes 72 blocks and more), however fast the transfer runs.
        constexpr int kRepliesBeforeTheCut = 22;
        std::uint64_t cut = 0;
        auto cutAfterTheNextReplies = [&] { cut = sim2.Processor().SilentAfterReply(kRepliesBeforeTheCut); };
        if (upload) {
            cutAfterTheNextReplies();
            ASSERT_TRUE(w->StartUpload());
        } else {
            // A file to download: the upload of a healthy processor.
            QSignalSpy finished(w.get(), &TfmMain::UploadFinished);
            ASSERT_TRUE(w->StartUpload());
            ASSERT_TRUE(PumpUntil([&] { return finished.count() == 1; }));
            ASSERT_TRUE(w->SaveDeviceFileAs(file));
            ASSERT_TRUE(PumpUntil([&] { return !w->commProc->IsBusy(); }));
            sim2.Processor().ClearReceived();
            cutAfterTheNextReplies();
            ASSERT_TRUE(w->DownloadDevice(file));
        }
        ASSERT_TRUE(PumpUntil([&] { return sim2.Processor().ReplyCount() >= cut; }));
        const std::uint8_t blockCode = upload ? code::CM_MCS_READ_PRESET_BLOCK : code::CM_MCS_DOWNLOAD;
        EXPECT_GE(sim2.Processor().CountReceived(blockCode), 10u); // the transfer ran
        w->SetLinkTimeout(100); // the link ends soon (an acknowledgement on its way may set its own)
        ASSERT_TRUE(PumpUntil([&] { return !w->connected && left.shown; }, 60000));
        EXPECT_EQ(w->jobStep, JOB_IDLE);
        EXPECT_FALSE(w->sendingFile);
        EXPECT_TRUE(w->isEnabled());
        // The upload's end (the step that saves what was read) would come
        // now: an upload the link cut short never reaches it.
        PumpFor(400);
        if (upload) {
            EXPECT_EQ(uploadFinished.count(), 0);
        }
        w.reset();
        sim2.Stop();
    }
}

TEST_F(MainWindowTest, ACurrentSettingsFileOfWrongSizeOrMagicChangesNothing)
{
    QTemporaryDir dir;
    QByteArray good(892, 0);
    good.replace(0, 16, "***QK715V010****");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"891", good.left(891)},
        {"893", good + QByteArray(1, 0)},
        {"magic case", QByteArray(good).replace(3, 1, "q")},
        {"empty", QByteArray()},
    };
    const LImageBytes before = ImageToBytes(window->unitControl->Image());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".prs"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        EXPECT_FALSE(window->OpenPresetFile(path));
        EXPECT_EQ(ImageToBytes(window->unitControl->Image()), before);
    }
}

// Going offline by the online button sends the disconnect at once
// (appended, so no other frame can replace it) and ends the link 300 ms
// later.
TEST_F(MainWindowTest, TheOnlineButtonDisconnectsAndEndsTheLinkLater)
{
    LeftConnectDialog left(*window);
    ConnectOnline(*window, server);
    ASSERT_TRUE(window->online);
    const auto clicked = std::chrono::steady_clock::now();
    window->rzbMenuLinkClick();
    EXPECT_FALSE(window->rzbMenuLink->isEnabled());
    EXPECT_NE(window->netProc.get(), nullptr);
    // The link ends 300 ms later (a timer is never early; a busy machine may
    // run it late), and the disconnect went out before it, once: it is the
    // link's last frame, which awaits no answer and so is never sent again.
    ASSERT_TRUE(PumpUntil([&] { return window->netProc == nullptr; }, 10000));
    EXPECT_GE(std::chrono::steady_clock::now() - clicked, std::chrono::milliseconds(300));
    ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_DISCONNECT) >= 1; }));
    PumpFor(200); // what the closed link wrote has arrived
    EXPECT_EQ(server.Processor().CountReceived(code::CM_MCS_DISCONNECT), 1u);
    EXPECT_FALSE(window->online);
    EXPECT_TRUE(window->rzbMenuLink->isEnabled());
}

// Exiting while online: the exit dialog's disconnect reaches the processor
// before the link closes, even with a level poll on its way.
TEST_F(MainWindowTest, TheDisconnectOfTheExitReachesTheProcessor)
{
    ConnectOnline(*window, server);
    server.Processor().SetReplyDelay(std::chrono::milliseconds(30)); // a poll is usually awaited
    PumpFor(320);
    window->SendCommand(CM_MCS_CMD(1, code::CM_MCS_DISCONNECT), true, kFramed);
    window->SetExitConfirmed(true);
    window->show();
    const long long bound = window->CloseFlushBoundMs();
    EXPECT_GE(bound, window->GetTimeoutOfOpenLink() + TfmMain::kCloseFlushMs) << "the bound covers no resend";
    const auto closing = std::chrono::steady_clock::now();
    const auto queuedBefore = testtimes::ThreadRunQueueWait();
    EXPECT_TRUE(window->Close());
    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    const long long closeMs = ms(std::chrono::steady_clock::now() - closing);
    const long long queuedMs = ms(testtimes::ThreadRunQueueWait() - queuedBefore);
    EXPECT_EQ(window->netProc.get(), nullptr);
    // The link is closed: whatever arrives now was written before it ended.
    const bool arrived = PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_DISCONNECT) >= 1; });
    // The close waits a bounded time for the last frames, so that a silent
    // link cannot hold the exit. A machine so busy that the poll's answer is
    // not taken and the disconnect written within it closes the link with
    // the disconnect unsent; that close ran out its bound while this thread
    // waited for a processor a good part of it. A close that lost the
    // disconnect otherwise is a fault (on a machine that is not busy, any
    // close that loses it).
    const bool heldUp = closeMs >= bound && queuedMs >= bound / 4;
    RecordProperty("close_ms", std::to_string(closeMs));
    RecordProperty("close_queued_ms", std::to_string(queuedMs));
    EXPECT_TRUE(arrived || heldUp) << "the close took " << closeMs << " ms, " << queuedMs
                                   << " ms of them waiting for a processor, and left the disconnect unsent";
}

// Identify texts: accepted only when the first ten characters are the
// product and version; otherwise the type or version message, and the link
// ends.
TEST_F(MainWindowTest, TheIdentifyTextDecidesWhetherTheDeviceIsAccepted)
{
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"QK715 V010", true},
        {"QK715 V010 build 7", true},
        {"QK715 V011", false},
        {"QK71", false},
        {"XK715 V010", false},
    };
    const quint16 port = server.StartTcp(0);
    window->devicePort = port;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        server.Processor().SetIdentifyText(c.text);
        server.Processor().ClearReceived();
        window->ConnectNet();
        ASSERT_TRUE(PumpUntil([&] {
            return server.Processor().CountReceived(code::CM_MCS_LOCK_STATUS) > 0 ||
                   server.Processor().CountReceived(code::CM_MCS_DISCONNECT) > 0;
        }));
        EXPECT_EQ(window->online, c.accepted);
        EXPECT_EQ(server.Processor().CountReceived(code::CM_MCS_DISCONNECT) > 0, !c.accepted);
        window->Disconnect();
        window->online = false;
    }
}

// A read of five bytes or fewer asks for the last frame again, but only
// while that frame still awaits its reply on the open connection.
TEST_F(MainWindowTest, AShortReadRepeatsOnlyAFrameThatAwaitsItsReply)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    window->devicePort = peer.serverPort();
    window->ConnectClientSocket();
    ASSERT_TRUE(PumpUntil([&] { return peer.hasPendingConnections(); }));
    QTcpSocket* far = peer.nextPendingConnection();
    ASSERT_TRUE(window->OpenNetTransport());
    window->netProc->SetTimeout(5000);

    QByteArray got;
    auto readFrames = [&](int bytes) {
        return PumpUntil([&] {
            got += far->readAll();
            return got.size() >= bytes;
        });
    };
    const LBytes frame = CM_MCS_CMD(1, code::CM_MCS_KEEP_ALIVE).Serialize();
    window->SendCommand(CM_MCS_CMD(1, code::CM_MCS_KEEP_ALIVE), true, kFramed);
    ASSERT_TRUE(readFrames(int(frame.size())));
    far->write("\x01\x02\x03", 3); // short read while the reply is awaited
    ASSERT_TRUE(readFrames(int(2 * frame.size())));
    EXPECT_EQ(got.mid(int(frame.size())), QByteArray(reinterpret_cast<const char*>(frame.data()), int(frame.size())));

    // The reply ends the frame; a later short read repeats nothing.
    const LBytes ack = {0x10, 0x02, 0x01, 0x00, 0x01, code::CM_MCS_ACK, 0x10, 0x03, 0x00};
    far->write(reinterpret_cast<const char*>(ack.data()), qint64(ack.size()));
    ASSERT_TRUE(PumpUntil([&] { return !window->netProc->IsBusy(); }));
    far->write("\x01\x02", 2);
    PumpFor(150);
    got += far->readAll();
    EXPECT_EQ(got.size(), int(2 * frame.size()));
}

TEST_F(MainWindowTest, AMissingReplyWhileConnectedEndsTheConnection)
{
    LeftConnectDialog left(*window);
    TfmNetwork& network = left.dialog;
    ConnectOnline(*window, server);
    ASSERT_TRUE(network.IsDeviceFound());
    server.Processor().SetSilent(true);
    window->SetLinkTimeout(10);
    window->SetLinkRetries(0);
    window->SendCommand(CM_MCS_CMD(1, code::CM_MCS_KEEP_ALIVE), true, kFramed);
    ASSERT_TRUE(PumpUntil([&] { return !window->connected && left.shown; }));
    EXPECT_EQ(window->netProc.get(), nullptr);
    EXPECT_FALSE(window->online);
    EXPECT_TRUE(window->rzbMenuLink->isEnabled());
    EXPECT_EQ(window->lbLinkPort->text(), QString());
}

TEST_F(MainWindowTest, AnEventOfAClosedTransportIsIgnored)
{
    LeftConnectDialog left(*window);
    TfmNetwork& network = left.dialog;
    ConnectOnline(*window, server);
    server.Processor().SetSilent(true);
    window->SetLinkTimeout(5);
    window->SetLinkRetries(0);
    window->SendCommand(CM_MCS_CMD(1, code::CM_MCS_KEEP_ALIVE), true, kFramed);
    // The report is posted meanwhile (200 timeouts; the transport's thread
    // may start late on a busy machine).
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    window->CloseTransport();
    PumpFor(100);
    EXPECT_TRUE(window->connected); // the report of the closed link changed nothing
    EXPECT_FALSE(network.isVisible());
}

TEST_F(MainWindowTest, ClosingNeedsTheExitConfirmation)
{
    const quint16 port = server.StartTcp(0);
    window->devicePort = port;
    window->ConnectClientSocket();
    ASSERT_TRUE(window->ClientSocket->waitForConnected(2000));
    ASSERT_TRUE(window->OpenNetTransport());
    window->show();
    EXPECT_FALSE(window->Close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->netProc.get(), nullptr); // untouched

    window->SetExitConfirmed(true);
    EXPECT_TRUE(window->Close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->netProc.get(), nullptr);
}

TEST_F(MainWindowTest, TheLanguageMenuSwitchesTheTextsAndBack)
{
    auto* chinese = LFindControl<QAction>(window.get(), QStringLiteral("ChineseSimplified"));
    auto* english = LFindControl<QAction>(window.get(), QStringLiteral("English"));
    ASSERT_TRUE(chinese && english);
    const QString fileEnglish = ItemText(*window, "File");
    chinese->trigger();
    EXPECT_EQ(window->language, QStringLiteral("ChineseGB"));
    EXPECT_NE(ItemText(*window, "File"), fileEnglish);
    EXPECT_EQ(ItemText(*window, "File"), window->LookupText(QStringLiteral("SID_FILE")));
    EXPECT_TRUE(chinese->isChecked());
    EXPECT_FALSE(english->isChecked());
    chinese->trigger(); // the chosen item stays chosen
    EXPECT_TRUE(chinese->isChecked());
    english->trigger();
    EXPECT_EQ(ItemText(*window, "File"), fileEnglish);
    EXPECT_TRUE(english->isChecked());
}

// The windows of the application, created once for the tests below.
class StartupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static LFakeHidBus bus; // lives as long as the application's windows
        CreateApplicationWindows(bus);
    }
};

TEST_F(StartupTest, EveryWindowExistsHiddenWithTheMainWindowFirst)
{
    ASSERT_NE(fmMain, nullptr);
    EXPECT_EQ(LApplication::Instance()->MainForm(), fmMain);
    EXPECT_EQ(fmMain->windowTitle(), QStringLiteral("QK715 DSP Processor Editor V1.0"));
    const QWidget* windows[] = {fmMain, fmHidData, fmMemo, fmAbout, fmRs232Code, fmRs232CodeEnglish,
                                fmExit, fmInformation, fmPeqRst};
    for (const QWidget* w : windows) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible()) << qPrintable(w->objectName());
    }
}

// The viewer opened from the Help menu is the English one only while the
// language is English; it opens with its document and its ten pictures.
TEST_F(StartupTest, TheDocumentationFollowsTheLanguage)
{
    auto* item = LFindControl<QAction>(fmMain, QStringLiteral("Rs232Code"));
    ASSERT_NE(item, nullptr);
    for (const char* language : {"English", "ChineseSimplified", "English"}) {
        LFindControl<QAction>(fmMain, QString::fromLatin1(language))->trigger();
        QWidget* shown = nullptr;
        int picturesOnScreen = 0;
        bool documentShown = false;
        QTimer::singleShot(30, [&] {
            shown = fmRs232CodeEnglish->isVisible() ? static_cast<QWidget*>(fmRs232CodeEnglish)
                    : fmRs232Code->isVisible()      ? static_cast<QWidget*>(fmRs232Code)
                                                    : nullptr;
            if (!shown)
                return;
            for (const QLabel* picture : shown->findChildren<QLabel*>())
                picturesOnScreen += picture->isVisible() ? 1 : 0;
            const auto* text = shown->findChild<LRichTextLabel*>();
            documentShown = text && text->isVisible() && text->Document()->toPlainText().contains("115200");
            shown->close();
        });
        item->trigger(); // modal until closed
        const QWidget* expected = QLatin1String(language) == QLatin1String("English")
                                      ? static_cast<QWidget*>(fmRs232CodeEnglish)
                                      : static_cast<QWidget*>(fmRs232Code);
        EXPECT_EQ(shown, expected) << language;
        EXPECT_EQ(picturesOnScreen, 10) << language;
        EXPECT_TRUE(documentShown) << language;
    }
}

// The Link button opens the link selection dialog over the main window.
TEST_F(StartupTest, TheLinkButtonOpensTheLinkSelection)
{
    auto* link = LFindControl<LBitmapButton>(fmMain, QStringLiteral("rzbLink"));
    ASSERT_NE(link, nullptr);
    bool shown = false;
    QTimer::singleShot(50, [&] {
        shown = fmLinkSel->isVisible();
        fmLinkSel->Close();
    });
    link->click(); // modal until closed
    EXPECT_TRUE(shown);
    EXPECT_FALSE(fmLinkSel->isVisible());
}

// The close box asks without waiting; Cancel keeps everything, and a later
// close asks again.
TEST_F(StartupTest, TheCloseBoxAsksForConfirmation)
{
    fmMain->show();
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(fmMain->Close());
        EXPECT_TRUE(fmMain->isVisible());
        ASSERT_TRUE(fmExit->isVisible()) << round;
        fmExit->btnCancel->click();
        EXPECT_FALSE(fmExit->isVisible());
        EXPECT_FALSE(fmMain->exitConfirmed);
    }
    fmMain->hide();
}

} // namespace

namespace {

// A locked processor: the unlock dialog comes up a second after the lock
// status, the right password lets the synchronisation run, and the progress
// window is shut at the end whatever the timing.
TEST_F(StartupTest, UnlockingALockedProcessorReadsItIntoTheModel)
{
    sim::LSimServer server;
    LUnitControl theirs(nullptr);
    theirs.SetGain(6, 99);
    server.Processor().SetImage(ImageToBytes(theirs.Image()));
    server.Processor().SetLock(true, "4321");
    fmMain->devicePort = server.StartTcp(0);

    bool prompted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (fmLockPassWord->isVisible() && !prompted) {
            prompted = true;
            fmLockPassWord->edName->setText(QStringLiteral("4321"));
            fmLockPassWord->btnOK->click();
        }
    });
    poll.start(20);
    fmMain->ConnectNet();
    // The link stands idle until the password goes out: a heartbeat's
    // keep-alive may come first.
    ASSERT_TRUE(PumpUntil([&] { return SynchronisationClosed(server); }));
    PumpUntil([&] { return !fmLockPassWord->isVisible() && !fmProcess->isVisible(); });
    poll.stop();
    EXPECT_TRUE(prompted);
    EXPECT_FALSE(server.Processor().Locked());
    EXPECT_EQ(fmMain->unitControl->GetGain(6), 99);
    EXPECT_FALSE(fmProcess->isVisible());
    fmMain->Disconnect();
    server.Stop();
}

} // namespace
