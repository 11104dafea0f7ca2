/*
 * Builds the routing matrix window, one column per output 1..6: a title, toggle buttons for inputs
 * A and B, a level bar and a limiter bar. The button pictures are drawn once in the constructor
 * and handed to rzbAMatrixOut1; FormCreate then gives them to the other buttons. A click flips one
 * bit of the output's routing mask in the model and asks the main window to redraw its routing
 * display. The meter setters map channel indexes 4..9 to bar positions.
 */
#include "matrix_window.h"

#include "bitmap_button.h"
#include "control.h"
#include "label.h"
#include "level_bar.h"
#include "main_matrix_services.h"
#include "theme.h"
#include "unit_control.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <cstdint>

namespace {
constexpr int kMargin = 16;
constexpr int kColumnWidth = 84;
constexpr int kColumnGap = 4;
constexpr int kTitleHeight = 28;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 26;
constexpr int kBarWidth = 14;
// The bars start below the title and both buttons: 16 + 28 + 52 + 24 = 120.
constexpr int kBarTop = kMargin + kTitleHeight + 2 * kButtonHeight + 24;
// The bars fill the rest above the bottom margin and the 16-pixel caption strip: 330 - 120 - 16 -
// 16 = 178.
constexpr int kBarHeight = TfmMatrix::kHeight - kBarTop - kMargin - 16;
constexpr int kInputA = 0; // Tag of the A buttons: bit 0 of the routing mask
constexpr int kInputB = 1; // Tag of the B buttons: bit 1

enum class KeyLook { Up, Hot, Down };

// One key picture; the button draws its caption over it.
QPixmap KeyPicture(KeyLook look)
{
    // The picture is drawn at twice the size, 120 by 52 pixels, and marked with ratio 2, so it
    // shows at 60 by 26 with sharper edges.
    const qreal ratio = 2.0;
    QPixmap picture(QSize(kButtonWidth, kButtonHeight) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres, so antialiasing does not
    // blur it over two pixels.
    const QRectF r = QRectF(0, 0, kButtonWidth, kButtonHeight).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient face(r.topLeft(), r.bottomLeft());
    if (look == KeyLook::Down) {
        // A lit key dark enough for the light caption.
        const QColor lit = LTheme::kAccent.darker(170);
        face.setColorAt(0.0, lit.lighter(125));
        face.setColorAt(1.0, lit.darker(115));
        p.setPen(QPen(LTheme::kAccent, 1));
    } else {
        const QColor base = look == KeyLook::Hot ? LTheme::kFaceLight : LTheme::kFace;
        face.setColorAt(0.0, base.lighter(112));
        face.setColorAt(1.0, base.darker(112));
        p.setPen(QPen(QColor(0x14, 0x17, 0x1b), 1));
    }
    p.setBrush(face);
    p.drawRoundedRect(r, 4, 4);
    // Only the raised looks get the faint highlight along the top edge.
    if (look != KeyLook::Down) {
        p.setPen(QPen(QColor(255, 255, 255, 28), 1));
        p.drawLine(QPointF(r.left() + 4, r.top() + 1.5), QPointF(r.right() - 4, r.top() + 1.5));
    }
    return picture;
}

// The output index 0..5 of a channel index that has controls here, or -1.
int OutputIndex(int channel)
{
    // Channel 4 maps to index 0 and channel 9 to index 5; channel 10 or 3 gives -1.
    const int index = channel - TfmMatrix::kFirstOutput;
    return index >= 0 && index < TfmMatrix::kOutputs ? index : -1;
}
} // namespace

TfmMatrix::TfmMatrix(TfmMatrixMainServices& main) : main_(main)
{
    setObjectName(QStringLiteral("fmMatrix"));
    setWindowTitle(QStringLiteral("Matrix"));
    setFixedSize(kWidth, kHeight);
    // The buttons must exist before the pictures go onto rzbAMatrixOut[0] below.
    for (int i = 0; i < kOutputs; ++i)
        BuildOutput(i);

    // rzbAMatrixOut1 holds the pictures the others take when created.
    LButtonImages images;
    images.up = KeyPicture(KeyLook::Up);
    images.hot = KeyPicture(KeyLook::Hot);
    images.down = KeyPicture(KeyLook::Down);
    // Only the first A button gets the pictures here; FormCreate spreads them to the rest.
    rzbAMatrixOut[0]->SetImages(images);
    OnCreate = [this](LForm* sender) { FormCreate(sender); };
}

void TfmMatrix::BuildOutput(int index)
{
    const int n = index + 1;
    // Each column is 84 wide plus a 4-pixel gap: index 2 starts at 16 + 2 * 88 = 192 and centres
    // at 234.
    const int left = kMargin + index * (kColumnWidth + kColumnGap);
    const int centre = left + kColumnWidth / 2;

    auto* name = new LLabel(QStringLiteral("Out %1").arg(n), this);
    name->setObjectName(QStringLiteral("lbGainOut%1").arg(n));
    name->setAlignment(Qt::AlignCenter);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setGeometry(left, kMargin, kColumnWidth, kTitleHeight - 6);
    lbGainOut[std::size_t(index)] = name;

    using Handler = void (TfmMatrix::*)(LBitmapButton*);
    // Output index to its own click handler; each handler passes its output number 1..6 to
    // RoutingClick.
    static constexpr Handler kHandlers[kOutputs] = {
        &TfmMatrix::rzbAMatrixOut1Click,
        &TfmMatrix::rzbAMatrixOut2Click,
        &TfmMatrix::rzbAMatrixOut3Click,
        &TfmMatrix::rzbAMatrixOut4Click,
        &TfmMatrix::rzbAMatrixOut5Click,
        &TfmMatrix::rzbAMatrixOut6Click,
    };
    const Handler handler = kHandlers[index];
    auto makeButton = [&](const QString& caption, const QString& input, int tag, int top) {
        auto* button = new LBitmapButton(caption, this);
        button->setObjectName(QStringLiteral("rzb%1MatrixOut%2").arg(input).arg(n));
        button->SetKind(LBitmapButton::Kind::Toggle);
        LSetTag(button, tag);
        button->setGeometry(centre - kButtonWidth / 2, top, kButtonWidth, kButtonHeight);
        // The handler pointer is captured by value, so the button keeps it after makeButton's
        // reference captures are gone.
        button->OnClick = [this, handler](LBitmapButton* sender) { (this->*handler)(sender); };
        return button;
    };
    const int buttonsTop = kMargin + kTitleHeight;
    rzbAMatrixOut[std::size_t(index)] = makeButton(QStringLiteral("In A"), QStringLiteral("A"), kInputA, buttonsTop);
    rzbBMatrixOut[std::size_t(index)] =
        makeButton(QStringLiteral("In B"), QStringLiteral("B"), kInputB, buttonsTop + kButtonHeight + 6);

    auto makeBar = [&](const QString& prefix, int x) {
        auto* bar = new LLevelBar(Qt::Vertical, this);
        bar->setObjectName(prefix + QString::number(n));
        bar->setGeometry(x, kBarTop, kBarWidth, kBarHeight);
        return bar;
    };
    // The level bar sits 4 pixels left of the column centre and the limiter bar 4 pixels right of
    // it.
    pbLevelOut[std::size_t(index)] = makeBar(QStringLiteral("pbLevelOut"), centre - kBarWidth - 4);
    auto* limit = makeBar(QStringLiteral("pbLimitOut"), centre + 4);
    limit->SetColors(LTheme::kMeterRed, LTheme::kMeterRed, LTheme::kMeterRed);
    pbLimitOut[std::size_t(index)] = limit;
}

void TfmMatrix::PaintBackground(QPainter& p, const QRect& area)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, LTheme::kWindow);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    p.setFont(small);
    for (int i = 0; i < kOutputs; ++i) {
        const int left = kMargin + i * (kColumnWidth + kColumnGap);
        // Each panel spans from 10 pixels down to 10 pixels above the bottom, just outside the
        // title and bars.
        const QRectF panel(left + 0.5, kMargin - 6 + 0.5, kColumnWidth - 1, kHeight - 2 * kMargin + 12 - 1);
        p.setPen(QPen(LTheme::kBorder, 1));
        p.setBrush(LTheme::kPanel);
        p.drawRoundedRect(panel, 6, 6);
        // The bars' captions under them.
        const int centre = left + kColumnWidth / 2;
        p.setPen(LTheme::kTextDim);
        // Captions start 2 pixels under the bars, at 120 + 178 + 2 = 300.
        const int captionTop = kBarTop + kBarHeight + 2;
        p.drawText(
            QRect(centre - kBarWidth - 14, captionTop, kBarWidth + 20, 14), Qt::AlignCenter, QStringLiteral("Lvl"));
        p.drawText(QRect(centre - 6, captionTop, kBarWidth + 20, 14), Qt::AlignCenter, QStringLiteral("Lim"));
    }
}

void TfmMatrix::FormCreate(LForm*)
{
    const QPixmap down = rzbAMatrixOut[0]->Images().down;
    for (int i = 0; i < kOutputs; ++i) {
        for (LBitmapButton* button : {rzbAMatrixOut[std::size_t(i)], rzbBMatrixOut[std::size_t(i)]}) {
            LButtonImages images = button->Images();
            // Up and hot are copied only where a button has no up picture of its own. Every
            // button, rzbAMatrixOut1 included, gets the same down picture.
            if (images.up.isNull()) {
                images.up = rzbAMatrixOut[0]->Images().up;
                images.hot = rzbAMatrixOut[0]->Images().hot;
            }
            images.down = down;
            button->SetImages(images);
        }
    }
}

void TfmMatrix::RefreshFromModel()
{
    const LUnitControl& model = main_.UnitControl();
    for (int i = 0; i < kOutputs; ++i) {
        const std::uint16_t mask = model.GetMatrixMask(kFirstOutput + i);
        // Bit 0 of the mask sets the A button and bit 1 sets the B button; other bits are not
        // shown.
        rzbAMatrixOut[std::size_t(i)]->SetDown((mask >> kInputA & 1) != 0);
        rzbBMatrixOut[std::size_t(i)]->SetDown((mask >> kInputB & 1) != 0);
    }
}

void TfmMatrix::RoutingClick(int output, LBitmapButton* sender)
{
    // The output number is 1-based: output 1 is channel 4 and output 6 is channel 9.
    const int channel = kFirstOutput + output - 1;
    LUnitControl& model = main_.UnitControl();
    // The current mask, the button's tag (0 for A, 1 for B) and its new down state go to WithBit,
    // and the result is stored through the model's setter.
    model.SetMatrixMask(channel, WithBit(model.GetMatrixMask(channel), LTag(sender), sender->Down()));
    main_.RedrawMatrix();
}

void TfmMatrix::rzbAMatrixOut1Click(LBitmapButton* sender) { RoutingClick(1, sender); }
void TfmMatrix::rzbAMatrixOut2Click(LBitmapButton* sender) { RoutingClick(2, sender); }
void TfmMatrix::rzbAMatrixOut3Click(LBitmapButton* sender) { RoutingClick(3, sender); }
void TfmMatrix::rzbAMatrixOut4Click(LBitmapButton* sender) { RoutingClick(4, sender); }
void TfmMatrix::rzbAMatrixOut5Click(LBitmapButton* sender) { RoutingClick(5, sender); }
void TfmMatrix::rzbAMatrixOut6Click(LBitmapButton* sender) { RoutingClick(6, sender); }

int TfmMatrix::LevelPosition(float db)
{
    // The negated comparison is also true for NaN, so a missing level shows as an empty bar.
    if (!(db >= -54.0f)) // below, or not a number
        return 0;
    if (db > -2.0f)
        return 100;
    // The 52 dB span from -54 to -2 maps to 0..1: -28 dB gives 26 / 52 = 0.5, which becomes
    // position 50.
    const float fraction = (db + 54.0f) / 52.0f;
    return static_cast<int>(static_cast<double>(fraction) * 100.0);
}

void TfmMatrix::SetLevelMeter(int channel, float db)
{
    const int index = OutputIndex(channel);
    if (index >= 0)
        pbLevelOut[std::size_t(index)]->SetPosition(LevelPosition(db));
}

void TfmMatrix::SetLimitMeter(int channel, float value)
{
    const int index = OutputIndex(channel);
    if (index < 0)
        return;
    // The bar shows a position outside 0..100 as the nearer end; clamping
    // first keeps the conversion defined.
    const float clamped = std::isnan(value) ? 0.0f : std::fmax(-1.0f, std::fmin(value, 101.0f));
    pbLimitOut[std::size_t(index)]->SetPosition(static_cast<int>(clamped));
}
