// The response graph's values: number formats, mapping, ranges, layout,
// label texts, the plot list, markers, parameter texts and the mouse.
#include "response_graph.h"

#include "application.h"
#include "band_text_rules.h"

#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A graph with the settings of the EQ windows, laid out at its size.
void ApplyEqSettings(LMyFFTDrawPhase& g, int w = 595, int h = 301)
{
    g.resize(w, h);
    g.SetXAutoScale(false);
    g.SetYAutoScale(false);
    g.SampleRate = TSampleRate::n96000;
    g.SetXYMinMax(966.0, 3940.0, -18.0, 18.0);
    g.ResizePaintPage();
}

std::vector<QString> Texts(const std::vector<LMyFFTDrawPhase::AxisLabel>& labels)
{
    std::vector<QString> out;
    for (const auto& l : labels)
        out.push_back(l.text);
    return out;
}

std::vector<double> Ramp(int n, double from, double step)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = from + i * step;
    return v;
}

// ---------------------------------------------------------------------------
// Number formats.

TEST(GraphNumbers, FloatFormats)
{
    struct Case {
        double value;
        TStringFloatFormat format;
        int precision;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {18.0, TStringFloatFormat::sffGeneral, 5, 4, "18"},
        {-6.0, TStringFloatFormat::sffGeneral, 5, 4, "-6"},
        {0.0, TStringFloatFormat::sffGeneral, 5, 4, "0"},
        {-0.0, TStringFloatFormat::sffGeneral, 5, 4, "0"},
        {19.999999999, TStringFloatFormat::sffGeneral, 4, 4, "20"},
        {999.96, TStringFloatFormat::sffGeneral, 4, 4, "1000"},
        {12346.0, TStringFloatFormat::sffGeneral, 4, 4, "1.235E0004"},
        {0.5, TStringFloatFormat::sffGeneral, 5, 4, "0.5"},
        {0.00001, TStringFloatFormat::sffGeneral, 5, 4, "0.00001"},
        {0.000001, TStringFloatFormat::sffGeneral, 5, 4, "1E-0006"},
        {std::numbers::pi * 1e-100, TStringFloatFormat::sffGeneral, 5, 4, "3.1416E-0100"},
        {std::numbers::pi * 1e100, TStringFloatFormat::sffGeneral, 5, 0, "3.1416E100"},
        {1234.6, TStringFloatFormat::sffExponent, 4, 2, "1.235E+03"},
        {-0.00125, TStringFloatFormat::sffExponent, 3, 1, "-1.25E-3"},
        {3.14159, TStringFloatFormat::sffFixed, 5, 2, "3.14"},
        {-2.6, TStringFloatFormat::sffFixed, 5, 0, "-3"},
        {123456.0, TStringFloatFormat::sffFixed, 4, 1, "1.235E+5"},
        {1234567.891, TStringFloatFormat::sffNumber, 15, 2, "1,234,567.89"},
        {1234.5, TStringFloatFormat::sffCurrency, 15, 2, "$1,234.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LFloatToStrF(c.value, c.format, c.precision, c.digits).toStdString(), c.text) << c.text;
    EXPECT_EQ(LFloatToStrF(std::nan(""), TStringFloatFormat::sffGeneral, 5, 4), QStringLiteral("NAN"));
    EXPECT_EQ(LFloatToStrF(-std::numeric_limits<double>::infinity(), TStringFloatFormat::sffFixed, 5, 4),
              QStringLiteral("-INF"));
}

// "%4.2f" and "%4.1f" of the parameter texts.
TEST(GraphNumbers, FixedWidthFormats)
{
    EXPECT_EQ(band_text::FixedText(2.0, 2, 4), "2.00");
    EXPECT_EQ(band_text::FixedText(6.0, 1, 4), " 6.0");
    EXPECT_EQ(band_text::FixedText(-6.0, 1, 4), "-6.0");
    EXPECT_EQ(band_text::FixedText(999.0, 1, 4), "999.0");
    EXPECT_EQ(band_text::FixedText(1.0, 2, 4), "1.00");
    EXPECT_EQ(band_text::FixedText(-std::nan(""), 1, 4), " nan");
    EXPECT_EQ(band_text::FixedText(-std::numeric_limits<double>::infinity(), 1, 0), "-inf");
}

// Whatever the user's locale says, numbers are written with ".".
TEST(GraphNumbers, DecimalPointIsAlwaysAPoint)
{
    const QLocale oldDefault;
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr)
            break;
    }
    EXPECT_EQ(LFloatToStrF(2.5, TStringFloatFormat::sffGeneral, 5, 4), QStringLiteral("2.5"));
    EXPECT_EQ(LFloatToStrF(1234.5, TStringFloatFormat::sffNumber, 15, 1), QStringLiteral("1,234.5"));
    EXPECT_EQ(band_text::FixedText(1.25, 2, 4), "1.25");

    LMyFFTDrawPhase g;
    ApplyEqSettings(g);
    const auto texts = g.ParamTexts(0, -2.5, 2000.0, 1500.0f, 0.71);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, QStringLiteral("Q:0.71"));
    EXPECT_EQ(texts[1].text, QStringLiteral("1.50KHz"));
    EXPECT_EQ(texts[2].text, QStringLiteral("-2.5dB"));
    g.SetYLabelScale(0.5);
    for (const QString& s : Texts(g.YAxisLabelTexts()))
        EXPECT_FALSE(s.contains(QLatin1Char(','))) << s.toStdString();

    std::setlocale(LC_ALL, oldC.c_str());
    QLocale::setDefault(oldDefault);
}

// ---------------------------------------------------------------------------
// Construction, setters and ranges.

TEST(ResponseGraph, ValuesAfterConstruction)
{
    LMyFFTDrawPhase g;
    EXPECT_EQ(g.width(), 500);
    EXPECT_EQ(g.height(), 250);
    EXPECT_EQ(g.Color(), (LRgb{0, 0, 0}));
    EXPECT_EQ(g.AxisColor(), (LRgb{0, 140, 0}));
    EXPECT_EQ(g.GridColor(), (LRgb{0, 72, 0}));
    EXPECT_EQ(g.AxisStyle(), TMyAxisStyle::CenteredBox);
    EXPECT_TRUE(g.YAutoScale());
    EXPECT_EQ(g.YMax(), 18.0);
    EXPECT_EQ(g.YMin(), -18.0);
    EXPECT_EQ(g.XMax(), 4130.0);
    EXPECT_EQ(g.XMin(), 1030.0);
    EXPECT_EQ(g.NumHorzGrid(), 11);
    EXPECT_EQ(g.NumVertGrid(), 10);
    EXPECT_EQ(g.YLabel(), QStringLiteral("dB"));
    EXPECT_EQ(g.XTitle(), QStringLiteral("Frequency "));
    EXPECT_EQ(g.PlotTitle(), QStringLiteral("Frequency Response"));
    EXPECT_EQ(g.AxisLabelFont().color, colors::clYellow);
    EXPECT_EQ(g.MouseCoordFont().color, colors::clLime);
    EXPECT_EQ(g.FFTNuimber, TFFTNumber::n4096);
    EXPECT_EQ(g.SampleRate, TSampleRate::n48000);
    EXPECT_EQ(g.MouseX(), 0.0);
    EXPECT_EQ(g.PlotList().Count(), 0);
    for (int n = 0; n < LMyFFTDrawPhase::kMarkerSlots; ++n) {
        EXPECT_EQ(g.markerX[std::size_t(n)], 0.0);
        EXPECT_EQ(g.markerKind[std::size_t(n)], 0);
        EXPECT_FALSE(g.markerHidden[std::size_t(n)]);
    }
}

TEST(ResponseGraph, SettersHoldTheirValuesToTheirRanges)
{
    LMyFFTDrawPhase g;
    g.resize(300, 200);
    g.SetPointSize(0);
    EXPECT_EQ(g.PointSize(), 1);
    g.SetPointSize(15);
    EXPECT_EQ(g.PointSize(), 10);
    g.SetHorzTickLength(-5);
    EXPECT_EQ(g.HorzTickLength(), 0);
    g.SetHorzTickLength(1000);
    EXPECT_EQ(g.HorzTickLength(), 300);
    g.SetVertTickLength(-1);
    EXPECT_EQ(g.VertTickLength(), 0);
    g.SetVertTickLength(1000);
    EXPECT_EQ(g.VertTickLength(), 200);
    g.SetNumHorzGrid(-1);
    EXPECT_EQ(g.NumHorzGrid(), 0);
    g.SetNumVertGrid(-3);
    EXPECT_EQ(g.NumVertGrid(), 0);
}

TEST(ResponseGraph, RangesNeverBecomeEmpty)
{
    LMyFFTDrawPhase g;
    g.SetYAutoScale(false);
    g.SetYMax(g.YMin());
    EXPECT_EQ(g.YMax(), g.YMin() + 1);
    g.SetXAutoScale(false);
    g.SetXMin(g.XMax());
    EXPECT_EQ(g.XMax(), g.XMin() + 1);

    // A Log axis with a minimum <= 0: a hundredth of the maximum from the
    // range setters, a tenth when set through the format.
    g.SetYAxisFormat(TMyAxisFormat::Log);
    g.SetXYMinMax(1.0, 10.0, -5.0, 50.0);
    EXPECT_DOUBLE_EQ(g.YMin(), 0.5);
    g.SetYAxisFormat(TMyAxisFormat::Linear);
    g.SetXYMinMax(1.0, 10.0, -5.0, 50.0);
    g.SetYAxisFormat(TMyAxisFormat::Log);
    EXPECT_DOUBLE_EQ(g.YMin(), 5.0);
    // A Log range of one value is widened by a decade, and the mapping
    // stays finite.
    g.SetXAxisFormat(TMyAxisFormat::Log);
    g.SetXYMinMax(5.0, 5.0, 5.0, 5.0);
    EXPECT_EQ(g.XMax(), 50.0);
    EXPECT_EQ(g.YMax(), 50.0);
    g.resize(400, 200);
    g.ResizePaintPage();
    EXPECT_NEAR(g.ScreenX(50.0), g.GetPlotWidth(), 1e-9);
    EXPECT_NEAR(g.ScreenY(50.0), 0.0, 1e-9);
}

TEST(ResponseGraph, AutoScaleFollowsThePlots)
{
    LMyFFTDrawPhase g;
    g.FindYMaxMin();
    EXPECT_EQ(g.YMax(), 1.0);
    EXPECT_EQ(g.YMin(), -1.0);
    const double y[] = {-3.0, 7.0, std::nan(""), 2.0};
    g.FFTDraw(y, 4, 1, colors::clRed, 0);
    EXPECT_EQ(g.YMax(), 7.0);
    EXPECT_EQ(g.YMin(), -3.0);
    EXPECT_EQ(g.XMax(), 3.0);
    EXPECT_EQ(g.XMin(), 0.0);
}

// ---------------------------------------------------------------------------
// Mapping.

TEST(ResponseGraph, ValueToPixelMapping)
{
    LMyFFTDrawPhase g;
    ApplyEqSettings(g);
    const int W = g.GetPlotWidth();
    const int H = g.GetPlotHeight();
    ASSERT_GT(W, 400);
    ASSERT_GT(H, 200);
    EXPECT_EQ(g.ScreenX(966.0), 0.0);
    EXPECT_DOUBLE_EQ(g.ScreenX(3940.0), W);
    EXPECT_DOUBLE_EQ(g.ScreenX(966.0 + 2974.0 / 4), W / 4.0);
    EXPECT_DOUBLE_EQ(g.ScreenY(18.0), 0.0);
    EXPECT_DOUBLE_EQ(g.ScreenY(-18.0), H);
    EXPECT_DOUBLE_EQ(g.ScreenY(0.0), H / 2.0);
    EXPECT_EQ(g.FFTScreenX(1234.5), g.ScreenX(1234.5));
    EXPECT_EQ(g.FFTScreenY(-7.25), g.ScreenY(-7.25));

    // Pixel -> value: the inverse, in control pixels.
    const QRect page = g.plotPage.destRect;
    EXPECT_DOUBLE_EQ(g.PlotX(page.left()), 966.0);
    EXPECT_NEAR(g.PlotX(page.left() + W / 2), 966.0 + 2974.0 * (W / 2) / W, 1e-9);
    EXPECT_DOUBLE_EQ(g.PlotY(page.top() + H), -18.0);
    EXPECT_DOUBLE_EQ(g.PlotY(page.top()), 18.0);

    // Truncation toward zero, held to the pixel limit.
    EXPECT_EQ(LMyFFTDrawPhase::TruncPixel(3.9), 3);
    EXPECT_EQ(LMyFFTDrawPhase::TruncPixel(-3.9), -3);
    EXPECT_EQ(LMyFFTDrawPhase::TruncPixel(1e300), LMyFFTDrawPhase::kPixelLimit);
    EXPECT_EQ(LMyFFTDrawPhase::TruncPixel(-1e300), -LMyFFTDrawPhase::kPixelLimit);
    EXPECT_EQ(LMyFFTDrawPhase::TruncPixel(std::nan("")), -LMyFFTDrawPhase::kPixelLimit);
}

// A window turns a mouse position into frequency and gain, and finds the
// marker under the mouse, from the plot area's origin: the values agree
// with the graph's own mapping whatever the labels and titles take.
TEST(ResponseGraph, MousePositionsMapThroughThePlotOrigin)
{
    LMyFFTDrawPhase g;
    ApplyEqSettings(g);
    g.DrawBlock(6.0, FrequencyToBin(2000.0), colors::clRed, 4, false, 1);
    for (bool yTitle : {false, true}) {
        SCOPED_TRACE(yTitle ? "with a y title" : "without");
        g.SetShowYTitle(yTitle);
        const int W = g.GetPlotWidth();
        const int H = g.GetPlotHeight();
        const double x = g.PlotX(g.PlotLeft() + W / 2);
        const double y = g.PlotY(g.PlotTop() + H / 2);
        EXPECT_NEAR(g.ScreenX(x), W / 2, 1e-9);
        EXPECT_NEAR(g.ScreenY(y), H / 2, 1e-9);
        EXPECT_NEAR(x, g.XMin() + (W / 2) * (g.XMax() - g.XMin()) / W, 1e-9);
        // The marker's pixel, as a mouse position on the control, reads
        // back the marker's values to within a pixel.
        const QPoint at = g.GetBlockPos(4) + QPoint(g.PlotLeft(), g.PlotTop());
        EXPECT_NEAR(g.PlotX(at.x()), g.markerX[4], (g.XMax() - g.XMin()) / W);
        EXPECT_NEAR(g.PlotY(at.y()), g.markerY[4], (g.YMax() - g.YMin()) / H);
    }
    // The y title moves the plot area right by twice its height.
    const int withTitle = g.PlotLeft();
    g.SetShowYTitle(false);
    EXPECT_EQ(withTitle - g.PlotLeft(), 2 * QFontMetrics(g.AxisTitleFont().ToQFont()).height());
}

TEST(ResponseGraph, LogMappingTakesNoLogOfZero)
{
    LMyFFTDrawPhase g;
    g.resize(410, 220);
    g.SetXAutoScale(false);
    g.SetYAutoScale(false);
    g.SetXAxisFormat(TMyAxisFormat::Log);
    g.SetYAxisFormat(TMyAxisFormat::Log);
    g.SetXYMinMax(10.0, 10000.0, 0.1, 1000.0);
    g.ResizePaintPage();
    const double W = g.GetPlotWidth();
    const double H = g.GetPlotHeight();
    EXPECT_NEAR(g.ScreenX(100.0), W / 3, 1e-9);
    EXPECT_NEAR(g.ScreenY(10.0), H / 2, 1e-9);
    // Values <= 0 sit a decade below the minimum.
    EXPECT_NEAR(g.ScreenX(0.0), -W / 3, 1e-9);
    EXPECT_NEAR(g.ScreenX(-5.0), -W / 3, 1e-9);
    EXPECT_NEAR(g.ScreenY(0.0), H + H / 4, 1e-9);
    EXPECT_NEAR(g.PlotX(g.plotPage.destRect.left() + int(W)), 10000.0, 1e-6);
}

TEST(ResponseGraph, MappingOnAPageWithoutAreaStaysFinite)
{
    LMyFFTDrawPhase g;
    g.resize(0, 0);
    g.ResizePaintPage();
    EXPECT_EQ(g.GetPlotWidth(), 0);
    EXPECT_TRUE(std::isfinite(g.PlotX(100)));
    EXPECT_TRUE(std::isfinite(g.PlotY(100)));
    EXPECT_EQ(g.ScreenX(2000.0), 0.0);
    g.MouseDown1(Qt::LeftButton, LShift::Left, 5, 5);
    g.MouseMove1(LShift::Left, 50, 50);
    g.MouseUp1(Qt::LeftButton, 0, 50, 50);
    EXPECT_TRUE(std::isfinite(g.XMin()));
    EXPECT_TRUE(std::isfinite(g.YMax()));
}

TEST(ResponseGraph, FrequencyAxisFollowsBinsAndRate)
{
    LMyFFTDrawPhase g;
    g.SampleRate = TSampleRate::n96000;
    EXPECT_EQ(g.BinCount(), 4096);
    EXPECT_EQ(g.TopFrequency(), 48000.0);
    // The response grid of the filter engine.
    for (double f : {20.0, 1000.0, 20000.0})
        EXPECT_NEAR(g.FrequencyToGraphBin(f), FrequencyToBin(f), 1e-9) << f;
    g.SampleRate = TSampleRate::n192000;
    EXPECT_EQ(g.TopFrequency(), 72000.0);
    g.SampleRate = TSampleRate::n48000;
    g.FFTNuimber = TFFTNumber::n256;
    EXPECT_EQ(g.BinCount(), 256);
    EXPECT_NEAR(g.FrequencyToGraphBin(24000.0), 256.0, 1e-9);
    // Out-of-range values of the fields are held to their enumerations.
    g.FFTNuimber = static_cast<TFFTNumber>(9);
    g.SampleRate = static_cast<TSampleRate>(-4);
    EXPECT_EQ(g.BinCount(), 4096);
    EXPECT_EQ(g.TopFrequency(), 24000.0);
    EXPECT_EQ(g.FrequencyToGraphBin(0.0), 0.0);
}

// ---------------------------------------------------------------------------
// Layout.

TEST(ResponseGraph, LayoutOfTheEqWindowGraph)
{
    LMyFFTDrawPhase g;
    ApplyEqSettings(g);
    const QRect plot = g.plotPage.destRect;
    EXPECT_EQ(plot.top(), 10); // no plot title
    EXPECT_EQ(plot.right() + 1, 595 - 10);
    // The origin the windows map mouse positions from.
    EXPECT_EQ(g.PlotLeft(), plot.left());
    EXPECT_EQ(g.PlotTop(), 10);
    EXPECT_EQ(QSize(g.GetPlotWidth(), g.GetPlotHeight()), plot.size());
    const int labelH = QFontMetrics(g.AxisLabelFont().ToQFont()).height();
    EXPECT_EQ(plot.bottom() + 1, int(301 - 1.2 * labelH));
    EXPECT_EQ(g.xLabelPage.destRect, QRect(plot.left(), plot.bottom() + 1, plot.width(), 301 - plot.bottom() - 1));
    EXPECT_EQ(g.yLabelPage.destRect, QRect(0, 10, plot.left(), 291));
    EXPECT_EQ(g.marginPage.destRect, QRect(585, 0, 10, 301));
    // The y labels fit left of the plot area.
    const QFontMetrics fm(g.AxisLabelFont().ToQFont());
    for (const auto& l : g.YAxisLabelTexts())
        EXPECT_GE(l.at.x(), 0) << l.text.toStdString();
    EXPECT_GT(plot.left(), fm.horizontalAdvance(QStringLiteral("+18dB")));
}

// The room left of the plot area is the widest y label any number can
// have, and the coordinate box the widest "x = " text; both follow the
// label font and number format at every layout, also back to settings
// measured before and across graphs laid out in between.
TEST(ResponseGraph, LabelRoomFollowsFontAndFormatAtEveryLayout)
{
    auto widest = [](const LGraphFont& font, const QString& prefix, TStringFloatFormat format, int precision,
                     int digits) {
        const QFontMetrics fm(font.ToQFont());
        int s = 0;
        for (int k = -100; k <= 100; ++k)
            s = std::max(s, fm.horizontalAdvance(prefix + LFloatToStrF(std::pow(10.0, k) * std::numbers::pi, format,
                                                                        precision, digits)));
        return s;
    };
    auto expectRoom = [&](const LMyFFTDrawPhase& g) {
        const int precision = std::max(g.XLabelPrecision(), g.YLabelPrecision());
        const int digits = std::max(g.XLabelDigits(), g.YLabelDigits());
        EXPECT_EQ(g.PlotLeft(), -30 + widest(g.AxisLabelFont(), QString(), g.XLabelFormat(), precision, digits) + 4);
        const int box = widest(g.MouseCoordFont(), QStringLiteral("x = "), g.YLabelFormat(), g.YLabelPrecision(),
                               g.YLabelDigits());
        EXPECT_EQ(g.coordPage.destRect.left(), g.width() - box - 5);
    };
    LMyFFTDrawPhase g;
    ApplyEqSettings(g);
    expectRoom(g);
    const int small = g.PlotLeft();
    LGraphFont big = g.AxisLabelFont();
    big.pixelHeight = 23;
    big.bold = true;
    g.SetAxisLabelFont(big);
    expectRoom(g);
    EXPECT_GT(g.PlotLeft(), small);
    LGraphFont coordinates = g.MouseCoordFont();
    coordinates.pixelHeight = 17;
    g.SetMouseCoordFont(coordinates);
    expectRoom(g);
    g.SetXLabelFormat(TStringFloatFormat::sffExponent);
    expectRoom(g);
    g.SetYLabelPrecision(9);
    expectRoom(g);
    g.SetXLabelDigits(2);
    expectRoom(g);
    {
        LMyFFTDrawPhase other; // laid out with other settings in between
        other.SetAxisLabelFont(LGraphFont{QString(), 8, colors::clRed, false});
        expectRoom(other);
    }
    g.SetXLabelFormat(TStringFloatFormat::sffGeneral);
    g.SetYLabelPrecision(5);
    g.SetXLabelDigits(4);
    LGraphFont back = g.AxisLabelFont();
    back.pixelHeight = 11;
    back.bold = false;
    g.SetAxisLabelFont(back);
    expectRoom(g);
    EXPECT_EQ(g.PlotLeft(), small);
}

// A graph too small for its margins switches off what takes room (the
// plot title and x labels when the height runs out, the y labels and title
// when the width does) and starts again; when even then nothing fits, every
// page is left without area. Whatever is left tiles the control.
TEST(ResponseGraph, LayoutOfATinyGraphEnds)
{
    struct Case {
        QSize size;
        bool plotArea;
        bool xPagesOn; // plot title, x label and x title
        bool yPagesOn; // y label and y title
    };
    const Case cases[] = {
        {{0, 0}, false, false, false},  {{1, 1}, false, false, false},   {{9, 9}, false, false, false},
        {{12, 400}, true, true, false}, {{40, 12}, true, false, false},  {{595, 20}, true, false, true},
        {{595, 9}, false, false, true}, {{30, 301}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        const int W = c.size.width();
        const int H = c.size.height();
        LMyFFTDrawPhase g;
        g.SetShowPlotTitle(true);
        g.SetShowXTitle(true);
        g.SetShowYTitle(true);
        g.resize(c.size);
        g.ResizePaintPage();
        g.Redraw();
        const double y[] = {1.0, 2.0, 3.0};
        g.FFTDraw(y, 3, 1, colors::clRed, 3);
        g.DrawBlock(1.0, 1.0, colors::clRed, 0, false, 1);
        g.DrawParam(0, 1.0, 1.0, 100.0f, 1.0, colors::clYellow);
        g.DrawCurveFill(0, y, 3);
        g.SetCurveDisplay(true);
        g.UpdateCurvePage();

        EXPECT_EQ(g.ShowPlotTitle(), c.xPagesOn);
        EXPECT_EQ(g.ShowXLabel(), c.xPagesOn);
        EXPECT_EQ(g.ShowXTitle(), c.xPagesOn);
        EXPECT_EQ(g.ShowYLabel(), c.yPagesOn);
        EXPECT_EQ(g.ShowYTitle(), c.yPagesOn);
        EXPECT_EQ(g.plotPage.Empty(), !c.plotArea);
        for (const TPaintPage* page : {&g.plotPage, &g.xLabelPage, &g.yLabelPage, &g.plotTitlePage, &g.xTitlePage,
                                       &g.yTitlePage, &g.marginPage, &g.yTitleScratchPage, &g.coordPage}) {
            EXPECT_EQ(page->bitmap.size(), page->Empty() ? QSize(0, 0) : page->destRect.size());
            EXPECT_EQ(page->sourceRect, QRect(QPoint(0, 0), page->destRect.size()));
        }
        if (c.plotArea) {
            // Columns: the plot area ends 10 pixels before the right edge,
            // the margin takes those; without y labels the plot area starts
            // 30 pixels left of the control.
            const QRect plot = g.plotPage.destRect;
            EXPECT_EQ(plot.right() + 1, W - 10);
            EXPECT_EQ(g.marginPage.destRect, QRect(W - 10, 0, 10, H));
            if (!c.yPagesOn) {
                EXPECT_EQ(plot.left(), -30);
            }
            // Rows: the plot title (or 10 pixels), the plot area, the x
            // labels and the x title down to the bottom edge.
            const int titleH = QFontMetrics(g.PlotTitleFont().ToQFont()).height();
            EXPECT_EQ(plot.top(), c.xPagesOn ? 2 * titleH : 10);
            EXPECT_EQ(g.xLabelPage.destRect.top(), plot.bottom() + 1);
            EXPECT_EQ(g.xTitlePage.destRect.top(), g.xLabelPage.destRect.bottom() + 1);
            EXPECT_EQ(g.xTitlePage.destRect.bottom() + 1, H);
            EXPECT_EQ(g.GetBlockPos(0), QPoint(int(g.ScreenX(1.0)), int(g.ScreenY(1.0))));
        } else {
            for (const TPaintPage* page : {&g.plotPage, &g.xLabelPage, &g.yLabelPage, &g.plotTitlePage,
                                           &g.xTitlePage, &g.yTitlePage, &g.marginPage})
                EXPECT_EQ(page->destRect, QRect());
        }
        // The control shows its screen image, whatever is left of it.
        EXPECT_EQ(g.grab().toImage().convertToFormat(QImage::Format_RGB32), g.ScreenImage());
    }
    // 595 x 20: the plot area is what lies between the 10-pixel top and the
    // bottom edge.
    LMyFFTDrawPhase g;
    g.resize(595, 20);
    g.ResizePaintPage();
    EXPECT_EQ(g.GetPlotHeight(), 10);
}

// ---------------------------------------------------------------------------
// Label texts.

TEST(ResponseGraph, FrequencyLabels)
{
    LMyFFTDrawPhase g;
    ApplyEqSettings(g);
    EXPECT_EQ(Texts(g.XAxisLabelTexts()), (std::vector<QString>{"20Hz", "100Hz", "1KHz", "10KHz"}));
    // Each centred on its frequency's x.
    const QFontMetrics fm(g.AxisLabelFont().ToQFont());
    for (const auto& l : g.XAxisLabelTexts()) {
        const double f = l.text.startsWith(QLatin1String("1K")) ? 1000 : l.text.startsWith(QLatin1String("10K")) ? 10000
                                                                                                                 : l.text.chopped(2).toDouble();
        const double x = g.ScreenX(g.FrequencyToGraphBin(f));
        EXPECT_NEAR(l.at.x() + fm.horizontalAdvance(l.text) / 2.0, x, 1.0) << l.text.toStdString();
        EXPECT_EQ(l.at.y(), 1);
    }
    ApplyEqSettings(g, 800, 301);
    EXPECT_EQ(Texts(g.XAxisLabelTexts()), (std::vector<QString>{"20Hz", "100Hz", "1KHz", "10KHz", "20KHz", "50Hz",
                                                                "200Hz", "500Hz", "2KHz", "5KHz"}));
    ApplyEqSettings(g, 799, 301);
    EXPECT_EQ(g.XAxisLabelTexts().size(), 4u);
}

TEST(ResponseGraph, MagnitudeAndPhaseLabels)
{
    LMyFFTDrawPhase g;
    ApplyEqSettings(g);
    const int th = QFontMetrics(g.AxisLabelFont().ToQFont()).height();
    const auto mag = g.YAxisLabelTexts();
    EXPECT_EQ(Texts(mag), (std::vector<QString>{"+18dB", "-18dB", "-12dB", "-6dB", "0dB", "+6dB", "+12dB"}));
    EXPECT_EQ(mag[0].at.y(), 0);
    EXPECT_EQ(mag[1].at.y(), g.GetPlotHeight() - th);
    EXPECT_EQ(mag[4].at.y(), int(g.ScreenY(0.0) - th / 2.0));
    // Right-aligned 2 pixels from the page's right edge.
    const QFontMetrics fm(g.AxisLabelFont().ToQFont());
    for (const auto& l : mag)
        EXPECT_EQ(l.at.x() + fm.horizontalAdvance(l.text), g.yLabelPage.Width() - 2);

    // The phase view: units of 10 degrees labelled in degrees.
    g.SetNumHorzGrid(7);
    g.SetYLabel(QStringLiteral("\u00b0"));
    g.SetYLabelScale(10.0);
    const QString deg = QStringLiteral("\u00b0");
    EXPECT_EQ(Texts(g.YAxisLabelTexts()),
              (std::vector<QString>{"+180" + deg, "-180" + deg, "-90" + deg, "0" + deg, "+90" + deg}));

    // No grid subdivisions: only the top and bottom labels.
    g.SetNumHorzGrid(-1);
    EXPECT_EQ(Texts(g.YAxisLabelTexts()), (std::vector<QString>{"+180" + deg, "-180" + deg}));
}

// A grid value that is zero but for rounding reads 0, not a tiny number.
TEST(ResponseGraph, ZeroLabelHasNoRoundingLeft)
{
    LMyFFTDrawPhase g;
    ApplyEqSettings(g);
    g.SetXYMinMax(966.0, 3940.0, -1.8, 1.8);
    const auto texts = Texts(g.YAxisLabelTexts());
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("0dB")), texts.end());
    for (const QString& s : texts)
        EXPECT_FALSE(s.contains(QLatin1Char('E'))) << s.toStdString();
}

// ---------------------------------------------------------------------------
// The plot list.

TEST(PlotList, SameIdReplacesPointsAndKeepsColourAndStyle)
{
    LMyFFTDrawPhase g;
    const double a[] = {1.0, 2.0, 3.0};
    const double b[] = {-1.0, -2.0};
    EXPECT_FALSE(g.FFTDraw(a, 3, 7, colors::clRed, 3));
    EXPECT_TRUE(g.FFTDraw(b, 2, 7, colors::clBlue, 0));
    EXPECT_EQ(g.PlotList().Count(), 1);
    int count = 0;
    ASSERT_TRUE(g.GetPlotNumPoints(count, 7));
    EXPECT_EQ(count, 2);
    LRgb colour{};
    TMyPlotStyle style = -1;
    ASSERT_TRUE(g.GetPlotColor(colour, 7));
    ASSERT_TRUE(g.GetPlotStyle(style, 7));
    EXPECT_EQ(colour, colors::clRed);
    EXPECT_EQ(style, 3);
    double y[2] = {};
    double x[2] = {};
    ASSERT_TRUE(g.GetPlotY(y, 7));
    ASSERT_TRUE(g.GetPlotX(x, 7));
    EXPECT_EQ(y[1], -2.0);
    EXPECT_EQ(x[1], 1.0);

    // Missing ids report false and leave the caller's values alone.
    EXPECT_FALSE(g.GetPlotNumPoints(count, 8));
    EXPECT_FALSE(g.GetPlotColor(colour, 8));
    EXPECT_FALSE(g.GetPlotY(y, 8));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(g.RemovePlot(8));
    EXPECT_TRUE(g.RemovePlot(7));
    EXPECT_EQ(g.PlotList().Count(), 0);
}

TEST(PlotList, TheThreeFormsOfFFTDraw)
{
    LMyFFTDrawPhase g;
    const double y[] = {0.0, 1.0, 4.0, 9.0, 16.0};
    const double x[] = {-2.0, 0.5, 7.0, 8.0, 8.5};
    g.FFTDraw(x, y, 5, 1, colors::clRed, 0);
    g.FFTDraw(y, 5, 2, colors::clRed, 0);
    g.FFTDraw(y, 5, 10.0, 12.0, 3, colors::clRed, 0);
    double got[5];
    g.GetPlotX(got, 1);
    EXPECT_EQ(std::vector<double>(got, got + 5), std::vector<double>(x, x + 5));
    g.GetPlotX(got, 2);
    EXPECT_EQ(std::vector<double>(got, got + 5), Ramp(5, 0.0, 1.0));
    g.GetPlotX(got, 3);
    EXPECT_EQ(std::vector<double>(got, got + 5), Ramp(5, 10.0, 0.5));
    // A negative count or a missing array is a curve without points.
    g.FFTDraw(y, -4, 4, colors::clRed, 0);
    g.FFTDraw(nullptr, 3, 5, colors::clRed, 0);
    int count = -1;
    ASSERT_TRUE(g.GetPlotNumPoints(count, 4));
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(g.GetPlotNumPoints(count, 5));
    EXPECT_EQ(count, 0);
}

TEST(PlotList, NewestFirstAndCopiesReverse)
{
    TPlotList list;
    const double v[] = {1.0};
    for (int id : {1, 2, 3})
        EXPECT_FALSE(list.AddPlot(v, v, 1, id, colors::clRed, 0));
    auto ids = [](const TPlotListMember* m) {
        std::vector<int> out;
        for (; m != nullptr; m = m->next.get())
            out.push_back(m->id);
        return out;
    };
    EXPECT_EQ(ids(list.head.get()), (std::vector<int>{3, 2, 1}));
    TPlotList copy(list.head.get());
    EXPECT_EQ(ids(copy.head.get()), (std::vector<int>{1, 2, 3}));
    // Appending adds each member from the other's head: existing ids are
    // replaced in place, new ones go to the head.
    TPlotList other;
    other.AddPlot(v, v, 1, 9, colors::clBlue, 1);
    other.AddPlot(v, v, 1, 2, colors::clBlue, 1);
    copy.AppendList(other.head.get());
    EXPECT_EQ(ids(copy.head.get()), (std::vector<int>{9, 1, 2, 3}));
    // Appending a list to itself changes no id.
    copy.AppendList(copy.head.get());
    EXPECT_EQ(ids(copy.head.get()), (std::vector<int>{9, 1, 2, 3}));
    EXPECT_TRUE(copy.RemovePlot(1));
    EXPECT_FALSE(copy.RemovePlot(1));
    EXPECT_EQ(ids(copy.head.get()), (std::vector<int>{9, 2, 3}));
}

TEST(PlotList, AssignPlotCopiesCurvesInReverseAndSettings)
{
    LMyFFTDrawPhase a;
    ApplyEqSettings(a);
    a.SampleRate = TSampleRate::n192000;
    a.SetGridColor(LRgb{1, 2, 3});
    a.SetYLabel(QStringLiteral("\u00b0"));
    const double y[] = {1.0, 2.0};
    a.FFTDraw(y, 2, 1, colors::clRed, 0);
    a.FFTDraw(y, 2, 2, colors::clBlue, 0);
    LMyFFTDrawPhase b(a, nullptr);
    ASSERT_EQ(b.PlotList().Count(), 2);
    EXPECT_EQ(b.PlotList().head->id, 1);
    EXPECT_EQ(b.GridColor(), (LRgb{1, 2, 3}));
    EXPECT_EQ(b.YLabel(), QStringLiteral("\u00b0"));
    EXPECT_EQ(b.XMin(), 966.0);
    EXPECT_EQ(b.SampleRate, TSampleRate::n48000); // not copied
}

// ---------------------------------------------------------------------------
// Markers and parameter texts.

TEST(Markers, DrawBlockStoresTheSlotAndItsPixelPosition)
{
    LMyFFTDrawPhase g;
    ApplyEqSettings(g);
    g.DrawBlock(6.0, 2000.5, colors::clAqua, 3, false, 1);
    EXPECT_EQ(g.markerX[3], 2000.5);
    EXPECT_EQ(g.markerY[3], 6.0);
    EXPECT_EQ(g.markerColor[3], colors::clAqua);
    EXPECT_EQ(g.markerKind[3], 1);
    EXPECT_EQ(g.GetBlockPos(3), QPoint(int(g.ScreenX(2000.5)), int(g.ScreenY(6.0))));
    g.SetBlockParameter(3, 520.0, 5.0, 2.0, PeakingEq);
    EXPECT_EQ(g.markerFreq[3], 520.0);
    EXPECT_EQ(g.markerType[3], double(PeakingEq));

    // A new size moves every marker with the layout.
    g.resize(800, 400);
    g.ResizePaintPage();
    EXPECT_EQ(g.GetBlockPos(3), QPoint(int(g.ScreenX(2000.5)), int(g.ScreenY(6.0))));

    // Slots outside 0..49 are ignored; a position asked for one is the
    // nearest slot's.
    const auto before = g.markerX;
    g.DrawBlock(1.0, 1.0, colors::clRed, 50, false, 0);
    g.DrawBlock(1.0, 1.0, colors::clRed, -1, false, 0);
    g.SetBlockParameter(77, 1.0, 1.0, 1.0, 1);
    g.SetBlockPosition(1.0, 1.0, -3);
    EXPECT_EQ(g.markerX, before);
    EXPECT_EQ(g.GetBlockPos(-5), g.GetBlockPos(0));
    EXPECT_EQ(g.GetBlockPos(99), g.GetBlockPos(49));
}

TEST(ParameterTexts, PositionsAndTextsByDisplayType)
{
    LMyFFTDrawPhase g;
    ApplyEqSettings(g);
    const double x = 2000.0;
    const int tx = int(g.ScreenX(x) - 20);
    auto ys = [&](int type, double gain) {
        std::vector<int> out;
        for (const auto& t : g.ParamTexts(type, gain, x, 1000.0f, 1.41))
            out.push_back(t.at.y());
        return out;
    };
    const double up = g.ScreenY(6.0);
    const double down = g.ScreenY(-6.0);
    // A boost shows its texts below the marker, a cut above it.
    EXPECT_EQ(ys(0, 6.0), (std::vector<int>{int(up + 20), int(up + 33), int(up + 46)}));
    EXPECT_EQ(ys(0, -6.0), (std::vector<int>{int(down - 69), int(down - 56), int(down - 43)}));
    EXPECT_EQ(ys(4, 6.0), (std::vector<int>{int(up + 20), int(up + 33)}));
    EXPECT_EQ(ys(5, 6.0), (std::vector<int>{int(up + 20)}));
    EXPECT_EQ(ys(11, -6.0), (std::vector<int>{int(down - 43)}));
    EXPECT_TRUE(ys(9, 0.0).empty());
    EXPECT_TRUE(ys(-1, 0.0).empty());

    const auto peak = g.ParamTexts(0, 6.0, x, 1000.0f, 1.41);
    ASSERT_EQ(peak.size(), 3u);
    EXPECT_EQ(peak[0].text, QStringLiteral("Q:1.41"));
    EXPECT_EQ(peak[1].text, QStringLiteral("1.00KHz"));
    EXPECT_EQ(peak[2].text, QStringLiteral(" 6.0dB"));
    EXPECT_EQ(peak[0].at.x(), tx);
    EXPECT_EQ(g.ParamTexts(5, 0.0, x, 999.0f, 1.0)[0].text, QStringLiteral("999.0Hz"));
    const auto highPass = g.ParamTexts(4, 0.0, x, 80.0f, 0.71);
    ASSERT_EQ(highPass.size(), 2u);
    EXPECT_EQ(highPass[1].text, QStringLiteral("80.0Hz"));
}

TEST(BandFill, ClosingFollowsTheStoredTypeAndGain)
{
    LMyFFTDrawPhase g;
    ApplyEqSettings(g);
    std::vector<double> curve(4096, 0.0);
    auto lastPoint = [&](int type, double gain) {
        g.DrawParam(type, gain, 2000.0, 500.0f, 1.0, colors::clYellow);
        const QPainterPath path = g.FillPath(curve.data(), 4096, true);
        const auto e = path.elementAt(path.elementCount() - 1);
        return QPoint(int(e.x), int(e.y));
    };
    const int X10 = int(g.ScreenX(10.0));
    const int X20k = int(g.ScreenX(20000.0));
    const int Y0 = int(g.ScreenY(0.0));
    const int top = int(g.ScreenY(g.YMax()));
    const int bottom = int(g.ScreenY(g.YMin()));
    EXPECT_EQ(lastPoint(0, 3.0), QPoint(X20k, Y0));
    // A low shelf closes towards the top at the left when boosting, towards
    // the bottom when cutting.
    EXPECT_EQ(lastPoint(1, 3.0), QPoint(X10, top));
    EXPECT_EQ(lastPoint(1, -3.0), QPoint(X10, bottom));
    EXPECT_EQ(lastPoint(2, 3.0), QPoint(X10, Y0));
    EXPECT_EQ(lastPoint(4, 0.0), QPoint(X10, bottom));
    // Below 0: the curve alone.
    const QPainterPath bare = g.FillPath(curve.data(), 4096, false);
    g.DrawParam(-1, 0.0, 2000.0, 500.0f, 1.0, colors::clYellow);
    EXPECT_EQ(g.FillPath(curve.data(), 4096, true).elementCount(), bare.elementCount());
    // The display type passed to the fill itself is not looked at; more
    // than 4096 values are cut to 4096.
    std::vector<double> longCurve(5000, 1.0);
    g.DrawCurveFill(3, longCurve.data(), 5000);
    EXPECT_EQ(g.fillCurve[4095], 1.0);
}

// ---------------------------------------------------------------------------
// Mouse.

class GraphMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        ApplyEqSettings(g);
        W = g.GetPlotWidth();
        H = g.GetPlotHeight();
        left = g.plotPage.destRect.left();
        top = g.plotPage.destRect.top();
    }
    LMyFFTDrawPhase g;
    int W = 0, H = 0, left = 0, top = 0;
};

TEST_F(GraphMouse, PanMovesBothRangesWithThePointer)
{
    g.MouseDown1(Qt::LeftButton, LShift::Left, 200, 100);
    EXPECT_TRUE(g.Panning());
    g.MouseMove1(LShift::Left, 210, 94);
    const double dX = 10 * 2974.0 / W;
    const double dY = -6 * 36.0 / H;
    EXPECT_NEAR(g.XMin(), 966.0 - dX, 1e-9);
    EXPECT_NEAR(g.XMax(), 3940.0 - dX, 1e-9);
    EXPECT_NEAR(g.YMin(), -18.0 + dY, 1e-9);
    EXPECT_NEAR(g.YMax(), 18.0 + dY, 1e-9);
    g.MouseUp1(Qt::LeftButton, 0, 210, 94);
    EXPECT_FALSE(g.Panning());
    // Moves without a drag only report the position.
    g.MouseMove1(0, 300, 50);
    EXPECT_NEAR(g.XMin(), 966.0 - dX, 1e-9);
    EXPECT_NEAR(g.MouseX(), g.PlotX(300), 1e-12);
    EXPECT_NEAR(g.MouseY(), g.PlotY(50), 1e-12);
}

TEST_F(GraphMouse, AltDragZoomsAndCtrlDragZoomsToARectangle)
{
    g.MouseDown1(Qt::LeftButton, LShift::Alt | LShift::Left, 200, 100);
    EXPECT_TRUE(g.Zooming());
    g.MouseMove1(LShift::Alt | LShift::Left, 220, 100);
    const double dX = 20 * 2974.0 / W;
    EXPECT_NEAR(g.XMin(), 966.0 + dX, 1e-9);
    EXPECT_NEAR(g.XMax(), 3940.0 - dX, 1e-9);
    g.MouseUp1(Qt::LeftButton, 0, 220, 100);

    ApplyEqSettings(g);
    g.MouseDown1(Qt::LeftButton, LShift::Ctrl | LShift::Left, left + 100, top + 40);
    EXPECT_TRUE(g.RectZooming());
    g.MouseMove1(LShift::Ctrl | LShift::Left, left + 300, top + 140);
    ASSERT_NE(g.DragRect(), nullptr);
    EXPECT_EQ(*g.DragRect(), QRect(left + 100, top + 40, 200, 100));
    const double x0 = g.PlotX(left + 100), x1 = g.PlotX(left + 300);
    const double y0 = g.PlotY(top + 140), y1 = g.PlotY(top + 40);
    // The range stays while the rectangle is dragged.
    EXPECT_EQ(g.XMin(), 966.0);
    g.MouseUp1(Qt::LeftButton, 0, left + 300, top + 140);
    EXPECT_FALSE(g.RectZooming());
    EXPECT_EQ(g.DragRect(), nullptr);
    EXPECT_DOUBLE_EQ(g.XMin(), x0);
    EXPECT_DOUBLE_EQ(g.XMax(), x1);
    EXPECT_DOUBLE_EQ(g.YMin(), y0);
    EXPECT_DOUBLE_EQ(g.YMax(), y1);
}

TEST_F(GraphMouse, NothingMovesWithoutMouseControlOrTheLeftButton)
{
    g.SetMouseControl(false);
    g.MouseDown1(Qt::LeftButton, LShift::Left, 200, 100);
    g.MouseMove1(LShift::Left, 260, 150);
    g.MouseUp1(Qt::LeftButton, 0, 260, 150);
    EXPECT_EQ(g.XMin(), 966.0);
    EXPECT_EQ(g.YMax(), 18.0);
    g.SetMouseControl(true);
    g.MouseDown1(Qt::RightButton, LShift::Right, 200, 100);
    EXPECT_FALSE(g.Panning());
    g.MouseMove1(LShift::Right, 260, 150);
    EXPECT_EQ(g.XMin(), 966.0);
    // A double click puts the automatic range back (only where it is on).
    const double y[] = {-3.0, 4.0};
    g.FFTDraw(y, 2, 1, colors::clRed, 0);
    g.SetYAutoScale(true);
    g.SetXYMinMax(0, 10, -50, 50);
    g.DblClick1();
    EXPECT_EQ(g.YMin(), -3.0);
    EXPECT_EQ(g.YMax(), 4.0);
    EXPECT_EQ(g.XMax(), 10.0);
}

// The second press of a double click comes as a double-click event alone:
// OnDblClick runs, then the press handler, with Double in the shift state.
TEST_F(GraphMouse, ADoubleClickRunsOnDblClickAndThenThePress)
{
    std::vector<std::pair<std::string, TShiftState>> seen;
    g.OnMouseDown = [&](LMyFFTDrawPhase*, Qt::MouseButton b, TShiftState shift, int x, int y) {
        EXPECT_EQ(b, Qt::LeftButton);
        EXPECT_EQ(QPoint(x, y), QPoint(left + 40, top + 20));
        seen.push_back({"down", shift});
    };
    g.OnDblClick = [&](LMyFFTDrawPhase*) { seen.push_back({"double", 0}); };
    g.show();
    QTest::mouseDClick(&g, Qt::LeftButton, Qt::NoModifier, QPoint(left + 40, top + 20));
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, QPoint(left + 40, top + 20));
    const std::vector<std::pair<std::string, TShiftState>> expected = {
        {"double", 0}, {"down", LShift::Left | LShift::Double}};
    EXPECT_EQ(seen, expected);
}

// The control hands its mouse events to its handlers with the shift state;
// a window that routes them to the mouse operations pans the graph.
TEST_F(GraphMouse, EventsReachTheHandlers)
{
    std::vector<std::pair<std::string, TShiftState>> seen;
    g.OnMouseDown = [&](LMyFFTDrawPhase* s, Qt::MouseButton b, TShiftState shift, int x, int y) {
        seen.push_back({"down", shift});
        s->MouseDown1(b, shift, x, y);
    };
    g.OnMouseMove = [&](LMyFFTDrawPhase* s, Qt::MouseButton, TShiftState shift, int x, int y) {
        seen.push_back({"move", shift});
        s->MouseMove1(shift, x, y);
    };
    g.OnMouseUp = [&](LMyFFTDrawPhase* s, Qt::MouseButton b, TShiftState shift, int x, int y) {
        seen.push_back({"up", shift});
        s->MouseUp1(b, shift, x, y);
    };
    g.show();
    QTest::mousePress(&g, Qt::LeftButton, Qt::ControlModifier, QPoint(left + 50, top + 30));
    QTest::mouseMove(&g, QPoint(left + 250, top + 130));
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::ControlModifier, QPoint(left + 250, top + 130));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front().first, "down");
    EXPECT_EQ(seen.front().second, LShift::Ctrl | LShift::Left);
    EXPECT_EQ(seen.back().first, "up");
    EXPECT_NEAR(g.XMin(), 966.0 + 50 * 2974.0 / W, 1e-6);
    EXPECT_NEAR(g.XMax(), 966.0 + 250 * 2974.0 / W, 1e-6);

    // A handler that throws ends in the exception dialog, not in Qt.
    QStringList shown;
    LApplication::Instance()->SetExceptionPresenter(
        [&](const QString&, const QString& message) { shown.append(message); });
    g.OnMouseDown = [](LMyFFTDrawPhase*, Qt::MouseButton, TShiftState, int, int) { throw LException("boom"); };
    QTest::mousePress(&g, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    LApplication::Instance()->SetExceptionPresenter([](const QString&, const QString& message) {
        std::fprintf(stderr, "exception dialog: %s\n", qPrintable(message));
    });
    EXPECT_EQ(shown, QStringList{QStringLiteral("boom.")});
}

} // namespace
