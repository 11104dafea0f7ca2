// Recomputing the curves of an EQ window: the grid-cached evaluation that
// the engine uses against the per-point evaluation (a power, two cosines and
// two sines per point on every call), which stays here as the yardstick.
// Prints the ratio of the two after the runs; run it with
// --benchmark_repetitions=N for the ratio of the medians on a busy machine.
#include "plot.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

struct Band {
    int peqType;
    double gain;
    double freq;
    double q;
};

// A busy output window: seven bands of different types, both crossovers with
// four-stage designs (one stage flat each) and the total.
constexpr Band kBands[7] = {
    {0, 4.5, 63.0, 2.0},   {1, -3.0, 120.0, 0.71}, {0, -6.0, 400.0, 4.0}, {0, 2.5, 1000.0, 1.0},
    {6, 0.0, 2500.0, 1.4}, {0, -8.0, 6300.0, 8.0}, {2, 3.5, 10000.0, 0.9},
};
constexpr int kHighPassType = 19; // BESSEL-48dB
constexpr int kLowPassType = 18;  // BUTTER-48dB
constexpr double kHighPassFreq = 45.0;
constexpr double kLowPassFreq = 16000.0;

void SetStoredOnly(LFilterSection& s, double gain, double freq, double q, int type, float a, float b)
{
    s.gain = gain;
    s.freq = freq;
    s.q = q;
    s.type = type;
    s.coeffA = a;
    s.coeffB = b;
}

// The same window steps with every section evaluated point by point.
void CrossoverPerPoint(Plot& plot, CrossoverSide side, int type, double freq)
{
    LFilterSection& total = plot.Section(side == CrossoverSide::HighPass ? Plot::kHighPassTotal : Plot::kLowPassTotal);
    const LCrossoverDesign d = DesignCrossover(side, type);
    for (int k = 0; k < Plot::kStageCount; ++k) {
        LFilterSection& s = plot.Section(Plot::kFirstStage + k);
        const LCrossoverStage& st = d.stages[static_cast<std::size_t>(k)];
        SetStoredOnly(s, 0.0, freq, 0.05, st.type, st.a, st.b);
        s.CalcResponsePerPoint();
    }
    total.response = plot.Section(Plot::kFirstStage).response;
    for (int k = 1; k < Plot::kStageCount; ++k)
        for (int i = 0; i < kResponsePoints; ++i)
            total.response[i] += plot.Section(Plot::kFirstStage + k).response[i];
}

void WindowPerPoint(Plot& plot)
{
    for (int n = 0; n < 7; ++n) {
        LFilterSection& s = plot.Section(n);
        SetStoredOnly(s, kBands[n].gain, kBands[n].freq, kBands[n].q, SectionTypeOfPeqType(kBands[n].peqType), 0, 0);
        s.CalcResponsePerPoint();
    }
    CrossoverPerPoint(plot, CrossoverSide::HighPass, kHighPassType, kHighPassFreq);
    CrossoverPerPoint(plot, CrossoverSide::LowPass, kLowPassType, kLowPassFreq);
    plot.ComputeTotalResponse();
}

void WindowGrid(Plot& plot)
{
    for (int n = 0; n < 7; ++n)
        plot.SetBand(n, kBands[n].peqType, kBands[n].gain, kBands[n].freq, kBands[n].q, false);
    plot.SetCrossover(CrossoverSide::HighPass, kHighPassType, kHighPassFreq);
    plot.SetCrossover(CrossoverSide::LowPass, kLowPassType, kLowPassFreq);
    plot.ComputeTotalResponse();
}

void BM_WindowPerPoint(benchmark::State& state)
{
    Plot plot(nullptr);
    plot.SetPhaseMode(state.range(0) != 0);
    for (auto _ : state) {
        WindowPerPoint(plot);
        benchmark::DoNotOptimize(plot.Section(Plot::kTotal).response.data());
    }
}
BENCHMARK(BM_WindowPerPoint)->ArgName("phase")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WindowGrid(benchmark::State& state)
{
    Plot plot(nullptr);
    plot.SetPhaseMode(state.range(0) != 0);
    for (auto _ : state) {
        WindowGrid(plot);
        benchmark::DoNotOptimize(plot.Section(Plot::kTotal).response.data());
    }
}
BENCHMARK(BM_WindowGrid)->ArgName("phase")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One peaking band alone, without the flat-stage shortcut in play.
void BM_SectionPerPoint(benchmark::State& state)
{
    LFilterSection s;
    s.phaseMode = state.range(0) != 0;
    SetStoredOnly(s, 4.5, 1000.0, 2.0, PeakingEq, 0, 0);
    for (auto _ : state) {
        s.CalcResponsePerPoint();
        benchmark::DoNotOptimize(s.response.data());
    }
}
BENCHMARK(BM_SectionPerPoint)->ArgName("phase")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SectionGrid(benchmark::State& state)
{
    LFilterSection s;
    s.phaseMode = state.range(0) != 0;
    SetStoredOnly(s, 4.5, 1000.0, 2.0, PeakingEq, 0, 0);
    for (auto _ : state) {
        s.CalcResponse();
        benchmark::DoNotOptimize(s.response.data());
    }
}
BENCHMARK(BM_SectionGrid)->ArgName("phase")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Console output as usual, and the real time per iteration of every run kept
// for the ratios: with --benchmark_repetitions the median of the repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && medians.count(name) == 0)
                seconds[name] = r.real_accumulated_time / static_cast<double>(r.iterations);
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                seconds[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
                medians.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::set<std::string> medians;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nper-point time / grid time:\n");
    for (const char* what : {"Window", "Section"}) {
        for (const char* mode : {"phase:0", "phase:1"}) {
            const std::string plain = std::string("BM_") + what + "PerPoint/" + mode;
            const std::string grid = std::string("BM_") + what + "Grid/" + mode;
            const auto p = reporter.seconds.find(plain);
            const auto g = reporter.seconds.find(grid);
            if (p == reporter.seconds.end() || g == reporter.seconds.end() || g->second <= 0)
                continue;
            std::printf("  %-7s %-11s %9.1f us / %7.1f us = %5.1f x\n", what,
                        mode[6] == '1' ? "(phase)" : "(magnitude)", p->second * 1e6, g->second * 1e6,
                        p->second / g->second);
        }
    }
    return 0;
}
