// The look the editor windows share: the dark background with the accent
// line under the heading, the heading label, and text colours.
#pragma once

#include <QColor>
#include <QLine>
#include <QRect>
#include <QString>

class LLabel;
class QPainter;
class QWidget;

// The window's background over `area`, a gradient of the editor's panel
// colours, with the accent line under the heading.
void PaintEditorBackground(QPainter& painter, const QRect& area, QLine accent);
// The heading label "lbHeadProcessor" in bold, a quarter larger.
LLabel* MakeEditorHeading(QWidget* parent, const QString& text, QRect at);
// The colour of a control's own text (its window text).
void SetTextColour(QWidget* control, const QColor& colour);
