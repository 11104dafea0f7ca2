// Draws the pictures of the small dialogs: the about box's background and the
// ten pictures of the RS-232 documentation, in English and in Simplified
// Chinese. The frames shown are built by the editor's own command classes, so
// every byte and check byte in a picture is what the editor sends.
//
//   qk715-dialog-pictures OUTDIR
// writes OUTDIR/about.png and OUTDIR/rs232/{en,zh}/NN_name.png.
// scripts/make-dialog-pictures builds and runs it into resources/dialogs.
#include "cmd.h"
#include "picture_file.h"
#include "theme.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kColumnWidth = 630; // the documentation column of the viewers

// Most colours come from LTheme. Violet and frame grey are fixed values used only by these
// pictures.
const QColor kBack = LTheme::kPanel;
const QColor kCardBorder = LTheme::kBorder;
const QColor kText = LTheme::kText;
const QColor kDim = LTheme::kTextDim;
const QColor kAccent = LTheme::kAccent;
const QColor kGreen = LTheme::kMeterGreen;
const QColor kYellow = LTheme::kMeterYellow;
const QColor kRed = LTheme::kMeterRed;
const QColor kViolet{0xa3, 0x8b, 0xfa};
const QColor kFrameGrey{0x6b, 0x75, 0x81};

// main sets this before each batch of pictures, and T reads it. Every string a drawing function
// builds therefore follows the language of the file being written.
bool zh = false; // language of the picture being drawn

// Picks one of two UTF-8 literals by zh. Both must be given even where they are the same, as with
// the command names in the sequence pictures.
QString T(const char* english, const char* chinese)
{
    return zh ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

// The family list falls back to a CJK family for glyphs the first lacks, so the Chinese pictures
// use the same calls as the English ones. Sizes are in pixels, not points.
QFont Sans(int px, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(px);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont Mono(int px, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Gives two upper-case hex digits, zero-padded: 0x0a gives "0A" and 0x10 gives "10".
QString Hex(std::uint8_t b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

// A picture of the column's width: a rounded card on a transparent ground.
struct Picture {
    // image is declared before p, so it exists when the constructor starts painting on it, and the
    // painter is destroyed before it.
    QImage image;
    QPainter p;

    // Starts painting at once and draws the card, and every later call paints over it until Save
    // ends the painter. The card is inset half a pixel so the 1-px border falls on pixel centres
    // and stays sharp. Its gradient runs from a slightly lighter top down to the panel colour.
    explicit Picture(int height, int width = kColumnWidth)
        : image(width, height, QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(Qt::transparent);
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRectF card = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(card.topLeft(), card.bottomLeft());
        fill.setColorAt(0, kBack.lighter(108));
        fill.setColorAt(1, kBack);
        p.setPen(QPen(kCardBorder, 1));
        p.setBrush(fill);
        p.drawRoundedRect(card, 8, 8);
    }

    // The title sits in a 22-px band at y 10 inside 18-px margins. The faint rule at y 36.5 marks
    // where content starts, which is why the pictures place their drawing from about y 40 down.
    void Title(const QString& text)
    {
        p.setPen(kAccent);
        p.setFont(Sans(13, true));
        p.drawText(QRectF(18, 10, image.width() - 36, 22), Qt::AlignLeft | Qt::AlignVCenter, text);
        p.setPen(QPen(QColor(255, 255, 255, 22), 1));
        p.drawLine(QPointF(18, 36.5), QPointF(image.width() - 18, 36.5));
    }

    // Word wrap is always added to the caller's alignment, so a long string breaks inside r
    // instead of running on in one line.
    void Text(const QRectF& r, const QString& text, const QFont& font, const QColor& color,
              int align = Qt::AlignCenter)
    {
        p.setFont(font);
        p.setPen(color);
        p.drawText(r, align | Qt::TextWordWrap, text);
    }

    // One byte (or field) of a frame.
    void Box(const QRectF& r, const QString& text, const QColor& color, int px = 14)
    {
        // The fill is the role colour at alpha 46 of 255, a tint under the opaque outline. The
        // text is always kText, so bytes read the same on every role.
        QColor fill = color;
        fill.setAlpha(46);
        p.setPen(QPen(color, 1.2));
        p.setBrush(fill);
        p.drawRoundedRect(r, 4, 4);
        Text(r, text, Mono(px, true), kText);
    }

    // A bracket under (or over) [x1, x2] at y.
    void Bracket(qreal x1, qreal x2, qreal y, const QColor& color, bool open_down)
    {
        // h is the length of the end ticks: positive turns them down from y, negative turns them
        // up. With open_down false, the ticks rise toward boxes drawn above the bracket.
        const qreal h = open_down ? 6 : -6;
        QPainterPath path;
        path.moveTo(x1, y + h);
        path.lineTo(x1, y);
        path.lineTo(x2, y);
        path.lineTo(x2, y + h);
        p.setPen(QPen(color, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    void Arrow(QPointF from, QPointF to, const QColor& color, bool dashed = false)
    {
        QPen pen(color, 1.6);
        if (dashed)
            pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.drawLine(from, to);
        // The angle is taken from the tip back toward from, so both head points lie behind the
        // tip. QLineF measures angles counter-clockwise with y up, hence the negated sine in
        // screen coordinates. Each side of the head is 9 px long and 0.45 rad off the shaft.
        const QLineF line(to, from);
        const qreal angle = qDegreesToRadians(line.angle());
        const QPointF a = to + QPointF(qCos(angle + 0.45) * 9, -qSin(angle + 0.45) * 9);
        const QPointF b = to + QPointF(qCos(angle - 0.45) * 9, -qSin(angle - 0.45) * 9);
        // The head is filled with no outline, so a dashed pen does not break it up.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({to, a, b}));
    }

    bool Save(const QString& path)
    {
        // The painter must end before the image is written. After Save, further drawing has no
        // active painter.
        p.end();
        return SavePictureWhole(image, path);
    }
};

// Colour of each byte of a frame by its role.
QColor RoleColor(std::size_t i, std::size_t size)
{
    // The end checks come first, so the two bytes before the last are grey whatever their index.
    // For a 12-byte frame: bytes 0 to 2 are grey, 3 yellow, 4 green, 5 accent, 6 to 8 violet, 9
    // and 10 grey, and 11 red.
    if (i < 2 || i + 3 == size || i + 2 == size)
        return kFrameGrey;
    if (i == 2)
        return kFrameGrey;
    if (i == 3)
        return kYellow;
    if (i == 4)
        return kGreen;
    if (i == 5)
        return kAccent;
    if (i + 1 == size)
        return kRed;
    return kViolet;
}

// A frame as a row of byte boxes, centred; returns the boxes' rectangles.
std::vector<QRectF> FrameRow(Picture& pic, const LBytes& frame, qreal y, qreal boxW = 40, qreal gap = 6,
                             const std::vector<QString>& texts = {})
{
    // Example: 12 boxes of 40 px with gaps of 6 px take 546 px, so on the 630-px card the row
    // starts at x 42.
    const qreal total = frame.size() * boxW + (frame.size() - 1) * gap;
    qreal x = (pic.image.width() - total) / 2;
    std::vector<QRectF> boxes;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const QRectF r(x, y, boxW, 30);
        // A caller's text replaces a byte's hex only where one is given and is non-empty. A
        // shorter texts vector leaves the remaining boxes in hex.
        const QString text = i < texts.size() && !texts[i].isEmpty() ? texts[i] : Hex(frame[i]);
        pic.Box(r, text, RoleColor(i, frame.size()));
        boxes.push_back(r);
        x += boxW + gap;
    }
    return boxes;
}

// Notes under a row of boxes: each note brackets its boxes and has its own
// line of text further down, the rightmost note on the first line, so that no
// text crosses another note's leader.
struct Callout {
    // from and to are inclusive indices into the box rectangles that FrameRow or the caller
    // returns.
    int from;
    int to;
    QString text;
    QColor color;
};

void Callouts(Picture& pic, const std::vector<QRectF>& boxes, std::vector<Callout> notes, qreal firstRow,
              qreal rowHeight = 19)
{
    // notes is taken by value, so this sort leaves the caller's list untouched. The rightmost note
    // gets row 0, nearest the boxes, and each note further left drops one row. Its vertical leader
    // then passes left of all text placed above it.
    std::sort(notes.begin(), notes.end(), [&](const Callout& a, const Callout& b) { return a.from > b.from; });
    const QFont font = Sans(12);
    const QFontMetricsF metrics(font);
    for (std::size_t row = 0; row < notes.size(); ++row) {
        const Callout& n = notes[row];
        const qreal x1 = boxes[static_cast<std::size_t>(n.from)].left();
        const qreal x2 = boxes[static_cast<std::size_t>(n.to)].right();
        const qreal top = boxes[static_cast<std::size_t>(n.from)].bottom() + 5;
        const qreal cx = (x1 + x2) / 2;
        // Rows are centred one rowHeight apart. With firstRow 96 and the default 19, they sit at
        // 105.5, 124.5, 143.5 and so on.
        const qreal y = firstRow + row * rowHeight + rowHeight / 2;
        // The bracket's ticks point up at the boxes, and the leader runs from the bracket's middle
        // straight down to the note's row.
        pic.Bracket(x1, x2, top + 4, n.color, false);
        pic.p.setPen(QPen(n.color, 1));
        pic.p.drawLine(QPointF(cx, top + 4), QPointF(cx, y));
        const qreal w = metrics.horizontalAdvance(n.text) + 4;
        // The text goes left of the leader when it would end within 14 px of the card's right
        // edge. w carries 4 px of slack over the measured width.
        const bool left = cx + 8 + w > pic.image.width() - 14;
        pic.p.drawLine(QPointF(cx, y), QPointF(left ? cx - 5 : cx + 5, y));
        const QRectF r = left ? QRectF(cx - 8 - w, y - rowHeight / 2, w, rowHeight)
                              : QRectF(cx + 8, y - rowHeight / 2, w, rowHeight);
        pic.Text(r, n.text, font, n.color, (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
}

// 1. The serial port settings.
bool SerialSettings(const QString& path)
{
    Picture pic(200);
    pic.Title(T("Serial port settings", "串口设置"));

    // Draws a device as a face-coloured rounded box, with its name in the upper part and a dimmer
    // subtitle below. The two adjusted rectangles split the 58-px height between them.
    auto device = [&](const QRectF& r, const QString& name, const QString& sub) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, LTheme::kFaceLight);
        g.setColorAt(1, LTheme::kFace);
        pic.p.setPen(QPen(kCardBorder, 1));
        pic.p.setBrush(g);
        pic.p.drawRoundedRect(r, 6, 6);
        pic.Text(r.adjusted(0, 6, 0, -22), name, Sans(15, true), kText);
        pic.Text(r.adjusted(0, 26, 0, -4), sub, Sans(11), kDim);
    };
    const QRectF pc(18, 50, 150, 58);
    const QRectF dsp(kColumnWidth - 18 - 150, 50, 150, 58);
    device(pc, T("PC", "电脑"), T("COM port", "COM 串口"));
    device(dsp, QStringLiteral("QK715"), T("RS-232 port", "RS-232 接口"));
    // The cable with its two directions.
    pic.Arrow(QPointF(pc.right() + 8, 70), QPointF(dsp.left() - 8, 70), kAccent);
    // The answer arrow runs 20 px below the command arrow, right to left, so the two directions
    // read as separate lanes of one cable.
    pic.Arrow(QPointF(dsp.left() - 8, 90), QPointF(pc.right() + 8, 90), kGreen);
    pic.Text(QRectF(pc.right(), 50, dsp.left() - pc.right(), 18), T("commands", "命令"), Sans(11), kAccent);
    pic.Text(QRectF(pc.right(), 92, dsp.left() - pc.right(), 18), T("answers", "应答"), Sans(11), kGreen);

    struct Tile {
        QString value;
        QString name;
    };
    const Tile tiles[] = {
        {QStringLiteral("115200"), T("baud", "波特率")},
        {QStringLiteral("8"), T("data bits", "数据位")},
        {T("none", "无"), T("parity", "校验位")},
        {QStringLiteral("1"), T("stop bit", "停止位")},
    };
    // Four tiles share the width left after the 18-px margins and three 10-px gaps: (630 − 36 −
    // 30) / 4 = 141 px each.
    const qreal tileW = (kColumnWidth - 36 - 3 * 10) / 4.0;
    for (int i = 0; i < 4; ++i) {
        const QRectF r(18 + i * (tileW + 10), 124, tileW, 60);
        pic.p.setPen(QPen(kCardBorder, 1));
        pic.p.setBrush(LTheme::kGroove);
        pic.p.drawRoundedRect(r, 6, 6);
        pic.Text(r.adjusted(0, 4, 0, -24), tiles[i].value, Mono(20, true), kAccent);
        pic.Text(r.adjusted(0, 34, 0, -4), tiles[i].name, Sans(12), kDim);
    }
    return pic.Save(path);
}

// 2. The layout of a device frame.
bool FrameLayout(const QString& path)
{
    Picture pic(240);
    pic.Title(T("Device frame", "设备帧格式"));
    struct Field {
        QString offset;
        QString text;
        QString name;
        QColor color;
        qreal width;
    };
    // Every fixed field is 46 px wide. A width of 0 marks the payload, which takes whatever the
    // row has left.
    const qreal w = 46;
    const std::vector<Field> fields = {
        {"0", "10", T("start", "帧头"), kFrameGrey, w},
        {"1", "02", "", kFrameGrey, w},
        {"2", "00", "00", kFrameGrey, w},
        {"3", "ID", T("device ID", "设备 ID"), kYellow, w},
        {"4", "LEN", T("length", "长度"), kGreen, w},
        {"5", "CODE", T("code", "命令码"), kAccent, w},
        {"6 … 5+n", T("n bytes", "n 字节"), T("payload", "数据"), kViolet, 0},
        {"6+n", "10", T("end", "帧尾"), kFrameGrey, w},
        {"7+n", "03", "", kFrameGrey, w},
        {"8+n", "XOR", T("check", "校验"), kRed, w},
    };
    const qreal gap = 6;
    // Nine fixed boxes plus the nine gaps between ten fields take 468 px. The payload box gets 630
    // − 36 − 468 = 126 px, and the row ends exactly at the right margin.
    const qreal fixed = 9 * w + 9 * gap;
    const qreal payloadW = kColumnWidth - 36 - fixed;
    qreal x = 18;
    std::vector<QRectF> boxes;
    for (const Field& f : fields) {
        const qreal bw = f.width > 0 ? f.width : payloadW;
        const QRectF r(x, 78, bw, 34);
        // Texts longer than three characters, such as CODE and the payload's text, drop to 12 px
        // so they fit their boxes.
        pic.Box(r, f.text, f.color, f.text.size() > 3 ? 12 : 14);
        pic.Text(QRectF(x - 4, 56, bw + 8, 18), f.offset, Mono(11), kDim);
        boxes.push_back(r);
        x += bw + gap;
    }
    // Names under the boxes; the frame marks under a bracket.
    pic.Bracket(boxes[0].left(), boxes[1].right(), 120, kFrameGrey, false);
    // The two start bytes share one name under a bracket, and so do the two end bytes. That is why
    // the second field of each pair has an empty name.
    pic.Text(QRectF(boxes[0].left() - 10, 124, boxes[1].right() - boxes[0].left() + 20, 18), fields[0].name,
             Sans(12), kDim);
    pic.Bracket(boxes[7].left(), boxes[8].right(), 120, kFrameGrey, false);
    pic.Text(QRectF(boxes[7].left() - 10, 124, boxes[8].right() - boxes[7].left() + 20, 18), fields[7].name,
             Sans(12), kDim);
    // Only the fields with names of their own are labelled here. LEN's name goes 18 px lower with
    // a leader line, so the 46-px boxes of ID, LEN and CODE do not need three labels side by side
    // at one height.
    for (int i : {3, 4, 5, 6, 9}) {
        const QRectF& r = boxes[static_cast<std::size_t>(i)];
        const qreal y = i == 4 ? 140 : 122; // the narrow neighbours take turns
        if (i == 4) {
            pic.p.setPen(QPen(fields[4].color, 1));
            pic.p.drawLine(QPointF(r.center().x(), r.bottom() + 3), QPointF(r.center().x(), y + 2));
        }
        pic.Text(QRectF(r.left() - 14, y, r.width() + 28, 18), fields[static_cast<std::size_t>(i)].name, Sans(12),
                 fields[static_cast<std::size_t>(i)].color, Qt::AlignHCenter | Qt::AlignTop);
    }
    // These sizes are fixed text. They agree with the layout drawn above: nine fixed boxes plus n
    // payload bytes give 9 + n.
    pic.Text(QRectF(18, 170, kColumnWidth - 36, 20),
             T("LEN = n + 1 (the code byte counts)      frame size = n + 9 bytes = LEN + 8",
               "LEN = n + 1（命令码计入长度）      帧长 = n + 9 字节 = LEN + 8"),
             Mono(13, true), kText);
    pic.Text(QRectF(18, 194, kColumnWidth - 36, 36),
             T("Words are 16-bit, low byte first. XOR = exclusive or of bytes 0 … 7+n.",
               "16 位数值低字节在前。XOR = 第 0 … 7+n 字节的异或。"),
             Sans(12), kDim);
    return pic.Save(path);
}

// 3. Frames are delimited by their length byte; 10 inside a payload is sent once.
bool LengthRule(const QString& path)
{
    Picture pic(216);
    pic.Title(T("No byte stuffing: the length byte delimits the frame", "不做字节填充：由长度字节确定帧的结束"));
    // The command class builds the frame, so the boxes show the bytes it serializes. The marks
    // below are placed by box index (7, 4, and 5 to 8), so they fit only while this command keeps
    // this layout.
    const LBytes frame = CM_MCS_GAIN(1, 4, 0x0110).Serialize();
    const auto boxes = FrameRow(pic, frame, 70);
    // The payload's 10 byte.
    const QRectF& ten = boxes[7];
    pic.p.setPen(QPen(kYellow, 2));
    pic.p.setBrush(Qt::NoBrush);
    // A yellow ring 3 px outside box 7, with an arrow rising from the note below, singles out one
    // payload byte.
    pic.p.drawRoundedRect(ten.adjusted(-3, -3, 3, 3), 6, 6);
    pic.Arrow(QPointF(ten.center().x(), 150), QPointF(ten.center().x(), ten.bottom() + 6), kYellow);
    pic.Text(QRectF(ten.center().x() - 150, 152, 300, 18),
             T("payload byte 10: sent once, not doubled", "数据中的 10：原样发送一次，不加倍"), Sans(12), kYellow);
    // The length byte counts the rest.
    const QRectF& len = boxes[4];
    // This bracket opens downward onto boxes 5 to 8, the span that the LEN note describes.
    pic.Bracket(boxes[5].left(), boxes[8].right(), 62, kGreen, true);
    pic.Arrow(QPointF(len.center().x(), 52), QPointF(len.center().x(), len.top() - 4), kGreen);
    pic.Text(QRectF(len.center().x() - 40, 40, 260, 16),
             T("LEN = 04: code + 3 payload bytes", "LEN = 04：命令码 + 3 个数据字节"), Sans(11), kGreen,
             Qt::AlignLeft | Qt::AlignVCenter);
    pic.Text(QRectF(18, 180, kColumnWidth - 36, 24),
             T("A receiver takes LEN + 8 = 12 bytes from 10 02 on: here CM_MCS_GAIN, channel 4, word 0x0110.",
               "接收方从 10 02 起读取 LEN + 8 = 12 个字节：此处为 CM_MCS_GAIN，通道 4，数值 0x0110。"),
             Sans(12), kDim);
    return pic.Save(path);
}

// 4. The check byte, worked out for the heartbeat frame.
bool CheckByte(const QString& path)
{
    Picture pic(214);
    pic.Title(T("Check byte: exclusive or of every byte before it", "校验字节：之前所有字节的异或"));
    // The command class serializes this frame. The running-XOR line further down is fixed text,
    // while the accumulator boxes are computed from the frame itself.
    const LBytes frame = CM_MCS_CMD(1, code::CM_MCS_KEEP_ALIVE).Serialize();
    // The 14-px gap leaves room for the arrow glyph drawn between neighbouring accumulators.
    const qreal boxW = 46, gap = 14;
    const auto boxes = FrameRow(pic, frame, 62, boxW, gap);
    pic.Text(QRectF(18, 100, 80, 16), T("bytes", "字节"), Sans(11), kDim, Qt::AlignLeft);
    // x is the running exclusive or, so accumulator i shows the XOR of bytes 0 to i. The loop
    // stops before the last byte, so the last accumulator, drawn in red, is the XOR of every byte
    // before the check byte.
    std::uint8_t x = 0;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
        x ^= frame[i];
        const QRectF& r = boxes[i];
        pic.Arrow(QPointF(r.center().x(), r.bottom() + 4), QPointF(r.center().x(), 122), kDim);
        const QRectF acc(r.left(), 126, r.width(), 26);
        pic.p.setPen(QPen(kCardBorder, 1));
        pic.p.setBrush(LTheme::kGroove);
        pic.p.drawRoundedRect(acc, 4, 4);
        pic.Text(acc, Hex(x), Mono(13), i + 2 == frame.size() ? kRed : kText);
        // No glyph follows the last accumulator. The red elbow drawn after the loop joins it to
        // the check box instead.
        if (i + 2 < frame.size())
            pic.Text(QRectF(r.right(), 126, gap, 26), QStringLiteral("→"), Sans(11), kDim);
    }
    const QRectF& last = boxes[frame.size() - 2];
    const QRectF& check = boxes.back();
    // An elbow of two arrows: right along the accumulators' middle at y 139, then up into the
    // check byte's box.
    pic.Arrow(QPointF(last.right() + 2, 139), QPointF(check.center().x(), 139), kRed);
    pic.Arrow(QPointF(check.center().x(), 139), QPointF(check.center().x(), check.bottom() + 4), kRed);
    pic.Text(QRectF(18, 160, kColumnWidth - 36, 20),
             T("running XOR: 10 ^ 02 ^ 00 ^ 01 ^ 01 ^ 12 ^ 10 ^ 03 = 13",
               "逐字节异或：10 ^ 02 ^ 00 ^ 01 ^ 01 ^ 12 ^ 10 ^ 03 = 13"),
             Mono(13, true), kText);
    pic.Text(QRectF(18, 184, kColumnWidth - 36, 20),
             T("CM_MCS_KEEP_ALIVE (0x12) to device 1", "CM_MCS_KEEP_ALIVE (0x12)，设备 ID 1"), Sans(12), kDim);
    return pic.Save(path);
}

// 5. A command with a payload, byte by byte.
bool ExampleGain(const QString& path)
{
    Picture pic(252);
    pic.Title(T("Example: gain of output 2 to 0.0 dB", "示例：输出 2 的增益设为 0.0 dB"));
    // Channel 5 and word 280 are the values that the callouts below describe.
    const LBytes frame = CM_MCS_GAIN(1, 5, 280).Serialize();
    const auto boxes = FrameRow(pic, frame, 56);
    // Indices count from the frame's first byte, and the note from 7 to 8 spans the two bytes of
    // the word. Callouts sorts its own copy, so the order written here does not matter.
    Callouts(pic, boxes,
             {
                 {3, 3, T("device ID 1", "设备 ID 1"), kYellow},
                 {4, 4, T("length 4 = code + 3 payload bytes", "长度 4 = 命令码 + 3 个数据字节"), kGreen},
                 {5, 5, T("code 0x34 CM_MCS_GAIN", "命令码 0x34 CM_MCS_GAIN"), kAccent},
                 {6, 6, T("channel 5 = output 2", "通道 5 = 输出 2"), kViolet},
                 {7, 8, T("word 0x0118 = 280 = 0.0 dB", "数值 0x0118 = 280 = 0.0 dB"), kViolet},
                 {11, 11, T("check byte", "校验字节"), kRed},
             },
             96);
    pic.Text(QRectF(18, 214, kColumnWidth - 36, 36),
             T("Gain word 0 … 400, 280 = 0 dB; above 280 +0.1 dB per step up to +12.0 dB.",
               "增益数值 0 … 400，280 = 0 dB；高于 280 时每步 +0.1 dB，最高 +12.0 dB。"),
             Sans(12), kDim);
    return pic.Save(path);
}

// 6. A frame from the processor.
bool ReplyFrame(const QString& path)
{
    Picture pic(268);
    pic.Title(T("Frames from the processor", "处理器发出的帧"));
    // A fixed byte list, not built by a command class. Its last byte is shown as xx through texts
    // instead of as a value.
    const LBytes frame = {0x10, 0x02, 0x01, 0x00, 0x02, 0x14, 0x03, 0x10, 0x03, 0x00};
    std::vector<QString> texts(frame.size());
    texts.back() = QStringLiteral("xx");
    const qreal boxW = 48, gap = 8;
    // Ten 48-px boxes with 8-px gaps take 552 px, so the row starts at x 39.
    const qreal total = frame.size() * boxW + (frame.size() - 1) * gap;
    const qreal left = (kColumnWidth - total) / 2;
    std::vector<QRectF> boxes;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        // Colours are picked here rather than by RoleColor: index 2 is yellow, and bytes 3 and 9
        // take the border colour of the notes that mark them as not read or not verified.
        QColor c = kFrameGrey;
        if (i == 2)
            c = kYellow;
        else if (i == 3)
            c = LTheme::kBorder;
        else if (i == 4)
            c = kGreen;
        else if (i == 5)
            c = kAccent;
        else if (i == 6)
            c = kViolet;
        else if (i == 9)
            c = LTheme::kBorder;
        const QRectF r(left + i * (boxW + gap), 60, boxW, 30);
        pic.Box(r, texts[i].isEmpty() ? Hex(frame[i]) : texts[i], c);
        // Each box carries its offset, 0 to 9, 2 px above it.
        pic.Text(QRectF(r.left(), 44, r.width(), 14), QString::number(i), Mono(10), kDim);
        boxes.push_back(r);
    }
    Callouts(pic, boxes,
             {
                 {2, 2, T("the processor's device ID", "处理器的设备 ID"), kYellow},
                 {3, 3, T("not read", "不读取"), kDim},
                 {5, 5, T("code 0x14: current preset", "命令码 0x14：当前预设"), kAccent},
                 {6, 6, T("payload [3]: preset 3", "数据 [3]：预设 3"), kViolet},
                 {9, 9, T("check byte, not verified", "校验字节，不验证"), kDim},
             },
             112);
    pic.Text(QRectF(18, 214, kColumnWidth - 36, 52),
             T("Same layout as a command, but the device ID stands at offset 2 and offset 3 is not read. "
               "The check byte of a received frame is not verified.",
               "格式与命令相同，但设备 ID 位于偏移 2，偏移 3 不读取。接收帧的校验字节不做验证。"),
             Sans(12), kDim);
    return pic.Save(path);
}

// A two-lane sequence of commands and answers.
struct Exchange {
    QString command;
    QString answer; // empty: no answer
    QString note;
};

// The height grows with the steps: 88 px for the title and heads, stepH per step, and an 18-px
// foot, so four steps of 62 px give 354 px. Each step is a command arrow at its top and, when an
// answer is given, a dashed answer arrow 0.55 of a step lower.
bool Sequence(const QString& path, const QString& title, const std::vector<Exchange>& steps, qreal stepH)
{
    const qreal top = 88;
    Picture pic(static_cast<int>(top + steps.size() * stepH + 18));
    pic.Title(title);
    // rightX is 630 − 164 = 466, which leaves room right of the device lane for the notes.
    const qreal leftX = 92, rightX = kColumnWidth - 164;
    auto head = [&](qreal cx, const QString& text) {
        const QRectF r(cx - 70, 46, 140, 28);
        pic.p.setPen(QPen(kCardBorder, 1));
        pic.p.setBrush(LTheme::kFaceLight);
        pic.p.drawRoundedRect(r, 6, 6);
        pic.Text(r, text, Sans(13, true), kText);
    };
    head(leftX, T("Editor (PC)", "编辑软件（电脑）"));
    head(rightX, QStringLiteral("QK715"));
    QPen life(kCardBorder, 1.2, Qt::DashLine);
    pic.p.setPen(life);
    // The lifelines run from below the heads to 12 px above the card's bottom, so they cover every
    // step however many there are.
    pic.p.drawLine(QPointF(leftX, 76), QPointF(leftX, pic.image.height() - 12));
    pic.p.drawLine(QPointF(rightX, 76), QPointF(rightX, pic.image.height() - 12));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const qreal y = top + i * stepH;
        pic.Arrow(QPointF(leftX + 4, y + 12), QPointF(rightX - 4, y + 12), kAccent);
        pic.Text(QRectF(leftX + 10, y - 6, rightX - leftX - 20, 16), steps[i].command, Mono(12, true), kAccent);
        const qreal ay = y + stepH * 0.55;
        if (!steps[i].answer.isEmpty()) {
            pic.Arrow(QPointF(rightX - 4, ay + 10), QPointF(leftX + 4, ay + 10), kGreen, true);
            pic.Text(QRectF(leftX + 10, ay - 7, rightX - leftX - 20, 16), steps[i].answer, Mono(12), kGreen);
        }
        // An empty note draws nothing. The note box is stepH − 4 high, so a wrapped note stays
        // within its own step.
        if (!steps[i].note.isEmpty())
            pic.Text(QRectF(rightX + 12, y + 4, kColumnWidth - rightX - 28, stepH - 4), steps[i].note, Sans(12), kDim,
                     Qt::AlignLeft | Qt::AlignTop);
    }
    return pic.Save(path);
}

// 7. Commands and their answers.
bool CommandAnswer(const QString& path)
{
    // Only the last step has an empty answer, which Sequence draws as a command with no return
    // arrow.
    return Sequence(path, T("Commands and answers", "命令与应答"),
                    {
                        {T("34 GAIN [channel, word]", "34 GAIN [通道, 数值]"), T("01 ACK", "01 ACK"),
                         T("acked", "确认")},
                        {T("13 IDENTIFY", "13 IDENTIFY"), T("13 \"QK715 V010…\"", "13 \"QK715 V010…\""),
                         T("type text", "型号文字")},
                        {T("40 READ_LEVEL", "40 READ_LEVEL"), T("40 [12 levels, limiter bits]", "40 [12 个电平, 限幅位]"),
                         T("13 bytes", "13 字节")},
                        {T("11 DISCONNECT", "11 DISCONNECT"), QString(), T("no answer", "无应答")},
                    },
                    62);
}

// 8. The order in which the editor opens a session.
bool ConnectSequence(const QString& path)
{
    // Seven steps of 46 px give a picture 88 + 322 + 18 = 428 px high.
    return Sequence(path, T("Opening a session", "建立连接的过程"),
                    {
                        {QStringLiteral("10 CONNECT"), T("10 (echo)", "10（回送）"), T("first command", "第一条命令")},
                        {QStringLiteral("13 IDENTIFY"), T("13 type text", "13 型号文字"), T("\"QK715 V010\"", "\"QK715 V010\"")},
                        {QStringLiteral("2C LOCK_STATUS"), T("2C [byte 5 = lock]", "2C [字节 5 = 锁定]"),
                         T("locked: password", "已锁定：需密码")},
                        {QStringLiteral("22 GET_PRESET_LIST"), T("22 [30 flags]", "22 [30 个标志]"), T("FF = stored", "FF = 已存储")},
                        {QStringLiteral("14 GET_CURRENT_PRESET"), T("14 [number]", "14 [编号]"), QString()},
                        {T("29 READ_PRESET_NAME [0…29]", "29 READ_PRESET_NAME [0…29]"),
                         T("29 [index, 14 name bytes]", "29 [序号, 14 字节名称]"), T("× 30", "× 30")},
                        {T("27 READ_CURRENT_BLOCK [0…17]", "27 READ_CURRENT_BLOCK [0…17]"),
                         T("24 [block, 50 image bytes]", "24 [块号, 50 字节参数]"), T("× 18", "× 18")},
                    },
                    46);
}

// 9. The channel index.
bool ChannelMap(const QString& path)
{
    Picture pic(204);
    pic.Title(T("Channel index", "通道编号"));
    // A chip is a byte box with its channel index printed 3 px under it.
    auto chip = [&](const QRectF& r, const QString& name, int index, const QColor& color) {
        pic.Box(r, name, color, 15);
        pic.Text(QRectF(r.left(), r.bottom() + 3, r.width(), 16), QString::number(index), Mono(12, true), kText);
    };
    pic.Text(QRectF(18, 46, 200, 18), T("Inputs", "输入"), Sans(12, true), kDim, Qt::AlignLeft);
    pic.Text(QRectF(220, 46, 300, 18), T("Outputs", "输出"), Sans(12, true), kDim, Qt::AlignLeft);
    const qreal w = 40, gap = 8;
    // Inputs are lettered A to D from index 0. Outputs are numbered from 1 but indexed from 4, so
    // output k has index k + 3.
    for (int i = 0; i < 4; ++i)
        chip(QRectF(18 + i * (w + gap), 68, w, 32), QString(QChar('A' + i)), i, kYellow);
    // Eight 40-px chips with 8-px gaps, starting at x 220, end at 596, inside the card's right
    // margin.
    for (int i = 0; i < 8; ++i)
        chip(QRectF(220 + i * (w + gap), 68, w, 32), QString::number(i + 1), i + 4, kAccent);
    pic.Text(QRectF(18, 122, 200, 16), T("index 0 … 3", "编号 0 … 3"), Sans(12), kYellow, Qt::AlignLeft);
    pic.Text(QRectF(220, 122, 300, 16), T("index 4 … 11", "编号 4 … 11"), Sans(12), kAccent, Qt::AlignLeft);
    pic.Text(QRectF(18, 146, kColumnWidth - 36, 50),
             T("Bit masks count per side: bit c for input c, bit c − 4 for output c. "
               "The routing mask of an output has bit j set when input j feeds it.",
               "位掩码按输入、输出分别计：输入 c 对应位 c，输出 c 对应位 c − 4。"
               "输出的路由掩码中位 j 置 1 表示输入 j 送入该输出。"),
             Sans(12), kDim, Qt::AlignLeft | Qt::AlignTop);
    return pic.Save(path);
}

// 10. The payload of a PEQ band command.
bool PeqPayload(const QString& path)
{
    Picture pic(216);
    pic.Title(T("Payload of CM_MCS_PEQ (0x33)", "CM_MCS_PEQ (0x33) 的数据"));
    // The band is value-initialised first. The four fields set below are the ones the picture
    // describes.
    LPeqBand band{};
    band.gainCode = 150;
    band.freqIndex = 170;
    band.qIndex = 20;
    band.type = 0;
    // Only the payload is drawn, taken through GetData. The field ranges below address payload
    // bytes 0 to 8 by index.
    const LCmd peq = CM_MCS_PEQ(1, 4, 0, band, 0);
    const LBytes& data = peq.GetData();
    struct Field {
        int from;
        int to;
        QString name;
        QString meaning;
        QColor color;
    };
    const Field fields[] = {
        {0, 0, T("channel", "通道"), T("4 = output 1", "4 = 输出 1"), kYellow},
        {1, 1, T("band", "频段"), T("0", "0"), kGreen},
        {2, 3, T("gain code", "增益码"), T("150 = +3.0 dB", "150 = +3.0 dB"), kAccent},
        {4, 5, T("frequency index", "频率序号"), T("170 = 1 kHz", "170 = 1 kHz"), kViolet},
        {6, 6, QStringLiteral("Q"), T("index 20", "序号 20"), kRed},
        {7, 7, T("type", "类型"), T("0 = Peak", "0 = Peak"), kYellow},
        {8, 8, T("bypass", "旁通"), T("0", "0"), kGreen},
    };
    const qreal w = 58, gap = 8;
    // For a nine-byte payload, 9 × 58 + 8 × 8 = 586 px, so the row starts at x 22.
    const qreal total = data.size() * w + (data.size() - 1) * gap;
    const qreal left = (kColumnWidth - total) / 2;
    // Boxes are placed by index, so the two-byte fields (2 to 3 and 4 to 5) come out as adjacent
    // boxes under one name and one bracket.
    auto boxRect = [&](int i) { return QRectF(left + i * (w + gap), 72, w, 32); };
    for (const Field& f : fields) {
        for (int i = f.from; i <= f.to; ++i)
            pic.Box(boxRect(i), Hex(data[static_cast<std::size_t>(i)]), f.color);
        const qreal x1 = boxRect(f.from).left();
        const qreal x2 = boxRect(f.to).right();
        // Names sit above the boxes and meanings sit below the bracket. Both rectangles reach a
        // few pixels past the field, so one-byte fields can hold slightly longer words.
        pic.Text(QRectF(x1 - 6, 48, x2 - x1 + 12, 18), f.name, Sans(11, true), f.color);
        pic.Bracket(x1, x2, 112, f.color, false);
        pic.Text(QRectF(x1 - 8, 116, x2 - x1 + 16, 32), f.meaning, Sans(11), kText, Qt::AlignHCenter | Qt::AlignTop);
    }
    pic.Text(QRectF(18, 154, kColumnWidth - 36, 56),
             T("gain code 0 … 240 = (code − 120) × 0.1 dB, −12.0 … +12.0 dB\n"
               "frequency index 0 … 300 in 1/30 octave steps, 170 = 1 kHz (19.69 Hz … 20.16 kHz)\n"
               "Q index 0 … 100 (Q 0.40 … 128); words low byte first",
               "增益码 0 … 240 = (增益码 − 120) × 0.1 dB，即 −12.0 … +12.0 dB\n"
               "频率序号 0 … 300，步长 1/30 倍频程，170 = 1 kHz（19.69 Hz … 20.16 kHz）\n"
               "Q 序号 0 … 100（Q 0.40 … 128）；16 位数值低字节在前"),
             Sans(12), kDim, Qt::AlignLeft | Qt::AlignTop);
    return pic.Save(path);
}

// The about box's background: a response curve over a grid.
bool About(const QString& path)
{
    // Drawn on a plain QImage with no card or title. The opening gradient is opaque, so it covers
    // every pixel of the uninitialised image.
    const int w = 440, h = 236;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, w, h);
    back.setColorAt(0, QColor(0x14, 0x2a, 0x33));
    back.setColorAt(0.55, LTheme::kWindow);
    back.setColorAt(1, QColor(0x12, 0x15, 0x19));
    p.fillRect(image.rect(), back);
    // A soft accent glow centred high on the right, fading to fully transparent at a radius of
    // 0.55 of the width.
    QRadialGradient glow(QPointF(w * 0.78, h * 0.2), w * 0.55);
    glow.setColorAt(0, QColor(0x21, 0xcf, 0xd9, 60));
    glow.setColorAt(1, QColor(0x21, 0xcf, 0xd9, 0));
    p.fillRect(image.rect(), glow);
    // Log-frequency grid.
    p.setPen(QPen(QColor(255, 255, 255, 16), 1));
    // Three decades span the width, with each line at (decade + log10 k) / 3 × w. k = 1 marks the
    // start of each decade, and decade 1 with k = 2 falls at (1 + 0.301) / 3 × 440 ≈ 191 px.
    for (int decade = 0; decade < 3; ++decade)
        for (int k = 1; k < 10; ++k) {
            const qreal x = (decade + std::log10(k)) / 3.0 * w;
            p.drawLine(QPointF(x, 0), QPointF(x, h));
        }
    // Horizontal lines every 24 px, offset half a pixel so the 1-px pen stays sharp.
    for (int y = 0; y < h; y += 24)
        p.drawLine(QPointF(0, y + 0.5), QPointF(w, y + 0.5));
    // Two bell curves and their sum.
    auto curve = [&](const std::function<qreal(qreal)>& f) {
        QPainterPath path;
        // f is sampled every 2 px, with x scaled to 0 … 1. A value of 0 sits at 0.42 of the
        // height, and each unit of f rises 0.28 of it, so f = 0.8 peaks at 236 × (0.42 − 0.224) ≈
        // 46 px from the top.
        for (int x = 0; x <= w; x += 2) {
            const qreal y = h * 0.42 - f(x / static_cast<qreal>(w)) * h * 0.28;
            if (x == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        return path;
    };
    // gain / (1 + d²) equals gain at the centre and half of it one width away. For example,
    // bell(0.31, 0.22, 0.09, 0.8) gives 0.4.
    auto bell = [](qreal x, qreal at, qreal width, qreal gain) {
        const qreal d = (x - at) / width;
        return gain / (1 + d * d);
    };
    const auto low = [&](qreal x) { return bell(x, 0.22, 0.09, 0.8); };
    const auto high = [&](qreal x) { return bell(x, 0.7, 0.06, -0.55); };
    // The drawn total is the two curves plus a third, wider boost near the right end, so it is not
    // just the sum of the two thin lines.
    const auto sum = [&](qreal x) { return low(x) + high(x) + bell(x, 0.9, 0.12, 0.35); };
    p.setPen(QPen(QColor(0xf2, 0xc9, 0x4c, 110), 1.4));
    p.drawPath(curve(low));
    p.setPen(QPen(QColor(0xa3, 0x8b, 0xfa, 110), 1.4));
    p.drawPath(curve(high));
    QPainterPath total = curve(sum);
    // The fill copies the total curve and closes it through the bottom corners, so the gradient
    // fills only the area under the curve.
    QPainterPath fill = total;
    fill.lineTo(w, h);
    fill.lineTo(0, h);
    fill.closeSubpath();
    QLinearGradient fillGrad(0, 0, 0, h);
    fillGrad.setColorAt(0, QColor(0x21, 0xcf, 0xd9, 70));
    fillGrad.setColorAt(1, QColor(0x21, 0xcf, 0xd9, 0));
    p.fillPath(fill, fillGrad);
    p.setPen(QPen(LTheme::kAccent, 2.2));
    p.drawPath(total);
    // A darker lower part, where the dialog writes its text.
    QLinearGradient scrim(0, h * 0.5, 0, h);
    scrim.setColorAt(0, QColor(0x12, 0x15, 0x19, 0));
    scrim.setColorAt(1, QColor(0x12, 0x15, 0x19, 225));
    // The scrim fades from transparent at mid-height to nearly opaque (225 of 255) at the bottom.
    p.fillRect(QRectF(0, h * 0.5, w, h * 0.5), scrim);
    // A row of meter segments along the bottom edge.
    for (int i = 0; i < 36; ++i) {
        // 36 segments at an 11.5-px pitch from x 18: the last starts at 420.5 and ends at 428.5,
        // inside the 440-px width.
        const qreal x = 18 + i * 11.5;
        // Segments 0 to 23 are green, 24 to 30 yellow and 31 to 35 red. Alpha drops from 150 to 45
        // from segment 28 on, so the meter reads as lit partway into its yellow span.
        QColor c = i < 24 ? LTheme::kMeterGreen : (i < 31 ? LTheme::kMeterYellow : LTheme::kMeterRed);
        c.setAlpha(i < 28 ? 150 : 45);
        p.fillRect(QRectF(x, h - 14, 8, 4), c);
    }
    // The product word, large and faint, behind the dialog's text.
    QFont word = Sans(64, true);
    word.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(word);
    p.setPen(QColor(255, 255, 255, 36));
    // The word is right-aligned 20 px from the right edge within the top 90 px, at alpha 36 of
    // 255.
    p.drawText(QRectF(0, 8, w - 20, 90), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("QK715"));
    // The painter ends before saving, so all painting is in the image when it is written.
    p.end();
    return SavePictureWhole(image, path);
}

} // namespace

int main(int argc, char** argv)
{
    // A GUI application object must exist before fonts and text painting are used, even though no
    // window is shown.
    QGuiApplication app(argc, argv);
    // Exits with 2 for wrong usage, 1 when any picture failed, and 0 when all were written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // If making either folder fails, ok is false and && skips the about picture. The loop below
    // still tries every picture and reports each failure.
    bool ok = QDir().mkpath(out + "/rs232/en") && QDir().mkpath(out + "/rs232/zh");
    ok = ok && About(out + "/about.png");
    using Draw = bool (*)(const QString&);
    const std::pair<const char*, Draw> pictures[] = {
        {"01_serial_settings", SerialSettings}, {"02_frame_layout", FrameLayout},
        {"03_length_rule", LengthRule},         {"04_check_byte", CheckByte},
        {"05_example_gain", ExampleGain},       {"06_reply_frame", ReplyFrame},
        {"07_command_answer", CommandAnswer},   {"08_connect_sequence", ConnectSequence},
        {"09_channel_map", ChannelMap},         {"10_peq_payload", PeqPayload},
    };
    // English first, then Chinese. zh must be set before each batch, because every drawing
    // function reads it through T.
    for (const bool chinese : {false, true}) {
        zh = chinese;
        for (const auto& [name, draw] : pictures) {
            // For example OUTDIR/rs232/zh/03_length_rule.png. A failed picture is reported and the
            // rest are still drawn.
            const QString path = QStringLiteral("%1/rs232/%2/%3.png").arg(out, chinese ? "zh" : "en", name);
            if (!draw(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                ok = false;
            }
        }
    }
    return ok ? 0 : 1;
}
