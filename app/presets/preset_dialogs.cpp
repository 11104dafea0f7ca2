/*
 * Builds the two preset list windows, one to store and one to recall, and the name dialog they
 * share. Each list is an LPresetListView fed with row strings of the form "     Uxx=  name"; the
 * view splits each row at "=" into a number column and a name column, and reports a picked row,
 * counted from 1, through OnSelectCell. A pick fills the shared TfmStoreName with that row's name,
 * its cached bytes, its index and the list's mode, then shows the dialog over the list. OK builds
 * a blank-padded name field, closes the dialogs, and calls StorePreset or RecallPreset on the main
 * window. In store mode it also writes the name into both lists, where the recall list's extra F00
 * row shifts each preset down one row.
 */
#include "preset_dialogs.h"

#include "application.h"
#include "bitmap_button.h"
#include "control.h"
#include "defaults.h"
#include "dialog_look.h"
#include "edit.h"
#include "label.h"
#include "main_preset_services.h"
#include "name_field.h"
#include "text8.h"
#include "theme.h"

#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QWindow>

#include <algorithm>

namespace {

// User presets U01..U30; the recall list adds F00 on top of these.
constexpr int kPresetCount = 30;
// Width that names are cut or padded to in the row text.
constexpr int kNameLength = TfmStoreName::kMaxNameLength;
constexpr int kRowHeight = 26;
constexpr int kHeaderHeight = 30;
constexpr int kVisibleRows = 14;
constexpr int kNumberColumnWidth = 92;

// Ends every row in Text(), the last one included.
const QString kRowBreak = QStringLiteral("\r\n");

// Display text for a string key, looked up through the main window.
QString Text(const TfmMainPresets& main, const char* key)
{
    return main.LookupText(QString::fromLatin1(key));
}

// Decodes 8-bit name bytes with FromText8 and wraps its UTF-16 result.
QString FromBytes(const std::string& bytes)
{
    return QString::fromStdU16String(FromText8(bytes));
}

QString DefaultName()
{
    return QString::fromLatin1(kDefaultPresetName.data(), qsizetype(kDefaultPresetName.size()));
}

// "U01" .. "U30".
QString UserNumber(int preset)
{
    // Pads to two digits with '0': preset 7 gives "U07".
    return QStringLiteral("U%1").arg(preset, 2, 10, QChar('0'));
}

// With the factory row the list has 31 rows, F00 first; without it, 30. Every name starts as the
// default name.
QStringList InitialRows(bool withFactory)
{
    QStringList rows;
    if (withFactory)
        rows.append(PresetListRow(QStringLiteral("F00"), DefaultName()));
    for (int preset = 1; preset <= kPresetCount; ++preset)
        rows.append(PresetListRow(UserNumber(preset), DefaultName()));
    return rows;
}

// The cells show their number and name without the blanks that pad them in
// the row text.
class LTrimmedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // trimmed() strips blanks at both ends, so the padding after the name also disappears.
        option->text = option->text.trimmed();
    }
};

// The column titles keep the blanks of their texts; the header shows them
// without.
class LTrimmedHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        option->text = option->text.trimmed();
    }
};

// %2 colours both the alternate rows and the header sections. %4 is used for the frame, the header
// rule and the scrollbar handle.
QString ListStyle()
{
    return QStringLiteral(
               "QTableWidget { background: %1; alternate-background-color: %2; color: %3;"
               " border: 1px solid %4; border-radius: 6px; outline: 0; }"
               " QTableWidget::item { padding: 0 10px; border: none; }"
               " QTableWidget::item:hover { background: %5; }"
               " QTableWidget::item:selected { background: %6; color: %7; }"
               " QHeaderView { background: transparent; }"
               " QHeaderView::section { background: %2; color: %8; border: none;"
               " border-bottom: 1px solid %4; padding: 0 10px; font-weight: bold; }"
               " QHeaderView::section:first { border-top-left-radius: 6px; }"
               " QHeaderView::section:last { border-top-right-radius: 6px; }"
               " QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
               " QScrollBar::handle:vertical { background: %4; border-radius: 3px; min-height: 24px; }"
               " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(LTheme::kGroove.name(), LTheme::kPanel.name(), LTheme::kText.name(), LTheme::kBorder.name(),
             LTheme::kFace.name(), LTheme::kAccent.name(), LTheme::kWindow.name(), LTheme::kTextDim.name());
}

QString NameEditStyle()
{
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
                          " padding: 0 10px; selection-background-color: %4; selection-color: %5; }"
                          " QLineEdit:focus { border: 1px solid %4; }"
                          " QLineEdit:disabled { background: %6; color: %7; border: 1px solid %6; }")
        .arg(LTheme::kGroove.name(), LTheme::kText.name(), LTheme::kBorder.name(), LTheme::kAccent.name(),
             LTheme::kWindow.name(), LTheme::kPanel.name(), LTheme::kText.name());
}

// Only the WindowText role changes, and that is the colour the labels draw their text in.
void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

// Five blanks, the number, "=", two blanks, then the name cut or padded to kNameLength. RowName
// (equals + 3) and ReplaceRowName (mid(5, ...)) depend on exactly this layout.
QString PresetListRow(const QString& number, const QString& name)
{
    return QStringLiteral("     ") + number + QStringLiteral("=  ") + name.left(kNameLength).leftJustified(kNameLength);
}

// ---- The value list ----------------------------------------------------------------------

LPresetListView::LPresetListView(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(2);
    setHorizontalHeader(new LTrimmedHeader(Qt::Horizontal, this));
    // The header items exist from the start so SetColumnTitles can set their text directly.
    setHorizontalHeaderItem(0, new QTableWidgetItem);
    setHorizontalHeaderItem(1, new QTableWidgetItem);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setFixedHeight(kHeaderHeight);
    setColumnWidth(0, kNumberColumnWidth);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setItemDelegate(new LTrimmedDelegate(this));
    // Cells cannot be edited. Picking a row only reports it.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet(ListStyle());

    // A mouse click reports its cell through Pick, the same path the Return and Space keys take.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) { Pick(row, column); });
}

// Keeps the rows in rows_ and reuses existing cells. Each row is split at its first "=": the
// number part keeps its leading blanks and the name part keeps its two blanks and padding, and the
// delegate trims both for display. A row without "=" fills only the number column.
void LPresetListView::SetStrings(const QStringList& rows)
{
    rows_ = rows;
    setRowCount(int(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
        const QString& row = rows_[i];
        const qsizetype equals = row.indexOf(QChar('='));
        const QString key = equals < 0 ? row : row.left(equals);
        const QString value = equals < 0 ? QString() : row.mid(equals + 1);
        for (int column = 0; column < 2; ++column) {
            QTableWidgetItem* cell = item(i, column);
            if (cell == nullptr) {
                cell = new QTableWidgetItem;
                cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                setItem(i, column, cell);
            }
            cell->setText(column == 0 ? key : value);
        }
    }
}

// Joins the stored rows, not the cells, with CRLF after each row.
QString LPresetListView::Text() const
{
    QString text;
    for (const QString& row : rows_)
        text += row + kRowBreak;
    return text;
}

void LPresetListView::SetColumnTitles(const QString& number, const QString& name)
{
    horizontalHeaderItem(0)->setText(number);
    horizontalHeaderItem(1)->setText(name);
}

void LPresetListView::keyPressEvent(QKeyEvent* event)
{
    const int key = LVirtualKey(*event);
    // Return or Space on the current row picks it as a click would. With no current column, column
    // 0 is reported.
    if ((key == LVk::Return || key == LVk::Space) && currentRow() >= 0) {
        event->accept();
        Pick(currentRow(), std::max(currentColumn(), 0));
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// Indexes outside rows_ are ignored. The handler receives the row counted from 1 (index + 1) and
// runs inside LGuard.
void LPresetListView::Pick(int index, int column)
{
    if (index < 0 || index >= rows_.size())
        return;
    LGuard([&] {
        if (OnSelectCell)
            OnSelectCell(this, column, index + 1);
    });
}

// ---- The list windows ------------------------------------------------------------------

LPresetListForm::LPresetListForm(TfmMainPresets& main, bool storeList, const QString& name, const char* titleKey)
    : main_(main), storeList_(storeList), titleKey_(titleKey)
{
    using namespace LDialogLook;
    setObjectName(name);
    setFixedSize(kWidth, kHeight);
    SetCenterOnMainForm(true);

    lPresetSelect = new LLabel(QString(), this);
    lPresetSelect->setObjectName(QStringLiteral("lPresetSelect"));
    QFont titleFont;
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    lPresetSelect->setFont(titleFont);
    SetTextColor(lPresetSelect, LTheme::kAccent);
    lPresetSelect->setGeometry(kMargin, 16, kWidth - 2 * kMargin, 30);

    vledPresetName = new LPresetListView(this);
    vledPresetName->setObjectName(QStringLiteral("vledPresetName"));
    // Fourteen whole rows under the titles.
    vledPresetName->setGeometry(kMargin, 56, kWidth - 2 * kMargin, kHeaderHeight + kVisibleRows * kRowHeight + 2);
    // Only the recall list gets the F00 row.
    vledPresetName->SetStrings(InitialRows(!storeList_));
    // One byte string per row, starting as the default name, so RowBytes has an entry for every
    // initial row.
    rowBytes_.assign(std::size_t(vledPresetName->Strings().size()), std::string(kDefaultPresetName));

    auto* footer = new LDialogFooter(this);
    footer->setGeometry(0, kHeight - kFooterHeight, kWidth, kFooterHeight);
    bnCancel = NewButton(this, QStringLiteral("bnCancel"));
    PlaceFooterButtons(this, {bnCancel});

    // The texts are looked up again at each show.
    OnShow = [this](LForm* sender) { FormShow(sender); };
    // Return on the list picks its row; Escape cancels.
    SetDialogButtons(nullptr, bnCancel);
    vledPresetName->OnSelectCell = [this](LPresetListView* sender, int column, int row) {
        vledPresetNameSelectCell(sender, column, row);
    };
    bnCancel->OnClick = [this](LBitmapButton* sender) { bnCancelClick(sender); };
}

void LPresetListForm::SetNameDialog(TfmStoreName* dialog)
{
    nameDialog_ = dialog;
}

// Returns the padded name text after "=  ", or empty for a row out of range. SetName later strips
// the trailing blanks.
QString LPresetListForm::RowName(int row) const
{
    const QStringList& rows = vledPresetName->Strings();
    if (row < 0 || row >= rows.size())
        return {};
    // The name follows the two blanks after "=".
    const QString& text = rows[row];
    const qsizetype equals = text.indexOf(QChar('='));
    return equals < 0 ? QString() : text.mid(equals + 3, kNameLength);
}

// firstRow lets the recall list keep its F00 row (row 0) from being renamed. The number between
// the five leading blanks and "=" is kept: in "     U07=  ...", "=" is at 8, so mid(5, 3) gives
// "U07". The whole list is then set again.
void LPresetListForm::ReplaceRowName(int row, int firstRow, const std::string& name)
{
    QStringList rows = vledPresetName->Strings();
    if (row < firstRow || row >= rows.size())
        return;
    const QString& old = rows[row];
    const qsizetype equals = old.indexOf(QChar('='));
    rows[row] = PresetListRow(old.mid(5, equals - 5), FromBytes(name));
    vledPresetName->SetStrings(rows);
    // The cached bytes are cut to kPresetNameSize.
    if (std::size_t(row) < rowBytes_.size())
        rowBytes_[std::size_t(row)] = name.substr(0, kPresetNameSize);
}

std::string LPresetListForm::RowBytes(int row) const
{
    // Empty for a row out of range.
    return row >= 0 && std::size_t(row) < rowBytes_.size() ? rowBytes_[std::size_t(row)] : std::string();
}

void LPresetListForm::FormShow(LForm*)
{
    const QString title = Text(main_, titleKey_);
    setWindowTitle(title);
    lPresetSelect->setText(title);
    bnCancel->setText(Text(main_, "SID_CANCEL"));
    vledPresetName->SetColumnTitles(Text(main_, "SID_PST_NUM"), Text(main_, "SID_NAME"));
}

// row is counted from 1, and row - 1 is the index handed on. In the store list, row 3 gives index
// 2 with title "U03 : ", and StorePreset stores it as preset 3. In the recall list, row 1 is F00
// and row 3 gives index 2 with title "U02 : ", which RecallPreset reads as U02. Nothing happens
// before a name dialog is registered.
void LPresetListForm::vledPresetNameSelectCell(LPresetListView*, int, int row)
{
    if (nameDialog_.isNull() || row < 1)
        return;
    nameDialog_->SetName(RowName(row - 1), RowBytes(row - 1));
    nameDialog_->SetPresetIndex(row - 1);
    // The mode is set before ShowOver, because ShowOver ends with ApplyMode, which reads it.
    nameDialog_->SetStoreMode(storeList_);
    QString title;
    if (storeList_)
        title = UserNumber(row) + QStringLiteral(" : ");
    else
        title = row == 1 ? QString::fromLatin1(kNameFormTitle) : UserNumber(row - 1) + QStringLiteral(" : ");
    nameDialog_->lTitle->setText(title);
    nameDialog_->ShowOver(*this);
}

void LPresetListForm::bnCancelClick(LBitmapButton*)
{
    vledPresetName->setFocus(Qt::OtherFocusReason);
    Close();
}

void LPresetListForm::hideEvent(QHideEvent* event)
{
    LForm::hideEvent(event);
    // The name dialog belongs to the list it was opened from and goes with
    // it; left alone it would hang over the main window without its list.
    if (!event->spontaneous() && !nameDialog_.isNull() && nameDialog_->isVisible() && nameDialog_->Owner() == this)
        nameDialog_->Close();
}

TfmStorePreset::TfmStorePreset(TfmMainPresets& main)
    : LPresetListForm(main, true, QStringLiteral("fmStorePreset"), "SID_SAVE_PRESET")
{
}

void TfmStorePreset::SetPresetRow(int row, const std::string& name)
{
    // Every store row is a user preset, so any row can be renamed.
    ReplaceRowName(row, 0, name);
}

TfmRecallPreset::TfmRecallPreset(TfmMainPresets& main)
    : LPresetListForm(main, false, QStringLiteral("fmRecallPreset"), "SID_RECALL_PRESET")
{
}

void TfmRecallPreset::SetPresetRow(int row, const std::string& name)
{
    // Row 0 is F00, so only rows from 1 on can be renamed.
    ReplaceRowName(row, 1, name);
}

// preset counts user presets from 0. Preset 4 (U05) is row 5 in the recall list, below F00, and
// row 4 in the store list. Out-of-range values are ignored.
void ShowPresetNameInLists(TfmRecallPreset& recall, TfmStorePreset& store, int preset, const std::string& name)
{
    if (preset < 0 || preset >= kPresetCount)
        return;
    recall.SetPresetRow(preset + 1, name);
    store.SetPresetRow(preset, name);
}

// ---- The name dialog -------------------------------------------------------------------

TfmStoreName::TfmStoreName(TfmMainPresets& main, TfmRecallPreset& recall, TfmStorePreset& store)
    : main_(main), recall_(recall), store_(store)
{
    using namespace LDialogLook;
    setObjectName(QStringLiteral("fmStoreName"));
    setFixedSize(kWidth, kHeight);
    SetCenterOnMainForm(false); // ShowOver places it over its list

    lblPresetName = new LLabel(QString(), this);
    lblPresetName->setObjectName(QStringLiteral("lblPresetName"));
    QFont small;
    small.setPixelSize(13);
    lblPresetName->setFont(small);
    SetTextColor(lblPresetName, LTheme::kTextDim);
    const int titleWidth = 86;
    lblPresetName->setGeometry(kMargin + titleWidth, 24, kWidth - 2 * kMargin - titleWidth, 20);

    lTitle = new LLabel(QString::fromLatin1(kNameFormTitle), this);
    lTitle->setObjectName(QStringLiteral("lTitle"));
    QFont titleFont;
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    lTitle->setFont(titleFont);
    SetTextColor(lTitle, LTheme::kAccent);
    lTitle->setGeometry(kMargin, 50, titleWidth, 40);

    edName = new LEdit(QString::fromLatin1(kNameFormText), this);
    edName->setObjectName(QStringLiteral("edName"));
    // The edit's length is limited with the processor's name field size.
    SetNameByteLimit(edName, kPresetNameSize);
    QFont nameFont;
    nameFont.setPixelSize(17);
    edName->setFont(nameFont);
    edName->setStyleSheet(NameEditStyle());
    edName->setGeometry(kMargin + titleWidth, 50, kWidth - 2 * kMargin - titleWidth, 40);

    auto* footer = new LDialogFooter(this);
    footer->setGeometry(0, kHeight - kFooterHeight, kWidth, kFooterHeight);
    btnOK = NewButton(this, QStringLiteral("btnOK"));
    bnCancel = NewButton(this, QStringLiteral("bnCancel"));
    PlaceFooterButtons(this, {btnOK, bnCancel});

    // The dialog registers itself with both lists, so the lists must exist before it. Until then a
    // pick in a list does nothing.
    recall_.SetNameDialog(this);
    store_.SetNameDialog(this);

    OnShow = [this](LForm* sender) { FormShow(sender); };
    OnActivate = [this](LForm* sender) { FormActivate(sender); };
    btnOK->OnClick = [this](LBitmapButton* sender) { btnOKClick(sender); };
    bnCancel->OnClick = [this](LBitmapButton* sender) { bnCancelClick(sender); };
    // OK is the Return button and Cancel the Escape button.
    SetDialogButtons(btnOK, bnCancel);
}

// Strips trailing blanks and CRs ("ABC  " becomes "ABC") but keeps leading ones. With no bytes
// known, OK encodes the edit text anew.
void TfmStoreName::SetName(const QString& name)
{
    qsizetype end = name.size();
    while (end > 0 && (name[end - 1] == QChar(' ') || name[end - 1] == QChar('\r')))
        --end;
    edName->setText(name.left(end));
    shownName_ = edName->text();
    shownBytes_.clear();
    bytesKnown_ = false;
}

// The bytes are kept so that OK can send them unchanged if the text is not edited.
void TfmStoreName::SetName(const QString& name, const std::string& bytes)
{
    SetName(name);
    shownBytes_ = bytes;
    bytesKnown_ = true;
}

void TfmStoreName::ShowOver(LForm& list)
{
    // A dialog visible over another list is hidden first and then shown again over the new one.
    const bool newOwner = owner_ != &list;
    owner_ = &list;
    // A window whose transient parent is the modal list is not blocked by
    // it, and stays above it.
    if (newOwner && isVisible())
        hide();
    // winId() creates the native window, so that windowHandle() is not null here.
    winId();
    if (QWindow* window = windowHandle())
        window->setTransientParent(list.windowHandle());
    // The dialog is centred over the list only when it first appears; a visible dialog keeps its
    // place.
    if (!isVisible()) {
        QRect frame = frameGeometry();
        frame.moveCenter(list.frameGeometry().center());
        move(frame.topLeft());
    }
    Show();
    // Runs after Show so the focus lands in the visible window.
    ApplyMode();
}

void TfmStoreName::FormShow(LForm*)
{
    setWindowTitle(Text(main_, "SID_PST_NAME"));
    lblPresetName->setText(Text(main_, "SID_PST_NAME"));
    btnOK->setText(Text(main_, "SID_EXIT_OK"));
    bnCancel->setText(Text(main_, "SID_EXIT_CANCEL"));
}

void TfmStoreName::FormActivate(LForm*)
{
    ApplyMode();
}

// Store mode enables the edit and selects all of it, so typing replaces the name. Recall mode
// disables the edit and puts the focus on OK.
void TfmStoreName::ApplyMode()
{
    edName->setEnabled(storeMode);
    if (storeMode) {
        edName->setFocus(Qt::OtherFocusReason);
        edName->selectAll();
    } else {
        btnOK->setFocus(Qt::OtherFocusReason);
    }
}

void TfmStoreName::btnOKClick(LBitmapButton*)
{
    // The name as the processor takes it: GBK, padded with blanks to 14
    // bytes (a character without a GBK form becomes "?"). A name left as it
    // showed keeps the bytes it was read with.
    std::array<char, kPresetNameSize> field;
    if (bytesKnown_ && edName->text() == shownName_) {
        field.fill(' ');
        // The cached bytes are blank-padded, or cut to the field size.
        std::copy_n(shownBytes_.begin(), std::min(shownBytes_.size(), field.size()), field.begin());
    } else {
        // The edited text is converted into a field padded with ' '.
        field = ToFixedField<kPresetNameSize>(edName->text().toStdU16String(), ' ');
    }
    const std::string nameText(field.begin(), field.end());
    std::array<std::uint8_t, kPresetNameSize> name{};
    std::transform(field.begin(), field.end(), name.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
    // The edit now shows the decoded field, and shownName_ matches it, so a second OK reuses these
    // bytes.
    edName->setText(FromBytes(nameText));
    shownName_ = edName->text();
    shownBytes_ = nameText;
    bytesKnown_ = true;

    // presetIndex is read before the dialogs close. In store mode, index 2 updates recall row 3
    // and store row 2 below.
    const int index = presetIndex;
    if (storeMode) {
        if (main_.IsConnected())
            store_.Hide();
        Close();
        store_.Close();
        main_.StorePreset(index, name);
        // The lists take the name also when no processor is connected.
        recall_.SetPresetRow(index + 1, nameText);
        store_.SetPresetRow(index, nameText);
    } else {
        if (main_.IsConnected())
            recall_.Hide();
        Close();
        recall_.Close();
        main_.RecallPreset(index);
    }
}

// Only the name dialog closes; its list stays open.
void TfmStoreName::bnCancelClick(LBitmapButton*)
{
    Close();
}
