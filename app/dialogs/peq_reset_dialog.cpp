/*
 * Puts the EQ-reset confirmation on the shared message layout: OK hides the window, resets the
 * stored channel's EQ through the main services when the index is in range, then closes; Cancel
 * only closes.
 */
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
    // The base class creates the label; this gives it the dialog's own field name.
    lbReset = messageLabel_;
    AddButtons(
        btnOK, [this](LBitmapButton* sender) { btnOKClick(sender); }, &btnCancel,
        [this](LBitmapButton* sender) { btnExitClick(sender); });
    OnShow = [this](LForm* sender) { FormShow(sender); };
}

void TfmPeqRst::FormShow(LForm*)
{
    LookUpTexts(main_, "SID_PEQRST", "SID_PEQRST_RESET", btnOK, "SID_PEQRST_OK", btnCancel, "SID_PEQRST_CANCEL");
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
