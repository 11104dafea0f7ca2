// The exit and EQ-reset confirmations, the information window, the about box
// and the message list.
#include "about_dialog.h"
#include "bitmap_button.h"
#include "exit_dialog.h"
#include "fake_main.h"
#include "information_dialog.h"
#include "label.h"
#include "memo_dialog.h"
#include "peq_reset_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Language keys for the built-in text tables; tests switch main.language between them before
// showing a dialog.
const QString kEnglish = QString::fromLatin1(kLanguageEnglish);
const QString kChinese = QString::fromLatin1(kLanguageChineseGB);

// Reads the expected Chinese text straight from the built-in tables, apart from FakeMain.
QString Chinese(const char* key)
{
    return LTextTables::BuiltIn().LookupText(kChinese, QString::fromLatin1(key));
}

// --- Quit confirmation -------------------------------------------------------

TEST(ExitDialog, OkSendsDisconnectAppendedThenConfirmsThenClosesTheMainWindow)
{
    struct Case {
        bool transportOpen;
        std::uint8_t deviceId;
    };
    // Two device IDs show the ID is taken from main. The offline case shows the dialog's three
    // steps run the same without a transport.
    for (const Case& c : {Case{true, 1}, Case{true, 37}, Case{false, 1}}) {
        FakeMain main;
        main.transportOpen = c.transportOpen;
        main.deviceId = c.deviceId;
        TfmExit exit(main);
        exit.Show();
        exit.btnOK->click();

        // Offline the main window drops the command; the rest runs all the same.
        const QStringList expected{"send", "confirm 1", "close"};
        EXPECT_EQ(main.calls, expected) << "online " << c.transportOpen;
        if (c.transportOpen) {
            ASSERT_EQ(main.sent.size(), 1u);
            // The frame must equal a disconnect command built and serialized for the same device
            // ID. Byte 3 carries the device ID, and the frame goes out framed with noCoalesce set.
            EXPECT_EQ(main.sent[0].frame, CM_MCS_CMD(c.deviceId, code::CM_MCS_DISCONNECT).Serialize());
            EXPECT_EQ(main.sent[0].frame[5], 0x11);
            EXPECT_EQ(main.sent[0].frame[3], c.deviceId);
            EXPECT_TRUE(main.sent[0].noCoalesce);
            EXPECT_EQ(main.sent[0].mode, kFramed);
        } else {
            EXPECT_TRUE(main.sent.empty());
        }
    }
}

TEST(ExitDialog, CancelHidesFirstThenWithdrawsTheConfirmation)
{
    FakeMain main;
    TfmExit exit(main);
    bool visibleAtConfirm = true;
    // onConfirm runs inside the confirmation call, so visibleAtConfirm captures whether the dialog
    // was already hidden when the confirmation was withdrawn.
    main.onConfirm = [&] { visibleAtConfirm = exit.isVisible(); };

    exit.Show();
    exit.btnOK->click(); // confirmed once ...
    main.calls.clear();
    exit.btnCancel->click(); // ... and withdrawn

    EXPECT_EQ(main.calls, QStringList{"confirm 0"});
    EXPECT_FALSE(visibleAtConfirm);
    EXPECT_FALSE(exit.isVisible());
    EXPECT_EQ(main.sent.size(), 1u); // only the OK sent anything
}

TEST(ExitDialog, CancelEndsTheModalShowAndTheDialogCanBeShownAgain)
{
    FakeMain main;
    TfmExit exit(main);
    // singleShot with delay 0 queues the click until ShowModal's event loop runs; otherwise
    // ShowModal would wait with nothing to press Cancel. The first round uses a real mouse click,
    // the second click(), and both end the modal show.
    QTimer::singleShot(0, &exit, [&] { QTest::mouseClick(exit.btnCancel, Qt::LeftButton); });
    exit.ShowModal(); // returns once the dialog is hidden
    EXPECT_FALSE(exit.isVisible());
    EXPECT_EQ(main.calls, QStringList{"confirm 0"});

    QTimer::singleShot(0, &exit, [&] { exit.btnCancel->click(); });
    exit.ShowModal();
    EXPECT_EQ(main.calls, (QStringList{"confirm 0", "confirm 0"}));
}

// --- Texts looked up on show ---------------------------------------------------

struct TextCase {
    const char* key;
    const char* english; // the English table's text
};

// Shows the dialog in each language and compares every text it looks up.
template <class Dialog, class Texts>
void ExpectTextsOnShow(const Texts& texts, const std::vector<TextCase>& cases)
{
    FakeMain main;
    Dialog dialog(main);
    // English, then Chinese, then English again: the last pass shows the texts are looked up on
    // every Show rather than kept from the first.
    for (const QString& language : {kEnglish, kChinese, kEnglish}) {
        main.language = language;
        dialog.Show();
        const QStringList shown = texts(dialog);
        // texts returns the dialog's strings in the order of cases; a size mismatch stops the
        // check before indexing.
        ASSERT_EQ(shown.size(), static_cast<qsizetype>(cases.size()));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const QString expected =
                language == kEnglish ? QString::fromUtf8(cases[i].english) : Chinese(cases[i].key);
            EXPECT_EQ(shown[static_cast<qsizetype>(i)], expected) << cases[i].key << " in " << language.toStdString();
        }
        dialog.Close();
    }
    // The Chinese texts differ from the English ones, so the language counts.
    EXPECT_NE(Chinese(cases[0].key), QString::fromUtf8(cases[0].english));
}

TEST(DialogTexts, ExitDialogLooksUpItsTextsEachTimeItIsShown)
{
    ExpectTextsOnShow<TfmExit>(
        [](const TfmExit& d) {
            return QStringList{d.windowTitle(), d.lbExit->text(), d.btnOK->text(), d.btnCancel->text()};
        },
        {{"SID_INFO_TITLE", "Information"},
         {"SID_EXIT_QUIT", "Are you sure to quit ?"},
         {"SID_EXIT_OK", "OK"},
         {"SID_EXIT_CANCEL", "Cancel"}});
}

TEST(DialogTexts, PeqResetDialogLooksUpItsTextsEachTimeItIsShown)
{
    ExpectTextsOnShow<TfmPeqRst>(
        [](const TfmPeqRst& d) {
            return QStringList{d.windowTitle(), d.lbReset->text(), d.btnOK->text(), d.btnCancel->text()};
        },
        {{"SID_PEQRST", "Information"},
         {"SID_PEQRST_RESET", "Are you sure to RESET EQ ?"},
         {"SID_PEQRST_OK", "OK"},
         {"SID_PEQRST_CANCEL", "Cancel"}});
}

TEST(DialogTexts, InformationLooksUpTitleAndButtonButKeepsTheOpenersMessage)
{
    // The message comes from the opener through SetMessage and is shown as given. Title and OK
    // caption are looked up on each Show, so lookedUp lists exactly those two keys per showing,
    // and a later English showing without SetMessage still carries the Chinese message.
    FakeMain main;
    TfmInformation info(main);
    for (const QString& language : {kEnglish, kChinese}) {
        main.language = language;
        const QString message = LTextTables::BuiltIn().LookupText(language, QStringLiteral("SID_INFO_ERROR_UNIT"));
        info.SetMessage(message);
        info.Show();
        EXPECT_EQ(info.lbMessage->text(), message);
        EXPECT_EQ(info.windowTitle(), LTextTables::BuiltIn().LookupText(language, QStringLiteral("SID_INFO_TITLE")));
        EXPECT_EQ(info.btnOK->text(), LTextTables::BuiltIn().LookupText(language, QStringLiteral("SID_EXIT_OK")));
        info.btnOK->click();
        EXPECT_FALSE(info.isVisible());
    }
    EXPECT_EQ(main.lookedUp, (QStringList{"SID_INFO_TITLE", "SID_EXIT_OK", "SID_INFO_TITLE", "SID_EXIT_OK"}));
    // Shown again in English without a new message: the last message stays.
    main.language = kEnglish;
    info.Show();
    EXPECT_EQ(info.lbMessage->text(), Chinese("SID_INFO_ERROR_UNIT"));
    EXPECT_EQ(info.windowTitle(), "Information");
    info.Close();
}

TEST(DialogTexts, AboutAndMemoCarryFixedTexts)
{
    // Both dialogs are built without a main window and show fixed English texts.
    TfmAbout about;
    TfmMemo memo;
    about.Show();
    memo.Show();
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.lbProductName->text(), "Product Name : QK715 DSP Processor Editor");
    EXPECT_EQ(about.lbVersion->text(), "Version : V1.0");
    EXPECT_EQ(memo.windowTitle(), "Message List");
    EXPECT_EQ(memo.bnClearMemo->text(), "Clear");
    about.Close();
    memo.Close();
}

// --- EQ reset confirmation -----------------------------------------------------

TEST(PeqResetDialog, OkResetsOnlyAChannelOfZeroToElevenAfterHiding)
{
    struct Case {
        int channel;
        bool resets;
    };
    // Channels 0 to 11 reset, while -1 and 12 on either side do not, and OK still hides the
    // dialog. onReset records visibility, so the reset is checked to come after hiding. The dialog
    // never sends frames itself.
    const Case cases[] = {{-1, false}, {0, true}, {3, true}, {4, true}, {6, true}, {11, true}, {12, false}};
    for (const Case& c : cases) {
        FakeMain main;
        TfmPeqRst reset(main);
        bool visibleAtReset = true;
        main.onReset = [&] { visibleAtReset = reset.isVisible(); };
        reset.SetChannel(c.channel);
        reset.Show();
        reset.btnOK->click();

        EXPECT_FALSE(reset.isVisible()) << c.channel;
        if (c.resets) {
            EXPECT_EQ(main.resets, std::vector<int>{c.channel});
            EXPECT_FALSE(visibleAtReset) << "the dialog is gone while channel " << c.channel << " resets";
        } else {
            EXPECT_TRUE(main.resets.empty()) << c.channel;
        }
        EXPECT_TRUE(main.sent.empty());
    }
}

TEST(PeqResetDialog, KeepsTheLastChannelAndCancelResetsNothing)
{
    // Until SetChannel is called, OK resets nothing. Once set, the channel survives Cancel and
    // repeated showings, so two OKs reset channel 6 twice.
    FakeMain main;
    TfmPeqRst reset(main);
    reset.Show();
    reset.btnOK->click(); // no EQ window has set a channel yet
    EXPECT_TRUE(main.resets.empty());

    reset.SetChannel(6);
    reset.Show();
    reset.btnCancel->click();
    EXPECT_FALSE(reset.isVisible());
    EXPECT_TRUE(main.resets.empty());

    for (int i = 0; i < 2; ++i) {
        reset.Show();
        reset.btnOK->click();
    }
    EXPECT_EQ(main.resets, (std::vector<int>{6, 6}));
}

TEST(PeqResetDialog, OkEndsTheModalShow)
{
    FakeMain main;
    TfmPeqRst reset(main);
    reset.SetChannel(4);
    // As with the exit dialog, the click is queued to run inside ShowModal; OK both resets channel
    // 4 and ends the modal show.
    QTimer::singleShot(0, &reset, [&] { QTest::mouseClick(reset.btnOK, Qt::LeftButton); });
    reset.ShowModal();
    EXPECT_FALSE(reset.isVisible());
    EXPECT_EQ(main.resets, std::vector<int>{4});
}

// --- About box and message list ----------------------------------------------

TEST(AboutDialog, ShowsTheTextsOnThePictureAndOkCloses)
{
    TfmAbout about;
    ASSERT_FALSE(about.imAbout->pixmap().isNull()) << "the picture is compiled in";
    // The picture spans the dialog's width and both text labels lie inside its geometry, so the
    // texts sit on the picture.
    EXPECT_EQ(about.imAbout->width(), about.width());
    for (QWidget* text : {static_cast<QWidget*>(about.lbProductName), static_cast<QWidget*>(about.lbVersion)})
        EXPECT_TRUE(about.imAbout->geometry().contains(text->geometry())) << text->objectName().toStdString();
    about.Show();
    about.btnOK->click();
    EXPECT_FALSE(about.isVisible());
}

TEST(MemoDialog, ClearEmptiesTheList)
{
    TfmMemo memo;
    // The list always shows its vertical scroll bar; Clear empties its text.
    EXPECT_EQ(memo.Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    memo.Memo->setPlainText("first\nsecond\nthird");
    memo.Show();
    QTest::mouseClick(memo.bnClearMemo, Qt::LeftButton);
    EXPECT_TRUE(memo.Memo->toPlainText().isEmpty());
    EXPECT_TRUE(memo.isVisible()); // clearing does not close the list
    memo.Close();
}

} // namespace
