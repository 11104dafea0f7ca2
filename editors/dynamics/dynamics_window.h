// What the noise-gate and the compressor/limiter windows share: a channel's
// dynamics parameters, each held by a slider (the threshold's shown, the
// others hidden behind an entry field and an up-down), a transfer-curve
// plot, a level meter, and the road of a value: the slider's change handler
// hands the position to the main window (SetGateParam / SetCompParam,
// which write the link group and send) and marks the group's windows stale.
//
// The parameters are rows of a table that the gate and compressor windows
// give; the handlers of the fields, up-downs and sliders are written once
// here for every row.
#pragma once

#include "form.h"

#include <QString>

#include <vector>

class LEdit;
class LLabel;
class LLevelBar;
class LTrackBar;
class LUnitControl;
class LUpDown;
class LXYPlot;
class QFrame;
class TfmMainEditors;
enum class LUpDownDirection;

// One parameter of a window.
struct LDynamicsParam {
    enum class Field {
        Threshold, // "%+1.1fdB" of position / 2; the shown slider
        Time,      // position + 1 ms
        Knee,      // position dB
        Ratio,     // the ratio table's text
    };
    QString name;    // "Attack": edGateAttack, isGateAttack, udGateAttack, lbGateAttack
    QString textKey; // caption key, "SID_COMP_ATTACK"
    QString unit;    // unit label, "ms"
    Field field = Field::Time;
    int number = 0; // parameter number of SetGateParam / SetCompParam
    int min = 0;
    int max = 0;
    int initial = 0;
    bool numbersOnly = false; // the field refuses typed characters but digits
    int row = 0;              // row in the parameter group (the threshold has none)
};

// What tells the members of a family apart, and the family's own parts.
struct LDynamicsKind {
    int channel = 0;
    QString prefix;        // "Gate" or "Comp": the controls' names
    QString formName;      // "fmGateInA"
    QString formCaption;   // until texts are put, "Noise Gate : InA"
    QString captionKey;    // "SID_GATE"
    QString captionSuffix; // " : InA"
    std::vector<LDynamicsParam> params; // in the order a refresh loads them
    // The level meter: colour bands and whether the limit bar and the third
    // (undriven) bar stand beside it.
    int lowBand = 71;
    int middleBand = 28;
    bool cyanMiddle = false; // the middle band lit like the low one
    bool limitBars = false;
    // The threshold slider redraws the curve before it sends (the gate) or
    // after (the compressor).
    bool curveBeforeSend = false;
};

class LDynamicsWindow : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 624;
    static constexpr int kHeight = 445;

    const LDynamicsKind& Kind() const { return kind_; }

    // Controls, by parameter in the order of the kind's table.
    struct Controls {
        LTrackBar* slider = nullptr;
        LEdit* edit = nullptr;
        LUpDown* upDown = nullptr; // none for the threshold
        LLabel* caption = nullptr;
        LLabel* unit = nullptr;
    };
    const std::vector<Controls>& ParamControls() const { return controls_; }
    LTrackBar* Slider(int param) const;
    LEdit* Edit(int param) const;
    LUpDown* UpDown(int param) const;

    LXYPlot* plot = nullptr;
    LLevelBar* pbLevel = nullptr;
    LLevelBar* pbLimit = nullptr;    // the compressor's limit meter (and an undriven bar on some gates)
    LLevelBar* pbLevelInA = nullptr; // an undriven bar of some members
    QFrame* rzgParams = nullptr;
    QFrame* rzgThreshold = nullptr;
    LLabel* lbInput = nullptr;
    LLabel* lbOutput = nullptr;
    LLabel* lbHeadProcessor = nullptr;

    int busy = 0;
    int channel = 0;
    int needsRefresh = 0; // set by the main window's stale marks

    // ---- Operations of the main window ---------------------------------------
    void ChangeLanguage();
    void RefreshFromModel(LUnitControl& model);
    virtual void SetLevelMeter(float db) = 0;
    virtual void DrawTransferCurve() = 0;

    // ---- Handlers -----------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormActivate();
    void SliderChange(int param, LTrackBar* sender);
    void UpDownChangingEx(int param, bool& allowChange, LUpDownDirection direction);
    void FieldEntry(int param);

protected:
    LDynamicsWindow(TfmMainEditors& main, LDynamicsKind kind);

    // The family's road to the model and the stale marks.
    virtual std::vector<int> StoredValues(const LUnitControl& model) const = 0;
    virtual void SetParam(int number, int value) = 0;
    virtual void MarkLinked() = 0;
    // The curve's points from FormCreate on.
    virtual void SeedCurve() = 0;

    // The row of a parameter's field by its kind; -1 when the kind has none.
    int ParamOf(LDynamicsParam::Field field) const;
    int SliderPosition(LDynamicsParam::Field field) const;
    // Replaces the plot channel's points.
    void PutPoints(int channel, const std::vector<std::pair<double, double>>& points);

    TfmMainEditors& main_;
    LDynamicsKind kind_;

    void PaintBackground(QPainter& painter, const QRect& area) override;

private:
    void Build();
    QString FieldText(int param, int position) const; // what an up-down or an entry leaves
    int Offset(int param) const;

    std::vector<Controls> controls_;
};
