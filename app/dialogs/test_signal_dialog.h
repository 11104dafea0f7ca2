// The test-signal dialog: the processor plays its analog inputs, pink noise,
// white noise or a sine wave at one of 31 third-octave frequencies. Each
// choice sends the source and the frequency index at once, stores them in
// the model and updates the main window's display. Every refresh from the
// model brings the buttons in step (RefreshFromModel).
#pragma once

#include "form.h"

class LBitmapButton;
class LComboBox;
class LRadioButton;
class QGroupBox;
class TfmMainChannels;

class TfmTest : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 270;

    explicit TfmTest(TfmMainChannels& main);

    QGroupBox* gbSource = nullptr;
    LRadioButton* rbAnalogIn = nullptr;   // Tag 0, chosen at first
    LRadioButton* rbPinkNoise = nullptr;  // Tag 1
    LRadioButton* rbWhiteNoise = nullptr; // Tag 2
    LRadioButton* rbSineWave = nullptr;   // Tag 3
    // "20Hz" .. "20KHz": the position is the sine frequency index.
    LComboBox* cbSineFreq = nullptr;
    LBitmapButton* bnExit = nullptr;

    // The captions; the buttons are not reloaded here.
    void FormShow(LForm* sender);
    // All four radio buttons: the source is the sender's Tag.
    void rbAnalogInClick(LRadioButton* sender);
    // A frequency picked from the list: the sine wave at that frequency.
    void cbSineFreqSelect(LComboBox* sender);
    void bnExitClick(LBitmapButton* sender);

    // The model's source (and, for the sine wave, its frequency) on the
    // buttons and the list; sends nothing. A frequency index that the list
    // does not hold leaves the list without a choice.
    void RefreshFromModel();

private:
    // The list's choice as the index to send. With no choice (the model's
    // index was beyond the list) the first frequency is chosen, so that
    // the index sent is always one the list shows.
    int ChosenFrequency();
    void Choose(int source, int frequency);

    TfmMainChannels& main_;
    // Set while the dialog follows the model: its handlers then do nothing.
    bool loading_ = false;
};
