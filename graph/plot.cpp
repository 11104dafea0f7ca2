/*
 * Keeps 27 filter sections whose per-point responses are summed into curves and handed to an
 * optional response graph. Band setters fill sections 0..9. SetCrossover fills a crossover total
 * (10 or 11), either directly or by summing the stage sections 13..17 into it.
 * ComputeTotalResponse then adds sections 0..11 into section 12. Draw calls must follow the
 * setters they depend on, because drawing recomputes nothing except section 12.
 */
#include "plot.h"

#include "response_kernels.h"

#include <algorithm>

namespace {

// Q handed to the crossover sections; their types do not use it.
constexpr double kCrossoverQ = 0.05;

} // namespace

Plot::Plot(LResponseGraph* g) : graph(g)
{
    // Every slot gets its own section here, so Section never dereferences an empty pointer.
    for (auto& s : section) {
        s = std::make_unique<LFilterSection>();
        s->coeffA = 0.0f;
        s->coeffB = 0.0f;
        s->phaseMode = false;
        s->SetParam(0.0, 1000.0, 0.4, HighShelf);
    }
}

void Plot::SetPhaseMode(bool phase)
{
    phaseMode = phase;
    for (auto& s : section)
        s->phaseMode = phase;
}

int Plot::ClampSectionIndex(int index)
{
    return std::clamp(index, 0, kSectionCount - 1);
}

LFilterSection& Plot::Section(int index)
{
    // Out-of-range indices are redirected, not rejected: -1 reaches section 0 and 30 reaches
    // section 26.
    return *section[static_cast<std::size_t>(ClampSectionIndex(index))];
}

const LFilterSection& Plot::Section(int index) const
{
    return *section[static_cast<std::size_t>(ClampSectionIndex(index))];
}

void Plot::SetBand(int band, int peqType, double gain, double freq, double q, bool bypassed)
{
    // The band is clamped to 0..9 first, so a bad band index lands on a band section, never on a
    // crossover total or stage.
    LFilterSection& s = Section(std::clamp(band, 0, kBandSections - 1));
    if (bypassed)
        s.SetParam(0.0, freq, q, Flat);
    else
        s.SetParam(gain, freq, q, SectionTypeOfPeqType(peqType));
}

void Plot::SetCrossover(CrossoverSide side, int crossoverType, double freq)
{
    // Both sides write the same stage sections 13..17, so a later call for the other side rewrites
    // them; only the totals 10 and 11 are kept per side.
    LFilterSection& total = Section(side == CrossoverSide::HighPass ? kHighPassTotal : kLowPassTotal);
    const LCrossoverDesign design = DesignCrossover(side, crossoverType);
    // A direct design leaves the stage sections as they were.
    if (design.direct) {
        total.SetParamWithCoeffs(0.0, freq, kCrossoverQ, design.total.type, design.total.a, design.total.b);
        return;
    }

    for (int k = 0; k < kStageCount; ++k) {
        const LCrossoverStage& st = design.stages[static_cast<std::size_t>(k)];
        Section(kFirstStage + k).SetParamWithCoeffs(0.0, freq, kCrossoverQ, st.type, st.a, st.b);
    }

    // The total keeps the corner (for its marker) and the first stage that
    // is not flat as its description; its response is the stage sum.
    const auto described = std::find_if(design.stages.begin(), design.stages.end(),
                                        [](const LCrossoverStage& st) { return st.type != Flat; });
    // If every stage is Flat, stage 0 describes the total.
    const LCrossoverStage& d = described != design.stages.end() ? *described : design.stages[0];
    total.gain = 0.0;
    total.freq = freq;
    total.q = kCrossoverQ;
    total.type = d.type;
    total.coeffA = d.a;
    total.coeffB = d.b;
    // Magnitudes are in dB and phases in units, so adding the stage responses point by point gives
    // the response of the stages in cascade.
    total.response = Section(kFirstStage).response;
    for (int k = 1; k < kStageCount; ++k)
        response_kernels::AddTo(total.response.data(), Section(kFirstStage + k).response.data(), kResponsePoints);
}

void Plot::DrawSectionBlock(int sectionIndex, float gain, int kind)
{
    const int n = ClampSectionIndex(sectionIndex);
    const LFilterSection& s = Section(n);
    if (graph == nullptr)
        return;
    graph->DrawBlock(gain, FrequencyToBin(s.freq), BlockColors[static_cast<std::size_t>(n)], n, false, kind);
    graph->SetBlockParameter(n, s.freq, s.gain, s.q, s.type);
}

double Plot::FoldPhaseTotal(double s)
{
    constexpr double half = kPhaseHalfRange;
    // Example: 50 becomes 14; 60 becomes 24 and then -12; 100 becomes 64 and then 28, which stays
    // beyond 18.
    if (s > half) {
        s -= 2 * half;
        if (s > half)
            s -= 2 * half;
    } else if (s < -half) {
        s += 2 * half;
        if (s < -half)
            s += 2 * half;
    }
    return s;
}

void Plot::ComputeTotalResponse()
{
    auto& out = Section(kTotal).response;
    out = Section(0).response;
    // Stages 13..17 are left out because their sums already sit in sections 10 and 11; section 12
    // itself is skipped.
    for (int n = 1; n <= kLowPassTotal; ++n)
        response_kernels::AddTo(out.data(), Section(n).response.data(), kResponsePoints);
    // Only a phase sum is folded; a dB sum is left as it is.
    if (phaseMode) {
        for (double& v : out)
            v = FoldPhaseTotal(v);
    }
}

void Plot::DrawTotalResponse(int colourIndex)
{
    ComputeTotalResponse();
    if (graph == nullptr)
        return;
    // Example: a colour index of 20 is clamped to 11, the last entry (clCream).
    const auto colour = CurveColors[static_cast<std::size_t>(std::clamp(colourIndex, 0, int(CurveColors.size()) - 1))];
    graph->FFTDraw(Section(kTotal).response.data(), kResponsePoints, kTotalPlotId, colour, 0);
}

void Plot::DrawSectionParam(int displayType, int sectionIndex, float gain, float q, bool show)
{
    if (graph == nullptr)
        return;
    if (!show) {
        graph->SetCurveDisplay(false);
        return;
    }
    const LFilterSection& s = Section(sectionIndex);
    // The position follows the section's frequency bin, while the gain and Q shown come from the
    // caller, not from the section.
    graph->DrawParam(displayType, gain, FrequencyToBin(s.freq), static_cast<float>(s.DesignFrequency()), q,
                     colors::clYellow);
    graph->DrawCurveFill(displayType, s.response.data(), kResponsePoints);
    graph->SetCurveDisplay(true);
}
