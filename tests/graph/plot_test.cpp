// Plot: its sections, the total and its phase folding, and what it hands to
// the response graph.
#include "plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Records every call in order.
class RecordingGraph : public LResponseGraph {
public:
    // One recorded call: its name, its numeric arguments as doubles, its colour if any, and a copy
    // of any curve passed.
    struct Call {
        std::string what;
        std::vector<double> args;
        LRgb colour{};
        std::vector<double> curve;
    };
    // Holds every call in the order made; tests clear it between steps.
    std::vector<Call> calls;

    void DrawBlock(double y, double x, LRgb colour, int n, bool hidden, int kind) override
    {
        calls.push_back({"DrawBlock", {y, x, double(n), double(hidden), double(kind)}, colour, {}});
    }
    void SetBlockParameter(int n, double freq, double gain, double q, int type) override
    {
        calls.push_back({"SetBlockParameter", {double(n), freq, gain, q, double(type)}, {}, {}});
    }
    bool FFTDraw(const double* y, int count, int id, LRgb colour, int style) override
    {
        // Copies count values from y, so the record keeps the curve as drawn even if the plot's
        // buffer changes later.
        calls.push_back({"FFTDraw", {double(count), double(id), double(style)}, colour, {y, y + count}});
        return false;
    }
    void DrawParam(int displayType, double gain, double x, float freq, double q, LRgb colour) override
    {
        calls.push_back({"DrawParam", {double(displayType), gain, x, double(freq), q}, colour, {}});
    }
    void DrawCurveFill(int displayType, const double* curve, int count) override
    {
        calls.push_back({"DrawCurveFill", {double(displayType), double(count)}, {}, {curve, curve + count}});
    }
    void SetCurveDisplay(bool show) override { calls.push_back({"SetCurveDisplay", {double(show)}, {}, {}}); }
    void UpdateCurvePage() override { calls.push_back({"UpdateCurvePage", {}, {}, {}}); }

    // Returns the call names alone, for comparing call sequences.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const auto& c : calls)
            out.push_back(c.what);
        return out;
    }
};

// A new plot has 27 sections, each a 0 dB high shelf at 1000 Hz with Q 0.4, so every response is
// flat. Building the plot calls nothing on the graph.
TEST(Plot, NewPlotIsFlatAndDrawsAFlatTotal)
{
    RecordingGraph graph;
    Plot plot(&graph);
    EXPECT_EQ(plot.sectionCount, 27);
    EXPECT_FALSE(plot.GetPhaseMode());
    EXPECT_EQ(plot.graph, &graph);
    for (int n = 0; n < Plot::kSectionCount; ++n) {
        const LFilterSection& s = plot.Section(n);
        EXPECT_EQ(s.type, HighShelf) << n;
        EXPECT_EQ(s.freq, 1000.0) << n;
        EXPECT_EQ(s.q, 0.4) << n;
        EXPECT_EQ(s.gain, 0.0) << n;
        EXPECT_EQ(s.coeffA, 0.0f) << n;
        EXPECT_FALSE(s.phaseMode) << n;
    }
    EXPECT_TRUE(graph.calls.empty()); // construction draws nothing

    // In either mode the flat total is drawn by a single FFTDraw of 4096 values, all 0, with
    // arguments 12 and 0 and the first curve colour.
    for (bool phase : {false, true}) {
        graph.calls.clear();
        plot.SetPhaseMode(phase);
        for (int n = 0; n < Plot::kSectionCount; ++n)
            plot.Section(n).CalcResponse();
        plot.DrawTotalResponse(0);
        ASSERT_EQ(graph.Names(), std::vector<std::string>{"FFTDraw"});
        const auto& draw = graph.calls[0];
        EXPECT_EQ(draw.args, (std::vector<double>{4096, 12, 0}));
        EXPECT_EQ(draw.colour, CurveColors[0]);
        ASSERT_EQ(draw.curve.size(), 4096u);
        for (double v : draw.curve)
            ASSERT_EQ(v, 0.0);
    }
}

// The total is the sum of sections 0 to 11: the ten bands and the two crossover totals. The
// crossover stages and spare section 20, set here to a 12 dB peak, must not add to it.
TEST(Plot, TotalSumsBandsAndCrossoverTotalsOnly)
{
    Plot plot(nullptr);
    plot.SetBand(0, 0, 6.0, 1000.0, 1.0, false);
    plot.SetBand(6, 1, -4.0, 100.0, 0.71, false);
    plot.SetBand(9, 2, 3.0, 8000.0, 0.71, false);
    plot.SetCrossover(CrossoverSide::HighPass, 8, 50.0);
    plot.SetCrossover(CrossoverSide::LowPass, 10, 12000.0); // leaves the stages of its own design
    plot.Section(20).SetParam(12.0, 1000.0, 1.0, PeakingEq); // spare sections are not part of it
    // Recomputes the total from the sections as they stand. ASSERT_DOUBLE_EQ allows the few ulps
    // that a different summing order may give.
    plot.ComputeTotalResponse();
    for (int i = 0; i < kResponsePoints; i += 3) {
        double sum = 0;
        for (int n = 0; n <= 11; ++n)
            sum += plot.Section(n).response[static_cast<std::size_t>(i)];
        ASSERT_DOUBLE_EQ(plot.Section(Plot::kTotal).response[static_cast<std::size_t>(i)], sum) << i;
    }
}

// A phase total outside -18..18 is folded by whole turns; 18 and -18 themselves stay. For example,
// -51 + 36 = -15, -100 + 72 = -28, 60 - 72 = -12 and 18.5 - 36 = -17.5.
TEST(Plot, PhaseTotalFolding)
{
    struct Row {
        double sum;
        double folded;
    };
    const Row rows[] = {
        {-51, -15}, {-80, -8}, {-100, -28}, {51, 15}, {80, 8}, {100, 28}, {18, 18},
        {-18, -18}, {18.5, -17.5}, {-18.5, 17.5}, {0, 0}, {7, 7}, {60, -12},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Plot::FoldPhaseTotal(r.sum), r.folded) << r.sum;

    // Through the plot: each sum spread over the twelve sections that count,
    // with the stage sections holding values that must not count.
    Plot plot(nullptr);
    plot.SetPhaseMode(true);
    for (int n = 0; n < Plot::kSectionCount; ++n)
        plot.Section(n).response.fill(n >= Plot::kFirstStage ? 5.0 : 0.0);
    // Point k of each of the twelve counted sections carries a twelfth of row k's sum, so the
    // total at point k is that sum before folding.
    for (std::size_t k = 0; k < std::size(rows); ++k)
        for (int n = 0; n <= 11; ++n)
            plot.Section(n).response[k] = rows[k].sum / 12.0;
    plot.ComputeTotalResponse();
    for (std::size_t k = 0; k < std::size(rows); ++k)
        EXPECT_NEAR(plot.Section(Plot::kTotal).response[k], rows[k].folded, 1e-12) << rows[k].sum;

    // In magnitude mode nothing is folded.
    plot.SetPhaseMode(false);
    plot.ComputeTotalResponse();
    // Point 2 holds the sum -100, which magnitude mode leaves unfolded.
    EXPECT_NEAR(plot.Section(Plot::kTotal).response[2], -100.0, 1e-12);
}

// SetPhaseMode only sets the flag on every section. The stored dB values remain until the band is
// designed again, after which they come in phase units.
TEST(Plot, PhaseModeIsStoredEverywhereAndRecomputesNothing)
{
    Plot plot(nullptr);
    plot.SetBand(2, 0, 9.0, 400.0, 2.0, false);
    const auto magnitude = plot.Section(2).response;
    plot.SetPhaseMode(true);
    EXPECT_TRUE(plot.GetPhaseMode());
    for (int n = 0; n < Plot::kSectionCount; ++n)
        EXPECT_TRUE(plot.Section(n).phaseMode) << n;
    EXPECT_EQ(plot.Section(2).response, magnitude); // still in dB
    plot.SetBand(2, 0, 9.0, 400.0, 2.0, false);
    EXPECT_NE(plot.Section(2).response, magnitude);
    EXPECT_LT(std::fabs(plot.Section(2).response[2000]), 9.0); // phase units, within +-90 degrees
}

// PEQ types 0 to 6 map through PeqTypeToSectionType. -1 clamps to type 0, a peak, and 7 clamps to
// type 6, the second-order all-pass.
TEST(Plot, BandsMapPeqTypesAndBypass)
{
    Plot plot(nullptr);
    for (int peqType = 0; peqType < 7; ++peqType) {
        plot.SetBand(1, peqType, 5.0, 2000.0, 1.5, false);
        EXPECT_EQ(plot.Section(1).type, PeqTypeToSectionType[static_cast<std::size_t>(peqType)]) << peqType;
    }
    // Out-of-range PEQ types are clamped, never read past the table.
    plot.SetBand(1, -1, 5.0, 2000.0, 1.5, false);
    EXPECT_EQ(plot.Section(1).type, PeakingEq);
    plot.SetBand(1, 7, 5.0, 2000.0, 1.5, false);
    EXPECT_EQ(plot.Section(1).type, AllPass2);
    // A bypassed band is flat and keeps its frequency and Q.
    plot.SetBand(3, 0, 12.0, 3150.0, 4.0, true);
    EXPECT_EQ(plot.Section(3).type, Flat);
    EXPECT_EQ(plot.Section(3).gain, 0.0);
    EXPECT_EQ(plot.Section(3).freq, 3150.0);
    EXPECT_EQ(plot.Section(3).q, 4.0);
    for (double v : plot.Section(3).response)
        ASSERT_EQ(v, 0.0);
    // Band numbers stay within the band sections.
    plot.SetBand(12, 0, 4.0, 500.0, 1.0, false);
    // Band 12 clamps to band 9, the last band section, so section 12 keeps its gain of 0.
    EXPECT_EQ(plot.Section(9).gain, 4.0);
    EXPECT_EQ(plot.Section(12).gain, 0.0);
}

// The Q index clamps to 0..100: 0 gives 0.40, 10 gives 0.71, and 100 or more gives 128. PEQ types
// clamp the same way, and Section clamps its index to 0..26.
TEST(Plot, TableLookUpsAreClamped)
{
    EXPECT_EQ(QOfIndex(0), 0.40);
    EXPECT_EQ(QOfIndex(10), 0.71);
    EXPECT_EQ(QOfIndex(100), 128.0);
    EXPECT_EQ(QOfIndex(101), 128.0);
    EXPECT_EQ(QOfIndex(255), 128.0);
    EXPECT_EQ(QOfIndex(-1), 0.40);
    EXPECT_EQ(SectionTypeOfPeqType(3), LowPass2);
    EXPECT_EQ(SectionTypeOfPeqType(4), HighPass2);
    EXPECT_EQ(SectionTypeOfPeqType(-1), PeakingEq);
    EXPECT_EQ(SectionTypeOfPeqType(200), AllPass2);
    Plot plot(nullptr);
    EXPECT_EQ(&plot.Section(-5), plot.section[0].get());
    EXPECT_EQ(&plot.Section(27), plot.section[26].get());
}

// A block is one DrawBlock followed by one SetBlockParameter. Its x is the log-scale bin 4096
// log10(f) / log10(48000), about 1819.3 for the 120 Hz corner.
TEST(Plot, SectionBlockMarksTheSectionFrequency)
{
    RecordingGraph graph;
    Plot plot(&graph);
    plot.SetCrossover(CrossoverSide::HighPass, 8, 120.0);
    plot.DrawSectionBlock(Plot::kHighPassTotal, 0.0f, Plot::kMarkerHighPass);
    ASSERT_EQ(graph.Names(), (std::vector<std::string>{"DrawBlock", "SetBlockParameter"}));
    const double bin = 4096 * std::log10(120.0) / std::log10(48000.0);
    EXPECT_EQ(graph.calls[0].args[0], 0.0);           // y: the gain passed in
    EXPECT_NEAR(graph.calls[0].args[1], bin, 1e-9);    // x: bin of the corner
    EXPECT_EQ(graph.calls[0].args[2], 10.0);           // slot = section
    EXPECT_EQ(graph.calls[0].args[3], 0.0);            // not hidden
    EXPECT_EQ(graph.calls[0].args[4], 3.0);            // "HPF"
    EXPECT_EQ(graph.calls[0].colour, BlockColors[10]);
    EXPECT_EQ(graph.calls[1].args[0], 10.0);
    EXPECT_EQ(graph.calls[1].args[1], 120.0);

    // A band marker: height as passed, texts from the section's own values.
    graph.calls.clear();
    // A band at section 4 with the circle marker draws kind 1 in lime. SetBlockParameter gets the
    // section index, frequency, gain, Q and type.
    plot.SetBand(4, 0, 7.5, 2000.0, 3.2, false);
    plot.DrawSectionBlock(4, 2.0f, Plot::kMarkerCircle);
    ASSERT_EQ(graph.calls.size(), 2u);
    EXPECT_EQ(graph.calls[0].args[0], 2.0);
    EXPECT_EQ(graph.calls[0].args[4], 1.0);
    EXPECT_EQ(graph.calls[0].colour, colors::clLime);
    EXPECT_EQ(graph.calls[1].args, (std::vector<double>{4, 2000.0, 7.5, 3.2, PeakingEq}));

    // Indexes outside the sections are clamped, and a frequency of 0 still
    // gives a finite x.
    graph.calls.clear();
    // Index 40 clamps to the last section, 26, whose block colour is then used.
    plot.Section(26).freq = 0.0;
    plot.DrawSectionBlock(40, 0.0f, 0);
    ASSERT_EQ(graph.calls.size(), 2u);
    EXPECT_EQ(graph.calls[0].args[2], 26.0);
    EXPECT_TRUE(std::isfinite(graph.calls[0].args[1]));
    EXPECT_EQ(graph.calls[0].colour, BlockColors[26]);
}

// With show false, only SetCurveDisplay(false) is called. With show true, the section's values go
// to DrawParam, its whole response to DrawCurveFill, and then SetCurveDisplay(true) is called.
TEST(Plot, SectionParamShowsOrHides)
{
    RecordingGraph graph;
    Plot plot(&graph);
    plot.SetBand(0, 2, -5.0, 6300.0, 0.71, false);

    plot.DrawSectionParam(2, 0, -5.0f, 0.71f, false);
    EXPECT_EQ(graph.Names(), std::vector<std::string>{"SetCurveDisplay"});
    EXPECT_EQ(graph.calls[0].args[0], 0.0);

    graph.calls.clear();
    plot.DrawSectionParam(2, -3, -5.0f, 0.71f, true); // a negative index means section 0
    ASSERT_EQ(graph.Names(), (std::vector<std::string>{"DrawParam", "DrawCurveFill", "SetCurveDisplay"}));
    const auto& param = graph.calls[0];
    EXPECT_EQ(param.args[0], 2.0);
    EXPECT_EQ(param.args[1], -5.0);
    // x is the bin of the section's 6300 Hz; the frequency and Q reach DrawParam narrowed to
    // float.
    EXPECT_NEAR(param.args[2], 4096 * std::log10(6300.0) / std::log10(48000.0), 1e-9);
    EXPECT_EQ(param.args[3], double(6300.0f));
    EXPECT_EQ(param.args[4], double(0.71f));
    EXPECT_EQ(param.colour, colors::clYellow);
    const auto& fill = graph.calls[1];
    EXPECT_EQ(fill.args, (std::vector<double>{2, 4096}));
    // The fill is a copy of section 0's whole 4096-point response.
    EXPECT_TRUE(std::equal(fill.curve.begin(), fill.curve.end(), plot.Section(0).response.begin()));
    EXPECT_EQ(graph.calls[2].args[0], 1.0);
}

// The colour index clamps to 0..11: -1 draws with colour 0 and 12 with colour 11.
TEST(Plot, TotalColourIndexIsClamped)
{
    RecordingGraph graph;
    Plot plot(&graph);
    plot.DrawTotalResponse(5);
    plot.DrawTotalResponse(-1);
    plot.DrawTotalResponse(12);
    ASSERT_EQ(graph.calls.size(), 3u);
    EXPECT_EQ(graph.calls[0].colour, CurveColors[5]);
    EXPECT_EQ(graph.calls[1].colour, CurveColors[0]);
    EXPECT_EQ(graph.calls[2].colour, CurveColors[11]);
}

} // namespace
