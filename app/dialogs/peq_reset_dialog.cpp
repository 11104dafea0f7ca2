#include "peq_reset_dialog.h"

#include "bitmap_button.h"
#include "label.h"
#include "main_services.h"

namespace {
constexpr int kChannels = 12; // inputs A..D are 0..3, outputs 1..8 are 4..11
}

TfmPeqRst::TfmPeqRst(TfmMainServices& main) : LMessageForm(QChar('?'), QStringLiteral("lbReset")), main_(main)
{
    setObjectName(QStringLiteral("fmPeqRst"));
    lbReset = messageLabel_;
    btnOK = LDialogLook::NewButton(this, QStringLiteral("btnOK"));
    btnCancel = LDialogLook::NewButton(this, QStringLiteral("btnCancel"));
    LDialogLook::PlaceFooterButtons(this, {btnOK, btnCancel});

    OnShow = [this](LForm* sender) { FormShow(sender); };
    btnOK->OnClick = [this](LBitmapButton* sender) { btnOKClick(sender); };
    btnCancel->OnClick = [this](LBitmapButton* sender) { btnExitClick(sender); };
}

void TfmPeqRst::FormShow(LForm*)
{
    setWindowTitle(main_.LookupText(QStringLiteral("SID_PEQRST")));
    lbReset->setText(main_.LookupText(QStringLiteral("SID_PEQRST_RESET")));
    btnOK->setText(main_.LookupText(QStringLiteral("SID_PEQRST_OK")));
    btnCancel->setText(main_.LookupText(QStringLiteral("SID_PEQRST_CANCEL")));
}

void TfmPeqRst::btnOKClick(LBitmapButton*)
{
    // Out of sight while the bands are reset and sent.
    Hide();
    if (channel_ >= 0 && channel_ < kChannels)
        main_.ResetEq(channel_);
    Close();
}

void TfmPeqRst::btnExitClick(LBitmapButton*)
{
    Close();
}
