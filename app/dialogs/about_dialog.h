// The about box: the product name and version on the project's picture. Its
// texts are fixed; they do not follow the language.
#pragma once

#include "form.h"

class LBitmapButton;
class LLabel;
class QLabel;

inline constexpr char kAboutTitle[] = "About";
inline constexpr char kAboutProductLine[] = "Product Name : QK715 DSP Processor Editor";
inline constexpr char kAboutVersionLine[] = "Version : V1.0";
inline constexpr char kAboutPicturePath[] = ":/dialogs/about.png";

class TfmAbout : public LForm {
    Q_OBJECT
public:
    TfmAbout();

    QLabel* imAbout = nullptr;
    LLabel* lbProductName = nullptr;
    LLabel* lbVersion = nullptr;
    LBitmapButton* btnOK = nullptr;

    void btnOKClick(LBitmapButton* sender);
};
