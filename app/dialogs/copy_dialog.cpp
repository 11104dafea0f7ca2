/*
 * Builds the channel copy dialog as two like rows, inputs then outputs. Each row holds a source
 * list, an arrow label, a destination list and a copy button. Both copy buttons run one handler,
 * which tells them apart by Tag. List indices are local to their side, so the handler adds
 * kInputCount for the output row before calling CopyChannel. Button captions and the title come
 * from the text tables on every show.
 */
#include "copy_dialog.h"

#include "channel_caption.h"

#include "bitmap_button.h"
#include "channel_dialog_look.h"
#include "combo_box.h"
#include "control.h"
#include "dialog_look.h"
#include "image.h"
#include "label.h"
#include "main_link_services.h"
#include "theme.h"

#include <QGroupBox>

namespace {
constexpr int kGroupTop = 16;
constexpr int kGroupHeight = 76;
constexpr int kGroupGap = 14;
constexpr int kListWidth = 112;
constexpr int kArrowWidth = 40;
constexpr int kRowTop = 30;

QStringList Items(bool inputs)
{
    QStringList items;
    const int first = inputs ? 0 : kInputCount;
    const int count = inputs ? kInputCount : kOutputCount;
    for (int i = first; i < first + count; ++i)
        items << ChannelCaption(i);
    return items;
}
} // namespace

TfmCopy::TfmCopy(TfmMainLinks& main) : main_(main)
{
    using namespace LDialogLook;
    setObjectName(QStringLiteral("fmCopy"));
    setFixedSize(kWidth, kHeight);
    SetCenterOnMainForm(true);

    gbIn = LChannelDialogLook::NewGroup(this, QStringLiteral("gbIn"), QStringLiteral(" In "));
    // The group gets its geometry before BuildRow, which places the copy button from
    // group->width().
    gbIn->setGeometry(kMargin, kGroupTop, kWidth - 2 * kMargin, kGroupHeight);
    BuildRow(gbIn, cbInSource, cbInDestination, bnInChCopy, true);
    gbOut = LChannelDialogLook::NewGroup(this, QStringLiteral("gbOut"), QStringLiteral(" Out "));
    gbOut->setGeometry(kMargin, kGroupTop + kGroupHeight + kGroupGap, kWidth - 2 * kMargin, kGroupHeight);
    BuildRow(gbOut, cbOutSource, cbOutDestination, bnOutChCopy, false);
    // The first two channels of each side, so that a copy needs a choice.
    cbInDestination->setCurrentIndex(1);
    cbOutDestination->setCurrentIndex(1);

    bnExit = LChannelDialogLook::NewExitFooter(this);
    bnExit->OnClick = [this](LBitmapButton* sender) { bnExitClick(sender); };
    // Return copies only on a focused copy button; elsewhere it leaves, as
    // Escape does.
    SetDialogButtons(bnExit, bnExit);

    OnShow = [this](LForm* sender) { FormShow(sender); };
}

void TfmCopy::BuildRow(QGroupBox* group, LComboBox*& source, LComboBox*& destination, LBitmapButton*& copy,
                       bool inputs)
{
    using LChannelDialogLook::kFieldHeight;
    const QString side = inputs ? QStringLiteral("In") : QStringLiteral("Out");
    const int pad = LChannelDialogLook::kGroupPadding;
    int x = pad;
    // Source runs from x 14 to 126, the arrow to 166, and the destination to 278 inside a 420-wide
    // group.
    source = LChannelDialogLook::NewList(group, QStringLiteral("cb%1Source").arg(side), Items(inputs));
    source->setGeometry(x, kRowTop, kListWidth, kFieldHeight);
    x += kListWidth;
    auto* arrow = LChannelDialogLook::NewLabel(group, QStringLiteral("lb%1Arrow").arg(side), QStringLiteral("=>"), 16,
                                               LTheme::kAccent, true);
    arrow->setAlignment(Qt::AlignCenter);
    arrow->setGeometry(x, kRowTop, kArrowWidth, kFieldHeight);
    x += kArrowWidth;
    destination = LChannelDialogLook::NewList(group, QStringLiteral("cb%1Destination").arg(side), Items(inputs));
    destination->setGeometry(x, kRowTop, kListWidth, kFieldHeight);

    copy = LDialogLook::NewButton(group, QStringLiteral("bn%1ChCopy").arg(side), QStringLiteral("Copy"));
    // Tag 0 marks the input row and 1 the output row; the shared handler switches on it.
    LSetTag(copy, inputs ? 0 : 1);
    // The button is right-aligned against the group padding at x 420 - 14 - 96 = 310. It is
    // centred on the 32-high lists: y = 30 + (32 - 30) / 2 = 31.
    copy->setGeometry(group->width() - pad - LDialogLook::kButtonWidth,
                      kRowTop + (kFieldHeight - LDialogLook::kButtonHeight) / 2, LDialogLook::kButtonWidth,
                      LDialogLook::kButtonHeight);
    // Both rows bind the same handler; the Tag set above decides which lists it reads.
    copy->OnClick = [this](LBitmapButton* sender) { bnInChCopyClick(sender); };
}

void TfmCopy::FormShow(LForm*)
{
    setWindowTitle(main_.LookupText(QStringLiteral("SID_COPY_TITLE")));
    const QString copy = main_.LookupText(QStringLiteral("SID_COPY"));
    bnInChCopy->setText(copy);
    bnOutChCopy->setText(copy);
    bnExit->setText(main_.LookupText(QStringLiteral("SID_EXIT")));
}

void TfmCopy::bnInChCopyClick(LBitmapButton* sender)
{
    switch (LTag(sender)) {
    case 0:
        main_.CopyChannel(cbInSource->ItemIndex(), cbInDestination->ItemIndex(), true);
        break;
    case 1:
        // Output list indices start at 0, so Out3 (index 2) becomes channel 2 + 4 = 6.
        main_.CopyChannel(cbOutSource->ItemIndex() + kInputCount, cbOutDestination->ItemIndex() + kInputCount, true);
        break;
    default:
        break;
    }
}

void TfmCopy::bnExitClick(LBitmapButton*) { Close(); }
