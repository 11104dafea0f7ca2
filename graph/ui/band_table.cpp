/*
 * Builds a table of EQ band rows: frequency, Q and gain fields with up-down spinners, a
 * filter-type list and a bypass control. LBandTableKind chooses the plain form, with a check box,
 * or the full form, with a painted key and spinner frames. Each row keeps integer positions that
 * Store writes and the getters convert to hertz, Q and dB. Setters and user edits end in Change,
 * which repaints full-table keys and calls OnChange. Type lists are filled once, at first show or
 * type access, and RePaint lays out again only after a size change.
 */
#include "band_table.h"

#include "application.h"
#include "combo_box.h"
#include "control.h"
#include "edit.h"
#include "label.h"
#include "theme.h"
#include "up_down.h"

#include <QCheckBox>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QValidator>

#include <algorithm>

using band_text::FrequencyText;

// Text colour that SetNowIndex gives the current row's fields.
const QColor LBandTable::kHighlightColor{0x00, 0xB0, 0x00};
// Face of a bypassed row's key in the full table.
const QColor LBandTable::kBypassedColor{0xFF, 0x80, 0x80};

namespace {

// Limit for LTypedLength: typing or pasting an eighth character is refused.
constexpr int kMaxTypedCharacters = 7;
// HideRow moves hidden controls down to this y, far below any row.
constexpr int kHiddenTop = 10000;
// Number column at x 12, 20 pixels wide; each up-down is 20 pixels wide.
constexpr int kNumberLeft = 12;
constexpr int kNumberWidth = 20;
constexpr int kUpDownWidth = 20;

// Limits what the user types or pastes into a field; text set by code is
// not limited.
class LTypedLength : public QValidator {
public:
    LTypedLength(int maximum, QObject* parent) : QValidator(parent), maximum_(maximum) {}
    State validate(QString& input, int&) const override
    {
        // Answering Invalid makes the line edit refuse the keystroke or paste; the cursor argument
        // is not used.
        return input.size() <= maximum_ ? Acceptable : Invalid;
    }

private:
    int maximum_;
};

// Places a control; a table smaller than its margins gives empty sizes,
// never negative ones.
void Put(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

int RightEdge(const QWidget* control)
{
    // Right edge in parent coordinates, where the full layout attaches an up-down.
    return control->x() + control->width();
}

void SetRole(QWidget* control, QPalette::ColorRole role, const QColor& color)
{
    // Works on a copy of the palette so that only the given role changes.
    QPalette palette = control->palette();
    palette.setColor(role, color);
    control->setPalette(palette);
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Dark text on light faces (yellow, salmon, silver), light text on dark ones.
QColor TextOn(const QColor& face)
{
    // Luminance weights on 0..255: yellow (255, 255, 0) gives about 226, above 140, so it gets
    // kWindow; blue (0, 0, 255) gives about 29 and gets kText.
    const double luminance = 0.299 * face.red() + 0.587 * face.green() + 0.114 * face.blue();
    return luminance > 140.0 ? LTheme::kWindow : LTheme::kText;
}

} // namespace

// --- LBandBypassButton -----------------------------------------------------

LBandBypassButton::LBandBypassButton(QWidget* parent) : LBitmapButton(QString(), parent)
{
    SetKind(Kind::Push);
    QFont f = font();
    f.setBold(true);
    // Bold, at 85 % of the inherited point size.
    f.setPointSizeF(f.pointSizeF() * 0.85);
    setFont(f);
}

void LBandBypassButton::SetFaceColor(const QColor& color)
{
    // Same colour: no repaint.
    if (color == face_)
        return;
    face_ = color;
    update();
}

void LBandBypassButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor face = face_;
    // Pressed darkens the face (factor 118) and hover on an enabled key lightens it (factor 115);
    // the text colour is then picked from this adjusted face.
    if (isDown())
        face = face.darker(118);
    else if (underMouse() && isEnabled())
        face = face.lighter(115);
    // The half-pixel inset keeps the 1-pixel border on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0.0, face.lighter(110));
    fill.setColorAt(1.0, face.darker(110));
    p.setPen(QPen(hasFocus() ? LTheme::kAccent : QColor(0x14, 0x17, 0x1b), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 4, 4);
    p.setPen(TextOn(face));
    // Trimmed, so a caption padded with spaces is still centred.
    p.drawText(rect(), Qt::AlignCenter, text().trimmed());
}

// --- LBandFrame ------------------------------------------------------------

LBandFrame::LBandFrame(QWidget* parent) : QWidget(parent)
{
    // Lets mouse presses pass through the frame to the up-down and field under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LBandFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QPen(LTheme::kBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// --- construction ------------------------------------------------------------

LBandTable::LBandTable(LBandTableKind kind, QWidget* parent)
    : QWidget(parent), kind_(std::move(kind)), rows_(static_cast<std::size_t>(std::max(kind_.rows, 1)))
{
    // rows_ holds at least one row, so the real count is written back; later loops and the
    // rows_[0] reads below rely on it.
    kind_.rows = static_cast<int>(rows_.size());
    // All rows start in use.
    channelNumber_ = kind_.rows;
    updownVisible_ = kind_.simple; // the plain table always shows its up-downs
    resize(kind_.size);
    // Recording the starting size makes RePaint do nothing until the size changes; the
    // construction layout is the Place(false) below.
    lastWidth_ = kind_.size.width();
    lastHeight_ = kind_.size.height();
    // One validator, parented to the table, is shared by every field.
    typedLength_ = new LTypedLength(kMaxTypedCharacters, this);

    for (const QString& text : kind_.titles) {
        auto* title = new LLabel(text, this);
        title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Titles start visible only in the plain table; SetTitleVisable or a full layout changes
        // that.
        title->setVisible(kind_.simple);
        titles_.push_back(title);
    }
    for (int r = 0; r < kind_.rows; ++r)
        BuildRow(r);
    // Field height comes from the first row's frequency edit and is used for every field in the
    // full layout.
    editHeight_ = rows_[0].freq->sizeHint().height();
    normalTextColor_ = rows_[0].freq->palette().color(QPalette::Text);
    Place(false);
}

LBandTable::~LBandTable() = default;

void LBandTable::BuildRow(int r)
{
    Row& row = rows_[static_cast<std::size_t>(r)];
    // Colours repeat by row: with three colours, row index 4 takes colour 1.
    const QColor color = kind_.numberColors.empty()
                             ? LTheme::kText
                             : kind_.numberColors[static_cast<std::size_t>(r) % kind_.numberColors.size()];
    row.number = new LLabel(QString::number(r + 1), this);
    row.number->setAlignment(Qt::AlignCenter);
    // The plain table gets a filled number cell with contrasting text; the full table gets a bold
    // 12-point number in the colour itself.
    if (kind_.simple) {
        row.number->setAutoFillBackground(true);
        SetRole(row.number, QPalette::Window, color);
        SetRole(row.number, QPalette::WindowText, TextOn(color));
    } else {
        QFont f = row.number->font();
        f.setPointSize(12);
        f.setBold(true);
        row.number->setFont(f);
        SetRole(row.number, QPalette::WindowText, color);
    }

    auto makeEdit = [&](const QString& text) {
        auto* edit = new LEdit(text, this);
        edit->setAlignment(Qt::AlignCenter);
        edit->setLayoutDirection(Qt::LeftToRight);
        edit->setValidator(typedLength_);
        // The row index is stored as the tag, and every handler finds its row through LTag.
        LSetTag(edit, r);
        return edit;
    };
    auto makeUpDown = [&](int min, int max, int start, Field field) {
        auto* upDown = new LUpDown(this);
        upDown->SetRange(min, max);
        upDown->SetPosition(start);
        upDown->setVisible(updownVisible_);
        LSetTag(upDown, r);
        // The field is captured, so one handler serves all three spinners.
        upDown->OnClick = [this, field](LUpDown* sender, LUpDownDirection) { UpDownClick(sender, field); };
        return upDown;
    };
    // Plain tables have no frames; HideRow and SetUpdownVisable skip a null frame.
    auto makeFrame = [&]() -> LBandFrame* {
        if (kind_.simple)
            return nullptr;
        auto* frame = new LBandFrame(this);
        frame->setVisible(updownVisible_);
        return frame;
    };
    // Both limits span plus or minus 12 dB: 24 half-dB steps or 120 tenth-dB steps (see GainOf).
    const int gainLimit = kind_.halfDbGain ? 24 : 120;

    row.freq = makeEdit(Q(FrequencyText(1000.0)));
    row.freqUpDown = makeUpDown(band_text::kFreqPositionMin, band_text::kFreqPositionMax, 0, Field::Freq);
    row.freqFrame = makeFrame();
    row.q = makeEdit(QText(QOf(band_text::kQStartIndex)));
    row.qUpDown = makeUpDown(0, band_text::kQIndexMax, band_text::kQStartIndex, Field::Q);
    row.qFrame = makeFrame();
    row.gain = makeEdit(GainText(0.0));
    row.gainUpDown = makeUpDown(-gainLimit, gainLimit, 0, Field::Gain);
    row.gainFrame = makeFrame();

    // Return commits the entry, and so does leaving the field, so one entry may be read twice.
    row.freq->OnKeyDown = [this](LEdit* sender, int& key, Qt::KeyboardModifiers) {
        if (key == LVk::Return)
            FrequencyEntry(sender);
    };
    row.freq->OnExit = [this](LEdit* sender) { FrequencyEntry(sender); };
    row.q->OnKeyDown = [this](LEdit* sender, int& key, Qt::KeyboardModifiers) {
        if (key == LVk::Return)
            QfactorEntry(sender);
    };
    row.q->OnExit = [this](LEdit* sender) { QfactorEntry(sender); };
    row.gain->OnKeyDown = [this](LEdit* sender, int& key, Qt::KeyboardModifiers) {
        if (key == LVk::Return)
            GainEntry(sender);
    };
    row.gain->OnExit = [this](LEdit* sender) { GainEntry(sender); };
    if (!kind_.simple) {
        // Mouse presses on these edits reach eventFilter, which reports them through
        // EditMouseDown.
        for (LEdit* edit : {row.freq, row.q, row.gain})
            edit->installEventFilter(this);
    }

    row.type = new LComboBox(this);
    LSetTag(row.type, r);
    row.type->OnChange = [this](LComboBox* sender) { PeqTypeChange(sender); };
    if (!kind_.simple) {
        // The wheel is forwarded only when OnPeqTypeMouseWheel is set, and handled is left to that
        // handler.
        row.type->OnMouseWheel = [this](LComboBox* sender, Qt::KeyboardModifiers shift, int delta, QPoint pos,
                                        bool& handled) {
            if (OnPeqTypeMouseWheel)
                OnPeqTypeMouseWheel(sender, shift, delta, pos, handled);
        };
    }

    if (kind_.simple) {
        row.check = new QCheckBox(kind_.bypassCaption, this);
        LSetTag(row.check, r);
        // QCheckBox::clicked comes only from the user, so SetBypassValue calls ByPassClick itself.
        connect(row.check, &QCheckBox::clicked, this, [this, r] { LGuard([this, r] { ByPassClick(r); }); });
    } else {
        row.bypass = new LBandBypassButton(this);
        LSetTag(row.bypass, r);
        // The key toggles the row's bypassed flag in ByPassClick; the row index comes from the
        // tag.
        row.bypass->OnClick = [this](LBitmapButton* sender) { ByPassClick(LTag(sender)); };
    }
}

void LBandTable::EnsureCreated()
{
    // created_ is set before CreateWnd, so any EnsureCreated reached during it returns at once.
    if (created_)
        return;
    created_ = true;
    CreateWnd();
}

void LBandTable::CreateWnd()
{
    // Names and caption are copied from the kind here and reused by every later refill (FillTypes,
    // ChangeLanguage).
    names_ = kind_.typeNames;
    caption_ = kind_.bypassCaption;
    for (int r = 0; r < channelNumber_; ++r) {
        LComboBox* list = rows_[static_cast<std::size_t>(r)].type;
        list->addItems(names_);
        // Item 1 is selected at creation, but a full layout refills the lists and selects item 0,
        // and the plain layout selects item 0 too.
        list->SetItemIndex(1);
    }
}

// --- layout ------------------------------------------------------------------

void LBandTable::RePaint()
{
    // Also called from every paint, so this size check keeps repaints from redoing the layout;
    // setters that call RePaint lay out again only if the size changed as well.
    if (width() == lastWidth_ && height() == lastHeight_)
        return;
    lastWidth_ = width();
    lastHeight_ = height();
    // A layout needs the type lists filled, because the full layout copies names_ into them.
    EnsureCreated();
    Place(true);
}

void LBandTable::Place(bool layout)
{
    if (kind_.simple)
        PlaceSimple(layout);
    else
        PlaceFull(layout);
}

// The rich members. At construction every row is placed with the title row
// hidden; a layout places the rows in use and hides the others.
void LBandTable::PlaceFull(bool layout)
{
    // Construction places every row; a layout places only the rows in use.
    const int count = layout ? channelNumber_ : kind_.rows;
    // Five columns share the width less 68 pixels: a width of 568 gives w = 100, putting frequency
    // at x 40, Q at 148, gain at 256, type at 364 and the key at 478.
    const int w = (width() - 68) / 5;
    // The title row takes 13 pixels, and only in a layout with titles shown.
    const int t = layout && titleVisible_ ? 13 : 0;
    // Row pitch: a height of 300 with no top-bottom space, titles shown and 10 rows gives (300 -
    // 13 - 16) / 10 = 27.
    const int h = (height() - topBottomSpace_ - t - 16) / std::max(count, 1);
    const int left = kNumberLeft + kNumberWidth;

    for (std::size_t i = 0; i < titles_.size(); ++i) {
        const int c = static_cast<int>(i);
        if (c == 0)
            Put(titles_[i], kNumberLeft, topBottomSpace_, kNumberWidth, h);
        else
            Put(titles_[i], c * 8 + (c - 1) * w + 33, topBottomSpace_, w - 15, h);
        if (layout)
            titles_[i]->setVisible(titleVisible_);
    }
    if (layout)
        normalTextColor_ = rows_[0].freq->palette().color(QPalette::Text);

    // With up-downs shown, each field gives up kUpDownWidth so the spinner fits beside it within
    // the column.
    const int editWidth = layout && updownVisible_ ? w - kUpDownWidth : w;
    for (int r = 0; r < count; ++r) {
        Row& row = rows_[static_cast<std::size_t>(r)];
        const int top = topBottomSpace_ + t + h * r + 8;
        Put(row.number, kNumberLeft, top, kNumberWidth, row.number->sizeHint().height());
        const int editTop = top - 1;
        Put(row.freq, left + 8, editTop, editWidth, editHeight_);
        Put(row.q, left + w + 16, editTop, editWidth, editHeight_);
        Put(row.gain, left + 2 * w + 24, editTop, editWidth, editHeight_);
        // A drop-down list keeps the platform's field height.
        Put(row.type, left + 3 * w + 32, editTop, w + 8, editHeight_);
        Put(row.bypass, left + 4 * w + 46, editTop, w - 14, editHeight_);
        const std::pair<LEdit*, std::pair<LUpDown*, LBandFrame*>> spinners[] = {
            {row.freq, {row.freqUpDown, row.freqFrame}},
            {row.q, {row.qUpDown, row.qFrame}},
            {row.gain, {row.gainUpDown, row.gainFrame}},
        };
        for (const auto& [edit, pair] : spinners) {
            const auto [upDown, frame] = pair;
            // At construction, spinners match the field's height and frames are 2 pixels taller; a
            // layout makes spinners 2 pixels shorter and frames the field's height. A layout
            // leaves hidden spinners where they are.
            if (!layout) {
                Put(upDown, RightEdge(edit), edit->y() + 1, kUpDownWidth, edit->height());
                Put(frame, upDown->x() - 1, edit->y(), kUpDownWidth + 2, edit->height() + 2);
            } else if (updownVisible_) {
                Put(upDown, RightEdge(edit), edit->y() + 1, kUpDownWidth, edit->height() - 2);
                Put(frame, upDown->x() - 1, edit->y(), kUpDownWidth + 2, edit->height());
            }
        }
        if (layout) {
            // Every full layout refills the lists and selects item 0, replacing any types chosen
            // before.
            FillTypes(r);
            row.bypass->setText(caption_);
        }
    }
    if (layout) {
        // Rows past the count in use are hidden and moved away.
        for (int r = count; r < kind_.rows; ++r)
            HideRow(r);
    }
}

// The plain table: header and up-downs always shown, no frames.
void LBandTable::PlaceSimple(bool layout)
{
    const int count = layout ? channelNumber_ : kind_.rows;
    // Five columns share the width less 84 pixels.
    const int w = (width() - 84) / 5;
    // One extra row height goes to the header: a height of 230 with 4 rows gives (230 - 4 - 30) /
    // 5 = 39, so row 0 starts at y 39 + 17 = 56.
    const int h = (height() - count - 30) / (count + 1);
    const int left = 8 + kNumberWidth;
    // With four rows or fewer, number cells and up-downs keep a fixed 18-pixel height instead of
    // following the row height.
    const bool few = count <= 4;

    for (std::size_t i = 0; i < titles_.size(); ++i) {
        const int c = static_cast<int>(i);
        const int x = c == 0 ? 8 : c * 12 + (c - 1) * w + 33;
        if (layout) {
            Put(titles_[i], x, 15, c == 0 ? kNumberWidth : w, h);
        } else {
            titles_[i]->adjustSize(); // sized to its text until the first layout
            titles_[i]->move(x, 15);
        }
    }
    for (int r = 0; r < count; ++r) {
        Row& row = rows_[static_cast<std::size_t>(r)];
        const int top = (r + 1) * h + 2 * r + 17;
        Put(row.number, 8, top, kNumberWidth, few ? 18 : h - 2);
        Put(row.freq, left + 12, top, w, h);
        Put(row.q, left + w + 24, top - 1, w, h);
        Put(row.gain, left + 2 * w + 36, top - 1, w, h);
        Put(row.type, left + 3 * w + 48, top - 1, w, h);
        Put(row.check, left + 4 * w + 60, top - 1, w - 20, row.check->sizeHint().height());
        for (const auto& [edit, upDown] : {std::pair{row.freq, row.freqUpDown}, std::pair{row.q, row.qUpDown},
                                           std::pair{row.gain, row.gainUpDown}})
            Put(upDown, RightEdge(edit) - 22, edit->y() + 2, kUpDownWidth, few ? 18 : h - 1);
        if (layout)
            row.type->SetItemIndex(0);
    }
    if (layout) {
        for (int r = count; r < kind_.rows; ++r)
            HideRow(r);
    }
}

void LBandTable::HideRow(int r)
{
    const Row& row = rows_[static_cast<std::size_t>(r)];
    // Null entries (frames and keys in the plain table, check boxes in the full one) are skipped.
    for (QWidget* control : std::initializer_list<QWidget*>{
             row.number, row.freq, row.q, row.gain, row.freqUpDown, row.qUpDown, row.gainUpDown, row.freqFrame,
             row.qFrame, row.gainFrame, row.type, row.bypass, row.check}) {
        if (control == nullptr)
            continue;
        control->hide();
        // Moved away as well as hidden, keeping its x.
        control->move(control->x(), kHiddenTop);
    }
}

void LBandTable::FillTypes(int r)
{
    LComboBox* list = rows_[static_cast<std::size_t>(r)].type;
    list->clear();
    list->addItems(names_);
    list->SetItemIndex(0);
}

// --- values ------------------------------------------------------------------

double LBandTable::Arg(double value) const
{
    // Rounds through float, so 0.1 becomes 0.100000001490116...
    return kind_.singlePrecision ? static_cast<double>(static_cast<float>(value)) : value;
}

double LBandTable::FreqOf(int position) const
{
    // Single-precision kinds use the power-of-two formula rounded to float; the others index
    // MyPeqIndexToFreq shifted by kFreqIndexOffset.
    if (kind_.singlePrecision)
        return static_cast<float>(band_text::FreqOfPositionPow2(position));
    // Any position the row keeps, also one beyond the grid.
    return MyPeqIndexToFreq(position + band_text::kFreqIndexOffset);
}

double LBandTable::QOf(int position) const
{
    // Plain tables round Q through float.
    if (kind_.simple)
        return static_cast<float>(band_text::QOfPosition(position));
    return band_text::QOfPosition(position);
}

QString LBandTable::QText(double q) const
{
    // cFormatTexts kinds print two decimals; the others use ThreeDigitText.
    return Q(kind_.cFormatTexts ? band_text::FixedText(q, 2) : band_text::ThreeDigitText(q));
}

QString LBandTable::GainText(double db) const
{
    return Q((kind_.cFormatTexts ? band_text::FixedText(db, 1) : band_text::ShortestText(db)) + "dB");
}

double LBandTable::GainOf(int position) const
{
    // Example: position -7 gives -3.5 dB with half-dB steps and -0.7 dB with tenth steps.
    return kind_.halfDbGain ? position * 0.5 : position / 10.0;
}

void LBandTable::Store(Row& row, Field field, int position)
{
    LUpDown* upDown = field == Field::Freq ? row.freqUpDown : field == Field::Q ? row.qUpDown : row.gainUpDown;
    // Positions are clamped to the spinner's range only while spinners are shown; with them
    // hidden, a position outside the range is kept in the row.
    if (updownVisible_)
        position = std::clamp(position, upDown->Min(), upDown->Max());
    (field == Field::Freq ? row.freqPos : field == Field::Q ? row.qPos : row.gainPos) = position;
    upDown->SetPosition(position);
}

double LBandTable::GetFreqValue(int row) const
{
    // An invalid row reads as frequency position 0.
    return FreqOf(ValidRow(row) ? rows_[static_cast<std::size_t>(row)].freqPos : 0);
}

double LBandTable::GetQValue(int row) const
{
    // An invalid row reads as the starting Q index.
    return QOf(ValidRow(row) ? rows_[static_cast<std::size_t>(row)].qPos : band_text::kQStartIndex);
}

double LBandTable::GetGainValue(int row) const
{
    return ValidRow(row) ? rows_[static_cast<std::size_t>(row)].gainPos * GainStep() : 0.0;
}

int LBandTable::GetTypeValue(int row)
{
    // Returns -1 for an invalid row; the lists are filled first so that ItemIndex reflects a real
    // selection.
    if (!ValidRow(row))
        return -1;
    EnsureCreated();
    return rows_[static_cast<std::size_t>(row)].type->ItemIndex();
}

bool LBandTable::GetBypassValue(int row) const
{
    if (!ValidRow(row))
        return false;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    // The plain table reads its check box; the full table keeps the flag in the row.
    return kind_.simple ? r.check->isChecked() : r.bypassed;
}

void LBandTable::SetFrequency(Row& r, double hz)
{
    // The frequency is snapped to a grid position and the text is built from that position, so it
    // shows the snapped frequency, not hz.
    int position = band_text::SnapFrequencyPosition(Arg(hz), kind_.snap);
    if (kind_.freqSetterLimits)
        position = std::clamp(position, band_text::kFreqPositionMin, band_text::kFreqPositionMax);
    Store(r, Field::Freq, position);
    r.freq->setText(Q(FrequencyText(FreqOf(r.freqPos))));
}

void LBandTable::SetQ(Row& r, double index)
{
    // The Q index arrives as a double and becomes a position through TruncToInt; the text is then
    // built from that position.
    Store(r, Field::Q, band_text::TruncToInt(Arg(index)));
    r.q->setText(QText(QOf(r.qPos)));
}

void LBandTable::SetGain(Row& r, double db, bool mirrored)
{
    db = Arg(db);
    int position = 0;
    // Half-dB kinds work on the value rounded to float; mirrored selects the other tenth-step
    // conversion, which SetEqParamValue uses.
    if (kind_.halfDbGain)
        position = band_text::HalfGainPosition(static_cast<float>(db));
    else
        position = mirrored ? band_text::TenthGainPositionMirrored(db) : band_text::TenthGainPosition(db);
    Store(r, Field::Gain, position);
    // Unlike frequency and Q, the gain text is built from db itself, not from the stored position.
    r.gain->setText(GainText(db));
}

void LBandTable::SetFreqValue(int row, double hz)
{
    if (!ValidRow(row))
        return;
    SetFrequency(rows_[static_cast<std::size_t>(row)], hz);
    Change();
}

void LBandTable::SetQValue(int row, double index)
{
    if (!ValidRow(row))
        return;
    SetQ(rows_[static_cast<std::size_t>(row)], index);
    // Only the full table reports a Q set from code.
    if (!kind_.simple)
        Change();
}

void LBandTable::SetGainValue(int row, double db)
{
    if (!ValidRow(row))
        return;
    SetGain(rows_[static_cast<std::size_t>(row)], db, false);
    Change();
}

void LBandTable::SetTypeValue(int row, int type)
{
    if (!ValidRow(row))
        return;
    // The lists are filled first so that the index selects an existing item.
    EnsureCreated();
    rows_[static_cast<std::size_t>(row)].type->SetItemIndex(type);
    Change();
}

void LBandTable::SetBypassValue(int row, bool bypassed)
{
    if (!ValidRow(row))
        return;
    Row& r = rows_[static_cast<std::size_t>(row)];
    if (kind_.simple) {
        // Ticking the box from code runs its click handling first.
        if (r.check->isChecked() != bypassed) {
            r.check->setChecked(bypassed);
            // ByPassClick already calls Change, so OnChange runs twice on this path.
            ByPassClick(row);
        }
    } else {
        // The full table sets only the flag here; Change repaints its key through PaintRowKeys,
        // and only when OnChange is set.
        r.bypassed = bypassed;
    }
    Change();
}

void LBandTable::SetEqParamValue(int row, double hz, double qIndex, double db, int type, bool bypassed)
{
    if (!ValidRow(row))
        return;
    Row& r = rows_[static_cast<std::size_t>(row)];
    // Order: frequency, gain (mirrored conversion), type, bypass flag, Q, then a single Change.
    // The bypass goes into the row flag even in the plain table, whose check box is left as it is.
    SetFrequency(r, hz);
    SetGain(r, db, true);
    EnsureCreated();
    r.type->SetItemIndex(type);
    r.bypassed = bypassed;
    SetQ(r, qIndex);
    Change();
}

void LBandTable::SetColor(int row, const QColor& color)
{
    // The plain table accepts any row, the full table only rows in use; invalid indices such as -1
    // are ignored.
    const int limit = kind_.simple ? kind_.rows : channelNumber_;
    if (row < 0 || row >= limit)
        return;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    for (LEdit* edit : {r.gain, r.q, r.freq})
        SetRole(edit, QPalette::Text, color);
    if (r.check != nullptr)
        SetRole(r.check, QPalette::WindowText, color);
}

void LBandTable::SetNowIndex(int row)
{
    // -1 restores the current row's colour but keeps nowIndex_.
    if (row == -1) {
        SetColor(nowIndex_, normalTextColor_);
        return;
    }
    if (row != nowIndex_) {
        SetColor(nowIndex_, normalTextColor_);
        nowIndex_ = row;
        SetColor(nowIndex_, kHighlightColor);
        return;
    }
    // For the same row, a previous row recorded by TouchRow loses its highlight. Example: a full
    // table with row 1 current touches row 3 (previous 1, now 3); SetNowIndex(3) then resets row 1
    // and highlights row 3.
    if (previousIndex_ == nowIndex_)
        return;
    SetColor(previousIndex_, normalTextColor_);
    previousIndex_ = nowIndex_;
    SetColor(nowIndex_, kHighlightColor);
}

void LBandTable::ChangeLanguage()
{
    EnsureCreated();
    for (int r = 0; r < channelNumber_; ++r) {
        Row& row = rows_[static_cast<std::size_t>(r)];
        // Each list's selection survives the refill.
        const int index = row.type->ItemIndex();
        row.type->clear();
        row.type->addItems(names_);
        row.type->SetItemIndex(index);
        if (row.bypass != nullptr)
            row.bypass->setText(caption_);
    }
}

// --- properties --------------------------------------------------------------

void LBandTable::SetChannelNumber(int count)
{
    // The count is compared before clamping, so an out-of-range count can still notify with an
    // unchanged clamped value.
    if (count == channelNumber_)
        return;
    channelNumber_ = std::clamp(count, 1, kind_.rows);
    // update() schedules a paint, whose RePaint lays out only if the size changed; otherwise
    // Change notifies the owner.
    if (kind_.channelSetterRepaints)
        update();
    else
        Change();
}

void LBandTable::SetUpdownVisable(bool visible)
{
    if (visible == updownVisible_)
        return;
    // Only rows in use are switched; the others stay as they are.
    for (int r = 0; r < channelNumber_; ++r) {
        const Row& row = rows_[static_cast<std::size_t>(r)];
        for (QWidget* control : std::initializer_list<QWidget*>{row.freqUpDown, row.qUpDown, row.gainUpDown,
                                                                row.freqFrame, row.qFrame, row.gainFrame}) {
            if (control != nullptr)
                control->setVisible(visible);
        }
    }
    updownVisible_ = visible;
    RePaint();
}

void LBandTable::SetTitleVisable(bool visible)
{
    if (visible == titleVisible_)
        return;
    for (LLabel* title : titles_)
        title->setVisible(visible);
    titleVisible_ = visible;
    RePaint();
}

void LBandTable::SetTopBottomSpace(int pixels)
{
    // Takes effect at the next layout.
    topBottomSpace_ = pixels;
}

void LBandTable::SetLabelColor(const QColor& color)
{
    if (color == labelColor_)
        return;
    for (LLabel* title : titles_)
        SetRole(title, QPalette::WindowText, color);
    labelColor_ = color;
    RePaint();
}

void LBandTable::SetEditBackColor(const QColor& color)
{
    if (color == editBackColor_)
        return;
    editBackColor_ = color;
    // Edits take the colour as their base, and the type list takes it as both base and button
    // colour.
    for (int r = 0; r < channelNumber_; ++r) {
        const Row& row = rows_[static_cast<std::size_t>(r)];
        for (LEdit* edit : {row.gain, row.q, row.freq})
            SetRole(edit, QPalette::Base, color);
        SetRole(row.type, QPalette::Base, color);
        SetRole(row.type, QPalette::Button, color);
    }
    RePaint();
}

void LBandTable::SetBypassBackColor(const QColor& color)
{
    if (color == bypassBackColor_)
        return;
    bypassBackColor_ = color;
    for (int r = 0; r < channelNumber_; ++r) {
        // Every key in use gets this face, bypassed ones too, until PaintRowKeys restores
        // kBypassedColor on the next Change.
        if (LBandBypassButton* key = rows_[static_cast<std::size_t>(r)].bypass)
            key->SetFaceColor(color);
    }
    RePaint();
}

// --- the user's edits --------------------------------------------------------

void LBandTable::TouchRow(int row)
{
    // The full table records the row touched before, for SetNowIndex; the plain one records only
    // the new row.
    if (!kind_.simple)
        previousIndex_ = nowIndex_;
    nowIndex_ = row;
}

void LBandTable::EndEntry(LEdit* edit, int row, bool accepted, const QString& text)
{
    // The field is rewritten with the accepted value's text or, when the entry is rejected, with
    // the current one; a rejected entry also moves the cursor to the end.
    edit->setText(text);
    if (!accepted)
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
    TouchRow(row);
    Change();
}

void LBandTable::FrequencyEntry(LEdit* edit)
{
    const int r = LTag(edit);
    if (!ValidRow(r))
        return;
    // The parser returns a frequency grid index; the row stores it less kFreqIndexOffset, which
    // FreqOf adds back.
    const band_text::Entry entry = band_text::ReadFrequencyText(edit->text().toStdString(), kind_.dialect);
    if (entry.accepted)
        Store(rows_[static_cast<std::size_t>(r)], Field::Freq, entry.value - band_text::kFreqIndexOffset);
    // Accepted text comes from MyPeqIndexToFreq of the grid index, the same value FreqOf gives in
    // double precision.
    EndEntry(edit, r, entry.accepted,
             Q(FrequencyText(entry.accepted ? MyPeqIndexToFreq(entry.value) : GetFreqValue(r))));
}

void LBandTable::QfactorEntry(LEdit* edit)
{
    const int r = LTag(edit);
    if (!ValidRow(r))
        return;
    const band_text::Entry entry = band_text::ReadQText(edit->text().toStdString(), kind_.dialect);
    if (entry.accepted)
        Store(rows_[static_cast<std::size_t>(r)], Field::Q, entry.value);
    EndEntry(edit, r, entry.accepted, QText(entry.accepted ? QOf(entry.value) : GetQValue(r)));
}

void LBandTable::GainEntry(LEdit* edit)
{
    const int r = LTag(edit);
    if (!ValidRow(r))
        return;
    Row& row = rows_[static_cast<std::size_t>(r)];
    const std::string text = edit->text().toStdString();
    // Half-dB kinds use a parser that takes the dialect; tenth-step kinds ignore it.
    const band_text::Entry entry = kind_.halfDbGain ? band_text::ReadHalfGainText(text, kind_.dialect)
                                                    : band_text::ReadTenthGainText(text);
    if (entry.accepted)
        Store(row, Field::Gain, entry.value);
    EndEntry(edit, r, entry.accepted, GainText(GainOf(entry.accepted ? entry.value : row.gainPos)));
}

// The up-down has already moved one step within its range. It does not take
// the focus, so the field being edited keeps its text.
void LBandTable::UpDownClick(LUpDown* upDown, Field field)
{
    const int r = LTag(upDown);
    if (!ValidRow(r))
        return;
    Row& row = rows_[static_cast<std::size_t>(r)];
    const int position = upDown->Position();
    // The spinner's position is already within its range, so Store's clamp leaves it, and the text
    // is built from the same position.
    Store(row, field, position);
    switch (field) {
    case Field::Freq: row.freq->setText(Q(FrequencyText(FreqOf(position)))); break;
    case Field::Q: row.q->setText(QText(QOf(position))); break;
    case Field::Gain: row.gain->setText(GainText(GainOf(position))); break;
    }
    TouchRow(r);
    Change();
}

void LBandTable::EditMouseDown(LEdit* edit, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at)
{
    // The row is touched before the handler runs; the handler receives the table and the press
    // point in the edit's coordinates.
    TouchRow(LTag(edit));
    if (OnEditMouseDown)
        OnEditMouseDown(this, button, shift, at.x(), at.y());
}

void LBandTable::PeqTypeChange(LComboBox* list)
{
    TouchRow(LTag(list));
    Change();
}

void LBandTable::ByPassClick(int row)
{
    if (!ValidRow(row))
        return;
    TouchRow(row);
    Row& r = rows_[static_cast<std::size_t>(row)];
    // In the plain table the check box has already changed its own state; only the full table
    // toggles a flag and repaints the key.
    if (!kind_.simple) {
        r.bypassed = !r.bypassed;
        r.bypass->SetFaceColor(r.bypassed ? kBypassedColor : bypassBackColor_);
    }
    Change();
}

void LBandTable::PaintRowKeys()
{
    for (int r = 0; r < channelNumber_; ++r) {
        const Row& row = rows_[static_cast<std::size_t>(r)];
        // Used only by the full table; plain rows have no key.
        row.bypass->SetFaceColor(row.bypassed ? kBypassedColor : bypassBackColor_);
    }
}

void LBandTable::Change()
{
    // Without a handler nothing happens, not even the key repaint.
    if (!OnChange)
        return;
    if (!kind_.simple)
        PaintRowKeys();
    OnChange(this);
}

// --- events ------------------------------------------------------------------

void LBandTable::paintEvent(QPaintEvent*)
{
    {
        // The painter lives only in this block and ends before RePaint runs.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(LTheme::kBorder, 1));
        p.setBrush(LTheme::kPanel);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    LGuard([this] { RePaint(); });
}

void LBandTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LGuard([this] { RePaint(); });
}

void LBandTable::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first show fills the type lists if no earlier call has.
    LGuard([this] { EnsureCreated(); });
}

bool LBandTable::eventFilter(QObject* watched, QEvent* event)
{
    // Only presses on this table's own edits in the full table are reported; the event is not
    // consumed, so the edit still receives it.
    if (event->type() == QEvent::MouseButtonPress && !kind_.simple) {
        auto* edit = qobject_cast<LEdit*>(watched);
        if (edit != nullptr && edit->parent() == this) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            LGuard([&] { EditMouseDown(edit, mouse->button(), mouse->modifiers(), mouse->position().toPoint()); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- row controls ------------------------------------------------------------

#define ROW_CONTROL(Name, member)                                                                                      \
    auto LBandTable::Name(int row) const->decltype(Row::member)                                                        \
    {                                                                                                                  \
        return ValidRow(row) ? rows_[static_cast<std::size_t>(row)].member : nullptr;                                  \
    }
// Each accessor returns nullptr for an invalid row, and also for a control the kind lacks: keys in
// the plain table, check boxes in the full one.
ROW_CONTROL(NumberLabel, number)
ROW_CONTROL(FrequencyEdit, freq)
ROW_CONTROL(QEdit, q)
ROW_CONTROL(GainEdit, gain)
ROW_CONTROL(FrequencyUpDown, freqUpDown)
ROW_CONTROL(QUpDown, qUpDown)
ROW_CONTROL(GainUpDown, gainUpDown)
ROW_CONTROL(TypeList, type)
ROW_CONTROL(BypassButton, bypass)
ROW_CONTROL(BypassCheck, check)
#undef ROW_CONTROL

LLabel* LBandTable::Title(int column) const
{
    // Returns nullptr for a column outside the titles.
    return column >= 0 && column < static_cast<int>(titles_.size()) ? titles_[static_cast<std::size_t>(column)]
                                                                      : nullptr;
}
