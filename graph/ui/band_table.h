// The band-table controls: a panel that holds the EQ bands of one channel
// as rows of number, frequency, Q, gain, filter type and bypass, edited by
// typing, by up-downs, by the type list and by the bypass control, and by
// program through the Get.../Set...Value operations. Every change is
// reported through OnChange.
//
// LBandTable is the one design; the members of the family
// (band_table_members.h) are its variants and differ only in what
// LBandTableKind says.
//
// The values live in the rows:
//   frequency  frequency position p, index p + 170 of the 1/30-octave grid
//   Q          Q position, index into QValueTable
//   gain       gain position, tenths or halves of a dB
//   type       the type list's index (-1 without selection)
//   bypass     the row's flag (the check box of the plain table)
// A shown up-down limits its position to its range; while the up-downs are
// hidden a row keeps whatever position it is given. A frequency position
// beyond the grid reads as its own frequency in the 50-row tables (the
// 15-row tables limit it in their setters); a Q position outside the Q table
// is limited where the table is read.
//
// Rows are numbered from 0. A row outside the rows held is ignored by the
// setters; the getters then answer what a new row holds (1000 Hz, Q 1.26,
// 0 dB, type -1, not bypassed).
//
// Order an owner can rely on: every setter stores first and then fires
// Change synchronously (OnChange reads the new values back); setters never
// move the current row. The user's edits (typing, up-downs, type list,
// bypass, mouse down in an edit) first make the old current row the
// previous row and the edited row the current row, and only then fire.
#pragma once

#include "band_text_rules.h"
#include "bitmap_button.h"

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class LComboBox;
class LEdit;
class LLabel;
class LUpDown;
class QCheckBox;
class QValidator;

// The bypass key of a row: a push key drawn in the face colour the table
// gives it.
class LBandBypassButton : public LBitmapButton {
    Q_OBJECT
public:
    explicit LBandBypassButton(QWidget* parent = nullptr);

    void SetFaceColor(const QColor& color);
    QColor FaceColor() const { return face_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor face_{0, 0, 0};
};

// The thin outline around an up-down.
class LBandFrame : public QWidget {
    Q_OBJECT
public:
    explicit LBandFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What tells one member of the family from another.
struct LBandTableKind {
    int rows = 50;               // rows held; ChannelNumber is 1..rows
    QSize size{490, 420};        // size at construction (and of the "last layout")
    QStringList typeNames;       // the type list's entries
    QString bypassCaption;       // caption of the bypass keys (or check boxes)
    QStringList titles;          // column titles
    bool halfDbGain = false;     // gain positions -24..24 of 0.5 dB, else -120..120 of 0.1 dB
    bool cFormatTexts = true;    // Q "%1.2f" and gain "%1.1fdB"; else Q to three digits, gain in shortest form
    band_text::SnapStyle snap = band_text::SnapStyle::TwoDecimals; // frequency setters
    band_text::Dialect dialect = band_text::Dialect::Lenient;      // typed texts
    bool singlePrecision = false;       // float arguments; frequencies 1000 * 2^(p/30)
    bool channelSetterRepaints = false; // SetChannelNumber repaints and fires nothing (else fires Change)
    bool freqSetterLimits = false;      // the frequency setters limit the position to -170..130
    // The plain table: a bypass check box, up-downs always shown without
    // frames, its own layout, no highlight or previous row, no mouse events,
    // a single-precision Q table, a silent SetQValue, number labels coloured
    // by their background.
    bool simple = false;
    std::vector<QColor> numberColors; // row r takes entry r modulo the count
};

class LBandTable : public QWidget {
    Q_OBJECT
public:
    ~LBandTable() override;

    // Raised by Change with the panel as sender.
    std::function<void(QObject* sender)> OnChange;

    double GetFreqValue(int row) const;
    double GetQValue(int row) const;
    double GetGainValue(int row) const;
    int GetTypeValue(int row);
    bool GetBypassValue(int row) const;

    // Snaps to the frequency grid, shows the frequency, fires Change.
    void SetFreqValue(int row, double hz);
    // Q position = the index truncated; shows the table's Q; fires Change
    // (the plain table does not).
    void SetQValue(int row, double index);
    // Gain position = gain * 10 (or * 2) truncated; the field shows the
    // value given; fires Change.
    void SetGainValue(int row, double db);
    // Selects that entry (an index outside the list leaves no selection);
    // fires Change.
    void SetTypeValue(int row, int type);
    void SetBypassValue(int row, bool bypassed);
    // Text colour of the row's three edits; rows not in use are ignored.
    void SetColor(int row, const QColor& color);

    int GetNowIndex() const { return nowIndex_; }
    int GetChannelNumber() const { return channelNumber_; }
    // At most the rows held; below 1 counts as 1.
    void SetChannelNumber(int count);

    // The layout; it runs only when the size differs from that of the last
    // layout.
    void RePaint();

    const LBandTableKind& Kind() const { return kind_; }
    int RowCount() const { return kind_.rows; }
    // The row's controls (null for a row outside the rows held, and for the
    // bypass control the member does not have).
    LLabel* NumberLabel(int row) const;
    LEdit* FrequencyEdit(int row) const;
    LEdit* QEdit(int row) const;
    LEdit* GainEdit(int row) const;
    LUpDown* FrequencyUpDown(int row) const;
    LUpDown* QUpDown(int row) const;
    LUpDown* GainUpDown(int row) const;
    LComboBox* TypeList(int row) const;
    LBandBypassButton* BypassButton(int row) const;
    QCheckBox* BypassCheck(int row) const;
    LLabel* Title(int column) const;

    static const QColor kHighlightColor; // the current row's texts
    static const QColor kBypassedColor;  // the key of a bypassed row

protected:
    LBandTable(LBandTableKind kind, QWidget* parent);

    // Operations the plain table does not have; the richer members publish
    // them.
    // Sets a whole row (frequency, gain, type, bypass, Q) and fires Change
    // once.
    void SetEqParamValue(int row, double hz, double qIndex, double db, int type, bool bypassed);
    // Moves the current-row highlight; -1 only removes it. Fires nothing.
    void SetNowIndex(int row);
    // Refills the type lists of the rows in use, keeping their selections.
    void ChangeLanguage();

    bool GetUpdownVisable() const { return updownVisible_; }
    void SetUpdownVisable(bool visible);
    bool GetTitleVisable() const { return titleVisible_; }
    void SetTitleVisable(bool visible);
    int GetTopBottomSpace() const { return topBottomSpace_; }
    void SetTopBottomSpace(int pixels);
    QColor GetLabelColor() const { return labelColor_; }
    void SetLabelColor(const QColor& color);
    QColor GetEditBackColor() const { return editBackColor_; }
    void SetEditBackColor(const QColor& color);
    QColor GetBypassBackColor() const { return bypassBackColor_; }
    void SetBypassBackColor(const QColor& color);

    // The panel as sender, then the click.
    std::function<void(QObject* sender, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnEditMouseDown;
    // The type list as sender; the handler may set handled.
    std::function<void(QObject* sender, Qt::KeyboardModifiers, int delta, QPoint pos, bool& handled)> OnPeqTypeMouseWheel;

    // Runs once, when the lists are first needed (shown, read or set): takes
    // the member's names and fills the type lists of the rows in use, at
    // entry 1.
    virtual void CreateWnd();
    virtual void Change();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        LLabel* number = nullptr;
        LEdit* freq = nullptr;
        LEdit* q = nullptr;
        LEdit* gain = nullptr;
        LUpDown* freqUpDown = nullptr;
        LUpDown* qUpDown = nullptr;
        LUpDown* gainUpDown = nullptr;
        LBandFrame* freqFrame = nullptr;
        LBandFrame* qFrame = nullptr;
        LBandFrame* gainFrame = nullptr;
        LComboBox* type = nullptr;
        LBandBypassButton* bypass = nullptr;
        QCheckBox* check = nullptr;
        int freqPos = 0;
        int qPos = band_text::kQStartIndex;
        int gainPos = 0;
        bool bypassed = false;
    };
    enum class Field { Freq, Q, Gain };

    bool ValidRow(int row) const { return row >= 0 && row < kind_.rows; }
    double Arg(double value) const;
    void BuildRow(int r);
    void EnsureCreated();
    void Place(bool layout);
    void PlaceFull(bool layout);
    void PlaceSimple(bool layout);
    void HideRow(int r);
    void FillTypes(int r);
    void Store(Row& row, Field field, int position);
    // What the value setters store and show: the frequency snapped to the
    // grid, the Q index truncated, the gain rounded (mirrored by sign for
    // the whole-row setter of the 0.1 dB tables).
    void SetFrequency(Row& row, double hz);
    void SetQ(Row& row, double index);
    void SetGain(Row& row, double db, bool mirrored);

    double FreqOf(int position) const;
    double QOf(int position) const;
    double GainStep() const { return kind_.halfDbGain ? 0.5 : 0.1; }
    // The gain a position shows: position / 10 or position * 0.5 dB.
    double GainOf(int position) const;
    QString QText(double q) const;
    QString GainText(double db) const;
    void PaintRowKeys();

    void TouchRow(int row);
    // The end of a typed entry: the field shows `text` (a refused entry's
    // old value, with the cursor at its end), the row becomes the current
    // one and OnChange follows.
    void EndEntry(LEdit* edit, int row, bool accepted, const QString& text);
    void FrequencyEntry(LEdit* edit);
    void QfactorEntry(LEdit* edit);
    void GainEntry(LEdit* edit);
    void UpDownClick(LUpDown* upDown, Field field);
    void EditMouseDown(LEdit* edit, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at);
    void PeqTypeChange(LComboBox* list);
    void ByPassClick(int row);

    LBandTableKind kind_;
    std::vector<Row> rows_;
    std::vector<LLabel*> titles_;
    QValidator* typedLength_ = nullptr;
    bool created_ = false;

    bool titleVisible_ = false;
    bool updownVisible_ = false;
    int topBottomSpace_ = 15;
    int channelNumber_ = 0;
    QColor labelColor_{0, 0, 0};
    QColor editBackColor_{0, 0, 0};
    QColor bypassBackColor_{0, 0, 0};

    int lastWidth_ = 0;
    int lastHeight_ = 0;
    int editHeight_ = 21;
    int nowIndex_ = 0;
    int previousIndex_ = 0;

    QStringList names_;
    QString caption_;
    QColor normalTextColor_;
};
