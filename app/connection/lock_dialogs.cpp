#include "lock_dialogs.h"

#include "bitmap_button.h"
#include "cmd.h"
#include "dialog_look.h"
#include "edit.h"
#include "label.h"
#include "main_lock_services.h"
#include "theme.h"
#include "timer.h"

#include <QPainter>
#include <QPainterPath>
#include <QValidator>

#include <cstddef>

namespace {

constexpr int kPasswordLength = kLockPasswordLength;
constexpr int kTimerMs = 100;
constexpr std::uint8_t kOperationLock = 0; // the kind byte of a password submit

// Accepts up to four characters that have an 8-bit form, turning letters
// into upper case as they come (typed or pasted).
class LPasswordValidator : public QValidator {
public:
    explicit LPasswordValidator(QObject* parent = nullptr) : QValidator(parent) {}

    State validate(QString& input, int&) const override
    {
        if (input.size() > kPasswordLength)
            return Invalid;
        for (QChar& c : input) {
            const QChar upper = c.toUpper();
            if (upper.unicode() <= 0xFF)
                c = upper;
            const char16_t u = c.unicode();
            const bool printable = (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF);
            if (!printable)
                return Invalid;
        }
        return Acceptable;
    }
};

// A round badge with a padlock.
class LLockBadge : public QWidget {
public:
    explicit LLockBadge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF r = LDialogLook::PaintBadgeDisc(p, rect());

        const QPointF c = r.center();
        const qreal s = r.width() / 44.0;
        // Shackle: an arch over the body.
        QPainterPath shackle;
        shackle.moveTo(c.x() - 6 * s, c.y() + 1 * s);
        shackle.lineTo(c.x() - 6 * s, c.y() - 5 * s);
        shackle.arcTo(QRectF(c.x() - 6 * s, c.y() - 11 * s, 12 * s, 12 * s), 180, -180);
        shackle.lineTo(c.x() + 6 * s, c.y() + 1 * s);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(LTheme::kAccent, 2.6 * s, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(shackle);
        // Body with a keyhole.
        const QRectF body(c.x() - 10 * s, c.y() - 1 * s, 20 * s, 14 * s);
        p.setPen(Qt::NoPen);
        p.setBrush(LTheme::kAccent);
        p.drawRoundedRect(body, 2.5 * s, 2.5 * s);
        p.setBrush(LTheme::kWindow);
        p.drawEllipse(QPointF(c.x(), c.y() + 4.5 * s), 2.2 * s, 2.2 * s);
        p.drawRect(QRectF(c.x() - 1 * s, c.y() + 5 * s, 2 * s, 4.5 * s));
    }
};

struct LPasswordFormParts {
    LLabel* label;
    LEdit* edit;
    LBitmapButton* ok;
    LBitmapButton* cancel;
};

// The layout both lock dialogs share: badge, label, password field, and the
// footer with OK and Cancel. Enter in the field acts as OK (which does
// nothing while it is disabled), Escape as Cancel.
LPasswordFormParts BuildPasswordForm(LForm& form, int width, int height, const QString& labelName,
                                     const QString& cancelName)
{
    using namespace LDialogLook;
    form.setFixedSize(width, height);
    form.SetCenterOnMainForm(true);

    auto* badge = new LLockBadge(&form);
    badge->setGeometry(kMargin + 4, 40, 48, 48);
    const int left = kMargin + 4 + 48 + 20;

    auto* label = new LLabel(QString(), &form);
    label->setObjectName(labelName);
    label->setFont(MessageFont());
    label->setGeometry(left, 30, width - left - kMargin, 24);

    auto* edit = new LEdit(QString(), &form);
    edit->setObjectName(QStringLiteral("edName"));
    edit->setMaxLength(kPasswordLength);
    edit->setValidator(new LPasswordValidator(edit));
    edit->setEchoMode(QLineEdit::Password);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    QFont font = edit->font();
    font.setPixelSize(24);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    edit->setFont(font);
    edit->setAlignment(Qt::AlignCenter);
    // "*" for every character, at once (no platform shows the last one typed).
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; lineedit-password-mask-delay: 0;"
                                       " background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
                                       " padding: 0 8px; selection-background-color: %4; selection-color: %5; }"
                                       " QLineEdit:focus { border: 1px solid %4; }")
                            .arg(LTheme::kGroove.name(), LTheme::kText.name(), LTheme::kBorder.name(),
                                 LTheme::kAccent.name(), LTheme::kWindow.name()));
    edit->setGeometry(left, 62, 150, 40);

    auto* footer = new LDialogFooter(&form);
    footer->setGeometry(0, height - kFooterHeight, width, kFooterHeight);

    LBitmapButton* ok = NewButton(&form, QStringLiteral("btnOK"));
    LBitmapButton* cancel = NewButton(&form, cancelName);
    PlaceFooterButtons(&form, {ok, cancel});
    form.SetDialogButtons(ok, cancel);
    return {label, edit, ok, cancel};
}

QString Text(const TfmMainTexts& main, const char* key)
{
    return main.LookupText(QString::fromLatin1(key));
}

void FocusAndSelect(LEdit* edit)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

// Overwrites memory that held password bytes. The stores go through a
// volatile pointer so that they are not dropped as dead before a release.
void Wipe(void* data, std::size_t size)
{
    auto* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

// The bytes of the password in a field, overwritten when they go out of
// scope (also when a send fails).
struct LPasswordBuffer {
    explicit LPasswordBuffer(const LEdit* edit) : bytes(LockPasswordBytes(edit->text())) {}
    ~LPasswordBuffer() { Wipe(bytes.data(), bytes.size()); }
    LPasswordBuffer(const LPasswordBuffer&) = delete;
    LPasswordBuffer& operator=(const LPasswordBuffer&) = delete;

    std::array<char, 4> bytes;
};

// A command that carries a password; its payload is overwritten when the
// command is destroyed after the send.
template <class Command>
class LPasswordCommand final : public Command {
public:
    using Command::Command;
    ~LPasswordCommand() override { Wipe(this->data_.data(), this->data_.size()); }
};

// Empties a password field. setText (not clear(), which records the removed
// characters as an undo step) also drops the undo steps of the typing. Once
// the field has let go of its text, the copy taken here is the only one
// left, and it is overwritten before it is freed.
void EmptyPasswordField(LEdit* edit)
{
    QString held = edit->text();
    edit->setText(QString());
    held.fill(QChar(u'\0'));
}

} // namespace

std::array<char, 4> LockPasswordBytes(const QString& text)
{
    // Straight from the field's characters into the result: no further
    // buffer ever holds the password. Latin-1 as every text of a command.
    std::array<char, 4> bytes{};
    std::size_t n = 0;
    for (qsizetype i = 0; i < text.size() && n < bytes.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch < 0x100) {
            bytes[n++] = static_cast<char>(ch);
            continue;
        }
        // A high surrogate followed by a low one is a single character.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes[n++] = '?';
    }
    return bytes;
}

// ---- Lock setup ----------------------------------------------------------------------

TfmLockSetup::TfmLockSetup(TfmMainLock& main) : main_(main)
{
    setObjectName(QStringLiteral("fmLockSetup"));
    const LPasswordFormParts parts =
        BuildPasswordForm(*this, kWidth, kHeight, QStringLiteral("lblLockPassword"), QStringLiteral("btnExit"));
    lblLockPassword = parts.label;
    edName = parts.edit;
    btnOK = parts.ok;
    btnExit = parts.cancel;
    btnOK->setEnabled(false); // the field starts empty

    tmClose = new LTimer(this, kTimerMs, LTimer::Mode::OneShot);
    tmClose->setObjectName(QStringLiteral("tmClose"));

    OnShow = [this](LForm* sender) { FormShow(sender); };
    OnClose = [this](LForm*, LCloseAction& action) { FormClose(action); };
    connect(edName, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    btnOK->OnClick = [this](LBitmapButton* sender) { RzBmpButton1Click(sender); };
    btnExit->OnClick = [this](LBitmapButton* sender) { btnExitClick(sender); };
    tmClose->OnTimer = [this](LTimer* sender) { tmCloseTimer(sender); };
}

void TfmLockSetup::FormShow(LForm*)
{
    setWindowTitle(Text(main_, "SID_LOCK_TITLE"));
    lblLockPassword->setText(Text(main_, "SID_LOCK_PASSWORD"));
    btnOK->setText(Text(main_, "SID_EXIT_OK"));
    btnExit->setText(Text(main_, "SID_EXIT_CANCEL"));
    // No password is offered: the user types the whole one every time.
    EmptyPasswordField(edName);
    UpdateOk();
    FocusAndSelect(edName);
}

void TfmLockSetup::UpdateOk()
{
    btnOK->setEnabled(edName->text().size() == kPasswordLength);
}

void TfmLockSetup::RzBmpButton1Click(LBitmapButton*)
{
    // Only a whole password locks the processor.
    if (edName->text().size() != kPasswordLength)
        return;
    const std::uint8_t id = main_.GetDeviceId();
    {
        const LPasswordBuffer password(edName);
        main_.SendCommand(LPasswordCommand<CM_MCS_SET_LOCK>(id, password.bytes), true, kFramed);
    }
    EmptyPasswordField(edName);
    main_.SendCommand(CM_MCS_CMD(id, code::CM_MCS_DISCONNECT), true, kFramed);
    tmClose->Start();
}

void TfmLockSetup::btnExitClick(LBitmapButton*)
{
    Close();
}

void TfmLockSetup::tmCloseTimer(LTimer* sender)
{
    sender->Stop();
    main_.StartDisconnectTimer();
    Close();
}

void TfmLockSetup::FormClose(LCloseAction&)
{
    // A password typed and then cancelled does not stay in the hidden dialog.
    EmptyPasswordField(edName);
}

// ---- Unlock --------------------------------------------------------------------------

TfmLockPassWord::TfmLockPassWord(TfmMainLock& main) : main_(main)
{
    setObjectName(QStringLiteral("fmLockPassWord"));
    const LPasswordFormParts parts =
        BuildPasswordForm(*this, kWidth, kHeight, QStringLiteral("lblUnlockPassword"), QStringLiteral("bnCancel"));
    lblUnlockPassword = parts.label;
    edName = parts.edit;
    btnOK = parts.ok;
    bnCancel = parts.cancel;
    edName->setText(QString::fromLatin1(kUnlockFieldText));

    tmCheck = new LTimer(this, kTimerMs, LTimer::Mode::OneShot);
    tmCheck->setObjectName(QStringLiteral("tmCheck"));
    tmCmd = new LTimer(this, kTimerMs, LTimer::Mode::OneShot);
    tmCmd->setObjectName(QStringLiteral("tmCmd"));

    OnShow = [this](LForm* sender) { FormShow(sender); };
    OnClose = [this](LForm*, LCloseAction& action) { FormClose(action); };
    btnOK->OnClick = [this](LBitmapButton* sender) { RzBmpButton1Click(sender); };
    bnCancel->OnClick = [this](LBitmapButton* sender) { bnCancelClick(sender); };
    tmCheck->OnTimer = [this](LTimer* sender) { tmCheckTimer(sender); };
    tmCmd->OnTimer = [this](LTimer* sender) { tmCmdTimer(sender); };
}

void TfmLockPassWord::FormShow(LForm*)
{
    setWindowTitle(Text(main_, "SID_UNLOCK_TITLE"));
    lblUnlockPassword->setText(Text(main_, "SID_UNLOCK_PASSWORD"));
    btnOK->setText(Text(main_, "SID_EXIT_OK"));
    bnCancel->setText(Text(main_, "SID_EXIT_CANCEL"));
    RearmField();
}

void TfmLockPassWord::RearmField()
{
    edName->setText(QString::fromLatin1(kUnlockFieldText));
    FocusAndSelect(edName);
}

void TfmLockPassWord::RzBmpButton1Click(LBitmapButton*)
{
    // One submit at a time: while its answer is awaited the field is empty,
    // and a second press would only send four zero bytes.
    if (tmCheck->Enabled() || tmCmd->Enabled())
        return;
    // Armed before the send: an answer can only come after it.
    pollCount = 0;
    checkResult = kAwaiting;
    {
        const LPasswordBuffer password(edName);
        main_.SendCommand(LPasswordCommand<CM_MCS_PASS_SUBMIT>(main_.GetDeviceId(), kOperationLock, password.bytes),
                          true, kFramed);
    }
    EmptyPasswordField(edName);
    tmCheck->Start();
}

void TfmLockPassWord::bnCancelClick(LBitmapButton*)
{
    main_.SendCommand(CM_MCS_CMD(main_.GetDeviceId(), code::CM_MCS_DISCONNECT), true, kFramed);
    main_.StartDisconnectTimer();
    closingFromCode_ = true;
    Close();
    closingFromCode_ = false;
}

void TfmLockPassWord::tmCheckTimer(LTimer* sender)
{
    ++pollCount;
    sender->Stop();
    switch (checkResult) {
    case kWrong:
        ShowMessage(kPasswordErrorMessage);
        RearmField();
        break;
    case kAccepted:
        tmCmd->Start();
        break;
    case kAwaiting:
        if (pollCount > kMaxPolls) {
            ShowMessage(kCheckTimeOutMessage);
            bnCancelClick(bnCancel);
        } else {
            sender->Start();
        }
        break;
    default:
        break;
    }
}

void TfmLockPassWord::tmCmdTimer(LTimer* sender)
{
    sender->Stop();
    // The processor's answer starts the synchronisation.
    main_.RequestPresetList();
    closingFromCode_ = true;
    Close();
    closingFromCode_ = false;
}

void TfmLockPassWord::FormClose(LCloseAction& action)
{
    // The dialog's own paths stop the polling when it closes; the frame's
    // close box leaves a locked processor, so it answers as Cancel does.
    tmCheck->Stop();
    tmCmd->Stop();
    EmptyPasswordField(edName);
    if (closingFromCode_ || !isVisible())
        return;
    action = LCloseAction::Hide;
    main_.SendCommand(CM_MCS_CMD(main_.GetDeviceId(), code::CM_MCS_DISCONNECT), true, kFramed);
    main_.StartDisconnectTimer();
}

void TfmLockPassWord::ShowMessage(const char* text)
{
    // In the information window, as every other message of the editor.
    main_.ShowInformation(QString::fromLatin1(text));
}
