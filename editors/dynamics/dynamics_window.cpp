/*
 * Builds and runs the controls shared by the gate and compressor windows from the kind's parameter
 * table. Each parameter gets a slider, an entry field and a caption. The threshold's slider is
 * shown in the threshold panel; every other slider is hidden behind an up-down and a unit label. A
 * slider move reaches SliderChange, which sends through the subclass's SetParam and marks the link
 * group through MarkLinked. The up-down handler moves the slider with busy set, so it sends the
 * value itself, and a field entry runs a dyn_entry rule and writes the slider, whose change
 * handler sends.
 */
#include "dynamics_window.h"

#include "dynamics_entry.h"
#include "edit.h"
#include "editor_look.h"
#include "editor_services.h"
#include "label.h"
#include "level_bar.h"
#include "theme.h"
#include "track_bar.h"
#include "unit_control.h"
#include "up_down.h"
#include "xy_plot.h"

#include <QFrame>
#include <QPainter>
#include <QScopedValueRollback>

namespace {

const QColor kMeterCyan(33, 207, 217);
const QColor kMeterUnlit(31, 37, 43);
const QColor kLimitOrange(255, 128, 0);

void Whiten(QWidget* w) { SetTextColour(w, LTheme::kText); }

QFrame* Panel(QWidget* parent, const QString& name, QRect at)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setGeometry(at);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

// Each meter is a vertical LLevelBar that shares the unlit colour; the callers set its lit
// colours.
LLevelBar* Meter(QWidget* parent, const QString& name, QRect at)
{
    auto* bar = new LLevelBar(Qt::Vertical, parent);
    bar->setObjectName(name);
    bar->setGeometry(at);
    bar->SetUnlitColor(kMeterUnlit);
    return bar;
}

} // namespace

LDynamicsWindow::LDynamicsWindow(TfmMainEditors& main, LDynamicsKind kind) : main_(main), kind_(std::move(kind))
{
    setObjectName(kind_.formName);
    setWindowTitle(kind_.formCaption);
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Build();
    // These are set after Build, so FormCreate's SeedCurve finds the plot that Build created.
    OnCreate = [this](LForm*) { FormCreate(); };
    OnShow = [this](LForm*) { FormShow(); };
    OnActivate = [this](LForm*) { FormActivate(); };
}

void LDynamicsWindow::Build()
{
    lbHeadProcessor = MakeEditorHeading(this, QStringLiteral("Digital audio processor"), QRect(45, 18, 240, 22));

    plot = new LXYPlot(this);
    plot->setObjectName(QStringLiteral("ip") + kind_.prefix);
    plot->setGeometry(45, 106, 360, 305);
    plot->SetXAxis(-100, 120, 20);
    plot->SetYAxis(-100, 120, 20);
    plot->SetGridVisible(true);
    plot->AddChannel({QColor(0, 109, 136), 2.0, false, false, 5.0});
    plot->AddChannel({QColor(0, 140, 175), 5.0, true, true, 5.0});
    lbInput = new LLabel(QStringLiteral("In"), this);
    lbInput->setObjectName(QStringLiteral("lb%1Input").arg(kind_.prefix));
    lbInput->setGeometry(205, 414, 40, 16);
    lbInput->setAlignment(Qt::AlignCenter);
    Whiten(lbInput);
    lbOutput = new LLabel(QStringLiteral("Out"), this);
    lbOutput->setObjectName(QStringLiteral("lb%1Output").arg(kind_.prefix));
    lbOutput->setGeometry(8, 250, 34, 16);
    Whiten(lbOutput);

    rzgParams = Panel(this, QStringLiteral("rzg") + kind_.prefix, QRect(411, 106, 200, 305));
    rzgThreshold = Panel(rzgParams, QStringLiteral("rzgThreshold"), QRect(122, 8, 70, 289));

    // controls_ is sized to the table, so one parameter index names both its LDynamicsParam and
    // its Controls.
    controls_.resize(kind_.params.size());
    for (std::size_t i = 0; i < kind_.params.size(); ++i) {
        const LDynamicsParam& p = kind_.params[i];
        Controls& c = controls_[i];
        const int param = int(i);
        const bool threshold = p.field == LDynamicsParam::Field::Threshold;
        // The threshold's slider, field and caption live in rzgThreshold; every other parameter's
        // controls live in rzgParams.
        QWidget* owner = threshold ? static_cast<QWidget*>(rzgThreshold) : rzgParams;
        c.slider = new LTrackBar(Qt::Vertical, owner);
        c.slider->setObjectName(QStringLiteral("is%1%2").arg(kind_.prefix, p.name));
        // With this write rule, a SetPosition from code also runs OnChange. That is how
        // FieldEntry's write reaches SliderChange and the main window.
        c.slider->SetWriteRule(LTrackBarWriteRule::NotifyOnWrite);
        c.slider->SetRange(p.min, p.max);
        c.slider->SetPosition(p.initial);
        c.slider->OnChange = [this, param](LTrackBar* s) { SliderChange(param, s); };
        c.edit = new LEdit(QString(), owner);
        c.edit->setObjectName(QStringLiteral("ed%1%2").arg(kind_.prefix, p.name));
        c.edit->SetNumbersOnly(p.numbersOnly);
        c.edit->setAlignment(Qt::AlignCenter);
        c.edit->OnKeyDown = [this, param](LEdit*, int& key, Qt::KeyboardModifiers) {
            if (key == LVk::Return)
                FieldEntry(param);
        };
        // Pressing Return and leaving the field both run FieldEntry; the rule decides whether
        // anything is written.
        c.edit->OnExit = [this, param](LEdit*) { FieldEntry(param); };
        c.caption = new LLabel(p.name, owner);
        c.caption->setObjectName(QStringLiteral("lb%1%2").arg(kind_.prefix, p.name));
        Whiten(c.caption);
        if (threshold) {
            c.edit->setGeometry(3, 6, 64, 20);
            c.edit->setFrame(false);
            c.slider->setGeometry(8, 32, 26, 228);
            c.slider->SetPageSize(6);
            c.slider->SetFillColor(LTheme::kAccent);
            c.caption->setGeometry(0, 264, 70, 18);
            c.caption->setAlignment(Qt::AlignCenter);
            // continue skips the up-down and the unit label, so the threshold's upDown and unit
            // stay nullptr.
            continue;
        }
        c.slider->hide();
        // Rows are 70 pixels apart. Row 2 puts the caption at 150, the field at 172 and the unit
        // label at 175.
        const int top = 10 + p.row * 70;
        c.caption->setGeometry(8, top, 108, 18);
        c.edit->setGeometry(8, top + 22, 52, 22);
        c.upDown = new LUpDown(rzgParams);
        c.upDown->setObjectName(QStringLiteral("ud%1%2").arg(kind_.prefix, p.name));
        c.upDown->setGeometry(61, top + 22, 16, 22);
        c.upDown->SetRange(-5000, 5000);
        c.upDown->OnChangingEx = [this, param](LUpDown*, bool& allow, int, LUpDownDirection d) {
            UpDownChangingEx(param, allow, d);
        };
        c.unit = new LLabel(p.unit, rzgParams);
        c.unit->setObjectName(QStringLiteral("lb%1%2Unit").arg(kind_.prefix, p.name));
        c.unit->setGeometry(81, top + 25, 36, 16);
        Whiten(c.unit);
    }

    // The meters beside the threshold slider (the undriven bar under the others).
    const int x = 44;
    if (kind_.limitBars) {
        pbLevelInA = Meter(rzgThreshold, QStringLiteral("pbLevelInA"), QRect(x + 10, 32, 7, 228));
        pbLevelInA->SetColors(kMeterCyan, Qt::yellow, Qt::red);
        pbLimit = Meter(rzgThreshold, QStringLiteral("pbLimit"), QRect(x, 32, 7, 15));
        pbLimit->SetColors(kLimitOrange, kLimitOrange, kLimitOrange);
    }
    // With the limit bars, pbLevel starts at 49 and is 211 high, which leaves 32..47 to the
    // 15-high pbLimit above it. Without them it spans 32..260, like the slider.
    const int meterTop = kind_.limitBars ? 49 : 32;
    pbLevel = Meter(rzgThreshold, QStringLiteral("pbLevel"), QRect(x, meterTop, 7, 260 - meterTop));
    pbLevel->SetColors(kMeterCyan, kind_.cyanMiddle ? kMeterCyan : QColor(Qt::yellow), Qt::red);
    pbLevel->SetBands(kind_.lowBand, kind_.middleBand);
}

void LDynamicsWindow::PaintBackground(QPainter& p, const QRect& area)
{
    PaintEditorBackground(p, area, QLine(45, 44, 285, 44));
}

// ---- Look-ups -------------------------------------------------------------------------

LTrackBar* LDynamicsWindow::Slider(int param) const
{
    // An index out of range, such as the -1 that ParamOf gives for a missing field, yields
    // nullptr; SliderPosition then reads 0.
    return param >= 0 && param < int(controls_.size()) ? controls_[std::size_t(param)].slider : nullptr;
}

LEdit* LDynamicsWindow::Edit(int param) const
{
    return param >= 0 && param < int(controls_.size()) ? controls_[std::size_t(param)].edit : nullptr;
}

LUpDown* LDynamicsWindow::UpDown(int param) const
{
    return param >= 0 && param < int(controls_.size()) ? controls_[std::size_t(param)].upDown : nullptr;
}

// Returns the first parameter with that field, in table order.
int LDynamicsWindow::ParamOf(LDynamicsParam::Field field) const
{
    for (std::size_t i = 0; i < kind_.params.size(); ++i)
        if (kind_.params[i].field == field)
            return int(i);
    return -1;
}

int LDynamicsWindow::SliderPosition(LDynamicsParam::Field field) const
{
    const LTrackBar* slider = Slider(ParamOf(field));
    return slider ? slider->Position() : 0;
}

int LDynamicsWindow::Offset(int param) const
{
    // Only time fields show position + 1, so position 0 shows "1".
    return kind_.params[std::size_t(param)].field == LDynamicsParam::Field::Time ? 1 : 0;
}

QString LDynamicsWindow::FieldText(int param, int position) const
{
    switch (kind_.params[std::size_t(param)].field) {
    case LDynamicsParam::Field::Threshold:
        return dyn_entry::ThresholdText(position);
    case LDynamicsParam::Field::Ratio:
        return dyn_entry::RatioText(position);
    case LDynamicsParam::Field::Time:
    case LDynamicsParam::Field::Knee:
        break;
    }
    // Time and knee fields fall through to here. With Offset, a knee at position 6 shows "6" and a
    // time at position 6 shows "7".
    return QString::number(position + Offset(param));
}

void LDynamicsWindow::PutPoints(int channelIndex, const std::vector<std::pair<double, double>>& points)
{
    // Removes every point the channel holds before the new ones are added.
    plot->DeletePoints(channelIndex, plot->PointCount(channelIndex));
    for (const auto& [x, y] : points)
        plot->AddXY(channelIndex, x, y);
}

// ---- Life cycle -------------------------------------------------------------------------

void LDynamicsWindow::FormCreate()
{
    SeedCurve();
    channel = kind_.channel;
}

void LDynamicsWindow::FormShow() { ChangeLanguage(); }

void LDynamicsWindow::FormActivate()
{
    // Stale marks only set needsRefresh. The reload happens on the next activation, which clears
    // the flag before reloading.
    if (!needsRefresh)
        return;
    needsRefresh = 0;
    RefreshFromModel(main_.Model());
}

void LDynamicsWindow::ChangeLanguage()
{
    // The title is the looked-up caption plus a fixed suffix such as " : InA". The captions follow
    // the table's text keys.
    setWindowTitle(main_.LookupText(kind_.captionKey) + kind_.captionSuffix);
    for (std::size_t i = 0; i < kind_.params.size(); ++i)
        controls_[i].caption->setText(main_.LookupText(kind_.params[i].textKey));
}

void LDynamicsWindow::RefreshFromModel(LUnitControl& model)
{
    // StoredValues comes from the subclass in table order. The loop stops at the shorter of the
    // table and the values.
    const std::vector<int> stored = StoredValues(model);
    for (std::size_t i = 0; i < kind_.params.size() && i < stored.size(); ++i) {
        const Controls& c = controls_[i];
        const int value = stored[i];
        switch (kind_.params[i].field) {
        case LDynamicsParam::Field::Threshold:
            // The threshold is stored counting from the slider's minimum: a stored value v puts
            // the slider at Min + v. The field then shows that position in dB.
            c.slider->SetPosition(value + c.slider->Min());
            c.edit->setText(dyn_entry::ThresholdText(c.slider->Position()));
            break;
        case LDynamicsParam::Field::Time:
            c.slider->SetPosition(value);
            c.edit->setText(dyn_entry::PaddedNumber(value + 1)); // the stored value, also beyond the range
            break;
        case LDynamicsParam::Field::Knee:
            c.slider->SetPosition(value);
            c.edit->setText(QString::number(c.slider->Position()));
            break;
        case LDynamicsParam::Field::Ratio:
            c.slider->SetPosition(value);
            c.edit->setText(dyn_entry::RatioText(value)); // limited to the table ("Limit" above it)
            break;
        }
    }
    DrawTransferCurve();
}

// ---- Handlers ---------------------------------------------------------------------------

void LDynamicsWindow::SliderChange(int param, LTrackBar* sender)
{
    // UpDownChangingEx sets busy while it moves the slider and then sends the value itself.
    // Without this return, that value would be sent a second time.
    if (busy || !sender)
        return;
    const LDynamicsParam& p = kind_.params[std::size_t(param)];
    const bool threshold = p.field == LDynamicsParam::Field::Threshold;
    if (threshold) {
        Edit(param)->setText(dyn_entry::ThresholdText(sender->Position()));
        // curveBeforeSend chooses whether the curve is drawn before SetParam or after MarkLinked.
        // Only the threshold redraws from here.
        if (kind_.curveBeforeSend)
            DrawTransferCurve();
    }
    SetParam(p.number, sender->Position());
    MarkLinked();
    if (threshold && !kind_.curveBeforeSend)
        DrawTransferCurve();
}

void LDynamicsWindow::UpDownChangingEx(int param, bool& allowChange, LUpDownDirection direction)
{
    if (busy)
        return;
    // The up-down keeps the slider's position (set below), far inside its
    // own range, so that its arrows never stop at a bound of their own.
    allowChange = false;
    // The rollback restores busy on every exit, including when a call below throws.
    const QScopedValueRollback<int> own(busy, 1);
    const Controls& c = controls_[std::size_t(param)];
    const LDynamicsParam& p = kind_.params[std::size_t(param)];
    const int position = c.slider->Position();
    // At the slider's bounds the position stays the same. Even so, the field is rewritten and the
    // value is sent again.
    if (direction == LUpDownDirection::Up && position < c.slider->Max())
        c.slider->SetPosition(position + 1);
    else if (direction == LUpDownDirection::Down && position > c.slider->Min())
        c.slider->SetPosition(position - 1);
    c.upDown->SetPosition(c.slider->Position());
    c.edit->setText(FieldText(param, c.slider->Position()));
    SetParam(p.number, c.slider->Position());
    MarkLinked();
    // Only knee and ratio redraw the curve from this handler; the threshold has no up-down.
    if (p.field == LDynamicsParam::Field::Knee || p.field == LDynamicsParam::Field::Ratio)
        DrawTransferCurve();
}

void LDynamicsWindow::FieldEntry(int param)
{
    const Controls& c = controls_[std::size_t(param)];
    const LDynamicsParam& p = kind_.params[std::size_t(param)];
    LTrackBar* slider = c.slider;
    // Clearing first and then sending the End key leaves the caret after the shown value.
    const auto showValue = [&] {
        c.edit->clear();
        c.edit->setText(FieldText(param, slider->Position()));
        c.edit->SendEndKey();
    };
    // A failing conversion throws out of here, past the curve, once the
    // field shows the value again.
    const dyn_entry::Outcome outcome = dyn_entry::ShowingValueOnFailure(
        [&] {
            // Threshold and ratio have their own rules. Time and knee share TimeEntry, the knee
            // with offset 0.
            switch (p.field) {
            case LDynamicsParam::Field::Threshold:
                return dyn_entry::ThresholdEntry(c.edit->text(), slider->Position());
            case LDynamicsParam::Field::Ratio:
                return dyn_entry::RatioEntry(c.edit->text(), slider->Max());
            case LDynamicsParam::Field::Time:
            case LDynamicsParam::Field::Knee:
                break;
            }
            return dyn_entry::TimeEntry(c.edit->text(), slider->Min(), slider->Max(), slider->Position(),
                                        Offset(param));
        },
        showValue);
    if (outcome.write) {
        c.edit->clear();
        slider->SetPosition(outcome.position); // its change handler sends
        // The text comes from the position the slider kept, so a value that the slider limits
        // further than the rule does shows as limited. For example, +20 dB on a threshold slider
        // whose max is lower shows the max.
        c.edit->setText(FieldText(param, slider->Position()));
    } else {
        showValue();
    }
    // Knee and ratio redraw here whether or not anything was written; a threshold write redraws
    // through SliderChange.
    if (p.field == LDynamicsParam::Field::Knee || p.field == LDynamicsParam::Field::Ratio)
        DrawTransferCurve();
}
