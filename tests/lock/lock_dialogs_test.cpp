// The lock setup and unlock dialogs against a recording main window.
#include "bitmap_button.h"
#include "edit.h"
#include "fake_lock_main.h"
#include "label.h"
#include "lock_dialogs.h"
#include "message_boxes.h"
#include "timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Language keys of the built-in text tables, the same ones FakeLockMain looks texts up with.
const QString kEnglish = QString::fromLatin1(kLanguageEnglish);
const QString kChinese = QString::fromLatin1(kLanguageChineseGB);

// Expected Chinese texts come from the same table the dialogs read, so the tests do not depend on
// the table's wording.
QString Chinese(const char* key)
{
    return LTextTables::BuiltIn().LookupText(kChinese, QString::fromLatin1(key));
}

LBytes Bytes(std::initializer_list<int> values)
{
    LBytes bytes;
    for (int v : values)
        bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

// Replaces the field's text as a user would: select all, delete, then one
// key press for each character (also those no key of the keyboard has).
void Type(LEdit* edit, const QString& text)
{
    // Select all plus Delete empties the field first. Key_unknown with the character as the event
    // text makes the field insert that character whatever its key, so the edit's own input rules
    // accept, convert or refuse it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

// What the field would give back to an undo after it was emptied: undo only
// works on a field that shows its text, so the field is switched to that
// for the test (and back).
QString TextAfterUndo(LEdit* edit)
{
    const QLineEdit::EchoMode mode = edit->echoMode();
    // The previous echo mode is put back afterwards, so the field's later checks still see
    // password mode.
    edit->setEchoMode(QLineEdit::Normal);
    edit->undo();
    const QString text = edit->text();
    edit->setEchoMode(mode);
    return text;
}

// The ways a user presses OK.
enum class Press { Button, Return, KeypadEnter };

// Readable name for failure messages; "?" is reached only by a value outside the enum.
const char* PressName(Press press)
{
    switch (press) {
    case Press::Button:
        return "button";
    case Press::Return:
        return "Return";
    case Press::KeypadEnter:
        return "keypad Enter";
    }
    return "?";
}

// Counts the runs of a dialog's timer, and notes whether the dialog was
// shut when the last run ended: a dialog that ends with a run of its timer,
// however late a busy machine runs it.
struct TimerRuns {
    TimerRuns(LTimer* timer, QWidget& dialog)
    {
        // Wraps the timer's existing handler: it counts the run, lets the dialog's handler act,
        // and then records visibility, so shutByLast reflects what that very run did.
        timer->OnTimer = [this, inner = timer->OnTimer, &dialog](LTimer* sender) {
            ++count;
            inner(sender);
            shutByLast = !dialog.isVisible();
        };
    }
    int count = 0;
    bool shutByLast = false;
};

void PressOk(LEdit* edit, LBitmapButton* ok, Press press)
{
    // The button is clicked with the mouse, while Return and keypad Enter go to the focused field,
    // so the dialog itself must treat those keys as OK.
    switch (press) {
    case Press::Button:
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
    case Press::Return:
        QTest::keyClick(edit, Qt::Key_Return);
        break;
    case Press::KeypadEnter:
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    }
}

constexpr Press kPresses[] = {Press::Button, Press::Return, Press::KeypadEnter};

// ---- Password field and bytes ---------------------------------------------------------

TEST(LockPassword, BytesAreTheFirstFourLatin1CharactersFilledWithZeroBytes)
{
    struct Case {
        QString text;
        std::array<char, 4> bytes;
    };
    const Case cases[] = {
        {QStringLiteral("1234"), {'1', '2', '3', '4'}},
        {QStringLiteral("AB"), {'A', 'B', 0, 0}},
        {QString(), {0, 0, 0, 0}},
        {QStringLiteral("****"), {'*', '*', '*', '*'}},
        {QString::fromUtf8("\xc3\x89Z"), {char(0xC9), 'Z', 0, 0}}, // E acute
        {QStringLiteral("ABCDE"), {'A', 'B', 'C', 'D'}},
        {QString::fromUtf8("A\xe5\xaf\x86"), {'A', '?', 0, 0}},            // no 8-bit form
        {QString::fromUtf8("\xf0\x9f\x94\x92" "BCD"), {'?', 'B', 'C', 'D'}}, // a pair is one character
    };
    for (const Case& c : cases)
        EXPECT_EQ(LockPasswordBytes(c.text), c.bytes) << c.text.toStdString();
}

TEST(LockPassword, FieldsTakeFourUpperCaseEightBitCharactersAndShowStars)
{
    FakeLockMain main;
    TfmLockSetup setup(main);
    TfmLockPassWord unlock(main);
    struct Case {
        const char* typed; // UTF-8
        const char* kept;
    };
    const Case cases[] = {
        {"ab1z", "AB1Z"},
        {"abcde", "ABCD"},             // no fifth character
        {"x\xe5\xaf\x86y", "XY"},      // a character without an 8-bit form is refused
        {"\xc3\xa9!", "\xc3\x89!"},    // Latin-1 letters are upper-cased too
        {"\xc3\x9f", "\xc3\x9f"},      // sharp s has no one-character upper case
    };
    // The setup dialog and the unlock dialog share these rules, so both fields are checked against
    // the same cases.
    for (LEdit* edit : {setup.edName, unlock.edName}) {
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->maxLength(), 4);
        for (const Case& c : cases) {
            Type(edit, QString::fromUtf8(c.typed));
            const QString kept = QString::fromUtf8(c.kept);
            EXPECT_EQ(edit->text(), kept) << c.typed;
            // One star per character kept, whatever the character.
            EXPECT_EQ(edit->displayText(), QString(kept.size(), QChar('*'))) << c.typed;
        }
    }
}

// ---- Lock setup ------------------------------------------------------------------------

TEST(LockSetup, ShowLooksUpItsTextsAndOffersNoPassword)
{
    FakeLockMain main;
    TfmLockSetup setup(main);
    EXPECT_TRUE(setup.edName->text().isEmpty());
    EXPECT_FALSE(setup.btnOK->isEnabled());
    // English, then Chinese, then English again, so going back shows that every Show re-reads its
    // texts in the current language.
    for (const QString& language : {kEnglish, kChinese, kEnglish}) {
        main.language = language;
        setup.Show();
        const bool english = language == kEnglish;
        EXPECT_EQ(setup.windowTitle(), english ? QStringLiteral("Lock Setting") : Chinese("SID_LOCK_TITLE"));
        EXPECT_EQ(setup.lblLockPassword->text(),
                  english ? QStringLiteral("Lock Password") : Chinese("SID_LOCK_PASSWORD"));
        EXPECT_EQ(setup.btnOK->text(), english ? QStringLiteral("OK") : Chinese("SID_EXIT_OK"));
        EXPECT_EQ(setup.btnExit->text(), english ? QStringLiteral("Cancel") : Chinese("SID_EXIT_CANCEL"));
        EXPECT_TRUE(setup.edName->text().isEmpty()) << language.toStdString();
        EXPECT_TRUE(setup.edName->displayText().isEmpty()) << language.toStdString();
        EXPECT_FALSE(setup.btnOK->isEnabled()) << language.toStdString();
        EXPECT_EQ(setup.focusWidget(), setup.edName);
        // A password left in the field (hidden without a close, which
        // would empty it) is gone at the next show.
        Type(setup.edName, QStringLiteral("12ab"));
        ASSERT_EQ(setup.edName->text(), QStringLiteral("12AB"));
        setup.hide();
    }
    // Guards against a table that answers the Chinese key with the English text, which would make
    // the Chinese checks prove nothing.
    EXPECT_NE(Chinese("SID_LOCK_TITLE"), QStringLiteral("Lock Setting"));
    EXPECT_TRUE(main.sent.empty());
}

TEST(LockSetup, OkIsEnabledOnlyWhileFourCharactersAreTyped)
{
    FakeLockMain main;
    TfmLockSetup setup(main);
    setup.Show();
    // Each step's field after the key, and whether OK is then enabled.
    struct Step {
        int key; // 0: the character below
        const char* ch;
        const char* field;
        bool enabled;
    };
    const Step steps[] = {
        {0, "a", "A", false},
        {0, "b", "AB", false},
        {0, "3", "AB3", false},
        {0, "#", "AB3#", true},
        {0, "x", "AB3#", true}, // a fifth is refused
        {Qt::Key_Backspace, "", "AB3", false},
        {0, "z", "AB3Z", true},
        {Qt::Key_Home, "", "AB3Z", true},
        {Qt::Key_Delete, "", "B3Z", false},
    };
    for (const Step& step : steps) {
        if (step.key != 0)
            QTest::keyClick(setup.edName, static_cast<Qt::Key>(step.key));
        else
            Type(setup.edName, setup.edName->text() + QString::fromLatin1(step.ch));
        EXPECT_EQ(setup.edName->text(), QString::fromLatin1(step.field)) << step.field;
        EXPECT_EQ(setup.btnOK->isEnabled(), step.enabled) << step.field;
    }
    EXPECT_TRUE(main.sent.empty());
}

TEST(LockSetup, OkSendsOnlyAWholePassword)
{
    // Field contents by length x each way of pressing OK.
    struct Case {
        const char* typed;
        bool sent;
    };
    const Case cases[] = {
        {"", false}, {"1", false}, {"ab", false}, {"q9#", false}, {"q9#z", true}, {"0000", true},
    };
    for (const Case& c : cases) {
        for (Press press : kPresses) {
            // A fresh main window and dialog for each press keeps the calls of one press out of
            // the next.
            FakeLockMain main;
            TfmLockSetup setup(main);
            setup.Show();
            Type(setup.edName, QString::fromLatin1(c.typed));
            const QString typed = setup.edName->text();
            EXPECT_EQ(setup.btnOK->isEnabled(), c.sent) << c.typed << " " << PressName(press);
            PressOk(setup.edName, setup.btnOK, press);

            const std::string where = std::string(c.typed) + " " + PressName(press);
            if (!c.sent) {
                EXPECT_TRUE(main.calls.isEmpty()) << where;
                EXPECT_FALSE(setup.tmClose->Enabled()) << where;
                EXPECT_TRUE(setup.isVisible()) << where;
                EXPECT_EQ(setup.edName->text(), typed) << where; // left for the user to finish
                // Not even the handler itself sends a short password.
                setup.RzBmpButton1Click(setup.btnOK);
                EXPECT_TRUE(main.calls.isEmpty()) << where;
                continue;
            }
            // 0x2f is the lock command and 0x11 the disconnect, as the frames in the next test
            // show.
            ASSERT_EQ(main.calls, (QStringList{"send 2f", "send 11"})) << where;
            const QByteArray latin1 = typed.toLatin1();
            // The payload is the Latin-1 form of what the field held when OK was pressed.
            EXPECT_EQ(main.sent[0].Payload(), LBytes(latin1.begin(), latin1.end())) << where;
            EXPECT_TRUE(setup.tmClose->Enabled()) << where;
            EXPECT_TRUE(setup.edName->text().isEmpty()) << where;
            EXPECT_FALSE(setup.btnOK->isEnabled()) << where;
        }
    }
}

TEST(LockSetup, OkSendsTheLockThenDisconnectAndEndsTheConnection100msLater)
{
    struct Case {
        std::uint8_t deviceId;
        const char* typed; // UTF-8
        std::array<char, 4> password;
    };
    const Case cases[] = {
        {1, "0000", {'0', '0', '0', '0'}},
        {37, "ab1z", {'A', 'B', '1', 'Z'}},
        {254, "7*\xc3\xa9 ", {'7', '*', char(0xC9), ' '}},
    };
    for (const Case& c : cases) {
        FakeLockMain main;
        main.deviceId = c.deviceId;
        TfmLockSetup setup(main);
        setup.Show();
        Type(setup.edName, QString::fromUtf8(c.typed));
        setup.btnOK->click();

        ASSERT_EQ(main.calls, (QStringList{"send 2f", "send 11"})) << c.typed;
        EXPECT_EQ(main.sent[0].frame, CM_MCS_SET_LOCK(c.deviceId, c.password).Serialize());
        EXPECT_EQ(main.sent[1].frame, CM_MCS_CMD(c.deviceId, code::CM_MCS_DISCONNECT).Serialize());
        for (const auto& s : main.sent) {
            EXPECT_TRUE(s.noCoalesce);
            EXPECT_EQ(s.mode, kFramed);
        }
        // The dialog waits for tmClose.
        EXPECT_TRUE(setup.isVisible());
        EXPECT_TRUE(setup.tmClose->Enabled());
        EXPECT_EQ(setup.tmClose->Interval(), 100);
        EXPECT_EQ(setup.tmClose->GetMode(), LTimer::Mode::OneShot);

        // The close handler is called directly instead of waiting 100 ms, so this test does not
        // depend on timing.
        setup.tmCloseTimer(setup.tmClose);
        EXPECT_EQ(main.calls.last(), QStringLiteral("disconnect timer"));
        // Exactly one call is added: the disconnect timer.
        EXPECT_EQ(main.calls.size(), 3);
        EXPECT_FALSE(setup.isVisible());
        EXPECT_FALSE(setup.tmClose->Enabled());
    }
}

TEST(LockSetup, TheSentPasswordLeavesTheFieldForGood)
{
    for (Press press : kPresses) {
        FakeLockMain main;
        TfmLockSetup setup(main);
        // While the command goes out the field still holds the password.
        QStringList fieldAtSend;
        // onSend runs inside SendCommand, so it records the field as it was while the command went
        // out.
        main.onSend = [&](const FakeLockMain::Sent&) { fieldAtSend.append(setup.edName->text()); };
        setup.Show();
        Type(setup.edName, QStringLiteral("5up3"));
        PressOk(setup.edName, setup.btnOK, press);
        ASSERT_EQ(main.calls, (QStringList{"send 2f", "send 11"})) << PressName(press);
        EXPECT_EQ(fieldAtSend.first(), QStringLiteral("5UP3")) << PressName(press);
        EXPECT_TRUE(setup.edName->text().isEmpty()) << PressName(press);
        // Even undo cannot bring the password back.
        EXPECT_TRUE(TextAfterUndo(setup.edName).isEmpty()) << PressName(press);

        // Pressing again before the dialog closes sends nothing more.
        for (Press again : kPresses)
            PressOk(setup.edName, setup.btnOK, again);
        EXPECT_EQ(main.calls.size(), 2) << PressName(press);
    }
}

TEST(LockSetup, CancelClosesSendsNothingAndForgetsTheTypedPassword)
{
    FakeLockMain main;
    TfmLockSetup setup(main);
    // ShowModal blocks, so the typing and the click are queued to run inside its event loop.
    QTimer::singleShot(0, &setup, [&] {
        Type(setup.edName, QStringLiteral("4711"));
        QTest::mouseClick(setup.btnExit, Qt::LeftButton);
    });
    setup.ShowModal(); // returns once the dialog has closed
    EXPECT_FALSE(setup.isVisible());
    EXPECT_TRUE(main.calls.isEmpty());
    EXPECT_FALSE(setup.tmClose->Enabled());
    EXPECT_TRUE(setup.edName->text().isEmpty());
    EXPECT_TRUE(TextAfterUndo(setup.edName).isEmpty());
}

TEST(LockSetup, ModalShowEndsAbout100msAfterOkWithTheDisconnectTimerStarted)
{
    FakeLockMain main;
    TfmLockSetup setup(main);
    const TimerRuns closeRuns(setup.tmClose, setup);
    QElapsedTimer clock;
    QTimer::singleShot(0, &setup, [&] {
        Type(setup.edName, QStringLiteral("1357"));
        clock.start();
        setup.btnOK->click();
    });
    setup.ShowModal();
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(main.calls, (QStringList{"send 2f", "send 11", "disconnect timer"}));
    // 90 rather than 100 leaves room for timer slack.
    EXPECT_GE(elapsed, 90);
    // Ended by the first run of its 100 ms timer.
    EXPECT_EQ(setup.tmClose->Interval(), 100);
    // A single run that shut the dialog shows the first 100 ms run ended the modal show.
    EXPECT_EQ(closeRuns.count, 1);
    EXPECT_TRUE(closeRuns.shutByLast);
}

// ---- Unlock ----------------------------------------------------------------------------

// An unlock dialog shown with one password submitted.
struct Submitted {
    // main is declared first because the dialog is built with a reference to it, and members are
    // initialised in declaration order.
    FakeLockMain main;
    TfmLockPassWord dialog{main};
    Submitted()
    {
        dialog.Show();
        // Nothing is typed, so the click submits the "****" that Show puts in the field.
        dialog.btnOK->click();
    }
};

TEST(Unlock, ShowLooksUpItsTextsAndArmsTheField)
{
    FakeLockMain main;
    TfmLockPassWord dialog(main);
    for (const QString& language : {kEnglish, kChinese}) {
        main.language = language;
        // "AB" is set beforehand to show that Show replaces any text with a selected "****".
        dialog.edName->setText(QStringLiteral("AB"));
        dialog.Show();
        const bool english = language == kEnglish;
        EXPECT_EQ(dialog.windowTitle(), english ? QStringLiteral("UnLock Setting") : Chinese("SID_UNLOCK_TITLE"));
        EXPECT_EQ(dialog.lblUnlockPassword->text(),
                  english ? QStringLiteral("UnLock Password") : Chinese("SID_UNLOCK_PASSWORD"));
        EXPECT_EQ(dialog.btnOK->text(), english ? QStringLiteral("OK") : Chinese("SID_EXIT_OK"));
        EXPECT_EQ(dialog.bnCancel->text(), english ? QStringLiteral("Cancel") : Chinese("SID_EXIT_CANCEL"));
        EXPECT_EQ(dialog.edName->text(), QStringLiteral("****"));
        EXPECT_EQ(dialog.edName->selectedText(), QStringLiteral("****"));
        EXPECT_EQ(dialog.focusWidget(), dialog.edName);
        dialog.bnCancel->click();
    }
}

TEST(Unlock, OkWithoutTypingSubmitsTheStarsAndStartsPolling)
{
    Submitted s;
    ASSERT_EQ(s.main.calls, QStringList{"send 2d"});
    // For device 1, the five payload bytes are a 0 followed by the four stars.
    EXPECT_EQ(s.main.sent[0].frame, CM_MCS_PASS_SUBMIT(1, 0, {'*', '*', '*', '*'}).Serialize());
    EXPECT_EQ(s.main.sent[0].Payload(), Bytes({0, '*', '*', '*', '*'}));
    EXPECT_TRUE(s.main.sent[0].noCoalesce);
    EXPECT_EQ(s.dialog.CheckResult(), TfmLockPassWord::kAwaiting);
    EXPECT_EQ(s.dialog.PollCount(), 0);
    EXPECT_TRUE(s.dialog.tmCheck->Enabled());
    EXPECT_EQ(s.dialog.tmCheck->Interval(), 100);
    EXPECT_EQ(s.dialog.tmCmd->Interval(), 100);
    EXPECT_FALSE(s.dialog.tmCmd->Enabled());
    EXPECT_TRUE(s.dialog.edName->text().isEmpty());
}

TEST(Unlock, TheTypedPasswordIsSubmittedInUpperCaseThenLeavesTheField)
{
    struct Case {
        const char* typed; // nullptr: the armed "****"
        std::array<char, 4> password;
    };
    const Case cases[] = {
        {nullptr, {'*', '*', '*', '*'}},
        {"", {0, 0, 0, 0}},
        {"k7", {'K', '7', 0, 0}},
        {"x2c", {'X', '2', 'C', 0}},
        {"ab#d", {'A', 'B', '#', 'D'}},
    };
    for (const Case& c : cases) {
        for (Press press : kPresses) {
            FakeLockMain main;
            main.deviceId = 9;
            TfmLockPassWord dialog(main);
            QStringList fieldAtSend;
            main.onSend = [&](const FakeLockMain::Sent&) { fieldAtSend.append(dialog.edName->text()); };
            dialog.Show();
            if (c.typed)
                Type(dialog.edName, QString::fromLatin1(c.typed));
            const QString typed = dialog.edName->text();
            PressOk(dialog.edName, dialog.btnOK, press);

            const std::string where = std::string(c.typed ? c.typed : "(armed)") + " " + PressName(press);
            ASSERT_EQ(main.calls, QStringList{"send 2d"}) << where;
            EXPECT_EQ(main.sent[0].frame, CM_MCS_PASS_SUBMIT(9, 0, c.password).Serialize()) << where;
            EXPECT_EQ(fieldAtSend, QStringList{typed}) << where;
            EXPECT_TRUE(dialog.edName->text().isEmpty()) << where;
            EXPECT_TRUE(TextAfterUndo(dialog.edName).isEmpty()) << where;
            EXPECT_TRUE(dialog.tmCheck->Enabled()) << where;
        }
    }
}

TEST(Unlock, OkWhileTheAnswerIsAwaitedSubmitsNothingMore)
{
    // Waiting for the answer (tmCheck) or for the synchronisation (tmCmd).
    for (bool accepted : {false, true}) {
        for (Press press : kPresses) {
            Submitted s;
            s.dialog.tmCheckTimer(s.dialog.tmCheck); // poll 1: no answer yet
            if (accepted) {
                s.dialog.SetCheckResult(TfmLockPassWord::kAccepted);
                s.dialog.tmCheckTimer(s.dialog.tmCheck);
                ASSERT_TRUE(s.dialog.tmCmd->Enabled());
            }
            const int polls = s.dialog.PollCount();
            const std::uint8_t result = s.dialog.CheckResult();
            PressOk(s.dialog.edName, s.dialog.btnOK, press);
            // The handler is also called directly, which bypasses whatever the button's enabled
            // state would stop.
            s.dialog.RzBmpButton1Click(s.dialog.btnOK);
            EXPECT_EQ(s.main.calls, QStringList{"send 2d"}) << accepted << " " << PressName(press);
            EXPECT_EQ(s.dialog.PollCount(), polls) << accepted << " " << PressName(press);
            EXPECT_EQ(s.dialog.CheckResult(), result) << accepted << " " << PressName(press);
        }
    }
}

TEST(Unlock, AcceptedPasswordStartsTheSynchronisationAndCloses)
{
    Submitted s;
    // Poll 1 still sees kAwaiting, and poll 2 sees kAccepted, which makes PollCount 2.
    s.dialog.tmCheckTimer(s.dialog.tmCheck); // still waiting
    s.dialog.SetCheckResult(TfmLockPassWord::kAccepted);
    s.dialog.tmCheckTimer(s.dialog.tmCheck);
    EXPECT_EQ(s.dialog.PollCount(), 2);
    EXPECT_FALSE(s.dialog.tmCheck->Enabled());
    EXPECT_TRUE(s.dialog.tmCmd->Enabled());
    EXPECT_EQ(s.main.calls, QStringList{"send 2d"}); // nothing before tmCmd
    EXPECT_TRUE(s.dialog.isVisible());

    // The tmCmd run is what sends the preset list request, 0x22, and hides the dialog.
    s.dialog.tmCmdTimer(s.dialog.tmCmd);
    ASSERT_EQ(s.main.calls, (QStringList{"send 2d", "send 22"}));
    EXPECT_EQ(s.main.sent[1].frame, CM_MCS_CMD(1, code::CM_MCS_GET_PRESET_LIST).Serialize());
    EXPECT_FALSE(s.main.sent[1].noCoalesce); // coalescing allowed
    EXPECT_FALSE(s.dialog.isVisible());
    EXPECT_FALSE(s.dialog.tmCmd->Enabled());
}

TEST(Unlock, WrongPasswordSaysSoAndLetsTheUserTryAgain)
{
    LMessageBoxAnswerer boxes;
    Submitted s;
    // The typed "12" is replaced by a newly selected "****" once the wrong result arrives.
    Type(s.dialog.edName, QStringLiteral("12"));
    s.dialog.SetCheckResult(TfmLockPassWord::kWrong);
    s.dialog.tmCheckTimer(s.dialog.tmCheck);

    // In the editor's information window, not in a stock message box.
    EXPECT_TRUE(boxes.boxes.empty());
    // The message is English because FakeLockMain starts with English as its language.
    EXPECT_EQ(s.main.calls, (QStringList{"send 2d", "information Password Error!!"}));
    EXPECT_EQ(s.dialog.edName->text(), QStringLiteral("****"));
    EXPECT_EQ(s.dialog.edName->selectedText(), QStringLiteral("****"));
    EXPECT_EQ(s.dialog.focusWidget(), s.dialog.edName);
    EXPECT_TRUE(s.dialog.isVisible());
    EXPECT_FALSE(s.dialog.tmCheck->Enabled());
    EXPECT_FALSE(s.dialog.tmCmd->Enabled());

    // The next OK submits again and waits afresh.
    s.dialog.btnOK->click();
    EXPECT_EQ(s.main.calls, (QStringList{"send 2d", "information Password Error!!", "send 2d"}));
    EXPECT_EQ(s.dialog.CheckResult(), TfmLockPassWord::kAwaiting);
    EXPECT_EQ(s.dialog.PollCount(), 0);
    EXPECT_TRUE(s.dialog.tmCheck->Enabled());
}

TEST(Unlock, AnUnknownResultStopsThePollingAndDoesNothingElse)
{
    LMessageBoxAnswerer boxes;
    // Results the test treats as neither awaiting, accepted nor wrong.
    for (int result : {2, 7, 254}) {
        Submitted s;
        s.dialog.SetCheckResult(static_cast<std::uint8_t>(result));
        s.dialog.tmCheckTimer(s.dialog.tmCheck);
        EXPECT_FALSE(s.dialog.tmCheck->Enabled()) << result;
        EXPECT_FALSE(s.dialog.tmCmd->Enabled()) << result;
        EXPECT_TRUE(s.dialog.isVisible()) << result;
        EXPECT_EQ(s.main.calls, QStringList{"send 2d"}) << result;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(Unlock, WithoutAnAnswerTheDialogGivesUpOnThe31stPollAndDisconnects)
{
    // An answer that comes on poll n: up to poll 31 it still counts.
    struct Case {
        int answerAtPoll; // 0: never
        bool accepted;
    };
    // An answer on poll 1 is accepted, one on poll 31 is still accepted, and with no answer at all
    // the dialog times out.
    for (const Case& c : {Case{1, true}, Case{31, true}, Case{0, false}}) {
        LMessageBoxAnswerer boxes;
        Submitted s;
        for (int poll = 1; poll <= 31; ++poll) {
            if (poll == c.answerAtPoll)
                s.dialog.SetCheckResult(TfmLockPassWord::kAccepted);
            ASSERT_TRUE(s.dialog.tmCheck->Enabled()) << poll;
            s.dialog.tmCheckTimer(s.dialog.tmCheck);
            if (poll == c.answerAtPoll)
                break;
            // Before the last poll nothing beyond the submit may happen; poll 31 is checked after
            // the loop.
            if (poll < 31) {
                EXPECT_TRUE(boxes.boxes.empty()) << poll;
                EXPECT_EQ(s.main.calls, QStringList{"send 2d"}) << poll;
            }
        }
        if (c.accepted) {
            EXPECT_TRUE(s.dialog.tmCmd->Enabled()) << c.answerAtPoll;
            EXPECT_TRUE(boxes.boxes.empty());
            continue;
        }
        EXPECT_EQ(s.dialog.PollCount(), 31);
        EXPECT_TRUE(boxes.boxes.empty());
        // The time-out order is: tell the user, send the disconnect, then start the disconnect
        // timer.
        EXPECT_EQ(s.main.calls,
                  (QStringList{"send 2d", "information Check Time Out!", "send 11", "disconnect timer"}));
        EXPECT_EQ(s.main.sent[1].frame, CM_MCS_CMD(1, code::CM_MCS_DISCONNECT).Serialize());
        EXPECT_TRUE(s.main.sent[1].noCoalesce);
        EXPECT_FALSE(s.dialog.isVisible());
        EXPECT_FALSE(s.dialog.tmCheck->Enabled());
    }
}

TEST(Unlock, ALateResultAfterTheTimeOutIsOnlyStored)
{
    LMessageBoxAnswerer boxes;
    Submitted s;
    // 31 polls without an answer run the time-out, which hides the dialog.
    for (int poll = 0; poll < 31; ++poll)
        s.dialog.tmCheckTimer(s.dialog.tmCheck);
    ASSERT_FALSE(s.dialog.isVisible());
    const QStringList afterTimeOut = s.main.calls;

    s.dialog.SetCheckResult(TfmLockPassWord::kAccepted);
    // qWait runs the event loop, so a timer still running would fire at least twice in 250 ms.
    QTest::qWait(250); // two timer periods: nothing runs
    EXPECT_EQ(s.dialog.CheckResult(), TfmLockPassWord::kAccepted);
    EXPECT_EQ(s.main.calls, afterTimeOut);
    EXPECT_FALSE(s.dialog.tmCheck->Enabled());
    EXPECT_FALSE(s.dialog.tmCmd->Enabled());

    // A new prompt: the next submit sets the result back to waiting.
    s.dialog.Show();
    s.dialog.btnOK->click();
    EXPECT_EQ(s.dialog.CheckResult(), TfmLockPassWord::kAwaiting);
    EXPECT_EQ(s.dialog.PollCount(), 0);
}

TEST(Unlock, CancelForgetsATypedPassword)
{
    FakeLockMain main;
    TfmLockPassWord dialog(main);
    dialog.Show();
    Type(dialog.edName, QStringLiteral("w0rd"));
    dialog.bnCancel->click();
    // Cancel disconnects even when nothing was submitted.
    EXPECT_EQ(main.calls, (QStringList{"send 11", "disconnect timer"}));
    EXPECT_TRUE(dialog.edName->text().isEmpty());
    EXPECT_TRUE(TextAfterUndo(dialog.edName).isEmpty());
}

TEST(Unlock, CancelDisconnectsAndStopsWaitingForTheAnswer)
{
    Submitted s;
    s.dialog.bnCancelClick(s.dialog.bnCancel);
    EXPECT_EQ(s.main.calls, (QStringList{"send 2d", "send 11", "disconnect timer"}));
    EXPECT_TRUE(s.main.sent[1].noCoalesce);
    EXPECT_FALSE(s.dialog.isVisible());
    EXPECT_FALSE(s.dialog.tmCheck->Enabled());

    // An answer after the cancel starts nothing.
    s.dialog.SetCheckResult(TfmLockPassWord::kAccepted);
    QTest::qWait(250);
    EXPECT_EQ(s.main.calls.size(), 3);
}

TEST(Unlock, ClosingTheShownDialogOtherwiseActsAsCancel)
{
    FakeLockMain main;
    TfmLockPassWord dialog(main);
    // A close before any Show sends nothing.
    dialog.Close(); // hidden: nothing to answer
    EXPECT_TRUE(main.calls.isEmpty());

    dialog.Show();
    dialog.btnOK->click();
    // After a submit, closing sends the same disconnect and timer start as Cancel.
    dialog.Close(); // the close box
    EXPECT_EQ(main.calls, (QStringList{"send 2d", "send 11", "disconnect timer"}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.tmCheck->Enabled());
}

TEST(Unlock, ModalPromptEndsWhenTheProcessorAcceptsThePassword)
{
    FakeLockMain main;
    TfmLockPassWord dialog(main);
    const TimerRuns cmdRuns(dialog.tmCmd, dialog);
    // The processor answers a submit 30 ms later; the reply dispatcher hands
    // the result over inside the dialog's modal loop.
    main.onSend = [&](const FakeLockMain::Sent& sent) {
        if (sent.Code() == code::CM_MCS_PASS_SUBMIT)
            QTimer::singleShot(30, &dialog, [&] { dialog.SetCheckResult(1); });
    };
    QElapsedTimer clock;
    QTimer::singleShot(0, &dialog, [&] {
        Type(dialog.edName, QStringLiteral("abcd"));
        clock.start();
        dialog.btnOK->click();
    });
    dialog.ShowModal();
    const qint64 elapsed = clock.elapsed();

    ASSERT_EQ(main.calls, (QStringList{"send 2d", "send 22"}));
    EXPECT_EQ(main.sent[0].Payload(), Bytes({0, 'A', 'B', 'C', 'D'}));
    // One run of tmCheck (100 ms) and one of tmCmd (100 ms).
    EXPECT_GE(elapsed, 190);
    EXPECT_EQ(dialog.tmCheck->Interval(), 100);
    EXPECT_EQ(dialog.tmCmd->Interval(), 100);
    // The first tmCheck run, at about 100 ms, already finds the result stored at about 30 ms.
    EXPECT_EQ(dialog.PollCount(), 1);
    EXPECT_EQ(cmdRuns.count, 1);
    EXPECT_TRUE(cmdRuns.shutByLast);
}

TEST(Unlock, ModalPromptWithoutAnAnswerTimesOutAfterAbout3100ms)
{
    LMessageBoxAnswerer boxes;
    FakeLockMain main;
    TfmLockPassWord dialog(main);
    const TimerRuns checkRuns(dialog.tmCheck, dialog);
    const TimerRuns cmdRuns(dialog.tmCmd, dialog);
    QElapsedTimer clock;
    QTimer::singleShot(0, &dialog, [&] {
        clock.start();
        dialog.btnOK->click();
    });
    dialog.ShowModal();
    const qint64 elapsed = clock.elapsed();

    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(main.calls, (QStringList{"send 2d", "information Check Time Out!", "send 11", "disconnect timer"}));
    EXPECT_EQ(dialog.PollCount(), 31);
    // 31 polls of 100 ms make 3100 ms; 3050 leaves room for timer slack.
    EXPECT_GE(elapsed, 3050);
    // Ended by the 31st run of its 100 ms timer.
    EXPECT_EQ(dialog.tmCheck->Interval(), 100);
    EXPECT_EQ(checkRuns.count, 31);
    EXPECT_TRUE(checkRuns.shutByLast);
    // tmCmd never runs, because no answer was accepted.
    EXPECT_EQ(cmdRuns.count, 0);
}

} // namespace
