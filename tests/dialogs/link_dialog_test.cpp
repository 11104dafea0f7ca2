// The link selection dialog, against a stand-in main window that holds a
// real model and records every frame and every call in order.
#include "bitmap_button.h"
#include "control.h"
#include "link_dialog.h"
#include "main_link_services.h"
#include "text_table.h"
#include "unit_control.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "sent_frame.h"

using dialogtest::Frame;

namespace {

// A fake main window that is also its own model's host, so the model's sends come back through
// SendCommand here. It overrides the link operations only to log them in calls before running the
// base TfmMainLinks code. Tests then read sent and calls to check both what reached the transport
// and in what order the main window was asked to act.
class FakeLinksMain : public TfmMainLinks, public LUnitHost {
public:
    // Passing this makes the fake the model's host; LoadDefaults gives every test the same
    // starting masks and settings.
    FakeLinksMain() : model(this) { model.LoadDefaults(); }

    LUnitControl model;
    // Gates every frame, since SendCommand and StartResync return early while it is false. Tests
    // set it after LoadMasks, so loading never sends.
    bool connected = false;
    bool refreshing = false;
    // Only StartResync sets this, to 6, and only when connected; tests use it to tell whether a
    // resync really started, since it stays 0 offline.
    int jobStep = 0;
    std::uint8_t deviceId = 3;
    // Null until a Fixture wires it, so a bare FakeLinksMain's refreshes and LoadMasks touch no
    // dialog.
    TfmLinkSel* dialog = nullptr; // follows the model on RefreshAllWindows
    // Each entry holds the parsed code, data and noCoalesce flag, compared against the Copy, Link
    // and KeepAlive helpers below.
    std::vector<Frame> sent;
    // Log of main-window actions as short strings such as "copy 4 6 0" or "mask 4 5", with the
    // mask printed in decimal; tests compare whole sequences.
    QStringList calls;

    LUnitControl& Model() override { return model; }
    const LUnitControl& Model() const override { return model; }
    bool IsConnected() const override { return connected; }
    bool IsRefreshing() const override { return refreshing; }
    std::uint8_t GetDeviceId() const override { return deviceId; }
    void ShowPresetName(int, const std::string&) override {}
    void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) override
    {
        // Every command sent here is expected in framed mode; another mode fails the test, but the
        // command is still dropped or recorded below.
        EXPECT_EQ(mode, kFramed);
        // Without a connection there is no transport: the command is dropped.
        if (!connected)
            return;
        // The frame is serialized and then parsed back, and the record uses the parsed code and
        // data, so tests compare what the wire would carry rather than the LCmd object.
        const LBytes frame = cmd.Serialize(mode);
        const LCmd parsed(frame, kFramed);
        // A sent frame carries the device ID after 10 02 00.
        EXPECT_EQ(frame.at(3), deviceId);
        sent.push_back({parsed.GetCode(), parsed.GetData(), noCoalesce});
    }
    void StartResync(const LCmd& command) override
    {
        // Recorded before the connection check, so an offline resync still shows in calls though
        // nothing is sent.
        calls.append(QStringLiteral("resync"));
        if (!connected)
            return;
        // The command passed in goes out with noCoalesce true. For ResyncAfterLinkChange that is
        // the keep-alive. For a refreshed online copy only one Copy frame appears, so it is the
        // copy command itself.
        jobStep = 6;
        SendCommand(command, true, kFramed);
    }
    void RefreshAllWindows() override
    {
        // Records the call, then has the wired dialog reread the model's masks, so an offline Set
        // ends with the grid matching the model.
        calls.append(QStringLiteral("refresh"));
        if (dialog)
            dialog->ShowModelLinkMasks();
    }
    void FocusOnlineButton() override { calls.append(QStringLiteral("focus")); }
    QString LookupText(const QString& key) const override
    {
        return LTextTables::BuiltIn().LookupText(QString::fromLatin1(kLanguageEnglish), key);
    }
    void CopyChannel(int s, int d, bool refresh) override
    {
        // The refresh flag is logged as 1 or 0, so tests can check that the dialog's own copies
        // never ask for a refresh.
        calls.append(QStringLiteral("copy %1 %2 %3").arg(s).arg(d).arg(refresh ? 1 : 0));
        // The base implementation does the work: frames when online, model changes when offline.
        // The override only logs.
        TfmMainLinks::CopyChannel(s, d, refresh);
    }
    void SetLinkMask(int c, std::uint16_t m) override
    {
        // Logged, then forwarded; an offline Set shows one entry per mask it writes, in the order
        // the dialog writes them.
        calls.append(QStringLiteral("mask %1 %2").arg(c).arg(m));
        TfmMainLinks::SetLinkMask(c, m);
    }

    // Puts masks into the model without sending (as the re-read does) and
    // lets the dialog follow, as every refresh does.
    void LoadMasks(const std::vector<std::pair<int, std::uint16_t>>& masks)
    {
        refreshing = true;
        // Each pair is (channel, mask): channels 0 to 3 are In A to In D and 4 to 11 are Out1 to
        // Out8, as the cases below use them.
        for (auto [c, m] : masks)
            model.SetLinkMask(c, m);
        refreshing = false;
        if (dialog)
            dialog->ShowModelLinkMasks();
    }
};

// The dialog of a fake main window, shown as the main window shows it.
struct Fixture {
    // main is declared before dialog, so it is built first and destroyed last; the dialog holds a
    // reference to it.
    FakeLinksMain main;
    TfmLinkSel dialog{main};
    Fixture()
    {
        // Wiring the dialog into main lets RefreshAllWindows and LoadMasks update this grid.
        main.dialog = &dialog;
        // FormCreate and ShowModelLinkMasks put the model's masks on the buttons before Show,
        // which clears the changed flag.
        dialog.FormCreate(&dialog);
        dialog.ShowModelLinkMasks();
        dialog.Show();
    }
};

// The row's down button (its column), -1 when none is down.
int MasterOf(const TfmLinkSel& d, bool inputs, int row)
{
    // Row r has buttons only in columns 0 to r, so the scan stops at the row. More than one down
    // button fails the test, and the last one found is returned.
    int found = -1;
    for (int col = 0; col <= row; ++col) {
        LBitmapButton* b = inputs ? d.InputButton(row, col) : d.OutputButton(row, col);
        if (b->Down()) {
            EXPECT_EQ(found, -1) << "two buttons down in row " << row;
            found = col;
        }
    }
    return found;
}

std::vector<int> Masters(const TfmLinkSel& d, bool inputs)
{
    std::vector<int> m;
    // Inputs have 4 rows and outputs 8, giving triangles of 1+2+3+4 = 10 and 1+...+8 = 36 buttons.
    for (int row = 0; row < (inputs ? 4 : 8); ++row)
        m.push_back(MasterOf(d, inputs, row));
    return m;
}

// All expected frames carry noCoalesce true. Link cuts the mask to one byte, which holds every
// mask these cases use.
Frame Copy(int s, int d) { return {code::CM_MCS_COPY_CHANNEL, {std::uint8_t(s), std::uint8_t(d)}, true}; }
Frame Link(int c, int m) { return {code::CM_MCS_LINK, {std::uint8_t(c), std::uint8_t(m)}, true}; }
Frame KeepAlive() { return {code::CM_MCS_KEEP_ALIVE, {}, true}; }

} // namespace

// Names read rzb<row><group><column>: the caption names the row's channel and the tag is the
// column, so rzbDLinkInC shows InD with tag 2. No button exists for a column after its row, such
// as rzbALinkInB. Even without FormCreate or Show, each row already has its own column down.
TEST(LinkDialog, GridHasEveryNamedButtonWithRowCaptionTagAndOwnButtonDown)
{
    FakeLinksMain main;
    TfmLinkSel d(main);
    struct Case {
        const char* name;
        const char* caption;
        int tag;
    };
    const Case cases[] = {{"rzbALinkInA", "InA", 0}, {"rzbBLinkInA", "InB", 0}, {"rzbDLinkInC", "InD", 2},
                          {"rzbDLinkInD", "InD", 3}, {"rzb1LinkOut1", "Out1", 0}, {"rzb3LinkOut2", "Out3", 1},
                          {"rzb8LinkOut8", "Out8", 7}, {"rzb8LinkOut1", "Out8", 0}};
    for (const Case& c : cases) {
        auto* b = d.findChild<LBitmapButton*>(QString::fromLatin1(c.name));
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->text(), QString::fromLatin1(c.caption)) << c.name;
        EXPECT_EQ(LTag(b), c.tag) << c.name;
    }
    EXPECT_EQ(d.findChild<LBitmapButton*>(QStringLiteral("rzbALinkInB")), nullptr);
    EXPECT_EQ(d.findChild<LBitmapButton*>(QStringLiteral("rzb2LinkOut3")), nullptr);
    int count = 0;
    for (auto* b : d.findChildren<LBitmapButton*>())
        if (b->objectName().startsWith(QStringLiteral("rzb"))) {
            ++count;
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        }
    // 46 is the 10 input buttons plus the 36 output buttons, and every one starts enabled.
    EXPECT_EQ(count, 46);
    EXPECT_EQ(Masters(d, true), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Masters(d, false), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(LinkDialog, ShowLinkMaskPressesTheChannelsColumnForEverySetBitFromItsOwnRow)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::uint16_t>> masks;
        std::vector<int> inputMasters, outputMasters;
    };
    // Bit j of a channel's mask presses that channel's column in row j of the same group. Out1
    // (channel 4) with 0x07 presses rows 0 to 2 in column 0, and In C (channel 2) with 0x0C
    // presses rows 2 and 3 in column 2.
    const Case cases[] = {
        {"unlinked", {}, {0, 1, 2, 3}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"Out1 leads Out1..Out3", {{4, 0x07}, {5, 0}, {6, 0}}, {0, 1, 2, 3}, {0, 0, 0, 3, 4, 5, 6, 7}},
        {"In C and In D", {{2, 0x0C}, {3, 0}}, {0, 1, 2, 2}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"Out5 leads Out6, Out7 leads Out8", {{8, 0x30}, {9, 0}, {10, 0xC0}, {11, 0}}, {0, 1, 2, 3},
         {0, 1, 2, 3, 4, 4, 6, 6}},
        // Bits below the channel's own row are not looked at.
        {"In C with In A's bit", {{2, 0x05}}, {0, 1, 2, 3}, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        // A fresh Fixture per case, so each starts from the defaults. For In C's 0x05, bit 0 lies
        // in row 0, before In C's row 2, and is ignored; bit 2 is its own row, so the grid stays
        // unlinked.
        Fixture f;
        f.main.LoadMasks(c.masks);
        EXPECT_EQ(Masters(f.dialog, true), c.inputMasters) << c.what;
        EXPECT_EQ(Masters(f.dialog, false), c.outputMasters) << c.what;
    }
}

TEST(LinkDialog, SetWithoutChangeSendsNothingAndDoesNotResync)
{
    // With the grid still matching the model, Set sends nothing and makes no main-window call, yet
    // still hides the dialog, online or offline.
    for (bool online : {true, false}) {
        Fixture f;
        f.main.LoadMasks({{4, 0x07}, {5, 0}, {6, 0}});
        f.main.connected = online;
        f.dialog.bnSet->click();
        EXPECT_TRUE(f.main.sent.empty()) << online;
        EXPECT_TRUE(f.main.calls.isEmpty()) << f.main.calls.join(',').toStdString();
        EXPECT_FALSE(f.dialog.isVisible());
    }
}

TEST(LinkDialog, SetOnlineSendsCopiesMasksAndKeepAliveInOrder)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::uint16_t>> masks; // the model before
        std::vector<const char*> clicks;
        std::vector<Frame> frames;
    };
    // Set sends all copies first, then the masks, then the resync's keep-alive. In the first case
    // Out3 (channel 6) takes Out1's settings, Out1's mask becomes bits 0 and 2 (0x05), and Out3's
    // becomes 0 as a follower.
    const Case cases[] = {
        {"Out3 follows Out1", {}, {"rzb3LinkOut1"}, {Copy(4, 6), Link(4, 0x05), Link(6, 0x00), KeepAlive()}},
        {"In B and In D follow In A",
         {},
         {"rzbBLinkInA", "rzbDLinkInA"},
         {Copy(0, 1), Copy(0, 3), Link(0, 0x0B), Link(1, 0), Link(3, 0), KeepAlive()}},
        {"Out1 loses all followers",
         {{4, 0x07}, {5, 0}, {6, 0}},
         {"rzb2LinkOut2", "rzb3LinkOut3"},
         {Link(4, 0x01), Link(5, 0x02), Link(6, 0x04), KeepAlive()}},
        {"Out8 moves from Out7 to Out5",
         {{8, 0x10}, {10, 0xC0}, {11, 0}},
         {"rzb8LinkOut5"},
         {Copy(8, 11), Link(8, 0x90), Link(10, 0x40), KeepAlive()}},
    };
    // When Out8 moves, Out5 (channel 8) gains bit 7 over 0x10, giving 0x90, and Out7 (channel 10)
    // drops it from 0xC0 to 0x40. Freed followers get no copy, only their own bit (0x02, 0x04).
    for (const Case& c : cases) {
        Fixture f;
        f.main.LoadMasks(c.masks);
        // Connected only after loading, so the loaded masks never appear in sent.
        f.main.connected = true;
        for (const char* name : c.clicks)
            f.dialog.findChild<LBitmapButton*>(QString::fromLatin1(name))->click();
        f.dialog.bnSet->click();
        EXPECT_EQ(f.main.sent, c.frames) << c.what;
        EXPECT_EQ(f.main.jobStep, 6) << c.what;
        // The log ends with resync and then focus, the same pair ResyncAfterLinkChange gives;
        // online, nothing asks for a refresh.
        ASSERT_GE(f.main.calls.size(), 2);
        EXPECT_EQ(f.main.calls.mid(f.main.calls.size() - 2), (QStringList{"resync", "focus"})) << c.what;
        EXPECT_FALSE(f.main.calls.contains(QStringLiteral("refresh"))) << c.what;
        for (const QString& call : f.main.calls) {
            if (call.startsWith(QStringLiteral("copy"))) {
                EXPECT_TRUE(call.endsWith(QStringLiteral(" 0"))) << "copies never refresh: " << call.toStdString();
            }
        }
        EXPECT_FALSE(f.dialog.isVisible());
    }
}

TEST(LinkDialog, SetOfflineChangesTheModelAndRefreshesEveryWindow)
{
    Fixture f;
    // Gains are stored with refreshing set, as a re-read does. Offline, Set logs the copy without
    // refresh, the two mask writes and one refresh, in that order, and starts no resync.
    f.main.refreshing = true;
    f.main.model.SetGain(4, 123); // Out1
    f.main.model.SetGain(6, 250); // Out3
    f.main.model.SetGain(5, 77);  // Out2 stays apart
    f.main.refreshing = false;
    f.dialog.findChild<LBitmapButton*>(QStringLiteral("rzb3LinkOut1"))->click();
    f.dialog.bnSet->click();
    EXPECT_TRUE(f.main.sent.empty());
    EXPECT_EQ(f.main.calls, (QStringList{"copy 4 6 0", "mask 4 5", "mask 6 0", "refresh"}));
    EXPECT_EQ(f.main.jobStep, 0);
    // Out3 received Out1's gain through the copy; Out2, outside the group, kept 77.
    EXPECT_EQ(f.main.model.GetGain(6), 123);
    EXPECT_EQ(f.main.model.GetGain(5), 77);
    EXPECT_EQ(f.main.model.GetLinkMask(4), 0x05);
    EXPECT_EQ(f.main.model.GetLinkMask(6), 0x00);
    // The refresh left the grid in step with the model.
    EXPECT_EQ(Masters(f.dialog, false), (std::vector<int>{0, 1, 0, 3, 4, 5, 6, 7}));
}

TEST(LinkDialog, FollowingAMasterDisablesTheRowsColumnAndFreesItsFollowers)
{
    Fixture f;
    // Out4 and Out6 follow Out2; Out5 follows Out3.
    for (const char* name : {"rzb4LinkOut2", "rzb6LinkOut2", "rzb5LinkOut3"})
        f.dialog.findChild<LBitmapButton*>(QString::fromLatin1(name))->click();
    EXPECT_EQ(Masters(f.dialog, false), (std::vector<int>{0, 1, 2, 1, 2, 1, 6, 7}));
    // Out2 now follows Out1. Its former followers Out4 and Out6 fall back to their own columns,
    // while Out5 keeps following Out3. Column 1 is disabled in rows 2 to 7 because Out2 can no
    // longer lead.
    f.dialog.findChild<LBitmapButton*>(QStringLiteral("rzb2LinkOut1"))->click();
    EXPECT_EQ(Masters(f.dialog, false), (std::vector<int>{0, 0, 2, 3, 2, 5, 6, 7}));
    for (int row = 2; row < 8; ++row)
        EXPECT_FALSE(f.dialog.OutputButton(row, 1)->isEnabled()) << row;
    EXPECT_TRUE(f.dialog.OutputButton(4, 2)->isEnabled());
    // Out2 its own master again: column 2 opens again, nobody follows it.
    f.dialog.findChild<LBitmapButton*>(QStringLiteral("rzb2LinkOut2"))->click();
    for (int row = 2; row < 8; ++row)
        EXPECT_TRUE(f.dialog.OutputButton(row, 1)->isEnabled()) << row;
    EXPECT_EQ(Masters(f.dialog, false), (std::vector<int>{0, 1, 2, 3, 2, 5, 6, 7}));
    // The last row never closes anything.
    f.dialog.findChild<LBitmapButton*>(QStringLiteral("rzbDLinkInA"))->click();
    for (int col = 0; col < 4; ++col)
        EXPECT_TRUE(f.dialog.InputButton(3, col)->isEnabled()) << col;
}

TEST(LinkDialog, ExitAndTheCloseBoxRestoreTheModelsMasksAfterAnyChange)
{
    enum class Way { Exit, CloseBox };
    struct Case {
        const char* click;
        Way way;
    };
    // The model: In B follows In A, Out2 to Out4 follow Out1.
    const Case cases[] = {{"rzbBLinkInB", Way::Exit},  {"rzbBLinkInB", Way::CloseBox}, {"rzb8LinkOut5", Way::Exit},
                          {"rzb2LinkOut2", Way::CloseBox}, {"rzb4LinkOut4", Way::Exit}, {"rzbDLinkInC", Way::CloseBox}};
    for (const Case& c : cases) {
        Fixture f;
        // 0x0F on Out1 covers Out1 to Out4, and 0x03 on In A covers In A and In B. Connected is
        // set after loading, so any send during Exit or close would be caught.
        f.main.LoadMasks({{4, 0x0F}, {5, 0}, {6, 0}, {7, 0}, {0, 0x03}, {1, 0}});
        const auto inputsBefore = Masters(f.dialog, true);
        const auto outputsBefore = Masters(f.dialog, false);
        f.main.connected = true;
        f.dialog.findChild<LBitmapButton*>(QString::fromLatin1(c.click))->click();
        // Each click differs from the model, so changed turns true. Exit and the close box both
        // hide the dialog and put the model's masks back on the grid without any frame or call.
        EXPECT_TRUE(f.dialog.changed);
        EXPECT_TRUE(Masters(f.dialog, true) != inputsBefore || Masters(f.dialog, false) != outputsBefore) << c.click;
        if (c.way == Way::Exit)
            f.dialog.bnExit->click();
        else
            f.dialog.close(); // as the frame's close box does
        EXPECT_FALSE(f.dialog.isVisible());
        EXPECT_EQ(Masters(f.dialog, true), inputsBefore) << c.click;
        EXPECT_EQ(Masters(f.dialog, false), outputsBefore) << c.click;
        EXPECT_TRUE(f.main.sent.empty());
        EXPECT_TRUE(f.main.calls.isEmpty());
        // A later showing and Set applies nothing.
        f.dialog.Show();
        EXPECT_FALSE(f.dialog.changed);
        f.dialog.bnSet->click();
        EXPECT_TRUE(f.main.sent.empty()) << c.click;
    }
}

TEST(LinkDialog, ShowingTakesTheTextsAndClearsChanged)
{
    // Used without a Fixture: there is no FormCreate and no link through main.dialog. Show clears
    // changed but keeps the In C choice made before it, and takes the title and both captions from
    // the English table through LookupText.
    FakeLinksMain main;
    TfmLinkSel d(main);
    d.findChild<LBitmapButton*>(QStringLiteral("rzbCLinkInB"))->click();
    EXPECT_TRUE(d.changed);
    d.Show();
    EXPECT_FALSE(d.changed);
    for (const auto& [got, key] : {std::pair{d.windowTitle(), "SID_LINK_TITLE"}, std::pair{d.bnSet->text(), "SID_SET"},
                                   std::pair{d.bnExit->text(), "SID_EXIT"}}) {
        EXPECT_FALSE(got.isEmpty()) << key;
        EXPECT_EQ(got, main.LookupText(QString::fromLatin1(key))) << key;
    }
    // The choice made before showing stays on the buttons.
    EXPECT_EQ(MasterOf(d, true, 2), 1);
    d.Hide();
}

TEST(LinkGroupOperations, CopyChannelOnlineAndOffline)
{
    struct Case {
        bool online;
        int s, d;
        bool refresh;
        std::vector<Frame> frames;
        QStringList calls; // after the recorded "copy"
        int jobStep;
    };
    // mid(1) skips the logged "copy". Online, a copy without refresh is one direct Copy frame.
    // With refresh, that single frame goes through StartResync and sets jobStep 6. A channel
    // copied onto itself sends and calls nothing. Offline only the refresh request adds a
    // "refresh".
    const Case cases[] = {
        {true, 4, 6, false, {Copy(4, 6)}, {}, 0},
        {true, 0, 2, true, {Copy(0, 2)}, {"resync"}, 6},
        {true, 5, 5, true, {}, {}, 0},
        {false, 5, 5, true, {}, {}, 0},
        {false, 0, 2, false, {}, {}, 0},
        {false, 0, 2, true, {}, {"refresh"}, 0},
    };
    for (const Case& c : cases) {
        FakeLinksMain main;
        main.connected = c.online;
        main.CopyChannel(c.s, c.d, c.refresh);
        EXPECT_EQ(main.sent, c.frames);
        EXPECT_EQ(main.calls.mid(1), c.calls);
        EXPECT_EQ(main.jobStep, c.jobStep);
    }
}

TEST(LinkGroupOperations, OfflineCopyReachesEveryMemberOfTheDestinationsGroup)
{
    // In A's mask 0x01, In B's 0x06, In C's 0: In B and In C both receive In A.
    FakeLinksMain main;
    main.refreshing = true;
    main.model.SetLinkMask(1, 0x06);
    main.model.SetLinkMask(2, 0);
    main.model.SetGain(0, 11);
    main.model.SetGain(1, 22);
    main.model.SetGain(2, 33);
    main.model.SetGain(3, 44);
    main.refreshing = false;
    // The copy reaches every member of In C's group, In B included, yet logs no mask write, only
    // one refresh; In D, outside the group, keeps 44.
    main.CopyChannel(0, 2, true);
    EXPECT_EQ(main.model.GetGain(1), 11);
    EXPECT_EQ(main.model.GetGain(2), 11);
    EXPECT_EQ(main.model.GetGain(3), 44);
    EXPECT_EQ(main.calls, (QStringList{"copy 0 2 1", "refresh"}));
}

TEST(LinkGroupOperations, ResyncAfterLinkChange)
{
    // Online, the resync sends one keep-alive, logs resync and then focus, and sets jobStep 6;
    // offline it only asks every window to refresh.
    for (bool online : {true, false}) {
        FakeLinksMain main;
        main.connected = online;
        main.ResyncAfterLinkChange();
        if (online) {
            EXPECT_EQ(main.sent, std::vector<Frame>{KeepAlive()});
            EXPECT_EQ(main.calls, (QStringList{"resync", "focus"}));
            EXPECT_EQ(main.jobStep, 6);
        } else {
            EXPECT_TRUE(main.sent.empty());
            EXPECT_EQ(main.calls, QStringList{"refresh"});
        }
    }
}
