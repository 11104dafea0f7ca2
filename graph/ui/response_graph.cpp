/*
 * Draws response curves in a widget. Curves live in a linked list of point arrays keyed by id.
 * Each setter changes a property and, with auto-redraw on, repaints the off-screen pages it
 * affects: plot area, axis labels, titles, margin and coordinate box. UpdatePaintPage copies a
 * page into a screen-sized image and adds the band markers, marker line, free text and parameter
 * fill on top of the plot area. paintEvent lays the pages out again after a size change, redraws
 * everything when a layout has set redrawPending_, and then draws the screen image; the mouse
 * handlers pan, zoom or rubber-band zoom the axis ranges.
 */
#include "response_graph.h"

#include "application.h"
#include "band_text_rules.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>

// ---------------------------------------------------------------------------
// Numbers as text, always with "." as the decimal point.

namespace {

// A value rounded to `significant` digits: digits d0 d1 ... and the decimal
// exponent of d0.
struct Rounded {
    // The digits without the point: 1234.56 at 4 significant digits gives "1235" with exponent 3.
    std::string digits;
    int exponent = 0;
};

// Lets to_chars do the rounding, then splits its scientific text into the digit string and the
// exponent after the 'e'.
Rounded RoundSignificant(double magnitude, int significant)
{
    char buf[64];
    // Scientific form with significant - 1 decimals yields exactly `significant` digits, so
    // 1234.56 at 4 gives "1.235e+03".
    const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, significant - 1);
    Rounded out;
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            out.digits.push_back(*p);
    }
    // from_chars accepts a leading '-' but not '+', so a plus is stepped over first: "e-05" parses
    // as -5 and "e+03" as 3.
    if (p < r.ptr && *p == 'e') {
        ++p;
        if (p < r.ptr && *p == '+')
            ++p;
        std::from_chars(p, r.ptr, out.exponent);
    }
    return out;
}

// Pads the exponent's absolute value with zeros to minDigits and then adds the sign: (-3, 2, true)
// gives "-03", (5, 4, false) gives "0005" and (8, 0, true) gives "+8".
std::string ExponentText(int exponent, int minDigits, bool plusSign)
{
    std::string e = std::to_string(std::abs(exponent));
    if (int(e.size()) < minDigits)
        e.insert(0, std::size_t(minDigits - int(e.size())), '0');
    if (exponent < 0)
        return "-" + e;
    return plusSign ? "+" + e : e;
}

// Strips trailing zeros, and then a bare point, only from texts that have a point: "1.500" becomes
// "1.5" and "2.000" becomes "2", while "100" keeps its zeros.
std::string StripZeros(std::string s)
{
    if (s.find('.') == std::string::npos)
        return s;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

// Puts a comma before every third digit of the whole part, counted from its right end, and keeps
// the fraction as it is: "1234567.89" becomes "1,234,567.89" and "123" stays "123".
std::string GroupThousands(const std::string& fixed)
{
    const std::size_t point = fixed.find('.');
    std::string whole = fixed.substr(0, point);
    const std::string rest = point == std::string::npos ? std::string() : fixed.substr(point);
    std::string out;
    const int n = int(whole.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out.push_back(',');
        out.push_back(whole[std::size_t(i)]);
    }
    return out + rest;
}

// Writes one digit before the point and an 'E' exponent with its sign: 0.00123 at precision 3 with
// 2 exponent digits gives "1.23E-03". Zero gets exponent 0.
std::string ExponentForm(double magnitude, int precision, int digits)
{
    const Rounded r = RoundSignificant(magnitude, precision);
    std::string s(1, r.digits.empty() ? '0' : r.digits[0]);
    if (r.digits.size() > 1)
        s += "." + r.digits.substr(1);
    return s + "E" + ExponentText(magnitude == 0.0 ? 0 : r.exponent, digits, true);
}

} // namespace

// NaN and the infinities come out as words; any other value has its magnitude formatted and a '-'
// put in front. Precision counts significant digits (1..18). Digits means exponent digits (0..4)
// in the general and exponent formats, but decimals (0..18) in the fixed, number and currency
// formats.
QString LFloatToStrF(double value, TStringFloatFormat format, int precision, int digits)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    precision = std::clamp(precision, 1, 18);
    const bool negative = value < 0;
    const double m = std::fabs(value);
    std::string body;
    switch (format) {
    // Plain notation is used while the rounded value has no more whole digits than precision and
    // an exponent of -5 or more; otherwise the exponent form is used with trailing zeros stripped.
    // At precision 4 with digits 4, 1234.56 gives "1235" and 123456 gives "1.235E0005".
    case TStringFloatFormat::sffGeneral: {
        const int expDigits = std::clamp(digits, 0, 4);
        if (m == 0.0) {
            body = "0";
            break;
        }
        const Rounded r = RoundSignificant(m, precision);
        if (r.exponent + 1 > precision || r.exponent < -5) {
            std::string mant(1, r.digits[0]);
            const std::string rest = r.digits.substr(1);
            if (!rest.empty())
                mant += "." + rest;
            body = StripZeros(mant) + "E" + ExponentText(r.exponent, expDigits, false);
        } else if (r.exponent >= 0) {
            std::string whole = r.digits.substr(0, std::min<std::size_t>(r.digits.size(), std::size_t(r.exponent + 1)));
            while (int(whole.size()) < r.exponent + 1)
                whole.push_back('0');
            const std::string frac =
                r.digits.size() > std::size_t(r.exponent + 1) ? r.digits.substr(std::size_t(r.exponent + 1)) : "";
            // 12.50 at precision 4 gives digits "1250" with exponent 1: whole part "12", fraction
            // "50", stripped to "12.5".
            body = StripZeros(frac.empty() ? whole : whole + "." + frac);
        } else {
            // Below 1, the digits follow -exponent-1 zeros after the point: 0.0123 at precision 3
            // is digits "123" with exponent -2, giving "0.0123".
            body = StripZeros("0." + std::string(std::size_t(-r.exponent - 1), '0') + r.digits);
        }
        break;
    }
    case TStringFloatFormat::sffExponent:
        body = ExponentForm(m, precision, std::clamp(digits, 0, 4));
        break;
    case TStringFloatFormat::sffFixed:
    case TStringFloatFormat::sffNumber:
    case TStringFloatFormat::sffCurrency: {
        const int decimals = std::clamp(digits, 0, 18);
        // The fixed formats switch to the exponent form, with as few exponent digits as needed,
        // once the value has more whole digits than precision: 123456789 at precision 4 gives
        // "1.235E+8".
        if (m != 0.0 && RoundSignificant(m, precision).exponent + 1 > precision) {
            body = ExponentForm(m, precision, 0);
            break;
        }
        // Number and Currency then group the thousands, and Currency puts "$" in front of the
        // grouped text. A negative sign is added later, so it comes before the "$".
        body = band_text::FixedText(m, decimals);
        if (format != TStringFloatFormat::sffFixed)
            body = GroupThousands(body);
        if (format == TStringFloatFormat::sffCurrency)
            body = "$" + body;
        break;
    }
    }
    // A value that rounds to zero has no sign.
    const bool allZero = body.find_first_not_of("0.,$") == std::string::npos;
    if (negative && !allZero)
        body.insert(0, 1, '-');
    return QString::fromStdString(body);
}

// Builds the LShift bit set from Qt's modifier and button flags. Double is never set here;
// ForwardMouse adds it for a double click.
TShiftState LShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= LShift::Shift;
    if (modifiers & Qt::AltModifier)
        s |= LShift::Alt;
    if (modifiers & Qt::ControlModifier)
        s |= LShift::Ctrl;
    if (buttons & Qt::LeftButton)
        s |= LShift::Left;
    if (buttons & Qt::RightButton)
        s |= LShift::Right;
    if (buttons & Qt::MiddleButton)
        s |= LShift::Middle;
    return s;
}

// ---------------------------------------------------------------------------
// Fonts, pages and the plot list.

QFont LGraphFont::ToQFont() const
{
    // An empty name keeps the default family. The pixel height is held to 1..kMaxFontPixels, so a
    // zero or negative size still yields a font.
    QFont f;
    if (!name.isEmpty())
        f.setFamily(name);
    f.setPixelSize(std::clamp(pixelHeight, 1, kMaxFontPixels));
    f.setBold(bold);
    return f;
}

// destRect places the page on the widget, and sourceRect has the same size at the origin. A page
// with no width or height loses its bitmap. The bitmap is rebuilt only when its size changes, so a
// page laid out again at the same size keeps its pixels.
void TPaintPage::SetBounds(int left, int top, int right, int bottom)
{
    const int w = right - left;
    const int h = bottom - top;
    destRect = QRect(left, top, std::max(0, w), std::max(0, h));
    sourceRect = QRect(0, 0, std::max(0, w), std::max(0, h));
    if (w <= 0 || h <= 0) {
        bitmap = QImage();
        return;
    }
    if (bitmap.width() != w || bitmap.height() != h)
        bitmap = QImage(w, h, QImage::Format_RGB32);
}

// Does nothing for a page without a bitmap.
void TPaintPage::Fill(LRgb colour)
{
    if (!bitmap.isNull())
        bitmap.fill(QColor(colour.r, colour.g, colour.b));
}

// Copies every member except next, so the copy stands alone, outside any list.
TPlotListMember::TPlotListMember(const TPlotListMember& other)
    : x(other.x), y(other.y), color(other.color), style(other.style), count(other.count), id(other.id)
{
}

TPlotListMember::~TPlotListMember()
{
    // Unlink iteratively, so that a long list never recurses deeply.
    std::unique_ptr<TPlotListMember> rest = std::move(next);
    while (rest)
        rest = std::move(rest->next);
}

// Empties both arrays and releases their memory; count is left for the caller to set.
void TPlotListMember::FreeData()
{
    x.clear();
    x.shrink_to_fit();
    y.clear();
    y.shrink_to_fit();
}

// Each member is copied and put at the front, so the new list is in reverse order: A, B, C becomes
// C, B, A.
TPlotList::TPlotList(const TPlotListMember* otherHead)
{
    for (const TPlotListMember* m = otherHead; m != nullptr; m = m->next.get()) {
        auto copy = std::make_unique<TPlotListMember>(*m);
        copy->next = std::move(head);
        head = std::move(copy);
    }
}

TPlotList::~TPlotList()
{
    Clear();
}

void TPlotList::Clear()
{
    head.reset();
}

// If a curve has this id, only its points are replaced (colour and style stay) and the result is
// true. Otherwise a new curve goes at the head and the result is false. A negative count or a
// missing array stores no points.
bool TPlotList::AddPlot(const double* x, const double* y, int count, int id, LRgb colour, TMyPlotStyle style)
{
    if (count < 0 || x == nullptr || y == nullptr)
        count = 0;
    TPlotListMember* found = nullptr;
    if (FindPlot(found, id)) {
        found->FreeData();
        found->x.assign(x, x + count);
        found->y.assign(y, y + count);
        found->count = count;
        return true;
    }
    auto m = std::make_unique<TPlotListMember>();
    m->x.assign(x, x + count);
    m->y.assign(y, y + count);
    m->count = count;
    m->id = id;
    m->color = colour;
    m->style = style;
    m->next = std::move(head);
    head = std::move(m);
    return false;
}

void TPlotList::AppendList(const TPlotListMember* otherHead)
{
    // Copies first: the other list may be this one.
    std::vector<TPlotListMember> copies;
    for (const TPlotListMember* m = otherHead; m != nullptr; m = m->next.get())
        copies.emplace_back(*m);
    // Each copy goes through AddPlot: an id already in this list only has its points replaced, and
    // a new id is put at the head.
    for (const TPlotListMember& m : copies)
        AddPlot(m.x.data(), m.y.data(), m.count, m.id, m.color, m.style);
}

bool TPlotList::RemovePlot(int id)
{
    // link points at the owning pointer of the member under test, so the head and inner members
    // unlink the same way. The removed member's next is moved out first, so freeing it leaves the
    // rest of the list in place.
    std::unique_ptr<TPlotListMember>* link = &head;
    while (*link) {
        if ((*link)->id == id) {
            std::unique_ptr<TPlotListMember> gone = std::move(*link);
            *link = std::move(gone->next);
            return true;
        }
        link = &(*link)->next;
    }
    return false;
}

// member is written only on success, and the first member with the id wins.
bool TPlotList::FindPlot(TPlotListMember*& member, int id) const
{
    for (TPlotListMember* m = head.get(); m != nullptr; m = m->next.get()) {
        if (m->id == id) {
            member = m;
            return true;
        }
    }
    return false;
}

int TPlotList::Count() const
{
    int n = 0;
    for (const TPlotListMember* m = head.get(); m != nullptr; m = m->next.get())
        ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Drawing helpers.

namespace {

QColor Q(LRgb c)
{
    return QColor(c.r, c.g, c.b);
}

// Font sizes given in points, at the 96 dots per inch the pages assume.
int PointsToPixels(int points)
{
    // 11 points is lround(14.67) = 15 pixels; 8 points is 11 pixels.
    return int(std::clamp(std::lround(points * 96.0 / 72.0), 1L, long(kMaxFontPixels)));
}

// Text with its cell's top-left corner at (x, y).
void TextOut(QPainter& p, int x, int y, const QString& s)
{
    // drawText places the baseline, so the ascent is added to put the top of the text cell at y.
    p.drawText(QPointF(x, y + p.fontMetrics().ascent()), s);
}

void SetPageFont(QPainter& p, const LGraphFont& f)
{
    p.setFont(f.ToQFont());
    p.setPen(Q(f.color));
}

// The outline of a GDI rectangle (left, top, right, bottom) for an odd pen
// width: pixel centres from left to right - 1.
QRectF OutlineBox(int l, int t, int r, int b)
{
    // (0, 0, 7, 7) gives QRectF(0.5, 0.5, 6, 6), so a 1-pixel pen covers pixel columns and rows 0
    // to 6.
    return QRectF(l + 0.5, t + 0.5, std::max(0, r - l - 1), std::max(0, b - t - 1));
}

double SafeRatio(double num, double den)
{
    // Returns 0 for a zero or non-finite divisor or a non-finite quotient. A collapsed range
    // therefore maps every value to the page's left or bottom edge instead of to infinity.
    if (den == 0.0 || !std::isfinite(den))
        return 0.0;
    const double r = num / den;
    return std::isfinite(r) ? r : 0.0;
}

// Subdivisions of the grid are held to this where they are drawn: more
// lines than any page has pixel rows show nothing more.
constexpr int kMaxGridSubdivisions = 1000;
// The log axes draw at most this many grid lines in all.
constexpr int kMaxGridLines = 20000;

// The grid values of a log axis from 10^logMin to 10^logMax: each decade's
// start and n values evenly between it and the next.
std::vector<double> LogGridValues(double logMin, double logMax, int n)
{
    // With logMin 1.3, logMax 3.5 and n 1, the values are 10, 55, 100, 550, 1000 and 5500. The
    // first decade starts below the range when logMin is not whole; ScreenX and ScreenY place such
    // values off the page. The line cap is tested only at the start of each decade.
    std::vector<double> out;
    if (!std::isfinite(logMin) || !std::isfinite(logMax))
        return out;
    for (double d = std::trunc(std::floor(logMin)); d < logMax && int(out.size()) < kMaxGridLines; d += 1.0) {
        const double a = std::pow(10.0, d);
        const double b = std::pow(10.0, d + 1);
        out.push_back(a);
        for (int i = 1; i <= n; ++i)
            out.push_back(a + i * (b - a) / (n + 1));
    }
    return out;
}

// Frequencies of the x labels as log10 values; the first four are drawn on
// narrow graphs.
constexpr std::array<double, 10> kXLabelLogs = {1.301029996, 2.0,         3.0,         4.0,         4.301029996,
                                                1.698970004, 2.301029996, 2.698970004, 3.301029996, 3.698970004};

constexpr LRgb kWhite{255, 255, 255};

// Which side of the drawing area a point lies beyond (0: none). Points
// beyond the same side can be joined by a straight line without changing
// what is visible.
int OutsideSide(QPointF p, double w, double h, double margin)
{
    // The sides are tested left, right, top, bottom in that order, so a point beyond a corner
    // counts for the first side that matches.
    if (p.x() < -margin)
        return 1;
    if (p.x() > w + margin)
        return 2;
    if (p.y() < -margin)
        return 3;
    if (p.y() > h + margin)
        return 4;
    return 0;
}

// Reduces a polyline to the points that change what it covers: a run of
// points beyond one side of the page keeps its first and last point, and a
// run within one pixel column keeps its first, lowest, highest and last
// point.
void DecimatePolyline(const std::vector<QPointF>& in, double w, double h, double margin, std::vector<QPointF>& out)
{
    out.clear();
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n) {
        const int side = OutsideSide(in[i], w, h, margin);
        std::size_t j = i + 1;
        // For a run beyond one side only its ends are kept, since the straight line between them
        // stays outside as well.
        if (side != 0) {
            while (j < n && OutsideSide(in[j], w, h, margin) == side)
                ++j;
            out.push_back(in[i]);
            if (j - 1 > i)
                out.push_back(in[j - 1]);
        } else {
            // A run inside one pixel column keeps its first point, its least and greatest y in
            // their order along the line, and its last point, never adding a point twice in a row.
            // Points at x 5.1..5.9 with y 3, 9, 1, 4, 6 keep y 3, 9, 1, 6.
            const double col = std::floor(in[i].x());
            while (j < n && std::floor(in[j].x()) == col && OutsideSide(in[j], w, h, margin) == 0)
                ++j;
            std::size_t lo = i, hi = i;
            for (std::size_t k = i; k < j; ++k) {
                if (in[k].y() < in[lo].y())
                    lo = k;
                if (in[k].y() > in[hi].y())
                    hi = k;
            }
            const std::size_t keep[4] = {i, std::min(lo, hi), std::max(lo, hi), j - 1};
            for (std::size_t k : keep) {
                if (out.empty() || out.back() != in[k])
                    out.push_back(in[k]);
            }
        }
        i = j;
    }
}

double Cross(QPointF a, QPointF b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// The unit vector u turned by the angle whose sine is `sine` (negative:
// the other way).
QPointF Turned(QPointF u, double sine)
{
    // The cosine is taken as non-negative, so a turn stays within a quarter circle either way; the
    // formula applies the rotation matrix to u.
    const double c = std::sqrt(std::max(0.0, 1.0 - sine * sine));
    return QPointF(u.x() * c - u.y() * sine, u.x() * sine + u.y() * c);
}

// Drops the points of a polyline that lie within `tolerance` pixels of the
// straight line between the points kept around them, so that the line looks
// the same with far fewer joins. From each kept point the run goes on while
// the direction to the next point stays inside the directions that pass
// every point of the run closely enough (an angular sleeve, kept as its two
// edge directions) and the run does not turn back; a run is at most kMaxRun
// points.
void SimplifyPolyline(const std::vector<QPointF>& in, double tolerance, std::vector<QPointF>& out)
{
    constexpr std::size_t kMaxRun = 256;
    out.clear();
    const std::size_t n = in.size();
    if (n <= 2) {
        out = in;
        return;
    }
    // The first point is always kept. Each pass adds the last point of the longest run that
    // qualifies, and the next pass starts from that point.
    out.push_back(in[0]);
    std::size_t anchor = 0;
    while (anchor < n - 1) {
        const QPointF a = in[anchor];
        bool haveSleeve = false;
        QPointF axis, lo, hi;
        double maxDist = 0.0;
        // The point right after the anchor is always accepted: no sleeve exists yet, and its
        // distance cannot fall below maxDist - tolerance while maxDist is 0. Each pass therefore
        // moves on by at least one point.
        std::size_t last = anchor + 1;
        for (std::size_t j = anchor + 1; j < n && j - anchor <= kMaxRun; ++j) {
            const QPointF d = in[j] - a;
            const double dist = std::sqrt(d.x() * d.x() + d.y() * d.y());
            if (dist < maxDist - tolerance)
                break; // turning back
            // Points within tolerance of the anchor pass without narrowing the sleeve. A point at
            // distance d allows directions within asin(tolerance / d) of its own; with tolerance
            // 0.2 and d 10 that is about 1.15 degrees either side.
            if (dist > tolerance) {
                const QPointF v = d / dist;
                const double spread = tolerance / dist;
                if (!haveSleeve) {
                    haveSleeve = true;
                    axis = v;
                    lo = Turned(v, -spread);
                    hi = Turned(v, spread);
                } else {
                    // The run ends at a point whose direction opposes the first one or lies
                    // outside the sleeve. Otherwise the sleeve shrinks to its overlap with this
                    // point's own sleeve.
                    if (QPointF::dotProduct(v, axis) <= 0 || Cross(lo, v) < 0 || Cross(v, hi) < 0)
                        break;
                    const QPointF vLo = Turned(v, -spread);
                    const QPointF vHi = Turned(v, spread);
                    if (Cross(lo, vLo) > 0)
                        lo = vLo;
                    if (Cross(vHi, hi) > 0)
                        hi = vHi;
                }
            }
            maxDist = std::max(maxDist, dist);
            last = j;
        }
        out.push_back(in[last]);
        anchor = last;
    }
}

// How far a simplified curve may stray from the exact one, in pixels.
constexpr double kCurveTolerance = 0.2;

// A cardinal spline through the points (tension 0.5: the tangent at a point
// is half the chord of its neighbours), as Bezier segments.
void AddCardinalSpline(QPainterPath& path, const std::vector<QPointF>& pts)
{
    if (pts.empty())
        return;
    path.moveTo(pts[0]);
    const std::size_t n = pts.size();
    if (n == 1)
        return;
    // The Bezier control points are p1 + (p2 - p0) / 6 and p2 - (p3 - p1) / 6. At the two ends the
    // missing neighbour is the end point itself, and a single point gives only a moveTo.
    constexpr double k = 0.5 / 3.0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const QPointF p0 = pts[i == 0 ? 0 : i - 1];
        const QPointF p1 = pts[i];
        const QPointF p2 = pts[i + 1];
        const QPointF p3 = pts[i + 2 < n ? i + 2 : n - 1];
        path.cubicTo(p1 + (p2 - p0) * k, p2 - (p3 - p1) * k, p2);
    }
}

// A screen position for drawing: the value held to +-kPixelLimit (a value
// that is not a number counts as far left or above).
double HoldPixel(double v)
{
    constexpr double limit = LMyFFTDrawPhase::kPixelLimit;
    if (std::isnan(v))
        return -limit;
    return std::clamp(v, -limit, limit);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction.

LMyFFTDrawPhase::LMyFFTDrawPhase(QWidget* parent) : QWidget(parent)
{
    // paintEvent covers the whole widget from the screen image, so the widget is opaque. Mouse
    // tracking delivers moves without a pressed button as well, so the coordinate box can follow
    // the pointer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    markerPos.fill(QPoint(0, 0));
    // SetProperties sets the defaults; Initialize then creates the empty curve list and resets
    // every page and font. The other members use plotList without checking it, so it must exist
    // once construction ends.
    SetProperties();
    Initialize();
}

LMyFFTDrawPhase::LMyFFTDrawPhase(const LMyFFTDrawPhase& other, QWidget* parent) : LMyFFTDrawPhase(parent)
{
    // Builds a new graph holding the other graph's curves and properties, as AssignPlot does.
    AssignPlot(other);
}

LMyFFTDrawPhase::~LMyFFTDrawPhase()
{
    CleanUp();
}

void LMyFFTDrawPhase::SetProperties()
{
    // The defaults are a 500 by 250 widget, axes 1030..4130 by -18..18, and linear axes with
    // auto-scale on, so the first curve added sets the ranges.
    resize(500, 250);
    color_ = LRgb{0, 0, 0};
    autoRedraw_ = true;
    axisColor_ = LRgb{0, 140, 0};
    axisStyle_ = TMyAxisStyle::CenteredBox;
    xAxisFormat_ = yAxisFormat_ = TMyAxisFormat::Linear;
    showXLabel_ = showYLabel_ = showCoordinates_ = true;
    yAutoScale_ = xAutoScale_ = true;
    mouseControl_ = true;
    pointSize_ = 2;
    yLabelScale_ = 1.0;
    yMax_ = 18.0;
    yMin_ = -18.0;
    xMax_ = 4130.0;
    xMin_ = 1030.0;
    xLabelPrecision_ = 4;
    yLabelPrecision_ = 5;
    xLabelDigits_ = yLabelDigits_ = 4;
    xLabelFormat_ = yLabelFormat_ = TStringFloatFormat::sffGeneral;
    showVertGrid_ = showHorzGrid_ = showVertTicks_ = showHorzTicks_ = true;
    vertTickLength_ = horzTickLength_ = 0;
    numVertGrid_ = 10;
    numHorzGrid_ = 11;
    gridColor_ = LRgb{0, 72, 0};
    showXTitle_ = showYTitle_ = showPlotTitle_ = false;
    xTitle_ = QStringLiteral("Frequency ");
    yTitle_ = QStringLiteral("dB");
    yLabel_ = QStringLiteral("dB");
    plotTitle_ = QStringLiteral("Frequency Response");
    FFTNuimber = TFFTNumber::n4096;
    SampleRate = TSampleRate::n48000;
    CalculateLogMaxMin();
}

void LMyFFTDrawPhase::Initialize()
{
    plotList = std::make_unique<TPlotList>();
    // Pages start empty; the first layout gives them bounds and bitmaps.
    for (TPaintPage* page : Pages())
        *page = TPaintPage();
    plotTitleFont_ = LGraphFont{{}, 11, colors::clLime, false};
    axisTitleFont_ = LGraphFont{{}, 11, colors::clLime, false};
    mouseCoordFont_ = LGraphFont{{}, 11, colors::clLime, false};
    axisLabelFont_ = LGraphFont{{}, 11, colors::clYellow, false};
}

void LMyFFTDrawPhase::CleanUp()
{
    plotList.reset();
    for (TPaintPage* page : Pages())
        *page = TPaintPage();
}

std::array<TPaintPage*, 9> LMyFFTDrawPhase::Pages()
{
    // The nine off-screen pages, for the steps that treat all of them alike.
    return {&plotPage,   &xLabelPage, &yLabelPage,        &plotTitlePage, &xTitlePage,
            &yTitlePage, &marginPage, &yTitleScratchPage, &coordPage};
}

bool LMyFFTDrawPhase::Visible() const
{
    // The graph counts as hidden only after an explicit hide. A graph that was never shown, such
    // as one built just to be grabbed into an image, still counts as visible and draws.
    return !(testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden));
}

void LMyFFTDrawPhase::SetColor(LRgb colour)
{
    color_ = colour;
    // The screen image is cleared at once, and the redraw follows whether or not auto-redraw is
    // on.
    if (!screen_.isNull())
        screen_.fill(Q(color_));
    Redraw();
}

// ---------------------------------------------------------------------------
// Setters.

namespace {

// A range made fit for a log axis: a range with no positive maximum becomes
// 1..10, a minimum that is not positive a tenth of the maximum.
void FitRangeToLog(double& min, double& max)
{
    // -18..18 becomes 1.8..18, and -5..-1 becomes 1..10.
    if (max <= 0) {
        max = 10;
        min = 1;
    } else if (min <= 0) {
        min = max * 0.1;
    }
}

// The least and greatest finite value of one coordinate over all curves;
// -1 and 1 when there is none.
std::pair<double, double> FiniteExtent(const TPlotListMember* head, std::vector<double> TPlotListMember::*values)
{
    // The member pointer chooses the x or the y arrays; infinities and NaN are skipped.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const TPlotListMember* m = head; m != nullptr; m = m->next.get()) {
        for (double v : m->*values) {
            if (!std::isfinite(v))
                continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (lo > hi)
        return {-1.0, 1.0};
    return {lo, hi};
}

} // namespace

void LMyFFTDrawPhase::Change()
{
    if (OnChange)
        OnChange(this);
}

// Redraws only the plot page (background, grid, ticks, axis and curves); labels and titles stay as
// they are.
void LMyFFTDrawPhase::RedrawPlotsIfAuto()
{
    if (autoRedraw_)
        DrawAllPlots();
}

// Redraws the plot page and both axis label pages and copies them to the screen image.
void LMyFFTDrawPhase::RedrawPlotsAndLabelsIfAuto()
{
    if (autoRedraw_)
        DrawPlotsAndLabels();
}

// Equal ends are pulled apart before the logs are taken from them.
void LMyFFTDrawPhase::RangeChanged()
{
    CompareMaxMin();
    CalculateLogMaxMin();
    RedrawPlotsAndLabelsIfAuto();
}

// The pages get their new bounds first; they are redrawn into only with auto-redraw on, while
// ResizePaintPage itself asks for a full redraw at the next paint.
void LMyFFTDrawPhase::LayoutChanged()
{
    ResizePaintPage();
    if (autoRedraw_)
        Redraw();
}

void LMyFFTDrawPhase::CurvesReplaced()
{
    FindXMaxMin();
    FindYMaxMin();
    LayoutChanged();
}

// Draws the axis lines over the plot page at once, even with auto-redraw off. Lines drawn earlier
// in the old colour, the decade grid lines included, keep it until the plot page is fully redrawn.
void LMyFFTDrawPhase::SetAxisColor(LRgb colour)
{
    axisColor_ = colour;
    DrawAxis();
}

void LMyFFTDrawPhase::SetAxisStyle(TMyAxisStyle style)
{
    axisStyle_ = style;
    RedrawPlotsAndLabelsIfAuto();
}

// The scale multiplies only the y label values; the curves and the grid do not change.
void LMyFFTDrawPhase::SetYLabelScale(double scale)
{
    yLabelScale_ = scale;
    RedrawPlotsAndLabelsIfAuto();
}

void LMyFFTDrawPhase::SetYLabel(const QString& label)
{
    yLabel_ = label;
    ResizePaintPage();
    RedrawPlotsAndLabelsIfAuto();
}

// The range is refitted to the curves first (only with x auto-scale on) and then made positive for
// a log axis.
void LMyFFTDrawPhase::SetXAxisFormat(TMyAxisFormat format)
{
    xAxisFormat_ = format;
    FindXMaxMin();
    if (format == TMyAxisFormat::Log)
        FitRangeToLog(xMin_, xMax_);
    CalculateLogMaxMin();
    RedrawPlotsAndLabelsIfAuto();
}

void LMyFFTDrawPhase::SetYAxisFormat(TMyAxisFormat format)
{
    yAxisFormat_ = format;
    FindYMaxMin();
    if (format == TMyAxisFormat::Log)
        FitRangeToLog(yMin_, yMax_);
    CalculateLogMaxMin();
    RedrawPlotsAndLabelsIfAuto();
}

// Format, precision and digits change the room the label and coordinate pages need, so each setter
// goes through SetShowXLabel or SetShowYLabel to lay the graph out again.
void LMyFFTDrawPhase::SetXLabelFormat(TStringFloatFormat format)
{
    xLabelFormat_ = format;
    SetShowXLabel(showXLabel_);
}

void LMyFFTDrawPhase::SetXLabelPrecision(int precision)
{
    xLabelPrecision_ = precision;
    SetShowXLabel(showXLabel_);
}

void LMyFFTDrawPhase::SetXLabelDigits(int digits)
{
    xLabelDigits_ = digits;
    SetShowXLabel(showXLabel_);
}

void LMyFFTDrawPhase::SetYLabelFormat(TStringFloatFormat format)
{
    yLabelFormat_ = format;
    SetShowYLabel(showYLabel_);
}

void LMyFFTDrawPhase::SetYLabelPrecision(int precision)
{
    yLabelPrecision_ = precision;
    SetShowYLabel(showYLabel_);
}

void LMyFFTDrawPhase::SetYLabelDigits(int digits)
{
    yLabelDigits_ = digits;
    SetShowYLabel(showYLabel_);
}

void LMyFFTDrawPhase::SetShowXLabel(bool show)
{
    showXLabel_ = show;
    LayoutChanged();
}

void LMyFFTDrawPhase::SetShowYLabel(bool show)
{
    showYLabel_ = show;
    LayoutChanged();
}

void LMyFFTDrawPhase::SetShowXTitle(bool show)
{
    showXTitle_ = show;
    LayoutChanged();
}

void LMyFFTDrawPhase::SetShowYTitle(bool show)
{
    showYTitle_ = show;
    LayoutChanged();
}

void LMyFFTDrawPhase::SetShowPlotTitle(bool show)
{
    showPlotTitle_ = show;
    LayoutChanged();
}

// A visible graph with auto-redraw clears the coordinate box and redraws the plot at once.
// Otherwise nothing is drawn until later; while the box is shown, the next mouse move outside a
// pan or zoom fills it again.
void LMyFFTDrawPhase::SetShowCoordinates(bool show)
{
    showCoordinates_ = show;
    if (Visible() && autoRedraw_) {
        coordPage.Fill(color_);
        UpdatePaintPage(coordPage);
        DrawAllPlots();
    }
}

// Turning auto-scale on refits the range to the curves at once; turning it off keeps the current
// range.
void LMyFFTDrawPhase::SetYAutoScale(bool on)
{
    yAutoScale_ = on;
    FindYMaxMin();
    RedrawPlotsAndLabelsIfAuto();
}

void LMyFFTDrawPhase::SetXAutoScale(bool on)
{
    xAutoScale_ = on;
    FindXMaxMin();
    RedrawPlotsAndLabelsIfAuto();
}

void LMyFFTDrawPhase::SetYMax(double v)
{
    yMax_ = v;
    RangeChanged();
}

void LMyFFTDrawPhase::SetYMin(double v)
{
    yMin_ = v;
    RangeChanged();
}

void LMyFFTDrawPhase::SetXMax(double v)
{
    xMax_ = v;
    RangeChanged();
}

void LMyFFTDrawPhase::SetXMin(double v)
{
    xMin_ = v;
    RangeChanged();
}

void LMyFFTDrawPhase::SetPointSize(int size)
{
    // pointSize_ is the half side of a point square, held to 1..10.
    pointSize_ = std::clamp(size, 1, 10);
    RedrawPlotsIfAuto();
}

void LMyFFTDrawPhase::SetShowHorzGrid(bool show)
{
    showHorzGrid_ = show;
    RedrawPlotsIfAuto();
}

void LMyFFTDrawPhase::SetShowVertGrid(bool show)
{
    showVertGrid_ = show;
    RedrawPlotsIfAuto();
}

void LMyFFTDrawPhase::SetShowHorzTicks(bool show)
{
    showHorzTicks_ = show;
    RedrawPlotsIfAuto();
}

void LMyFFTDrawPhase::SetShowVertTicks(bool show)
{
    showVertTicks_ = show;
    RedrawPlotsIfAuto();
}

void LMyFFTDrawPhase::SetGridColor(LRgb colour)
{
    gridColor_ = colour;
    RedrawPlotsIfAuto();
}

void LMyFFTDrawPhase::SetVertTickLength(int length)
{
    // Tick lengths are held to 0 up to the widget's height (vertical ticks) or width (horizontal
    // ticks), as the widget is sized at the time of the call.
    vertTickLength_ = std::clamp(length, 0, std::max(0, height()));
    RedrawPlotsIfAuto();
}

void LMyFFTDrawPhase::SetHorzTickLength(int length)
{
    horzTickLength_ = std::clamp(length, 0, std::max(0, width()));
    RedrawPlotsIfAuto();
}

void LMyFFTDrawPhase::SetNumHorzGrid(int n)
{
    // A negative count is taken as 0, which means no lines between the range's ends.
    numHorzGrid_ = std::max(0, n);
    RedrawPlotsAndLabelsIfAuto();
}

void LMyFFTDrawPhase::SetNumVertGrid(int n)
{
    numVertGrid_ = std::max(0, n);
    RedrawPlotsAndLabelsIfAuto();
}

void LMyFFTDrawPhase::SetAutoRedraw(bool on)
{
    // Turning it on redraws everything at once; turning it off leaves the current picture as it
    // is.
    autoRedraw_ = on;
    if (on)
        Redraw();
}

// The x and plot titles need no new layout, because their pages are sized from the fonts alone.
void LMyFFTDrawPhase::SetXTitle(const QString& title)
{
    xTitle_ = title;
    if (autoRedraw_)
        DrawTitles();
}

void LMyFFTDrawPhase::SetPlotTitle(const QString& title)
{
    plotTitle_ = title;
    if (autoRedraw_)
        DrawTitles();
}

// The y title's width sizes the scratch page, so the graph is laid out again.
void LMyFFTDrawPhase::SetYTitle(const QString& title)
{
    yTitle_ = title;
    ResizePaintPage();
    if (autoRedraw_)
        DrawTitles();
}

void LMyFFTDrawPhase::SetPlotTitleFont(const LGraphFont& font)
{
    plotTitleFont_ = font;
    // The page keeps its own copy of the font; the layout and, with auto-redraw, the redraw
    // follow.
    plotTitlePage.SetFont(font);
    LayoutChanged();
}

void LMyFFTDrawPhase::SetAxisTitleFont(const LGraphFont& font)
{
    axisTitleFont_ = font;
    xTitlePage.SetFont(font);
    yTitlePage.SetFont(font);
    LayoutChanged();
}

void LMyFFTDrawPhase::SetAxisLabelFont(const LGraphFont& font)
{
    axisLabelFont_ = font;
    xLabelPage.SetFont(font);
    yLabelPage.SetFont(font);
    LayoutChanged();
}

void LMyFFTDrawPhase::SetMouseCoordFont(const LGraphFont& font)
{
    mouseCoordFont_ = font;
    coordPage.SetFont(font);
    ResizePaintPage();
    RedrawPlotsAndLabelsIfAuto();
}

// ---------------------------------------------------------------------------
// Ranges and mapping.

int LMyFFTDrawPhase::BinCount() const
{
    // FFTNuimber taken as an index 0..4 gives 256, 512, 1024, 2048 or 4096 bins; values out of
    // range are held to the ends.
    const int k = std::clamp(static_cast<int>(FFTNuimber), 0, 4);
    return 256 << k;
}

double LMyFFTDrawPhase::TopFrequency() const
{
    // SampleRate taken as an index 0..2 gives a top of 24000, 48000 or 72000 Hz.
    const int k = std::clamp(static_cast<int>(SampleRate), 0, 2);
    return 24000.0 * (k + 1);
}

double LMyFFTDrawPhase::FrequencyToGraphBin(double freq) const
{
    if (!(freq > 0.0))
        return 0.0;
    // Bins are logarithmic: log10(freq) as a share of log10(top), times the bin count. With 4096
    // bins and a top of 48000 Hz, 1000 Hz lands at 4096 * 3 / 4.681, about 2625. A zero, negative
    // or NaN frequency gives 0.
    return BinCount() * std::log10(freq) / std::log10(TopFrequency());
}

double LMyFFTDrawPhase::XSpan() const
{
    return xMax_ - xMin_;
}

double LMyFFTDrawPhase::YSpan() const
{
    return yMax_ - yMin_;
}

double LMyFFTDrawPhase::LogXSpan() const
{
    return logXMax_ - logXMin_;
}

double LMyFFTDrawPhase::LogYSpan() const
{
    return logYMax_ - logYMin_;
}

int LMyFFTDrawPhase::TruncPixel(double v)
{
    return band_text::TruncToInt(HoldPixel(v));
}

double LMyFFTDrawPhase::ScreenX(double v) const
{
    const double w = plotPage.Width();
    // On a linear axis with xMin 966, xMax 3940 and a 500-pixel page, the value 2453 maps to pixel
    // 250.
    if (xAxisFormat_ == TMyAxisFormat::Linear)
        return w * SafeRatio(v - xMin_, XSpan());
    // On a log axis, a value of zero or less is placed a decade below the minimum, left of the
    // page, instead of taking its log.
    const double l = v > 0 ? std::log10(v) : (xMin_ > 0 ? std::log10(xMin_ * 0.1) : logXMin_ - 1.0);
    return w * SafeRatio(l - logXMin_, LogXSpan());
}

double LMyFFTDrawPhase::ScreenY(double v) const
{
    const double h = plotPage.Height();
    // Screen y grows downward, so the value is measured up from the page's bottom.
    if (yAxisFormat_ == TMyAxisFormat::Linear)
        return h - h * SafeRatio(v - yMin_, YSpan());
    const double l = v > 0 ? std::log10(v) : (yMin_ > 0 ? std::log10(yMin_ * 0.1) : logYMin_ - 1.0);
    return h - h * SafeRatio(l - logYMin_, LogYSpan());
}

double LMyFFTDrawPhase::PlotX(int px) const
{
    const double w = plotPage.Width();
    // PlotX and PlotY take widget pixels and undo ScreenX and ScreenY, after subtracting the plot
    // page's position; log axes go back through a power of ten.
    const double d = px - PlotLeft();
    if (xAxisFormat_ == TMyAxisFormat::Linear)
        return xMin_ + d * SafeRatio(XSpan(), w);
    return std::pow(10.0, logXMin_ + d * SafeRatio(LogXSpan(), w));
}

double LMyFFTDrawPhase::PlotY(int py) const
{
    const double h = plotPage.Height();
    // d is the distance from the page's bottom edge, negative for points inside the page.
    const double d = py - PlotTop() - h;
    if (yAxisFormat_ == TMyAxisFormat::Linear)
        return yMin_ - d * SafeRatio(YSpan(), h);
    return std::pow(10.0, logYMin_ - d * SafeRatio(LogYSpan(), h));
}

void LMyFFTDrawPhase::CompareMaxMin()
{
    // A range with equal ends is widened, by 1 on a linear axis or by a factor of 10 on a log
    // axis.
    if (yMax_ == yMin_)
        yMax_ = yAxisFormat_ == TMyAxisFormat::Log ? yMin_ * 10 : yMin_ + 1;
    if (xMax_ == xMin_)
        xMax_ = xAxisFormat_ == TMyAxisFormat::Log ? xMin_ * 10 : xMin_ + 1;
}

// On a log axis, non-positive ends are replaced before the logs are taken. A non-positive maximum
// becomes 10 on either axis; a non-positive minimum becomes a tenth of the maximum on x but a
// hundredth of it on y.
void LMyFFTDrawPhase::CalculateLogMaxMin()
{
    if (xAxisFormat_ == TMyAxisFormat::Log) {
        if (xMax_ <= 0)
            xMax_ = 10;
        if (xMin_ <= 0)
            xMin_ = xMax_ * 0.1;
        logXMax_ = std::log10(xMax_);
        logXMin_ = std::log10(xMin_);
    }
    if (yAxisFormat_ == TMyAxisFormat::Log) {
        if (yMax_ <= 0)
            yMax_ = 10;
        if (yMin_ <= 0)
            yMin_ = yMax_ * 0.01;
        logYMax_ = std::log10(yMax_);
        logYMin_ = std::log10(yMin_);
    }
}

void LMyFFTDrawPhase::FindYMaxMin()
{
    if (!yAutoScale_)
        return;
    // With auto-scale off the set range stands. With it on, the range spans the finite values of
    // every curve, or -1..1 when there are none.
    std::tie(yMin_, yMax_) = FiniteExtent(plotList->head.get(), &TPlotListMember::y);
    CompareMaxMin();
    CalculateLogMaxMin();
}

void LMyFFTDrawPhase::FindXMaxMin()
{
    if (!xAutoScale_)
        return;
    std::tie(xMin_, xMax_) = FiniteExtent(plotList->head.get(), &TPlotListMember::x);
    CompareMaxMin();
    CalculateLogMaxMin();
}

void LMyFFTDrawPhase::SetXYMinMax(double xMin, double xMax, double yMin, double yMax)
{
    xMin_ = xMin;
    xMax_ = xMax;
    yMin_ = yMin;
    yMax_ = yMax;
    // Sets all four ends with a single redraw; the mouse pan and zooms use it too. This first log
    // pass replaces non-positive ends on log axes before the compare.
    CalculateLogMaxMin();
    CompareMaxMin();
    // The compare may have moved a maximum: the logs follow it.
    CalculateLogMaxMin();
    RedrawPlotsAndLabelsIfAuto();
}

// Changes only the plot page's width: no other page moves, nothing is redrawn, and the result is
// always true.
bool LMyFFTDrawPhase::SetPlotWidth(int w)
{
    const QRect d = plotPage.destRect;
    plotPage.SetBounds(d.left(), d.top(), d.left() + std::max(0, w), d.top() + d.height());
    return true;
}

// ---------------------------------------------------------------------------
// Layout.

namespace {

// The width of the widest text of pi * 10^k (k = -100..100) in a number
// format after a prefix, in a font: the room the label and coordinate
// pages keep for any number. Measuring shapes all 201 texts; a graph lays
// itself out again at every font, size or label setting and every EQ
// window builds its graph, so the widths are kept for the run, by font,
// prefix and format (the user-interface thread's only).
int WidestScaledNumber(const QFont& font, const QString& prefix, TStringFloatFormat format, int precision, int digits)
{
    struct Measured {
        QFont font;
        QString prefix;
        TStringFloatFormat format;
        int precision;
        int digits;
        int width;
    };
    static std::vector<Measured> measured;
    // A stored width is reused only when the font, prefix and every format setting match.
    for (const Measured& m : measured) {
        if (m.format == format && m.precision == precision && m.digits == digits && m.prefix == prefix &&
            m.font == font)
            return m.width;
    }
    const QFontMetrics fm(font);
    int s = 0;
    for (int k = -100; k <= 100; ++k)
        s = std::max(s, fm.horizontalAdvance(prefix + LFloatToStrF(std::pow(10.0, k) * std::numbers::pi, format,
                                                                    precision, digits)));
    if (measured.size() >= 32)
        measured.clear(); // graphs set up in many ways: no list to search at length
    measured.push_back({font, prefix, format, precision, digits, s});
    return s;
}

} // namespace

void LMyFFTDrawPhase::ResizePaintPage()
{
    const int W = width();
    const int H = height();
    // The screen image keeps what it shows until the next paint redraws
    // everything at the new layout (a new image starts in the colour).
    if (screen_.size() != QSize(W, H)) {
        screen_ = (W > 0 && H > 0) ? QImage(W, H, QImage::Format_RGB32) : QImage();
        if (!screen_.isNull())
            screen_.fill(Q(color_));
    }

    for (;;) {
        // left starts 30 pixels left of the widget, so a 40-pixel widest y label puts the plot's
        // left edge at 40 + 4 - 30 = 14. Without a plot title the plot starts 10 pixels down.
        int left = -30, bottom = H, labelBottom = H, top = 0, titleWidth = 0, scratchW = 0, scratchH = 0;
        if (showXLabel_) {
            xLabelPage.SetFont(axisLabelFont_);
            const QFontMetrics fm(axisLabelFont_.ToQFont());
            // The x labels take 1.2 label lines off the plot's bottom; an x title takes two title
            // lines off both the plot and the label page.
            bottom = int(bottom - 1.2 * fm.height());
        }
        if (showXTitle_) {
            xTitlePage.SetFont(axisTitleFont_);
            const int th = QFontMetrics(axisTitleFont_.ToQFont()).height();
            bottom -= 2 * th;
            labelBottom -= 2 * th;
        }
        if (showYLabel_) {
            yLabelPage.SetFont(axisLabelFont_);
            const int precision = std::max(xLabelPrecision_, yLabelPrecision_);
            const int digits = std::max(xLabelDigits_, yLabelDigits_);
            // The room for y labels is measured in the x label format, using the larger precision
            // and the larger digit count of the two axes.
            left += WidestScaledNumber(axisLabelFont_.ToQFont(), QString(), xLabelFormat_, precision, digits) + 4;
        }
        if (showYTitle_) {
            yTitlePage.SetFont(axisTitleFont_);
            yTitleScratchPage.SetFont(axisTitleFont_);
            const QFontMetrics fm(axisTitleFont_.ToQFont());
            left += 2 * fm.height();
            titleWidth += 2 * fm.height();
            scratchW = fm.horizontalAdvance(yTitle_);
            scratchH = fm.height();
        }
        if (showPlotTitle_) {
            plotTitlePage.SetFont(plotTitleFont_);
            top += 2 * QFontMetrics(plotTitleFont_.ToQFont()).height();
        } else {
            top = 10;
        }
        if (showCoordinates_) {
            coordPage.SetFont(mouseCoordFont_);
            const QFont font = mouseCoordFont_.ToQFont();
            // The coordinate box sits at the top right, 5 pixels in from the edge, wide enough for
            // "x = " followed by the widest number in the y label format.
            const int s = WidestScaledNumber(font, QStringLiteral("x = "), yLabelFormat_, yLabelPrecision_, yLabelDigits_);
            const int h = 2 * QFontMetrics(font).height() + 10;
            coordPage.SetBounds(W - s - 5, top + 4, W - 5, top + h + 2);
        }
        if (top < bottom && left < W) {
            // The plot runs from left to 10 pixels short of the right edge, and the margin page
            // fills those 10 pixels over the full height. The x labels lie under the plot and the
            // x title under them; the y labels and the y title lie to the left.
            plotPage.SetBounds(left, top, W - 10, bottom);
            xLabelPage.SetBounds(left, bottom, W - 10, labelBottom);
            xTitlePage.SetBounds(left, labelBottom, W - 10, H);
            yLabelPage.SetBounds(titleWidth, top, left, H);
            yTitlePage.SetBounds(0, top, titleWidth, H);
            yTitleScratchPage.SetBounds(0, 0, scratchW, scratchH);
            plotTitlePage.SetBounds(0, 0, W - 10, top);
            marginPage.SetBounds(W - 10, 0, W, H);
            break;
        }
        // No room: switch off what takes room and start again, unless
        // nothing is left to switch off (a graph smaller than its fixed
        // margins then has empty pages).
        bool again = false;
        // This changes the show flags themselves, so the switched-off labels and titles stay off
        // when the graph grows again, until a setter shows them.
        if (bottom < top && (showPlotTitle_ || showXLabel_ || showXTitle_)) {
            showPlotTitle_ = showXLabel_ = showXTitle_ = false;
            again = true;
        }
        if (W < left && (showYLabel_ || showYTitle_)) {
            showYLabel_ = showYTitle_ = false;
            again = true;
        }
        if (!again) {
            for (TPaintPage* page : Pages())
                page->SetBounds(0, 0, 0, 0);
            break;
        }
    }

    // Marker screen positions follow the new page sizes.
    for (int n = 0; n < kMarkerSlots; ++n)
        SetBlockPosition(ScreenX(markerX[std::size_t(n)]), ScreenY(markerY[std::size_t(n)]), n);
    // The next paint redraws every page. Inside a paint no update is asked for, because that paint
    // draws the result itself.
    redrawPending_ = true;
    if (!inPaint_)
        update();
}

// ---------------------------------------------------------------------------
// Redraw chain.

void LMyFFTDrawPhase::Redraw()
{
    // Draws plots and labels, then the titles and the margin.
    DrawPlotsAndLabels();
    DrawTitles();
}

void LMyFFTDrawPhase::DrawPlotsAndLabels()
{
    // The plot page is copied to the screen image here. The NoUpdate form leaves the page marked
    // as off the screen, for the next paint to copy.
    DrawPlotsAndLabelsNoUpdate();
    UpdatePaintPage(plotPage);
}

void LMyFFTDrawPhase::DrawPlotsAndLabelsNoUpdate()
{
    DrawAllPlots();
    DrawXAxisLabels();
    DrawYAxisLabels();
}

void LMyFFTDrawPhase::PlotPageDrawn()
{
    // Marks that the plot page holds pixels the screen image lacks; paintEvent copies it over when
    // no full redraw is pending.
    plotPageOffScreen_ = true;
    if (!inPaint_)
        update(plotPage.destRect);
}

template <class Paint>
void LMyFFTDrawPhase::PaintOnPlotPage(Paint paint)
{
    // An empty page has no bitmap to paint on. The page is marked before painting, so the change
    // reaches the screen.
    if (plotPage.Empty())
        return;
    PlotPageDrawn();
    QPainter p(&plotPage.bitmap);
    paint(p);
}

void LMyFFTDrawPhase::RedrawAll()
{
    // The screen image is cleared, then every page is drawn and copied onto it.
    redrawPending_ = false;
    if (!screen_.isNull())
        screen_.fill(Q(color_));
    Redraw();
}

void LMyFFTDrawPhase::UpdatePaintPage(TPaintPage& page)
{
    // Copying the plot page clears its off-screen mark, even when there is no screen image to copy
    // to.
    if (&page == &plotPage)
        plotPageOffScreen_ = false;
    if (screen_.isNull() || page.Empty())
        return;
    {
        QPainter p(&screen_);
        // Source mode replaces the pixels, so nothing the screen image held shows through the
        // page.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(page.destRect.topLeft(), page.bitmap);
        if (&page == &plotPage) {
            // The markers, line and texts go on top of the curves at every
            // update; they are drawn on the copy, so that they never pile up
            // on the page itself.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setClipRect(page.destRect);
            p.translate(page.destRect.topLeft());
            PaintOverlays(p);
        }
    }
    if (!inPaint_)
        update(page.destRect);
}

std::vector<TPaintPage*> LMyFFTDrawPhase::ShownTextPages()
{
    // Lists only the text pages that are shown; the coordinate and scratch pages are handled
    // separately.
    std::vector<TPaintPage*> out;
    if (showXLabel_)
        out.push_back(&xLabelPage);
    if (showXTitle_)
        out.push_back(&xTitlePage);
    if (showYLabel_)
        out.push_back(&yLabelPage);
    if (showYTitle_)
        out.push_back(&yTitlePage);
    if (showPlotTitle_)
        out.push_back(&plotTitlePage);
    return out;
}

void LMyFFTDrawPhase::RedrawScreen()
{
    // Copies the text pages first, then the margin, then the plot page with its overlays.
    for (TPaintPage* page : ShownTextPages())
        UpdatePaintPage(*page);
    UpdatePaintPage(marginPage);
    UpdatePaintPage(plotPage);
}

void LMyFFTDrawPhase::ClearPlot()
{
    // Fills the pages with the background colour but copies nothing to the screen.
    for (TPaintPage* page : ShownTextPages())
        page->Fill(color_);
    if (showYTitle_)
        yTitleScratchPage.Fill(color_);
    marginPage.Fill(color_);
    plotPage.Fill(color_);
}

void LMyFFTDrawPhase::DrawAllPlots()
{
    // Skipped for an explicitly hidden graph or an empty plot page. The layers go background,
    // grid, ticks, axis, then curves from the head of the list, so the curve added first is
    // painted last and lies on top.
    if (!Visible() || plotPage.Empty())
        return;
    plotPage.Fill(color_);
    DrawGrid();
    DrawTicks();
    DrawAxis();
    PlotPageDrawn();
    QPainter p(&plotPage.bitmap);
    for (const TPlotListMember* m = plotList->head.get(); m != nullptr; m = m->next.get())
        PaintPlot(p, *m);
}

std::vector<double> LMyFFTDrawPhase::HorzGridValues() const
{
    std::vector<double> out;
    // On a linear axis, n lines fall evenly inside the range, never on its ends: -18..18 with 11
    // lines gives a step of 3 (-15, -12, ... 15), and with 7 lines a step of 4.5.
    const int n = std::min(numHorzGrid_, kMaxGridSubdivisions);
    if (yAxisFormat_ == TMyAxisFormat::Linear) {
        const double step = YSpan() / (n + 1);
        for (int i = 1; i <= n; ++i)
            out.push_back(yMin_ + i * step);
        return out;
    }
    return LogGridValues(logYMin_, logYMax_, n);
}

std::vector<LMyFFTDrawPhase::VertLine> LMyFFTDrawPhase::VertGridValues() const
{
    std::vector<VertLine> out;
    if (xAxisFormat_ == TMyAxisFormat::Linear) {
        // The frequency grid: every multiple 1..10 of the decades 10 Hz to
        // 10^14 Hz; the decade lines stand out.
        const double top = std::log10(TopFrequency());
        const int bins = BinCount();
        // Multiple 10 of one decade and multiple 1 of the next land on the same place; only the
        // latter is marked as a decade line. Positions are in graph bins, as in
        // FrequencyToGraphBin.
        for (int a = 1; a <= 14; ++a) {
            for (int m = 1; m <= 10; ++m) {
                const double f = m * std::pow(10.0, a);
                out.push_back({bins * std::log10(f) / top, m == 1});
            }
        }
        return out;
    }
    // A log x axis uses the subdivided decades from LogGridValues, none of them marked as decade
    // lines.
    for (double v : LogGridValues(logXMin_, logXMax_, std::min(numVertGrid_, kMaxGridSubdivisions)))
        out.push_back({v, false});
    return out;
}

void LMyFFTDrawPhase::DrawGrid()
{
    PaintOnPlotPage([this](QPainter& p) {
        const int W = plotPage.Width();
        const int H = plotPage.Height();
        if (showHorzGrid_) {
            p.setPen(QPen(Q(gridColor_), 0));
            for (double v : HorzGridValues()) {
                const int y = TruncPixel(ScreenY(v));
                if (y >= 0 && y < H)
                    p.drawLine(0, y, W - 1, y);
            }
        }
        if (showVertGrid_) {
            // Decade lines last, so that they lie over the others.
            const auto lines = VertGridValues();
            for (int pass = 0; pass < 2; ++pass) {
                // Pass 0 draws the plain lines in the grid colour and pass 1 the decade lines in
                // the axis colour; lines off the page are skipped.
                p.setPen(QPen(Q(pass == 1 ? axisColor_ : gridColor_), 0));
                for (const VertLine& l : lines) {
                    if (l.decade != (pass == 1))
                        continue;
                    const int x = TruncPixel(ScreenX(l.x));
                    if (x >= 0 && x < W)
                        p.drawLine(x, 0, x, H - 1);
                }
            }
        }
    });
}

void LMyFFTDrawPhase::DrawTicks()
{
    PaintOnPlotPage([this](QPainter& p) {
        const int W = plotPage.Width();
        const int H = plotPage.Height();
        p.setPen(QPen(Q(axisColor_), 0));
        if (showHorzTicks_ && horzTickLength_ > 0) {
            for (double v : HorzGridValues()) {
                const int y = TruncPixel(ScreenY(v));
                if (y >= 0 && y < H)
                    p.drawLine(0, y, horzTickLength_ - 1, y);
            }
        }
        if (showVertTicks_) {
            // Vertical ticks rise from the bottom edge. On a linear x axis they are 2 pixels
            // longer, so a tick length of 0 still draws 2-pixel ticks at every frequency line.
            const int extra = xAxisFormat_ == TMyAxisFormat::Linear ? 2 : 0;
            const int length = vertTickLength_ + extra;
            if (length > 0) {
                for (const VertLine& l : VertGridValues()) {
                    const int x = TruncPixel(ScreenX(l.x));
                    if (x >= 0 && x < W)
                        p.drawLine(x, H - 1, x, std::max(0, H - length));
                }
            }
        }
    });
}

void LMyFFTDrawPhase::DrawAxis()
{
    if (!Visible())
        return;
    PaintOnPlotPage([this](QPainter& p) {
        const int W = plotPage.Width();
        const int H = plotPage.Height();
        p.setPen(QPen(Q(axisColor_), 0));
        p.setBrush(Q(axisColor_));
        // Box and CenteredBox draw the frame. Centered and CenteredBox also draw a line at the
        // value 0 of each axis, skipped when 0 lies off the page. LB draws only the left and
        // bottom edges.
        const bool box = axisStyle_ == TMyAxisStyle::Box || axisStyle_ == TMyAxisStyle::CenteredBox;
        const bool centred = axisStyle_ == TMyAxisStyle::Centered || axisStyle_ == TMyAxisStyle::CenteredBox;
        if (box) {
            p.setBrush(Qt::NoBrush);
            p.drawRect(0, 0, W - 1, H - 1);
        }
        if (centred) {
            if (yMax_ != yMin_) {
                const int y = TruncPixel(ScreenY(0.0));
                if (y >= 0 && y < H)
                    p.drawLine(0, y, W - 1, y);
            }
            if (xMax_ != xMin_) {
                const int x = TruncPixel(ScreenX(0.0));
                if (x >= 0 && x < W)
                    p.drawLine(x, 0, x, H - 1);
            }
        }
        if (axisStyle_ == TMyAxisStyle::LB) {
            p.drawLine(0, 0, 0, H - 1);
            p.drawLine(0, H - 1, W - 1, H - 1);
        }
    });
}

std::vector<LMyFFTDrawPhase::AxisLabel> LMyFFTDrawPhase::XAxisLabelTexts() const
{
    std::vector<AxisLabel> out;
    const QFontMetrics fm(axisLabelFont_.ToQFont());
    // Widgets wider than 799 pixels get all ten labels; narrower ones get the first four.
    const int count = width() > 799 ? 10 : 4;
    const double top = std::log10(TopFrequency());
    for (int i = 0; i < count; ++i) {
        const double lg = kXLabelLogs[std::size_t(i)];
        // Each label is centred on its frequency's bin position, as the vertical grid is. Values
        // from 1000 up are written in thousands, so log 2 reads "100Hz" and log 3 reads "1KHz" in
        // the general format.
        const double x = ScreenX(BinCount() * lg / top);
        const double f = std::pow(10.0, lg);
        QString s;
        if (f < 1000)
            s = LFloatToStrF(f, xLabelFormat_, xLabelPrecision_, xLabelDigits_) + QStringLiteral("Hz");
        else
            s = LFloatToStrF(f / 1000, xLabelFormat_, xLabelPrecision_, xLabelDigits_) + QStringLiteral("KHz");
        out.push_back({s, QPoint(TruncPixel(x - fm.horizontalAdvance(s) * 0.5), 1)});
    }
    return out;
}

std::vector<LMyFFTDrawPhase::AxisLabel> LMyFFTDrawPhase::YAxisLabelTexts() const
{
    std::vector<AxisLabel> out;
    const QFontMetrics fm(axisLabelFont_.ToQFont());
    const int pageW = yLabelPage.Width();
    const int th = fm.height();
    // Labels are right-aligned 2 pixels in from the page's right edge.
    auto put = [&](const QString& s, int y) { out.push_back({s, QPoint(pageW - fm.horizontalAdvance(s) - 2, y)}); };
    if (yAxisFormat_ == TMyAxisFormat::Linear) {
        auto label = [&](double v, bool plus) {
            QString s = LFloatToStrF(v * yLabelScale_, yLabelFormat_, yLabelPrecision_, yLabelDigits_);
            if (plus)
                s.prepend(QLatin1Char('+'));
            return s + yLabel_;
        };
        // The top label carries a "+" and has the top of its cell at 0; the bottom label sits one
        // text line above the minimum's position.
        put(label(yMax_, true), 0);
        put(label(yMin_, false), TruncPixel(ScreenY(yMin_) - th));
        const int n = std::min(numHorzGrid_, kMaxGridSubdivisions);
        const double step = YSpan() / (n + 1);
        // Every second grid line gets a label, centred on the line. -18..18 with 11 lines gives
        // -12, -6, 0, +6 and +12; the phase view's 7 lines with scale 10 give -90, 0 and +90
        // between +180 and -180.
        for (int k = 2; k <= n; k += 2) {
            double v = yMin_ + k * step;
            // The rounding left of a sum that should be zero is no value.
            if (std::fabs(v) < 1e-9 * std::fabs(YSpan()))
                v = 0.0;
            put(label(v, v > 0), TruncPixel(ScreenY(v) - th / 2.0));
        }
    } else if (std::isfinite(logYMin_) && std::isfinite(logYMax_)) {
        int drawn = 0;
        // On a log axis there is a label at each whole power of ten above floor(logYMin) and below
        // logYMax. The scale multiplies the exponent, not the value.
        for (double d = std::trunc(std::floor(logYMin_)) + 1; d < logYMax_ && drawn < kMaxGridLines; d += 1.0, ++drawn) {
            const QString s =
                LFloatToStrF(std::pow(10.0, d * yLabelScale_), yLabelFormat_, yLabelPrecision_, yLabelDigits_) + yLabel_;
            put(s, TruncPixel(ScreenY(std::pow(10.0, d)) - th / 2.0));
        }
    }
    return out;
}

void LMyFFTDrawPhase::DrawXAxisLabels()
{
    if (showXLabel_)
        DrawAxisLabels(xLabelPage, &LMyFFTDrawPhase::XAxisLabelTexts);
}

void LMyFFTDrawPhase::DrawYAxisLabels()
{
    if (showYLabel_)
        DrawAxisLabels(yLabelPage, &LMyFFTDrawPhase::YAxisLabelTexts);
}

void LMyFFTDrawPhase::DrawAxisLabels(TPaintPage& page, std::vector<AxisLabel> (LMyFFTDrawPhase::*texts)() const)
{
    // The page is cleared and rewritten in full, then copied to the screen.
    if (page.Empty())
        return;
    page.Fill(color_);
    page.SetFont(axisLabelFont_);
    {
        QPainter p(&page.bitmap);
        SetPageFont(p, axisLabelFont_);
        for (const AxisLabel& l : (this->*texts)())
            TextOut(p, l.at.x(), l.at.y(), l.text);
    }
    UpdatePaintPage(page);
}

void LMyFFTDrawPhase::DrawTitles()
{
    plotTitlePage.Fill(color_);
    if (showPlotTitle_ && !plotTitlePage.Empty()) {
        {
            QPainter p(&plotTitlePage.bitmap);
            SetPageFont(p, plotTitleFont_);
            const QFontMetrics fm = p.fontMetrics();
            // The plot title is centred over the plot area, not over its own page, whose left edge
            // is the widget's.
            const int x = (plotPage.Width() - fm.horizontalAdvance(plotTitle_)) / 2 + plotPage.destRect.left();
            TextOut(p, x, int(plotTitlePage.Height() - 1.5 * fm.height()), plotTitle_);
        }
        UpdatePaintPage(plotTitlePage);
    }
    if (showXTitle_ && !xTitlePage.Empty()) {
        xTitlePage.Fill(color_);
        {
            QPainter p(&xTitlePage.bitmap);
            SetPageFont(p, axisTitleFont_);
            const QFontMetrics fm = p.fontMetrics();
            TextOut(p, (xTitlePage.Width() - fm.horizontalAdvance(xTitle_)) / 2,
                    int(xTitlePage.Height() - 1.5 * fm.height()), xTitle_);
        }
        UpdatePaintPage(xTitlePage);
    }
    // The scratch page gets the title written flat. The shown y title is turned by -90 degrees so
    // that it reads upward, and it is centred on the plot's height.
    if (showYTitle_) {
        yTitlePage.Fill(color_);
        yTitleScratchPage.Fill(color_);
        if (!yTitleScratchPage.Empty()) {
            QPainter p(&yTitleScratchPage.bitmap);
            SetPageFont(p, axisTitleFont_);
            TextOut(p, 0, 0, yTitle_);
        }
        if (!yTitlePage.Empty()) {
            {
                // Written upwards, centred on the plot area.
                QPainter p(&yTitlePage.bitmap);
                SetPageFont(p, axisTitleFont_);
                const QFontMetrics fm = p.fontMetrics();
                const int tw = fm.horizontalAdvance(yTitle_);
                const int x = fm.height() / 2;
                const int y = (plotPage.Height() - tw) / 2;
                p.translate(x, y + tw);
                p.rotate(-90);
                TextOut(p, 0, 0, yTitle_);
            }
            UpdatePaintPage(yTitlePage);
        }
    }
    // The margin is cleared and copied even when no title is shown.
    marginPage.Fill(color_);
    UpdatePaintPage(marginPage);
}

void LMyFFTDrawPhase::DrawMouseCoord()
{
    if (!showCoordinates_ || !Visible() || coordPage.Empty())
        return;
    coordPage.SetFont(mouseCoordFont_);
    coordPage.Fill(color_);
    {
        QPainter p(&coordPage.bitmap);
        SetPageFont(p, mouseCoordFont_);
        const int th = p.fontMetrics().height();
        // x goes on the first line; the y line starts one text height plus 3 pixels lower.
        TextOut(p, 0, 0, QStringLiteral("x = ") + LFloatToStrF(mouseX_, xLabelFormat_, xLabelPrecision_, xLabelDigits_));
        TextOut(p, 0, th + 3,
                QStringLiteral("y = ") + LFloatToStrF(mouseY_, yLabelFormat_, yLabelPrecision_, yLabelDigits_));
    }
    UpdatePaintPage(coordPage);
}

// ---------------------------------------------------------------------------
// Curves.

bool LMyFFTDrawPhase::FFTDraw(const double* x, const double* y, int count, int id, LRgb colour, TMyPlotStyle style)
{
    // Adds the curve, or replaces the one with the same id, and returns true for a replacement.
    // The ranges follow if auto-scale is on. The redraw stays on the plot page, which the next
    // paint copies.
    const bool replaced = plotList->AddPlot(x, y, count, id, colour, style);
    FindXMaxMin();
    FindYMaxMin();
    if (autoRedraw_)
        DrawPlotsAndLabelsNoUpdate();
    return replaced;
}

bool LMyFFTDrawPhase::FFTDraw(const double* y, int count, int id, LRgb colour, int style)
{
    // x is the point index, 0..count-1.
    std::vector<double> x(std::size_t(std::max(0, count)));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = double(i);
    return FFTDraw(x.data(), y, count, id, colour, style);
}

bool LMyFFTDrawPhase::FFTDraw(const double* y, int count, double xFrom, double xTo, int id, LRgb colour,
                              TMyPlotStyle style)
{
    std::vector<double> x(std::size_t(std::max(0, count)));
    // Spaced evenly from xFrom to xTo: 5 points from 0 to 100 get 0, 25, 50, 75 and 100, and a
    // single point sits at xFrom.
    const double step = count > 1 ? (xTo - xFrom) / (count - 1) : 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = xFrom + double(i) * step;
    return FFTDraw(x.data(), y, count, id, colour, style);
}

// Returns false when no curve has the id. Otherwise the ranges follow and the plot is redrawn, as
// in FFTDraw.
bool LMyFFTDrawPhase::RemovePlot(int id)
{
    if (!plotList->RemovePlot(id))
        return false;
    FindXMaxMin();
    FindYMaxMin();
    if (autoRedraw_)
        DrawPlotsAndLabelsNoUpdate();
    return true;
}

void LMyFFTDrawPhase::DrawOnePlot(const TPlotListMember& member)
{
    // Draws the one curve over what the page holds, without clearing the page first.
    if (Visible())
        PaintOnPlotPage([&](QPainter& p) { PaintPlot(p, member); });
}

void LMyFFTDrawPhase::PaintPlot(QPainter& p, const TPlotListMember& m)
{
    const int W = plotPage.Width();
    const int H = plotPage.Height();
    const int s = pointSize_;
    const int style = m.style;
    // Uses only as many points as the count and both arrays allow.
    const int n = std::min({m.count, int(m.x.size()), int(m.y.size())});
    // Style 0 draws the line alone, 1 and 2 only squares, 3 and 4 the line and squares. Squares
    // are filled with the curve's colour in styles 1 and 3 and with the background in 2 and 4. Any
    // other style draws nothing.
    if (style < 0 || style > 4 || n <= 0)
        return;
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPen pen(Q(m.color), 2);
    const QPen hairline(Q(m.color), 1);
    p.setPen(pen);
    p.setBrush(Q(style == 1 || style == 3 ? m.color : color_));

    // The line runs through the exact positions of the points (anti-aliased),
    // reduced to the points that change what it covers.
    const bool lines = style == 0 || style == 3 || style == 4;
    const bool squares = style != 0;
    std::vector<QPointF> seg;
    std::vector<QPointF> reduced;
    std::vector<QPointF> simple;
    seg.reserve(std::size_t(n) + 1);
    // flush cuts the gathered segment down to the points that change its look, simplifies it to
    // within kCurveTolerance, strokes it, and empties the segment.
    auto flush = [&] {
        if (lines && seg.size() >= 2) {
            DecimatePolyline(seg, W, H, 4, reduced);
            SimplifyPolyline(reduced, kCurveTolerance, simple);
            if (simple.size() >= 2) {
                // The 2-pixel line as four 1-pixel lines half a pixel up,
                // down, left and right: the same look, drawn several times
                // faster than a wide pen's outline.
                p.setPen(hairline);
                for (const QPointF d : {QPointF(0, 0.5), QPointF(0, -0.5), QPointF(0.5, 0), QPointF(-0.5, 0)}) {
                    p.translate(d);
                    p.drawPolyline(simple.data(), int(simple.size()));
                    p.translate(-d);
                }
                p.setPen(pen);
            }
        }
        seg.clear();
    };
    // The linear mappings with their factors taken out of the loop.
    const bool linX = xAxisFormat_ == TMyAxisFormat::Linear;
    const bool linY = yAxisFormat_ == TMyAxisFormat::Linear;
    // The linear factors are computed once; log axes map each point through FFTScreenX and
    // FFTScreenY.
    const double kx = SafeRatio(W, XSpan());
    const double ky = SafeRatio(H, YSpan());
    auto at = [&](int i) {
        const double x = m.x[std::size_t(i)];
        const double y = m.y[std::size_t(i)];
        return QPointF(HoldPixel(linX ? (x - xMin_) * kx : FFTScreenX(x)),
                       HoldPixel(linY ? H - (y - yMin_) * ky : FFTScreenY(y)));
    };
    seg.push_back(at(0));
    QPoint lastSquare(kPixelLimit, kPixelLimit);
    for (int i = 0; i < n; ++i) {
        const QPointF exact = at(i);
        const QPoint px(TruncPixel(exact.x()), TruncPixel(exact.y()));
        // A point more than two page sizes off the page ends the segment, and a new segment starts
        // at that point. The line into a far point is left out, while the line out of it is drawn.
        if (px.x() < -2 * W || px.x() >= 3 * W || px.y() < -2 * H || px.y() >= 3 * H) {
            // Far away: the line is broken and goes on from here.
            flush();
            seg.push_back(exact);
            continue;
        }
        seg.push_back(exact);
        // A square is drawn only when the point's pixel differs from the last square's. The start
        // value kPixelLimit makes sure the first square is drawn.
        if (squares && px != lastSquare) {
            lastSquare = px;
            p.drawRect(OutlineBox(px.x() - s, px.y() - s, px.x() + s, px.y() + s));
        }
    }
    flush();
}

bool LMyFFTDrawPhase::GetPlotStyle(TMyPlotStyle& style, int id) const
{
    TPlotListMember* m = nullptr;
    if (!plotList->FindPlot(m, id))
        return false;
    style = m->style;
    return true;
}

bool LMyFFTDrawPhase::GetPlotColor(LRgb& colour, int id) const
{
    TPlotListMember* m = nullptr;
    if (!plotList->FindPlot(m, id))
        return false;
    colour = m->color;
    return true;
}

bool LMyFFTDrawPhase::GetPlotNumPoints(int& count, int id) const
{
    TPlotListMember* m = nullptr;
    if (!plotList->FindPlot(m, id))
        return false;
    count = m->count;
    return true;
}

// The caller's array must hold all of the curve's x values (GetPlotNumPoints gives the count). A
// null array only reports whether the id exists.
bool LMyFFTDrawPhase::GetPlotX(double* x, int id) const
{
    TPlotListMember* m = nullptr;
    if (!plotList->FindPlot(m, id))
        return false;
    if (x != nullptr)
        std::copy(m->x.begin(), m->x.end(), x);
    return true;
}

bool LMyFFTDrawPhase::GetPlotY(double* y, int id) const
{
    TPlotListMember* m = nullptr;
    if (!plotList->FindPlot(m, id))
        return false;
    if (y != nullptr)
        std::copy(m->y.begin(), m->y.end(), y);
    return true;
}

// An unknown id changes nothing. Otherwise the curve is redrawn over the page in its new colour
// and every shown page is copied to the screen, whether or not auto-redraw is on.
void LMyFFTDrawPhase::SetPlotColor(LRgb colour, int id)
{
    TPlotListMember* m = nullptr;
    if (!plotList->FindPlot(m, id))
        return;
    m->color = colour;
    DrawOnePlot(*m);
    RedrawScreen();
}

void LMyFFTDrawPhase::SetPlotStyle(TMyPlotStyle style, int id)
{
    TPlotListMember* m = nullptr;
    if (!plotList->FindPlot(m, id))
        return;
    m->style = style;
    RedrawPlotsIfAuto();
}

// ---------------------------------------------------------------------------
// Markers.

void LMyFFTDrawPhase::DrawBlock(double y, double x, LRgb colour, int n, bool hidden, int kind)
{
    // Slots outside 0..kMarkerSlots-1 are ignored. The position is passed as a value pair with y
    // first. A visible marker is painted at once onto the plot page with a 1-pixel outline.
    if (n < 0 || n >= kMarkerSlots)
        return;
    const auto i = std::size_t(n);
    markerX[i] = x;
    markerY[i] = y;
    markerColor[i] = colour;
    SetBlockPosition(ScreenX(x), ScreenY(y), n);
    markerKind[i] = kind;
    markerHidden[i] = hidden;
    if (!hidden)
        PaintOnPlotPage([&](QPainter& p) { PaintBlock(p, n, 1); });
}

// Stores the values for the parameter text that PaintOverlays writes beside circle markers; the
// type is kept as a double.
void LMyFFTDrawPhase::SetBlockParameter(int n, double freq, double gain, double q, int type)
{
    if (n < 0 || n >= kMarkerSlots)
        return;
    const auto i = std::size_t(n);
    markerFreq[i] = freq;
    markerGain[i] = gain;
    markerQ[i] = q;
    markerType[i] = double(type);
}

void LMyFFTDrawPhase::SetBlockPosition(double sx, double sy, int n)
{
    if (n < 0 || n >= kMarkerSlots)
        return;
    markerPos[std::size_t(n)] = QPoint(TruncPixel(sx), TruncPixel(sy));
}

QPoint LMyFFTDrawPhase::GetBlockPos(int n) const
{
    // A slot out of range reads the nearest end slot.
    return markerPos[std::size_t(std::clamp(n, 0, kMarkerSlots - 1))];
}

void LMyFFTDrawPhase::PaintBlock(QPainter& p, int n, int penWidth)
{
    const auto i = std::size_t(n);
    const double sx = ScreenX(markerX[i]);
    const double sy = ScreenY(markerY[i]);
    const int kind = markerKind[i];
    // Only kinds 0..3 draw anything.
    if (kind < 0 || kind > 3)
        return;
    // The box reaches 3 pixels from the point on each side. With a 1-pixel pen the ring is 6
    // pixels across around a 4-pixel cross-hatched inside. With the 5-pixel pen of the overlays
    // the inside vanishes and the marker is solid, 10 pixels across.
    const QRectF box = OutlineBox(TruncPixel(sx - 3), TruncPixel(sy - 3), TruncPixel(sx + 3), TruncPixel(sy + 3));
    // The outline of the given pen width as a filled ring (what the pen
    // covers), the inside cross-hatched in the control's colour.
    const double half = penWidth / 2.0;
    const QRectF outer = box.adjusted(-half, -half, half, half);
    const QRectF inner = box.adjusted(half, half, -half, -half);
    QPainterPath ring;
    QPainterPath inside;
    if (kind == kCircle) {
        ring.addEllipse(outer);
        if (inner.isValid())
            inside.addEllipse(inner);
    } else {
        ring.addRect(outer);
        if (inner.isValid())
            inside.addRect(inner);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Q(markerColor[i]));
    p.drawPath(ring.subtracted(inside));
    if (!inside.isEmpty()) {
        p.setBrush(QBrush(Q(color_), Qt::CrossPattern));
        p.drawPath(inside);
    }

    // Labels use the plot page's font family, which DrawTextA sets, in white. Circles and squares
    // get their slot number plus one at 15 pixels, 23 pixels above the point; the other kinds get
    // "LPF" or "HPF" at 11 pixels.
    LGraphFont f = plotPage.font;
    f.color = kWhite;
    if (kind == kSquare || kind == kCircle) {
        f.pixelHeight = PointsToPixels(11);
        SetPageFont(p, f);
        TextOut(p, TruncPixel(sx - 3), TruncPixel(sy - 23), QString::number(n + 1));
    } else {
        f.pixelHeight = PointsToPixels(8);
        SetPageFont(p, f);
        TextOut(p, TruncPixel(sx - 8), TruncPixel(sy - 20),
                kind == kLowPassLabel ? QStringLiteral("LPF") : QStringLiteral("HPF"));
    }
}

// Paints every visible marker, with the 5-pixel outline, into the plot page itself. The overlays,
// by contrast, reach only the copy on the screen image.
void LMyFFTDrawPhase::BlockPaint()
{
    PaintOnPlotPage([this](QPainter& p) {
        for (int n = 0; n < kMarkerSlots; ++n) {
            if (!markerHidden[std::size_t(n)])
                PaintBlock(p, n, 5);
        }
    });
}

// ---------------------------------------------------------------------------
// Parameter text and band fill.

std::vector<LMyFFTDrawPhase::ParamText> LMyFFTDrawPhase::ParamTexts(int displayType, double gain, double x, float freq,
                                                                    double q) const
{
    std::vector<ParamText> out;
    const double sx = ScreenX(x);
    const double sy = ScreenY(gain);
    const int tx = TruncPixel(sx - 20);
    const QString qText = QString::fromStdString("Q:" + band_text::FixedText(q, 2, 4));
    const QString fText = QString::fromStdString(band_text::FrequencyText(freq));
    const QString gText = QString::fromStdString(band_text::FixedText(gain, 1, 4) + "dB");
    const bool above = gain <= 0;
    auto at = [&](double below, double overAbove) { return QPoint(tx, TruncPixel(above ? sy - overAbove : sy + below)); };
    // Display types 0..2 show Q, frequency and gain; 3, 4 and 6 leave out the gain; 5, 10 and 11
    // show only the frequency; any other type shows nothing.
    switch (displayType) {
    case 0:
    case 1:
    case 2:
        out.push_back({qText, at(20, 69)});
        out.push_back({fText, at(33, 56)});
        out.push_back({gText, at(46, 43)});
        break;
    case 3:
    case 4:
    case 6:
        out.push_back({qText, at(20, 69)});
        out.push_back({fText, at(33, 56)});
        break;
    case 5:
    case 10:
    case 11:
        out.push_back({fText, at(20, 43)});
        break;
    default:
        break;
    }
    return out;
}

void LMyFFTDrawPhase::PaintParam(QPainter& p, int displayType, double gain, double x, float freq, double q,
                                 LRgb colour)
{
    LGraphFont f = plotPage.font;
    f.pixelHeight = PointsToPixels(8);
    f.color = colour;
    SetPageFont(p, f);
    for (const ParamText& t : ParamTexts(displayType, gain, x, freq, q))
        TextOut(p, t.at.x(), t.at.y(), t.text);
}

void LMyFFTDrawPhase::DrawParam(int displayType, double gain, double x, float freq, double q, LRgb colour)
{
    // The values are kept for the overlays, which repaint them at each screen update while
    // curveDisplay is set, and for telling which marker they describe. They are also painted once
    // on the plot page.
    paramType = displayType;
    paramGain = gain;
    paramX = x;
    paramFreq = freq;
    paramQ = q;
    paramColor = colour;
    ShowParam(displayType, gain, x, freq, q, colour);
}

void LMyFFTDrawPhase::ShowParam(int displayType, double gain, double x, float freq, double q, LRgb colour)
{
    PaintOnPlotPage([&](QPainter& p) { PaintParam(p, displayType, gain, x, freq, q, colour); });
}

QPainterPath LMyFFTDrawPhase::FillPath(const double* curve, int count, bool withClosing) const
{
    QPainterPath path;
    count = std::clamp(count, 0, kFillPoints);
    if (curve == nullptr || count == 0)
        return path;
    const double W = plotPage.Width();
    const double H = plotPage.Height();
    std::vector<QPointF> pts(static_cast<std::size_t>(count));
    // Point i lies at x value i, so the curve's index counts in x units. The y values map as on a
    // linear axis whatever the axis format.
    for (int i = 0; i < count; ++i) {
        pts[std::size_t(i)] = QPointF(HoldPixel(W * SafeRatio(i - xMin_, XSpan())),
                                      HoldPixel(H - H * SafeRatio(curve[i] - yMin_, YSpan())));
    }
    std::vector<QPointF> reduced;
    std::vector<QPointF> simple;
    DecimatePolyline(pts, W, H, 4, reduced);
    SimplifyPolyline(reduced, kCurveTolerance, simple);
    // The reduced points are joined by a smooth spline.
    AddCardinalSpline(path, simple);
    if (!withClosing)
        return path;

    // The closing lines run at whole pixels of the x values 10 and 20000, chosen by the stored
    // display type. A peak runs back along 0. A low shelf runs along 0 and then up or down the
    // left side. A high shelf runs from the top or bottom on the right down to 0 and then along
    // it. Types 3 and up run along the bottom edge.
    auto X = [&](double v) { return double(TruncPixel(ScreenX(v))); };
    auto Y = [&](double v) { return double(TruncPixel(ScreenY(v))); };
    auto line = [&](QPointF a, QPointF b) {
        path.lineTo(a);
        path.lineTo(b);
    };
    const double lo = 10.0;
    const double hi = 20000.0;
    switch (paramType) {
    case 0:
        line({X(lo), Y(0)}, {X(hi), Y(0)});
        break;
    case 1:
        line({X(hi), Y(0)}, {X(lo), Y(0)});
        line({X(lo), Y(0)}, {X(lo), Y(paramGain >= 0 ? yMax_ : yMin_)});
        break;
    case 2:
        line({X(hi), Y(paramGain >= 0 ? yMax_ : yMin_)}, {X(hi), Y(0)});
        line({X(hi), Y(0)}, {X(lo), Y(0)});
        break;
    default:
        if (paramType >= 3) {
            line({X(hi), Y(0)}, {X(hi), Y(yMin_)});
            line({X(hi), Y(yMin_)}, {X(lo), Y(yMin_)});
        }
        break;
    }
    return path;
}

void LMyFFTDrawPhase::PaintFill(QPainter& p, const double* curve, int count, bool outlineWithClosing)
{
    const QColor faint(128, 128, 128, 30);
    QPainterPath figure = FillPath(curve, count, true);
    if (figure.isEmpty())
        return;
    // The figure is closed and filled even-odd, so areas where the curve crosses the closing lines
    // are each filled once; the grey has an alpha of 30 out of 255.
    figure.closeSubpath();
    figure.setFillRule(Qt::OddEvenFill);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(faint, 1.0));
    p.setBrush(Qt::NoBrush);
    // The outline is either the whole closed figure or the open curve alone.
    if (outlineWithClosing)
        p.drawPath(figure);
    else
        p.drawPath(FillPath(curve, count, false));
    p.setPen(Qt::NoPen);
    p.setBrush(faint);
    p.drawPath(figure);
}

void LMyFFTDrawPhase::DrawCurveFill(int, const double* curve, int count)
{
    // Only the first count values of the stored curve change, while the overlays fill from all
    // kFillPoints stored values. The first argument is not used.
    count = std::clamp(count, 0, kFillPoints);
    if (curve != nullptr)
        std::copy(curve, curve + count, fillCurve.begin());
    if (curve != nullptr)
        PaintOnPlotPage([&](QPainter& p) { PaintFill(p, curve, count, true); });
}

void LMyFFTDrawPhase::CuveDisplayPaint()
{
    // Paints the stored parameter text and fill into the plot page while curveDisplay is set.
    if (!curveDisplay)
        return;
    PaintOnPlotPage([this](QPainter& p) {
        PaintParam(p, paramType, paramGain, paramX, paramFreq, paramQ, paramColor);
        PaintFill(p, fillCurve.data(), kFillPoints, false);
    });
}

// ---------------------------------------------------------------------------
// Free text and marker line.

void LMyFFTDrawPhase::DrawTextA(int x, int y, int size, LRgb colour, const QString& fontName, const QString& s)
{
    textX = x;
    textY = y;
    textSize = size;
    textColor = colour;
    textFontName = fontName;
    text = s;
    // The plot page's font takes the name and size; the marker labels then take their family from
    // it.
    plotPage.font.name = fontName;
    plotPage.font.pixelHeight = PointsToPixels(size);
    TextPaint();
}

void LMyFFTDrawPhase::PaintText(QPainter& p)
{
    if (text.isEmpty())
        return;
    LGraphFont f{textFontName, PointsToPixels(textSize), textColor, false};
    p.setRenderHint(QPainter::TextAntialiasing, true);
    SetPageFont(p, f);
    TextOut(p, textX, textY, text);
}

void LMyFFTDrawPhase::TextPaint()
{
    PaintOnPlotPage([this](QPainter& p) { PaintText(p); });
}

// The line is dashed when first drawn on the page; the overlays redraw it dotted at each screen
// update.
void LMyFFTDrawPhase::DrawLine(double x, LRgb colour, bool box)
{
    lineX = x;
    lineColor = colour;
    lineBox = box;
    lineVisible = true;
    PaintOnPlotPage([this](QPainter& p) { PaintLine(p, Qt::DashLine); });
}

void LMyFFTDrawPhase::PaintLine(QPainter& p, Qt::PenStyle style)
{
    const double sx = ScreenX(lineX);
    const int x = TruncPixel(sx);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Q(colors::clRed), 0, style));
    // Draws a red line from the page's top down to 10 pixels less than the widget's height. With
    // lineBox set, a yellow square of side 7 is drawn around the value -3 on the line.
    p.drawLine(x, 0, x, height() - 10);
    if (lineBox) {
        const double sy = ScreenY(-3.0);
        p.setPen(QPen(Q(colors::clYellow), 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(TruncPixel(sx - 4), TruncPixel(sy - 4), 7, 7);
    }
}

void LMyFFTDrawPhase::LinePaint()
{
    if (lineVisible)
        PaintOnPlotPage([this](QPainter& p) { PaintLine(p, Qt::DotLine); });
}

void LMyFFTDrawPhase::PaintOverlays(QPainter& p)
{
    for (int n = 0; n < kMarkerSlots; ++n) {
        const auto i = std::size_t(n);
        if (markerHidden[i])
            continue;
        PaintBlock(p, n, 5);
        // Circle markers get their parameter text while parameterDisplay is set, except the marker
        // at the position DrawParam last stored.
        if (markerKind[i] == kCircle && parameterDisplay && (paramX != markerX[i] || paramGain != markerY[i])) {
            const double t = markerType[i];
            // Stored types map to display types: AllPass1 to 5, AllPass2 to 6, and any other type
            // t to t - 1, held to ±1e6 so the conversion to int stays in range. Type 1 thus
            // becomes 0, which has three lines of text.
            const int type = t == double(AllPass1) ? 5 : t == double(AllPass2) ? 6 : int(std::trunc(std::clamp(t, -1e6, 1e6) - 1));
            PaintParam(p, type, markerGain[i], markerX[i], float(markerFreq[i]), markerQ[i], kWhite);
        }
    }
    if (lineVisible)
        PaintLine(p, Qt::DotLine);
    PaintText(p);
    if (curveDisplay) {
        PaintParam(p, paramType, paramGain, paramX, paramFreq, paramQ, paramColor);
        PaintFill(p, fillCurve.data(), kFillPoints, false);
    }
}

// ---------------------------------------------------------------------------
// Copying another graph.

void LMyFFTDrawPhase::AssignPlot(const LMyFFTDrawPhase& other)
{
    if (&other == this)
        return;
    // CleanUp and Initialize drop the list, clear every page and reset the fonts. The other
    // graph's curves then come in, in reverse order as TPlotList copies them, followed by its
    // properties. CurvesReplaced then refits the ranges and lays the graph out.
    CleanUp();
    Initialize();
    plotList = std::make_unique<TPlotList>(other.plotList->head.get());
    AssignPlotProperties(other);
    CurvesReplaced();
}

void LMyFFTDrawPhase::AssignPlotData(const LMyFFTDrawPhase& other)
{
    // Copying the graph's own list is skipped, but the ranges and the layout are still redone.
    if (&other != this)
        plotList = std::make_unique<TPlotList>(other.plotList->head.get());
    CurvesReplaced();
}

void LMyFFTDrawPhase::AppendPlotData(const LMyFFTDrawPhase& other)
{
    // AppendList copies before adding, so a graph may append its own curves; ids already present
    // only have their points replaced.
    plotList->AppendList(other.plotList->head.get());
    CurvesReplaced();
}

void LMyFFTDrawPhase::AssignPlotProperties(const LMyFFTDrawPhase& o)
{
    // SampleRate and the background colour stay this graph's own. The pages take the new fonts at
    // the next layout.
    autoRedraw_ = o.autoRedraw_;
    axisColor_ = o.axisColor_;
    axisStyle_ = o.axisStyle_;
    xAxisFormat_ = o.xAxisFormat_;
    yAxisFormat_ = o.yAxisFormat_;
    showXLabel_ = o.showXLabel_;
    showYLabel_ = o.showYLabel_;
    showCoordinates_ = o.showCoordinates_;
    yAutoScale_ = o.yAutoScale_;
    xAutoScale_ = o.xAutoScale_;
    yLabelScale_ = o.yLabelScale_;
    yMax_ = o.yMax_;
    yMin_ = o.yMin_;
    xMax_ = o.xMax_;
    xMin_ = o.xMin_;
    xLabelPrecision_ = o.xLabelPrecision_;
    yLabelPrecision_ = o.yLabelPrecision_;
    xLabelDigits_ = o.xLabelDigits_;
    yLabelDigits_ = o.yLabelDigits_;
    xLabelFormat_ = o.xLabelFormat_;
    yLabelFormat_ = o.yLabelFormat_;
    pointSize_ = o.pointSize_;
    showVertGrid_ = o.showVertGrid_;
    showHorzGrid_ = o.showHorzGrid_;
    showVertTicks_ = o.showVertTicks_;
    showHorzTicks_ = o.showHorzTicks_;
    vertTickLength_ = o.vertTickLength_;
    horzTickLength_ = o.horzTickLength_;
    numHorzGrid_ = o.numHorzGrid_;
    numVertGrid_ = o.numVertGrid_;
    gridColor_ = o.gridColor_;
    mouseControl_ = o.mouseControl_;
    showXTitle_ = o.showXTitle_;
    showYTitle_ = o.showYTitle_;
    showPlotTitle_ = o.showPlotTitle_;
    xTitle_ = o.xTitle_;
    yTitle_ = o.yTitle_;
    yLabel_ = o.yLabel_;
    plotTitle_ = o.plotTitle_;
    plotTitleFont_ = o.plotTitleFont_;
    axisTitleFont_ = o.axisTitleFont_;
    axisLabelFont_ = o.axisLabelFont_;
    mouseCoordFont_ = o.mouseCoordFont_;
    FFTNuimber = o.FFTNuimber;
    CalculateLogMaxMin();
    if (autoRedraw_)
        Redraw();
}

// ---------------------------------------------------------------------------
// Mouse.

void LMyFFTDrawPhase::MouseDown1(Qt::MouseButton button, TShiftState shift, int x, int y)
{
    if (button == Qt::LeftButton) {
        // The masked state must match exactly. With the left button, Alt alone zooms, Ctrl alone
        // drags a zoom rectangle, and anything else pans. A double click also pans, because it
        // adds Double to the state.
        const TShiftState keys = shift & (LShift::Shift | LShift::Alt | LShift::Ctrl | LShift::Left | LShift::Right |
                                          LShift::Middle | LShift::Double);
        if (keys == (LShift::Alt | LShift::Left) || keys == (LShift::Alt | LShift::Right))
            zooming_ = true;
        else if (keys == (LShift::Ctrl | LShift::Left))
            rectZooming_ = true;
        else
            panning_ = true;
    }
    if (rectZooming_ && mouseControl_) {
        // The rubber band starts as a 2 by 2 rectangle at the press point.
        dragRect_ = std::make_unique<QRect>(x, y, 2, 2);
        dragStartX_ = x;
        dragStartY_ = y;
        if (!inPaint_)
            update();
    }
    lastMouseX_ = x;
    lastMouseY_ = y;
}

void LMyFFTDrawPhase::MouseMove1(TShiftState, int x, int y)
{
    const int dx = x - lastMouseX_;
    const int dy = y - lastMouseY_;
    lastMouseX_ = x;
    lastMouseY_ = y;
    const double W = plotPage.Width();
    const double H = plotPage.Height();
    const bool logX = xAxisFormat_ == TMyAxisFormat::Log;
    const bool logY = yAxisFormat_ == TMyAxisFormat::Log;
    // The pointer's move in pixels becomes a move in axis units, or in decades on a log axis: with
    // xMin 966, xMax 3940 and a 500-pixel plot, 10 pixels are 59.48.
    const double dX = dx * SafeRatio(logX ? LogXSpan() : XSpan(), W);
    const double dY = dy * SafeRatio(logY ? LogYSpan() : YSpan(), H);
    if (mouseControl_) {
        if (panning_) {
            const double fx = std::pow(10.0, dX);
            const double fy = std::pow(10.0, dY);
            // Panning moves both ends of each axis by the same amount in the direction that keeps
            // the curves under the pointer, on x as on y.
            SetXYMinMax(logX ? xMin_ / fx : xMin_ - dX, logX ? xMax_ / fx : xMax_ - dX, logY ? yMin_ * fy : yMin_ + dY,
                        logY ? yMax_ * fy : yMax_ + dY);
        } else if (zooming_) {
            const double fx = std::pow(10.0, dX);
            const double fy = std::pow(10.0, dY);
            // Zooming moves the x ends toward each other by dX each as the pointer goes right, and
            // the y ends apart by dY each as it goes down.
            SetXYMinMax(logX ? xMin_ * fx : xMin_ + dX, logX ? xMax_ / fx : xMax_ - dX, logY ? yMin_ / fy : yMin_ - dY,
                        logY ? yMax_ * fy : yMax_ + dY);
        } else if (rectZooming_ && dragRect_) {
            *dragRect_ = QRect(std::min(dragStartX_, x), std::min(dragStartY_, y), std::abs(x - dragStartX_),
                               std::abs(y - dragStartY_));
            if (!inPaint_)
                update();
        }
    }
    mouseX_ = PlotX(x);
    mouseY_ = PlotY(y);
    // The coordinate box follows the pointer, except while panning or zooming.
    if (!panning_ && !zooming_)
        DrawMouseCoord();
}

void LMyFFTDrawPhase::MouseUp1(Qt::MouseButton, TShiftState, int, int)
{
    panning_ = false;
    zooming_ = false;
    // The rectangle's pixel corners become the new range, with its bottom giving the y minimum
    // because screen y grows downward. A rectangle of zero width or height gives equal ends, which
    // SetXYMinMax widens by 1.
    if (rectZooming_ && mouseControl_ && dragRect_) {
        const QRect r = *dragRect_;
        dragRect_.reset();
        if (!inPaint_)
            update();
        const int right = r.x() + r.width();
        const int bottom = r.y() + r.height();
        SetXYMinMax(PlotX(r.x()), PlotX(right), PlotY(bottom), PlotY(r.y()));
    }
    dragRect_.reset();
    rectZooming_ = false;
}

void LMyFFTDrawPhase::DblClick1()
{
    if (!mouseControl_)
        return;
    // Refits the ranges to the curves, which changes only an axis with auto-scale on, and redraws.
    FindYMaxMin();
    FindXMaxMin();
    DrawPlotsAndLabels();
}

// ---------------------------------------------------------------------------
// Qt events.

void LMyFFTDrawPhase::paintEvent(QPaintEvent*)
{
    LGuard([this] {
        // The flag is set for the whole paint and cleared on leaving. While it is set, the drawing
        // steps ask for no further update, since this paint shows their result.
        struct InPaint {
            bool& flag;
            explicit InPaint(bool& f) : flag(f) { flag = true; }
            ~InPaint() { flag = false; }
        } inPaint(inPaint_);
        // A size change lays the graph out again, which sets redrawPending_, so everything is
        // redrawn below.
        if (width() != lastWidth || height() != lastHeight) {
            lastWidth = width();
            lastHeight = height();
            ResizePaintPage();
        }
        if (redrawPending_)
            RedrawAll();
        else if (plotPageOffScreen_)
            UpdatePaintPage(plotPage);
        QPainter p(this);
        if (!screen_.isNull())
            p.drawImage(0, 0, screen_);
        if (rectZooming_ && dragRect_) {
            // Inverts what lies under the dotted pen, as a rubber band does.
            p.setCompositionMode(QPainter::CompositionMode_Difference);
            p.setPen(QPen(Qt::white, 0, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(dragRect_->x(), dragRect_->y(), dragRect_->width(), dragRect_->height());
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        // OnPaint draws last, over the screen image, with the widget's painter.
        if (OnPaint)
            OnPaint(this, p);
    });
}

void LMyFFTDrawPhase::ForwardMouse(QMouseEvent* event, const MouseHandler& handler, Qt::MouseButton button)
{
    // The position is in widget pixels; a double click adds Double to the shift state.
    const QPoint at = event->position().toPoint();
    TShiftState shift = LShiftStateOf(event->modifiers(), event->buttons());
    if (event->type() == QEvent::MouseButtonDblClick)
        shift |= LShift::Double;
    LGuard([&] {
        if (handler)
            handler(this, button, shift, at.x(), at.y());
    });
    event->accept();
}

void LMyFFTDrawPhase::mousePressEvent(QMouseEvent* event)
{
    ForwardMouse(event, OnMouseDown, event->button());
}

void LMyFFTDrawPhase::mouseMoveEvent(QMouseEvent* event)
{
    ForwardMouse(event, OnMouseMove, Qt::NoButton);
}

void LMyFFTDrawPhase::mouseReleaseEvent(QMouseEvent* event)
{
    ForwardMouse(event, OnMouseUp, event->button());
}

void LMyFFTDrawPhase::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click comes as this event alone: after
    // OnDblClick it is a press like any other (with Double in the shift
    // state), so that a quick second click on a point picks it.
    LGuard([&] {
        if (OnDblClick)
            OnDblClick(this);
    });
    ForwardMouse(event, OnMouseDown, event->button());
}
