/*
 * Builds and drives the link grid for the four inputs and eight outputs. The constructor lays out
 * the input side above the output side, then the footer with Set and Exit. Each side is a triangle
 * of buttons: a row is a channel, and a column is a master that row may follow. RowClick keeps the
 * rule that a row following another master cannot itself be followed. ShowLinkMask writes model
 * masks onto the grid, and bnSetClick reads the grid back into masks and channel copies; Exit or
 * the close box restores the model's masks after a change.
 */
#include "link_dialog.h"

#include "channel_caption.h"

#include "bitmap_button.h"
#include "control.h"
#include "dialog_look.h"
#include "label.h"
#include "main_link_services.h"
#include "theme.h"
#include "unit_control.h"

namespace {
constexpr int kCell = 58;      // column pitch
constexpr int kRowPitch = 34;  // row pitch
constexpr int kButtonW = 52;
constexpr int kButtonH = 28;
constexpr int kLeft = LDialogLook::kMargin;
constexpr int kHeaderH = 22;
constexpr int kSideGap = 18;

// Position is within the side; output positions are offset by kInputCount before the caption
// lookup.
QString RowName(bool inputs, int position)
{
    return ChannelCaption(inputs ? position : kInputCount + position);
}

// `rzb`X`LinkIn`Y and `rzb`N`LinkOut`K.
QString ButtonName(bool inputs, int row, int column)
{
    // Rows and columns are zero-based: input row 1, column 0 gives rzbBLinkInA, and output row 1,
    // column 0 gives rzb2LinkOut1.
    return inputs ? QStringLiteral("rzb%1LinkIn%2").arg(QChar('A' + row)).arg(QChar('A' + column))
                  : QStringLiteral("rzb%1LinkOut%2").arg(row + 1).arg(column + 1);
}
} // namespace

TfmLinkSel::TfmLinkSel(TfmMainLinks& main) : main_(main)
{
    setObjectName(QStringLiteral("fmLinkSel"));
    const int inputTop = LDialogLook::kMargin;
    BuildSide(inputs_, true, inputTop);
    // The output side starts below the input headers, the four input rows and the gap: margin + 22
    // + 4 * 34 + 18, which is margin + 176.
    const int outputTop = inputTop + kHeaderH + kInputs * kRowPitch + kSideGap;
    BuildSide(outputs_, false, outputTop);
    // Only the output side's eight columns set the width, 2 * margin + 464, since the input side
    // is narrower.
    const int width = kLeft * 2 + kOutputs * kCell;
    const int height = outputTop + kHeaderH + kOutputs * kRowPitch + LDialogLook::kFooterHeight;
    setFixedSize(width, height);

    auto* footer = new LDialogFooter(this);
    footer->setGeometry(0, height - LDialogLook::kFooterHeight, width, LDialogLook::kFooterHeight);
    bnSet = LDialogLook::NewButton(this, QStringLiteral("bnSet"), QStringLiteral("Set"));
    bnExit = LDialogLook::NewButton(this, QStringLiteral("bnExit"), QStringLiteral("Exit"));
    LDialogLook::PlaceFooterButtons(this, {bnSet, bnExit});
    bnSet->OnClick = [this](LBitmapButton* sender) { bnSetClick(sender); };
    bnExit->OnClick = [this](LBitmapButton* sender) { bnExitClick(sender); };
    SetDialogButtons(bnSet, bnExit);

    OnCreate = [this](LForm* sender) { FormCreate(sender); };
    OnShow = [this](LForm* sender) { FormShow(sender); };
    OnClose = [this](LForm* sender, LCloseAction& action) { FormClose(sender, action); };
}

void TfmLinkSel::BuildSide(Side& side, bool inputs, int top)
{
    // A side has one column per row, so the header loop runs over side.rows; column c's header
    // carries the caption of the side's channel c.
    for (int column = 0; column < side.rows; ++column) {
        auto* header = new LLabel(RowName(inputs, column), this);
        header->setObjectName(QStringLiteral("lbLink%1Col%2").arg(inputs ? QStringLiteral("In") : QStringLiteral("Out")).arg(column));
        header->setAlignment(Qt::AlignCenter);
        header->setGeometry(kLeft + column * kCell, top, kButtonW, kHeaderH);
        headers_.push_back(header);
    }
    // Every row is its own exclusive group; the group indexes of the two
    // sides never meet.
    const int groupBase = inputs ? 1 : 1 + kInputs;
    side.buttons.assign(side.rows, {});
    for (int row = 0; row < side.rows; ++row) {
        // Row r gets r + 1 buttons, columns 0..r, so a channel can only follow a master at or
        // before its own position; the tag stores the column.
        for (int column = 0; column <= row; ++column) {
            auto* b = new LBitmapButton(RowName(inputs, row), this);
            b->setObjectName(ButtonName(inputs, row, column));
            b->SetGroupIndex(groupBase + row);
            b->SetAllowAllUp(false);
            b->SetDownColor(LTheme::kAccent);
            LSetTag(b, column);
            b->setGeometry(kLeft + column * kCell, top + kHeaderH + row * kRowPitch, kButtonW, kButtonH);
            // Row 0 has only its own button and can never change master, so it gets no handler.
            if (row > 0)
                b->OnClick = [this, &side, row](LBitmapButton* sender) { RowClick(side, row, sender); };
            side.buttons[row].push_back(b);
        }
        // Every row starts on its own column, that is, unlinked.
        side.buttons[row][row]->SetDown(true);
    }
}

LBitmapButton* TfmLinkSel::InputButton(int row, int column) const
{
    // Outside the triangle there is no button, so the lookup returns null instead of indexing the
    // vectors.
    if (row < 0 || row >= kInputs || column < 0 || column > row)
        return nullptr;
    return inputs_.buttons[row][column];
}

LBitmapButton* TfmLinkSel::OutputButton(int row, int column) const
{
    if (row < 0 || row >= kOutputs || column < 0 || column > row)
        return nullptr;
    return outputs_.buttons[row][column];
}

void TfmLinkSel::FormCreate(LForm*)
{
    // Every button looks like rzbALinkInA at rest.
    const LButtonImages look = inputs_.buttons[0][0]->Images();
    for (Side* side : {&inputs_, &outputs_})
        for (auto& row : side->buttons)
            for (LBitmapButton* b : row) {
                LButtonImages images = b->Images();
                images.up = look.up;
                b->SetImages(images);
            }
}

void TfmLinkSel::FormShow(LForm*)
{
    setWindowTitle(main_.LookupText(QStringLiteral("SID_LINK_TITLE")));
    bnSet->setText(main_.LookupText(QStringLiteral("SID_SET")));
    bnExit->setText(main_.LookupText(QStringLiteral("SID_EXIT")));
    // The change flag and the close flag are reset on each showing, so Exit only restores the
    // masks after edits made in this showing.
    changed = false;
    closingByButton_ = false;
}

void TfmLinkSel::RowClick(Side& side, int row, LBitmapButton* sender)
{
    changed = true;
    // Only rows after this one can follow it, so the last row needs no follow-up.
    const int last = side.rows - 1;
    if (row == last)
        return;
    const int tag = LTag(sender);
    // The tag is the clicked column. A tag equal to the row means the row is its own master again.
    if (tag == row) {
        // Later rows may follow this row again.
        for (int later = row + 1; later <= last; ++later)
            side.buttons[later][row]->setEnabled(true);
        return;
    }
    // This row follows another master: nobody may follow it.
    for (int later = row + 1; later <= last; ++later) {
        LBitmapButton* b = side.buttons[later][row];
        b->setEnabled(false);
        if (b->Down()) {
            LBitmapButton* own = side.buttons[later][later];
            own->SetDown(true);
            RowClick(side, later, own);
        }
    }
}

void TfmLinkSel::ShowLinkMask(int channel, std::uint16_t mask)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    Side& side = channel < kInputs ? inputs_ : outputs_;
    // Channel 5 falls on the output side with column 1. Rows 1..7 are checked against mask bits
    // 1..7, and bits below the column are ignored.
    const int column = channel - side.firstChannel;
    for (int row = column; row < side.rows; ++row) {
        if (!(mask & (1u << row)))
            continue;
        LBitmapButton* b = side.buttons[row][column];
        b->SetDown(true);
        // Row 0 has no handler, so it is skipped here as in BuildSide.
        if (row > 0)
            RowClick(side, row, b);
    }
}

void TfmLinkSel::ShowModelLinkMasks()
{
    for (int c = 0; c < kChannelCount; ++c)
        ShowLinkMask(c, main_.Model().GetLinkMask(c));
}

void TfmLinkSel::bnSetClick(LBitmapButton*)
{
    bool any = false;
    for (Side* side : {&inputs_, &outputs_}) {
        // Each column is one master channel. Its mask gets bit r for every row r whose button in
        // that column is down, including the master's own row.
        for (int master = 0; master < side->rows; ++master) {
            const int i = side->firstChannel + master;
            const std::uint16_t old = main_.Model().GetLinkMask(i);
            std::uint16_t mask = 0;
            for (int row = master; row < side->rows; ++row) {
                if (!side->buttons[row][master]->Down())
                    continue;
                mask |= static_cast<std::uint16_t>(1u << row);
                // Only a row that newly joins the master triggers a copy. The master's own new bit
                // counts as a change but copies nothing. Example: master output 0 (channel 4), old
                // 0b001, rows 0 and 2 down, gives mask 0b101 and CopyChannel(4, 6, false).
                if (!(old & (1u << row))) {
                    if (row != master)
                        main_.CopyChannel(i, side->firstChannel + row, false);
                    any = true;
                }
            }
            // All copies for this master are issued before its new mask is stored.
            if (mask != old) {
                main_.SetLinkMask(i, mask);
                any = true;
            }
        }
    }
    // One resync at the end covers every copy and mask stored above, and it runs only if something
    // changed.
    if (any)
        main_.ResyncAfterLinkChange();
    CloseByButton();
}

void TfmLinkSel::bnExitClick(LBitmapButton*)
{
    // Without changes the grid already matches the model, so nothing is rewritten.
    if (changed)
        ShowModelLinkMasks();
    CloseByButton();
}

void TfmLinkSel::CloseByButton()
{
    // The flag is held only around Close, so FormClose can tell a button close from the window
    // frame's close box.
    closingByButton_ = true;
    Close();
    closingByButton_ = false;
}

void TfmLinkSel::FormClose(LForm*, LCloseAction&)
{
    // The window frame's close box discards the unsaved choices, as Exit
    // does.
    if (!closingByButton_ && changed)
        ShowModelLinkMasks();
}
