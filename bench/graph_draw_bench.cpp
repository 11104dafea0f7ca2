// Drawing the response graph of an EQ window: one full redraw (plot area,
// labels, titles, markers, parameter text and band fill, copied to the
// screen image) of a 595 x 301 graph with twelve curves of 4096 points, and
// one step of a mouse pan, which redraws the plot area and the labels. A
// drag stays at screen rate while a step takes well under 8 ms.
#include "response_graph.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

struct Band {
    int peqType;
    double gain;
    double freq;
    double q;
};

constexpr Band kBands[10] = {
    {1, 3.0, 80.0, 0.71},  {0, -4.0, 180.0, 1.4},  {0, 5.0, 520.0, 2.0},     {0, -2.5, 1250.0, 1.0},
    {0, 3.0, 3100.0, 3.0}, {0, -6.0, 6800.0, 4.5}, {2, 2.5, 12000.0, 0.71},  {0, 8.0, 40.0, 6.0},
    {0, -9.0, 2200.0, 8.0}, {0, 4.0, 9000.0, 0.5},
};

// An output EQ window's graph with ten band curves, the two crossover
// curves and the total: twelve curves of 4096 points on the page.
struct BusyGraph {
    LMyFFTDrawPhase graph;
    Plot plot{&graph};

    BusyGraph()
    {
        graph.SetAutoRedraw(false);
        graph.resize(595, 301);
        graph.SetXAutoScale(false);
        graph.SetYAutoScale(false);
        graph.SetXYMinMax(966.0, 3940.0, -18.0, 18.0);
        graph.SampleRate = TSampleRate::n96000;
        graph.SetAutoRedraw(true);
        graph.ResizePaintPage();
        for (int n = 0; n < 10; ++n) {
            const Band& b = kBands[n];
            plot.SetBand(n, b.peqType, b.gain, b.freq, b.q, false);
            graph.FFTDraw(plot.Section(n).response.data(), kResponsePoints, 100 + n, BlockColors[std::size_t(n)], 0);
            plot.DrawSectionBlock(n, float(b.gain), Plot::kMarkerCircle);
        }
        plot.SetCrossover(CrossoverSide::HighPass, 10, 32.0);
        plot.SetCrossover(CrossoverSide::LowPass, 8, 18000.0);
        graph.FFTDraw(plot.Section(Plot::kHighPassTotal).response.data(), kResponsePoints, 110, colors::clGray, 0);
        graph.FFTDraw(plot.Section(Plot::kLowPassTotal).response.data(), kResponsePoints, 111, colors::clGray, 0);
        plot.DrawSectionBlock(Plot::kHighPassTotal, 0.0f, Plot::kMarkerHighPass);
        plot.DrawSectionBlock(Plot::kLowPassTotal, 0.0f, Plot::kMarkerLowPass);
        plot.DrawTotalResponse(9);
        plot.DrawSectionParam(0, 2, 5.0f, 2.0f, true);
        graph.UpdateCurvePage();
    }
};

void BM_FullRedraw(benchmark::State& state)
{
    BusyGraph g;
    for (auto _ : state) {
        g.graph.Redraw();
        benchmark::DoNotOptimize(g.graph.ScreenImage().constBits());
    }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

void BM_PanStep(benchmark::State& state)
{
    BusyGraph g;
    g.graph.MouseDown1(Qt::LeftButton, LShift::Left, 300, 150);
    int x = 300;
    int dir = 1;
    for (auto _ : state) {
        x += dir;
        if (x > 340 || x < 260)
            dir = -dir;
        g.graph.MouseMove1(LShift::Left, x, 150);
        benchmark::DoNotOptimize(g.graph.ScreenImage().constBits());
    }
    g.graph.MouseUp1(Qt::LeftButton, 0, x, 150);
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
