// The channel copy, channel-name and test-signal dialogs against a stand-in
// main window that holds a real model and records every frame and call.
#include "bitmap_button.h"
#include "channel_name_dialogs.h"
#include "combo_box.h"
#include "control.h"
#include "copy_dialog.h"
#include "edit.h"
#include "label.h"
#include "main_channel_services.h"
#include "main_link_services.h"
#include "radio_button.h"
#include "test_signal_dialog.h"
#include "text_table.h"
#include "unit_control.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "channel_name_bytes.h"
#include "sent_frame.h"

using dialogtest::Frame;
using dialogtest::MakeName;
using dialogtest::Name;

namespace {

// Builds the frame a channel name is expected to produce: the channel byte followed by every byte
// the Name holds, flagged as not to be coalesced, as SendCommand records it.
Frame NameFrame(int channel, const Name& name)
{
    Frame f{code::CM_MCS_CHANNEL_NAME, {std::uint8_t(channel)}, true};
    for (char c : name)
        f.data.push_back(std::uint8_t(c));
    return f;
}

// The expected test-signal frame holds the source and then the sine list index. The source is 0
// analog, 1 pink, 2 white or 3 sine, matching the radio button tags.
Frame WorkMode(int source, int index)
{
    return {code::CM_MCS_WORK_MODE, {std::uint8_t(source), std::uint8_t(index)}, true};
}

// Implements both service interfaces and acts as host of its own model. Changes the dialogs make
// go through the real model, and the frames built for them arrive in SendCommand. The calls the
// tests look at are also logged as text in calls.
class FakeChannelMain : public TfmMainChannels, public TfmMainLinks, public LUnitHost {
public:
    FakeChannelMain() : model(this) {}

    LUnitControl model;
    bool connected = false;
    // Returned by IsRefreshing. While it is true, the model stores changes without sending and the
    // test-signal dialog ignores clicks.
    bool refreshing = false;
    // Every serialized frame must carry this ID in its fourth byte.
    std::uint8_t deviceId = 3;
    QString language = QString::fromLatin1(kLanguageEnglish);
    std::vector<Frame> sent;
    QStringList calls;
    // Runs inside SetChannelName, to look at the dialogs then.
    std::function<void()> onSetName;

    LUnitControl& Model() override { return model; }
    const LUnitControl& Model() const override { return model; }
    bool IsConnected() const override { return connected; }
    bool IsRefreshing() const override { return refreshing; }
    std::uint8_t GetDeviceId() const override { return deviceId; }
    void ShowPresetName(int, const std::string&) override {}
    // Serializes the command and parses it back, so the recorded code and data are what the wire
    // frame holds. Only framed mode is expected.
    void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) override
    {
        EXPECT_EQ(mode, kFramed);
        const LBytes frame = cmd.Serialize(mode);
        EXPECT_EQ(frame.at(3), deviceId); // 10 02 00 id ...
        const LCmd parsed(frame, kFramed);
        sent.push_back({parsed.GetCode(), parsed.GetData(), noCoalesce});
    }
    // Offline, the resync is only logged. When connected, the command goes out at once with
    // coalescing off.
    void StartResync(const LCmd& command) override
    {
        calls.append(QStringLiteral("resync"));
        if (connected)
            SendCommand(command, true, kFramed);
    }
    void RefreshAllWindows() override { calls.append(QStringLiteral("refresh")); }
    void FocusOnlineButton() override {}
    QString LookupText(const QString& key) const override
    {
        return LTextTables::BuiltIn().LookupText(language, key);
    }
    // Logs first and runs the hook before the model changes, so a hook sees the dialogs as they
    // are at that moment. The model then stores the name and produces its frame.
    void SetChannelName(int channel, const Name& name) override
    {
        calls.append(QStringLiteral("name %1").arg(channel));
        if (onSetName)
            onSetName();
        model.SetChannelName(channel, name);
    }
    const Name& GetChannelName(int channel) const override { return model.GetChannelName(channel); }
    void ShowSignalSource() override
    {
        calls.append(QStringLiteral("source %1 %2").arg(model.GetWorkMode()).arg(model.GetSineFreq()));
    }
    // Logs the request, then hands it to the real link-service copy, whose effects the copy tests
    // check.
    void CopyChannel(int source, int destination, bool refresh) override
    {
        calls.append(QStringLiteral("copy %1 %2 %3").arg(source).arg(destination).arg(refresh ? 1 : 0));
        TfmMainLinks::CopyChannel(source, destination, refresh);
    }

    // Stores without sending, as a refresh or a read does.
    template <class F>
    void Quietly(F&& change)
    {
        refreshing = true;
        change();
        // Cleared so that later changes send as usual.
        refreshing = false;
    }
    void Forget()
    {
        // Called between steps, so each expectation sees only what the last action did.
        sent.clear();
        calls.clear();
    }
};

QString Text(const FakeChannelMain& main, const char* key) { return main.LookupText(QString::fromLatin1(key)); }

QStringList Items(const LComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Typing, one key a character, as a keyboard or an input method sends it
// (QTest::keyClicks takes ASCII only).
void TypeKeys(QWidget* field, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is two UTF-16 units. Both go into one event, so the
        // field never gets half a character, and i skips the second unit.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        // With Qt::Key_unknown, the line edit acts on the event's text alone and inserts it at the
        // cursor.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(field, &release);
    }
}

// A pick from the list as the user makes it.
void Pick(LComboBox* list, int index)
{
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice. The signal
    // is therefore emitted by hand to reach the dialog's pick handler.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

} // namespace

// ---- Channel copy -----------------------------------------------------------------------

TEST(CopyDialog, ListsOfferTheirSideAndStartWithTheFirstTwoChannels)
{
    FakeChannelMain main;
    TfmCopy d(main);
    // The input lists hold four channels and the output lists eight. Each destination starts one
    // position after its source, and the tags 0 and 1 tell the two copy buttons apart.
    EXPECT_EQ(Items(d.cbInSource), (QStringList{"InA", "InB", "InC", "InD"}));
    EXPECT_EQ(Items(d.cbInDestination), Items(d.cbInSource));
    EXPECT_EQ(Items(d.cbOutSource),
              (QStringList{"Out1", "Out2", "Out3", "Out4", "Out5", "Out6", "Out7", "Out8"}));
    EXPECT_EQ(Items(d.cbOutDestination), Items(d.cbOutSource));
    EXPECT_EQ(d.cbInSource->ItemIndex(), 0);
    EXPECT_EQ(d.cbInDestination->ItemIndex(), 1);
    EXPECT_EQ(d.cbOutSource->ItemIndex(), 0);
    EXPECT_EQ(d.cbOutDestination->ItemIndex(), 1);
    for (LComboBox* list : {d.cbInSource, d.cbInDestination, d.cbOutSource, d.cbOutDestination})
        EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(LTag(d.bnInChCopy), 0);
    EXPECT_EQ(LTag(d.bnOutChCopy), 1);
}

TEST(CopyDialog, ShowingCaptionsItInTheCurrentLanguage)
{
    for (const char* language : {kLanguageEnglish, kLanguageChineseGB}) {
        FakeChannelMain main;
        main.language = QString::fromLatin1(language);
        TfmCopy d(main);
        d.Show();
        EXPECT_EQ(d.windowTitle(), Text(main, "SID_COPY_TITLE")) << language;
        EXPECT_EQ(d.bnInChCopy->text(), Text(main, "SID_COPY"));
        EXPECT_EQ(d.bnOutChCopy->text(), Text(main, "SID_COPY"));
        EXPECT_EQ(d.bnExit->text(), Text(main, "SID_EXIT"));
        EXPECT_FALSE(d.windowTitle().isEmpty());
        d.Hide();
    }
}

// Each button copies between the chosen channels of its side, with a
// refresh; the dialog stays open until Exit.
TEST(CopyDialog, EachButtonCopiesItsSidesChosenChannels)
{
    struct Case {
        bool inputs;
        int source, destination; // list positions
        const char* call;        // null: the main window is not asked
    };
    // Output positions map to channels 4 to 11, so position 7 onto position 2 asks for 11 onto 6.
    // A copy of a channel onto itself is still passed on. The final 1 is the refresh flag.
    const Case cases[] = {{true, 0, 1, "copy 0 1 1"},  {true, 3, 0, "copy 3 0 1"},
                          {false, 0, 1, "copy 4 5 1"}, {false, 7, 2, "copy 11 6 1"},
                          {false, 5, 5, "copy 9 9 1"}, {true, 1, 1, "copy 1 1 1"}};
    FakeChannelMain main;
    TfmCopy d(main);
    d.Show();
    for (const Case& c : cases) {
        main.Forget();
        (c.inputs ? d.cbInSource : d.cbOutSource)->setCurrentIndex(c.source);
        (c.inputs ? d.cbInDestination : d.cbOutDestination)->setCurrentIndex(c.destination);
        (c.inputs ? d.bnInChCopy : d.bnOutChCopy)->click();
        ASSERT_FALSE(main.calls.isEmpty());
        EXPECT_EQ(main.calls.front(), QString::fromLatin1(c.call));
        EXPECT_TRUE(d.isVisible());
    }
    d.bnExit->click();
    EXPECT_FALSE(d.isVisible());
    // The last input case left source position 1, and the last output case left destination
    // position 5; showing the dialog again keeps both.
    d.Show(); // the choices stay
    EXPECT_EQ(d.cbInSource->ItemIndex(), 1);
    EXPECT_EQ(d.cbOutDestination->ItemIndex(), 5);
}

// Online the processor copies: one frame, the re-read follows, the model
// is left to it.
TEST(CopyDialog, OnlineACopyIsOneFrameAndTheReRead)
{
    FakeChannelMain main;
    main.connected = true;
    // Channel 6 gets a gain stored without a frame, so any model change caused by the copy would
    // show in the image comparison.
    main.Quietly([&] { main.model.SetGain(6, 33); });
    const LImageBytes before = ImageToBytes(main.model.Image());
    TfmCopy d(main);
    d.cbOutSource->setCurrentIndex(2);
    d.cbOutDestination->setCurrentIndex(6);
    d.bnOutChCopy->click();
    // Output positions 2 and 6 are channels 6 and 10. The copy frame names both and goes out
    // uncoalesced, the resync follows, and the model image stays byte for byte the same.
    EXPECT_EQ(main.sent, (std::vector<Frame>{{code::CM_MCS_COPY_CHANNEL, {6, 10}, true}}));
    EXPECT_EQ(main.calls, (QStringList{"copy 6 10 1", "resync"}));
    EXPECT_EQ(ImageToBytes(main.model.Image()), before);

    main.Forget();
    d.cbInSource->setCurrentIndex(2);
    d.cbInDestination->setCurrentIndex(2); // InC onto InC
    d.bnInChCopy->click();
    // A channel copied onto itself sends nothing and starts no resync; only the request is logged.
    EXPECT_TRUE(main.sent.empty());
    EXPECT_EQ(main.calls, (QStringList{"copy 2 2 1"}));
}

// Offline the model copies onto the destination's link group, then every
// window is refreshed; nothing is sent.
TEST(CopyDialog, OfflineACopyChangesTheDestinationsGroupInTheModel)
{
    FakeChannelMain main;
    main.Quietly([&] {
        main.model.SetLinkMask(1, 0x06); // In B leads In B and In C
        main.model.SetLinkMask(2, 0x00);
        main.model.SetGain(0, 17);
        main.model.SetMute(0, 1);
        main.model.SetChannelName(2, MakeName("Snare"));
    });
    TfmCopy d(main);
    d.cbInSource->setCurrentIndex(0);
    d.cbInDestination->setCurrentIndex(2);
    // Afterwards InA, InB and InC all hold gain 17 and mute 1, because InC lies in the group InB
    // leads and the copy reaches InB too. InD, outside the group, keeps its gain of 280 and stays
    // unmuted.
    d.bnInChCopy->click();
    EXPECT_TRUE(main.sent.empty());
    EXPECT_EQ(main.calls, (QStringList{"copy 0 2 1", "refresh"}));
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(main.model.GetGain(c), c == 3 ? 280 : 17) << c;
        EXPECT_EQ(main.model.GetMute(c), c != 3) << c;
    }
    EXPECT_EQ(main.model.GetChannelName(2), MakeName("Snare")); // names stay
    EXPECT_EQ(main.model.GetLinkMask(1), 0x06);
    EXPECT_EQ(main.model.GetLinkMask(2), 0x00);
}

// ---- One channel's name ------------------------------------------------------------------

TEST(ChannelNameDialog, TheLabelNamesTheChannel)
{
    FakeChannelMain main;
    TfmChannelName d(main);
    // Channels 0 to 3 are the inputs and 4 to 11 the outputs.
    const std::pair<int, const char*> cases[] = {{0, "InA :"}, {3, "InD :"}, {4, "Out1 :"}, {11, "Out8 :"}};
    for (auto [channel, text] : cases) {
        d.SetChannel(channel);
        EXPECT_EQ(d.Channel(), channel);
        EXPECT_EQ(d.lbChannel->text(), QString::fromLatin1(text));
    }
    // A number outside 0..11 is ignored, so the dialog keeps channel 11.
    for (int bad : {-1, 12, 255}) {
        d.SetChannel(bad); // keeps the last channel
        EXPECT_EQ(d.Channel(), 11);
        EXPECT_EQ(d.lbChannel->text(), QStringLiteral("Out8 :"));
    }
    // Every label shows plain text, so a name such as <b>x</b> is never rendered as markup.
    for (QLabel* label : d.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << qPrintable(label->objectName());
}

TEST(ChannelNameDialog, TheNameLosesTrailingBlanksAndReturnsOnly)
{
    FakeChannelMain main;
    TfmChannelName d(main);
    // Only trailing blanks and carriage returns are removed. Leading and inner blanks stay, a
    // trailing tab stays, and a name of blanks only becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Kick  ", "Kick"}, {"Vox\r", "Vox"}, {"Hat \r \r", "Hat"}, {" A B", " A B"}, {"   ", ""}, {"", ""},
        {"Tab\t", "Tab\t"}};
    for (auto [given, shown] : cases) {
        d.SetNameText(QString::fromLatin1(given));
        EXPECT_EQ(d.edName->text(), QString::fromLatin1(shown)) << '"' << given << '"';
    }
}

TEST(ChannelNameDialog, ShowingAndActivatingPrepareTheField)
{
    for (const char* language : {kLanguageEnglish, kLanguageChineseGB}) {
        FakeChannelMain main;
        main.language = QString::fromLatin1(language);
        TfmChannelName d(main);
        d.SetNameText(QStringLiteral("Bass"));
        // Disabled before showing, so the test sees that activating the form enables the field
        // again and selects its whole text.
        d.edName->setEnabled(false);
        d.Show();
        EXPECT_EQ(d.windowTitle(), Text(main, "SID_CH_NAME")) << language;
        EXPECT_EQ(d.lbChannelName->text(), Text(main, "SID_CH_NAME"));
        EXPECT_EQ(d.btnOK->text(), Text(main, "SID_EXIT_OK"));
        EXPECT_EQ(d.bnCancel->text(), Text(main, "SID_EXIT_CANCEL"));
        d.FormActivate(&d);
        EXPECT_TRUE(d.edName->isEnabled());
        EXPECT_EQ(d.edName->selectedText(), QStringLiteral("Bass"));
        d.Hide();
    }
}

// OK keeps the GBK bytes of the text up to eight, pads with zero bytes,
// shows what was kept, closes, and only then names the channel.
TEST(ChannelNameDialog, OkSendsTheEightNameBytes)
{
    struct Case {
        QString typed;
        std::string bytes; // what the channel is named
        QString kept;      // what the field shows after OK
    };
    // ABCDEFGH fills all eight bytes, so that name has no zero byte. Characters outside GBK are
    // sent as '?' bytes, and the field then shows the '?' as well. An empty field sends an empty
    // name.
    const Case cases[] = {
        {QStringLiteral("Vox"), "Vox", QStringLiteral("Vox")},
        {QStringLiteral("ABCDEFGH"), "ABCDEFGH", QStringLiteral("ABCDEFGH")}, // no zero byte
        {QStringLiteral("<b>x</b>"), "<b>x</b>", QStringLiteral("<b>x</b>")},
        {QString::fromUtf8("\xe9\xbc\x93 1"), "\xB9\xC4 1", QString::fromUtf8("\xe9\xbc\x93 1")}, // Chinese
        {QString::fromUtf8("\xe4\xbd\x8e\xe9\x9f\xb3\xe7\x82\xae\xe5\xb7\xa6"), "\xB5\xCD\xD2\xF4\xC5\xDA\xD7\xF3",
         QString::fromUtf8("\xe4\xbd\x8e\xe9\x9f\xb3\xe7\x82\xae\xe5\xb7\xa6")}, // four Chinese, eight bytes
        {QString::fromUtf8("Gr\xc3\xbcn"), std::string("Gr\xA8\xB9n"), QString::fromUtf8("Gr\xc3\xbcn")}, // in GBK
        {QString::fromUtf8("\xc3\x84x \xf0\x9f\x8e\xb8"), "?x ?", QStringLiteral("?x ?")}, // outside GBK
        {QString(), "", QString()},
    };
    for (const Case& c : cases) {
        FakeChannelMain main;
        TfmChannelName d(main);
        d.SetChannel(6);
        d.Show();
        d.edName->setText(c.typed);
        bool closedFirst = false;
        // Runs inside SetChannelName and records whether the dialog was already hidden when the
        // channel was named.
        main.onSetName = [&] { closedFirst = !d.isVisible(); };
        d.btnOK->click();
        EXPECT_TRUE(closedFirst) << qPrintable(c.typed);
        EXPECT_EQ(main.sent, (std::vector<Frame>{NameFrame(6, MakeName(c.bytes))})) << qPrintable(c.typed);
        EXPECT_EQ(main.model.GetChannelName(6), MakeName(c.bytes));
        EXPECT_EQ(d.edName->text(), c.kept);
    }
}

// The field counts bytes: eight ASCII characters or four Chinese ones. What
// is typed or pasted beyond is left out, a character never in half.
TEST(ChannelNameDialog, TheFieldTakesAtMostEightBytes)
{
    const QString kick = QStringLiteral("Kick");
    const QString drum = QString::fromUtf8("\xe9\xbc\x93"); // two bytes
    struct Case {
        const char* what;
        QString before; // the field's text, the cursor at `at`
        int at;
        QString typed;
        bool paste; // inserted at once (a paste, an input method's text)
        QString kept;
        std::string bytes;
    };
    // Typed text stops at eight bytes, so Keyboards L keeps Keyboard. Kick with ABC uses seven
    // bytes, and a two-byte character would need nine, so it is left out whole. Pasting four
    // two-byte characters after AB fits only three. With Kick and one such character already at
    // six bytes, just one more fits at the cursor, whether typed at the front or pasted in the
    // middle.
    const Case cases[] = {
        {"ASCII typed", {}, 0, QStringLiteral("Keyboards L"), false, QStringLiteral("Keyboard"), "Keyboard"},
        {"Chinese typed", {}, 0, drum.repeated(5), false, drum.repeated(4), 
         "\xB9\xC4\xB9\xC4\xB9\xC4\xB9\xC4"},
        {"mixed, the edge on a whole character", {}, 0, kick + drum + drum + QStringLiteral("X"), false, kick + drum + drum,
         "Kick\xB9\xC4\xB9\xC4"},
        {"a Chinese character that would straddle the edge", {}, 0, kick + QStringLiteral("ABC") + drum, false,
         kick + QStringLiteral("ABC"), "KickABC"},
        {"pasted", QStringLiteral("AB"), 2, drum.repeated(4), true, QStringLiteral("AB") + drum.repeated(3),
         "AB\xB9\xC4\xB9\xC4\xB9\xC4"},
        {"typed in front of the text", kick + drum, 0, drum + drum, false, drum + kick + drum, "\xB9\xC4Kick\xB9\xC4"},
        {"pasted in the middle", kick + drum, 2, drum + drum, true, QStringLiteral("Ki") + drum + QStringLiteral("ck") + drum,
         "Ki\xB9\xC4" "ck\xB9\xC4"},
    };
    for (const Case& c : cases) {
        FakeChannelMain main;
        TfmChannelName d(main);
        d.SetChannel(1);
        d.Show();
        d.edName->setText(c.before);
        d.edName->setCursorPosition(c.at);
        // insert puts the text in with one call, as a paste does; TypeKeys sends one event per
        // character.
        if (c.paste)
            d.edName->insert(c.typed);
        else
            TypeKeys(d.edName, c.typed);
        EXPECT_EQ(d.edName->text(), c.kept) << c.what;
        d.btnOK->click();
        EXPECT_EQ(main.sent, (std::vector<Frame>{NameFrame(1, MakeName(c.bytes))})) << c.what;
    }

    // A name given as a whole keeps its start.
    FakeChannelMain main;
    TfmChannelName d(main);
    // Text given as a whole is cut from its end: Overheads loses its final s. Five two-byte
    // characters followed by blanks keep the first four.
    d.SetNameText(QStringLiteral("Overheads"));
    EXPECT_EQ(d.edName->text(), QStringLiteral("Overhead"));
    d.SetNameText(drum.repeated(5) + QStringLiteral("  "));
    EXPECT_EQ(d.edName->text(), drum.repeated(4));
}

TEST(ChannelNameDialog, EnterActsAsOkAndCancelChangesNothing)
{
    FakeChannelMain main;
    TfmChannelName d(main);
    d.SetChannel(9);
    d.SetNameText(QStringLiteral("Out6"));
    d.Show();
    d.edName->setText(QStringLiteral("Sub"));
    // Return in the field acts as OK: the dialog hides and the name goes out.
    QTest::keyClick(d.edName, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(main.sent, (std::vector<Frame>{NameFrame(9, MakeName("Sub"))}));

    main.Forget();
    // Captured after the OK above, so the check below shows that Cancel leaves the stored name
    // alone.
    const Name before = main.model.GetChannelName(9);
    d.Show();
    d.edName->setText(QStringLiteral("Other"));
    d.bnCancel->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(main.sent.empty());
    EXPECT_TRUE(main.calls.isEmpty());
    EXPECT_EQ(main.model.GetChannelName(9), before);
}

// ---- All names ------------------------------------------------------------------------------

TEST(ChannelNameListDialog, ShowingFillsEveryFieldFromTheModel)
{
    FakeChannelMain main;
    main.Quietly([&] {
        main.model.SetChannelName(0, MakeName("Kick"));
        main.model.SetChannelName(5, MakeName("<i>a</i>")); // eight bytes, no zero byte
        main.model.SetChannelName(7, MakeName(std::string("AB\0CD", 5)));
        main.model.SetChannelName(11, MakeName(""));
    });
    TfmChNameList d(main);
    d.Show();
    const char* names[] = {"edMatrixChNameInA",   "edMatrixChNameInB",   "edMatrixChNameInC",   "edMatrixChNameInD",
                           "edMatrixChNameOut1", "edMatrixChNameOut2", "edMatrixChNameOut3", "edMatrixChNameOut4",
                           "edMatrixChNameOut5", "edMatrixChNameOut6", "edMatrixChNameOut7", "edMatrixChNameOut8"};
    for (int c = 0; c < 12; ++c) {
        auto* field = d.findChild<LEdit*>(QString::fromLatin1(names[c]));
        ASSERT_EQ(field, d.edMatrixChName[std::size_t(c)]) << names[c];
    }
    EXPECT_EQ(d.edMatrixChName[0]->text(), QStringLiteral("Kick"));
    // Channel 1 was never named and shows InB, the name the model holds for it.
    EXPECT_EQ(d.edMatrixChName[1]->text(), QStringLiteral("InB"));
    EXPECT_EQ(d.edMatrixChName[5]->text(), QStringLiteral("<i>a</i>"));
    // The text stops at the first zero byte, so AB, zero, CD shows as AB.
    EXPECT_EQ(d.edMatrixChName[7]->text(), QStringLiteral("AB"));
    EXPECT_EQ(d.edMatrixChName[11]->text(), QString());
    EXPECT_EQ(d.windowTitle(), Text(main, "SID_CH_NAME_LIST"));
    EXPECT_EQ(d.btnOK->text(), Text(main, "SID_SET"));
    EXPECT_EQ(d.btnCancel->text(), Text(main, "SID_EXIT"));
    QStringList captions;
    for (QLabel* label : d.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        captions << label->text();
    }
    for (const char* caption : {"InA", "InD", "Out1", "Out8"})
        EXPECT_TRUE(captions.contains(QString::fromLatin1(caption))) << caption;
    // Every field takes eight bytes: four Chinese characters.
    const QString drum = QString::fromUtf8("\xe9\xbc\x93");
    // Text set from code is cut the same way, and filling the fields sends nothing.
    for (LEdit* field : d.edMatrixChName) {
        field->setText(drum.repeated(5));
        EXPECT_EQ(field->text(), drum.repeated(4)) << qPrintable(field->objectName());
    }
    EXPECT_TRUE(main.sent.empty());
}

// Only the names that differ from the model are sent, in channel order; a
// field shown again without change sends nothing.
TEST(ChannelNameListDialog, OkSendsOnlyTheChangedNamesInChannelOrder)
{
    FakeChannelMain main;
    main.Quietly([&] { main.model.SetChannelName(7, MakeName(std::string("AB\0CD", 5))); });
    TfmChNameList d(main);
    d.Show();
    d.edMatrixChName[6]->setText(QStringLiteral("Top"));
    d.btnOK->click();
    EXPECT_FALSE(d.isVisible());
    // Channel 7 shows only AB but is not sent, because its field was not changed; only channel 6's
    // new name goes out.
    EXPECT_EQ(main.sent, (std::vector<Frame>{NameFrame(6, MakeName("Top"))}));

    main.Forget();
    d.Show();
    d.edMatrixChName[11]->setText(QStringLiteral("Fill R"));
    d.edMatrixChName[2]->setText(QStringLiteral("12345678"));
    d.edMatrixChName[0]->clear();
    d.btnOK->click();
    // The fields were edited in the order 11, 2, 0 but are sent in channel order. Clearing a field
    // sends an empty name.
    EXPECT_EQ(main.sent, (std::vector<Frame>{NameFrame(0, MakeName("")), NameFrame(2, MakeName("12345678")),
                                            NameFrame(11, MakeName("Fill R"))}));
    EXPECT_EQ(main.calls, (QStringList{"name 0", "name 2", "name 11"}));
    EXPECT_EQ(main.model.GetChannelName(2), MakeName("12345678"));
    // Never sent, so the bytes after the zero survive.
    EXPECT_EQ(main.model.GetChannelName(7), MakeName(std::string("AB\0CD", 5))); // untouched

    main.Forget();
    d.Show();
    // The fields now match the model, which holds the names just sent, so OK sends nothing.
    d.btnOK->click();
    EXPECT_TRUE(main.sent.empty());
}

// Names read from the processor show as GBK; bytes that are no GBK
// character show as U+FFFD and go back unchanged unless the name is edited.
TEST(ChannelNameDialogs, NamesReadShowAsGbkAndKeepTheirBytesUnlessEdited)
{
    const QChar mark(0xFFFD);
    const QString bass = QString::fromUtf8("\xe4\xbd\x8e\xe9\x9f\xb3"); // B5 CD D2 F4
    struct Case {
        const char* what;
        std::string read;
        QString shown;
        QString edited; // empty: OK on the text as shown
        std::string sent;
    };
    const Case cases[] = {
        {"Chinese", "\xB5\xCD\xD2\xF4", bass, {}, "\xB5\xCD\xD2\xF4"},
        {"a byte that is no character", "\xB5\xCD\xD2\xF4\xFFL", bass + mark + QStringLiteral("L"), {},
         "\xB5\xCD\xD2\xF4\xFFL"},
        {"a lead byte cut off by the field", std::string("Sub 123\xD6", 8), QStringLiteral("Sub 123") + mark,
         {}, std::string("Sub 123\xD6", 8)},
        {"edited: the mark becomes '?'", "\xB5\xCD\xD2\xF4\xFFL", bass + mark + QStringLiteral("L"),
         bass + mark + QStringLiteral("R"), "\xB5\xCD\xD2\xF4?R"},
    };
    for (const Case& c : cases) {
        // Each case runs through both dialogs. The single-name dialog is filled from
        // TextOfChannelName, as a caller fills it; the list is filled by showing it.
        for (const bool list : {false, true}) {
            FakeChannelMain main;
            main.Quietly([&] { main.model.SetChannelName(3, MakeName(c.read)); });
            const Name before = main.model.GetChannelName(3);
            EXPECT_EQ(TextOfChannelName(before), c.shown) << c.what;
            TfmChNameList all(main);
            TfmChannelName one(main);
            LEdit* field = list ? all.edMatrixChName[3] : one.edName;
            if (list) {
                all.Show();
            } else {
                one.SetChannel(3);
                one.SetNameText(TextOfChannelName(before));
                one.Show();
            }
            EXPECT_EQ(field->text(), c.shown) << c.what;
            if (!c.edited.isEmpty())
                field->setText(c.edited);
            (list ? all.btnOK : one.btnOK)->click();
            // Unedited, the list sees no change and sends nothing. The single-name dialog sends
            // the name anyway, with the bytes it was read with.
            if (list && c.edited.isEmpty()) {
                EXPECT_TRUE(main.sent.empty()) << c.what; // the list sends changed names only
            } else {
                EXPECT_EQ(main.sent, (std::vector<Frame>{NameFrame(3, MakeName(c.sent))})) << c.what << " list " << list;
            }
            // Either way the model ends with c.sent, which is the read bytes unchanged unless the
            // name was edited.
            EXPECT_EQ(main.model.GetChannelName(3), MakeName(c.sent)) << c.what << " list " << list;
        }
    }
}

TEST(ChannelNameListDialog, CancelChangesNothing)
{
    FakeChannelMain main;
    TfmChNameList d(main);
    d.Show();
    for (LEdit* field : d.edMatrixChName)
        field->setText(QStringLiteral("x"));
    d.btnCancel->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(main.sent.empty());
    // Out1 is channel 4's name in a fresh model, untouched by the typed text.
    EXPECT_EQ(main.model.GetChannelName(4), MakeName("Out1"));
    d.Show(); // the fields come from the model again
    EXPECT_EQ(d.edMatrixChName[4]->text(), QStringLiteral("Out1"));
}

// ---- Test signal ---------------------------------------------------------------------------

TEST(TestSignalDialog, ButtonsListAndTexts)
{
    FakeChannelMain main;
    TfmTest d(main);
    // Holds 31 frequencies, from 20Hz at position 0 to 20KHz at 30, with 1KHz at 17.
    ASSERT_EQ(d.cbSineFreq->count(), 31);
    EXPECT_EQ(d.cbSineFreq->itemText(0), QStringLiteral("20Hz"));
    EXPECT_EQ(d.cbSineFreq->itemText(5), QStringLiteral("63Hz"));
    EXPECT_EQ(d.cbSineFreq->itemText(17), QStringLiteral("1KHz"));
    EXPECT_EQ(d.cbSineFreq->itemText(30), QStringLiteral("20KHz"));
    EXPECT_EQ(d.cbSineFreq->ItemIndex(), 0);
    EXPECT_TRUE(d.rbAnalogIn->Checked());
    // Each source button's tag equals the source number sent in the test-signal frame.
    EXPECT_EQ(LTag(d.rbAnalogIn), 0);
    EXPECT_EQ(LTag(d.rbPinkNoise), 1);
    EXPECT_EQ(LTag(d.rbWhiteNoise), 2);
    EXPECT_EQ(LTag(d.rbSineWave), 3);
    for (const char* language : {kLanguageEnglish, kLanguageChineseGB}) {
        main.language = QString::fromLatin1(language);
        d.Show();
        EXPECT_EQ(d.windowTitle(), Text(main, "SID_TEST_TITLE")) << language;
        EXPECT_EQ(d.rbAnalogIn->text(), Text(main, "SID_ANALOG_IN"));
        EXPECT_EQ(d.rbPinkNoise->text(), Text(main, "SID_PINK_IN"));
        EXPECT_EQ(d.rbWhiteNoise->text(), Text(main, "SID_WHITE_IN"));
        EXPECT_EQ(d.rbSineWave->text(), Text(main, "SID_SINE_IN"));
        EXPECT_EQ(d.bnExit->text(), Text(main, "SID_EXIT"));
        d.bnExit->click();
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_TRUE(main.sent.empty());
}

// Every choice sends exactly one frame with the source and the list's
// frequency, stores both and updates the main window's display.
TEST(TestSignalDialog, EachChoiceSendsOneFrame)
{
    struct Case {
        const char* what;
        std::function<void(TfmTest&)> choose;
        Frame frame;
    };
    // The list's frequency goes out with every source, noise included: White Noise with the list
    // at 63Hz sends 2 and 5. Picking a frequency, or moving the list with the Down key, switches
    // to the sine (source 3) whatever source was on.
    const Case cases[] = {
        {"White Noise while the list shows 63Hz",
         [](TfmTest& d) {
             d.cbSineFreq->setCurrentIndex(5);
             d.rbWhiteNoise->click();
         },
         WorkMode(2, 5)},
        {"Pink Noise", [](TfmTest& d) { d.rbPinkNoise->click(); }, WorkMode(1, 0)},
        {"Sine Wave with 20KHz listed",
         [](TfmTest& d) {
             d.cbSineFreq->setCurrentIndex(30);
             d.rbSineWave->click();
         },
         WorkMode(3, 30)},
        {"1KHz picked while Pink Noise is on",
         [](TfmTest& d) {
             d.rbPinkNoise->setChecked(true);
             Pick(d.cbSineFreq, 17);
         },
         WorkMode(3, 17)},
        {"4KHz picked while the sine is on",
         [](TfmTest& d) {
             d.rbSineWave->setChecked(true);
             Pick(d.cbSineFreq, 23);
         },
         WorkMode(3, 23)},
        {"the next frequency by keyboard",
         [](TfmTest& d) {
             d.cbSineFreq->setCurrentIndex(8);
             QTest::keyClick(d.cbSineFreq, Qt::Key_Down);
         },
         WorkMode(3, 9)},
    };
    for (const Case& c : cases) {
        FakeChannelMain main;
        TfmTest d(main);
        d.Show();
        c.choose(d);
        ASSERT_EQ(main.sent, (std::vector<Frame>{c.frame})) << c.what;
        const int source = c.frame.data[0], index = c.frame.data[1];
        EXPECT_EQ(main.model.GetWorkMode(), source) << c.what;
        EXPECT_EQ(main.model.GetSineFreq(), index) << c.what;
        EXPECT_EQ(main.calls, (QStringList{QStringLiteral("source %1 %2").arg(source).arg(index)})) << c.what;
        // Exactly one button is checked afterwards, the one for the sent source.
        const LRadioButton* buttons[] = {d.rbAnalogIn, d.rbPinkNoise, d.rbWhiteNoise, d.rbSineWave};
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(buttons[s]->Checked(), s == source) << c.what << ' ' << s;
        EXPECT_EQ(d.cbSineFreq->ItemIndex(), index) << c.what;
    }
}

TEST(TestSignalDialog, NothingHappensWhileTheMainWindowRefreshes)
{
    FakeChannelMain main;
    TfmTest d(main);
    d.Show();
    // While the main window refreshes, clicks and picks send nothing, store nothing and log
    // nothing.
    main.refreshing = true;
    d.rbPinkNoise->click();
    d.rbSineWave->click();
    d.rbWhiteNoise->SetChecked(true);
    Pick(d.cbSineFreq, 12);
    EXPECT_TRUE(main.sent.empty());
    EXPECT_TRUE(main.calls.isEmpty());
    EXPECT_EQ(main.model.GetWorkMode(), 0);
    EXPECT_EQ(main.model.GetSineFreq(), 0);
    EXPECT_TRUE(d.rbWhiteNoise->Checked()); // the pick did not choose the sine
}

// The refresh puts the buttons (and, for the sine, the list) in step with
// the model and sends nothing, whether or not the main window's refresh
// flag is set.
TEST(TestSignalDialog, TheRefreshFollowsTheModelWithoutSending)
{
    struct Case {
        int mode, sine;
        int checked; // source button checked afterwards
        int listed;  // list choice afterwards
    };
    // Each case starts where the one before ended (list at 4 at first).
    const Case cases[] = {{1, 9, 1, 4},  {3, 17, 3, 17}, {2, 3, 2, 17}, {0, 0, 0, 17},
                          {7, 2, 0, 17}, {3, 30, 3, 30}, {65535, 0, 3, 30}};
    // Runs with the refresh flag set and with it cleared; the results must be the same.
    for (bool flag : {true, false}) {
        FakeChannelMain main;
        TfmTest d(main);
        d.cbSineFreq->setCurrentIndex(4);
        d.Show();
        for (const Case& c : cases) {
            main.Quietly([&] {
                main.model.SetWorkMode(std::uint16_t(c.mode));
                main.model.SetSineFreq(std::uint16_t(c.sine));
            });
            main.refreshing = flag;
            d.RefreshFromModel();
            main.refreshing = false;
            const LRadioButton* buttons[] = {d.rbAnalogIn, d.rbPinkNoise, d.rbWhiteNoise, d.rbSineWave};
            for (int s = 0; s < 4; ++s)
                EXPECT_EQ(buttons[s]->Checked(), s == c.checked) << c.mode << ' ' << s;
            EXPECT_EQ(d.cbSineFreq->ItemIndex(), c.listed) << c.mode;
        }
        EXPECT_TRUE(main.sent.empty());
        EXPECT_TRUE(main.calls.isEmpty());
    }
}

// A sine index beyond the list (from a file or the processor) shows no
// frequency; the next choice sends a frequency the list then shows.
TEST(TestSignalDialog, AnIndexBeyondTheListIsNeverSent)
{
    struct Case {
        int index;
        std::function<void(TfmTest&)> choose;
        Frame frame;
    };
    // With no frequency listed, a source choice sends index 0 and the list then shows it; picking
    // 12 sends 12.
    const Case cases[] = {
        {31, [](TfmTest& d) { d.rbPinkNoise->click(); }, WorkMode(1, 0)},
        {200, [](TfmTest& d) { d.rbSineWave->click(); }, WorkMode(3, 0)},
        {65535, [](TfmTest& d) { d.rbAnalogIn->click(); }, WorkMode(0, 0)},
        {255, [](TfmTest& d) { Pick(d.cbSineFreq, 12); }, WorkMode(3, 12)},
    };
    for (const Case& c : cases) {
        FakeChannelMain main;
        TfmTest d(main);
        d.cbSineFreq->setCurrentIndex(9);
        d.Show();
        main.Quietly([&] {
            main.model.SetWorkMode(3);
            main.model.SetSineFreq(std::uint16_t(c.index));
        });
        d.RefreshFromModel();
        EXPECT_TRUE(d.rbSineWave->Checked());
        // A sine index past the last item leaves the list without a choice: ItemIndex is -1 and
        // the text is empty.
        EXPECT_EQ(d.cbSineFreq->ItemIndex(), -1) << c.index;
        EXPECT_TRUE(d.cbSineFreq->currentText().isEmpty());
        c.choose(d);
        ASSERT_EQ(main.sent, (std::vector<Frame>{c.frame})) << c.index;
        EXPECT_EQ(d.cbSineFreq->ItemIndex(), c.frame.data[1]) << c.index;
        EXPECT_EQ(main.model.GetSineFreq(), c.frame.data[1]);
        EXPECT_EQ(main.model.GetWorkMode(), c.frame.data[0]);
    }
}
