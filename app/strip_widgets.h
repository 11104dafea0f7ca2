// The drawn parts of the main window: the strip pictures, the meters with
// their fall-back and peak hold, the limiter lamp, the fader scale, the
// test-signal lamp and the canvas behind the block diagram, and the
// pictures of the strip buttons. Everything is painted here; no picture
// files are read.
#pragma once

#include "bitmap_button.h"
#include "level_bar.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

// A picture that fills the widget (the strip backgrounds and the hidden
// holders of their normal and lit pictures).
class LPicture : public QWidget {
    Q_OBJECT
public:
    explicit LPicture(QWidget* parent = nullptr);
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    // The picture at the widget's size, made once per size: a strip repaints
    // under its meter many times a second while online.
    QPixmap scaled_;
};

// A strip's level meter. Position() is the level last set; the column on
// screen rises to it at once and falls back smoothly, with a peak mark
// that holds for a moment.
class LStripMeter : public LLevelBar {
    Q_OBJECT
public:
    explicit LStripMeter(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Step();

    QTimer animation_;
    double shown_ = 0;
    double peak_ = 0;
    int peakHoldMs_ = 0;
    qint64 lastStep_ = 0;
};

// An output's limiter light: a lamp that glows while the position is 50 or
// more (the level reply sets 0 or 100).
class LLimitLamp : public LLevelBar {
    Q_OBJECT
public:
    explicit LLimitLamp(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The decibel marks beside a strip's fader, placed where the fader's cap
// stands at that gain. Same height and top as the fader.
class LFaderScale : public QWidget {
    Q_OBJECT
public:
    explicit LFaderScale(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A round signal lamp.
class LSignalLamp : public QWidget {
    Q_OBJECT
public:
    explicit LSignalLamp(QWidget* parent = nullptr);
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

// The background of the block diagram: the signal lines between the blocks
// of each row, into and out of the routing matrix, and the matrix frame.
// A row's line is lit when `IsLive` says that signal flows in it.
class LDiagramCanvas : public QWidget {
    Q_OBJECT
public:
    explicit LDiagramCanvas(QWidget* parent = nullptr);

    struct Row {
        std::vector<QPointer<QWidget>> blocks; // left to right, joined by arrows
        int endX = -1;   // where the last line ends (an arrow), -1: at the last block
        int startX = -1; // where the first line starts, -1: at the first block
        std::function<bool()> IsLive;
    };
    void AddRow(Row row) { rows_.push_back(std::move(row)); }
    void SetMatrixFrame(const QRect& frame) { matrix_ = frame; }
    void SetSectionFrames(const QRect& inputs, const QRect& outputs)
    {
        inputs_ = inputs;
        outputs_ = outputs;
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Row> rows_;
    QRect matrix_;
    QRect inputs_;
    QRect outputs_;
};

// The strip's panel: a rounded face with a coloured band at the top; the
// lit one glows in the accent colour.
QPixmap StripPicture(const QSize& size, const QColor& band, bool lit);
// The polarity and mute keys (the symbol of each; lit when down).
LButtonImages PolarityButtonImages(const QSize& size);
LButtonImages MuteButtonImages(const QSize& size);
