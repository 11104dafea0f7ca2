// The routing matrix window ("Matrix"): for outputs 1 to 6 two buttons that
// route input A and input B to the output, a level bar and a limiter bar.
// It is created hidden at start and kept in step with the model and the
// meters; no control of the editor shows it.
#pragma once

#include "form.h"

#include <array>

class LBitmapButton;
class LLabel;
class LLevelBar;
class TfmMatrixMainServices;

class TfmMatrix : public LForm {
    Q_OBJECT
public:
    static constexpr int kOutputs = 6; // outputs 1..6 have controls here
    static constexpr int kFirstOutput = 4; // channel index of output 1
    static constexpr int kWidth = 556;
    static constexpr int kHeight = 330;

    explicit TfmMatrix(TfmMatrixMainServices& main);

    // Per output n (1..6) at index n - 1.
    std::array<LLabel*, kOutputs> lbGainOut{};
    std::array<LBitmapButton*, kOutputs> rzbAMatrixOut{};
    std::array<LBitmapButton*, kOutputs> rzbBMatrixOut{};
    std::array<LLevelBar*, kOutputs> pbLevelOut{};
    std::array<LLevelBar*, kOutputs> pbLimitOut{};

    // Every routing button takes the down picture of rzbAMatrixOut1.
    void FormCreate(LForm* sender);
    // The A and B buttons from the routing masks of outputs 1..6.
    void RefreshFromModel();
    // Channel index 4..9 has a bar; any other channel changes nothing.
    void SetLevelMeter(int channel, float db);
    void SetLimitMeter(int channel, float value);

    // The click handlers, one per output, bound to its A and B buttons.
    void rzbAMatrixOut1Click(LBitmapButton* sender);
    void rzbAMatrixOut2Click(LBitmapButton* sender);
    void rzbAMatrixOut3Click(LBitmapButton* sender);
    void rzbAMatrixOut4Click(LBitmapButton* sender);
    void rzbAMatrixOut5Click(LBitmapButton* sender);
    void rzbAMatrixOut6Click(LBitmapButton* sender);

    // The bar position of a level in dB (output meters): 0 below -54 dB, 100
    // above -2 dB, else trunc((level + 54) / 52 * 100) in single precision.
    static int LevelPosition(float db);

private:
    void RoutingClick(int output, LBitmapButton* sender);
    void BuildOutput(int index);
    void PaintBackground(QPainter& painter, const QRect& area) override;

    TfmMatrixMainServices& main_;
};
