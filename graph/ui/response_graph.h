// The frequency-response graph of the EQ and crossover windows: a plot area
// with a logarithmic frequency grid, axis labels, optional titles, a box of
// mouse coordinates, any number of curves, up to 50 band markers with their
// numbers and texts, the parameter text of the selected band with its
// semi-transparent band fill, a free text and a marker line.
//
// Everything is drawn with QPainter on off-screen pages (one QImage each);
// UpdatePaintPage copies a finished page onto the control's screen image,
// which paintEvent shows. The markers, marker line, free text, parameter
// text and band fill go over the plot page's copy at every update of the
// plot page, so that they stay on top of the curves.
//
// A paint brings the screen image up to date first: after a new layout (a
// new size, or a label, title or font setting) it clears it and redraws
// everything; after a change of the plot page that was not copied yet it
// copies the plot page; otherwise it shows the image as it is, so that a
// drag costs one redraw per mouse move.
//
// The x axis is measured in points (bins) of a logarithmic frequency grid
// of 256 * 2^k points, so that a curve computed on that grid is drawn with
// x = point index; the y axis is linear (dB, or phase in units of 10
// degrees).
//
// Pixel positions computed from values are truncated toward zero and held to
// +-kPixelLimit; curves and the band fill are drawn anti-aliased at their
// exact positions, reduced to the points that change the picture. Divisions
// by an empty range and logs of values <= 0 never reach the mapping. Numbers
// are always written with "." as the decimal point, whatever the user's
// locale.
#pragma once

#include "plot.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

enum class TMyAxisStyle { Box, Centered, CenteredBox, LB, None };
enum class TMyAxisFormat { Linear, Log };
enum class TFFTNumber { n256, n512, n1024, n2048, n4096 };
enum class TSampleRate { n48000, n96000, n192000 };
enum class TStringFloatFormat { sffGeneral, sffExponent, sffFixed, sffNumber, sffCurrency };

// Curve styles: 0 line; 1 and 2 point squares; 3 and 4 line and point squares.
using TMyPlotStyle = int;

// Shift state of a mouse operation: keys and buttons held.
using TShiftState = unsigned;
namespace LShift {
inline constexpr TShiftState Shift = 1u << 0;
inline constexpr TShiftState Alt = 1u << 1;
inline constexpr TShiftState Ctrl = 1u << 2;
inline constexpr TShiftState Left = 1u << 3;
inline constexpr TShiftState Right = 1u << 4;
inline constexpr TShiftState Middle = 1u << 5;
inline constexpr TShiftState Double = 1u << 6;
} // namespace LShift
TShiftState LShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

// A number as text in the given format (C locale): sffGeneral is the
// shortest of fixed and scientific with `precision` significant digits and
// at least `digits` exponent digits; sffExponent is d.ddd...E+dddd;
// sffFixed, sffNumber (thousands separated by ",") and sffCurrency ("$")
// have `digits` decimals and fall back to the exponent form when the
// integer part has more than `precision` digits.
QString LFloatToStrF(double value, TStringFloatFormat format, int precision, int digits);

// A font of the graph's pages: family (empty: the application's), character
// height in pixels, colour.
inline constexpr int kMaxFontPixels = 1000;

struct LGraphFont {
    QString name;
    int pixelHeight = 11;
    LRgb color{0, 0, 0};
    bool bold = false;

    QFont ToQFont() const;
    friend bool operator==(const LGraphFont&, const LGraphFont&) = default;
};

// One off-screen page.
class TPaintPage {
public:
    QImage bitmap;     // null while the page has no area
    QRect destRect;    // where the page lies on the control
    QRect sourceRect;  // (0, 0, width, height)
    LGraphFont font;

    // Sizes the bitmap to right - left by bottom - top (nothing when either
    // is not positive) and sets both rectangles.
    void SetBounds(int left, int top, int right, int bottom);
    void Fill(LRgb colour);
    void SetFont(const LGraphFont& f) { font = f; }
    int Width() const { return sourceRect.width(); }
    int Height() const { return sourceRect.height(); }
    bool Empty() const { return bitmap.isNull(); }
};

// One curve of the plot list.
class TPlotListMember {
public:
    std::vector<double> x;
    std::vector<double> y;
    LRgb color{0, 0, 0};
    TMyPlotStyle style = 0;
    int count = 0;
    int id = 0;
    std::unique_ptr<TPlotListMember> next;

    TPlotListMember() = default;
    // Copies the data, colour, style and id (not the link).
    TPlotListMember(const TPlotListMember& other);
    TPlotListMember& operator=(const TPlotListMember&) = delete;
    ~TPlotListMember();
    void FreeData();
};

// The curves of a graph; it owns its members. New curves go to the head.
class TPlotList {
public:
    std::unique_ptr<TPlotListMember> head;

    TPlotList() = default;
    // Deep copy, walking the source from its head and putting each copy at
    // the head: the copy holds the curves in reverse order.
    explicit TPlotList(const TPlotListMember* otherHead);
    TPlotList(const TPlotList&) = delete;
    TPlotList& operator=(const TPlotList&) = delete;
    ~TPlotList();

    void Clear();
    // Replaces the data of the curve of this id (its colour and style stay)
    // and returns true, or puts a new curve at the head and returns false.
    // A negative count or a missing array counts as no points.
    bool AddPlot(const double* x, const double* y, int count, int id, LRgb colour, TMyPlotStyle style);
    // AddPlot of every member of another list, from its head.
    void AppendList(const TPlotListMember* otherHead);
    bool RemovePlot(int id);
    bool FindPlot(TPlotListMember*& member, int id) const;
    int Count() const;
};

class LMyFFTDrawPhase : public QWidget, public LResponseGraph {
    Q_OBJECT
public:
    static constexpr int kMarkerSlots = 50;
    static constexpr int kFillPoints = 4096;
    // Screen positions are held to this, so that far-away values never
    // overflow an int or reach the painter as huge coordinates.
    static constexpr int kPixelLimit = 1 << 22;
    // Marker kinds.
    static constexpr int kSquare = 0;
    static constexpr int kCircle = 1;
    static constexpr int kLowPassLabel = 2;
    static constexpr int kHighPassLabel = 3;

    explicit LMyFFTDrawPhase(QWidget* parent = nullptr);
    // A graph with another graph's curves and settings (AssignPlot).
    LMyFFTDrawPhase(const LMyFFTDrawPhase& other, QWidget* parent);
    ~LMyFFTDrawPhase() override;
    LMyFFTDrawPhase& operator=(const LMyFFTDrawPhase&) = delete;

    // --- Events ---------------------------------------------------------
    std::function<void(LMyFFTDrawPhase*)> OnChange;
    using MouseHandler = std::function<void(LMyFFTDrawPhase*, Qt::MouseButton, TShiftState, int x, int y)>;
    MouseHandler OnMouseDown; // also the second press of a double click (Double in the shift state)
    MouseHandler OnMouseMove; // the button is Qt::NoButton
    MouseHandler OnMouseUp;
    std::function<void(LMyFFTDrawPhase*)> OnDblClick; // before OnMouseDown of the second press
    // After the screen image is shown, with the control's painter.
    std::function<void(LMyFFTDrawPhase*, QPainter&)> OnPaint;

    // --- Plain fields: assigning them redraws nothing -------------------
    TFFTNumber FFTNuimber = TFFTNumber::n4096;
    TSampleRate SampleRate = TSampleRate::n48000;

    // --- Properties -----------------------------------------------------
    LRgb Color() const { return color_; }
    void SetColor(LRgb colour);
    // The control's own visibility: false only after it was hidden.
    bool Visible() const;

    bool AutoRedraw() const { return autoRedraw_; }
    LRgb AxisColor() const { return axisColor_; }
    TMyAxisStyle AxisStyle() const { return axisStyle_; }
    TMyAxisFormat XAxisFormat() const { return xAxisFormat_; }
    TMyAxisFormat YAxisFormat() const { return yAxisFormat_; }
    bool ShowXLabel() const { return showXLabel_; }
    bool ShowYLabel() const { return showYLabel_; }
    bool ShowCoordinates() const { return showCoordinates_; }
    bool YAutoScale() const { return yAutoScale_; }
    bool XAutoScale() const { return xAutoScale_; }
    bool MouseControl() const { return mouseControl_; }
    void SetMouseControl(bool on) { mouseControl_ = on; }
    int PointSize() const { return pointSize_; }
    double YLabelScale() const { return yLabelScale_; }
    double YMax() const { return yMax_; }
    double YMin() const { return yMin_; }
    double XMax() const { return xMax_; }
    double XMin() const { return xMin_; }
    double MouseX() const { return mouseX_; }
    double MouseY() const { return mouseY_; }
    int XLabelPrecision() const { return xLabelPrecision_; }
    int YLabelPrecision() const { return yLabelPrecision_; }
    int XLabelDigits() const { return xLabelDigits_; }
    int YLabelDigits() const { return yLabelDigits_; }
    TStringFloatFormat XLabelFormat() const { return xLabelFormat_; }
    TStringFloatFormat YLabelFormat() const { return yLabelFormat_; }
    bool ShowVertGrid() const { return showVertGrid_; }
    bool ShowHorzGrid() const { return showHorzGrid_; }
    int NumVertGrid() const { return numVertGrid_; }
    int NumHorzGrid() const { return numHorzGrid_; }
    bool ShowVertTicks() const { return showVertTicks_; }
    bool ShowHorzTicks() const { return showHorzTicks_; }
    int VertTickLength() const { return vertTickLength_; }
    int HorzTickLength() const { return horzTickLength_; }
    LRgb GridColor() const { return gridColor_; }
    bool ShowXTitle() const { return showXTitle_; }
    bool ShowYTitle() const { return showYTitle_; }
    bool ShowPlotTitle() const { return showPlotTitle_; }
    QString XTitle() const { return xTitle_; }
    QString YTitle() const { return yTitle_; }
    QString YLabel() const { return yLabel_; }
    QString PlotTitle() const { return plotTitle_; }
    const LGraphFont& PlotTitleFont() const { return plotTitleFont_; }
    const LGraphFont& AxisTitleFont() const { return axisTitleFont_; }
    const LGraphFont& AxisLabelFont() const { return axisLabelFont_; }
    const LGraphFont& MouseCoordFont() const { return mouseCoordFont_; }

    virtual void Change();
    virtual void SetAxisColor(LRgb colour);
    virtual void SetAxisStyle(TMyAxisStyle style);
    virtual void SetYAxisFormat(TMyAxisFormat format);
    virtual void SetXAxisFormat(TMyAxisFormat format);
    virtual void SetYLabelFormat(TStringFloatFormat format);
    virtual void SetXLabelFormat(TStringFloatFormat format);
    virtual void SetYLabelPrecision(int precision);
    virtual void SetXLabelPrecision(int precision);
    virtual void SetYLabelDigits(int digits);
    virtual void SetXLabelDigits(int digits);
    virtual void SetShowXLabel(bool show);
    virtual void SetShowYLabel(bool show);
    virtual void SetShowCoordinates(bool show);
    virtual void SetYAutoScale(bool on);
    virtual void SetXAutoScale(bool on);
    virtual void SetYLabelScale(double scale);
    virtual void SetYMax(double v);
    virtual void SetYMin(double v);
    virtual void SetXMax(double v);
    virtual void SetXMin(double v);
    virtual void SetPointSize(int size);
    virtual void SetShowHorzGrid(bool show);
    virtual void SetShowVertGrid(bool show);
    virtual void SetShowHorzTicks(bool show);
    virtual void SetShowVertTicks(bool show);
    virtual void SetHorzTickLength(int length);
    virtual void SetVertTickLength(int length);
    virtual void SetNumHorzGrid(int n);
    virtual void SetNumVertGrid(int n);
    virtual void SetGridColor(LRgb colour);
    virtual void SetAutoRedraw(bool on);
    virtual void SetShowXTitle(bool show);
    virtual void SetShowYTitle(bool show);
    virtual void SetShowPlotTitle(bool show);
    virtual void SetXTitle(const QString& title);
    virtual void SetYTitle(const QString& title);
    virtual void SetYLabel(const QString& label);
    virtual void SetPlotTitle(const QString& title);
    virtual void SetPlotTitleFont(const LGraphFont& font);
    virtual void SetAxisTitleFont(const LGraphFont& font);
    virtual void SetAxisLabelFont(const LGraphFont& font);
    virtual void SetMouseCoordFont(const LGraphFont& font);

    // --- Mouse operations (the control does not call them itself) -------
    virtual void MouseMove1(TShiftState shift, int x, int y);
    virtual void MouseDown1(Qt::MouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp1(Qt::MouseButton button, TShiftState shift, int x, int y);
    virtual void DblClick1();
    bool Panning() const { return panning_; }
    bool Zooming() const { return zooming_; }
    bool RectZooming() const { return rectZooming_; }
    // The zoom rectangle on the control while one is dragged.
    const QRect* DragRect() const { return dragRect_.get(); }

    // --- Redraw chain ---------------------------------------------------
    void Redraw();
    void DrawPlotsAndLabels();
    void DrawPlotsAndLabelsNoUpdate();
    void DrawAllPlots();
    void DrawAxis();
    void DrawGrid();
    void DrawTicks();
    void DrawXAxisLabels();
    void DrawYAxisLabels();
    // The label texts with their top-left corners on the x and y label
    // pages (what DrawXAxisLabels and DrawYAxisLabels draw).
    struct AxisLabel {
        QString text;
        QPoint at;
    };
    std::vector<AxisLabel> XAxisLabelTexts() const;
    std::vector<AxisLabel> YAxisLabelTexts() const;
    void DrawTitles();
    void DrawMouseCoord();
    void ClearPlot();
    void RedrawScreen();
    void UpdatePaintPage(TPaintPage& page);
    void ResizePaintPage();

    // --- Mapping --------------------------------------------------------
    double ScreenX(double v) const;
    double ScreenY(double v) const;
    double FFTScreenX(double v) const { return ScreenX(v); }
    double FFTScreenY(double v) const { return ScreenY(v); }
    double PlotX(int px) const; // control pixels -> value
    double PlotY(int py) const;
    // Where the plot area lies on the control (its size is GetPlotWidth and
    // GetPlotHeight): a mouse position minus this origin is a position on
    // the plot page, as ScreenX/ScreenY and GetBlockPos give them. The
    // origin follows the label fonts and titles; windows take it from here.
    int PlotLeft() const { return plotPage.destRect.left(); }
    int PlotTop() const { return plotPage.destRect.top(); }
    // A screen position truncated toward zero and held to +-kPixelLimit
    // (a value that is not a number counts as far left or above).
    static int TruncPixel(double v);
    // Number of x bins (256 * 2^k) and top frequency (24000 Hz per rate
    // step), both with the fields held to their enumerations.
    int BinCount() const;
    double TopFrequency() const;
    // x bin of a frequency: BinCount * log10(f) / log10(TopFrequency).
    double FrequencyToGraphBin(double freq) const;

    void SetXYMinMax(double xMin, double xMax, double yMin, double yMax);
    void FindXMaxMin();
    void FindYMaxMin();
    void CompareMaxMin();
    void CalculateLogMaxMin();
    int GetPlotWidth() const { return plotPage.Width(); }
    int GetPlotHeight() const { return plotPage.Height(); }
    bool SetPlotWidth(int width);

    // --- Curves ---------------------------------------------------------
    bool FFTDraw(const double* x, const double* y, int count, int id, LRgb colour, TMyPlotStyle style);
    bool FFTDraw(const double* y, int count, int id, LRgb colour, int style) override;
    bool FFTDraw(const double* y, int count, double xFrom, double xTo, int id, LRgb colour, TMyPlotStyle style);
    bool RemovePlot(int id);
    void DrawOnePlot(const TPlotListMember& member);
    bool GetPlotStyle(TMyPlotStyle& style, int id) const;
    bool GetPlotColor(LRgb& colour, int id) const;
    bool GetPlotNumPoints(int& count, int id) const;
    bool GetPlotX(double* x, int id) const;
    bool GetPlotY(double* y, int id) const;
    void SetPlotColor(LRgb colour, int id);
    void SetPlotStyle(TMyPlotStyle style, int id);
    const TPlotList& PlotList() const { return *plotList; }

    // --- Markers --------------------------------------------------------
    // Slot n outside 0..49 is ignored.
    void DrawBlock(double y, double x, LRgb colour, int n, bool hidden, int kind) override;
    void SetBlockParameter(int n, double freq, double gain, double q, int type) override;
    void SetBlockPosition(double screenX, double screenY, int n);
    // Position of slot n (held to 0..49) in plot-page pixels (add PlotLeft
    // and PlotTop for control pixels).
    QPoint GetBlockPos(int n) const;
    void BlockPaint();

    // --- Parameter text and band fill -----------------------------------
    void DrawParam(int displayType, double gain, double x, float freq, double q, LRgb colour) override;
    void ShowParam(int displayType, double gain, double x, float freq, double q, LRgb colour);
    // Copies up to 4096 values and fills the band; the closing follows the
    // stored parameter text's type and gain.
    void DrawCurveFill(int displayType, const double* curve, int count) override;
    void SetCurveDisplay(bool show) override { curveDisplay = show; }
    void SetParameterDisplay(bool show) { parameterDisplay = show; }
    void CuveDisplayPaint();
    void UpdateCurvePage() override { UpdatePaintPage(plotPage); }
    // The parameter texts of a display type for these values, each with its
    // position on the plot page (what ShowParam draws).
    struct ParamText {
        QString text;
        QPoint at;
    };
    std::vector<ParamText> ParamTexts(int displayType, double gain, double x, float freq, double q) const;
    // The band outline (spline and closing lines) of a curve, as filled.
    // withClosing false gives the curve alone.
    QPainterPath FillPath(const double* curve, int count, bool withClosing) const;

    // --- Free text and marker line --------------------------------------
    void DrawTextA(int x, int y, int size, LRgb colour, const QString& fontName, const QString& text);
    void TextPaint();
    void DrawLine(double x, LRgb colour, bool box);
    void LinePaint();

    // --- Copying another graph ------------------------------------------
    void AssignPlot(const LMyFFTDrawPhase& other);
    void AssignPlotData(const LMyFFTDrawPhase& other);
    void AppendPlotData(const LMyFFTDrawPhase& other);
    void AssignPlotProperties(const LMyFFTDrawPhase& other);

    // What the control shows: the pages copied so far.
    const QImage& ScreenImage() const { return screen_; }

    // --- Pages ----------------------------------------------------------
    TPaintPage plotPage;
    TPaintPage xLabelPage;
    TPaintPage yLabelPage;
    TPaintPage plotTitlePage;
    TPaintPage xTitlePage;
    TPaintPage yTitlePage;
    TPaintPage marginPage;
    TPaintPage yTitleScratchPage;
    TPaintPage coordPage;

    // --- Marker, parameter, fill, text and line state --------------------
    std::array<double, kMarkerSlots> markerX{};
    std::array<double, kMarkerSlots> markerY{};
    std::array<double, kMarkerSlots> markerFreq{};
    std::array<double, kMarkerSlots> markerGain{};
    std::array<double, kMarkerSlots> markerQ{};
    std::array<double, kMarkerSlots> markerType{};
    std::array<LRgb, kMarkerSlots> markerColor{};
    std::array<QPoint, kMarkerSlots> markerPos{};
    std::array<bool, kMarkerSlots> markerHidden{};
    std::array<int, kMarkerSlots> markerKind{};

    bool curveDisplay = false;
    int paramType = 0;
    double paramGain = 0.0;
    double paramX = 0.0;
    float paramFreq = 0.0f;
    double paramQ = 0.0;
    LRgb paramColor{0, 0, 0};
    std::array<double, kFillPoints> fillCurve{};
    bool parameterDisplay = false;

    double lineX = 0.0;
    LRgb lineColor{0, 0, 0};
    bool lineBox = false;
    bool lineVisible = false;

    int textX = 0;
    int textY = 0;
    int textSize = 0;
    QString textFontName;
    LRgb textColor{0, 0, 0};
    QString text;

    int lastWidth = 0;
    int lastHeight = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SetProperties();
    void Initialize();
    void CleanUp();
    std::array<TPaintPage*, 9> Pages();

    // The marker figure of slot n with the given pen width.
    void PaintBlock(QPainter& p, int n, int penWidth);
    void PaintParam(QPainter& p, int displayType, double gain, double x, float freq, double q, LRgb colour);
    void PaintFill(QPainter& p, const double* curve, int count, bool outlineWithClosing);
    void PaintLine(QPainter& p, Qt::PenStyle style);
    void PaintText(QPainter& p);
    // The overlays drawn at every update of the plot page.
    void PaintOverlays(QPainter& p);
    void PaintPlot(QPainter& p, const TPlotListMember& member);
    // Calls paint with a painter on the plot page (marked as drawn on),
    // unless the page has no area.
    template <class Paint>
    void PaintOnPlotPage(Paint paint);
    // The x or y axis labels on their page, unless it has no area.
    void DrawAxisLabels(TPaintPage& page, std::vector<AxisLabel> (LMyFFTDrawPhase::*texts)() const);
    // The label and title pages that are switched on.
    std::vector<TPaintPage*> ShownTextPages();

    // What a setting redraws, with AutoRedraw on.
    void RedrawPlotsIfAuto();
    void RedrawPlotsAndLabelsIfAuto();
    // After a new range: the ranges held apart and their logs, then
    // RedrawPlotsAndLabelsIfAuto.
    void RangeChanged();
    // After a setting that takes room: a new layout, then (AutoRedraw) a
    // full redraw.
    void LayoutChanged();
    // After new curves: the auto-scaled ranges found again, then
    // LayoutChanged.
    void CurvesReplaced();
    // A mouse event passed to its handler, with the keys and buttons held.
    void ForwardMouse(QMouseEvent* event, const MouseHandler& handler, Qt::MouseButton button);

    // Horizontal grid values of the y axis.
    std::vector<double> HorzGridValues() const;
    // Vertical grid positions: value and whether it is a decade line.
    struct VertLine {
        double x;
        bool decade;
    };
    std::vector<VertLine> VertGridValues() const;

    double XSpan() const;
    double YSpan() const;
    double LogXSpan() const;
    double LogYSpan() const;

    std::unique_ptr<TPlotList> plotList;
    LRgb color_{0, 0, 0};
    bool autoRedraw_ = true;
    LRgb axisColor_{0, 140, 0};
    TMyAxisStyle axisStyle_ = TMyAxisStyle::CenteredBox;
    TMyAxisFormat xAxisFormat_ = TMyAxisFormat::Linear;
    TMyAxisFormat yAxisFormat_ = TMyAxisFormat::Linear;
    bool showXLabel_ = true;
    bool showYLabel_ = true;
    bool showCoordinates_ = true;
    bool yAutoScale_ = true;
    bool xAutoScale_ = true;
    bool mouseControl_ = true;
    int pointSize_ = 2;
    double yLabelScale_ = 1.0;
    double yMax_ = 18.0;
    double yMin_ = -18.0;
    double xMax_ = 4130.0;
    double xMin_ = 1030.0;
    double mouseX_ = 0.0;
    double mouseY_ = 0.0;
    int xLabelPrecision_ = 4;
    int yLabelPrecision_ = 5;
    int xLabelDigits_ = 4;
    int yLabelDigits_ = 4;
    TStringFloatFormat yLabelFormat_ = TStringFloatFormat::sffGeneral;
    TStringFloatFormat xLabelFormat_ = TStringFloatFormat::sffGeneral;
    bool showVertGrid_ = true;
    bool showHorzGrid_ = true;
    int numVertGrid_ = 10;
    int numHorzGrid_ = 11;
    bool showVertTicks_ = true;
    bool showHorzTicks_ = true;
    int vertTickLength_ = 0;
    int horzTickLength_ = 0;
    LRgb gridColor_{0, 72, 0};
    bool showXTitle_ = false;
    bool showYTitle_ = false;
    bool showPlotTitle_ = false;
    QString xTitle_;
    QString yTitle_;
    QString yLabel_;
    QString plotTitle_;
    LGraphFont plotTitleFont_;
    LGraphFont axisTitleFont_;
    LGraphFont axisLabelFont_;
    LGraphFont mouseCoordFont_;
    double logXMin_ = 0.0;
    double logXMax_ = 0.0;
    double logYMin_ = 0.0;
    double logYMax_ = 0.0;
    int lastMouseX_ = 0;
    int lastMouseY_ = 0;
    int dragStartX_ = 0;
    int dragStartY_ = 0;
    bool panning_ = false;
    bool zooming_ = false;
    bool rectZooming_ = false;
    std::unique_ptr<QRect> dragRect_;

    // Marks the plot page as drawn on since its last copy to the screen
    // image: the next paint copies it.
    void PlotPageDrawn();
    // Clears the screen image and draws every page again.
    void RedrawAll();

    QImage screen_;
    bool inPaint_ = false;
    bool redrawPending_ = true;     // the layout changed: the next paint redraws everything
    bool plotPageOffScreen_ = false; // the next paint copies the plot page
};
