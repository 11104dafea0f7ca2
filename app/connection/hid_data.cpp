/*
 * Shows a window listing text lines in a fixed-width font, above a footer strip that holds a Clear
 * button. The constructor connects the button to bnClearClick and resizing to FormResize, then
 * lays everything out at 600×420. AddLine appends a line, selects it and scrolls to it; Clear
 * empties the list.
 */
#include "hid_data.h"

#include "bitmap_button.h"
#include "theme.h"

#include <QFontDatabase>
#include <QListWidget>
#include <QPainter>

namespace {

constexpr int kMargin = 16;
constexpr int kFooterHeight = 56;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 30;

// The strip that carries the Clear button.
class Footer : public QWidget {
public:
    // The strip takes no mouse input, so it never blocks clicks meant for the Clear button drawn
    // over it.
    explicit Footer(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), LTheme::kPanel);
        p.setPen(QColor(0x14, 0x17, 0x1b));
        p.drawLine(0, 0, width(), 0);
    }
};

} // namespace

TfmHidData::TfmHidData()
{
    setObjectName(QStringLiteral("fmHidData"));
    setWindowTitle(QString::fromLatin1(kHidDataTitle));
    setMinimumSize(320, 200);

    hbHidData = new QListWidget(this);
    hbHidData->setObjectName(QStringLiteral("hbHidData"));
    hbHidData->setSelectionMode(QAbstractItemView::SingleSelection);
    hbHidData->setUniformItemSizes(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    hbHidData->setFont(mono);

    footer_ = new Footer(this);
    bnClear = new LBitmapButton(QString::fromLatin1(kHidDataClearCaption), this);
    bnClear->setObjectName(QStringLiteral("bnClear"));
    QFont font = bnClear->font();
    font.setPixelSize(14);
    bnClear->setFont(font);
    bnClear->OnClick = [this](LBitmapButton* sender) { bnClearClick(sender); };

    OnResize = [this](LForm* sender) { FormResize(sender); };
    resize(600, 420);
    // Places the children now rather than waiting for a resize event.
    FormResize(this);
}

void TfmHidData::AddLine(const QString& line)
{
    hbHidData->addItem(line);
    // count() - 1 is the row just added, so the newest line is always the selected one.
    hbHidData->setCurrentRow(hbHidData->count() - 1);
    hbHidData->scrollToBottom();
}

void TfmHidData::bnClearClick(LBitmapButton*)
{
    hbHidData->clear();
}

void TfmHidData::FormResize(LForm*)
{
    // At 600×420 the list is 568×340 at (16,16), the footer starts at y 364, and the button sits
    // at (488,377), centred in the footer.
    hbHidData->setGeometry(kMargin, kMargin, width() - 2 * kMargin, height() - kFooterHeight - kMargin - 8);
    footer_->setGeometry(0, height() - kFooterHeight, width(), kFooterHeight);
    bnClear->setGeometry(width() - kMargin - kButtonWidth, height() - kFooterHeight + (kFooterHeight - kButtonHeight) / 2,
                         kButtonWidth, kButtonHeight);
}
