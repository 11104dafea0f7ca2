// The common look of the small dialogs: a message area with a round badge on
// the left, a footer strip that holds the buttons at the right, and the
// buttons themselves.
#pragma once

#include "form.h"

class TfmMainServices;

#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>

class LBitmapButton;
class QPainter;
class LLabel;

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

// A fixed-size window with a badge, one message label and a footer for the
// buttons: the layout of the exit, information and EQ-reset dialogs.
class LMessageForm : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 168;

protected:
    // The message label gets `labelName`.
    LMessageForm(QChar badge, const QString& labelName);

    // Puts `btnOK` (and, when `cancel` is given, `btnCancel`) into the
    // footer, each running its handler when clicked.
    void AddButtons(LBitmapButton*& ok, std::function<void(LBitmapButton*)> onOk, LBitmapButton** cancel = nullptr,
                    std::function<void(LBitmapButton*)> onCancel = {});
    // On show: the title and the texts of the message and the buttons from
    // the text tables; a null key leaves that text as it is.
    void LookUpTexts(const TfmMainServices& main, const char* titleKey, const char* messageKey, LBitmapButton* ok,
                     const char* okKey, LBitmapButton* cancel = nullptr, const char* cancelKey = nullptr);

    LLabel* messageLabel_ = nullptr;
};
