// What the response graph puts on its pages and on the screen: grid, axis
// and ticks, labels, curves, markers with their numbers and texts, the
// parameter text and band fill, the marker line and the free text.
#include "response_graph.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr LRgb kAxis{200, 0, 0};
constexpr LRgb kGrid{0, 0, 160};
constexpr LRgb kBack{0, 0, 0};

QColor Q(LRgb c)
{
    return QColor(c.r, c.g, c.b);
}

// A graph of the EQ windows' size and range, in colours easy to tell apart.
void MakeEqGraph(LMyFFTDrawPhase& g, int w = 595, int h = 301)
{
    g.SetAutoRedraw(false);
    g.resize(w, h);
    g.SetXAutoScale(false);
    g.SetYAutoScale(false);
    g.SampleRate = TSampleRate::n96000;
    g.SetXYMinMax(966.0, 3940.0, -18.0, 18.0);
    g.SetAxisColor(kAxis);
    g.SetGridColor(kGrid);
    g.SetShowCoordinates(false);
    g.SetAutoRedraw(true);
    g.ResizePaintPage();
    g.Redraw();
}

bool Near(QColor a, QColor b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of the screen image inside a rectangle given on the plot page.
int CountOnScreen(const LMyFFTDrawPhase& g, QRect onPage, const std::function<bool(QColor)>& test)
{
    const QRect r = onPage.translated(g.plotPage.destRect.topLeft()).intersected(g.ScreenImage().rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(g.ScreenImage().pixelColor(x, y)) ? 1 : 0;
    return n;
}

QColor OnScreen(const LMyFFTDrawPhase& g, QPoint onPage)
{
    return g.ScreenImage().pixelColor(onPage + g.plotPage.destRect.topLeft());
}

bool White(QColor c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

double Bin(double f)
{
    return FrequencyToBin(f);
}

TEST(GraphPixels, GridAxisAndTicks)
{
    LMyFFTDrawPhase g;
    MakeEqGraph(g);
    const QImage& page = g.plotPage.bitmap;
    const int W = g.GetPlotWidth();
    const int H = g.GetPlotHeight();
    const int midY = int(g.ScreenY(1.5)); // between grid lines
    const int x1k = int(g.ScreenX(Bin(1000)));
    const int x2k = int(g.ScreenX(Bin(2000)));
    const int x200 = int(g.ScreenX(Bin(200)));
    // Decade lines in the axis colour, the others in the grid colour.
    EXPECT_EQ(page.pixelColor(x1k, midY), Q(kAxis));
    EXPECT_EQ(page.pixelColor(x2k, midY), Q(kGrid));
    EXPECT_EQ(page.pixelColor(x2k + 3, midY), Q(kBack));
    // Horizontal lines every 3 dB; the 0 dB line is the centred axis.
    const int xFree = (x1k + x2k) / 2;
    EXPECT_EQ(page.pixelColor(xFree, int(g.ScreenY(-6.0))), Q(kGrid));
    EXPECT_EQ(page.pixelColor(xFree, int(g.ScreenY(3.0))), Q(kGrid));
    EXPECT_EQ(page.pixelColor(xFree, int(g.ScreenY(0.0))), Q(kAxis));
    // The frame.
    EXPECT_EQ(page.pixelColor(0, midY), Q(kAxis));
    EXPECT_EQ(page.pixelColor(W - 1, midY), Q(kAxis));
    EXPECT_EQ(page.pixelColor(xFree, 0), Q(kAxis));
    // Frequency ticks: 2 pixels at the bottom in the axis colour.
    EXPECT_EQ(page.pixelColor(x200, H - 2), Q(kAxis));
    EXPECT_EQ(page.pixelColor(x200, H - 10), Q(kGrid));

    g.SetShowVertGrid(false);
    g.SetShowHorzGrid(false);
    EXPECT_EQ(g.plotPage.bitmap.pixelColor(x2k, midY), Q(kBack));
    EXPECT_EQ(g.plotPage.bitmap.pixelColor(xFree, int(g.ScreenY(-6.0))), Q(kBack));
    EXPECT_EQ(g.plotPage.bitmap.pixelColor(x2k, H - 1), Q(kAxis)); // ticks stay
    g.SetAxisStyle(TMyAxisStyle::None);
    EXPECT_EQ(g.plotPage.bitmap.pixelColor(0, midY), Q(kBack));
}

// The labels are written where their geometry says, in the label font's
// colour, in both views.
TEST(GraphPixels, LabelsOfBothViews)
{
    LMyFFTDrawPhase g;
    MakeEqGraph(g);
    const QFontMetrics fm(g.AxisLabelFont().ToQFont());
    auto inked = [&](const TPaintPage& page, const LMyFFTDrawPhase::AxisLabel& l) {
        const QRect box = QRect(l.at, QSize(fm.horizontalAdvance(l.text), fm.height())).intersected(page.bitmap.rect());
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = page.bitmap.pixelColor(x, y);
                n += (c.red() > 120 && c.green() > 120 && c.blue() < 80) ? 1 : 0; // yellow
            }
        return n;
    };
    for (const auto& l : g.XAxisLabelTexts())
        EXPECT_GT(inked(g.xLabelPage, l), 10) << l.text.toStdString();
    for (const auto& l : g.YAxisLabelTexts())
        EXPECT_GT(inked(g.yLabelPage, l), 10) << l.text.toStdString();

    g.SetNumHorzGrid(7);
    g.SetYLabel(QStringLiteral("\u00b0"));
    g.SetYLabelScale(10.0);
    const auto phase = g.YAxisLabelTexts();
    ASSERT_EQ(phase.size(), 5u);
    for (const auto& l : phase)
        EXPECT_GT(inked(g.yLabelPage, l), 10) << l.text.toStdString();
    // Nothing is left of the magnitude labels' grid rows (the +12 dB row
    // has no phase label).
    const int y12 = int(g.ScreenY(12.0));
    const QRect oldRow(0, y12 - 2, g.yLabelPage.Width(), 4);
    int ink = 0;
    for (int y = oldRow.top(); y <= oldRow.bottom(); ++y)
        for (int x = 0; x < g.yLabelPage.Width(); ++x)
            ink += g.yLabelPage.bitmap.pixelColor(x, y) != Q(kBack) ? 1 : 0;
    EXPECT_EQ(ink, 0);
}

TEST(GraphPixels, CurvesAndTheBreakAtFarPoints)
{
    LMyFFTDrawPhase g;
    MakeEqGraph(g);
    const int W = g.GetPlotWidth();
    const double span = g.XMax() - g.XMin();
    // A flat curve at +6 dB over the whole grid.
    std::vector<double> flat(4096, 6.0);
    g.FFTDraw(flat.data(), 4096, 1, colors::clLime, 0);
    g.UpdateCurvePage();
    const int y6 = int(g.ScreenY(6.0));
    for (int x : {5, W / 3, W - 5})
        EXPECT_GT(CountOnScreen(g, QRect(x, y6 - 2, 1, 5), [](QColor c) { return c.green() > 200 && c.red() < 60; }), 0)
            << x;

    // A at the right, B more than twice the page width to the left, C in
    // the middle: no line from A to B; the line goes on from B to C.
    g.RemovePlot(1);
    const double xs[] = {g.XMin() + 0.9 * span, g.XMin() - 2.5 * span, g.XMin() + 0.5 * span};
    const double ys[] = {12.0, -12.0, -12.0};
    g.FFTDraw(xs, ys, 3, 2, colors::clLime, 0);
    g.UpdateCurvePage();
    auto green = [](QColor c) { return c.green() > 120 && c.red() < 60; };
    // Where A-B would cross the page at 70 % of its width.
    const double t = (0.9 - 0.7) / (0.9 + 2.5);
    const int yAB = int(g.ScreenY(12.0 + t * (-24.0)));
    EXPECT_EQ(CountOnScreen(g, QRect(int(0.7 * W) - 2, yAB - 3, 5, 7), green), 0);
    // B-C from the left edge to C.
    const int y12 = int(g.ScreenY(-12.0));
    EXPECT_GT(CountOnScreen(g, QRect(int(0.25 * W), y12 - 2, 1, 5), green), 0);
    // Beyond C to the right nothing.
    EXPECT_EQ(CountOnScreen(g, QRect(int(0.6 * W), y12 - 2, 1, 5), green), 0);
}

// Curves are drawn reduced to the points that matter: the picture matches
// a plain 2-pixel line through every point, narrow peaks included.
TEST(GraphPixels, ReducedCurveLooksLikeTheFullOne)
{
    LMyFFTDrawPhase g;
    MakeEqGraph(g);
    g.SetShowHorzGrid(false);
    g.SetShowVertGrid(false);
    g.SetAxisStyle(TMyAxisStyle::None);
    std::vector<double> y(4096);
    for (int i = 0; i < 4096; ++i) {
        y[std::size_t(i)] = 8.0 * std::sin(i * 0.011) + 3.0 * std::sin(i * 0.13);
        if (i == 2500)
            y[std::size_t(i)] = 16.0; // a one-point spike
    }
    g.FFTDraw(y.data(), 4096, 1, colors::clAqua, 0);
    const QImage drawn = g.plotPage.bitmap.copy();

    QImage reference(drawn.size(), QImage::Format_RGB32);
    reference.fill(Qt::black);
    {
        QPainter p(&reference);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Q(colors::clAqua), 2));
        std::vector<QPointF> pts;
        for (int i = 0; i < 4096; ++i)
            pts.emplace_back(g.ScreenX(i), g.ScreenY(y[std::size_t(i)]));
        p.drawPolyline(pts.data(), int(pts.size()));
    }
    int inked = 0, far = 0;
    for (int r = 0; r < drawn.height(); ++r)
        for (int c = 0; c < drawn.width(); ++c) {
            const QColor a = drawn.pixelColor(c, r);
            const QColor b = reference.pixelColor(c, r);
            if (a.green() > 0 || b.green() > 0)
                ++inked;
            if (std::abs(a.green() - b.green()) > 128)
                ++far;
        }
    ASSERT_GT(inked, 1000);
    EXPECT_LT(far, inked / 200) << far << " of " << inked;
    // The spike reaches its top.
    const int spikeX = int(g.ScreenX(2500));
    const int spikeY = int(g.ScreenY(16.0));
    int top = 0;
    for (int c = spikeX - 2; c <= spikeX + 2; ++c)
        for (int r = spikeY - 1; r <= spikeY + 1; ++r)
            top += drawn.pixelColor(c, r).green() > 100 ? 1 : 0;
    EXPECT_GT(top, 0);
}

TEST(GraphPixels, MarkersNumbersAndLabels)
{
    LMyFFTDrawPhase g;
    MakeEqGraph(g);
    g.DrawBlock(6.0, 2000.0, colors::clFuchsia, 2, false, Plot::kMarkerCircle);
    g.DrawBlock(0.0, 3600.0, colors::clAqua, 11, false, Plot::kMarkerLowPass);
    g.DrawBlock(-6.0, 1500.0, colors::clLime, 0, false, Plot::kMarkerSquare);
    g.DrawBlock(-9.0, 2600.0, colors::clRed, 4, true, Plot::kMarkerSquare);
    // The slots past the marker colour table keep their own colours.
    std::vector<LRgb> late;
    for (int n = 42; n < 50; ++n) {
        const LRgb c{std::uint8_t(60 + 20 * (n - 42)), 255, std::uint8_t(255 - 20 * (n - 42))};
        late.push_back(c);
        g.DrawBlock(-15.0, 1100.0 + 300.0 * (n - 42), c, n, false, Plot::kMarkerSquare);
    }
    g.UpdateCurvePage();

    auto colourAt = [&](int n) { return OnScreen(g, g.GetBlockPos(n)); };
    EXPECT_TRUE(Near(colourAt(2), Q(colors::clFuchsia)));
    EXPECT_TRUE(Near(colourAt(11), Q(colors::clAqua)));
    EXPECT_TRUE(Near(colourAt(0), Q(colors::clLime)));
    EXPECT_FALSE(Near(colourAt(4), Q(colors::clRed), 60)); // hidden
    for (int n = 42; n < 50; ++n)
        EXPECT_TRUE(Near(colourAt(n), Q(late[std::size_t(n - 42)]))) << n;

    // The number "3" above the circle of slot 2; "LPF" left of and above
    // slot 11; nothing white under either.
    const QPoint m2 = g.GetBlockPos(2);
    EXPECT_GT(CountOnScreen(g, QRect(m2.x() - 3, m2.y() - 23, 14, 16), White), 5);
    EXPECT_EQ(CountOnScreen(g, QRect(m2.x() - 10, m2.y() + 8, 20, 20), White), 0);
    const QPoint m11 = g.GetBlockPos(11);
    EXPECT_GT(CountOnScreen(g, QRect(m11.x() - 8, m11.y() - 20, 24, 12), White), 10);
    // Slot 49's number is "50".
    const QPoint m49 = g.GetBlockPos(49);
    EXPECT_GT(CountOnScreen(g, QRect(m49.x() - 3, m49.y() - 23, 20, 16), White), 10);

    // Markers stay on top of curves drawn after them.
    std::vector<double> flat(4096, 6.0);
    g.FFTDraw(flat.data(), 4096, 1, colors::clBlue, 0);
    g.UpdateCurvePage();
    EXPECT_TRUE(Near(colourAt(2), Q(colors::clFuchsia)));
}

TEST(GraphPixels, ParameterTextsOfAllCircleMarkers)
{
    LMyFFTDrawPhase g;
    MakeEqGraph(g);
    const double xA = FrequencyToBin(300.0), xB = FrequencyToBin(4000.0);
    g.DrawBlock(6.0, xA, colors::clRed, 0, false, Plot::kMarkerCircle);
    g.SetBlockParameter(0, 300.0, 6.0, 2.0, PeakingEq);
    g.DrawBlock(-6.0, xB, colors::clLime, 1, false, Plot::kMarkerCircle);
    g.SetBlockParameter(1, 4000.0, -6.0, 1.0, PeakingEq);
    // The selected band is slot 1: its texts are yellow.
    g.DrawParam(0, -6.0, xB, 4000.0f, 1.0, colors::clYellow);
    g.SetCurveDisplay(true);
    g.SetParameterDisplay(true);
    g.Redraw();

    auto textBoxes = [&](double gain, double x) {
        QRect box;
        for (const auto& t : g.ParamTexts(0, gain, x, 1000.0f, 1.0))
            box |= QRect(t.at, QSize(40, 12));
        return box;
    };
    auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; };
    // Slot 0's texts in white below it (a boost).
    const QRect a = textBoxes(6.0, xA);
    EXPECT_GT(a.top(), g.GetBlockPos(0).y());
    EXPECT_GT(CountOnScreen(g, a, White), 30);
    // Slot 1 shows the yellow texts only, above it (a cut).
    const QRect b = textBoxes(-6.0, xB);
    EXPECT_LT(b.bottom(), g.GetBlockPos(1).y());
    EXPECT_GT(CountOnScreen(g, b, yellow), 30);
    EXPECT_EQ(CountOnScreen(g, b, White), 0);

    g.SetParameterDisplay(false);
    g.Redraw();
    EXPECT_EQ(CountOnScreen(g, a, White), 0);
}

// The engine's selected band: texts and a faint fill between its curve and
// the 0 dB line; hidden again without forgetting them.
TEST(GraphPixels, BandFillOfTheSelectedBand)
{
    LMyFFTDrawPhase g;
    MakeEqGraph(g);
    g.SetShowHorzGrid(false);
    g.SetShowVertGrid(false);
    Plot plot(&g);
    plot.SetBand(0, 0, 9.0, 1000.0, 1.0, false);
    plot.DrawSectionBlock(0, 9.0f, Plot::kMarkerCircle);
    plot.DrawTotalResponse(9);
    plot.DrawSectionParam(0, 0, 9.0f, 1.0f, true);
    g.UpdateCurvePage();

    const int x = int(g.ScreenX(FrequencyToBin(700.0)));
    const double atX = plot.Section(0).response[std::size_t(std::lround(FrequencyToBin(700.0)))];
    ASSERT_GT(atX, 4.0);
    const QColor under = OnScreen(g, QPoint(x, int(g.ScreenY(atX / 2))));
    const QColor above = OnScreen(g, QPoint(x, int(g.ScreenY(atX + 4.0))));
    EXPECT_EQ(above, Q(kBack));
    // Grey at alpha 30 over black, twice: drawn on the page at once and
    // over the page's copy at the update.
    EXPECT_NEAR(under.red(), 28, 2);
    EXPECT_EQ(under.red(), under.green());
    EXPECT_EQ(under.green(), under.blue());
    // The texts of the band: yellow, below the marker.
    const auto texts = g.ParamTexts(0, 9.0, FrequencyToBin(1000.0), 1000.0f, 1.0);
    EXPECT_GT(CountOnScreen(g, QRect(texts[0].at, QSize(40, 40)),
                            [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; }),
              30);

    plot.DrawSectionParam(0, 0, 9.0f, 1.0f, false);
    g.Redraw();
    EXPECT_EQ(OnScreen(g, QPoint(x, int(g.ScreenY(atX / 2)))), Q(kBack));
    g.SetCurveDisplay(true);
    g.UpdateCurvePage();
    EXPECT_NEAR(OnScreen(g, QPoint(x, int(g.ScreenY(atX / 2)))).red(), 15, 2);
}

TEST(GraphPixels, MarkerLineAndFreeText)
{
    LMyFFTDrawPhase g;
    MakeEqGraph(g);
    const double lx = FrequencyToBin(500.0);
    g.DrawLine(lx, colors::clBlue, true);
    g.DrawTextA(30, 40, 20, colors::clLime, QStringLiteral("DejaVu Serif"), QStringLiteral("BYPASS"));
    g.Redraw();
    const int sx = int(g.ScreenX(lx));
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    // Dotted red, whatever colour was passed, down to 10 pixels above the
    // control's bottom (the page ends first).
    EXPECT_GT(CountOnScreen(g, QRect(sx, 0, 1, g.GetPlotHeight()), red), g.GetPlotHeight() / 4);
    EXPECT_EQ(CountOnScreen(g, QRect(sx - 3, 0, 2, g.GetPlotHeight()), red), 0);
    const int by = int(g.ScreenY(-3.0));
    EXPECT_GT(CountOnScreen(g, QRect(sx - 4, by - 4, 9, 9),
                            [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 60; }),
              10);
    auto lime = [](QColor c) { return c.green() > 200 && c.red() < 80; };
    EXPECT_GT(CountOnScreen(g, QRect(30, 40, 120, 30), lime), 50);
    // An empty text is drawn no more.
    g.DrawTextA(30, 40, 20, colors::clLime, QStringLiteral("DejaVu Serif"), QString());
    g.Redraw();
    EXPECT_EQ(CountOnScreen(g, QRect(30, 40, 120, 30), lime), 0);
    // Nor when only the plot page is copied again, as a paint does: the
    // text never lies on the page under the curves.
    g.DrawTextA(30, 40, 20, colors::clLime, QStringLiteral("DejaVu Serif"), QStringLiteral("BYPASS"));
    g.UpdateCurvePage();
    EXPECT_GT(CountOnScreen(g, QRect(30, 40, 120, 30), lime), 50);
    g.DrawTextA(30, 40, 20, colors::clLime, QStringLiteral("DejaVu Serif"), QString());
    g.UpdateCurvePage();
    EXPECT_EQ(CountOnScreen(g, QRect(30, 40, 120, 30), lime), 0);
}

// Removing a curve that is not there redraws nothing: what was drawn on the
// page at once stays until a real change redraws it.
TEST(GraphPixels, RemovingAMissingCurveRedrawsNothing)
{
    LMyFFTDrawPhase g;
    MakeEqGraph(g);
    const double y[] = {1.0, 2.0};
    g.FFTDraw(y, 2, 5, colors::clBlue, 0);
    const double lx = FrequencyToBin(500.0);
    g.DrawLine(lx, colors::clRed, false);
    const int sx = int(g.ScreenX(lx));
    auto redOnPage = [&] {
        int n = 0;
        for (int r = 0; r < g.GetPlotHeight(); ++r)
            n += g.plotPage.bitmap.pixelColor(sx, r).red() > 200 ? 1 : 0;
        return n;
    };
    ASSERT_GT(redOnPage(), 10);
    EXPECT_FALSE(g.RemovePlot(6));
    EXPECT_GT(redOnPage(), 10);
    EXPECT_TRUE(g.RemovePlot(5));
    EXPECT_EQ(redOnPage(), 0);
}

// The control shows its screen image; its first paint lays it out and
// draws everything it was given before.
TEST(GraphPixels, FirstPaintLaysOutAndShowsEverything)
{
    LMyFFTDrawPhase g;
    g.SetXAutoScale(false);
    g.SetYAutoScale(false);
    g.SetXYMinMax(966.0, 3940.0, -18.0, 18.0);
    std::vector<double> flat(4096, -6.0);
    g.FFTDraw(flat.data(), 4096, 1, colors::clLime, 0);
    g.DrawBlock(6.0, 2000.0, colors::clFuchsia, 2, false, Plot::kMarkerCircle);
    EXPECT_TRUE(g.plotPage.Empty());
    g.resize(595, 301);
    const QImage shown = g.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(g.plotPage.Empty());
    EXPECT_EQ(shown, g.ScreenImage());
    EXPECT_TRUE(Near(OnScreen(g, g.GetBlockPos(2)), Q(colors::clFuchsia)));
    EXPECT_GT(CountOnScreen(g, QRect(g.GetPlotWidth() / 2, int(g.ScreenY(-6.0)) - 2, 1, 5),
                            [](QColor c) { return c.green() > 200 && c.red() < 60; }),
              0);

    // A hidden graph draws no curves.
    g.hide();
    g.SetGridColor(kGrid);
    EXPECT_FALSE(g.Visible());
    g.show();
    EXPECT_TRUE(g.Visible());
}

// ---------------------------------------------------------------------------
// What a paint shows after a change.

// The control as a paint shows it.
QImage Shown(LMyFFTDrawPhase& g)
{
    return g.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A pixel of what the control shows, given on the plot page.
QColor ShownAt(const QImage& shown, const LMyFFTDrawPhase& g, QPoint onPage)
{
    return shown.pixelColor(onPage + QPoint(g.PlotLeft(), g.PlotTop()));
}

// The 1 kHz line between two horizontal grid lines, on the plot page.
QPoint Line1k(const LMyFFTDrawPhase& g)
{
    return QPoint(int(g.ScreenX(g.FrequencyToGraphBin(1000))), int(g.ScreenY(1.5)));
}

// A new layout (from a label, title or font setting) leaves the plot area
// on the screen: the next paint draws everything again at the new layout.
TEST(GraphScreen, ALayoutChangeKeepsThePlotAreaOnTheScreen)
{
    const LGraphFont font{{}, 13, colors::clYellow, false};
    const std::vector<std::pair<const char*, std::function<void(LMyFFTDrawPhase&)>>> changes = {
        {"y title", [](LMyFFTDrawPhase& g) { g.SetYTitle(QStringLiteral("Gain")); }},
        {"y title shown", [](LMyFFTDrawPhase& g) { g.SetShowYTitle(true); }},
        {"x labels hidden", [](LMyFFTDrawPhase& g) { g.SetShowXLabel(false); }},
        {"x label digits", [](LMyFFTDrawPhase& g) { g.SetXLabelDigits(2); }},
        {"y label", [](LMyFFTDrawPhase& g) { g.SetYLabel(QStringLiteral("\u00b0")); }},
        {"label font", [&](LMyFFTDrawPhase& g) { g.SetAxisLabelFont(font); }},
        {"coordinate font", [&](LMyFFTDrawPhase& g) { g.SetMouseCoordFont(font); }},
    };
    for (bool autoRedraw : {true, false}) {
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(std::string(name) + (autoRedraw ? "" : ", no automatic redraw"));
            LMyFFTDrawPhase g;
            MakeEqGraph(g);
            ASSERT_EQ(ShownAt(Shown(g), g, Line1k(g)), Q(kAxis));
            g.SetAutoRedraw(autoRedraw);
            change(g);
            // Shown twice: a later paint does not lose it either.
            for (int paint = 0; paint < 2; ++paint) {
                const QImage shown = Shown(g);
                EXPECT_EQ(ShownAt(shown, g, Line1k(g)), Q(kAxis)) << paint;
                EXPECT_EQ(shown, g.ScreenImage());
            }
        }
    }
}

// A setter that draws the plot page again reaches the screen at the next
// paint, before any update of the page.
TEST(GraphScreen, PlotPageSettersReachTheScreen)
{
    constexpr LRgb kOtherGrid{0, 150, 150};
    constexpr LRgb kOtherAxis{220, 220, 0};
    struct Case {
        const char* name;
        std::function<void(LMyFFTDrawPhase&)> change;
        std::function<QPoint(const LMyFFTDrawPhase&)> where; // on the plot page
        LRgb before;
        LRgb after;
    };
    auto x2k = [](const LMyFFTDrawPhase& g) { return int(g.ScreenX(Bin(2000))); };
    auto x200 = [](const LMyFFTDrawPhase& g) { return int(g.ScreenX(Bin(200))); };
    auto xFree = [](const LMyFFTDrawPhase& g) { return int(g.ScreenX(Bin(1500))); };
    auto onCurve = [](const LMyFFTDrawPhase& g) { return QPoint(g.GetPlotWidth() / 2, int(g.ScreenY(7.5))); };
    auto besideCurve = [](const LMyFFTDrawPhase& g) { return QPoint(g.GetPlotWidth() / 2 + 1, int(g.ScreenY(7.5)) + 5); };
    const Case cases[] = {
        {"grid colour", [&](LMyFFTDrawPhase& g) { g.SetGridColor(kOtherGrid); },
         [&](const LMyFFTDrawPhase& g) { return QPoint(x2k(g), int(g.ScreenY(1.5))); }, kGrid, kOtherGrid},
        {"no horizontal grid", [](LMyFFTDrawPhase& g) { g.SetShowHorzGrid(false); },
         [&](const LMyFFTDrawPhase& g) { return QPoint(xFree(g), int(g.ScreenY(-6.0))); }, kGrid, kBack},
        {"no vertical grid", [](LMyFFTDrawPhase& g) { g.SetShowVertGrid(false); },
         [&](const LMyFFTDrawPhase& g) { return QPoint(x2k(g), int(g.ScreenY(1.5))); }, kGrid, kBack},
        {"longer frequency ticks", [](LMyFFTDrawPhase& g) { g.SetVertTickLength(20); },
         [&](const LMyFFTDrawPhase& g) { return QPoint(x200(g), g.GetPlotHeight() - 10); }, kGrid, kAxis},
        {"no frequency ticks", [](LMyFFTDrawPhase& g) { g.SetShowVertTicks(false); },
         [&](const LMyFFTDrawPhase& g) { return QPoint(x200(g), g.GetPlotHeight() - 2); }, kAxis, kGrid},
        {"level ticks", [](LMyFFTDrawPhase& g) { g.SetHorzTickLength(30); },
         [](const LMyFFTDrawPhase& g) { return QPoint(20, int(g.ScreenY(-6.0))); }, kGrid, kAxis},
        {"axis colour", [&](LMyFFTDrawPhase& g) { g.SetAxisColor(kOtherAxis); },
         [](const LMyFFTDrawPhase& g) { return QPoint(0, int(g.ScreenY(1.5))); }, kAxis, kOtherAxis},
        {"point size", [](LMyFFTDrawPhase& g) { g.SetPointSize(8); }, besideCurve, kBack, colors::clLime},
        {"plot style", [](LMyFFTDrawPhase& g) { g.SetPlotStyle(5, 1); }, onCurve, colors::clLime, kBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LMyFFTDrawPhase g;
        MakeEqGraph(g);
        // Point squares filled in their colour along a flat curve.
        std::vector<double> flat(4096, 7.5);
        g.FFTDraw(flat.data(), 4096, 1, colors::clLime, 1);
        g.UpdateCurvePage();
        ASSERT_EQ(ShownAt(Shown(g), g, c.where(g)), Q(c.before));
        c.change(g);
        EXPECT_EQ(ShownAt(Shown(g), g, c.where(g)), Q(c.after));
    }
}

// When nothing changed, a paint shows the composed image as it is: a pan
// costs one redraw per mouse move, and a plain field (which redraws
// nothing) shows only with the next redraw.
TEST(GraphScreen, APaintWithoutAChangeShowsTheImageAsItIs)
{
    LMyFFTDrawPhase g;
    MakeEqGraph(g);
    g.MouseDown1(Qt::LeftButton, LShift::Left, 300, 100);
    g.MouseMove1(LShift::Left, 340, 100);
    g.MouseUp1(Qt::LeftButton, 0, 340, 100);
    const QImage panned = Shown(g);
    EXPECT_EQ(panned, g.ScreenImage());
    EXPECT_EQ(ShownAt(panned, g, Line1k(g)), Q(kAxis));
    const QPoint old1k = Line1k(g);

    g.SampleRate = TSampleRate::n48000; // the grid would move
    EXPECT_EQ(Shown(g), panned);
    g.Redraw();
    const QImage redrawn = Shown(g);
    EXPECT_NE(Line1k(g).x(), old1k.x());
    EXPECT_EQ(ShownAt(redrawn, g, Line1k(g)), Q(kAxis));
}

} // namespace
