// The link selection dialog: one row of exclusive buttons per channel, one
// column per possible master of its side. Set turns the grid into link masks
// (copying each master onto its new members), Exit throws unsaved choices
// away. While closed it follows the model through ShowLinkMask.
#pragma once

#include "form.h"

#include <array>
#include <cstdint>
#include <vector>

class LBitmapButton;
class LLabel;
class TfmMainLinks;

class TfmLinkSel : public LForm {
    Q_OBJECT
public:
    static constexpr int kInputs = 4;
    static constexpr int kOutputs = 8;

    explicit TfmLinkSel(TfmMainLinks& main);

    // The button of row `row` in column `column` of a side (positions within
    // the side, column <= row); null outside the grid.
    LBitmapButton* InputButton(int row, int column) const;
    LBitmapButton* OutputButton(int row, int column) const;

    LBitmapButton* bnSet = nullptr;
    LBitmapButton* bnExit = nullptr;
    // The user changed a row since the dialog was last shown.
    bool changed = false;

    // Puts down, in the channel's column, the button of every row from the
    // channel's own row to the side's last whose bit is set in `mask`, and
    // runs each one's row handler. Channel 0..11; anything else does nothing.
    void ShowLinkMask(int channel, std::uint16_t mask);
    // ShowLinkMask for every channel 0..11 with the model's masks.
    void ShowModelLinkMasks();

    void FormCreate(LForm* sender);
    void FormShow(LForm* sender);
    void FormClose(LForm* sender, LCloseAction& action);
    void bnSetClick(LBitmapButton* sender);
    void bnExitClick(LBitmapButton* sender);

private:
    struct Side {
        int firstChannel;
        int rows;
        // buttons[row][column], column <= row.
        std::vector<std::vector<LBitmapButton*>> buttons;
    };

    void BuildSide(Side& side, bool inputs, int top);
    // The handler of every button of a row (rows after the first).
    void RowClick(Side& side, int row, LBitmapButton* sender);
    void CloseByButton();

    TfmMainLinks& main_;
    Side inputs_{0, kInputs, {}};
    Side outputs_{kInputs, kOutputs, {}};
    std::vector<LLabel*> headers_;
    bool closingByButton_ = false;
};
