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

#include <optional>

namespace {

const QString kEnglish = QString::fromLatin1(kLanguageEnglish);
const QString kChinese = QString::fromLatin1(kLanguageChineseGB);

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

// Sets (or, with nullopt, removes) the variable for the life of the guard.
class EnvGuard {
public:
    explicit EnvGuard(const std::optional<QByteArray>& value)
        : had_(qEnvironmentVariableIsSet(kLockDefaultPasswordVariable)), old_(qgetenv(kLockDefaultPasswordVariable))
    {
        if (value)
            qputenv(kLockDefaultPasswordVariable, *value);
        else
            qunsetenv(kLockDefaultPasswordVariable);
    }
    ~EnvGuard()
    {
        if (had_)
            qputenv(kLockDefaultPasswordVariable, old_);
        else
            qunsetenv(kLockDefaultPasswordVariable);
    }

private:
    bool had_;
    QByteArray old_;
};

// Replaces the field's text as a user would: select all, delete, then one
// key press for each character (also those no key of the keyboard has).
void Type(LEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
}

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
    for (LEdit* edit : {setup.edName, unlock.edName}) {
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->maxLength(), 4);
        for (const Case& c : cases) {
            Type(edit, QString::fromUtf8(c.typed));
            const QString kept = QString::fromUtf8(c.kept);
            EXPECT_EQ(edit->text(), kept) << c.typed;
            EXPECT_EQ(edit->displayText(), QString(kept.size(), QChar('*'))) << c.typed;
        }
    }
}

TEST(LockPassword, DefaultPasswordComesFromTheEnvironmentWhenUsable)
{
    struct Case {
        std::optional<QByteArray> value;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, "0000"}, {QByteArray("4711"), "4711"}, {QByteArray("ab9"), "AB9"},
        {QByteArray(""), "0000"}, {QByteArray("12345"), "0000"}, {QByteArray("\xe5\xaf\x86"), "0000"},
    };
    for (const Case& c : cases) {
        EnvGuard env(c.value);
        EXPECT_EQ(LockDefaultPassword(), QString::fromLatin1(c.expected)) << c.value.value_or("(unset)").toStdString();
    }
}

// ---- Lock setup ------------------------------------------------------------------------

TEST(LockSetup, ShowLooksUpItsTextsAndOffersTheDefaultPasswordSelected)
{
    EnvGuard env(QByteArray("2580"));
    FakeLockMain main;
    TfmLockSetup setup(main);
    for (const QString& language : {kEnglish, kChinese}) {
        main.language = language;
        setup.Show();
        const bool english = language == kEnglish;
        EXPECT_EQ(setup.windowTitle(), english ? QStringLiteral("Lock Setting") : Chinese("SID_LOCK_TITLE"));
        EXPECT_EQ(setup.lblLockPassword->text(),
                  english ? QStringLiteral("Lock Password") : Chinese("SID_LOCK_PASSWORD"));
        EXPECT_EQ(setup.btnOK->text(), english ? QStringLiteral("OK") : Chinese("SID_EXIT_OK"));
        EXPECT_EQ(setup.btnExit->text(), english ? QStringLiteral("Cancel") : Chinese("SID_EXIT_CANCEL"));
        EXPECT_EQ(setup.edName->text(), QStringLiteral("2580"));
        EXPECT_EQ(setup.edName->selectedText(), QStringLiteral("2580"));
        EXPECT_EQ(setup.focusWidget(), setup.edName);
        setup.edName->setText(QStringLiteral("9")); // a changed field is refilled on the next show
        setup.Close();
    }
    EXPECT_NE(Chinese("SID_LOCK_TITLE"), QStringLiteral("Lock Setting"));
    EXPECT_TRUE(main.sent.empty());
}

TEST(LockSetup, OkSendsTheLockThenDisconnectAndEndsTheConnection100msLater)
{
    struct Case {
        std::uint8_t deviceId;
        const char* typed; // nullptr: the offered default
        LBytes payload;
    };
    const Case cases[] = {
        {1, nullptr, Bytes({'0', '0', '0', '0'})},
        {37, "ab1z", Bytes({'A', 'B', '1', 'Z'})},
        {254, "7", Bytes({'7', 0, 0, 0})},
    };
    EnvGuard env(std::nullopt);
    for (const Case& c : cases) {
        FakeLockMain main;
        main.deviceId = c.deviceId;
        TfmLockSetup setup(main);
        setup.Show();
        if (c.typed)
            Type(setup.edName, QString::fromLatin1(c.typed));
        setup.btnOK->click();

        ASSERT_EQ(main.calls, (QStringList{"send 2f", "send 11"})) << c.typed;
        EXPECT_EQ(main.sent[0].frame, CM_MCS_SET_LOCK(c.deviceId, LockPasswordBytes(setup.edName->text())).Serialize());
        EXPECT_EQ(main.sent[0].Payload(), c.payload);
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

        setup.tmCloseTimer(setup.tmClose);
        EXPECT_EQ(main.calls.last(), QStringLiteral("disconnect timer"));
        EXPECT_EQ(main.calls.size(), 3);
        EXPECT_FALSE(setup.isVisible());
        EXPECT_FALSE(setup.tmClose->Enabled());
    }
}

TEST(LockSetup, EnterInTheFieldActsAsOk)
{
    FakeLockMain main;
    TfmLockSetup setup(main);
    setup.Show();
    Type(setup.edName, QStringLiteral("q9"));
    QTest::keyClick(setup.edName, Qt::Key_Return);
    ASSERT_EQ(main.calls, (QStringList{"send 2f", "send 11"}));
    EXPECT_EQ(main.sent[0].Payload(), Bytes({'Q', '9', 0, 0}));
    EXPECT_TRUE(setup.tmClose->Enabled());
}

TEST(LockSetup, CancelClosesAndSendsNothing)
{
    FakeLockMain main;
    TfmLockSetup setup(main);
    QTimer::singleShot(0, &setup, [&] { QTest::mouseClick(setup.btnExit, Qt::LeftButton); });
    setup.ShowModal(); // returns once the dialog has closed
    EXPECT_FALSE(setup.isVisible());
    EXPECT_TRUE(main.calls.isEmpty());
    EXPECT_FALSE(setup.tmClose->Enabled());
}

TEST(LockSetup, ModalShowEndsAbout100msAfterOkWithTheDisconnectTimerStarted)
{
    FakeLockMain main;
    TfmLockSetup setup(main);
    QElapsedTimer clock;
    QTimer::singleShot(0, &setup, [&] {
        clock.start();
        setup.btnOK->click();
    });
    setup.ShowModal();
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(main.calls, (QStringList{"send 2f", "send 11", "disconnect timer"}));
    EXPECT_GE(elapsed, 90);
    EXPECT_LT(elapsed, 2000);
}

// ---- Unlock ----------------------------------------------------------------------------

// An unlock dialog shown with one password submitted.
struct Submitted {
    FakeLockMain main;
    TfmLockPassWord dialog{main};
    Submitted()
    {
        dialog.Show();
        dialog.btnOK->click();
    }
};

TEST(Unlock, ShowLooksUpItsTextsAndArmsTheField)
{
    FakeLockMain main;
    TfmLockPassWord dialog(main);
    for (const QString& language : {kEnglish, kChinese}) {
        main.language = language;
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
    EXPECT_EQ(s.main.sent[0].frame, CM_MCS_PASS_SUBMIT(1, 0, {'*', '*', '*', '*'}).Serialize());
    EXPECT_EQ(s.main.sent[0].Payload(), Bytes({0, '*', '*', '*', '*'}));
    EXPECT_TRUE(s.main.sent[0].noCoalesce);
    EXPECT_EQ(s.dialog.CheckResult(), TfmLockPassWord::kAwaiting);
    EXPECT_EQ(s.dialog.PollCount(), 0);
    EXPECT_TRUE(s.dialog.tmCheck->Enabled());
    EXPECT_EQ(s.dialog.tmCheck->Interval(), 100);
    EXPECT_EQ(s.dialog.tmCmd->Interval(), 100);
    EXPECT_FALSE(s.dialog.tmCmd->Enabled());
}

TEST(Unlock, TypedLowerCaseIsSubmittedInUpperCaseAndEnterActsAsOk)
{
    FakeLockMain main;
    main.deviceId = 9;
    TfmLockPassWord dialog(main);
    dialog.Show();
    Type(dialog.edName, QStringLiteral("k7"));
    QTest::keyClick(dialog.edName, Qt::Key_Enter);
    ASSERT_EQ(main.calls, QStringList{"send 2d"});
    EXPECT_EQ(main.sent[0].frame, CM_MCS_PASS_SUBMIT(9, 0, {'K', '7', 0, 0}).Serialize());
}

TEST(Unlock, AcceptedPasswordStartsTheSynchronisationAndCloses)
{
    Submitted s;
    s.dialog.tmCheckTimer(s.dialog.tmCheck); // still waiting
    s.dialog.SetCheckResult(TfmLockPassWord::kAccepted);
    s.dialog.tmCheckTimer(s.dialog.tmCheck);
    EXPECT_EQ(s.dialog.PollCount(), 2);
    EXPECT_FALSE(s.dialog.tmCheck->Enabled());
    EXPECT_TRUE(s.dialog.tmCmd->Enabled());
    EXPECT_EQ(s.main.calls, QStringList{"send 2d"}); // nothing before tmCmd
    EXPECT_TRUE(s.dialog.isVisible());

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
    Type(s.dialog.edName, QStringLiteral("12"));
    s.dialog.SetCheckResult(TfmLockPassWord::kWrong);
    s.dialog.tmCheckTimer(s.dialog.tmCheck);

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Password Error!!"));
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);
    EXPECT_TRUE(boxes.boxes[0].hadOkOnly);
    EXPECT_EQ(s.dialog.edName->text(), QStringLiteral("****"));
    EXPECT_EQ(s.dialog.edName->selectedText(), QStringLiteral("****"));
    EXPECT_EQ(s.dialog.focusWidget(), s.dialog.edName);
    EXPECT_TRUE(s.dialog.isVisible());
    EXPECT_FALSE(s.dialog.tmCheck->Enabled());
    EXPECT_FALSE(s.dialog.tmCmd->Enabled());
    EXPECT_EQ(s.main.calls, QStringList{"send 2d"});

    // The next OK submits again and waits afresh.
    s.dialog.btnOK->click();
    EXPECT_EQ(s.main.calls, (QStringList{"send 2d", "send 2d"}));
    EXPECT_EQ(s.dialog.CheckResult(), TfmLockPassWord::kAwaiting);
    EXPECT_EQ(s.dialog.PollCount(), 0);
    EXPECT_TRUE(s.dialog.tmCheck->Enabled());
}

TEST(Unlock, AnUnknownResultStopsThePollingAndDoesNothingElse)
{
    LMessageBoxAnswerer boxes;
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
        EXPECT_EQ(boxes.Texts(), QStringList{"Check Time Out!"});
        EXPECT_EQ(s.main.calls, (QStringList{"send 2d", "send 11", "disconnect timer"}));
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
    for (int poll = 0; poll < 31; ++poll)
        s.dialog.tmCheckTimer(s.dialog.tmCheck);
    ASSERT_FALSE(s.dialog.isVisible());
    const QStringList afterTimeOut = s.main.calls;

    s.dialog.SetCheckResult(TfmLockPassWord::kAccepted);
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
    dialog.Close(); // hidden: nothing to answer
    EXPECT_TRUE(main.calls.isEmpty());

    dialog.Show();
    dialog.btnOK->click();
    dialog.Close(); // the close box
    EXPECT_EQ(main.calls, (QStringList{"send 2d", "send 11", "disconnect timer"}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.tmCheck->Enabled());
}

TEST(Unlock, ModalPromptEndsWhenTheProcessorAcceptsThePassword)
{
    FakeLockMain main;
    TfmLockPassWord dialog(main);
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
    EXPECT_LT(elapsed, 2000);
    EXPECT_EQ(dialog.PollCount(), 1);
}

TEST(Unlock, ModalPromptWithoutAnAnswerTimesOutAfterAbout3100ms)
{
    LMessageBoxAnswerer boxes;
    FakeLockMain main;
    TfmLockPassWord dialog(main);
    QElapsedTimer clock;
    QTimer::singleShot(0, &dialog, [&] {
        clock.start();
        dialog.btnOK->click();
    });
    dialog.ShowModal();
    const qint64 elapsed = clock.elapsed();

    EXPECT_EQ(boxes.Texts(), QStringList{"Check Time Out!"});
    EXPECT_EQ(main.calls, (QStringList{"send 2d", "send 11", "disconnect timer"}));
    EXPECT_EQ(dialog.PollCount(), 31);
    EXPECT_GE(elapsed, 3050);
    EXPECT_LT(elapsed, 8000);
}

} // namespace
