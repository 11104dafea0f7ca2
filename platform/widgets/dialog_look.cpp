/*
 * Builds the shared parts of the small dialogs. It makes the buttons, lays them out in the footer,
 * and paints the footer strip and the round badge. The layout reads the form's current size, so
 * PlaceFooterButtons must run after the form has its final size.
 */
#include "dialog_look.h"

#include "bitmap_button.h"
#include "label.h"
#include "theme.h"

#include <QPainter>

namespace LDialogLook {

QFont MessageFont()
{
    QFont font;
    font.setPixelSize(15);
    return font;
}

LBitmapButton* NewButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new LBitmapButton(caption, parent);
    button->setObjectName(name);
    // The size is fixed; the footer layout below assumes every button is exactly this size.
    button->resize(kButtonWidth, kButtonHeight);
    QFont font = button->font();
    font.setPixelSize(14);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void PlaceFooterButtons(QWidget* form, std::initializer_list<QWidget*> buttons)
{
    // Buttons are centred in the footer vertically: y is the height minus 60, plus 15.
    const int y = form->height() - kFooterHeight + (kFooterHeight - kButtonHeight) / 2;
    // For a form 400 wide with two buttons, x = 400 - 20 - 2*106 + 10 = 178. The buttons then span
    // 178 to 274 and 284 to 380, so the last one ends at the 20-pixel margin.
    int x = form->width() - kMargin - static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) + kButtonGap;
    for (QWidget* button : buttons) {
        button->setGeometry(x, y, kButtonWidth, kButtonHeight);
        // Raising keeps each button above the footer strip that covers the same area.
        button->raise();
        x += kButtonWidth + kButtonGap;
    }
}

} // namespace LDialogLook

LDialogFooter::LDialogFooter(QWidget* parent) : QWidget(parent)
{
    // The strip passes mouse events through, so it never takes clicks meant for the widgets
    // beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LDialogFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), LTheme::kPanel);
    p.setPen(QColor(0x14, 0x17, 0x1b));
    p.drawLine(0, 0, width(), 0);
    p.setPen(QColor(255, 255, 255, 14));
    p.drawLine(0, 1, width(), 1);
}

LDialogBadge::LDialogBadge(QChar glyph, QWidget* parent) : QWidget(parent), glyph_(glyph)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF LDialogLook::PaintBadgeDisc(QPainter& p, const QRect& area)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1.5 keeps the whole 2-pixel pen inside `area`.
    const QRectF r = QRectF(area).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor fill = LTheme::kAccent;
    fill.setAlpha(40);
    p.setPen(QPen(LTheme::kAccent, 2));
    p.setBrush(fill);
    p.drawEllipse(r);
    return r;
}

void LDialogBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = LDialogLook::PaintBadgeDisc(p, rect());
    QFont font = p.font();
    // The glyph is 55% of the disc height: a 40-pixel badge gives a 37-pixel disc and a 20-pixel
    // font.
    font.setPixelSize(qRound(r.height() * 0.55));
    font.setBold(true);
    p.setFont(font);
    p.setPen(LTheme::kAccent);
    p.drawText(r, Qt::AlignCenter, QString(glyph_));
}
