// Pictures of the response graph as an output EQ window shows it: seven PEQ
// bands, a high-pass and a low-pass crossover, the band markers, and the
// selected band's parameter text and fill, once in the magnitude view and
// once in the phase view.
//
// And the band table the EQ windows show.
//
//   qk715-graph-demo DIR   writes DIR/response_magnitude.png,
//                          DIR/response_phase.png and DIR/band_table.png
#include "band_table_demo.h"
#include "eq_graph_look.h"
#include "picture_file.h"
#include "response_graph.h"

#include "theme.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <cstdio>

namespace {

struct DemoBand {
    int peqType; // 0 Peak, 1 Low Shelf, 2 High Shelf, 3 Low Pass, 4 High Pass, 5/6 Allpass
    double gain; // dB
    double freq; // Hz
    double q;
};

// The bands of the demonstration window, band 1 first.
constexpr DemoBand kDemoBands[7] = {
    {1, 3.0, 80.0, 0.71},  {0, -4.0, 180.0, 1.4},  {0, 5.0, 520.0, 2.0},    {0, -2.5, 1250.0, 1.0},
    {0, 3.0, 3100.0, 3.0}, {0, -6.0, 6800.0, 4.5}, {2, 2.5, 12000.0, 0.71},
};
constexpr int kSelectedBand = 2;

struct DemoCrossover {
    int type; // crossover type index (CrossoverTypeNames)
    double freq;
};
constexpr DemoCrossover kHighPass{10, 32.0}; // LINK/R-24dB
constexpr DemoCrossover kLowPass{8, 18000.0}; // BUTTER-24dB

// Curve ids of the single bands and crossovers (the total is Plot's id 12).
constexpr int kBandCurveId = 100;
constexpr int kHighPassCurveId = 110;
constexpr int kLowPassCurveId = 111;
constexpr int kTotalColourIndex = 9; // clAqua

// A band's colour, dimmed for its own curve under the total.
LRgb Dimmed(LRgb c, double f)
{
    return LRgb{std::uint8_t(c.r * f), std::uint8_t(c.g * f), std::uint8_t(c.b * f)};
}

} // namespace

// The graph settings of the EQ windows for the magnitude (dB) or the phase
// (degrees) view.
void ApplyEqGraphSettings(LMyFFTDrawPhase& graph, bool phase)
{
    graph.SetAutoRedraw(false);
    SetEqGraphLook(graph);
    SetEqGraphView(graph, phase);
    graph.SetAutoRedraw(true);
}

// Fills the graph as an output EQ window does after a refresh: every band
// and both crossovers, their markers, the total, and the selected band's
// texts and fill.
void BuildDemoGraph(LMyFFTDrawPhase& graph, Plot& plot, bool phase)
{
    plot.SetPhaseMode(phase);
    // The total first: the oldest curve is drawn last, over the others.
    plot.DrawTotalResponse(kTotalColourIndex);

    for (int n = 0; n < 7; ++n) {
        const DemoBand& b = kDemoBands[n];
        plot.SetBand(n, b.peqType, b.gain, b.freq, b.q, false);
        const LRgb colour = Dimmed(BlockColors[std::size_t(n)], n == kSelectedBand ? 0.85 : 0.45);
        graph.FFTDraw(plot.Section(n).response.data(), kResponsePoints, kBandCurveId + n, colour, 0);
        plot.DrawSectionBlock(n, float(b.gain), Plot::kMarkerCircle);
    }
    plot.SetCrossover(CrossoverSide::HighPass, kHighPass.type, kHighPass.freq);
    plot.SetCrossover(CrossoverSide::LowPass, kLowPass.type, kLowPass.freq);
    const LRgb crossoverColour{110, 118, 128};
    graph.FFTDraw(plot.Section(Plot::kHighPassTotal).response.data(), kResponsePoints, kHighPassCurveId,
                  crossoverColour, 0);
    graph.FFTDraw(plot.Section(Plot::kLowPassTotal).response.data(), kResponsePoints, kLowPassCurveId,
                  crossoverColour, 0);
    plot.DrawSectionBlock(Plot::kHighPassTotal, 0.0f, Plot::kMarkerHighPass);
    plot.DrawSectionBlock(Plot::kLowPassTotal, 0.0f, Plot::kMarkerLowPass);
    plot.DrawTotalResponse(kTotalColourIndex);

    const DemoBand& sel = kDemoBands[kSelectedBand];
    plot.DrawSectionParam(sel.peqType, kSelectedBand, float(sel.gain), float(sel.q), true);
    graph.UpdateCurvePage();
}

// The picture of one view.
QImage RenderDemoGraph(bool phase)
{
    LMyFFTDrawPhase graph;
    ApplyEqGraphSettings(graph, phase);
    Plot plot(&graph);
    BuildDemoGraph(graph, plot, phase);
    return graph.grab().toImage();
}

int main(int argc, char** argv)
{
    // Only pictures are written: no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LApplyTheme(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qk715-graph-demo DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const struct {
        bool phase;
        const char* file;
    } views[] = {{false, "response_magnitude.png"}, {true, "response_phase.png"}};
    for (const auto& v : views) {
        const QString path = dir.filePath(QString::fromLatin1(v.file));
        if (!SavePictureWhole(RenderDemoGraph(v.phase), path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    QWidget* table = MakeBandTableDemo(nullptr);
    const QString path = dir.filePath(QStringLiteral("band_table.png"));
    const bool saved = SavePictureWhole(table->grab().toImage(), path);
    delete table;
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
