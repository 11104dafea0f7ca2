// The delay windows: the outputs' (TfmOutDelay) and the inputs'
// (TfmInDelay), one design. A column per channel holds the delay in samples
// on a slider and shows it in milliseconds, metres and feet in three entry
// fields; the delay-line panel under the columns shows each delay as a line
// ending at an icon, which can be dragged.
//
// The road of a value: the fields and the drag only set the slider; the
// slider's change handler writes the delay into the model (which sends) and
// brings the other rows of the channel's link group into step, in this
// window only.
#pragma once

#include "drag_state.h"
#include "form.h"

#include <QString>

#include <vector>

class LEdit;
class LLabel;
class LTrackBar;
class LUnitControl;
class QFrame;
class TfmMainEditors;

// What tells the two windows apart.
struct LDelayKind {
    bool input = false;         // the inputs' window
    int rows = 8;               // channels of the window
    int firstChannel = 4;       // channel index of row 0
    int samplesPerMs = 48;      // 48 on the outputs, 96 on the inputs
    int maxDelay = 32640;       // 680 ms
    QString side;               // "Out" or "In": the controls' names
    QString formName;           // "fmOutDelay"
    QString caption;            // until texts are put
    QString heading;            // the heading label's text
    int width = 825;            // the columns' part of the window
    int height = 445;
    int lineWidth = 470;        // the delay-line label
    int lineHeight = 29;
    bool language = true;       // puts the language's texts on show and on a language change

    QString RowSuffix(int row) const; // "1".."8" or "A".."D"
};

class LDelayWindow : public LForm {
    Q_OBJECT
public:
    static constexpr int kIconSize = 30;
    static constexpr int kLineStart = 40; // the icon's left edge at no delay
    static constexpr int kPanelHeightMargin = 16;

    LDelayWindow(TfmMainEditors& main, LDelayKind kind);

    static LDelayKind OutputKind();
    static LDelayKind InputKind();

    const LDelayKind& Kind() const { return kind_; }

    // The controls of a row.
    struct Row {
        LTrackBar* slider = nullptr;
        LEdit* ms = nullptr;
        LEdit* m = nullptr;
        LEdit* ft = nullptr;
        LLabel* msUnit = nullptr;
        LLabel* mUnit = nullptr;
        LLabel* ftUnit = nullptr;
        LLabel* caption = nullptr;
        QFrame* column = nullptr;
        LLabel* icon = nullptr;      // the delay-line icon
        LLabel* line = nullptr;      // the delay-line label
        LLabel* time = nullptr;      // the time label beside the icon
        LLabel* rowCaption = nullptr;
    };
    const Row& RowAt(int row) const { return rows_[std::size_t(row)]; }
    QFrame* plFftDelay = nullptr; // the delay-line panel

    // 1 from a press near a delay-line icon until the drag ends: the
    // release, the next press, a move without the left button, or whenever
    // the delay line can no longer see the release (drag_).
    int dragging = 0;
    int busy = 0;

    // ---- Operations of the main window ---------------------------------------
    void RefreshFromModel(LUnitControl& model);
    void ChangeLanguage();

    // ---- Handlers -----------------------------------------------------------
    void FormShow();
    void SliderChange(LTrackBar* sender);
    enum class Unit { Ms, M, Ft };
    void FieldEntry(int row, Unit unit);
    void LineMouseDown(int row, int x, int y);
    void LineMouseMove(int row, int x, int y);
    void LineMouseUp();
    void SyncLinkedDelays(int row, int position, int iconLeft);

    // Texts of a delay of n samples at r samples per millisecond ("%4.3f").
    static QString MsText(int samples, int rate);
    static QString MText(int samples, int rate);
    static QString FtText(int samples, int rate);
    // A typed value in a unit, in samples, rounded: a fraction above one half
    // rounds up. Limits to 0..680 ms first.
    static int SamplesOf(double value, Unit unit, int rate);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildRow(int row);
    // Row update: the icon at its place for n samples, the time label beside
    // it, the three texts and the line.
    void UpdateRow(int row, bool placeIcon);
    void ShowLine(int row);
    int IconLeftOf(int samples) const;
    bool NearIcon(int row, int x, int y) const;
    int ChannelOf(int row) const { return kind_.firstChannel + row; }
    LEdit* Field(int row, Unit unit) const;

    TfmMainEditors& main_;
    LDelayKind kind_;
    std::vector<Row> rows_;
    LDragState drag_{[this] { dragging = 0; }};
};

using TfmOutDelay = LDelayWindow;
using TfmInDelay = LDelayWindow;

extern TfmOutDelay* fmOutDelay;
extern TfmInDelay* fmInDelay;
