// Storing and recalling presets: two list windows that show the processor's
// presets (the store list U01..U30, the recall list F00 and U01..U30) and the
// name dialog that names the preset to be stored or confirms the preset to be
// recalled.
//
// A flow: the main window shows a list modally; picking a row fills the name
// dialog and shows it without waiting, on top of the list (the list stays
// usable, so another row can be picked); OK closes both windows and asks the
// main window to store or recall; Cancel closes the name dialog only.
//
// Each list keeps its rows as text, one row a preset:
//   "     U05=  Live          "
// five blanks, the preset number, "=", two blanks and the 14-character name
// padded with blanks (25 characters). The list's whole text is these rows,
// each followed by CR LF. Names are 14 bytes of GBK text (text8.h), as the
// processor holds them; a list keeps each row's bytes besides its text, so a
// name shown with a replacement mark is stored back as it was read.
#pragma once

#include "form.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableWidget>

#include <functional>
#include <string>
#include <vector>

class LBitmapButton;
class LEdit;
class LLabel;
class TfmMainPresets;
class TfmStoreName;

inline constexpr int kPresetRowLength = 25;
inline constexpr char kNameFormText[] = "Default Preset";
inline constexpr char kNameFormTitle[] = "F00 : ";

// One row of a preset list: number ("U05", "F00") and name, the name cut or
// padded with blanks to 14 characters.
QString PresetListRow(const QString& number, const QString& name);

// The two-column value list of a preset window (columns number and name).
// It holds the rows' text; each row shows as its number and its name.
// Grid rows are counted as the user sees them: 0 is the title row, 1 the
// first preset.
class LPresetListView : public QTableWidget {
    Q_OBJECT
public:
    explicit LPresetListView(QWidget* parent = nullptr);

    // Runs when the user picks a row: a click on it, or Enter or Space on
    // the current row. `row` is the grid row (1 = the first preset).
    std::function<void(LPresetListView*, int column, int row)> OnSelectCell;

    void SetStrings(const QStringList& rows);
    const QStringList& Strings() const { return rows_; }
    // Every row followed by CR LF.
    QString Text() const;
    void SetColumnTitles(const QString& number, const QString& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Pick(int index, int column);

    QStringList rows_;
};

// What the store and the recall list have in common.
class LPresetListForm : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 528;

    LLabel* lPresetSelect = nullptr;
    LPresetListView* vledPresetName = nullptr;
    LBitmapButton* bnCancel = nullptr;

    // The 14-character name of text row `row` (counted from 0), or an empty
    // text when the list has no such row.
    QString RowName(int row) const;
    // The 14 name bytes of text row `row`, or empty bytes when the list has
    // no such row.
    std::string RowBytes(int row) const;

    // Set once by the name dialog that the list's rows open.
    void SetNameDialog(TfmStoreName* dialog);

    void FormShow(LForm* sender);
    void vledPresetNameSelectCell(LPresetListView* sender, int column, int row);
    void bnCancelClick(LBitmapButton* sender);

protected:
    LPresetListForm(TfmMainPresets& main, bool storeList, const QString& name, const char* titleKey);

    // Replaces the name of text row `row` when firstRow <= row < the row
    // count; other rows are ignored.
    void ReplaceRowName(int row, int firstRow, const std::string& name);

    void hideEvent(QHideEvent* event) override;

private:
    TfmMainPresets& main_;
    const bool storeList_;
    const char* titleKey_;
    QPointer<TfmStoreName> nameDialog_;
    std::vector<std::string> rowBytes_; // by text row
};

// Stores the current settings into U01..U30.
class TfmStorePreset : public LPresetListForm {
    Q_OBJECT
public:
    explicit TfmStorePreset(TfmMainPresets& main);

    // Row 0..29 (U01..U30) takes the 14-byte name (GBK bytes).
    void SetPresetRow(int row, const std::string& name);
};

// Recalls F00 (the factory preset) or U01..U30.
class TfmRecallPreset : public LPresetListForm {
    Q_OBJECT
public:
    explicit TfmRecallPreset(TfmMainPresets& main);

    // Row 1..30 (U01..U30) takes the 14-byte name (GBK bytes); row 0 is F00
    // and keeps its name.
    void SetPresetRow(int row, const std::string& name);
};

// Preset `preset` (0..29, U01..U30) takes the 8-bit name in both lists:
// row preset + 1 of the recall list and row preset of the store list.
void ShowPresetNameInLists(TfmRecallPreset& recall, TfmStorePreset& store, int preset, const std::string& name);

// Names the preset to be stored (the name field takes at most 14 bytes of
// GBK text: 14 ASCII or 7 Chinese characters) or shows the name of the preset to be recalled (the field
// disabled). Enter in the field or on the dialog acts as OK, Escape as
// Cancel.
class TfmStoreName : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 188;
    // The characters a name can show (one byte each at most).
    static constexpr int kMaxNameLength = 14;

    // Makes itself the name dialog of both lists.
    TfmStoreName(TfmMainPresets& main, TfmRecallPreset& recall, TfmStorePreset& store);

    // Store: the list index 0..29 (U01..U30). Recall: the preset number
    // 0..30 (0 F00), which is also the number sent.
    int presetIndex = 0;
    bool storeMode = false;

    LLabel* lTitle = nullptr;
    LLabel* lblPresetName = nullptr;
    LEdit* edName = nullptr;
    LBitmapButton* btnOK = nullptr;
    LBitmapButton* bnCancel = nullptr;

    // The name without its trailing blanks and carriage returns goes into
    // the field.
    void SetName(const QString& name);
    // The same for a name read as `bytes`: OK with the field left as it
    // shows stores these bytes unchanged.
    void SetName(const QString& name, const std::string& bytes);
    void SetPresetIndex(int index) { presetIndex = index; }
    void SetStoreMode(bool store) { storeMode = store; }

    // Shows the dialog on top of `list`, which stays usable behind it.
    void ShowOver(LForm& list);
    // The list the dialog was last shown over.
    LForm* Owner() const { return owner_; }

    void FormShow(LForm* sender);
    void FormActivate(LForm* sender);
    void btnOKClick(LBitmapButton* sender);
    void bnCancelClick(LBitmapButton* sender);

private:
    void ApplyMode();

    TfmMainPresets& main_;
    TfmRecallPreset& recall_;
    TfmStorePreset& store_;
    QPointer<LForm> owner_;
    QString shownName_;      // the field's text as SetName left it
    std::string shownBytes_; // the bytes behind it, when known
    bool bytesKnown_ = false;
};
