// The channel copy, channel-name and test-signal dialogs on the real main
// window: what reaches the processor (recorded, or the simulator), the model,
// what the block diagram shows, the refresh, and how the main window opens
// them.
#include "application.h"
#include "bitmap_button.h"
#include "channel_name_dialogs.h"
#include "combo_box.h"
#include "copy_dialog.h"
#include "edit.h"
#include "forms.h"
#include "label.h"
#include "main_window.h"
#include "radio_button.h"
#include "sim_server.h"
#include "startup.h"
#include "strip_gain.h"
#include "test_signal_dialog.h"
#include "track_bar.h"
#include "window_lists.h"

#include <QAction>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../dialogs/channel_name_bytes.h"
#include "app_test_util.h"
#include "recording_main.h"

using apptest::Frame;
using apptest::PumpUntil;
using apptest::RecordingMain;
using apptest::Suffix;
using dialogtest::MakeName;
using dialogtest::Name;

namespace {

Frame NameFrame(int channel, const Name& name)
{
    Frame f{code::CM_MCS_CHANNEL_NAME, {std::uint8_t(channel)}};
    for (char c : name)
        f.data.push_back(std::uint8_t(c));
    return f;
}

Frame WorkMode(int source, int index) { return {code::CM_MCS_WORK_MODE, {std::uint8_t(source), std::uint8_t(index)}}; }

void Pick(LComboBox* list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Puts a whole parameter image into the model the way the synchronisation
// reads it: eighteen blocks of 50 bytes.
void LoadImage(LUnitControl& model, const LImageBytes& image)
{
    for (int block = 0; block < kBlockCount; ++block) {
        std::vector<std::uint8_t> payload{std::uint8_t(block)};
        for (int i = 0; i < kBlockDataSize && block * kBlockDataSize + i < int(image.size()); ++i)
            payload.push_back(image[std::size_t(block * kBlockDataSize + i)]);
        ASSERT_TRUE(model.ReceiveCurrentBlock(payload));
    }
}

class ChannelDialogsTest : public apptest::RecordingMainTest {
protected:
    void SetUp() override
    {
        apptest::RecordingMainTest::SetUp();
        nameDialog = std::make_unique<TfmChannelName>(*window);
        nameList = std::make_unique<TfmChNameList>(*window);
        copyDialog = std::make_unique<TfmCopy>(*window);
        testDialog = std::make_unique<TfmTest>(*window);
        // As the start-up does: every refresh brings the test dialog in step.
        LWindowLists::Get().AddRefresh([this] { testDialog->RefreshFromModel(); });
        window->sent.clear();
    }
    void TearDown() override
    {
        testDialog.reset();
        copyDialog.reset();
        nameList.reset();
        nameDialog.reset();
        apptest::RecordingMainTest::TearDown();
    }

    QLabel* NameLabel(int c) { return Control<QLabel>(QStringLiteral("lbMatrixChName") + Suffix(c)); }
    QLabel* SourceLabel() { return Control<QLabel>(QStringLiteral("lbInSource")); }

    // Changes the model as a read from the processor or a file would:
    // without sending.
    void Quietly(const std::function<void()>& change)
    {
        window->refreshing = true;
        change();
        window->refreshing = false;
        window->sent.clear();
    }

    std::unique_ptr<TfmChannelName> nameDialog;
    std::unique_ptr<TfmChNameList> nameList;
    std::unique_ptr<TfmCopy> copyDialog;
    std::unique_ptr<TfmTest> testDialog;
};

// ---- Names ---------------------------------------------------------------------------------

// A name typed for one channel reaches its diagram label as plain text, the
// model and the processor; at most eight characters are kept.
TEST_F(ChannelDialogsTest, ANameTypedForOneChannelReachesLabelModelAndProcessor)
{
    struct Case {
        int channel;
        QString typed;
        std::string bytes;
        QString shown;
    };
    const Case cases[] = {
        {6, QStringLiteral("Kick"), "Kick", QStringLiteral("Kick")},
        {0, QStringLiteral("<b>x</b>"), "<b>x</b>", QStringLiteral("<b>x</b>")},
        {11, QStringLiteral("<img src=x>"), "<img src", QStringLiteral("<img src")},
        {3, QStringLiteral("Overheads"), "Overhead", QStringLiteral("Overhead")},
        {8, QString(), "", QString()},
    };
    for (const Case& c : cases) {
        // As the name label opens it: the channel, then the label's text.
        nameDialog->SetChannel(c.channel);
        nameDialog->SetNameText(NameLabel(c.channel)->text());
        EXPECT_EQ(nameDialog->edName->text(), NameLabel(c.channel)->text());
        nameDialog->Show();
        nameDialog->edName->setText(c.typed);
        QTest::keyClick(nameDialog->edName, Qt::Key_Return);
        EXPECT_FALSE(nameDialog->isVisible());
        EXPECT_EQ(Sent(), (std::vector<Frame>{NameFrame(c.channel, MakeName(c.bytes))})) << qPrintable(c.typed);
        EXPECT_EQ(model->GetChannelName(c.channel), MakeName(c.bytes));
        EXPECT_EQ(NameLabel(c.channel)->text(), c.shown);
        EXPECT_EQ(NameLabel(c.channel)->textFormat(), Qt::PlainText);
    }
}

// Names from the processor or a file show literally in the list dialog and
// on the diagram; the list sends only what the user changed.
TEST_F(ChannelDialogsTest, TheNameListShowsNamesLiterallyAndSendsTheChangedOnes)
{
    Quietly([&] {
        model->SetChannelName(2, MakeName("<i>Vox</i>"));
        model->SetChannelName(9, MakeName("&amp;"));
    });
    LWindowLists::Get().RefreshAllWindows();
    EXPECT_EQ(NameLabel(2)->text(), QStringLiteral("<i>Vox</"));
    EXPECT_EQ(NameLabel(9)->text(), QStringLiteral("&amp;"));
    nameList->Show();
    EXPECT_EQ(nameList->edMatrixChName[2]->text(), QStringLiteral("<i>Vox</"));
    EXPECT_EQ(nameList->edMatrixChName[9]->text(), QStringLiteral("&amp;"));

    nameList->edMatrixChName[1]->setText(QStringLiteral("Gtr"));
    nameList->edMatrixChName[11]->setText(QStringLiteral("<u>Sub"));
    nameList->btnOK->click();
    EXPECT_FALSE(nameList->isVisible());
    EXPECT_EQ(Sent(), (std::vector<Frame>{NameFrame(1, MakeName("Gtr")), NameFrame(11, MakeName("<u>Sub"))}));
    EXPECT_EQ(NameLabel(1)->text(), QStringLiteral("Gtr"));
    EXPECT_EQ(NameLabel(11)->text(), QStringLiteral("<u>Sub"));
    EXPECT_EQ(NameLabel(2)->text(), QStringLiteral("<i>Vox</"));
    EXPECT_EQ(NameLabel(4)->text(), QStringLiteral("Out1"));
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(NameLabel(c)->textFormat(), Qt::PlainText) << c;
}

// ---- Test signal -------------------------------------------------------------------------

TEST_F(ChannelDialogsTest, EachTestSignalChoiceSendsOneFrameAndShowsOnTheMainWindow)
{
    testDialog->Show();
    testDialog->cbSineFreq->setCurrentIndex(5);
    testDialog->rbPinkNoise->click();
    EXPECT_EQ(Sent(), (std::vector<Frame>{WorkMode(1, 5)}));
    EXPECT_EQ(SourceLabel()->text(), QStringLiteral("Pink Noise"));
    EXPECT_FALSE(SourceLabel()->isHidden());

    Pick(testDialog->cbSineFreq, 17); // while Pink Noise is on
    EXPECT_EQ(Sent(), (std::vector<Frame>{WorkMode(3, 17)}));
    EXPECT_EQ(SourceLabel()->text(), QStringLiteral("Sine 1KHz"));
    EXPECT_TRUE(testDialog->rbSineWave->Checked());
    EXPECT_EQ(model->GetWorkMode(), 3);
    EXPECT_EQ(model->GetSineFreq(), 17);

    testDialog->rbAnalogIn->click();
    EXPECT_EQ(Sent(), (std::vector<Frame>{WorkMode(0, 17)}));
    EXPECT_TRUE(SourceLabel()->isHidden());
}

// A refresh brings the dialog in step with the model and sends nothing,
// even while the dialog is open; an index beyond the list shows no
// frequency anywhere, and the next choice sends one that the list shows.
TEST_F(ChannelDialogsTest, TheRefreshPutsTheTestDialogInStepAndSendsNothing)
{
    testDialog->Show();
    const struct {
        int mode, sine;
        LRadioButton* TfmTest::*button;
        int listed;
        const char* display; // null: hidden
    } cases[] = {{3, 17, &TfmTest::rbSineWave, 17, "Sine 1KHz"},
                 {2, 4, &TfmTest::rbWhiteNoise, 17, "While Noise"},
                 {0, 4, &TfmTest::rbAnalogIn, 17, nullptr},
                 {3, 40, &TfmTest::rbSineWave, -1, "Sine"}};
    for (const auto& c : cases) {
        Quietly([&] {
            model->SetWorkMode(std::uint16_t(c.mode));
            model->SetSineFreq(std::uint16_t(c.sine));
        });
        window->RefreshAllWindows();
        EXPECT_TRUE(Sent().empty()) << c.mode;
        EXPECT_TRUE((testDialog.get()->*c.button)->Checked()) << c.mode;
        EXPECT_EQ(testDialog->cbSineFreq->ItemIndex(), c.listed) << c.mode;
        EXPECT_EQ(SourceLabel()->isHidden(), c.display == nullptr);
        if (c.display) {
            EXPECT_EQ(SourceLabel()->text(), QString::fromLatin1(c.display));
        }
    }
    testDialog->rbWhiteNoise->click();
    EXPECT_EQ(Sent(), (std::vector<Frame>{WorkMode(2, 0)}));
    EXPECT_EQ(testDialog->cbSineFreq->currentText(), QStringLiteral("20Hz"));
    EXPECT_EQ(model->GetSineFreq(), 0);
}

// The dialog's list offers the third-octave series in index order, and the
// main window's display names each index as the list does.
TEST_F(ChannelDialogsTest, TheFrequencyListIsTheThirdOctaveSeries)
{
    const char* const series[] = {"20Hz",   "25Hz",   "31.5Hz", "40Hz",    "50Hz",    "63Hz",  "80Hz",  "100Hz",
                                  "125Hz",  "160Hz",  "200Hz",  "250Hz",   "315Hz",   "400Hz", "500Hz", "630Hz",
                                  "800Hz",  "1KHz",   "1.25KHz", "1.6KHz", "2KHz",    "2.5KHz", "3.15KHz", "4KHz",
                                  "5KHz",   "6.3KHz", "8KHz",   "10KHz",   "12.5KHz", "16KHz", "20KHz"};
    ASSERT_EQ(testDialog->cbSineFreq->count(), int(std::size(series)));
    for (int i = 0; i < int(std::size(series)); ++i) {
        EXPECT_EQ(testDialog->cbSineFreq->itemText(i), QLatin1String(series[i])) << i;
        EXPECT_EQ(SineFrequencyText(i), QLatin1String(series[i])) << i;
    }
}

// ---- Copy --------------------------------------------------------------------------------

// Offline the copy changes the destination's link group in the model and
// every window shows it; nothing is sent.
TEST_F(ChannelDialogsTest, AnOfflineCopyChangesTheGroupAndRefreshesTheWindows)
{
    Quietly([&] {
        model->SetLinkMask(1, 0x06); // In B leads In B and In C
        model->SetLinkMask(2, 0x00);
        model->SetGain(0, 180);
        model->SetMute(0, 1);
        model->SetChannelName(2, MakeName("Snare"));
    });
    LWindowLists::Get().RefreshAllWindows();
    copyDialog->Show();
    copyDialog->cbInSource->setCurrentIndex(0);
    copyDialog->cbInDestination->setCurrentIndex(2);
    copyDialog->bnInChCopy->click();
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(copyDialog->isVisible());
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(model->GetGain(c), c == 3 ? 280 : 180) << c;
        EXPECT_EQ(Control<LTrackBar>(QStringLiteral("isGain") + Suffix(c))->Position(), c == 3 ? 0 : -100) << c;
        EXPECT_EQ(Control<LBitmapButton>(QStringLiteral("rzbMute") + Suffix(c))->Down(), c != 3) << c;
    }
    EXPECT_EQ(NameLabel(2)->text(), QStringLiteral("Snare"));
    EXPECT_FALSE(window->refreshing);
}

// What a copy changes does not depend on the connection: the processor's
// copy, read back after it, equals the copy the editor makes in its model
// while offline, also for link masks that do not hold their own channel.
TEST_F(ChannelDialogsTest, ACopyChangesTheSameOfflineAsOnline)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::uint16_t>> masks;
        int source, destination;
        std::vector<int> changed; // channels that take the source's gain
    };
    const Case cases[] = {
        {"In B leads In B and In C; A onto C", {{1, 0x06}, {2, 0x00}}, 0, 2, {1, 2}},
        {"In A's mask empty; B onto A", {{0, 0x00}}, 1, 0, {0}},
        {"Out 3 held by no mask; Out 8 onto Out 3", {{5, 0x02}, {6, 0x00}}, 11, 6, {6}},
        {"Out 1 leads Out 1..3 with the source in it; Out 1 onto Out 2", {{4, 0x07}, {5, 0}, {6, 0}}, 4, 5, {5, 6}},
    };
    // Each half below makes its own window.
    testDialog.reset();
    copyDialog.reset();
    nameList.reset();
    nameDialog.reset();
    window.reset();
    sim::LSimServer server;
    const std::uint16_t port = server.StartTcp(0);
    for (const Case& c : cases) {
        // The settings first: the gain, polarity and mute setters reach
        // the channels of the edited channel's mask.
        LUnitControl theirs(nullptr);
        for (int ch = 0; ch < 12; ++ch)
            theirs.SetGain(ch, std::uint16_t(10 + ch));
        theirs.SetPolarity(c.source, 1);
        theirs.SetMute(c.source, 1);
        theirs.SetChannelName(c.destination, MakeName("Dest"));
        for (auto [channel, mask] : c.masks)
            theirs.SetLinkMask(channel, mask);
        const LImageBytes image = ImageToBytes(theirs.Image());

        LImageBytes offline{};
        {
            LWindowLists::Get().Clear();
            RecordingMain w(&bus);
            fmMain = &w;
            w.FormCreate();
            w.tmStartConnect->Stop();
            LoadImage(*w.unitControl, image);
            TfmCopy d(w);
            const bool inputs = c.source < 4;
            (inputs ? d.cbInSource : d.cbOutSource)->setCurrentIndex(c.source - (inputs ? 0 : 4));
            (inputs ? d.cbInDestination : d.cbOutDestination)->setCurrentIndex(c.destination - (inputs ? 0 : 4));
            (inputs ? d.bnInChCopy : d.bnOutChCopy)->click();
            EXPECT_TRUE(w.sent.empty()) << c.what;
            offline = ImageToBytes(w.unitControl->Image());
            for (int ch = 0; ch < 12; ++ch) {
                const bool changed = std::find(c.changed.begin(), c.changed.end(), ch) != c.changed.end();
                EXPECT_EQ(w.unitControl->GetGain(ch), changed ? 10 + c.source : 10 + ch) << c.what << ' ' << ch;
            }
            EXPECT_EQ(w.unitControl->GetChannelName(c.destination), MakeName("Dest")) << c.what;
            fmMain = nullptr;
        }

        LImageBytes online{};
        {
            LWindowLists::Get().Clear();
            server.Processor().SetImage(image);
            RecordingMain w(&bus);
            fmMain = &w;
            w.recording = false;
            w.FormCreate();
            w.tmStartConnect->Stop();
            w.devicePort = port;
            server.Processor().ClearReceived();
            w.ConnectNet();
            ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_KEEP_ALIVE) > 0; },
                                  10000));
            ASSERT_TRUE(PumpUntil([&] { return !w.netProc->IsBusy(); }));
            server.Processor().ClearReceived();
            TfmCopy d(w);
            const bool inputs = c.source < 4;
            (inputs ? d.cbInSource : d.cbOutSource)->setCurrentIndex(c.source - (inputs ? 0 : 4));
            (inputs ? d.cbInDestination : d.cbOutDestination)->setCurrentIndex(c.destination - (inputs ? 0 : 4));
            (inputs ? d.bnInChCopy : d.bnOutChCopy)->click();
            // The re-read ends, as every synchronisation, with a keep-alive
            // after the last block of the current image.
            auto reReadDone = [&] {
                bool lastBlock = false;
                for (const auto& r : server.Processor().Received()) {
                    if (r.code == code::CM_MCS_READ_CURRENT_BLOCK && !r.payload.empty() && r.payload[0] == 17)
                        lastBlock = true;
                    else if (lastBlock && r.code == code::CM_MCS_KEEP_ALIVE)
                        return true;
                }
                return false;
            };
            ASSERT_TRUE(PumpUntil(reReadDone, 10000)) << c.what;
            ASSERT_TRUE(PumpUntil([&] { return !w.netProc->IsBusy(); }));
            const auto sent = apptest::Sent(server);
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front(), (std::pair<int, int>{code::CM_MCS_COPY_CHANNEL, c.source})) << c.what;
            EXPECT_EQ(server.Processor().Received().front().payload,
                      (sim::LSimBytes{std::uint8_t(c.source), std::uint8_t(c.destination)}));
            online = ImageToBytes(w.unitControl->Image());
            w.Disconnect();
            PumpUntil([&] { return !w.netProc; }, 500);
            fmMain = nullptr;
        }
        EXPECT_NE(offline, image) << c.what;
        EXPECT_EQ(offline, online) << c.what;
    }
    server.Stop();
}

// ---- Opening the dialogs ---------------------------------------------------------------------

// The windows as the application makes them, once for the tests below.
class ChannelDialogsStartupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static LFakeHidBus bus; // lives as long as the application's windows
        apptest::CreateApplicationWindows(bus);
    }

    // Runs `open`, which shows `form` modally; `act` runs while it shows and
    // must close it. False when the form never showed.
    static bool WhileShown(LForm* form, const std::function<void()>& open, const std::function<void()>& act)
    {
        bool shown = false;
        QTimer::singleShot(30, [&] {
            shown = form->isVisible() && form->IsModal();
            act();
            if (form->isVisible())
                form->Close();
        });
        open();
        return shown;
    }
};

TEST_F(ChannelDialogsStartupTest, TheChannelDialogsExistHidden)
{
    const QWidget* forms[] = {fmChNameList, fmChannelName, fmCopy, fmTest};
    const char* names[] = {"fmChNameList", "fmChannelName", "fmCopy", "fmTest"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(forms[i], nullptr) << names[i];
        EXPECT_EQ(forms[i]->objectName(), QString::fromLatin1(names[i]));
        EXPECT_FALSE(forms[i]->isVisible()) << names[i];
    }
}

TEST_F(ChannelDialogsStartupTest, MenusButtonsAndNameLabelsOpenTheirDialogs)
{
    auto trigger = [](const char* item) {
        return [item] { LFindControl<QAction>(fmMain, QString::fromLatin1(item))->trigger(); };
    };
    EXPECT_TRUE(WhileShown(fmTest, trigger("TestTone"), [] { fmTest->bnExit->click(); }));
    EXPECT_TRUE(WhileShown(fmChNameList, trigger("ChNameList"), [] {
        EXPECT_EQ(fmChNameList->edMatrixChName[5]->text(), QStringLiteral("Out2"));
        fmChNameList->btnCancel->click();
    }));
    EXPECT_TRUE(WhileShown(fmCopy, trigger("Copy"), [] { fmCopy->bnExit->click(); }));
    EXPECT_TRUE(WhileShown(fmCopy, [] { fmMain->rzbCopy->click(); }, [] { fmCopy->bnExit->click(); }));

    fmMain->RefreshAllWindows(); // the names on the labels
    auto* label = LFindControl<LLabel>(fmMain, QStringLiteral("lbMatrixChNameOut5"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(WhileShown(fmChannelName, [label] { QTest::mouseClick(label, Qt::LeftButton); }, [] {
        EXPECT_EQ(fmChannelName->Channel(), 8);
        EXPECT_EQ(fmChannelName->lbChannel->text(), QStringLiteral("Out5 :"));
        EXPECT_EQ(fmChannelName->edName->text(), QStringLiteral("Out5"));
        fmChannelName->bnCancel->click();
    }));
    for (const QWidget* form : {static_cast<QWidget*>(fmTest), static_cast<QWidget*>(fmChNameList),
                                static_cast<QWidget*>(fmCopy), static_cast<QWidget*>(fmChannelName)})
        EXPECT_FALSE(form->isVisible());
}

TEST_F(ChannelDialogsStartupTest, EveryRefreshPutsTheTestDialogInStep)
{
    LUnitControl& model = *fmMain->unitControl;
    fmMain->refreshing = true;
    model.SetWorkMode(3);
    model.SetSineFreq(21);
    fmMain->refreshing = false;
    fmMain->RefreshAllWindows();
    EXPECT_TRUE(fmTest->rbSineWave->Checked());
    EXPECT_EQ(fmTest->cbSineFreq->currentText(), QStringLiteral("2.5KHz"));
    fmMain->refreshing = true;
    model.SetWorkMode(1);
    fmMain->refreshing = false;
    fmMain->RefreshAllWindows();
    EXPECT_TRUE(fmTest->rbPinkNoise->Checked());
}

} // namespace
