/*
 * Shows an HTML document in a fixed-width column inside a scroll area, with each picture drawn by
 * its own label over a transparent gap of the same size that the text leaves. The constructor only
 * sets up the scroll area and the handlers; the deferred build creates the canvas, the text label
 * and the pictures, and FormResize then places them. LoadDocument first parses the HTML in a
 * throwaway document to learn the picture names, registers one transparent image per name, then
 * lays out the real document and records where each picture fell. Keys and wheel steps move the
 * scroll bars directly.
 */
#include "rs232_code_viewer.h"

#include "theme.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// The picture names of a document, in the order they appear.
QStringList PictureNames(const QTextDocument& document)
{
    QStringList names;
    // Walks every fragment of every block; an image format marks a picture, so a name used twice
    // is listed twice.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                names.append(fragment.charFormat().toImageFormat().name());
        }
    }
    return names;
}

// The top-left corner of each picture inside the laid-out document.
std::vector<QPointF> PicturePositions(QTextDocument& document, const std::vector<QSize>& sizes)
{
    std::vector<QPointF> positions;
    document.size(); // finishes the layout
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextLayout* lines = block.layout();
        if (lines == nullptr)
            continue;
        // The block's laid-out position less its lines' own offset: adding a line's x and y to it
        // gives document coordinates.
        const QPointF origin = layout->blockBoundingRect(block).topLeft() - lines->boundingRect().topLeft();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            // Sizes are matched to pictures by order, the same walk as PictureNames; a picture
            // without a size counts as 0 high.
            const std::size_t index = positions.size();
            const int height = index < sizes.size() ? sizes[index].height() : 0;
            // The position inside the block, as lineForTextPosition and cursorToX expect it.
            const int at = fragment.position() - block.position();
            const QTextLine line = lines->lineForTextPosition(at);
            // A position that no line holds falls back to the block's origin.
            if (!line.isValid()) {
                positions.emplace_back(origin);
                continue;
            }
            // A picture sits on the base line of its line.
            positions.emplace_back(origin.x() + line.cursorToX(at), origin.y() + line.y() + line.ascent() - height);
        }
    }
    return positions;
}

} // namespace

LRichTextLabel::LRichTextLabel(QWidget* parent) : QWidget(parent), document_(new QTextDocument(this))
{
    // With no margin the document's coordinates are the label's, so the picture offsets need no
    // correction.
    document_->setDocumentMargin(0);
    QFont font = this->font();
    // The 14-pixel font applies wherever the HTML sets no font of its own.
    font.setPixelSize(14);
    document_->setDefaultFont(font);
}

LRichTextLabel::~LRichTextLabel() = default;

void LRichTextLabel::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, LTheme::kText);
    // Only the damaged area is drawn.
    context.clip = QRectF(event->rect());
    p.setClipRect(event->rect());
    document_->documentLayout()->draw(&p, context);
}

int LRs232CodeViewer::ColumnLeft(int windowWidth)
{
    // Below 750 pixels the column keeps its 50-pixel margin; wider windows move it right by half
    // the extra width, so 850 gives 50 + 50 = 100.
    if (windowWidth < kCentreFromWidth)
        return kColumnLeft;
    return kColumnLeft + (windowWidth - kCentreFromWidth) / 2;
}

LRs232CodeViewer::LRs232CodeViewer(const QString& objectName, const QString& title, const QString& documentPath)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(240, 180);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // Not resizable: the canvas keeps the size FormResize gives it, so the scroll bars follow the
    // content.
    ScrollBox->setWidgetResizable(false);
    // The window handles the keys and the wheel itself.
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    // Sends the viewport's events through eventFilter, where the wheel is taken over.
    ScrollBox->viewport()->installEventFilter(this);
    ScrollBox->verticalScrollBar()->setSingleStep(kScrollStep);
    ScrollBox->horizontalScrollBar()->setSingleStep(kScrollStep);
    // Reading and laying out the document and its pictures is most of the
    // viewer's cost; it waits until the document is wanted.
    SetDeferredBuild([this, documentPath] { BuildDocument(documentPath); });

    OnResize = [this](LForm* sender) { FormResize(sender); };
    OnKeyDown = [this](LForm* sender, int& key, Qt::KeyboardModifiers shift) { FormKeyDown(sender, key, shift); };
    OnMouseWheel = [this](LForm*, Qt::KeyboardModifiers, int delta, bool& handled) { FormMouseWheel(delta, handled); };
    OnClose = [this](LForm* sender, LCloseAction& action) { FormClose(sender, action); };

    // Opens at the normal size; at this point FormResize only fits the scroll box, as nothing is
    // built yet.
    resize(kNormalWidth, kNormalHeight);
    FormResize(this);
}

void LRs232CodeViewer::BuildDocument(const QString& path)
{
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    canvas_ = new QWidget;
    canvas_->setObjectName(QStringLiteral("DocumentCanvas"));
    canvas_->setAutoFillBackground(true);
    rtfLabel_ = new LRichTextLabel(canvas_);
    rtfLabel_->setObjectName(QStringLiteral("RTFLabel"));
    LoadDocument(path);
    ScrollBox->setWidget(canvas_);
    // Places the column and the pictures now that they exist; before the build FormResize returned
    // early.
    FormResize(this);
}

void LRs232CodeViewer::LoadDocument(const QString& path)
{
    QString html;
    QFile file(path);
    // A file that cannot be opened leaves html empty: the viewer then shows an empty column of the
    // minimum height.
    if (file.open(QIODevice::ReadOnly))
        html = QString::fromUtf8(file.readAll());

    // The document keeps a transparent stand-in of each picture's size, so the
    // text leaves the gap that the picture control fills.
    QTextDocument* document = rtfLabel_->Document();
    // A separate document finds the names, so that the transparent images are registered before
    // the real document receives the HTML.
    QTextDocument probe;
    probe.setHtml(html);
    const QStringList names = PictureNames(probe);
    // Picture names are resolved against the document's own folder.
    const QString folder = QFileInfo(path).path();
    std::vector<QSize> sizes;
    for (const QString& name : names) {
        const QPixmap pixmap(folder + QLatin1Char('/') + name);
        // A picture that fails to load still gets a column-wide, 1-pixel gap and a label, so the
        // labels stay in document order.
        const QSize size = pixmap.isNull() ? QSize(kColumnWidth, 1) : pixmap.size();
        QImage standIn(size, QImage::Format_ARGB32_Premultiplied);
        standIn.fill(Qt::transparent);
        document->addResource(QTextDocument::ImageResource, QUrl(name), standIn);
        sizes.push_back(size);

        auto* picture = new QLabel(canvas_);
        // Named imPicture1, imPicture2 and so on by position.
        picture->setObjectName(QStringLiteral("imPicture%1").arg(pictures_.size() + 1));
        picture->setPixmap(pixmap);
        picture->resize(size);
        pictures_.push_back(picture);
    }
    document->setHtml(html);
    // The column width must be set before PicturePositions, since every offset depends on how the
    // lines break at it.
    document->setTextWidth(kColumnWidth);
    pictureOffsets_ = PicturePositions(*document, sizes);

    // Rounded up and never below kMinTextHeight: a 900.3-pixel document gets 1400, a 1520.2-pixel
    // one 1521.
    const int textHeight = std::max(kMinTextHeight, static_cast<int>(std::ceil(document->size().height())));
    rtfLabel_->resize(kColumnWidth, textHeight);
}

LRichTextLabel* LRs232CodeViewer::RTFLabel()
{
    // Each accessor first makes sure the deferred build has run, so asking for a part builds the
    // document if needed.
    EnsureBuilt();
    return rtfLabel_;
}

const std::vector<QLabel*>& LRs232CodeViewer::Pictures()
{
    EnsureBuilt();
    return pictures_;
}

QScrollBar* LRs232CodeViewer::VertScrollBar()
{
    EnsureBuilt();
    return ScrollBox->verticalScrollBar();
}

QScrollBar* LRs232CodeViewer::HorzScrollBar()
{
    EnsureBuilt();
    return ScrollBox->horizontalScrollBar();
}

void LRs232CodeViewer::FormResize(LForm*)
{
    // The scroll box always fills the window, built or not.
    ScrollBox->setGeometry(rect());
    if (rtfLabel_ == nullptr)
        return; // the document is placed when it is built
    const int left = ColumnLeft(width());
    rtfLabel_->move(left, kColumnTop);
    // The loop stops at the shorter of the two lists, so a picture without an offset keeps its
    // place.
    for (std::size_t i = 0; i < pictures_.size() && i < pictureOffsets_.size(); ++i) {
        const QPointF& at = pictureOffsets_[i];
        pictures_[i]->move(left + qRound(at.x()), kColumnTop + qRound(at.y()));
    }
    // Left margin, column and a 50-pixel right margin: at 850 wide, 100 + 630 + 50 = 780. The
    // canvas is widened to the viewport when that is wider, so the background fills it.
    const int contentWidth = left + kColumnWidth + kColumnLeft;
    // The text with 24 pixels above and below.
    const int contentHeight = kColumnTop + rtfLabel_->height() + kColumnTop;
    canvas_->resize(std::max(contentWidth, ScrollBox->viewport()->width()), contentHeight);
}

void LRs232CodeViewer::FormKeyDown(LForm*, int& key, Qt::KeyboardModifiers)
{
    // These accessors build the document if needed, so a key pressed before the first show still
    // scrolls it.
    QScrollBar* vertical = VertScrollBar();
    QScrollBar* horizontal = HorzScrollBar();
    switch (key) {
    // Page keys move by the window's whole height; setValue keeps the value inside the bar's
    // range.
    case LVk::Prior: vertical->setValue(vertical->value() - height()); break;
    case LVk::Next: vertical->setValue(vertical->value() + height()); break;
    case LVk::Up: vertical->setValue(vertical->value() - kScrollStep); break;
    case LVk::Down: vertical->setValue(vertical->value() + kScrollStep); break;
    case LVk::Left: horizontal->setValue(horizontal->value() - kScrollStep); break;
    case LVk::Right: horizontal->setValue(horizontal->value() + kScrollStep); break;
    // Any other key is passed on unchanged.
    default: return;
    }
    // The key is cleared only for the six scrolling keys.
    key = 0;
}

void LRs232CodeViewer::FormMouseWheel(int delta, bool& handled)
{
    // Every full step of the wheel is one step up or down; smaller deltas
    // (fine-grained wheels) add up until they make one.
    wheelAccumulator_ += delta;
    // Steps of 60 and 60 make one step up; 240 at once makes two; -40 stays pending for the next
    // turn.
    while (std::abs(wheelAccumulator_) >= kWheelStep) {
        if (wheelAccumulator_ > 0) {
            wheelAccumulator_ -= kWheelStep;
            FormMouseWheelUp(this);
        } else {
            wheelAccumulator_ += kWheelStep;
            FormMouseWheelDown(this);
        }
    }
    // Reported as handled even when no full step was reached.
    handled = true;
}

void LRs232CodeViewer::FormMouseWheelUp(LForm*)
{
    VertScrollBar()->setValue(VertScrollBar()->value() - kScrollStep);
}

void LRs232CodeViewer::FormMouseWheelDown(LForm*)
{
    VertScrollBar()->setValue(VertScrollBar()->value() + kScrollStep);
}

void LRs232CodeViewer::FormClose(LForm*, LCloseAction&)
{
    // Leaves a maximized or minimized state and restores 755 x 666 for the next opening; the
    // scroll bars are left as they are.
    setWindowState(Qt::WindowNoState);
    resize(kNormalWidth, kNormalHeight);
}

bool LRs232CodeViewer::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over the document goes to the window's own handler instead of
    // the scroll area's.
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Wheel) {
        // Handed to the window's own wheelEvent; returning true keeps the scroll area from
        // scrolling as well.
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return LForm::eventFilter(watched, event);
}

// The title is given in UTF-8.
TfmRs232Code::TfmRs232Code()
    : LRs232CodeViewer(QStringLiteral("fmRs232Code"), QString::fromUtf8("232通讯协议控制代码"),
                       QString::fromLatin1(kRs232DocumentChinese))
{
}

TfmRs232CodeEnglish::TfmRs232CodeEnglish()
    : LRs232CodeViewer(QStringLiteral("fmRs232CodeEnglish"), QStringLiteral("RS232 Protocal Code"),
                       QString::fromLatin1(kRs232DocumentEnglish))
{
}
