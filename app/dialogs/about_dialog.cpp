/*
 * Builds the fixed about box: the picture fills the top, two text lines naming the product and
 * version are overlaid near its lower edge, and a footer strip with one OK button sits below it.
 * Every position follows from the picture's size, so the window grows or shrinks with the image
 * resource.
 */
#include "about_dialog.h"

#include "bitmap_button.h"
#include "dialog_look.h"
#include "label.h"
#include "theme.h"

#include <QLabel>
#include <QPixmap>

TfmAbout::TfmAbout()
{
    using namespace LDialogLook;
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QString::fromLatin1(kAboutTitle));
    SetCenterOnMainForm(true);

    const QPixmap picture(QString::fromLatin1(kAboutPicturePath));
    // A missing or unreadable resource gives a null pixmap; the fallback 440x236 still gives the
    // labels and footer a layout.
    const QSize pictureSize = picture.isNull() ? QSize(440, 236) : picture.size();
    // The footer goes under the picture, so with the fallback size the window is 440 by 236 + 60 =
    // 296.
    setFixedSize(pictureSize.width(), pictureSize.height() + kFooterHeight);

    imAbout = new QLabel(this);
    imAbout->setObjectName(QStringLiteral("imAbout"));
    imAbout->setPixmap(picture);
    imAbout->setGeometry(0, 0, pictureSize.width(), pictureSize.height());

    auto textLabel = [this](const char* name, const char* text, int pixelSize, bool bold, const QColor& color) {
        auto* label = new LLabel(QString::fromLatin1(text), this);
        label->setObjectName(QString::fromLatin1(name));
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
        label->setAttribute(Qt::WA_TranslucentBackground);
        return label;
    };
    lbProductName = textLabel("lbProductName", kAboutProductLine, 16, true, LTheme::kText);
    // Both lines are measured up from the picture's bottom edge. With a 236-high picture the
    // product line sits at y 152 and the version line at y 182, each 400 wide inside 20-pixel
    // margins.
    lbProductName->setGeometry(kMargin + 4, pictureSize.height() - 84, pictureSize.width() - 2 * kMargin, 26);
    lbVersion = textLabel("lbVersion", kAboutVersionLine, 14, false, LTheme::kAccent);
    lbVersion->setGeometry(kMargin + 4, pictureSize.height() - 54, pictureSize.width() - 2 * kMargin, 22);

    auto* footer = new LDialogFooter(this);
    // width() is already the fixed width set above, so the strip spans the whole window.
    footer->setGeometry(0, pictureSize.height(), width(), kFooterHeight);
    btnOK = NewButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"));
    PlaceFooterButtons(this, {btnOK});
    btnOK->OnClick = [this](LBitmapButton* sender) { btnOKClick(sender); };
    SetDialogButtons(btnOK, nullptr);
}

void TfmAbout::btnOKClick(LBitmapButton*)
{
    Close();
}
