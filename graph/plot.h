// The response engine of one EQ and crossover window: 27 filter sections,
// their total, and what it hands to the window's response graph.
#pragma once

#include "filter_response.h"

#include <array>
#include <memory>

// What Plot draws on. The window's response graph implements it; Plot does
// not own it and works without one (nullptr: nothing is drawn).
class LResponseGraph {
public:
    virtual ~LResponseGraph() = default;
    // Marker of slot n at (x bins, y), of the given kind (0 numbered square,
    // 1 numbered circle, 2 "LPF", 3 "HPF").
    virtual void DrawBlock(double y, double x, LRgb colour, int n, bool hidden, int kind) = 0;
    // The values the marker of slot n shows in its texts.
    virtual void SetBlockParameter(int n, double freq, double gain, double q, int type) = 0;
    // Curve with x = 0, 1, ..., count - 1; true when a curve of this id was
    // replaced.
    virtual bool FFTDraw(const double* y, int count, int id, LRgb colour, int style) = 0;
    // Parameter texts of the selected band or crossover point.
    virtual void DrawParam(int displayType, double gain, double x, float freq, double q, LRgb colour) = 0;
    // Band fill under a section's curve.
    virtual void DrawCurveFill(int displayType, const double* curve, int count) = 0;
    // Shows or hides the parameter texts and band fill.
    virtual void SetCurveDisplay(bool show) = 0;
    // Copies the plot area to the screen.
    virtual void UpdateCurvePage() = 0;
};

class Plot {
public:
    // Section roles.
    static constexpr int kSectionCount = 27;
    static constexpr int kBandSections = 10;   // 0..9: PEQ band n uses section n
    static constexpr int kHighPassTotal = 10;  // sum of the high-pass stages
    static constexpr int kLowPassTotal = 11;   // sum of the low-pass stages
    static constexpr int kTotal = 12;          // written by DrawTotalResponse
    static constexpr int kFirstStage = 13;     // 13..17: crossover stages
    static constexpr int kStageCount = 5;
    static constexpr int kTotalPlotId = 12;    // curve id of the total
    // Marker kinds.
    static constexpr int kMarkerSquare = 0;
    static constexpr int kMarkerCircle = 1;
    static constexpr int kMarkerLowPass = 2;
    static constexpr int kMarkerHighPass = 3;

    int sectionCount = kSectionCount;
    bool phaseMode = false;
    LResponseGraph* graph; // not owned
    std::array<std::unique_ptr<LFilterSection>, kSectionCount> section;

    // Every section starts as a 0 dB high shelf at 1000 Hz, Q 0.4: flat.
    explicit Plot(LResponseGraph* graph);
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;

    // Stores the mode in the plot and all its sections; recomputes nothing:
    // the caller recomputes every curve afterwards.
    void SetPhaseMode(bool phase);
    bool GetPhaseMode() const { return phaseMode; }

    // Section by index, clamped to 0..26.
    LFilterSection& Section(int index);
    const LFilterSection& Section(int index) const;

    // Sets band section n (clamped to 0..9) for a PEQ type index (clamped to
    // 0..6), or flat with the band's frequency and Q when bypassed.
    void SetBand(int band, int peqType, double gain, double freq, double q, bool bypassed);
    // Sets the crossover total (section 10 for the high-pass, 11 for the
    // low-pass) of a crossover type index (clamped to 0..20) at its corner
    // frequency: rows 0 and 1 design the total directly; the others fill the
    // stage sections 13..17 and add their responses into the total.
    void SetCrossover(CrossoverSide side, int crossoverType, double freq);

    // Marker of a section (index clamped to 0..26) at the height passed in
    // and the bin of its frequency; its texts use the section's own values.
    void DrawSectionBlock(int sectionIndex, float gain, int kind);
    // Computes section 12 (ComputeTotalResponse) and draws it as curve 12 in
    // CurveColors[colourIndex] (clamped to the table).
    void DrawTotalResponse(int colourIndex);
    // Section 12 = sum of sections 0..11, the phase sum folded into +-18.
    void ComputeTotalResponse();
    // Parameter texts and band fill of a section (index clamped to 0..26),
    // or, with show false, hides them.
    void DrawSectionParam(int displayType, int sectionIndex, float gain, float q, bool show);

    // Folds a phase total: beyond +-18 it is moved by 36 once, and once more
    // if still beyond; nothing further.
    static double FoldPhaseTotal(double s);

    static int ClampSectionIndex(int index);
};
