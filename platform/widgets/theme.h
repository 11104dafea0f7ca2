// The editor's colours: a dark audio-tool look shared by the controls that
// draw themselves and by the application palette.
#pragma once

#include <QColor>

class QApplication;

namespace LTheme {
inline const QColor kWindow{0x1b, 0x1f, 0x24};
inline const QColor kPanel{0x25, 0x2a, 0x31};
inline const QColor kFace{0x2f, 0x35, 0x3d};
inline const QColor kFaceLight{0x3b, 0x42, 0x4b};
inline const QColor kBorder{0x45, 0x4d, 0x57};
inline const QColor kGroove{0x10, 0x13, 0x17};
inline const QColor kText{0xdc, 0xe1, 0xe7};
inline const QColor kTextDim{0x8a, 0x93, 0x9e};
inline const QColor kAccent{0x21, 0xcf, 0xd9};
inline const QColor kMeterGreen{0x3d, 0xdc, 0x84};
inline const QColor kMeterYellow{0xf2, 0xc9, 0x4c};
inline const QColor kMeterRed{0xeb, 0x57, 0x57};
inline const QColor kMeterUnlit{0x1f, 0x25, 0x2b};
} // namespace LTheme

// Fusion style with the dark palette above.
void LApplyTheme(QApplication& app);
