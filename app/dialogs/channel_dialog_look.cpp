/*
 * Factory functions that build the styled widgets of the channel dialogs. Each creates a child of
 * the given parent and gives it the object name that other code looks it up by. Most then set a
 * pixel font size and a style sheet or palette built from LTheme colours at call time. Drop-down
 * lists use a private combo box subclass because the list style sheet hides the built-in arrow.
 * NewExitFooter reads the form's size, so the form needs its final size before it is called.
 */
#include "channel_dialog_look.h"

#include "bitmap_button.h"
#include "combo_box.h"
#include "control.h"
#include "dialog_look.h"
#include "edit.h"
#include "label.h"
#include "name_field.h"
#include "radio_button.h"
#include "theme.h"

#include <QGroupBox>
#include <QPainter>
#include <QPalette>

namespace LChannelDialogLook {

namespace {

QString GroupStyle()
{
    // margin-top pushes the frame down by 10 pixels so that the title, placed in that margin at
    // the top left, sits across the frame's upper edge.
    return QStringLiteral("QGroupBox { border: 1px solid %1; border-radius: 6px; margin-top: 10px;"
                          " background: %2; }"
                          "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                          " left: 10px; padding: 0 4px; color: %3; font-weight: bold; }")
        .arg(LTheme::kBorder.name(), LTheme::kPanel.name(), LTheme::kAccent.name());
}

QString FieldStyle()
{
    // The focused field swaps its border to the accent colour, which is the same colour its
    // selection highlight uses.
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
                          " padding: 0 8px; selection-background-color: %4; selection-color: %5; }"
                          " QLineEdit:focus { border: 1px solid %4; }")
        .arg(LTheme::kGroove.name(), LTheme::kText.name(), LTheme::kBorder.name(), LTheme::kAccent.name(),
             LTheme::kWindow.name());
}

QString ListStyle()
{
    // The down-arrow is set to no image and zero size, so without LArrowList the list would show
    // no arrow at all.
    return QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
                          " padding: 0 8px; }"
                          " QComboBox:focus, QComboBox:hover { border: 1px solid %4; }"
                          " QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
                          " width: 22px; border: none; margin-right: 2px; }"
                          " QComboBox::down-arrow { image: none; width: 0px; height: 0px; }"
                          " QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
                          " selection-background-color: %4; selection-color: %5; outline: 0; }")
        .arg(LTheme::kGroove.name(), LTheme::kText.name(), LTheme::kBorder.name(), LTheme::kAccent.name(),
             LTheme::kWindow.name());
}

// A drop-down list that draws its own arrow (the style sheet of the dark
// field hides the style's one).
class LArrowList : public LComboBox {
public:
    using LComboBox::LComboBox;

protected:
    // Draws a downward triangle over the finished combo box, 10 wide and 6 high. On a 112x32 list
    // the centre is (97, 17), giving the points (92, 14), (102, 14) and (97, 20). That is inside
    // the 22-pixel drop-down area on the right. The triangle turns accent-coloured on focus or
    // hover, matching the border rule in ListStyle.
    void paintEvent(QPaintEvent* event) override
    {
        LComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(hasFocus() || underMouse() ? LTheme::kAccent : LTheme::kTextDim);
        const QPointF centre(width() - 15.0, height() / 2.0 + 1.0);
        const QPointF arrow[] = {centre + QPointF(-5, -3), centre + QPointF(5, -3), centre + QPointF(0, 3)};
        p.drawPolygon(arrow, 3);
    }
};

QString RadioStyle()
{
    // A 14-pixel indicator with an 8-pixel radius draws as a circle. When checked, the radial
    // gradient fills the inner half of the radius with the accent colour and the outer part with
    // the groove colour, so it shows a dot inside a ring.
    return QStringLiteral("QRadioButton { color: %1; spacing: 10px; }"
                          " QRadioButton::indicator { width: 14px; height: 14px; border-radius: 8px;"
                          " border: 1px solid %2; background: %3; }"
                          " QRadioButton::indicator:hover { border: 1px solid %4; }"
                          " QRadioButton::indicator:checked { border: 1px solid %4;"
                          " background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,"
                          " stop: 0 %4, stop: 0.5 %4, stop: 0.6 %3, stop: 1 %3); }")
        .arg(LTheme::kText.name(), LTheme::kBorder.name(), LTheme::kGroove.name(), LTheme::kAccent.name());
}

} // namespace

LRadioButton* NewRadio(QWidget* parent, const QString& name, int tag)
{
    auto* radio = new LRadioButton(QString(), parent);
    radio->setObjectName(name);
    LSetTag(radio, tag);
    QFont font = radio->font();
    font.setPixelSize(14);
    radio->setFont(font);
    radio->setStyleSheet(RadioStyle());
    radio->setCursor(Qt::PointingHandCursor);
    return radio;
}

QGroupBox* NewGroup(QWidget* parent, const QString& name, const QString& title)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    group->setStyleSheet(GroupStyle());
    return group;
}

// The byte limit is applied before the font and style, and it is independent of them.
LEdit* NewNameField(QWidget* parent, const QString& name, int maxBytes)
{
    auto* field = new LEdit(QString(), parent);
    field->setObjectName(name);
    SetNameByteLimit(field, maxBytes);
    QFont font = field->font();
    font.setPixelSize(15);
    field->setFont(font);
    field->setStyleSheet(FieldStyle());
    return field;
}

LComboBox* NewList(QWidget* parent, const QString& name, const QStringList& items)
{
    auto* list = new LArrowList(parent);
    list->setObjectName(name);
    list->addItems(items);
    list->setCurrentIndex(0);
    // Up to twelve entries show before the popup scrolls, enough for every channel caption.
    list->setMaxVisibleItems(12);
    QFont font = list->font();
    font.setPixelSize(14);
    list->setFont(font);
    list->setStyleSheet(ListStyle());
    list->setCursor(Qt::PointingHandCursor);
    return list;
}

LLabel* NewLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize, const QColor& color,
                 bool bold)
{
    auto* label = new LLabel(QString(), parent);
    label->setObjectName(name);
    // The format is fixed before any text is set, so even the first text is never parsed as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

LBitmapButton* NewExitFooter(QWidget* form)
{
    using namespace LDialogLook;
    auto* footer = new LDialogFooter(form);
    // The strip is placed from the form's current height and width, so calling this before
    // setFixedSize would misplace it.
    footer->setGeometry(0, form->height() - kFooterHeight, form->width(), kFooterHeight);
    LBitmapButton* exit = NewButton(form, QStringLiteral("bnExit"), QStringLiteral("Exit"));
    PlaceFooterButtons(form, {exit});
    return exit;
}

} // namespace LChannelDialogLook
