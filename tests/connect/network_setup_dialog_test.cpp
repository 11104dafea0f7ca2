// The ID and address setup: filling, locking while online, the corrections of
// the fields, and what "Set" and "Exit" apply.
#include "bitmap_button.h"
#include "edit.h"
#include "fake_connection.h"
#include "label.h"
#include "network_setup_dialog.h"
#include "radio_button.h"

#include <QGroupBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Each test builds a fresh rig, so nothing carries over between cases. Members are built in
// declaration order, so main exists before setup is constructed against it, and setup is destroyed
// first.
struct SetupRig {
    FakeConnection main;
    TfmNetworkSetup setup{main};
};

// Packs four octets with the first in the lowest byte: Word(192, 168, 0, 10) is 0x0A00A8C0. The
// tests expect the first argument in edIp1 and at the front of AddressText, so the dialog reads
// the stored address lowest byte first.
constexpr quint32 Word(int a, int b, int c, int d) { return quint32(a) | quint32(b) << 8 | quint32(c) << 16 | quint32(d) << 24; }

QStringList Octets(const TfmNetworkSetup& s)
{
    return {s.edIp1->text(), s.edIp2->text(), s.edIp3->text(), s.edIp4->text()};
}

} // namespace

// Runs once per built-in language, each with its own rig. Show is expected to take the octets from
// deviceAddress and every caption from LookupText. The ID field keeps its starting text of 1
// although deviceId is 9, so Show leaves that field alone.
TEST(NetworkSetup, ShowFillsTheOctetsAndTheTextsButNotTheId)
{
    for (const char* language : {kLanguageEnglish, kLanguageChineseGB}) {
        SetupRig rig;
        rig.main.language = QString::fromLatin1(language);
        rig.main.deviceAddress = Word(192, 168, 0, 10);
        rig.main.deviceId = 9;
        rig.setup.Show();
        EXPECT_EQ(Octets(rig.setup), (QStringList{"192", "168", "0", "10"}));
        EXPECT_EQ(rig.setup.edId->text(), QStringLiteral("1")); // not refreshed
        const auto text = [&](const char* key) { return rig.main.LookupText(QString::fromLatin1(key)); };
        EXPECT_EQ(rig.setup.windowTitle(), text("SID_SET_NETWORK"));
        EXPECT_EQ(rig.setup.gbIpSetting->title(), text("SID_IP_ADDRESS"));
        EXPECT_EQ(rig.setup.gbIdSetting->title(), text("SID_INPUT_ID"));
        EXPECT_EQ(rig.setup.rbManualSetting->text(), text("SID_MANU_NETWORK"));
        EXPECT_EQ(rig.setup.rbAutoSetting->text(), text("SID_AUTO_NETWORK"));
        EXPECT_EQ(rig.setup.lbMessage->text(), text("SID_NUMBER"));
        EXPECT_EQ(rig.setup.bnSet->text(), text("SID_SET"));
        EXPECT_EQ(rig.setup.bnExit->text(), text("SID_EXIT"));
        // Hidden parts of the form.
        EXPECT_FALSE(rig.setup.gbIdSetting->isVisible());
        EXPECT_FALSE(rig.setup.rbManualSetting->isVisible());
        EXPECT_FALSE(rig.setup.rbAutoSetting->isVisible());
        // The manual choice starts checked even though both radio buttons are hidden.
        EXPECT_TRUE(rig.setup.rbManualSetting->Checked());
        EXPECT_TRUE(rig.setup.gbIpSetting->isVisible());
    }
    // A rig whose language is left as the connection sets it gets literal English captions, with
    // the leading blank of the group title kept.
    SetupRig rig;
    rig.setup.Show();
    EXPECT_EQ(rig.setup.windowTitle(), QStringLiteral("Setting IP"));
    EXPECT_EQ(rig.setup.gbIpSetting->title(), QStringLiteral(" Input IP Address"));
}

// AddressText reads the main window's address on every call rather than keeping a copy: after
// deviceAddress changes, both it and ShowDeviceAddress give the new value. Word(10, 1, 200, 255)
// comes out as 10.1.200.255.
TEST(NetworkSetup, AddressTextAndShowDeviceAddressFollowTheMainWindow)
{
    SetupRig rig;
    rig.main.deviceAddress = Word(10, 1, 200, 255);
    EXPECT_EQ(rig.setup.AddressText(), QStringLiteral("10.1.200.255"));
    rig.setup.ShowDeviceAddress();
    EXPECT_EQ(Octets(rig.setup), (QStringList{"10", "1", "200", "255"}));
    rig.main.deviceAddress = Word(127, 0, 0, 1);
    EXPECT_EQ(rig.setup.AddressText(), QStringLiteral("127.0.0.1"));
    rig.setup.ShowDeviceAddress();
    EXPECT_EQ(Octets(rig.setup), (QStringList{"127", "0", "0", "1"}));
}

TEST(NetworkSetup, OnlineLocksTheAddressAndTheId)
{
    struct Case {
        bool online;
        bool autoSetting;
        bool groupEnabled;
        bool fieldsEditable;
    };
    // Offline with manual chosen, everything is enabled. Online, the address group and both radio
    // buttons are disabled and all five fields are locked. Offline with automatic chosen, the
    // group stays enabled but the fields are locked, the ID included.
    for (const Case& c : {Case{false, false, true, true}, Case{true, false, false, false}, Case{false, true, true, false}}) {
        SetupRig rig;
        rig.main.deviceAddress = Word(192, 168, 1, 77);
        // Checked before Prepare, so Prepare sees the automatic choice when it decides what to
        // lock.
        if (c.autoSetting)
            rig.setup.rbAutoSetting->setChecked(true);
        rig.setup.Prepare(c.online);
        rig.setup.Show();
        SCOPED_TRACE(testing::Message() << "online " << c.online << " auto " << c.autoSetting);
        EXPECT_EQ(rig.setup.gbIpSetting->isEnabled(), c.groupEnabled);
        EXPECT_EQ(rig.setup.rbManualSetting->isEnabled(), c.groupEnabled);
        EXPECT_EQ(rig.setup.rbAutoSetting->isEnabled(), c.groupEnabled);
        // A field carries the same colour in both the Disabled and the Active Base role, so it
        // looks the same whether it is enabled or not.
        const QColor expected = c.fieldsEditable ? TfmNetworkSetup::EditableFieldColor() : TfmNetworkSetup::kLockedFieldColor;
        for (LEdit* field : {rig.setup.edIp1, rig.setup.edIp2, rig.setup.edIp3, rig.setup.edIp4, rig.setup.edId}) {
            EXPECT_EQ(field->isEnabled(), c.fieldsEditable) << field->objectName().toStdString();
            EXPECT_EQ(field->palette().color(QPalette::Disabled, QPalette::Base), expected);
            EXPECT_EQ(field->palette().color(QPalette::Active, QPalette::Base), expected);
        }
        // The current address shows either way.
        EXPECT_EQ(Octets(rig.setup), (QStringList{"192", "168", "1", "77"}));
    }
    EXPECT_EQ(TfmNetworkSetup::kLockedFieldColor, QColor(192, 192, 192));
}

// The radio handlers are called directly with their own button as sender. Choosing automatic
// disables only the four octets and leaves edId enabled, whereas Prepare with automatic already
// checked locks the ID too. Choosing manual enables the octets again and gives them the editable
// colour.
TEST(NetworkSetup, ManualAndAutomaticChoiceLockOnlyTheOctets)
{
    SetupRig rig;
    rig.setup.Prepare(false);
    rig.setup.rbAutoSettingClick(rig.setup.rbAutoSetting);
    for (LEdit* field : {rig.setup.edIp1, rig.setup.edIp2, rig.setup.edIp3, rig.setup.edIp4})
        EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(rig.setup.edId->isEnabled());
    EXPECT_EQ(rig.setup.edIp3->palette().color(QPalette::Base), TfmNetworkSetup::kLockedFieldColor);
    rig.setup.rbManualSettingClick(rig.setup.rbManualSetting);
    for (LEdit* field : {rig.setup.edIp1, rig.setup.edIp2, rig.setup.edIp3, rig.setup.edIp4})
        EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(rig.setup.edIp3->palette().color(QPalette::Base), TfmNetworkSetup::EditableFieldColor());
}

TEST(NetworkSetup, OctetCorrections)
{
    struct Case {
        const char* typed;
        const char* shown;
        bool selected; // after leaving
    };
    // Values above 255 become 255 and an empty field becomes 0; a field whose text changed is left
    // selected, so the user sees the correction. For example, 300 shows as 255 and is selected,
    // while 12 stays 12 with nothing selected.
    for (const Case& c : {Case{"300", "255", true}, Case{"256", "255", true}, Case{"255", "255", false},
                          Case{"0", "0", false}, Case{"12", "12", false}, Case{"", "0", true}}) {
        SetupRig rig;
        rig.setup.edIp2->setText(QString::fromLatin1(c.typed));
        rig.setup.edIp2->deselect();
        // edIp1Exit is given edIp2 as sender, so one handler serves every octet field and corrects
        // the field it is passed.
        rig.setup.edIp1Exit(rig.setup.edIp2);
        EXPECT_EQ(rig.setup.edIp2->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(rig.setup.edIp2->hasSelectedText(), c.selected) << c.typed;

        // Enter corrects the same way and always selects.
        rig.setup.edIp4->setText(QString::fromLatin1(c.typed));
        rig.setup.edIp4->deselect();
        // 13 is the carriage-return code. Unlike leaving the field, Enter leaves the whole
        // corrected text selected, even when the text did not change.
        int key = 13;
        rig.setup.edIp1KeyPress(rig.setup.edIp4, key);
        EXPECT_EQ(rig.setup.edIp4->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(rig.setup.edIp4->selectedText(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

// The ID is kept between 1 and 250: 251 and 999 become 250, while 0 and an empty field become 1.
// Leaving the field and pressing Enter correct the same way, and Enter also selects the result.
TEST(NetworkSetup, IdCorrections)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"251", "250"}, Case{"999", "250"}, Case{"250", "250"}, Case{"1", "1"},
                          Case{"0", "1"}, Case{"", "1"}, Case{"37", "37"}}) {
        SetupRig rig;
        rig.setup.edId->setText(QString::fromLatin1(c.typed));
        rig.setup.edIdExit(rig.setup.edId);
        EXPECT_EQ(rig.setup.edId->text(), QString::fromLatin1(c.shown)) << c.typed;
        rig.setup.edId->setText(QString::fromLatin1(c.typed));
        rig.setup.edId->deselect();
        int key = 13;
        rig.setup.edIdKeyPress(rig.setup.edId, key);
        EXPECT_EQ(rig.setup.edId->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(rig.setup.edId->selectedText(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST(NetworkSetup, TypingInTheFieldsCorrectsWhenTheFocusMovesOnAndOnEnter)
{
    SetupRig rig;
    rig.setup.Show();
    rig.setup.activateWindow();
    // Typed keys and focus changes reach the fields only in an active window, so the test stops
    // here if the window never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.setup));
    rig.setup.edIp1->setFocus();
    rig.setup.edIp1->clear();
    // The field takes digits only, at most three. The 3 is kept, a is dropped, 0 is kept, x is
    // dropped, 0 is kept, and the final 9 is refused as a fourth digit, leaving 300.
    QTest::keyClicks(rig.setup.edIp1, QStringLiteral("3a0x09")); // digits only, 3 at most
    EXPECT_EQ(rig.setup.edIp1->text(), QStringLiteral("300"));
    // Moving the focus runs the exit correction on edIp1, turning 300 into 255 and selecting it.
    rig.setup.edIp2->setFocus(); // leaving edIp1
    EXPECT_EQ(rig.setup.edIp1->text(), QStringLiteral("255"));
    EXPECT_EQ(rig.setup.edIp1->selectedText(), QStringLiteral("255"));
    // Entering a field selects its whole text.
    EXPECT_EQ(rig.setup.edIp2->selectedText(), rig.setup.edIp2->text());

    rig.setup.edIp3->setFocus();
    rig.setup.edIp3->clear();
    QTest::keyClicks(rig.setup.edIp3, QStringLiteral("777"));
    // A real Return key goes the same way as the direct call with 13: 777 is clamped to 255 and
    // selected.
    QTest::keyClick(rig.setup.edIp3, Qt::Key_Return);
    EXPECT_EQ(rig.setup.edIp3->text(), QStringLiteral("255"));
    EXPECT_EQ(rig.setup.edIp3->selectedText(), QStringLiteral("255"));

    // A click into a field selects all of it.
    rig.setup.edIp4->setText(QStringLiteral("123"));
    // Clicks near the left edge. The wait of up to 5000 ms lets the selection arrive after the
    // click has returned.
    QTest::mouseClick(rig.setup.edIp4, Qt::LeftButton, {}, QPoint(6, rig.setup.edIp4->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.setup.edIp4->selectedText() == QStringLiteral("123"); }, 5000));
}

TEST(NetworkSetup, SetAppliesTheIdAndTheAddress)
{
    struct Case {
        const char* id;
        std::array<const char*, 4> octets;
        QStringList expected; // calls of the main window
        const char* idShown;  // edId afterwards
    };
    // Each case lists the main window's calls in order. An ID from 1 to 250 is applied before the
    // address. Outside that range, an information message takes its place, edId goes back to the
    // current ID of 7, and the address is still applied. The last case traces the modulo: 300
    // gives 44, 256 gives 0, the empty field gives 0 and 999 gives 231, hence 44.0.0.231.
    const std::vector<Case> cases = {
        {"250", {"192", "168", "1", "20"}, {"id 250", "address 192.168.1.20"}, "250"},
        {"1", {"10", "0", "0", "5"}, {"id 1", "address 10.0.0.5"}, "1"},
        // Refused here although the main window would take it; the address goes on.
        {"251", {"10", "0", "0", "5"}, {"info ID Setting Error", "address 10.0.0.5"}, "7"},
        {"0", {"127", "0", "0", "1"}, {"info ID Setting Error", "address 127.0.0.1"}, "7"},
        {"", {"127", "0", "0", "1"}, {"info ID Setting Error", "address 127.0.0.1"}, "7"},
        // Octets are taken modulo 256; an empty one counts as 0.
        {"12", {"300", "256", "", "999"}, {"id 12", "address 44.0.0.231"}, "12"},
    };
    for (const Case& c : cases) {
        SetupRig rig;
        rig.main.deviceId = 7;
        rig.setup.Show();
        rig.setup.edId->setText(QString::fromLatin1(c.id));
        LEdit* fields[] = {rig.setup.edIp1, rig.setup.edIp2, rig.setup.edIp3, rig.setup.edIp4};
        for (int i = 0; i < 4; ++i)
            fields[i]->setText(QString::fromLatin1(c.octets[std::size_t(i)]));
        rig.setup.bnSet->click();
        EXPECT_EQ(rig.main.calls, c.expected) << c.id;
        EXPECT_EQ(rig.setup.edId->text(), QString::fromLatin1(c.idShown)) << c.id;
        EXPECT_FALSE(rig.setup.isVisible());
    }
}

// With the ID group disabled, Set applies neither the ID nor the address; it only closes the
// dialog.
TEST(NetworkSetup, SetWithTheIdGroupDisabledOnlyCloses)
{
    SetupRig rig;
    rig.setup.Show();
    rig.setup.gbIdSetting->setEnabled(false);
    rig.setup.bnSet->click();
    EXPECT_TRUE(rig.main.calls.isEmpty());
    EXPECT_FALSE(rig.setup.isVisible());
}

TEST(NetworkSetup, SetWhileOnlineKeepsTheShownAddress)
{
    SetupRig rig;
    rig.main.deviceAddress = Word(192, 168, 5, 9);
    rig.main.deviceId = 4;
    // Execute runs a modal loop, so the click is queued with zero delay to run once that loop is
    // spinning.
    QTimer::singleShot(0, [&] { rig.setup.bnSet->click(); });
    rig.setup.Execute(true); // modal; returns when Set closes it
    EXPECT_FALSE(rig.setup.isVisible());
    // Online the fields are locked, but Set still applies. The ID field still holds its starting
    // 1, and the address is the one displayed from the device.
    EXPECT_EQ(rig.main.calls, (QStringList{"id 1", "address 192.168.5.9"}));
}

TEST(NetworkSetup, ExitAppliesNothingAndShowsTheCurrentId)
{
    SetupRig rig;
    rig.main.deviceId = 42;
    QTimer::singleShot(0, [&] {
        rig.setup.edId->setText(QStringLiteral("99"));
        rig.setup.edIp1->setText(QStringLiteral("1"));
        rig.setup.bnExit->click();
    });
    rig.setup.Execute(false);
    EXPECT_FALSE(rig.setup.isVisible());
    EXPECT_TRUE(rig.main.calls.isEmpty());
    // Exit puts the current ID of 42 back into the field, dropping the typed 99.
    EXPECT_EQ(rig.setup.edId->text(), QStringLiteral("42"));
}
