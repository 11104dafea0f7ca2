// The channel copy dialog: copies every setting of one input onto another
// input (and its link group), or of one output onto another output. It
// stays open for further copies until Exit; its lists keep their choices
// between showings.
#pragma once

#include "form.h"

class LBitmapButton;
class LComboBox;
class LLabel;
class QGroupBox;
class TfmMainLinks;

class TfmCopy : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 260;

    explicit TfmCopy(TfmMainLinks& main);

    QGroupBox* gbIn = nullptr;
    QGroupBox* gbOut = nullptr;
    // "InA".."InD" (InA and InB chosen at first).
    LComboBox* cbInSource = nullptr;
    LComboBox* cbInDestination = nullptr;
    // "Out1".."Out8" (Out1 and Out2 chosen at first).
    LComboBox* cbOutSource = nullptr;
    LComboBox* cbOutDestination = nullptr;
    LBitmapButton* bnInChCopy = nullptr;  // Tag 0
    LBitmapButton* bnOutChCopy = nullptr; // Tag 1
    LBitmapButton* bnExit = nullptr;

    void FormShow(LForm* sender);
    // Both copy buttons: Tag 0 copies between the inputs, Tag 1 between
    // the outputs; the main window does nothing for equal channels.
    void bnInChCopyClick(LBitmapButton* sender);
    void bnExitClick(LBitmapButton* sender);

private:
    void BuildRow(QGroupBox* group, LComboBox*& source, LComboBox*& destination, LBitmapButton*& copy, bool inputs);

    TfmMainLinks& main_;
};
