/*
 * Draws the channel strips' widgets and pictures: key faces for the polarity and mute buttons, a
 * strip's background with its coloured top band, a picture widget, a level meter that falls slowly
 * and holds its peak, a limiter lamp, the fader's dB scale, a round signal lamp and the block
 * diagram's arrows. Pictures are made at twice their logical size for high-density screens. Key
 * faces and scaled pictures are shared through QPixmapCache under keys built from their kind or
 * picture and their pixel size, so strips of equal size reuse one set. The meter's fall runs on a
 * timer that paintEvent starts and Step stops once nothing is left to fall.
 */
#include "strip_widgets.h"

#include "strip_gain.h"
#include "theme.h"

#include <QDateTime>
#include <QPaintEvent>
#include <QtMath>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

// What the faders use for their cap (see LTrackBar): the scale puts its
// marks where the cap's middle stands.
constexpr int kFaderMargin = 3;
// With kFaderMargin, this sets where LFaderScale puts its marks: the travel is the height minus 26
// minus 2×3, and each mark is drawn 13 above the point its fraction of the travel reaches.
constexpr int kFaderCapLength = 26;

// A picture of logical size 40×20 holds 80×40 pixels but paints as 40×20.
constexpr qreal kPictureScale = 2.0; // pictures drawn for high-density screens

QPixmap NewPicture(const QSize& size)
{
    QPixmap picture(size * kPictureScale);
    picture.setDevicePixelRatio(kPictureScale);
    // The picture is cleared first because a new QPixmap's content is undefined, and the rounded
    // corners leave its corners unpainted.
    picture.fill(Qt::transparent);
    return picture;
}

QColor WithAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// A key face: rounded, lit in `lit` when valid, else the neutral face.
void DrawKey(QPainter& p, const QRectF& r, const QColor& lit, bool hot)
{
    // The face is a top-to-bottom gradient: the lit colour made lighter at the top and darker at
    // the bottom. A neutral key uses kFace, or kFaceLight while hot.
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    if (lit.isValid()) {
        face.setColorAt(0.0, lit.lighter(118));
        face.setColorAt(1.0, lit.darker(122));
    } else {
        const QColor base = hot ? LTheme::kFaceLight : LTheme::kFace;
        face.setColorAt(0.0, base.lighter(114));
        face.setColorAt(1.0, base.darker(114));
    }
    p.setPen(QPen(QColor(0x12, 0x15, 0x19), 1));
    p.setBrush(face);
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so the edge stays sharp.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // This draws a highlight line under the top edge, stronger on a lit key than on a neutral one.
    p.setPen(QPen(QColor(255, 255, 255, lit.isValid() ? 70 : 30), 1));
    p.drawLine(QPointF(r.left() + 4, r.top() + 1.5), QPointF(r.right() - 4, r.top() + 1.5));
}

// Pressed is the moment of pressing, drawn in the lit colour darkened. Down is a key that stays
// down, drawn in the full lit colour.
enum class KeyState { Up, Hot, Pressed, Down };

void DrawPolaritySymbol(QPainter& p, const QRectF& r, const QColor& ink)
{
    // d is half the shorter side. The circle's radius is d/2, and the slash runs 0.62·d from the
    // centre in both directions, so it crosses beyond the circle.
    const qreal d = std::min(r.width(), r.height()) * 0.5;
    const QPointF c = r.center();
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, d * 0.5, d * 0.5);
    p.drawLine(c + QPointF(-d * 0.62, d * 0.62), c + QPointF(d * 0.62, -d * 0.62));
}

void DrawSpeaker(QPainter& p, const QRectF& r, const QColor& ink, bool muted)
{
    // The size is capped at 14, so a tall key keeps a small speaker.
    const qreal h = std::min(r.height() * 0.56, 14.0);
    const QPointF c = r.center();
    const qreal left = c.x() - h * 0.85;
    QPainterPath body;
    body.moveTo(left, c.y() - h * 0.2);
    body.lineTo(left + h * 0.3, c.y() - h * 0.2);
    body.lineTo(left + h * 0.72, c.y() - h * 0.5);
    body.lineTo(left + h * 0.72, c.y() + h * 0.5);
    body.lineTo(left + h * 0.3, c.y() + h * 0.2);
    body.lineTo(left, c.y() + h * 0.2);
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(body);
    const qreal x = left + h * 0.98;
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    // A muted speaker gets an X to its right. Otherwise it gets two arcs from −60° to +60°; Qt
    // takes arc angles in sixteenths of a degree, hence the ×16.
    if (muted) {
        const qreal s = h * 0.3;
        const QPointF m(x + s + 1, c.y());
        p.drawLine(m + QPointF(-s, -s), m + QPointF(s, s));
        p.drawLine(m + QPointF(-s, s), m + QPointF(s, -s));
    } else {
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(x - h * 0.35, c.y() - h * 0.3, h * 0.6, h * 0.6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(x - h * 0.45, c.y() - h * 0.55, h * 1.05, h * 1.1), -60 * 16, 120 * 16);
    }
}

LButtonImages DrawKeyImages(const QSize& size, const QColor& litColor,
                            const std::function<void(QPainter&, const QRectF&, KeyState)>& draw)
{
    auto make = [&](KeyState state) {
        QPixmap picture = NewPicture(size);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(QPointF(0, 0), QSizeF(size));
        // Down gives the lit colour, Pressed gives it darkened by 135, and Up and Hot give an
        // invalid colour, which DrawKey reads as the neutral face.
        const QColor lit = state == KeyState::Down      ? litColor
                           : state == KeyState::Pressed ? litColor.darker(135)
                                                        : QColor();
        DrawKey(p, r, lit, state == KeyState::Hot);
        draw(p, r, state);
        return picture;
    };
    LButtonImages images;
    images.up = make(KeyState::Up);
    images.hot = make(KeyState::Hot);
    // The button's down picture is the Pressed state, and its stayDown picture is the Down state.
    images.down = make(KeyState::Pressed);
    images.stayDown = make(KeyState::Down);
    return images;
}

// Every strip has the same keys: each kind and size is drawn once and its
// pictures are shared (a picture is copied on write, so a button that
// changes its own leaves the others alone). The cache may drop them; they
// are then drawn again.
LButtonImages KeyImages(const char* kind, const QSize& size, const QColor& litColor,
                        const std::function<void(QPainter&, const QRectF&, KeyState)>& draw)
{
    // The key names only the kind and the size, not litColor or the drawing. Two calls with the
    // same kind and size therefore get the same pictures, for example under
    // "qk715-key-mute-24x20-up".
    const QString key =
        QStringLiteral("qk715-key-%1-%2x%3-").arg(QLatin1String(kind)).arg(size.width()).arg(size.height());
    LButtonImages images;
    QPixmap* parts[] = {&images.up, &images.hot, &images.down, &images.stayDown};
    const char* names[] = {"up", "hot", "down", "stayDown"};
    bool cached = true;
    // All four pictures must be found. If any one was dropped, all four are drawn again and stored
    // again.
    for (int i = 0; i < 4 && cached; ++i)
        cached = QPixmapCache::find(key + QLatin1String(names[i]), parts[i]);
    if (cached)
        return images;
    images = DrawKeyImages(size, litColor, draw);
    for (int i = 0; i < 4; ++i)
        QPixmapCache::insert(key + QLatin1String(names[i]), *parts[i]);
    return images;
}

} // namespace

// ---- LPicture ----------------------------------------------------------------

LPicture::LPicture(QWidget* parent) : QWidget(parent) {}

void LPicture::SetPicture(const QPixmap& picture)
{
    // Clearing scaled_ makes the next paint scale the new picture again.
    picture_ = picture;
    scaled_ = QPixmap();
    update();
}

void LPicture::paintEvent(QPaintEvent* event)
{
    if (picture_.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    // Rounded up: at a fractional ratio the exposed area, in pixels, may
    // reach into the last partial pixel.
    const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
    // scaled_ is rebuilt only when the widget's pixel size or pixel ratio changes. For example,
    // 100×300 at ratio 1.5 needs 150×450 pixels.
    if (scaled_.size() != pixels || !qFuzzyCompare(scaled_.devicePixelRatio(), ratio)) {
        if (picture_.size() == pixels) {
            // A picture that already has that pixel size is used without scaling.
            scaled_ = picture_;
        } else {
            // The strips of one side show the same picture at the same size:
            // it is scaled once for all of them.
            const QString key = QStringLiteral("qk715-scaled-%1-%2x%3-%4")
                                    .arg(picture_.cacheKey())
                                    .arg(pixels.width())
                                    .arg(pixels.height())
                                    .arg(ratio);
            if (!QPixmapCache::find(key, &scaled_)) {
                scaled_ = picture_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                scaled_.setDevicePixelRatio(ratio);
                QPixmapCache::insert(key, scaled_);
            }
        }
        // The ratio is set again because a picture used as it stands carries its own ratio, which
        // is 2 for those made by NewPicture.
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter p(this);
    const QRect exposed = event->rect();
    // Only the exposed rectangle is drawn. Its source area in scaled_ is the same rectangle
    // multiplied by the ratio, in device pixels.
    p.drawPixmap(exposed, scaled_, QRectF(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio));
}

// ---- LStripMeter -----------------------------------------------------------------

namespace {
// This is about 0.067 units per millisecond on the meter's 0..100 scale, so one 30 ms step lowers
// the level by 2.
constexpr double kFallPerMs = 100.0 / 1500.0; // a full column empties in 1.5 s
constexpr int kPeakHoldMs = 1200;
constexpr int kAnimationMs = 30;
} // namespace

LStripMeter::LStripMeter(QWidget* parent) : LLevelBar(Qt::Vertical, parent)
{
    animation_.setInterval(kAnimationMs);
    connect(&animation_, &QTimer::timeout, this, [this] { Step(); });
}

void LStripMeter::Step()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The time since the last step is clamped to 0..200 ms, so a late timer cannot empty the
    // column in one jump. The first step after a start counts as 30 ms.
    const double ms = lastStep_ == 0 ? kAnimationMs : double(std::clamp<qint64>(now - lastStep_, 0, 200));
    lastStep_ = now;
    const double target = Position();
    // The shown level falls by the elapsed share but never below the true level.
    shown_ = std::max(target, shown_ - kFallPerMs * ms);
    // The peak stays where it is while its hold time lasts. After that it falls at half the
    // meter's speed, never below the shown level.
    if (peakHoldMs_ > 0)
        peakHoldMs_ -= int(ms);
    else
        peak_ = std::max(shown_, peak_ - kFallPerMs * 0.5 * ms);
    // The timer stops once the shown level has reached the true level and the peak sits no higher
    // than it. lastStep_ is reset so the next start counts its first step as 30 ms.
    if (shown_ <= target && peak_ <= shown_) {
        animation_.stop();
        lastStep_ = 0;
    }
    update();
}

void LStripMeter::paintEvent(QPaintEvent*)
{
    const double target = Position();
    if (target >= shown_)
        shown_ = target; // rises at once
    // A new or equal peak restarts the 1200 ms hold.
    if (target >= peak_) {
        peak_ = target;
        peakHoldMs_ = kPeakHoldMs;
    }
    // The animation runs only while something is left to fall and the meter is visible.
    if ((shown_ > target || peak_ > shown_) && !animation_.isActive() && isVisible())
        animation_.start();

    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, LTheme::kGroove);
    constexpr int segment = 3;
    constexpr int pitch = segment + 1;
    const int inner = r.height() - 2;
    // Each segment is 3 pixels with a 1-pixel gap. At a height of 202, inner is 200 and count is
    // 50. Segments 0..34 are green (greenEnd 35), 35..48 yellow (yellowEnd 49) and 49 red.
    const int count = std::max(1, (inner + 1) / pitch);
    const int lit = int(std::lround(shown_ * count / 100.0));
    // The peak lights one segment, the one below its rounded position, and only when the peak is
    // above 0.5.
    const int peakSegment = int(std::lround(peak_ * count / 100.0)) - 1;
    const int greenEnd = 71 * count / 100;
    const int yellowEnd = 99 * count / 100;
    for (int i = 0; i < count; ++i) {
        const QColor band = i < greenEnd ? LTheme::kMeterGreen : (i < yellowEnd ? LTheme::kMeterYellow : LTheme::kMeterRed);
        const bool on = i < lit || (i == peakSegment && peak_ > 0.5);
        // Segments are counted up from the bottom: segment i starts at height − 4 − 4·i.
        const int top = r.height() - 1 - i * pitch - segment;
        const QRect seg(1, top, r.width() - 2, segment);
        if (on) {
            p.fillRect(seg, band);
            p.fillRect(QRect(seg.left(), seg.top(), seg.width(), 1), WithAlpha(band.lighter(150), 150));
        } else {
            // An unlit segment is a dark tint of its band: a tenth of the band's colour on a grey
            // of about 0.1.
            p.fillRect(seg, QColor::fromRgbF(band.redF() * 0.1 + 0.1, band.greenF() * 0.1 + 0.11, band.blueF() * 0.1 + 0.12));
        }
    }
}

// ---- LLimitLamp ---------------------------------------------------------------------

LLimitLamp::LLimitLamp(QWidget* parent) : LLevelBar(Qt::Horizontal, parent) {}

void LLimitLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The lamp is lit from position 50 up, with no steps in between.
    const bool on = Position() >= 50;
    if (on) {
        QRadialGradient glow(r.center(), r.width() * 0.7);
        glow.setColorAt(0.0, LTheme::kMeterRed.lighter(140));
        glow.setColorAt(1.0, LTheme::kMeterRed.darker(110));
        p.setBrush(glow);
        p.setPen(QPen(QColor(0x12, 0x15, 0x19), 1));
    } else {
        // Unlit: a dark grey lamp with a faint rim, no trace of red.
        p.setBrush(QColor(0x24, 0x27, 0x2b));
        p.setPen(QPen(QColor(0x48, 0x4d, 0x54), 1));
    }
    p.drawRoundedRect(r, 3, 3);
    QFont f = font();
    // The letters take the lamp's height minus 4, but are never smaller than 7 pixels.
    f.setPixelSize(std::max(7, int(r.height()) - 4));
    f.setBold(true);
    p.setFont(f);
    p.setPen(on ? QColor(0x2a, 0x0c, 0x0c) : QColor(0x5c, 0x62, 0x69));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("LIM"));
}

// ---- LFaderScale ----------------------------------------------------------------------

LFaderScale::LFaderScale(QWidget* parent) : QWidget(parent)
{
    // Mouse events pass through the scale to the widgets under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LFaderScale::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    const int h = height();
    const int travel = std::max(1, h - kFaderCapLength - 2 * kFaderMargin);
    static constexpr int kMarks[] = {12, 6, 0, -6, -12, -20, -40, -60};
    for (const int db : kMarks) {
        // The mark's share of the fader's 400-step range. For example, with a height of 300 the
        // travel is 268. At 0 dB the position is 0, the fraction is 280/400 = 0.7, along is 3 +
        // 188 + 13 = 204, and y is 96.5. At −60 dB the fraction is 0 and y is 284.5.
        const double fraction = double(StripPositionOfDb(db) - kFaderMin) / double(kFaderMax - kFaderMin);
        const int along = kFaderMargin + int(std::lround(fraction * travel)) + kFaderCapLength / 2;
        const qreal y = h - along + 0.5;
        const bool unity = db == 0;
        const QString text = db > 0 ? QStringLiteral("+%1").arg(db) : QString::number(db);
        p.setPen(unity ? LTheme::kText : LTheme::kTextDim);
        // Each label sits in a box 12 pixels tall centred on its mark, aligned to the right edge.
        p.drawText(QRectF(0, y - 6, width() - 1, 12), Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

// ---- LSignalLamp ---------------------------------------------------------------------

LSignalLamp::LSignalLamp(QWidget* parent) : QWidget(parent), color_(LTheme::kMeterGreen) {}

void LSignalLamp::SetColor(const QColor& color)
{
    color_ = color;
    update();
}

void LSignalLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QRadialGradient glow(r.center(), r.width() / 2);
    glow.setColorAt(0.0, color_.lighter(160));
    glow.setColorAt(0.6, color_);
    glow.setColorAt(1.0, color_.darker(160));
    p.setPen(QPen(QColor(0x12, 0x15, 0x19), 1));
    p.setBrush(glow);
    p.drawEllipse(r);
}

// ---- LDiagramCanvas -----------------------------------------------------------------

LDiagramCanvas::LDiagramCanvas(QWidget* parent) : QWidget(parent) {}

namespace {

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color)
{
    p.setPen(QPen(color, 1.5));
    // The shaft stops 5 pixels short of the tip, so it ends inside the 6-pixel head.
    p.drawLine(from, QPointF(to.x() - 5, to.y()));
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(to.x() - 6, to.y() - 3.5);
    head.lineTo(to.x() - 6, to.y() + 3.5);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
}

void Section(QPainter& p, const QRect& frame)
{
    // A frame that was never set draws nothing.
    if (frame.isNull())
        return;
    p.setPen(QPen(QColor(0x33, 0x39, 0x41), 1));
    p.setBrush(LTheme::kPanel);
    p.drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace

void LDiagramCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Section(p, inputs_);
    Section(p, outputs_);
    if (!matrix_.isNull()) {
        QLinearGradient fill(matrix_.topLeft(), matrix_.bottomLeft());
        fill.setColorAt(0, LTheme::kFace.darker(108));
        fill.setColorAt(1, LTheme::kPanel);
        p.setPen(QPen(WithAlpha(LTheme::kAccent, 110), 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(matrix_).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    const QColor idle(0x4a, 0x52, 0x5c);
    const QColor live = WithAlpha(LTheme::kAccent, 210);
    for (const Row& row : rows_) {
        std::vector<QRect> boxes;
        // Empty block entries are skipped. A row with no blocks left draws no arrows.
        for (const auto& block : row.blocks)
            if (block)
                boxes.push_back(block->geometry());
        if (boxes.empty())
            continue;
        // A row is drawn in the live colour only when it has an IsLive test and that test returns
        // true.
        const QColor color = row.IsLive && row.IsLive() ? live : idle;
        // All of a row's arrows use the centre line of its first block.
        const qreal y = boxes.front().center().y() + 0.5;
        // A negative startX or endX leaves out the arrow into the first block or out of the last
        // one.
        if (row.startX >= 0)
            Arrow(p, QPointF(row.startX, y), QPointF(boxes.front().left() - 1, y), color);
        for (std::size_t i = 1; i < boxes.size(); ++i)
            Arrow(p, QPointF(boxes[i - 1].right() + 1, y), QPointF(boxes[i].left() - 1, y), color);
        if (row.endX >= 0)
            Arrow(p, QPointF(boxes.back().right() + 1, y), QPointF(row.endX, y), color);
    }
}

// ---- Pictures ----------------------------------------------------------------------------

QPixmap StripPicture(const QSize& size, const QColor& band, bool lit)
{
    QPixmap picture = NewPicture(size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame is inset by one pixel. A lit strip gets a 2-pixel accent outline instead of the
    // grey 1-pixel one.
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1, 1, -1, -1);
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    if (lit) {
        face.setColorAt(0.0, QColor(0x27, 0x44, 0x4a));
        face.setColorAt(0.35, QColor(0x2a, 0x34, 0x3c));
        face.setColorAt(1.0, LTheme::kPanel);
    } else {
        face.setColorAt(0.0, LTheme::kFace);
        face.setColorAt(1.0, LTheme::kPanel);
    }
    p.setPen(lit ? QPen(LTheme::kAccent, 2) : QPen(QColor(0x3a, 0x41, 0x4a), 1));
    p.setBrush(face);
    p.drawRoundedRect(r, 7, 7);
    // The coloured band at the top.
    QPainterPath top;
    // The band is the face's rounded outline cut to its top 4 pixels, so it follows the rounded
    // top corners. On a lit strip it is in the accent colour instead of the strip's own band
    // colour.
    top.addRoundedRect(r.adjusted(lit ? 1 : 0.5, lit ? 1 : 0.5, lit ? -1 : -0.5, 0), 6.5, 6.5);
    QPainterPath cut;
    cut.addRect(QRectF(r.left(), r.top(), r.width(), 4));
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? LTheme::kAccent : band);
    p.drawPath(top.intersected(cut));
    return picture;
}

LButtonImages PolarityButtonImages(const QSize& size)
{
    return KeyImages("polarity", size, LTheme::kMeterYellow, [](QPainter& p, const QRectF& r, KeyState state) {
        // Pressed or down, the key lights yellow and the symbol turns dark so it shows against the
        // yellow.
        const bool lit = state == KeyState::Down || state == KeyState::Pressed;
        DrawPolaritySymbol(p, r.adjusted(0, 3, 0, -3), lit ? QColor(0x24, 0x1c, 0x05) : LTheme::kText);
    });
}

LButtonImages MuteButtonImages(const QSize& size)
{
    return KeyImages("mute", size, LTheme::kMeterRed, [](QPainter& p, const QRectF& r, KeyState state) {
        // Pressed or down, the key lights red and the speaker is drawn pale with the cross of a
        // muted speaker.
        const bool lit = state == KeyState::Down || state == KeyState::Pressed;
        DrawSpeaker(p, r, lit ? QColor(0xff, 0xf4, 0xf4) : LTheme::kText, lit);
    });
}
