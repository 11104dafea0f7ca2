// The traffic monitor: a plain window that lists the frames written and
// received, one line of hex bytes per frame, in arrival order. The transport
// glue builds the lines (passwords already masked) and decides when to add
// them; nothing in the editor shows the window.
#pragma once

#include "form.h"

#include <QString>

class LBitmapButton;
class QListWidget;

inline constexpr char kHidDataTitle[] = "Hid Data";
inline constexpr char kHidDataClearCaption[] = "Clear";

class TfmHidData : public LForm {
    Q_OBJECT
public:
    TfmHidData();

    QListWidget* hbHidData = nullptr;
    LBitmapButton* bnClear = nullptr;

    // Appends a line and selects it.
    void AddLine(const QString& line);

    void bnClearClick(LBitmapButton* sender);
    void FormResize(LForm* sender);

private:
    QWidget* footer_ = nullptr;
};
