// The controls of the strips and the block diagram, kept by channel index
// so that the handlers reach them without a search. Each also carries its
// composed name (base name plus InA..InD or Out1..Out8), by which the other
// parts of the main window find it.
#pragma once

#include "channel_caption.h"

#include "main_window.h"

#include <QLabel>
#include <QString>

#include <array>

class LEdit;
class LLevelBar;
class LPicture;
class LSignalLamp;
class LDiagramCanvas;
class LTrackBar;

struct TfmMain::StripParts {
    template <class T>
    using PerChannel = std::array<T*, kChannelCount>;

    PerChannel<LPicture> picture{};       // imGainIn X / imGainOut n
    PerChannel<LTrackBar> fader{};        // isGain...
    PerChannel<LEdit> gainEdit{};         // edGain...
    PerChannel<LBitmapButton> phase{};    // rzbPhase...
    PerChannel<QLabel> phaseLabel{};      // lbShowPhase...
    PerChannel<LBitmapButton> mute{};     // rzbMute...
    PerChannel<LLevelBar> level{};        // pbLevel...
    PerChannel<LLevelBar> limit{};        // pbLimitOut n (outputs only)
    PerChannel<LLabel> nameLabel{};       // lbMatrixChName...
    // rzbMatrixSelIn X Out n, outputs only, by input.
    std::array<std::array<LBitmapButton*, kInputCount>, kChannelCount> route{};

    // The normal and lit strip pictures (hidden holders).
    LPicture* imGainInLight = nullptr;
    LPicture* imGainInOrg = nullptr;
    LPicture* imGainOutLight = nullptr;
    LPicture* imGainOutOrg = nullptr;

    LDiagramCanvas* canvas = nullptr;
    QLabel* lbInSource = nullptr;
    LSignalLamp* ledInSource = nullptr;
};
