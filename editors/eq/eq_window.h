// The EQ and crossover window of one channel: its parametric EQ bands, its
// high-pass and low-pass crossover filters and its channel EQ bypass, with
// the response of all of them drawn on a graph that is also an editor.
//
// One design serves every channel; what differs between the output and the
// input windows is held in LEqWindowKind.
//
// The road of an edit: a band control writes the hidden band store
// (peqPeq); the store's change event (peqPeqChange) applies the Q rule,
// redraws the band and the total, writes the band into the model, which
// sends it, and marks the stale windows of the link group. A drag on the
// graph writes the store and the model itself on every move. Crossover
// controls go straight to the model's setters, which send. Values that a
// handler does not change are taken from the model.
//
// busy is set while the window moves its own controls (the refresh, an
// up-down step): the change event then redraws without writing or sending.
//
// The controls, the graph and the curves are built the first time the
// window is shown or one of its controls is looked up; a refresh or a
// language change that comes before then is applied when they are built.
#pragma once

#include "drag_state.h"
#include "form.h"

#include <QString>

#include <memory>
#include <vector>

class LBitmapButton;
class LComboBox;
struct LCrossoverParams;
class LEdit;
class LLabel;
class LMyFFTDrawPhase;
class LRadioButton;
class LTimer;
class LUnitControl;
class LUpDown;
class Plot;
class QFrame;
class TMyPEQAllpass;
class TfmMainEditors;
enum class LUpDownDirection;

// What tells the members of the family apart.
struct LEqWindowKind {
    int channel = 4;            // 0..3 inputs A..D, 4..11 outputs 1..8
    int bands = 7;              // PEQ bands of the channel
    int bandButtons = 7;        // hidden band buttons rzbEq1.. (some may be unused)
    QString formName;           // the window's name, "fmPeqOut1"
    QString formCaption;        // the caption until texts are put
    QString captionKey;         // text key of the caption
    QString captionSuffix;      // after the caption text, " : Out1"
    int clientHeight = 520;
    bool textsOnShow = false;   // puts the language's texts every time it is shown
    bool totalByChannel = true; // the total curve's colour follows the channel (else colour 0)
    bool hoverDpiScale = true;  // the hover test is scaled at 96 pixels per inch
    double dragLowestHz = 19.6; // a drag left of the grid hands this frequency on
    bool handleDragBlackText = true; // a handle drag puts its frequency field back to the normal text colour
    bool secondQPass = false;   // a type change runs the Q rule once more against the model
    bool crossoverTextsOnReload = false; // the refresh shows both crossovers' texts before band 1's

    bool IsInput() const { return channel < 4; }
    int SideBit() const { return IsInput() ? channel : channel - 4; }
};

class LEqWindow : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 759;
    static constexpr int kMaxBands = 7;
    static constexpr int kHighPassPoint = 10;
    static constexpr int kLowPassPoint = 11;

    LEqWindow(TfmMainEditors& main, LEqWindowKind kind);
    ~LEqWindow() override;

    const LEqWindowKind& Kind() const { return kind_; }

    // ---- Controls (null until built; Build() builds them) -------------------
    QFrame* rzgFft = nullptr;
    LMyFFTDrawPhase* fftDraw = nullptr;
    LRadioButton* rbShowGain = nullptr;
    LRadioButton* rbShowPhase = nullptr;
    LBitmapButton* vrbEqShowAll = nullptr;
    LLabel* lbFftParamIn = nullptr;
    LEdit* edFocus = nullptr;
    LBitmapButton* vrbEqBypass = nullptr;
    LBitmapButton* vrbEqReset = nullptr;
    LLabel* lbHeadProcessor = nullptr;
    LLabel* lbPeqBand = nullptr;
    LComboBox* cbPeqBand = nullptr;
    LLabel* lbPeqFrequency = nullptr;
    LEdit* edPeqFrequency = nullptr;
    LUpDown* udPeqFrequency = nullptr;
    LLabel* lbPeqGain = nullptr;
    LEdit* edPeqGain = nullptr;
    LUpDown* udPeqGain = nullptr;
    LLabel* lbPeqQ = nullptr;
    LEdit* edPeqQ = nullptr;
    LUpDown* udPeqQ = nullptr;
    LLabel* lbPeqType = nullptr;
    LComboBox* cbPeqType = nullptr;
    LBitmapButton* rzbBypass = nullptr;
    LLabel* lbXoverLower = nullptr;
    LLabel* lbLowFrequency = nullptr;
    LEdit* edLowFrequency = nullptr;
    LUpDown* udLowFrequency = nullptr;
    LLabel* lbLowType = nullptr;
    LComboBox* cbLowType = nullptr;
    LLabel* lbXoverUpper = nullptr;
    LLabel* lbUpFrequency = nullptr;
    LEdit* edUpFrequency = nullptr;
    LUpDown* udUpFrequency = nullptr;
    LLabel* lbUpType = nullptr;
    LComboBox* cbUpType = nullptr;
    TMyPEQAllpass* peqPeq = nullptr;
    LTimer* tmMouseEqCurve = nullptr;
    LTimer* tmHpLpCurve = nullptr;

    // ---- Fields ---------------------------------------------------------------
    std::unique_ptr<Plot> plot;
    // 0.. a band, 10 the high-pass point, 11 the low-pass point, -1 none. A
    // drag ends with the release, the next press, a move without the left
    // button, or whenever the graph can no longer see the release (drag_).
    int dragPoint = -1;
    // Band snapshot that tmMouseEqCurve draws.
    double curveGain = 0.0;
    int curveType = 0;
    int curveBand = 0;
    float curveQ = 0.0f;
    float curveFreq = 0.0f;
    int curveBypass = 0;
    // Crossover snapshot that tmHpLpCurve draws (its own frequency: a band
    // redraw scheduled in between must not move the crossover).
    int hpLpSelect = 0; // 1 high-pass, 0 low-pass
    int hpLpType = 0;
    float hpLpFreq = 0.0f;
    int channel = 0;
    int busy = 0;
    int needsRefresh = 0; // set by the main window's stale marks

    // Builds the controls now (it happens by itself when first needed).
    void Build() { EnsureBuilt(); }

    // ---- Life cycle -----------------------------------------------------------
    void FormCreate();
    void FormActivate();
    void FormShow();
    void ChangeLanguage();
    void RefreshFromModel(LUnitControl& model);

    // ---- Band selection and display -------------------------------------------
    void ShowFreqGain(int freqIndex, int gainCode);
    void ShowBandParam(int band, int freqIndex, int gainCode, int qIndex, int type, bool bypass);
    void rzbEq1Click(QObject* sender);
    void cbPeqBandChange();

    // ---- Band editing -----------------------------------------------------------
    void peqPeqChange(QObject* sender);
    void cbPeqTypeChange();
    void rzbBypassClick();
    void udPeqFrequencyChangingEx(bool& allowChange, LUpDownDirection direction);
    void udPeqGainChangingEx(bool& allowChange, LUpDownDirection direction);
    void udPeqQChangingEx(bool& allowChange, LUpDownDirection direction);

    // ---- Band curves --------------------------------------------------------------
    void UpdateEqCurves();
    void ScheduleEqCurve();
    void tmMouseEqCurveTimer();

    // ---- Typed values ---------------------------------------------------------------
    void edPeqFrequencyEntry();
    void edPeqGainEntry();
    void edPeqQEntry();
    void edLowFrequencyEntry();
    void edUpFrequencyEntry();

    // ---- Graph ------------------------------------------------------------------------
    void fftDrawMouseDown(Qt::MouseButton button, int x, int y);
    void fftDrawMouseMove(int x, int y);
    void fftDrawMouseUp();
    void edFocusKeyDown(int key);

    // ---- Crossover ----------------------------------------------------------------------
    void CalcHpLpCurve(bool highPass, int typeIndex, double frequency, int baseSection);
    void UpdateHpCurve();
    void UpdateLpCurve();
    void tmHpLpCurveTimer();
    void udLowFrequencyChangingEx(bool& allowChange, LUpDownDirection direction);
    void udUpFrequencyChangingEx(bool& allowChange, LUpDownDirection direction);
    void cbLowTypeChange();
    void cbUpTypeChange();

    // ---- Views, bypass and reset ------------------------------------------------------------
    void rbShowGainClick(QObject* sender);
    void rbShowPhaseClick(QObject* sender);
    void vrbEqShowAllClick();
    void vrbEqBypassClick();
    void vrbEqResetClick();
    void ResetEq();

    // The hover scale of the graph (1.5 at 96 pixels per inch).
    double HoverScale() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class BandField { Frequency, Gain, Q };
    enum class Side { HighPass, LowPass };

    void BuildControls();
    void BuildGraph();
    void BuildBandEditor();
    void BuildCrossover(Side side);
    LLabel* AddLabel(const QString& text, int x, int y, int w, int h, bool centred);

    LUnitControl& Model() const;
    void MarkLinked();
    int BandOf(int band) const; // limited to the window's bands
    int SelectedBand() const;
    void StepBand(BandField field, LUpDown* upDown, LUpDownDirection direction);
    // The Q rule after a change of the band's type from lastType to type.
    void ApplyQRule(int band, double q, int type, int lastType);
    LEdit* BandEdit(BandField field) const;
    // The field shows the band's value as the band store holds it.
    void ShowStoredValue(BandField field, int band);
    void BandEntry(BandField field);
    // The model's setter of the side (which sends) and the stale marks.
    void SendCrossover(Side side, const LCrossoverParams& c);
    // The crossover snapshot and its one-shot redraw.
    void ScheduleCrossoverCurve(Side side, float hz, int type);
    void CrossoverEntry(Side side);
    void CrossoverStep(Side side, LUpDownDirection direction);
    void CrossoverTypeChange(Side side);
    void DrawCrossoverNow(Side side, int type, double hz);
    void DragCrossover(Side side, double hz);
    void DragBand(int band, double hz, double db);
    void SwitchView(QObject* sender, bool phase);
    void ShowBypassText(bool bypassed);
    bool HitTest(int slot, double column, double level, double scale) const;
    int TotalColour() const;
    LEdit* CrossoverEdit(Side side) const;
    LComboBox* CrossoverCombo(Side side) const;

    TfmMainEditors& main_;
    std::vector<LBitmapButton*> rzbEq_; // the hidden band buttons rzbEq1..
    LEqWindowKind kind_;
    bool refreshPending_ = false;
    bool reloading_ = false; // RefreshFromModel is loading the bands into the store
    bool languagePending_ = false;
    int lastMoveX_ = 0;
    int lastMoveY_ = 0;
    LDragState drag_{[this] { dragPoint = -1; }};
};
