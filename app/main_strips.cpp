// The twelve channel strips of the main window: fader, gain text, polarity
// and mute keys, level meter and (outputs) limiter lamp; the copying of a
// strip edit onto the strips of its link group; and the main window's own
// refresh from the model.
#include "main_window.h"

#include "main_strip_parts.h"

#include "application.h"
#include "bitmap_button.h"
#include "edit.h"
#include "label.h"
#include "level_bar.h"
#include "strip_gain.h"
#include "strip_widgets.h"
#include "text8.h"
#include "text_table.h"
#include "theme.h"
#include "track_bar.h"
#include "window_lists.h"

#include <QScopedValueRollback>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPointer>

#include <string_view>

namespace {

// ---- Layout of the lower half (pixels of the body panel) ----------------------
//
// Strips sit on a 90-pixel pitch; their middles are where the block diagram
// points (see LightAndPoint): In A..D at 96 + 90 c, Out 1..8 at
// 471 + 90 (c - 4), from the window's left edge.
constexpr int kStripWidth = 80;
constexpr int kStripHeight = 400;
constexpr int kStripPitch = 90;
// Each left edge is the pointed-at middle minus half a strip: 96 - 80 / 2 = 56 for In A and 471 -
// 40 = 431 for Out 1.
constexpr int kFirstInputLeft = 56;
constexpr int kFirstOutputLeft = 431;
// The strips' top counted from the top of the window's client area, so
// that the gain box stands where the block diagram points; never over the
// diagram.
constexpr int kStripTopInWindow = 460;
// The strips must stay below this diagram row: place() never puts their top above 380 + 12 = 392.
constexpr int kLowestDiagramPixel = 380;
// This is the width of the strip backing panel and the least width place() gives the body. It
// covers the last strip, whose right edge is 431 + 90 × 7 + 80 = 1141.
constexpr int kBodyWidth = 1180;

// Inside one strip.
constexpr QRect kCaptionRect(0, 8, kStripWidth, 16);
constexpr QRect kPhaseRect(12, 30, 56, 26);
constexpr QRect kPhaseLabelRect(0, 57, kStripWidth, 14);
constexpr QRect kMuteRect(12, 79, 56, 26);
constexpr QRect kMuteLabelRect(0, 106, kStripWidth, 14);
constexpr QRect kGainBoxRect(4, 128, 72, 48);
constexpr QRect kGainCaptionRect(0, 0, 72, 16);
constexpr QRect kGainEditRect(0, 17, 72, 31);
constexpr int kFaderTop = 186;
// The fader runs from row 186 to 8 pixels short of the strip's bottom, so it is 400 - 186 - 8 =
// 206 pixels tall.
constexpr int kFaderHeight = kStripHeight - kFaderTop - 8;
constexpr QRect kFaderRect(2, kFaderTop, 34, kFaderHeight);
constexpr QRect kScaleRect(36, kFaderTop, 22, kFaderHeight);
// On outputs the limiter lamp takes the top 12 pixels of the meter column, and the meter starts 16
// pixels lower (row 202) with 190 pixels of height. Inputs have no lamp, so their meter gets the
// full 206.
constexpr QRect kLimitRect(56, kFaderTop, 22, 12);
constexpr QRect kOutputMeterRect(60, kFaderTop + 16, 14, kFaderHeight - 16);
constexpr QRect kInputMeterRect(60, kFaderTop, 14, kFaderHeight);

const QColor kInputBand(0x2a, 0xb7, 0xc4);
const QColor kOutputBand(0xe0, 0x9a, 0x3c);

// Inputs count from the first input left and outputs from the first output left, so the gap
// between In D and Out 1 is wider than the pitch. Channel 2 (In C) gives 56 + 180 = 236; channel 5
// (Out 2) gives 431 + 90 × 1 = 521.
int StripLeft(int channel)
{
    return channel < kInputCount ? kFirstInputLeft + kStripPitch * channel
                                 : kFirstOutputLeft + kStripPitch * (channel - kInputCount);
}

// Keeps the strips in place when the body moves (the bars above it may
// change their height).
class LStripPlacer : public QObject {
public:
    // The placer is parented to the body, so it is deleted with it; the event filter it installs
    // on the body is its only hook.
    LStripPlacer(QWidget* body, std::function<void()> place) : QObject(body), place_(std::move(place))
    {
        body->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Both Move and Show rerun the placing, because either can follow a change in the bars'
        // height. Returning false lets the body still handle the event itself.
        if (event->type() == QEvent::Move || event->type() == QEvent::Show)
            LGuard(place_);
        return false;
    }

private:
    std::function<void()> place_;
};

// Small captions of a strip: dim, or amber for an inverted polarity.
void StyleSmallLabel(QLabel* label, const QColor& color)
{
    // Sets a 10-pixel font and the window-text colour through the palette, so each call restyles
    // the label without touching its text.
    QFont f = label->font();
    f.setPixelSize(10);
    label->setFont(f);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void ShowPolarityState(QLabel* label, bool inverted)
{
    StyleSmallLabel(label, inverted ? LTheme::kMeterYellow : LTheme::kTextDim);
}

// Channel 0 gives "IN A", channel 3 "IN D", channel 4 "OUT 1" and channel 11 "OUT 8".
QString SideCaption(int channel)
{
    return channel < kInputCount ? QStringLiteral("IN ") + QChar(u'A' + channel)
                                 : QStringLiteral("OUT ") + QChar(u'1' + (channel - kInputCount));
}

} // namespace

// ---- Building -----------------------------------------------------------------------

void TfmMain::BuildStrips(QWidget* body)
{
    // strips_ must exist before the BuildStrip loop, which dereferences it and fills its
    // per-channel arrays.
    strips_ = std::make_shared<StripParts>();
    StripParts& s = *strips_;

    BuildBlockDiagram(body);

    // The strips' normal and lit pictures, kept in hidden holders.
    const QSize pictureSize(kStripWidth, kStripHeight);
    // Each holder is a hidden, named picture. BuildStrip copies a holder's picture onto every
    // strip, so the holders are made before that loop.
    auto holder = [&](const char* name, const QPixmap& picture) {
        auto* held = new LPicture(body);
        held->setObjectName(QString::fromLatin1(name));
        held->SetPicture(picture);
        held->hide();
        return held;
    };
    s.imGainInOrg = holder("imGainInOrg", StripPicture(pictureSize, kInputBand, false));
    s.imGainInLight = holder("imGainInLight", StripPicture(pictureSize, kInputBand, true));
    s.imGainOutOrg = holder("imGainOutOrg", StripPicture(pictureSize, kOutputBand, false));
    s.imGainOutLight = holder("imGainOutLight", StripPicture(pictureSize, kOutputBand, true));

    // The two groups of strips sit on their own panels.
    auto* back = new LDiagramCanvas(body);
    // The backing panel lets mouse events through to the strips. Its input frame starts at 48 and
    // is 90 × 3 + 80 + 16 = 366 wide; its output frame starts at 423 and is 90 × 7 + 80 + 16 = 726
    // wide. Each frame reaches 8 pixels past the strips on both sides.
    back->setObjectName(QStringLiteral("pnStrips"));
    back->setAttribute(Qt::WA_TransparentForMouseEvents);
    back->SetSectionFrames(QRect(kFirstInputLeft - 8, 0, kStripPitch * 3 + kStripWidth + 16, kStripHeight + 16),
                           QRect(kFirstOutputLeft - 8, 0, kStripPitch * 7 + kStripWidth + 16, kStripHeight + 16));
    for (int c = 0; c < kChannelCount; ++c)
        BuildStrip(body, c);

    // The strips' top follows the height of the bars above the body.
    auto place = [this, body, back] {
        // y0 is the body's top in window coordinates, so 460 - y0 puts the strips' top at window
        // row 460 whatever height the bars take. With bars 60 pixels high, top is 400. With bars
        // 80 pixels high, 460 - 80 = 380 is above 392, so 392 is used. Only y changes; x stays as
        // StripLeft set it.
        const int y0 = body->mapTo(this, QPoint(0, 0)).y();
        const int top = std::max(kLowestDiagramPixel + 12, kStripTopInWindow - y0);
        back->setGeometry(0, top - 8, kBodyWidth, kStripHeight + 16);
        for (LPicture* strip : strips_->picture)
            strip->move(strip->x(), top);
        body->setMinimumSize(kBodyWidth, top + kStripHeight + 14);
    };
    // Activating the layout first gives the body its laid-out position, so the first place() maps
    // from where the body really sits.
    if (layout())
        layout()->activate();
    place();
    // From here on, every Move or Show of the body places the strips again.
    new LStripPlacer(body, place);

    // tmLight fires once after 1000 ms. tmMatrixDraw is started now, so RedrawMatrix runs once,
    // 100 ms after building.
    tmLight = new LTimer(this, 1000, LTimer::Mode::OneShot);
    tmLight->setObjectName(QStringLiteral("tmLight"));
    tmLight->OnTimer = [this](LTimer*) { tmLightTimer(); };
    tmMatrixDraw = new LTimer(this, 100, LTimer::Mode::OneShot);
    tmMatrixDraw->setObjectName(QStringLiteral("tmMatrixDraw"));
    tmMatrixDraw->OnTimer = [this](LTimer*) { RedrawMatrix(); };
    tmMatrixDraw->Start();

    // The main window's part of every refresh from the model. The list
    // outlives windows that tests make and drop.
    QPointer<TfmMain> self(this);
    // The refresh callback holds only a guarded pointer. Once this window is destroyed the pointer
    // reads null and the callback does nothing.
    LWindowLists::Get().AddRefresh([self] {
        if (self)
            self->RefreshMainWindow();
    });
}

void TfmMain::BuildStrip(QWidget* parent, int c)
{
    StripParts& s = *strips_;
    // Every control is named base name plus this suffix and tagged with c. The shared handlers
    // read the channel back from the tag, and other code finds controls by the composed name.
    const QString suffix = ChannelCaption(c);
    const bool output = c >= kInputCount;
    auto named = [&](QObject* control, const char* base) {
        control->setObjectName(QString::fromLatin1(base) + suffix);
        LSetTag(control, c);
    };

    auto* strip = new LPicture(parent);
    named(strip, "imGain");
    // The strip is placed at the window-relative top first; place() in BuildStrips then moves it
    // to the body-relative top.
    strip->setGeometry(StripLeft(c), kStripTopInWindow, kStripWidth, kStripHeight);
    strip->SetPicture((output ? s.imGainOutOrg : s.imGainInOrg)->Picture());
    s.picture[std::size_t(c)] = strip;

    auto* caption = new QLabel(SideCaption(c), strip);
    caption->setObjectName(QStringLiteral("lbStrip") + suffix);
    caption->setGeometry(kCaptionRect);
    caption->setAlignment(Qt::AlignCenter);
    // The caption takes the strip's band colour lightened by 25 percent.
    caption->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; font-size: 11px; }")
                               .arg((output ? kOutputBand : kInputBand).lighter(125).name()));

    auto* phase = new LBitmapButton(QString(), strip);
    named(phase, "rzbPhase");
    phase->SetKind(LBitmapButton::Kind::Toggle);
    phase->SetImages(PolarityButtonImages(kPhaseRect.size()));
    phase->setGeometry(kPhaseRect);
    // All polarity keys share this handler, which tells them apart by their tag. The mute keys,
    // gain texts and faders below do the same.
    phase->OnClick = [this](LBitmapButton* b) { rzbPhaseInAClick(b); };
    s.phase[std::size_t(c)] = phase;

    auto* phaseLabel = new QLabel(QStringLiteral("Normal"), strip);
    named(phaseLabel, "lbShowPhase");
    phaseLabel->setGeometry(kPhaseLabelRect);
    phaseLabel->setAlignment(Qt::AlignCenter);
    ShowPolarityState(phaseLabel, false);
    s.phaseLabel[std::size_t(c)] = phaseLabel;

    auto* mute = new LBitmapButton(QString(), strip);
    named(mute, "rzbMute");
    mute->SetKind(LBitmapButton::Kind::Toggle);
    mute->SetImages(MuteButtonImages(kMuteRect.size()));
    mute->setGeometry(kMuteRect);
    mute->OnClick = [this](LBitmapButton* b) { rzbMuteInAClick(b); };
    s.mute[std::size_t(c)] = mute;

    auto* muteLabel = new QLabel(QStringLiteral("Mute"), strip);
    named(muteLabel, "lbShowMute");
    muteLabel->setGeometry(kMuteLabelRect);
    muteLabel->setAlignment(Qt::AlignCenter);
    StyleSmallLabel(muteLabel, LTheme::kTextDim);

    // The gain box: its caption and the gain text. A click anywhere on it
    // puts the caret into the gain text.
    auto* gainBox = new QFrame(strip);
    gainBox->setObjectName(QStringLiteral("pnGain") + suffix);
    gainBox->setGeometry(kGainBoxRect);
    auto* gainCaption = new QLabel(QStringLiteral("GAIN"), gainBox);
    named(gainCaption, "lbShowGain");
    gainCaption->setGeometry(kGainCaptionRect);
    gainCaption->setAlignment(Qt::AlignCenter);
    StyleSmallLabel(gainCaption, LTheme::kTextDim);
    auto* edit = new LEdit(QStringLiteral("+0.0"), gainBox);
    named(edit, "edGain");
    edit->setGeometry(kGainEditRect);
    edit->setAlignment(Qt::AlignCenter);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    mono.setBold(true);
    edit->setFont(mono);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: #0c0f12; color: %1; border: 1px solid #3a414a;"
                                       " border-radius: 4px; padding: 0px; selection-background-color: %2;"
                                       " selection-color: #0c0f12; }"
                                       "QLineEdit:focus { border: 1px solid %2; }")
                            .arg(QColor(0xbf, 0xf6, 0xfa).name(), LTheme::kAccent.name()));
    // Return is handled by edGainInAKeyDown, and leaving the text goes through edGainInAExit; both
    // end in GainEntry.
    edit->OnKeyDown = [this](LEdit* e, int& key, Qt::KeyboardModifiers) { edGainInAKeyDown(e, key); };
    edit->OnExit = [this](LEdit* e) { edGainInAExit(e); };
    gainBox->setFocusPolicy(Qt::ClickFocus);
    gainBox->setFocusProxy(edit);
    s.gainEdit[std::size_t(c)] = edit;

    auto* fader = new LTrackBar(Qt::Vertical, strip);
    named(fader, "isGain");
    fader->SetWriteRule(LTrackBarWriteRule::NotifyOnChange);
    // The model's gain is the fader position minus the fader minimum, and RefreshMainWindow adds
    // the minimum back, so the two must stay in step.
    fader->SetRange(kFaderMin, kFaderMax);
    fader->SetPosition(0);
    fader->SetPageSize(10);
    fader->SetFillColor(output ? kOutputBand : kInputBand);
    fader->setGeometry(kFaderRect);
    fader->OnChange = [this](LTrackBar* t) { isGainInAChange(t); };
    s.fader[std::size_t(c)] = fader;

    auto* scale = new LFaderScale(strip);
    scale->setGeometry(kScaleRect);

    auto* level = new LStripMeter(strip);
    named(level, "pbLevel");
    level->setGeometry(output ? kOutputMeterRect : kInputMeterRect);
    s.level[std::size_t(c)] = level;
    // Only output channels get a limiter lamp. For inputs, limit stays null, and the meter code
    // reaches it only for outputs.
    if (output) {
        auto* limit = new LLimitLamp(strip);
        named(limit, "pbLimit");
        limit->setGeometry(kLimitRect);
        s.limit[std::size_t(c)] = limit;
    }
}

// ---- Strip edits ----------------------------------------------------------------------

void TfmMain::isGainInAChange(QObject* sender)
{
    if (refreshing)
        return; // the refresh and the mirroring set faders without sending
    // The channel comes from the sender's tag. The handler stops here if the sender is not a track
    // bar, if the tag is not a channel, or if the strips are not built yet.
    const int c = LTag(sender);
    if (!qobject_cast<LTrackBar*>(sender) || !IsChannel(c) || !strips_)
        return;
    LTrackBar* fader = strips_->fader[std::size_t(c)];
    LEdit* edit = strips_->gainEdit[std::size_t(c)];
    if (!fader || !edit)
        return;
    // The text follows the fader. The model gets the position as an offset from the fader's
    // minimum, and then the link group is moved to the same position.
    const int position = fader->Position();
    edit->setText(StripGainText(position));
    if (unitControl)
        unitControl->SetGain(c, static_cast<std::uint16_t>(position - fader->Min()));
    MirrorGainToLinked(c, position);
}

void TfmMain::edGainInAKeyDown(QObject* sender, int& key)
{
    if (key != LVk::Return)
        return;
    GainEntry(sender, true);
    key = 0; // taken here
}

void TfmMain::edGainInAExit(QObject* sender) { GainEntry(sender, false); }

void TfmMain::GainEntry(QObject* sender, bool onEnter)
{
    auto* edit = qobject_cast<LEdit*>(sender);
    const int c = LTag(sender);
    if (!edit || !IsChannel(c) || !strips_)
        return;
    LTrackBar* fader = strips_->fader[std::size_t(c)];
    if (!fader)
        return;
    // The text is parsed and then cleared. An unparsable entry, or one equal to the fader, falls
    // through to rewriting the fader's current gain.
    const std::optional<int> position = ParseStripGain(edit->text());
    edit->clear();
    if (position && *position != fader->Position()) {
        fader->SetPosition(*position); // clamped; a real change sends and mirrors
        // The text is rewritten from the fader, so a clamped entry shows the gain actually set.
        edit->setText(StripGainText(fader->Position()));
        return;
    }
    // Refused or unchanged: the fader's gain again, caret at the end.
    edit->setText(StripGainText(fader->Position(), !onEnter));
    edit->SendEndKey();
}

void TfmMain::rzbPhaseInAClick(QObject* sender)
{
    const int c = LTag(sender);
    if (!qobject_cast<LBitmapButton*>(sender) || !IsChannel(c) || !strips_)
        return;
    QLabel* label = strips_->phaseLabel[std::size_t(c)];
    LBitmapButton* button = strips_->phase[std::size_t(c)];
    if (!label || !button)
        return;
    // Down() is read after the toggle, so it is the new state. Down means inverted: it is shown
    // with the SID_PHASE_ON text in amber and sent as polarity 1.
    const bool down = button->Down();
    label->setText(LookupText(down ? QStringLiteral("SID_PHASE_ON") : QStringLiteral("SID_PHASE_OFF")));
    ShowPolarityState(label, down);
    if (unitControl)
        unitControl->SetPolarity(c, down ? 1 : 0);
    MirrorPhaseToLinked(c, down);
}

void TfmMain::rzbMuteInAClick(QObject* sender)
{
    const int c = LTag(sender);
    if (!qobject_cast<LBitmapButton*>(sender) || !IsChannel(c) || !strips_)
        return;
    LBitmapButton* button = strips_->mute[std::size_t(c)];
    if (!button)
        return;
    // This works like the polarity key, but there is no caption to change: the mute caption reads
    // the same in both states.
    const bool down = button->Down();
    if (unitControl)
        unitControl->SetMute(c, down ? 1 : 0);
    MirrorMuteToLinked(c, down);
}

// ---- Mirroring onto the link group -------------------------------------------------------

namespace {

// Calls visit(k) for every channel k of the edited channel's link group, in
// channel order, the edited channel included.
template <class Visit>
void ForLinkGroup(const LUnitControl* model, int channel, Visit visit)
{
    if (!model || !IsChannel(channel))
        return;
    // Bit i of the link mask stands for the i-th channel of the edited channel's side. For channel
    // 6 (Out 3) with mask 0b101, first is 4 and the visits are 4 and 6; for an input, the same
    // mask visits 0 and 2.
    const int first = channel < kInputCount ? 0 : kInputCount;
    const int count = channel < kInputCount ? kInputCount : kOutputCount;
    const std::uint16_t mask = model->GetLinkGroupMask(channel);
    for (int i = 0; i < count; ++i)
        if (mask & (1u << i))
            visit(first + i);
}

} // namespace

void TfmMain::MirrorGainToLinked(int channel, int position)
{
    if (!strips_)
        return;
    // With refreshing set, isGainInAChange returns at once if the SetPosition calls below reach
    // it, so the linked faders move without each sending a gain. The rollback restores the old
    // value on return.
    const QScopedValueRollback quiet(refreshing, true);
    ForLinkGroup(unitControl, channel, [&](int k) {
        if (LEdit* edit = strips_->gainEdit[std::size_t(k)])
            edit->setText(StripGainText(position));
        if (LTrackBar* fader = strips_->fader[std::size_t(k)])
            fader->SetPosition(position);
    });
}

void TfmMain::MirrorMuteToLinked(int channel, bool down)
{
    if (!strips_)
        return;
    ForLinkGroup(unitControl, channel, [&](int k) {
        if (LBitmapButton* mute = strips_->mute[std::size_t(k)])
            mute->SetDown(down);
    });
}

void TfmMain::MirrorPhaseToLinked(int channel, bool down)
{
    if (!strips_)
        return;
    ForLinkGroup(unitControl, channel, [&](int k) {
        if (LBitmapButton* phase = strips_->phase[std::size_t(k)])
            phase->SetDown(down);
        if (QLabel* label = strips_->phaseLabel[std::size_t(k)]) {
            label->setText(LookupText(down ? QStringLiteral("SID_PHASE_ON") : QStringLiteral("SID_PHASE_OFF")));
            ShowPolarityState(label, down);
        }
    });
}

// ---- Refresh from the model -------------------------------------------------------------------

void TfmMain::RefreshMainWindow()
{
    // This needs both the model and the strips. refreshing stays true to the end, so the fader
    // moves made here send nothing.
    if (!unitControl || !strips_)
        return;
    const QScopedValueRollback quiet(refreshing, true);
    const StripParts& s = *strips_;

    lbPstNum->setText(LookupText(QStringLiteral("SID_PRESET")) + PresetNumberText(currentPreset));
    if (auto* presetName = LFindControl<QLabel>(this, QStringLiteral("lbPstName"))) {
        const auto& name = unitControl->GetPresetName();
        // The preset name is a fixed byte array. It is cut at its first NUL (find gives npos when
        // there is none, and substr then keeps all of it), decoded from 8-bit text, and shown as
        // plain text so no byte is read as markup.
        const std::string_view bytes(name.data(), name.size());
        presetName->setTextFormat(Qt::PlainText);
        presetName->setText(QString::fromStdU16String(FromText8(bytes.substr(0, bytes.find('\0')))));
    }

    for (int c = 0; c < kChannelCount; ++c) {
        const auto i = std::size_t(c);
        if (c >= kInputCount) {
            // Only output columns have routing keys. Bit j of the output's matrix mask drives
            // input j's key, so mask 0b0101 sets In A and In C down.
            const std::uint16_t mask = unitControl->GetMatrixMask(c);
            for (int j = 0; j < kInputCount; ++j)
                if (LBitmapButton* route = s.route[i][std::size_t(j)])
                    route->SetDown((mask >> j & 1) != 0);
        }
        LTrackBar* fader = s.fader[i];
        // This is the inverse of isGainInAChange: the model's gain plus the fader minimum is the
        // position. The gain text is then taken from the fader, so it matches a clamped position.
        fader->SetPosition(unitControl->GetGain(c) + fader->Min());
        s.mute[i]->SetDown(unitControl->GetMute(c));
        s.gainEdit[i]->setText(StripGainText(fader->Position()));
        s.phase[i]->SetDown(unitControl->GetPolarity(c));
        s.phaseLabel[i]->setText(
            LookupText(s.phase[i]->Down() ? QStringLiteral("SID_PHASE_ON") : QStringLiteral("SID_PHASE_OFF")));
        ShowPolarityState(s.phaseLabel[i], s.phase[i]->Down());
    }
    // After the strips come the channel names, the routing drawing and the signal source, all
    // still under refreshing.
    ShowChannelNames();
    RedrawMatrix();
    ShowSignalSource();
}
