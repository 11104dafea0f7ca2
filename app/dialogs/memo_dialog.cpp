/*
 * Builds a resizable window with a read-only, non-wrapping text list above a footer holding one
 * Clear button. The Clear button empties the list. FormResize places the list, the footer and the
 * button for the current size, in the constructor and on every resize.
 */
#include "memo_dialog.h"

#include "bitmap_button.h"
#include "dialog_look.h"

#include <QPlainTextEdit>

TfmMemo::TfmMemo()
{
    using namespace LDialogLook;
    setObjectName(QStringLiteral("fmMemo"));
    setWindowTitle(QString::fromLatin1(kMemoTitle));
    setMinimumSize(300, 220);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);

    footer_ = new LDialogFooter(this);
    bnClearMemo = NewButton(this, QStringLiteral("bnClearMemo"), QString::fromLatin1(kMemoClearCaption));
    bnClearMemo->OnClick = [this](LBitmapButton* sender) { bnClearMemoClick(sender); };

    OnResize = [this](LForm* sender) { FormResize(sender); };
    resize(460, 380);
    // The layout runs once here for the size just set; later sizes go through OnResize.
    FormResize(this);
}

void TfmMemo::bnClearMemoClick(LBitmapButton*)
{
    Memo->clear();
}

void TfmMemo::FormResize(LForm*)
{
    using namespace LDialogLook;
    // The list keeps the margin on three sides and stops 10 pixels above the footer.
    Memo->setGeometry(kMargin, kMargin, width() - 2 * kMargin, height() - kFooterHeight - kMargin - 10);
    footer_->setGeometry(0, height() - kFooterHeight, width(), kFooterHeight);
    PlaceFooterButtons(this, {bnClearMemo});
}
