// Return, the keypad's Enter and Escape in every dialog and message window of
// the editor. Each case opens the dialog as the editor does, on the
// application's own windows with the main window connected to the processor
// simulator over TCP, lets it become the active window, prepares it as a user
// would (a typed name, the focus on another control), then presses the key on
// the dialog's window: the key goes where the focus is, as a user's does.
// What follows is checked: whether the dialog closed or stayed, what it did,
// and which frames reached the processor.
//
// Every key runs on windows and a simulator of its own. The dialogs run modal
// loops, so the key is pressed from a timer that runs inside them.
#include "app_test_util.h"

#include "bitmap_button.h"
#include "channel_name_dialogs.h"
#include "combo_box.h"
#include "copy_dialog.h"
#include "edit.h"
#include "eq_window.h"
#include "eq_windows.h"
#include "exit_dialog.h"
#include "information_dialog.h"
#include "label.h"
#include "link_dialog.h"
#include "lock_dialogs.h"
#include "network_setup_dialog.h"
#include "peq_reset_dialog.h"
#include "preset_dialogs.h"
#include "process_dialog.h"
#include "radio_button.h"
#include "test_signal_dialog.h"
#include "timer.h"
#include "about_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace apptest;

namespace {

// Waits for what a dialog starts: wide enough for a sanitizer build on a
// loaded machine.
constexpr int kWaitMs = 10000;

// The application's windows and a simulator, fresh for one key.
class Rig {
public:
    explicit Rig(bool online)
    {
        // A search never tries this machine's serial ports.
        qputenv("QK715_SERIAL_PORTS", QByteArray(""));
        CreateApplicationWindows(buses_.emplace_back());
        // Not the application's main window: the exit dialog's OK closes it,
        // which would end the test's own event loops.
        LApplication::Instance()->StartAgain();
        fmMain->askForUploadFile = false;
        fmMain->devicePort = server.StartTcp(0);
        fmMain->Show();
        if (online)
            ConnectOnline(*fmMain, server);
    }
    ~Rig()
    {
        HideDialogs();
        fmMain->Disconnect();
        fmMain->hide();
        server.Stop();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Every window but the main window out of sight, so that the modal loops
    // of a case end.
    static void HideDialogs()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != fmMain && window->isVisible())
                window->hide();
    }

    // Everything handed to the transport has been answered.
    static bool Idle()
    {
        return !fmMain->netProc || (!fmMain->netProc->IsBusy() && fmMain->netProc->QueuedFrames() == 0);
    }

    // A flow the dialog started (a synchronisation, a copy, a store) has
    // ended.
    static bool FlowEnded()
    {
        return Idle() && fmMain->jobStep == JOB_IDLE && !fmProcess->isVisible() && !fmProcess->FlowRunning();
    }

    // The codes of the frames that reached the processor, in order, without
    // the level polls and keep-alives that run by themselves.
    std::vector<int> Arrived()
    {
        std::vector<int> codes;
        for (const auto& frame : server.Processor().Received())
            if (frame.code != code::CM_MCS_READ_LEVEL && frame.code != code::CM_MCS_KEEP_ALIVE)
                codes.push_back(frame.code);
        return codes;
    }

    // The port of a peer on this machine that accepts connections and never
    // answers.
    std::uint16_t SilentPort()
    {
        if (!silent_.isListening())
            silent_.listen(QHostAddress::LocalHost, 0);
        return silent_.serverPort();
    }

    sim::LSimServer server;

private:
    QTcpServer silent_;
    static inline std::list<LFakeHidBus> buses_; // live as long as the windows
};

enum class After {
    Closes,       // the dialog is gone (at once, or when what it started has ended)
    StaysOpen,    // the dialog is still up
    EndsTheEditor // the main window closes, confirmed (the program would end)
};

struct Outcome {
    After after = After::Closes;
    // The frames that reach the processor, in order (level polls and
    // keep-alives aside)...
    std::vector<int> frames;
    // ... followed by those of the flow they start (a synchronisation).
    bool thenFlow = false;
    // What else the key did, looked at right after the dialog closed or
    // stayed.
    std::function<void(Rig&)> check;
};

struct Row {
    const char* dialog = "";
    const char* situation = "";
    bool online = true; // connected to the simulator when the dialog opens
    // Before the dialog opens.
    std::function<void(Rig&)> setUp;
    // Opens the dialog as the editor does (returns when a modal one closes).
    std::function<void(Rig&)> open;
    // The window that takes the keys.
    std::function<QWidget*()> window;
    // Once it is the active window, before the key.
    std::function<void(Rig&)> prepare;
    Outcome onReturn; // Return, and the keypad's Enter
    Outcome onEscape;
};

Row NewRow(const char* dialog, const char* situation)
{
    Row row;
    row.dialog = dialog;
    row.situation = situation;
    return row;
}

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.dialog << ", " << row.situation;
}

struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const Key kKeys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                     {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                     {"Escape", Qt::Key_Escape, Qt::NoModifier}};

// ---- Steps of the cases ---------------------------------------------------------------

void Trigger(const char* item)
{
    LFindControl<QAction>(fmMain, QString::fromLatin1(item))->trigger();
}

// Replaces a field's text by typing, as a user does.
void Retype(LEdit* field, const char* text)
{
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QString::fromLatin1(text));
}

void FocusOn(QWidget* control) { control->setFocus(Qt::TabFocusReason); }

// Picks a row of a preset list with the mouse (1 = the first preset).
void ClickRow(LPresetListForm& list, int gridRow)
{
    LPresetListView* view = list.vledPresetName;
    QTableWidgetItem* item = view->item(gridRow - 1, 1);
    ASSERT_NE(item, nullptr);
    view->scrollToItem(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualItemRect(item).center());
}

// Opens a preset list and, once it shows, picks a row of it: the name
// dialog comes up over the list.
void OpenNameDialogFrom(LPresetListForm& list, void (TfmMain::*opener)(), int gridRow)
{
    QTimer::singleShot(0, &list, [&list, gridRow] { ClickRow(list, gridRow); });
    (fmMain->*opener)();
}

// The connect dialog shows that the link is lost; its buttons are enabled.
void WaitForTheLostLink()
{
    ASSERT_TRUE(PumpUntil([] { return !fmNetwork->tmLinkBroken->Enabled() && fmNetwork->btnOK->isEnabled(); },
                          kWaitMs));
}

QString ChannelName(int channel) { return TextOfChannelName(fmMain->GetChannelName(channel)); }

// The gain code of output 1's first band: the EQ reset puts it back to 120.
int Out1Band1Gain() { return fmMain->unitControl->GetPeqBand(4, 0).gainCode; }

const Outcome kClosesSendingNothing{After::Closes, {}, false, {}};

// A current-settings file that the editor refuses ("Open File Error !!").
QString BrokenFile()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.prs"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("not a settings file");
    return path;
}

std::vector<Row> Rows()
{
    const Outcome flowEnds{After::Closes, {}, false, [](Rig&) { EXPECT_TRUE(PumpUntil(Rig::FlowEnded, kWaitMs)); }};
    std::vector<Row> rows;

    // The confirmations.
    auto eqReset = [&](const char* situation, bool focusCancel) {
        Row row = NewRow("EQ reset confirmation", situation);
        row.setUp = [](Rig&) {
            LPeqBand band = fmMain->unitControl->GetPeqBand(4, 0);
            band.gainCode = 200;
            fmMain->unitControl->SetPeqBand(4, 0, band, 0);
            fmMain->RefreshAllWindows();
        };
        row.open = [](Rig&) {
            fmPeqOut1->Show();
            fmPeqOut1->vrbEqReset->click();
        };
        row.window = [] { return fmPeqRst; };
        row.prepare = [focusCancel](Rig&) {
            ASSERT_EQ(fmPeqRst->focusWidget(), fmPeqRst->btnOK); // its focus ring shows
            if (focusCancel)
                FocusOn(fmPeqRst->btnCancel);
        };
        const auto kept = [](Rig&) { EXPECT_EQ(Out1Band1Gain(), 200); };
        const std::vector<int> reset(14, code::CM_MCS_PEQ); // 7 bands, each twice
        row.onReturn = focusCancel ? Outcome{After::Closes, {}, false, kept}
                                   : Outcome{After::Closes, reset, false, [](Rig&) { EXPECT_EQ(Out1Band1Gain(), 120); }};
        row.onEscape = {After::Closes, {}, false, kept};
        return row;
    };
    rows.push_back(eqReset("OK focused as it opens", false));
    rows.push_back(eqReset("Cancel focused", true));

    auto exitRow = [&](const char* situation, bool focusCancel) {
        Row row = NewRow("exit confirmation", situation);
        row.open = [](Rig&) { fmMain->ExitClick(); };
        row.window = [] { return fmExit; };
        row.prepare = [focusCancel](Rig&) {
            ASSERT_EQ(fmExit->focusWidget(), fmExit->btnOK);
            if (focusCancel)
                FocusOn(fmExit->btnCancel);
        };
        const auto goesOn = [](Rig&) {
            EXPECT_FALSE(fmMain->exitConfirmed);
            EXPECT_TRUE(fmMain->online);
        };
        row.onReturn = focusCancel ? Outcome{After::Closes, {}, false, goesOn}
                                   : Outcome{After::EndsTheEditor, {code::CM_MCS_DISCONNECT}, false, [](Rig&) {
                                         EXPECT_TRUE(fmMain->exitConfirmed);
                                         EXPECT_EQ(fmMain->netProc, nullptr);
                                     }};
        row.onEscape = {After::Closes, {}, false, goesOn};
        return row;
    };
    rows.push_back(exitRow("OK focused as it opens", false));
    rows.push_back(exitRow("Cancel focused", true));

    // The message windows.
    {
        Row row = NewRow("information window", "\"Open File Error !!\"");
        row.open = [](Rig&) { fmMain->OpenPresetFile(BrokenFile()); };
        row.window = [] { return fmInformation; };
        row.prepare = [](Rig&) { ASSERT_EQ(fmInformation->lbMessage->text(), QStringLiteral("Open File Error !!")); };
        row.onReturn = row.onEscape = kClosesSendingNothing;
        rows.push_back(row);
    }
    {
        Row row = NewRow("about box", "as it opens");
        row.open = [](Rig&) { fmMain->AboutClick(); };
        row.window = [] { return fmAbout; };
        row.onReturn = row.onEscape = kClosesSendingNothing;
        rows.push_back(row);
    }

    // The operation lock.
    auto lockSetup = [&](const char* situation, const char* typed, bool focusCancel) {
        Row row = NewRow("lock setup", situation);
        row.open = [](Rig&) { fmMain->LockClick(); };
        row.window = [] { return fmLockSetup; };
        row.prepare = [typed, focusCancel](Rig&) {
            Retype(fmLockSetup->edName, typed);
            if (focusCancel)
                FocusOn(fmLockSetup->btnExit);
        };
        const auto unlocked = [](Rig& rig) { EXPECT_FALSE(rig.server.Processor().Locked()); };
        row.onEscape = {After::Closes, {}, false, unlocked};
        if (focusCancel)
            row.onReturn = row.onEscape;
        else if (std::string(typed).size() < 4)
            row.onReturn = {After::StaysOpen, {}, false, unlocked};
        else
            row.onReturn = {After::Closes, {code::CM_MCS_SET_LOCK, code::CM_MCS_DISCONNECT}, false, [](Rig& rig) {
                                EXPECT_TRUE(rig.server.Processor().Locked());
                                EXPECT_EQ(rig.server.Processor().Password(), "AB12");
                                EXPECT_TRUE(PumpUntil([] { return !fmMain->online; }, kWaitMs));
                            }};
        return row;
    };
    rows.push_back(lockSetup("four characters typed", "ab12", false));
    rows.push_back(lockSetup("three characters typed", "ab1", false));
    rows.push_back(lockSetup("four characters typed, Cancel focused", "ab12", true));
    {
        Row row = NewRow("unlock", "a locked processor found, its password typed");
        row.online = false;
        row.setUp = [](Rig& rig) { rig.server.Processor().SetLock(true, "4321"); };
        row.open = [](Rig&) { fmMain->ConnectNet(); };
        row.window = [] { return fmLockPassWord; };
        row.prepare = [](Rig&) { Retype(fmLockPassWord->edName, "4321"); };
        row.onReturn = {After::Closes, {code::CM_MCS_PASS_SUBMIT, code::CM_MCS_GET_PRESET_LIST}, true, [](Rig& rig) {
                            EXPECT_TRUE(PumpUntil([] { return fmMain->online && Rig::FlowEnded(); }, kWaitMs));
                            EXPECT_FALSE(rig.server.Processor().Locked());
                        }};
        row.onEscape = {After::Closes, {code::CM_MCS_DISCONNECT}, false, [](Rig& rig) {
                            EXPECT_TRUE(PumpUntil([] { return fmMain->netProc == nullptr; }, kWaitMs));
                            EXPECT_FALSE(fmMain->online);
                            EXPECT_TRUE(rig.server.Processor().Locked());
                        }};
        rows.push_back(row);
    }

    // The channel dialogs.
    {
        Row row = NewRow("channel name", "a name typed");
        row.open = [](Rig&) {
            fmMain->RefreshAllWindows(); // the names on the labels
            QTest::mouseClick(LFindControl<QWidget>(fmMain, QStringLiteral("lbMatrixChNameOut5")), Qt::LeftButton);
        };
        row.window = [] { return fmChannelName; };
        row.prepare = [](Rig&) { Retype(fmChannelName->edName, "Keys"); };
        row.onReturn = {After::Closes, {code::CM_MCS_CHANNEL_NAME}, false,
                        [](Rig&) { EXPECT_EQ(ChannelName(8), QStringLiteral("Keys")); }};
        row.onEscape = {After::Closes, {}, false, [](Rig&) { EXPECT_EQ(ChannelName(8), QStringLiteral("Out5")); }};
        rows.push_back(row);
    }
    {
        Row row = NewRow("channel name list", "a name typed into Out3's field");
        row.open = [](Rig&) { Trigger("ChNameList"); };
        row.window = [] { return fmChNameList; };
        row.prepare = [](Rig&) { Retype(fmChNameList->edMatrixChName[6], "Keys"); };
        row.onReturn = {After::Closes, {code::CM_MCS_CHANNEL_NAME}, false,
                        [](Rig&) { EXPECT_EQ(ChannelName(6), QStringLiteral("Keys")); }};
        row.onEscape = {After::Closes, {}, false, [](Rig&) { EXPECT_EQ(ChannelName(6), QStringLiteral("Out3")); }};
        rows.push_back(row);
    }
    {
        Row row = NewRow("channel copy", "InA => InB chosen, the inputs' Copy focused");
        row.open = [](Rig&) { Trigger("Copy"); };
        row.window = [] { return fmCopy; };
        row.prepare = [](Rig&) {
            fmCopy->cbInSource->SetItemIndex(0);
            fmCopy->cbInDestination->SetItemIndex(1);
            FocusOn(fmCopy->bnInChCopy);
        };
        row.onReturn = {After::StaysOpen, {code::CM_MCS_COPY_CHANNEL}, true,
                        [](Rig&) { EXPECT_TRUE(PumpUntil(Rig::FlowEnded, kWaitMs)); }};
        row.onEscape = kClosesSendingNothing;
        rows.push_back(row);
    }
    {
        Row row = NewRow("channel copy", "a list focused");
        row.open = [](Rig&) { Trigger("Copy"); };
        row.window = [] { return fmCopy; };
        row.prepare = [](Rig&) { FocusOn(fmCopy->cbOutSource); };
        row.onReturn = row.onEscape = kClosesSendingNothing;
        rows.push_back(row);
    }
    {
        Row row = NewRow("link selection", "Out3 made to follow Out1");
        row.open = [](Rig&) { fmMain->rzbLink->click(); };
        row.window = [] { return fmLinkSel; };
        row.prepare = [](Rig&) { fmLinkSel->OutputButton(2, 0)->click(); };
        row.onReturn = {After::Closes, {code::CM_MCS_COPY_CHANNEL, code::CM_MCS_LINK, code::CM_MCS_LINK}, true,
                        [flowEnds](Rig& rig) {
                            flowEnds.check(rig);
                            EXPECT_EQ(fmMain->unitControl->GetLinkMask(4), 0b101);
                        }};
        row.onEscape = {After::Closes, {}, false, [](Rig&) {
                            EXPECT_TRUE(fmLinkSel->OutputButton(2, 2)->Down());
                            EXPECT_EQ(fmMain->unitControl->GetLinkMask(4), 0b1);
                        }};
        rows.push_back(row);
    }
    {
        Row row = NewRow("test signal", "a source focused, not chosen");
        row.open = [](Rig&) { Trigger("TestTone"); };
        row.window = [] { return fmTest; };
        row.prepare = [](Rig&) { FocusOn(fmTest->rbPinkNoise); };
        const auto unchanged = [](Rig&) {
            EXPECT_TRUE(fmTest->rbAnalogIn->Checked());
            EXPECT_EQ(fmMain->unitControl->GetWorkMode(), 0);
        };
        row.onReturn = row.onEscape = {After::Closes, {}, false, unchanged};
        rows.push_back(row);
    }

    // The connection's dialogs.
    {
        Row row = NewRow("ID and address setup", "online, the address locked");
        row.open = [](Rig&) { fmMain->NetworkSetupClick(); };
        row.window = [] { return fmNetworkSetup; };
        row.onReturn = row.onEscape = {After::Closes, {}, false, [](Rig&) {
                                           EXPECT_EQ(fmMain->GetDeviceId(), 1);
                                           EXPECT_EQ(fmMain->deviceIp, 0x0100007Fu);
                                       }};
        rows.push_back(row);
    }
    {
        Row row = NewRow("ID and address setup", "offline, 300 typed into an octet");
        row.online = false;
        row.open = [](Rig&) { fmMain->NetworkSetupClick(); };
        row.window = [] { return fmNetworkSetup; };
        row.prepare = [](Rig&) { Retype(fmNetworkSetup->edIp3, "300"); };
        // Enter in an octet takes the value into range and selects it.
        row.onReturn = {After::StaysOpen, {}, false, [](Rig&) {
                            EXPECT_EQ(fmNetworkSetup->edIp3->text(), QStringLiteral("255"));
                            EXPECT_EQ(fmNetworkSetup->edIp3->selectedText(), QStringLiteral("255"));
                            EXPECT_EQ(fmMain->deviceIp, 0x0100007Fu);
                        }};
        row.onEscape = {After::Closes, {}, false, [](Rig&) { EXPECT_EQ(fmMain->deviceIp, 0x0100007Fu); }};
        rows.push_back(row);
    }
    {
        Row row = NewRow("connect dialog", "the link lost, no button focused");
        row.open = [](Rig& rig) { rig.server.DisconnectTcpClients(); };
        row.window = [] { return fmNetwork; };
        row.prepare = [](Rig& rig) {
            WaitForTheLostLink();
            if (QWidget* focused = fmNetwork->focusWidget())
                focused->clearFocus();
            rig.server.Processor().ClearReceived();
        };
        // A new search, which finds the processor again.
        row.onReturn = {After::Closes, {code::CM_MCS_CONNECT}, true, [](Rig&) {
                            EXPECT_TRUE(PumpUntil([] { return fmMain->online && Rig::FlowEnded(); }, kWaitMs));
                        }};
        // The demo: the editor goes on offline.
        row.onEscape = {After::Closes, {}, false, [](Rig&) {
                            EXPECT_FALSE(fmMain->connected);
                            EXPECT_TRUE(fmMain->rzbMenuLink->isEnabled());
                        }};
        rows.push_back(row);
    }

    {
        Row row = NewRow("connect dialog", "a search running");
        row.open = [](Rig& rig) { rig.server.DisconnectTcpClients(); };
        row.window = [] { return fmNetwork; };
        row.prepare = [](Rig& rig) {
            WaitForTheLostLink();
            // A peer that takes the connection and never answers keeps the
            // search running.
            fmMain->devicePort = rig.SilentPort();
            // A watchdog no slow run outlasts, so the search is still on
            // when the key comes.
            TfmNetwork::Timing timing = fmNetwork->GetTiming();
            timing.netWatchDogMs = 60000;
            fmNetwork->SetTiming(timing);
            fmNetwork->btnOK->click();
            ASSERT_FALSE(fmNetwork->btnExit->isEnabled());
        };
        row.onReturn = row.onEscape = {After::StaysOpen, {}, false, [](Rig&) {
                                           EXPECT_FALSE(fmNetwork->btnOK->isEnabled());
                                           EXPECT_FALSE(fmMain->connected);
                                           // The search ends: its watchdog runs out now.
                                           fmNetwork->tmWatchDog->Stop();
                                           fmNetwork->tmWatchDogTimer(fmNetwork->tmWatchDog);
                                       }};
        rows.push_back(row);
    }

    // The presets.
    {
        Row row = NewRow("store list", "U05 the current row");
        row.open = [](Rig&) { fmMain->rzbStoreClick(); };
        row.window = [] { return fmStorePreset; };
        row.prepare = [](Rig&) {
            fmStorePreset->vledPresetName->setCurrentCell(4, 1);
            FocusOn(fmStorePreset->vledPresetName);
        };
        // Return picks the row: the name dialog opens over the list.
        row.onReturn = {After::StaysOpen, {}, false, [](Rig&) {
                            EXPECT_TRUE(fmStoreName->isVisible());
                            EXPECT_EQ(fmStoreName->lTitle->text(), QStringLiteral("U05 : "));
                        }};
        row.onEscape = kClosesSendingNothing;
        rows.push_back(row);
    }
    {
        Row row = NewRow("recall list", "Cancel focused");
        row.open = [](Rig&) { fmMain->rzbRecallClick(); };
        row.window = [] { return fmRecallPreset; };
        row.prepare = [](Rig&) { FocusOn(fmRecallPreset->bnCancel); };
        row.onReturn = row.onEscape = kClosesSendingNothing;
        rows.push_back(row);
    }
    {
        Row row = NewRow("preset name", "storing U03, a name typed");
        row.open = [](Rig&) { OpenNameDialogFrom(*fmStorePreset, &TfmMain::rzbStoreClick, 3); };
        row.window = [] { return fmStoreName; };
        row.prepare = [](Rig&) { Retype(fmStoreName->edName, "Keys"); };
        row.onReturn = {After::Closes, {code::CM_MCS_PRESETNAME, code::CM_MCS_STORE_PRESET}, false, [flowEnds](Rig& rig) {
                            flowEnds.check(rig);
                            EXPECT_FALSE(fmStorePreset->isVisible());
                            EXPECT_TRUE(rig.server.Processor().PresetStored(3));
                        }};
        // Back to the list for another choice.
        row.onEscape = {After::Closes, {}, false, [](Rig&) { EXPECT_TRUE(fmStorePreset->isVisible()); }};
        rows.push_back(row);
    }
    {
        Row row = NewRow("preset name", "recalling F00, OK focused");
        row.open = [](Rig&) { OpenNameDialogFrom(*fmRecallPreset, &TfmMain::rzbRecallClick, 1); };
        row.window = [] { return fmStoreName; };
        row.prepare = [](Rig&) { ASSERT_FALSE(fmStoreName->edName->isEnabled()); };
        row.onReturn = {After::Closes, {code::CM_MCS_RECALL_PRESET}, true, [flowEnds](Rig& rig) {
                            flowEnds.check(rig);
                            EXPECT_FALSE(fmRecallPreset->isVisible());
                        }};
        row.onEscape = {After::Closes, {}, false, [](Rig&) { EXPECT_TRUE(fmRecallPreset->isVisible()); }};
        rows.push_back(row);
    }
    return rows;
}

class DialogKeysTest : public ::testing::TestWithParam<Row> {
protected:
    // Opens the dialog, presses `key` on it once it is active, and checks
    // what follows against `want`.
    void Press(const Key& key, const Outcome& want)
    {
        const Row& row = GetParam();
        SCOPED_TRACE(key.name);
        Rig rig(row.online);
        ASSERT_FALSE(HasFatalFailure());
        if (row.setUp)
            row.setUp(rig);
        ASSERT_TRUE(PumpUntil(Rig::Idle, kWaitMs));

        bool pressed = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* dialog = row.window();
            if (pressed || dialog == nullptr || !dialog->isVisible() || !dialog->isActiveWindow())
                return;
            pressed = true;
            poll.stop();
            if (row.prepare)
                row.prepare(rig);
            // What the opening sent is not the key's.
            EXPECT_TRUE(PumpUntil(Rig::Idle, kWaitMs));
            rig.server.Processor().ClearReceived();
            // A machine too busy to take a reply within the link's reply
            // timeout sends the frame again, and the processor counts it
            // twice: the key's frames go out with a timeout no busy machine
            // reaches (a flow the key starts sets its own).
            fmMain->SetLinkTimeout(HeldLinkTimeout::kHeldMs);

            QTest::keyClick(dialog->windowHandle(), key.key, key.modifiers);

            switch (want.after) {
            case After::Closes:
                EXPECT_TRUE(PumpUntil([dialog] { return !dialog->isVisible(); }, kWaitMs)) << "still open";
                break;
            case After::StaysOpen:
                PumpFor(100);
                EXPECT_TRUE(dialog->isVisible()) << "closed";
                break;
            case After::EndsTheEditor:
                EXPECT_TRUE(PumpUntil([] { return !fmMain->isVisible() && fmMain->netProc == nullptr; }, kWaitMs));
                break;
            }
            if (want.check)
                want.check(rig);
            EXPECT_TRUE(PumpUntil(
                [&] { return rig.Arrived().size() >= want.frames.size() && (want.thenFlow || Rig::Idle()); }, kWaitMs));
            std::vector<int> arrived = rig.Arrived();
            if (want.thenFlow && arrived.size() > want.frames.size())
                arrived.resize(want.frames.size());
            EXPECT_EQ(arrived, want.frames);
            Rig::HideDialogs();
        });
        poll.start(10);
        row.open(rig);
        EXPECT_TRUE(PumpUntil([&] { return pressed && !row.window()->isVisible(); }, 2 * kWaitMs)) << "never shown";
        poll.stop();
    }
};

TEST_P(DialogKeysTest, ReturnEnterAndEscape)
{
    const Row& row = GetParam();
    for (const Key& key : kKeys)
        Press(key, key.key == Qt::Key_Escape ? row.onEscape : row.onReturn);
}

std::string RowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name = std::to_string(info.index) + "_";
    for (const char* text : {info.param.dialog, " ", info.param.situation})
        for (const char* c = text; *c != '\0'; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
            else if (name.back() != '_')
                name += '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogKeysTest, ::testing::ValuesIn(Rows()), RowName);

} // namespace
