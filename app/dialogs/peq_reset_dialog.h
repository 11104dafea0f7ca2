// The confirmation of an EQ reset. Each EQ window stores its channel index
// (SetChannel) and shows the dialog modally; OK resets that channel's EQ.
#pragma once

#include "message_form.h"

class LBitmapButton;
class LLabel;
class TfmMainServices;

class TfmPeqRst : public LMessageForm {
    Q_OBJECT
public:
    explicit TfmPeqRst(TfmMainServices& main);

    LLabel* lbReset = nullptr;
    LBitmapButton* btnOK = nullptr;
    LBitmapButton* btnCancel = nullptr;

    // The channel (0..11) whose EQ the next OK resets; kept until the next
    // call. Any other value resets nothing.
    void SetChannel(int channel) { channel_ = channel; }
    int Channel() const { return channel_; }

    void FormShow(LForm* sender);
    void btnOKClick(LBitmapButton* sender);
    void btnExitClick(LBitmapButton* sender);

private:
    TfmMainServices& main_;
    int channel_ = -1; // no EQ window has asked yet
};
