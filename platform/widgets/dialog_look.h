// The common look of the small dialogs: a message area with a round badge on
// the left, a footer strip that holds the buttons at the right, and the
// buttons themselves.
#pragma once

#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <initializer_list>

class LBitmapButton;
class QPainter;

namespace LDialogLook {
inline constexpr int kMargin = 20;
inline constexpr int kButtonWidth = 96;
inline constexpr int kButtonHeight = 30;
inline constexpr int kButtonGap = 10;
inline constexpr int kFooterHeight = 60;

// The font of a dialog's message.
QFont MessageFont();

// A push button of the dialogs, named `name` (the name other code finds it by).
LBitmapButton* NewButton(QWidget* parent, const QString& name, const QString& caption = {});

// Puts the buttons side by side at the right end of the footer, the last
// one rightmost.
void PlaceFooterButtons(QWidget* form, std::initializer_list<QWidget*> buttons);

// Paints the disc every dialog badge sits on (antialiased, in the accent
// colour) and returns the disc's rectangle for the picture on it.
QRectF PaintBadgeDisc(QPainter& painter, const QRect& area);
} // namespace LDialogLook

// The strip along the bottom edge of a dialog that carries its buttons.
class LDialogFooter : public QWidget {
    Q_OBJECT
public:
    explicit LDialogFooter(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A round badge with one glyph ("?" for a question, "!" for a notice).
class LDialogBadge : public QWidget {
    Q_OBJECT
public:
    LDialogBadge(QChar glyph, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QChar glyph_;
};
