/*
 * Painting and label helpers the editor windows share. PaintEditorBackground fills the window with
 * a vertical gradient and draws the accent line. MakeEditorHeading creates the enlarged bold
 * heading, and SetTextColour sets only a control's window-text colour.
 */
#include "editor_look.h"

#include "label.h"
#include "theme.h"

#include <QPainter>

void PaintEditorBackground(QPainter& painter, const QRect& area, QLine accent)
{
    // The gradient runs from the area's top to its bottom: panel colour at the top, window colour
    // at the bottom.
    QLinearGradient background(area.topLeft(), area.bottomLeft());
    background.setColorAt(0.0, LTheme::kPanel);
    background.setColorAt(1.0, LTheme::kWindow);
    painter.fillRect(area, background);
    painter.setPen(QPen(LTheme::kAccent, 2));
    painter.drawLine(accent);
}

LLabel* MakeEditorHeading(QWidget* parent, const QString& text, QRect at)
{
    auto* heading = new LLabel(text, parent);
    heading->setObjectName(QStringLiteral("lbHeadProcessor"));
    heading->setGeometry(at);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    heading->setFont(font);
    SetTextColour(heading, LTheme::kText);
    return heading;
}

void SetTextColour(QWidget* control, const QColor& colour)
{
    // The palette is copied, one role is changed, and it is set back, so the control's other
    // colours stay as they were.
    QPalette p = control->palette();
    p.setColor(QPalette::WindowText, colour);
    control->setPalette(p);
}
