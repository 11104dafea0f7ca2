// The noise-gate windows of the inputs and the compressor/limiter windows of
// the outputs: one class for each family over the shared dynamics window,
// the members differing only in their settings.
#pragma once

#include "dynamics_window.h"

// The gate of input 0..3: threshold, attack, release and hold, the curve of
// a gate closing below the threshold, the input's level meter.
class LGateWindow : public LDynamicsWindow {
    Q_OBJECT
public:
    LGateWindow(TfmMainEditors& main, int input);

    static LDynamicsKind KindOf(int input);

    void SetLevelMeter(float db) override;
    void DrawTransferCurve() override;

protected:
    std::vector<int> StoredValues(const LUnitControl& model) const override;
    void SetParam(int number, int value) override;
    void MarkLinked() override;
    void SeedCurve() override;
};

// The compressor/limiter of output 1..8: threshold, ratio, knee, attack and
// release, the static curve with its knee, the output's level and limit
// meters.
class LCompWindow : public LDynamicsWindow {
    Q_OBJECT
public:
    LCompWindow(TfmMainEditors& main, int output);

    static LDynamicsKind KindOf(int output);

    void SetLevelMeter(float db) override;
    void SetLimitMeter(float value);
    void DrawTransferCurve() override;

    // The curve's four points for a threshold T and knee k (dB) at a ratio
    // index, as drawn: a knee that reaches past the plot's +20 dB input edge
    // ends there, on the knee's line.
    static std::vector<std::pair<double, double>> CurvePoints(float threshold, float knee, int ratioIndex);

protected:
    std::vector<int> StoredValues(const LUnitControl& model) const override;
    void SetParam(int number, int value) override;
    void MarkLinked() override;
    void SeedCurve() override;
};

using TfmGateInA = LGateWindow;
using TfmGateInB = LGateWindow;
using TfmGateInC = LGateWindow;
using TfmGateInD = LGateWindow;
using TfmCompOut1 = LCompWindow;
using TfmCompOut2 = LCompWindow;
using TfmCompOut3 = LCompWindow;
using TfmCompOut4 = LCompWindow;
using TfmCompOut5 = LCompWindow;
using TfmCompOut6 = LCompWindow;
using TfmCompOut7 = LCompWindow;
using TfmCompOut8 = LCompWindow;

extern TfmGateInA* fmGateInA;
extern TfmGateInB* fmGateInB;
extern TfmGateInC* fmGateInC;
extern TfmGateInD* fmGateInD;
extern TfmCompOut1* fmCompOut1;
extern TfmCompOut2* fmCompOut2;
extern TfmCompOut3* fmCompOut3;
extern TfmCompOut4* fmCompOut4;
extern TfmCompOut5* fmCompOut5;
extern TfmCompOut6* fmCompOut6;
extern TfmCompOut7* fmCompOut7;
extern TfmCompOut8* fmCompOut8;

// The gate window of input channel 0..3, the compressor window of output
// channel 4..11; null for any other channel or before it exists.
LGateWindow* GateWindowOf(int channel);
LCompWindow* CompWindowOf(int channel);
