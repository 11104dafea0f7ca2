// Replies that carry another device ID (or are malformed, which reads as
// ID 0) at awkward moments: right after the identify reply while the connect
// dialog still shows, and in the middle of the synchronisation.
#include "app_test_util.h"
#include "bitmap_button.h"
#include "label.h"

#include <QTcpSocket>

using namespace apptest;

namespace {

class ForeignReplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QK715_SERIAL_PORTS", QByteArray());
        window = MakeMainWindow(bus);
        window->deviceIp = 0x0100007Fu;
        window->devicePort = server.StartTcp(0);
    }
    void TearDown() override
    {
        fmNetwork = nullptr;
        window.reset();
        fmMain = nullptr;
        server.Stop();
        LWindowLists::Get().Clear();
    }
    LFakeHidBus bus;
    sim::LSimServer server;
    std::unique_ptr<TfmMain> window;
};

// The lock-status reply comes from "another device" in the 100 ms between
// the identify reply and the closing of the connect dialog: the try has
// already succeeded, so the window must not end up online without a link.
TEST_F(ForeignReplyTest, RightAfterTheIdentifyReplyTheTryStaysSuccessful)
{
    TfmNetwork dialog(*window);
    fmNetwork = &dialog;
    QObject::connect(window.get(), &TfmMain::ReplyDispatched, [&](const LCmd& reply, std::uint32_t) {
        if (reply.GetCode() == code::CM_MCS_IDENTIFY)
            server.Processor().SetReplyDeviceId(2);
    });
    dialog.show();
    dialog.StartSearch();
    ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_LOCK_STATUS) > 0; }));
    PumpUntil([&] { return dialog.IsDeviceFound(); }, 10000);
    PumpFor(600); // past the dialog's closing
    EXPECT_TRUE(dialog.IsDeviceFound());
    EXPECT_FALSE(window->online && !window->netProc) << "online with no link";

    // The user leaves the dialog and presses the online key: it must still
    // work. The processor answers with its own ID again, so the lock-status
    // request still on the wire is answered and the disconnect behind it goes
    // out (a processor that kept answering for another device would have
    // the end wait for the request's missing reply, and report the link
    // lost).
    server.Processor().SetReplyDeviceId(std::nullopt);
    dialog.btnExit->click();
    window->rzbMenuLink->click();
    PumpFor(600);
    EXPECT_TRUE(PumpUntil([&] { return window->rzbMenuLink->isEnabled(); }, 10000));
}

// A step of the main window armed on the first search's link comes late:
// the foreign-reply scan of a try that got another device's reply, or the
// disconnect step of the offline key. Meanwhile the user has started a
// second search, which the processor answers with the editor's ID. The step
// belongs to the first link's try: it may drop that link, but must not end
// the second search's try, before or after that try has opened its own link.
TEST_F(ForeignReplyTest, ALateStepOfAnEarlierSearchsLinkLeavesTheNewSearchAlone)
{
    struct Case {
        const char* name;
        LTimer* TfmMain::*timer;
        bool foreignFirst;   // the first try gets another device's reply
        bool afterNewLink;   // the step comes once the second try's link is open
    };
    const Case cases[] = {
        {"foreign-reply scan, before the new link", &TfmMain::tmComScan, true, false},
        {"foreign-reply scan, after the new link", &TfmMain::tmComScan, true, true},
        {"disconnect step, after the new link", &TfmMain::tmDisconnect, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        server.Processor().ClearReceived();
        server.Processor().SetReplyDeviceId(std::nullopt);
        TfmNetwork dialog(*window);
        fmNetwork = &dialog;
        TfmNetwork::Timing timing = dialog.GetTiming();
        timing.netWatchDogMs = 60000; // no try ends by its time here, however busy the machine
        dialog.SetTiming(timing);
        LTimer* timer = (*window).*c.timer;
        int due = 0;
        const auto step = timer->OnTimer;
        timer->OnTimer = [&](LTimer*) { ++due; };

        if (c.foreignFirst)
            server.Processor().SetReplyDeviceId(2);
        dialog.show();
        dialog.StartSearch();
        if (!c.foreignFirst) {
            ASSERT_TRUE(PumpUntil([&] { return window->online && !dialog.isVisible(); }));
            window->rzbMenuLinkClick(); // offline: the disconnect goes out, its step is armed
        }
        ASSERT_TRUE(PumpUntil([&] { return due > 0; }));
        server.Processor().SetReplyDeviceId(std::nullopt);
        dialog.show();
        dialog.StartSearch();
        bool stepped = false;
        auto runStep = [&] {
            stepped = true;
            timer->OnTimer = step;
            step(timer);
        };
        // After the new link: the step comes as the second try's connect
        // frame leaves the socket. Its answer is read on this thread, so it
        // is not taken before the step however busy the machine (no reply
        // timeout races a held-back answer).
        QObject written;
        if (c.afterNewLink) {
            QObject::connect(window->ClientSocket, &QTcpSocket::bytesWritten, &written, [&](qint64) {
                if (!stepped && window->connecting && window->netProc)
                    runStep();
            });
            ASSERT_TRUE(PumpUntil([&] { return stepped; }));
        } else {
            runStep();
        }

        EXPECT_TRUE(PumpUntil([&] { return !dialog.isVisible(); }, 20000));
        EXPECT_TRUE(dialog.IsDeviceFound());
        EXPECT_TRUE(PumpUntil([&] { return window->online && window->netProc; }, 20000));
        EXPECT_EQ(server.Processor().CountReceived(code::CM_MCS_CONNECT), 2);
        window->tmDisconnect->Stop();
    }
}

// One preset-name reply with another device ID: the transport resends the
// request after its timeout and the synchronisation goes on to the end.
TEST_F(ForeignReplyTest, AForeignNameReplyIsResentAndTheSynchronisationEnds)
{
    std::uint64_t spoiledAt = 0;
    QObject::connect(window.get(), &TfmMain::ReplyDispatched, [&](const LCmd& reply, std::uint32_t) {
        if (reply.GetCode() == code::CM_MCS_READ_PRESET_NAME && !reply.GetData().empty() &&
            reply.GetData()[0] == 3 && !spoiledAt) {
            spoiledAt = server.Processor().ReplyCount();
            server.Processor().SetReplyDeviceId(2); // the answer to the next name only
        }
    });
    QTimer heal;
    QObject::connect(&heal, &QTimer::timeout, [&] {
        if (spoiledAt && server.Processor().ReplyCount() > spoiledAt)
            server.Processor().SetReplyDeviceId(std::nullopt);
    });
    heal.start(1);
    window->ConnectNet();
    EXPECT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_READ_CURRENT_BLOCK) >= 18; },
                          8000));
    EXPECT_NE(spoiledAt, 0u);
    EXPECT_TRUE(window->online);
}

} // namespace
