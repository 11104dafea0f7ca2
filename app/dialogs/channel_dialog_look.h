// The parts that the channel copy, channel-name and test-signal dialogs share
// beyond the common dialog look: framed groups with an accent title, dark
// text fields and drop-down lists, and small captions over the fields.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class LBitmapButton;
class LComboBox;
class LEdit;
class LLabel;
class LRadioButton;
class QGroupBox;
class QWidget;

namespace LChannelDialogLook {
inline constexpr int kFieldHeight = 32;
inline constexpr int kCaptionHeight = 18;
// Inner margin of a group frame, and the depth of its title band.
inline constexpr int kGroupPadding = 14;
inline constexpr int kGroupTitleDepth = 26;

// A framed group named `name` with `title` in the accent colour.
QGroupBox* NewGroup(QWidget* parent, const QString& name, const QString& title = {});
// A one-line name field whose text takes at most `maxBytes` bytes as the
// processor stores it (GBK: a Chinese character counts two).
LEdit* NewNameField(QWidget* parent, const QString& name, int maxBytes);
// A drop-down list with the given items, the first one selected.
LComboBox* NewList(QWidget* parent, const QString& name, const QStringList& items);
// A radio button of a group, with the given Tag.
LRadioButton* NewRadio(QWidget* parent, const QString& name, int tag);
// A label that shows its text as it is (never as markup).
LLabel* NewLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize, const QColor& color,
                 bool bold = false);
// The footer strip along the bottom of a fixed-size dialog with one button,
// "bnExit" ("Exit"), at its right; returns the button.
LBitmapButton* NewExitFooter(QWidget* form);
} // namespace LChannelDialogLook
