// The operation lock: the lock setup dialog that gives the processor a
// four-character password (and then ends the connection), and the unlock
// dialog that a locked processor needs before the editor reads its settings.
//
// Both password fields take at most four characters, turn letters into upper
// case, refuse characters that have no 8-bit form and show every character
// as "*". The password travels as four 8-bit bytes; a shorter text is filled
// up with zero bytes.
//
// The lock setup offers no password of its own: its field is empty each time
// the dialog shows, and OK (button or Enter) does nothing until four
// characters are typed, so that Enter alone can never lock the processor
// with a password anyone could guess.
//
// A password is kept no longer than it takes to send it: once it has gone
// out, its field is emptied (together with the field's undo steps) and the
// buffers that carried its bytes are overwritten. Nothing here writes a
// password anywhere but into the command (the traffic log masks it there).
#pragma once

#include "form.h"

#include <QString>

#include <array>
#include <cstdint>

class LBitmapButton;
class LEdit;
class LLabel;
class LTimer;
class TfmMainLock;

// The number of characters of a password.
inline constexpr int kLockPasswordLength = 4;
// What the unlock field shows when it is (re)armed; OK without typing
// submits it.
inline constexpr char kUnlockFieldText[] = "****";

inline constexpr char kPasswordErrorMessage[] = "Password Error!!";
inline constexpr char kCheckTimeOutMessage[] = "Check Time Out!";

// The four bytes a password field's text sends: its first four characters
// as Latin-1, zero bytes after a shorter text.
// A character outside Latin-1 gives '?' (a surrogate pair one '?').
std::array<char, 4> LockPasswordBytes(const QString& text);

// Sets the password and closes the connection: OK, with four characters in
// the field, sends CM_MCS_SET_LOCK and CM_MCS_DISCONNECT, empties the field,
// and 100 ms later starts the main window's tmDisconnect and closes the
// dialog. With fewer characters btnOK is disabled and Enter does nothing.
// Cancel only closes the dialog; the field is emptied whenever it closes.
class TfmLockSetup : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 196;

    explicit TfmLockSetup(TfmMainLock& main);

    LLabel* lblLockPassword = nullptr;
    LEdit* edName = nullptr;
    LBitmapButton* btnOK = nullptr;
    LBitmapButton* btnExit = nullptr;
    LTimer* tmClose = nullptr; // 100 ms, one-shot

    void FormShow(LForm* sender);
    void RzBmpButton1Click(LBitmapButton* sender); // OK
    void btnExitClick(LBitmapButton* sender);      // Cancel
    void tmCloseTimer(LTimer* sender);

private:
    void FormClose(LCloseAction& action);
    void UpdateOk();

    TfmMainLock& main_;
};

// Asks for the password of a locked processor. OK submits it (OK without
// typing submits "****"; the field is emptied once the password has gone out
// and whenever the dialog closes; OK is ignored while an answer is awaited)
// and polls the answer, which the reply dispatcher hands over through SetCheckResult:
// accepted starts the synchronisation, wrong lets the user try again, no
// answer within 31 polls (about 3.1 s) ends the connection as Cancel does.
// Closing the dialog stops the polling, so an answer that comes later is only
// stored; closing it other than by OK or Cancel (its close box) acts as
// Cancel, because a locked processor cannot be worked with.
class TfmLockPassWord : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 196;
    static constexpr std::uint8_t kAwaiting = 255;
    static constexpr std::uint8_t kWrong = 0;
    static constexpr std::uint8_t kAccepted = 1;
    // tmCheck gives up on its 31st run without an answer.
    static constexpr int kMaxPolls = 30;

    explicit TfmLockPassWord(TfmMainLock& main);

    LLabel* lblUnlockPassword = nullptr;
    LEdit* edName = nullptr;
    LBitmapButton* btnOK = nullptr;
    LBitmapButton* bnCancel = nullptr;
    LTimer* tmCheck = nullptr; // 100 ms, one-shot
    LTimer* tmCmd = nullptr;   // 100 ms, one-shot

    // The processor's answer to a submitted password (0 wrong, 1 accepted);
    // only stored, tmCheck acts on it.
    void SetCheckResult(std::uint8_t result) { checkResult = result; }
    std::uint8_t CheckResult() const { return checkResult; }
    int PollCount() const { return pollCount; }

    void FormShow(LForm* sender);
    void RzBmpButton1Click(LBitmapButton* sender); // OK
    void bnCancelClick(LBitmapButton* sender);
    void tmCheckTimer(LTimer* sender);
    void tmCmdTimer(LTimer* sender);

private:
    void FormClose(LCloseAction& action);
    void RearmField();
    void ShowMessage(const char* text);

    TfmMainLock& main_;
    std::uint8_t checkResult = kAwaiting;
    std::int8_t pollCount = 0;
    // Set while the dialog closes itself; any other close request of the
    // shown dialog (its close box, Close() by other code) counts as Cancel.
    bool closingFromCode_ = false;
};
