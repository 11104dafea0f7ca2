// The viewers of the processor's RS-232 command documentation, one window per
// language. Each shows its document as one rich-text block (RTFLabel) in a
// 630-pixel column, with the document's ten pictures placed as picture
// controls (imPicture1..imPicture10) in the gaps the text leaves for them.
// The column stays centred once the window is 750 pixels wide or wider.
//
// Keys: Page Up/Down scroll by the window's height, the arrows by 30 pixels;
// each wheel step scrolls 30 pixels. Closing hides the window and puts it
// back into its normal state at 755 x 666, the size it opens with next time;
// the scroll position is kept.
//
// The document and its pictures are loaded and laid out when the viewer is
// first shown or first asked for them (RTFLabel(), Pictures(), the scroll
// bars): until then the window is an empty scroll box.
#pragma once

#include "form.h"

#include <QPointF>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;
class QScrollBar;
class QTextDocument;

// Where the two documents are compiled in. Their pictures are named relative
// to the document's folder.
inline constexpr char kRs232DocumentChinese[] = ":/dialogs/rs232/rs232_code_zh.html";
inline constexpr char kRs232DocumentEnglish[] = ":/dialogs/rs232/rs232_code_en.html";

// A rich-text label: paints one document laid out at its own width.
class LRichTextLabel : public QWidget {
    Q_OBJECT
public:
    explicit LRichTextLabel(QWidget* parent);
    ~LRichTextLabel() override;

    QTextDocument* Document() const { return document_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTextDocument* document_;
};

class LRs232CodeViewer : public LForm {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 630;
    static constexpr int kColumnTop = 24;
    static constexpr int kColumnLeft = 50;
    static constexpr int kCentreFromWidth = 750;
    static constexpr int kMinTextHeight = 1400;
    static constexpr int kScrollStep = 30;
    static constexpr int kWheelStep = 120;
    static constexpr int kNormalWidth = 755;
    static constexpr int kNormalHeight = 666;
    static constexpr int kPictureCount = 10;

    // The column's left edge for a window of this width.
    static int ColumnLeft(int windowWidth);

    QScrollArea* ScrollBox = nullptr;

    // The document's text block and its pictures (imPicture1.., in document
    // order); the scroll bars of the document.
    LRichTextLabel* RTFLabel();
    const std::vector<QLabel*>& Pictures();
    QScrollBar* VertScrollBar();
    QScrollBar* HorzScrollBar();

    void FormResize(LForm* sender);
    void FormKeyDown(LForm* sender, int& key, Qt::KeyboardModifiers shift);
    void FormMouseWheelUp(LForm* sender);
    void FormMouseWheelDown(LForm* sender);
    void FormClose(LForm* sender, LCloseAction& action);

protected:
    LRs232CodeViewer(const QString& objectName, const QString& title, const QString& documentPath);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildDocument(const QString& path);
    void LoadDocument(const QString& path);
    void FormMouseWheel(int delta, bool& handled);

    QWidget* canvas_ = nullptr;
    LRichTextLabel* rtfLabel_ = nullptr;
    std::vector<QLabel*> pictures_;
    std::vector<QPointF> pictureOffsets_; // inside the document
    int wheelAccumulator_ = 0;
};

// The Chinese document.
class TfmRs232Code : public LRs232CodeViewer {
    Q_OBJECT
public:
    TfmRs232Code();
};

// The English document.
class TfmRs232CodeEnglish : public LRs232CodeViewer {
    Q_OBJECT
public:
    TfmRs232CodeEnglish();
};
