/*
 * Builds and runs the delay editor for one side of the processor, chosen by an LDelayKind: four
 * lettered input rows or eight numbered output rows. Each row has a column with ms, metre and foot
 * fields over a vertical slider, and a row in the delay-line panel where a speaker icon sits as
 * far along the line as the delay is long. The slider position is the delay in samples, and every
 * shown value is derived from it. Fields and icon drags only set that position; the slider's
 * change handler then sends the delay to the model and moves the linked rows. The busy flag,
 * raised by a scoped rollback, stops position writes made by a refresh or by syncing from being
 * sent.
 */
#include "delay_window.h"

#include "control.h"
#include "convert.h"
#include "dynamics_entry.h"
#include "edit.h"
#include "editor_look.h"
#include "editor_services.h"
#include "label.h"
#include "ranges.h"
#include "theme.h"
#include "track_bar.h"
#include "unit_control.h"

#include <QFrame>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

TfmOutDelay* fmOutDelay = nullptr;
TfmInDelay* fmInDelay = nullptr;

namespace {

constexpr double kSpeedOfSound = 343.5; // m/s
constexpr double kFeetPerMetre = 3.2808;
// The metre and foot limits are this ms limit carried through the same constants: 680 × 0.3435 =
// 233.58 m, and 233.58 × 3.2808 ≈ 766.329 ft.
constexpr double kMaxMs = 680.0;
constexpr double kMaxMetres = 233.58;
constexpr double kMaxFeet = 766.329;
// The columns stand side by side from the left, the delay-line panel beside
// them, as high as they are; its rows share that height.
constexpr int kMargin = 20;
constexpr int kAccentY = 44; // the line under the heading
constexpr int kColumnTop = 58;
// Columns stand 6 px apart, so the eight output columns take 7 × 94 + 88 = 746 px and the four
// input columns take 370 px.
constexpr int kColumnStep = 94;
constexpr int kColumnWidth = 88;
constexpr int kColumnHeight = 310;
constexpr int kPanelGap = 14;
constexpr int kPanelPad = 11;  // above the first row and under the last
constexpr int kTimeWidth = 76; // the time label beside the icon

// The delay-line label: its text, a run of "-", drawn as dashes that each
// take one pitch, the last ending at the pitch's end, so that the line
// reaches the icon whose left edge lies up to a pitch short of it.
class LDelayLineLabel : public LLabel {
public:
    using LLabel::LLabel;

protected:
    // Draws only the dashes and never the text itself. Dash i is 2 px thick, fills pitch − 2 px
    // from i × pitch + 2 across the middle, so n dashes end exactly at n × pitch.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int pitch = LDelayWindow::kDashPitch;
        const int dashes = int(text().count(u'-'));
        const QColor colour = palette().color(QPalette::WindowText);
        const int y = height() / 2 - 1;
        for (int i = 0; i < dashes; ++i)
            painter.fillRect(i * pitch + 2, y, pitch - 2, 2, colour);
    }
};

// The delay-line icon: a loudspeaker facing right, its back at the left edge
// where the line arrives.
QPixmap SpeakerIcon(const QColor& colour)
{
    const int s = LDelayWindow::kIconSize;
    QPixmap picture(s, s);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const double mid = s / 2.0;
    p.drawRect(QRectF(0, mid - 4, 7, 8));
    p.drawPolygon(QPolygonF({QPointF(6, mid - 4), QPointF(15, mid - 10), QPointF(15, mid + 10), QPointF(6, mid + 4)}));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree, so both sound-wave arcs run from −50° to +50°
    // on the cone's right side.
    p.drawArc(QRectF(11, mid - 6, 10, 12), -50 * 16, 100 * 16);
    p.drawArc(QRectF(12, mid - 10, 15, 20), -50 * 16, 100 * 16);
    return picture;
}

// Adding 0.0 turns a negative zero into positive zero, so the text never reads -0.000.
QString Fixed3(double v) { return QString::number(v + 0.0, 'f', 3); }

void Whiten(QWidget* w, const QColor& colour = LTheme::kText) { SetTextColour(w, colour); }

} // namespace

QString LDelayKind::RowSuffix(int row) const
{
    // Input rows are lettered from A and output rows numbered from 1, so row 2 gives "C" on the
    // input side and "3" on the output side.
    return input ? QString(QChar(char16_t(u'A' + row))) : QString::number(row + 1);
}

LDelayKind LDelayWindow::OutputKind()
{
    // Eight rows at 48 samples per ms. Only this kind follows the language switch in
    // ChangeLanguage.
    LDelayKind kind;
    kind.input = false;
    kind.rows = 8;
    kind.firstChannel = 4;
    kind.samplesPerMs = 48;
    kind.maxDelay = kMaxOutputDelay;
    kind.side = QStringLiteral("Out");
    kind.formName = QStringLiteral("fmOutDelay");
    kind.caption = QStringLiteral("Output Delay");
    kind.heading = QStringLiteral("Digital audio processor");
    kind.series = QStringLiteral("MXC36K"); // kept, but not shown
    kind.seriesShown = false;
    kind.lineWidth = 470;
    kind.lineHeight = 29;
    kind.language = true;
    return kind;
}

LDelayKind LDelayWindow::InputKind()
{
    // Four rows at 96 samples per ms, so one slider step is half as long in time as on the output
    // side.
    LDelayKind kind;
    kind.input = true;
    kind.rows = 4;
    kind.firstChannel = 0;
    kind.samplesPerMs = 96;
    kind.maxDelay = kMaxInputDelay;
    kind.side = QStringLiteral("In");
    kind.formName = QStringLiteral("fmInDelay");
    kind.caption = QStringLiteral("Input Delay");
    kind.heading = QStringLiteral("DSP PROCESSOR Editor");
    kind.series = QStringLiteral("4*8");
    kind.seriesShown = true;
    kind.lineWidth = 475;
    kind.lineHeight = 49;
    kind.language = false;
    return kind;
}

LDelayWindow::LDelayWindow(TfmMainEditors& main, LDelayKind kind) : main_(main), kind_(std::move(kind))
{
    setObjectName(kind_.formName);
    setWindowTitle(kind_.caption);
    // kind_ is moved in before the body runs, so all layout reads kind_ and not the moved-from
    // argument.
    const int columnsWidth = (kind_.rows - 1) * kColumnStep + kColumnWidth;
    // Room for the time label beside the icon at the longest delay.
    const int panelWidth = IconLeftOf(kind_.maxDelay) + kIconSize + kTimeWidth + 4;
    const int panelLeft = kMargin + columnsWidth + kPanelGap;
    setFixedSize(panelLeft + panelWidth + kMargin, kColumnTop + kColumnHeight + kMargin);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    LLabel* heading = MakeEditorHeading(this, kind_.heading, QRect(kMargin, 14, 300, 24));
    lbHeadSeries = new LLabel(kind_.series, this);
    lbHeadSeries->setObjectName(QStringLiteral("lbHeadSeries"));
    lbHeadSeries->setGeometry(kMargin + heading->sizeHint().width() + 12, 14, 120, 24);
    lbHeadSeries->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Whiten(lbHeadSeries, LTheme::kTextDim);
    lbHeadSeries->setVisible(kind_.seriesShown);

    // The delay-line panel, beside the columns.
    plFftDelay = new QFrame(this);
    plFftDelay->setObjectName(QStringLiteral("plFftDelay") + kind_.side);
    plFftDelay->setGeometry(panelLeft, kColumnTop, panelWidth, kColumnHeight);
    plFftDelay->setFrameShape(QFrame::StyledPanel);
    plFftDelay->setAutoFillBackground(true);
    QPalette black = plFftDelay->palette();
    black.setColor(QPalette::Window, LTheme::kGroove);
    plFftDelay->setPalette(black);

    // rows_ is sized and the panel is created before BuildRow runs, because BuildRow indexes rows_
    // and places its labels in plFftDelay.
    rows_.resize(std::size_t(kind_.rows));
    for (int r = 0; r < kind_.rows; ++r)
        BuildRow(r);
    // Every show reapplies the language texts.
    OnShow = [this](LForm*) { FormShow(); };
}

void LDelayWindow::BuildRow(int r)
{
    Row& row = rows_[std::size_t(r)];
    const QString suffix = kind_.side + kind_.RowSuffix(r);
    row.column = new QFrame(this);
    row.column->setObjectName(QStringLiteral("rzgGain") + suffix);
    row.column->setGeometry(kMargin + r * kColumnStep, kColumnTop, kColumnWidth, kColumnHeight);
    row.column->setFrameShape(QFrame::StyledPanel);

    const Unit units[] = {Unit::Ms, Unit::M, Unit::Ft};
    const char* names[] = {"Ms", "M", "Ft"};
    const char* unitTexts[] = {"ms", "m", "ft"};
    // The three fields stack 26 px apart in the order ms, m, ft, and the same index picks which
    // row pointers they fill.
    for (int u = 0; u < 3; ++u) {
        auto* edit = new LEdit(QStringLiteral("0.000"), row.column);
        edit->setObjectName(QStringLiteral("edDelay%1%2").arg(QLatin1String(names[u]), suffix));
        edit->setGeometry(4, 6 + u * 26, 54, 22);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFrame(false);
        LSetTag(edit, r);
        const Unit unit = units[u];
        edit->OnKeyDown = [this, r, unit](LEdit*, int& key, Qt::KeyboardModifiers) {
            if (key == LVk::Return)
                FieldEntry(r, unit);
        };
        edit->OnExit = [this, r, unit](LEdit*) { FieldEntry(r, unit); };
        auto* label = new LLabel(QLatin1String(unitTexts[u]), row.column);
        label->setObjectName(QStringLiteral("lbDelay%1%2").arg(QLatin1String(names[u]), suffix));
        label->setGeometry(60, 9 + u * 26, 27, 16);
        Whiten(label, LTheme::kTextDim);
        (u == 0 ? row.ms : u == 1 ? row.m : row.ft) = edit;
        (u == 0 ? row.msUnit : u == 1 ? row.mUnit : row.ftUnit) = label;
    }
    row.slider = new LTrackBar(Qt::Vertical, row.column);
    row.slider->setObjectName(QStringLiteral("isDelay") + suffix);
    row.slider->setGeometry(30, 88, 28, 190);
    // NotifyOnWrite makes a SetPosition from code call OnChange as well. That is why SliderChange
    // checks busy, and why FieldEntry and the drag only need to set the position.
    row.slider->SetWriteRule(LTrackBarWriteRule::NotifyOnWrite);
    row.slider->SetRange(0, kind_.maxDelay);
    row.slider->SetPageSize(100);
    row.slider->SetFillColor(LTheme::kAccent);
    // The tag carries the row, so the shared change handler can find it.
    LSetTag(row.slider, r);
    row.slider->OnChange = [this](LTrackBar* s) { SliderChange(s); };
    row.caption = new LLabel(
        kind_.input ? QStringLiteral("In %1").arg(kind_.RowSuffix(r)) : QStringLiteral("Out %1").arg(r + 1), row.column);
    row.caption->setObjectName(QStringLiteral("lbGain") + suffix);
    row.caption->setGeometry(0, kColumnHeight - 26, kColumnWidth, 18);
    row.caption->setAlignment(Qt::AlignCenter);
    Whiten(row.caption);

    // The row of the delay-line panel: caption, line, icon and time label.
    const int pitch = (kColumnHeight - 2 * kPanelPad) / kind_.rows;
    const int top = kPanelPad + r * pitch + (pitch - kind_.lineHeight) / 2;
    row.rowCaption = new LLabel(kind_.side + kind_.RowSuffix(r), plFftDelay);
    row.rowCaption->setObjectName(QStringLiteral("lbDelayShow") + suffix);
    row.rowCaption->setGeometry(2, top, kLineStart - 4, kind_.lineHeight);
    Whiten(row.rowCaption, LTheme::kTextDim);
    row.line = new LDelayLineLabel(QString(), plFftDelay);
    row.line->setObjectName(QStringLiteral("lbDelayLine") + suffix);
    row.line->setGeometry(kLineStart, top, kind_.lineWidth, kind_.lineHeight);
    row.line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row.line->setMouseTracking(true);
    Whiten(row.line, LTheme::kAccent);
    LSetTag(row.line, r);
    // Presses over the icon reach the line too, because the icon and the time label let mouse
    // events pass through.
    row.line->OnMouseDown = [this, r](LLabel*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        LineMouseDown(r, x, y);
    };
    row.line->OnMouseMove = [this, r](LLabel*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        LineMouseMove(r, x, y);
    };
    row.line->OnMouseUp = [this](LLabel*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { LineMouseUp(); };
    row.icon = new LLabel(QString(), plFftDelay);
    row.icon->setObjectName(QStringLiteral("imDelay") + suffix);
    // The icon starts at the line's start (zero delay), centred on the line; UpdateRow moves it
    // along.
    row.icon->setGeometry(kLineStart, top + (kind_.lineHeight - kIconSize) / 2, kIconSize, kIconSize);
    row.icon->setPixmap(SpeakerIcon(LTheme::kAccent));
    row.icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row.time = new LLabel(QStringLiteral("0.00ms"), plFftDelay);
    row.time->setObjectName(QStringLiteral("lbFftDelayTime") + suffix);
    row.time->setGeometry(kLineStart + kIconSize, row.icon->y() + kIconSize / 4, kTimeWidth, 16);
    row.time->setIndent(3); // clear of the icon's sound waves
    row.time->setAttribute(Qt::WA_TransparentForMouseEvents);
    Whiten(row.time);
}

void LDelayWindow::PaintBackground(QPainter& p, const QRect& area)
{
    PaintEditorBackground(p, area, QLine(kMargin, kAccentY, kMargin + 240, kAccentY));
}

// ---- Texts and numbers -----------------------------------------------------------------

QString LDelayWindow::MsText(int samples, int rate) { return Fixed3(double(samples) / rate); }

// Example at 48 samples per ms: 4800 samples give 100.000 ms, 34.350 m and 112.695 ft.
QString LDelayWindow::MText(int samples, int rate) { return Fixed3(samples * kSpeedOfSound / rate * 0.001); }

QString LDelayWindow::FtText(int samples, int rate)
{
    return Fixed3(samples * kSpeedOfSound / rate * 0.001 * kFeetPerMetre);
}

// Turns a field's value into samples. Metres and feet go back to milliseconds through the speed of
// sound before being multiplied by the rate.
int LDelayWindow::SamplesOf(double value, Unit unit, int rate)
{
    double x = 0.0;
    switch (unit) {
    case Unit::Ms:
        x = value * rate;
        break;
    case Unit::M:
        x = value / kSpeedOfSound * rate * 1000.0;
        break;
    case Unit::Ft:
        x = value / kFeetPerMetre / kSpeedOfSound * rate * 1000.0;
        break;
    }
    // Negative, infinite or NaN results give 0, and the cap at 1e9 keeps the int conversion in
    // range.
    if (!std::isfinite(x) || x < 0.0)
        return 0;
    x = std::min(x, 1e9);
    // Rounds half down: only a fraction above 0.5 adds one. So 1.02 ms × 48 = 48.96 gives 49, 1.01
    // ms gives 48.48 → 48, and 48.5 stays 48.
    int n = int(std::trunc(x));
    if (10.0 * x - 10.0 * n > 5.0)
        ++n;
    return n;
}

LEdit* LDelayWindow::Field(int row, Unit unit) const
{
    const Row& r = rows_[std::size_t(row)];
    return unit == Unit::Ms ? r.ms : unit == Unit::M ? r.m : r.ft;
}

int LDelayWindow::IconLeftOf(int samples) const
{
    // Places the icon on a span of lineWidth − 90 px from kLineStart, in proportion to the delay
    // clamped to 0..maxDelay, with the product taken in 64 bits. On the 470 px output line, half
    // the maximum lands about 190 px along.
    const int n = std::clamp(samples, 0, kind_.maxDelay);
    return kLineStart + int(std::int64_t(n) * (kind_.lineWidth - 90) / kind_.maxDelay);
}

// ---- Rows --------------------------------------------------------------------------------

void LDelayWindow::ShowLine(int row)
{
    // Draws one dash per whole pitch between the line start and the icon, so the icon's x must
    // already be current when this runs.
    const Row& r = rows_[std::size_t(row)];
    r.line->setText(QString((r.icon->x() - kLineStart) / kDashPitch, u'-'));
}

void LDelayWindow::UpdateRow(int row, bool placeIcon)
{
    const Row& r = rows_[std::size_t(row)];
    // Every text below is derived from the slider's sample count.
    const int n = r.slider->Position();
    // With placeIcon false, the icon stays where the caller (SyncLinkedDelays) put it; the time
    // label and the line then follow that spot.
    if (placeIcon)
        r.icon->move(IconLeftOf(n), r.icon->y());
    r.time->move(r.icon->x() + kIconSize, r.icon->y() + kIconSize / 4);
    r.m->setText(MText(n, kind_.samplesPerMs));
    r.ft->setText(FtText(n, kind_.samplesPerMs));
    r.ms->setText(MsText(n, kind_.samplesPerMs));
    // The time label repeats the ms field's text, so both show the same rounding.
    r.time->setText(r.ms->text() + QStringLiteral("ms"));
    r.line->clear();
    ShowLine(row);
}

void LDelayWindow::SliderChange(LTrackBar* sender)
{
    // busy is raised while code writes positions (refresh or syncing), so those writes neither
    // send nor sync again.
    if (busy || !sender)
        return;
    const int row = LTag(sender);
    if (row < 0 || row >= kind_.rows)
        return;
    UpdateRow(row, true);
    // The position goes to the model as the delay word; while the host is refreshing, the model
    // only stores it.
    main_.Model().SetDelay(ChannelOf(row), std::uint16_t(sender->Position()));
    SyncLinkedDelays(row, sender->Position(), rows_[std::size_t(row)].icon->x());
}

void LDelayWindow::SyncLinkedDelays(int row, int position, int iconLeft)
{
    // The rollback raises busy for the loop and restores the earlier value afterwards, so the
    // SetPosition calls below reach SliderChange and return at once.
    const QScopedValueRollback<int> own(busy, 1);
    // Bit r of the group mask is read as row r. The group always holds the edited row, which is
    // simply redrawn with the same values.
    const std::uint16_t group = main_.Model().GetLinkGroupMask(ChannelOf(row));
    for (int r = 0; r < kind_.rows; ++r) {
        if (!(group & (1u << r)))
            continue;
        const Row& linked = rows_[std::size_t(r)];
        linked.slider->SetPosition(position);
        // Linked icons take the edited row's x, which equals IconLeftOf of the same position
        // because all rows share one line width.
        linked.icon->move(iconLeft, linked.icon->y());
        UpdateRow(r, false);
    }
}

void LDelayWindow::RefreshFromModel(LUnitControl& model)
{
    // busy keeps these position writes from going back to the model.
    const QScopedValueRollback<int> own(busy, 1);
    for (int r = 0; r < kind_.rows; ++r) {
        // A word beyond the window's range stops the slider at its end.
        rows_[std::size_t(r)].slider->SetPosition(model.GetDelay(ChannelOf(r)));
        UpdateRow(r, true);
    }
}

void LDelayWindow::ChangeLanguage()
{
    // Only the output kind translates; the input window keeps its fixed texts.
    if (!kind_.language)
        return;
    setWindowTitle(main_.LookupText(QStringLiteral("SID_OUT_DELAY")));
    for (const Row& r : rows_) {
        r.msUnit->setText(main_.LookupText(QStringLiteral("SID_UNIT_MS")));
        r.mUnit->setText(main_.LookupText(QStringLiteral("SID_UNIT_M")));
        r.ftUnit->setText(main_.LookupText(QStringLiteral("SID_UNIT_FT")));
    }
}

void LDelayWindow::FormShow() { ChangeLanguage(); }

// ---- Entry fields ------------------------------------------------------------------------

void LDelayWindow::FieldEntry(int row, Unit unit)
{
    if (row < 0 || row >= kind_.rows)
        return;
    LEdit* edit = Field(row, unit);
    LTrackBar* slider = rows_[std::size_t(row)].slider;
    // shown formats the slider's current samples in this field's unit, and showValue puts that
    // text back in the field.
    auto shown = [&] {
        const int n = slider->Position();
        return unit == Unit::Ms ? MsText(n, kind_.samplesPerMs)
             : unit == Unit::M  ? MText(n, kind_.samplesPerMs)
                                : FtText(n, kind_.samplesPerMs);
    };
    const auto showValue = [&] {
        edit->clear();
        edit->setText(shown());
        edit->SendEndKey();
    };
    // A text of the right characters that is no number ("5-", "1+2")
    // throws out of here, once the field shows the value again.
    const std::optional<int> samples = dyn_entry::ShowingValueOnFailure(
        [&]() -> std::optional<int> {
            // When CleanSignedNumber refuses the text, no value comes back and the field simply
            // shows the slider's value again.
            const std::optional<QString> clean = dyn_entry::CleanSignedNumber(edit->text());
            if (!clean)
                return std::nullopt;
            QString text = *clean;
            double value = LStrToFloat(text);
            const double limit = unit == Unit::Ms ? kMaxMs : unit == Unit::M ? kMaxMetres : kMaxFeet;
            // An out-of-range value becomes the limit text and is parsed again. For example, 700
            // ms becomes 680, which is 32640 samples on the output side and 65280 on the input
            // side; −3 becomes 0.
            if (value < 0.0)
                text = QStringLiteral("0");
            else if (value > limit)
                text = unit == Unit::Ms ? QStringLiteral("680") : unit == Unit::M ? QStringLiteral("233.580")
                                                                                  : QStringLiteral("766.329");
            value = LStrToFloat(text);
            return SamplesOf(value, unit, kind_.samplesPerMs);
        },
        showValue);
    // An unchanged position would not fire the slider's handler, so the field is only rewritten.
    // This normalises, for example, "1" to "1.000" when the slider holds 48 at 48 samples per ms.
    if (!samples || *samples == slider->Position()) {
        showValue();
        return;
    }
    edit->clear();
    slider->SetPosition(*samples); // its change handler sends and brings the group into step
    // The text is taken from the slider afterwards, so a value the slider clamped shows as
    // clamped.
    edit->setText(shown());
}

// ---- The delay line ----------------------------------------------------------------------

bool LDelayWindow::NearIcon(int row, int x, int y) const
{
    // True when x lies strictly between the icon's left − 40 and its left − 10, and y is within 15
    // px of the line's vertical middle.
    const Row& r = rows_[std::size_t(row)];
    return std::abs(x - r.icon->x() + 25) < 15 && std::abs(y - r.line->height() / 2) < 15;
}

void LDelayWindow::LineMouseDown(int row, int x, int y)
{
    LineMouseUp(); // a press ends any drag before it may start one
    if (row >= 0 && row < kind_.rows && NearIcon(row, x, y)) {
        dragging = 1;
        drag_.Begin(rows_[std::size_t(row)].line);
    }
}

void LDelayWindow::LineMouseMove(int row, int x, int y)
{
    if (row < 0 || row >= kind_.rows)
        return;
    const Row& r = rows_[std::size_t(row)];
    // Without a drag, the cursor only hints where a press would grab the icon.
    if (!dragging) {
        r.line->setCursor(NearIcon(row, x, y) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    const int width = r.line->width();
    // The pointer maps onto 0..max across width − 90 px, offset by 15 px and capped 75 px from the
    // right edge. On the 470 px output line, x = 205 gives a = 190, half of max; x = 400 caps at a
    // = 380, the maximum; x below 15 gives a negative position.
    const int a = std::min(x, width - 75) - 15;
    r.slider->SetPosition(int(std::int64_t(a) * r.slider->Max() / (width - 90))); // clamped to 0..max
    // Setting the position has already redrawn the line from the icon through SliderChange. The
    // line is then set to the pointer's own length, with no dashes when a is negative.
    r.line->setText(QString(std::max(a, 0) / kDashPitch, u'-'));
}

void LDelayWindow::LineMouseUp()
{
    // Also runs from LineMouseDown, whether or not a drag is in progress.
    drag_.End();
    dragging = 0;
}
