/*
 * Applies the EQ windows' look to a response graph: widget size, colours, fixed axis ranges, grid,
 * fonts and FFT grid, then the magnitude view. SetEqGraphView changes only the level axis, to
 * switch between magnitude and phase. Redrawing is held off while the settings change and is put
 * back to the caller's setting at the end.
 */
#include "eq_graph_look.h"

#include "response_graph.h"
#include "theme.h"

namespace {

LRgb Rgb(const QColor& c) { return LRgb{std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())}; }

} // namespace

void SetEqGraphLook(LMyFFTDrawPhase& graph)
{
    // Each setter redraws while auto-redraw is on. Holding it off turns the whole set into one
    // redraw, which happens when the caller's setting is put back, if that setting was on.
    const bool redraw = graph.AutoRedraw();
    graph.SetAutoRedraw(false);
    graph.resize(595, 301);
    graph.SetColor(Rgb(LTheme::kGroove));
    graph.SetAxisColor(LRgb{88, 88, 88});
    graph.SetGridColor(LRgb{44, 44, 44});
    graph.SetAxisStyle(TMyAxisStyle::CenteredBox);
    graph.SetXAutoScale(false);
    graph.SetYAutoScale(false);
    graph.SetXYMinMax(966.0, 3940.0, -18.0, 18.0);
    graph.SetYLabelPrecision(5);
    graph.SetNumVertGrid(10);
    graph.SetVertTickLength(0);
    graph.SetHorzTickLength(0);
    graph.SetShowXTitle(false);
    graph.SetShowYTitle(false);
    graph.SetShowPlotTitle(false);
    graph.SampleRate = TSampleRate::n96000;
    graph.FFTNuimber = TFFTNumber::n4096;
    const LGraphFont labels{{}, 11, Rgb(LTheme::kTextDim), false};
    const LGraphFont accent{{}, 11, Rgb(LTheme::kAccent), false};
    graph.SetAxisLabelFont(labels);
    graph.SetAxisTitleFont(accent);
    graph.SetPlotTitleFont(accent);
    graph.SetMouseCoordFont(accent);
    graph.SetShowCoordinates(false);
    SetEqGraphView(graph, false);
    graph.SetAutoRedraw(redraw);
}

void SetEqGraphView(LMyFFTDrawPhase& graph, bool phase)
{
    graph.SetNumHorzGrid(phase ? 7 : 11);
    graph.SetYLabel(phase ? QStringLiteral("\u00b0") : QStringLiteral("dB"));
    graph.SetYLabelScale(phase ? 10.0 : 1.0);
    graph.SetYMax(18.0);
    graph.SetYMin(-18.0);
}
