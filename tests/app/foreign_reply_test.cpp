// Replies that carry another device ID (or are malformed, which reads as
// ID 0) at awkward moments: right after the identify reply while the connect
// dialog still shows, and in the middle of the synchronisation.
#include "app_test_util.h"
#include "bitmap_button.h"
#include "label.h"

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

    // The user leaves the dialog and presses the online key: it must still work.
    dialog.btnExit->click();
    window->rzbMenuLink->click();
    PumpFor(600);
    EXPECT_TRUE(PumpUntil([&] { return window->rzbMenuLink->isEnabled(); }, 10000));
}

// A foreign reply on the first search's network try arms the scan that
// fails that try; the user starts a second search before the scan runs, and
// the processor answers that one with the editor's ID. The scan belongs to
// the first search's try: it may drop that try's link, but must not end the
// second search's try, which goes on and finds the processor.
TEST_F(ForeignReplyTest, AScanOfAnEarlierSearchsForeignReplyLeavesTheNewSearchAlone)
{
    TfmNetwork dialog(*window);
    fmNetwork = &dialog;
    TfmNetwork::Timing timing = dialog.GetTiming();
    timing.netWatchDogMs = 60000; // no try ends by its time here, however busy the machine
    dialog.SetTiming(timing);
    int scansDue = 0;
    const auto scan = window->tmComScan->OnTimer;
    window->tmComScan->OnTimer = [&](LTimer*) { ++scansDue; };
    server.Processor().SetReplyDeviceId(2);

    dialog.show();
    dialog.StartSearch();
    ASSERT_TRUE(PumpUntil([&] { return scansDue > 0; }));
    server.Processor().SetReplyDeviceId(std::nullopt);
    dialog.StartSearch();
    // The scan comes late, after the second search's start: as it would
    // from the event loop, before the second search's try has begun.
    window->tmComScan->OnTimer = scan;
    scan(window->tmComScan);

    EXPECT_TRUE(PumpUntil([&] { return !dialog.isVisible(); }, 20000));
    EXPECT_TRUE(dialog.IsDeviceFound());
    EXPECT_NE(dialog.lblScan->text(), window->LookupText(QStringLiteral("SID_NO_DEVICE")));
    EXPECT_TRUE(PumpUntil([&] { return window->online && window->netProc; }, 20000));
    EXPECT_EQ(server.Processor().CountReceived(code::CM_MCS_CONNECT), 2);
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
