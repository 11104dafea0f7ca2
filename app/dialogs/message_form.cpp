/*
 * Provides the fixed-size message form shared by the information and exit dialogs: a badge, a
 * wrapping message label and a footer. Subclasses call AddButtons to create OK and an optional
 * Cancel in the footer. They call LookUpTexts when shown to fill the title, message and captions
 * from the main window's text tables.
 */
#include "message_form.h"

#include "bitmap_button.h"
#include "dialog_look.h"
#include "label.h"
#include "main_services.h"

LMessageForm::LMessageForm(QChar badge, const QString& labelName)
{
    using namespace LDialogLook;
    setFixedSize(kWidth, kHeight);
    SetCenterOnMainForm(true);

    auto* icon = new LDialogBadge(badge, this);
    icon->setGeometry(kMargin + 4, 30, 44, 44);

    messageLabel_ = new LLabel(QString(), this);
    messageLabel_->setObjectName(labelName);
    messageLabel_->setFont(MessageFont());
    messageLabel_->setWordWrap(true);
    messageLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label starts right of the badge: badge left (margin + 4) plus its 44-pixel width plus an
    // 18-pixel gap.
    const int left = kMargin + 4 + 44 + 18;
    messageLabel_->setGeometry(left, 18, kWidth - left - kMargin, kHeight - kFooterHeight - 30);

    auto* footer = new LDialogFooter(this);
    footer->setGeometry(0, kHeight - kFooterHeight, kWidth, kFooterHeight);
}

void LMessageForm::AddButtons(LBitmapButton*& ok, std::function<void(LBitmapButton*)> onOk, LBitmapButton** cancel,
                              std::function<void(LBitmapButton*)> onCancel)
{
    ok = LDialogLook::NewButton(this, QStringLiteral("btnOK"));
    ok->OnClick = std::move(onOk);
    // Without a cancel slot, only OK is placed and the dialog is told it has no cancel button.
    if (!cancel) {
        LDialogLook::PlaceFooterButtons(this, {ok});
        SetDialogButtons(ok, nullptr);
        return;
    }
    *cancel = LDialogLook::NewButton(this, QStringLiteral("btnCancel"));
    (*cancel)->OnClick = std::move(onCancel);
    LDialogLook::PlaceFooterButtons(this, {ok, *cancel});
    SetDialogButtons(ok, *cancel);
}

void LMessageForm::LookUpTexts(const TfmMainServices& main, const char* titleKey, const char* messageKey,
                               LBitmapButton* ok, const char* okKey, LBitmapButton* cancel, const char* cancelKey)
{
    auto text = [&main](const char* key) { return main.LookupText(QString::fromLatin1(key)); };
    setWindowTitle(text(titleKey));
    // A null message key leaves the label as it is, so a text set by the opener survives.
    if (messageKey)
        messageLabel_->setText(text(messageKey));
    ok->setText(text(okKey));
    // The cancel caption is set only when both the button and its key are given.
    if (cancel && cancelKey)
        cancel->setText(text(cancelKey));
}
