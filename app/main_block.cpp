// The block diagram of the main window (upper half): one row of blocks per
// input and per output, the routing matrix between them, the channel names
// and the test-signal display; the blocks open the editor windows or draw
// the eye to a strip. Also the menu items and buttons that open dialogs.
#include "main_window.h"

#include "main_strip_parts.h"

#include "application.h"
#include "bitmap_button.h"
#include "channel_name_dialogs.h"
#include "label.h"
#include "ranges.h"
#include "strip_gain.h"
#include "strip_widgets.h"
#include "text8.h"
#include "theme.h"
#include "window_lists.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>

#include <string_view>

namespace {

// ---- Layout of the upper half (pixels of the body panel) ----------------------
constexpr int kOutputRowTop = 56;
// Output rows are 40 pixels apart and 28 high, the first starting at 56.
constexpr int kOutputRowPitch = 40;
constexpr int kOutputRowHeight = 28;
constexpr int kInputBlockHeight = 30;
constexpr int kNameWidth = 74;

constexpr int kInputNameLeft = 20;
constexpr int kInputBlockLeft = 104;
constexpr int kInputBlockWidth = 48;
// Input blocks are 48 wide on a 60-pixel pitch: six from x 104 end at 104 + 5 × 60 + 48 = 452,
// inside the input section, whose right edge is 463.
constexpr int kInputBlockPitch = 60;

// The matrix frame runs from x 476 to 655; route keys start at 484 and step 42, so four 38-wide
// keys end at 484 + 3 × 42 + 38 = 648.
constexpr QRect kMatrixFrame(476, 12, 180, 360);
constexpr int kRouteLeft = 484;
constexpr int kRouteWidth = 38;
constexpr int kRoutePitch = 42;

// Seven output blocks from 684 on a 58-pixel pitch end at 684 + 6 × 58 + 50 = 1082, before the
// output name at 1092.
constexpr int kOutputBlockLeft = 684;
constexpr int kOutputBlockWidth = 50;
constexpr int kOutputBlockPitch = 58;
constexpr int kOutputNameLeft = 1092;

constexpr QRect kInputSection(8, 8, 456, 368);
constexpr QRect kOutputSection(668, 8, 504, 368);

// Where the light-and-point click lands: the middle of the channel's strip,
// counted from the window frame's top-left corner.
constexpr int kPointY = 625;
// Inputs are 90 pixels apart from x 100 and outputs from 475: input 2 gives 280, output channel 4
// (the first) gives 475.
int PointX(int channel)
{
    return channel < kInputCount ? 100 + 90 * channel : 475 + 90 * (channel - kInputCount);
}

// Channel 4, the first output, gives 56; channel 11 gives 56 + 7 × 40 = 336.
int OutputRowY(int channel) { return kOutputRowTop + kOutputRowPitch * (channel - kInputCount); }

// An input row's middle lies between the rows of two outputs.
int InputRowMiddle(int channel)
{
    // Input c sits halfway between the middles of output rows 2c and 2c+1: input 0 is at 56 + 14 +
    // 20 = 90, between 70 and 110; input 1 at 170.
    return kOutputRowTop + kOutputRowHeight / 2 + kOutputRowPitch / 2 + 2 * kOutputRowPitch * channel;
}

// The kinds of blocks, told apart by the colour of their top edge.
enum class BlockKind { Level, Filter, Dynamics };

// The returned name picks the stylesheet rule through the block property; Level is also the result
// for any value outside the three.
const char* KindName(BlockKind kind)
{
    switch (kind) {
    case BlockKind::Filter: return "filter";
    case BlockKind::Dynamics: return "dynamics";
    case BlockKind::Level: break;
    }
    return "level";
}

// One stylesheet for the whole canvas: %1 is the text colour, %2 and %3 the normal and hover
// faces, %4 the accent, %5 the dimmed text; the top-border colour tells the kinds apart.
QString DiagramStyle()
{
    const QString face = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a424c, stop:1 #2b3139)");
    const QString hot = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #46505b, stop:1 #333a43)");
    return QStringLiteral(
               "QLabel[block] { color: %1; background: %2; border: 1px solid #15181c; border-radius: 4px;"
               " font-size: 10px; font-weight: bold; }"
               "QLabel[block]:hover { background: %3; border: 1px solid %4; }"
               "QLabel[block=\"level\"] { border-top: 2px solid #8c96a3; }"
               "QLabel[block=\"filter\"] { border-top: 2px solid #4f8fe0; }"
               "QLabel[block=\"dynamics\"] { border-top: 2px solid #e0a13c; }"
               "QLabel[block=\"name\"] { color: %4; background: #0f1216; border: 1px solid #3a414a;"
               " font-size: 11px; padding: 0px 4px; }"
               "QLabel[block=\"name\"]:hover { border: 1px solid %4; }"
               "QLabel#lbMatrix { color: %5; font-size: 11px; font-weight: bold; letter-spacing: 2px; }"
               "QLabel#lbInSource { color: %1; font-size: 11px; font-weight: bold; }")
        .arg(LTheme::kText.name(), face, hot, LTheme::kAccent.name(), LTheme::kTextDim.name());
}

} // namespace

void TfmMain::BuildBlockDiagram(QWidget* body)
{
    // strips_ is dereferenced without a check, so it must exist before the diagram is built.
    StripParts& s = *strips_;
    auto* canvas = new LDiagramCanvas(body);
    canvas->setObjectName(QStringLiteral("pnDiagram"));
    // The canvas reaches 4 pixels past the input section's bottom edge at 375, so it is 379 high.
    canvas->setGeometry(0, 0, 1180, kInputSection.bottom() + 4);
    canvas->setStyleSheet(DiagramStyle());
    // The frames go to the canvas, which also receives each row added below.
    canvas->SetMatrixFrame(kMatrixFrame);
    canvas->SetSectionFrames(kInputSection, kOutputSection);
    s.canvas = canvas;

    // Every block and name label shows a pointing cursor while the mouse is over it and drops it
    // on leaving.
    auto hover = [this](LLabel* label) {
        label->OnMouseMove = [this](LLabel* l, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            lbMatrixGainInAMouseMove(l);
        };
        label->OnMouseLeave = [this](LLabel* l) { lbMatrixGainInAMouseLeave(l); };
    };
    using Handler = void (TfmMain::*)(QObject*);
    // One block: named base plus the channel caption, its Tag set to the channel, styled by its
    // kind, and sending its clicks to the given member handler.
    auto block = [&](int c, const char* base, BlockKind kind, Handler handler, const QRect& where) {
        auto* label = new LLabel(QString(), canvas);
        label->setObjectName(QString::fromLatin1(base) + ChannelCaption(c));
        LSetTag(label, c);
        label->setProperty("block", QString::fromLatin1(KindName(kind)));
        label->setAlignment(Qt::AlignCenter);
        // Plain text, so a caption is never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(where);
        label->OnClick = [this, handler](LLabel* l) { (this->*handler)(l); };
        hover(label);
        return label;
    };
    auto nameLabel = [&](int c, const QRect& where) {
        auto* label = new LLabel(QString(), canvas);
        label->setObjectName(QStringLiteral("lbMatrixChName") + ChannelCaption(c));
        LSetTag(label, c);
        label->setProperty("block", QStringLiteral("name"));
        label->setTextFormat(Qt::PlainText); // names come from the processor and from files
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(where);
        label->OnClick = [this](LLabel* l) { lbMatrixChNameInAClick(l); };
        hover(label);
        // Each name label is also kept per channel for ShowChannelNames and SetChannelName.
        s.nameLabel[std::size_t(c)] = label;
        return label;
    };

    // Inputs: name, GAIN, GATE, HP, LP, PEQ, PHASE, then into the matrix.
    struct InputBlock {
        const char* base;
        BlockKind kind;
        Handler handler;
    };
    // GAIN and DELAY light up the strip, the second block opens the gate editor, and HP/LP, PEQ
    // and PHASE open the PEQ editor.
    static const InputBlock kInputBlocks[] = {
        {"lbMatrixGain", BlockKind::Level, &TfmMain::lbMatrixGainInAClick},
        {"lbMatrixMute", BlockKind::Dynamics, &TfmMain::lbMatrixMuteInAClick},
        {"lbMatrixHpLp", BlockKind::Filter, &TfmMain::lbMatrixPeqOut1Click},
        {"lbMatrixPeq", BlockKind::Filter, &TfmMain::lbMatrixPeqOut1Click},
        {"lbMatrixPhase", BlockKind::Filter, &TfmMain::lbMatrixPeqOut1Click},
        {"lbMatrixDelay", BlockKind::Level, &TfmMain::lbMatrixGainInAClick},
    };
    for (int c = 0; c < kInputCount; ++c) {
        // Blocks are centred on the row's middle: input 0's top is 90 − 15 = 75.
        const int top = InputRowMiddle(c) - kInputBlockHeight / 2;
        LDiagramCanvas::Row row;
        // The name comes first in the row, then the six blocks from left to right.
        row.blocks.emplace_back(nameLabel(c, QRect(kInputNameLeft, top, kNameWidth, kInputBlockHeight)));
        int left = kInputBlockLeft;
        for (const InputBlock& b : kInputBlocks) {
            row.blocks.emplace_back(
                block(c, b.base, b.kind, b.handler, QRect(left, top, kInputBlockWidth, kInputBlockHeight)));
            left += kInputBlockPitch;
        }
        // The input rows end at the matrix frame's left edge.
        row.endX = kMatrixFrame.left();
        // An input row is live when any output's mask holds the input's bit, input c being bit c:
        // output masks of 0b0101 make inputs 0 and 2 live.
        row.IsLive = [this, c] {
            // Before there is a model, no row is live.
            if (!unitControl)
                return false;
            for (int o = kInputCount; o < kChannelCount; ++o)
                if (unitControl->GetMatrixMask(o) >> c & 1)
                    return true;
            return false;
        };
        canvas->AddRow(std::move(row));
    }

    // The routing matrix: per output, one key per input.
    auto* title = new LLabel(QString(), canvas);
    title->setObjectName(QStringLiteral("lbMatrix"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(kMatrixFrame.left(), kMatrixFrame.top() + 10, kMatrixFrame.width(), 20);
    title->OnClick = [this](LLabel* l) { pbMatrixClick(l); };

    using RouteHandler = void (TfmMain::*)(QObject*);
    // One handler per output in order, so channel c uses entry c − 4; each handler fixes the
    // output channel it passes to RoutingClick.
    static constexpr RouteHandler kRouteHandlers[kOutputCount] = {
        &TfmMain::rzbMatrixSelInAOut1Click, &TfmMain::rzbMatrixSelInAOut2Click, &TfmMain::rzbMatrixSelInAOut3Click,
        &TfmMain::rzbMatrixSelInAOut4Click, &TfmMain::rzbMatrixSelInAOut5Click, &TfmMain::rzbMatrixSelInAOut6Click,
        &TfmMain::rzbMatrixSelInAOut7Click, &TfmMain::rzbMatrixSelInAOut8Click};
    for (int c = kInputCount; c < kChannelCount; ++c) {
        auto* panel = new QWidget(canvas);
        panel->setObjectName(QStringLiteral("pnMatrixSel") + ChannelCaption(c));
        // Wide enough for four keys: 3 × 42 + 38 = 164 pixels.
        panel->setGeometry(kRouteLeft, OutputRowY(c), kRoutePitch * 3 + kRouteWidth, kOutputRowHeight);
        for (int j = 0; j < kInputCount; ++j) {
            // InA..InD for inputs 0..3; the Tag below is the input index that RoutingClick reads.
            const QString input = QStringLiteral("In") + QChar(u'A' + j);
            auto* key = new LBitmapButton(input, panel);
            key->setObjectName(QStringLiteral("rzbMatrixSel") + input + ChannelCaption(c));
            LSetTag(key, j);
            // Toggle keys: a key's down state is what RoutingClick writes into the routing when it
            // is clicked.
            key->SetKind(LBitmapButton::Kind::Toggle);
            key->setGeometry(kRoutePitch * j, 2, kRouteWidth, kOutputRowHeight - 4);
            QFont f = key->font();
            f.setPixelSize(10);
            f.setBold(true);
            key->setFont(f);
            const RouteHandler handler = kRouteHandlers[c - kInputCount];
            key->OnClick = [this, handler](LBitmapButton* b) { (this->*handler)(b); };
            s.route[std::size_t(c)][std::size_t(j)] = key;
        }
    }

    // Outputs: from the matrix through XOVER, PEQ, GAIN, COMP, PHASE, DELAY,
    // MUTE to the name.
    struct OutputBlock {
        const char* base;
        BlockKind kind;
        Handler handler;
    };
    static const OutputBlock kOutputBlocks[] = {
        {"lbMatrixXover", BlockKind::Filter, &TfmMain::lbMatrixPeqOut1Click},
        {"lbMatrixPeq", BlockKind::Filter, &TfmMain::lbMatrixPeqOut1Click},
        {"lbMatrixGain", BlockKind::Level, &TfmMain::lbMatrixGainOut1Click},
        {"lbMatrixComp", BlockKind::Dynamics, &TfmMain::lbMatrixCompOut1Click},
        {"lbMatrixPhase", BlockKind::Level, &TfmMain::lbMatrixGainOut1Click},
        {"lbMatrixDelay", BlockKind::Level, &TfmMain::lbMatrixDelayOut1Click},
        {"lbMatrixMute", BlockKind::Level, &TfmMain::lbMatrixGainOut1Click},
    };
    for (int c = kInputCount; c < kChannelCount; ++c) {
        const int top = OutputRowY(c);
        LDiagramCanvas::Row row;
        // Output rows start just past the matrix frame's right edge.
        row.startX = kMatrixFrame.right() + 1;
        int left = kOutputBlockLeft;
        for (const OutputBlock& b : kOutputBlocks) {
            row.blocks.emplace_back(
                block(c, b.base, b.kind, b.handler, QRect(left, top, kOutputBlockWidth, kOutputRowHeight)));
            left += kOutputBlockPitch;
        }
        // The name ends the output row.
        row.blocks.emplace_back(nameLabel(c, QRect(kOutputNameLeft, top, kNameWidth, kOutputRowHeight)));
        // Bits of the routing past the inputs route nothing.
        row.IsLive = [this, c] { return unitControl && (unitControl->GetMatrixMask(c) & kInputBits) != 0; };
        canvas->AddRow(std::move(row));
    }

    // The test signal, above the inputs: hidden while the inputs play.
    auto* lamp = new LSignalLamp(canvas);
    lamp->setObjectName(QStringLiteral("ledInSource"));
    // The lamp and label sit above the input blocks; ShowSignalSource shows them for every source
    // but the analog inputs.
    lamp->setGeometry(kInputBlockLeft, 19, 12, 12);
    lamp->hide();
    s.ledInSource = lamp;
    auto* source = new QLabel(canvas);
    source->setObjectName(QStringLiteral("lbInSource"));
    source->setGeometry(kInputBlockLeft + 20, 15, 220, 20);
    source->hide();
    s.lbInSource = source;

    // Buttons of the link and copy dialogs.
    auto makeButton = [&](const char* name, int left, void (TfmMain::*handler)()) {
        auto* button = new LBitmapButton(QString(), canvas);
        button->setObjectName(QString::fromLatin1(name));
        button->SetKind(LBitmapButton::Kind::Push);
        button->setGeometry(left, 15, 76, 26);
        button->OnClick = [this, handler](LBitmapButton*) { (this->*handler)(); };
        return button;
    };
    // Both buttons sit at the output section's right end, 168 and 86 pixels in from its edge at
    // 1171: 76 wide each with 6 pixels between them.
    rzbLink = makeButton("rzbLink", kOutputSection.right() - 168, &TfmMain::rzbLinkClick);
    rzbCopy = makeButton("rzbCopy", kOutputSection.right() - 86, &TfmMain::rzbCopyClick);

    // Menu items of the same dialogs.
    const std::pair<const char*, void (TfmMain::*)()> kMenuItems[] = {{"TestTone", &TfmMain::TestToneClick},
                                                                     {"ChNameList", &TfmMain::ChNameListClick},
                                                                     {"Link", &TfmMain::LinkClick},
                                                                     {"Copy", &TfmMain::CopyClick}};
    // An item the window does not have is skipped; each one found runs its handler inside LGuard.
    for (const auto& [name, handler] : kMenuItems)
        if (auto* item = LFindControl<QAction>(this, QString::fromLatin1(name)))
            connect(item, &QAction::triggered, this, [this, h = handler] { LGuard([&] { (this->*h)(); }); });
}

// ---- Blocks that show an editor window ------------------------------------------------

void TfmMain::lbMatrixPeqOut1Click(QObject* sender)
{
    // Each of these handlers checks that the sender is a label and that its Tag is in the
    // handler's range before opening anything.
    const int c = LTag(sender);
    // Every channel IsChannel accepts, input or output, opens its PEQ editor.
    if (qobject_cast<LLabel*>(sender) && IsChannel(c))
        LWindowLists::Get().Open(LWindowLists::Role::PeqEditor, c);
}

void TfmMain::lbMatrixCompOut1Click(QObject* sender)
{
    const int c = LTag(sender);
    // Outputs only, channels 4..11.
    if (qobject_cast<LLabel*>(sender) && c >= kInputCount && c < kChannelCount)
        LWindowLists::Get().Open(LWindowLists::Role::CompEditor, c);
}

void TfmMain::lbMatrixMuteInAClick(QObject* sender)
{
    const int c = LTag(sender);
    // Inputs only, channels 0..3.
    if (qobject_cast<LLabel*>(sender) && c >= 0 && c < kInputCount)
        LWindowLists::Get().Open(LWindowLists::Role::GateEditor, c);
}

void TfmMain::lbMatrixDelayOut1Click(QObject* sender)
{
    const int c = LTag(sender);
    if (qobject_cast<LLabel*>(sender) && c >= kInputCount && c < kChannelCount)
        LWindowLists::Get().Open(LWindowLists::Role::OutputDelay); // one window for all outputs
}

void TfmMain::lbMatrixChNameInAClick(QObject* sender)
{
    auto* label = qobject_cast<LLabel*>(sender);
    const int c = LTag(sender);
    // The label's current text is handed on as the name to edit.
    if (label && IsChannel(c))
        LWindowLists::Get().EditChannelName(c, label->text());
}

// The matrix title does nothing when clicked.
void TfmMain::pbMatrixClick(QObject*) {}

void TfmMain::lbMatrixGainInAMouseMove(QObject* sender)
{
    if (auto* label = qobject_cast<QWidget*>(sender))
        label->setCursor(Qt::PointingHandCursor);
}

void TfmMain::lbMatrixGainInAMouseLeave(QObject* sender)
{
    if (auto* label = qobject_cast<QWidget*>(sender))
        label->unsetCursor();
}

// ---- Light and point ---------------------------------------------------------------------

void TfmMain::lbMatrixGainInAClick(QObject* sender) { LightAndPoint(sender, false); }

void TfmMain::lbMatrixGainOut1Click(QObject* sender) { LightAndPoint(sender, true); }

void TfmMain::LightAndPoint(QObject* sender, bool output)
{
    const int c = LTag(sender);
    // Only a label is accepted, and only once the strips exist.
    if (!qobject_cast<LLabel*>(sender) || !strips_)
        return;
    // Inputs accept 0..3 and outputs 4..11; anything else returns before any state changes.
    if (output ? (c < kInputCount || c >= kChannelCount) : (c < 0 || c >= kInputCount))
        return;
    tmLight->Start(); // a running timer is not restarted
    // Kept so that the timer knows which strip gets its normal picture back.
    highlightChannel = c;
    LPicture* strip = strips_->picture[std::size_t(c)];
    if (!strip)
        return;
    // The strip gets its lit picture, one for inputs and one for outputs.
    strip->SetPicture((output ? strips_->imGainOutLight : strips_->imGainInLight)->Picture());
    // Then a synthetic click at the strip's middle: output channel 5 lands at (565, 625).
    ClickAt(PointX(c), kPointY);
}

void TfmMain::tmLightTimer()
{
    // Stopped first, so the timer fires only once per light.
    tmLight->Stop();
    const int c = highlightChannel;
    if (!strips_ || !IsChannel(c))
        return;
    if (LPicture* strip = strips_->picture[std::size_t(c)])
        strip->SetPicture((c < kInputCount ? strips_->imGainInOrg : strips_->imGainOutOrg)->Picture());
}

void TfmMain::ClickAt(int x, int y)
{
    // From the frame's corner to the client area.
    const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
    QPoint at = QPoint(x, y) - frameOffset;
    // In a window that scrolls (a screen smaller than it): the point of the
    // content as laid out, under the menu bar, brought into view.
    QWidget* surface = this;
    if (QScrollArea* box = ScrollArea()) {
        surface = box->widget();
        // The client point less the scroll area's position gives a point on the scrolled content.
        at -= box->geometry().topLeft();
        box->ensureVisible(at.x(), at.y(), 0, 0);
    }
    // Held as a QPointer: focus changes and the events below may delete the target, so it is
    // checked after each step.
    QPointer<QWidget> target = surface->childAt(at);
    if (!target)
        return;
    // The focus goes where a real click would give it: to the control or
    // the nearest of its parents that takes the focus by clicks.
    for (QWidget* w = target; w && w != surface; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
    }
    if (!target)
        return;
    // The press and release share the same local and global points; the release has no buttons
    // held.
    const QPointF local = target->mapFrom(surface, at);
    const QPointF global = surface->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    if (!target)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// ---- Routing -------------------------------------------------------------------------------

void TfmMain::RoutingClick(int channel, QObject* sender)
{
    auto* key = qobject_cast<LBitmapButton*>(sender);
    const int input = LTag(sender);
    if (!key || input < 0 || input >= kInputCount || !unitControl)
        return;
    // The key's down state is written into this output's mask at the input's position, then stored
    // in the model.
    const std::uint16_t mask = WithBit(unitControl->GetMatrixMask(channel), input, key->Down());
    unitControl->SetMatrixMask(channel, mask);
    RedrawMatrix();
}

// Outputs 1..8 are channels 4..11.
void TfmMain::rzbMatrixSelInAOut1Click(QObject* sender) { RoutingClick(4, sender); }
void TfmMain::rzbMatrixSelInAOut2Click(QObject* sender) { RoutingClick(5, sender); }
void TfmMain::rzbMatrixSelInAOut3Click(QObject* sender) { RoutingClick(6, sender); }
void TfmMain::rzbMatrixSelInAOut4Click(QObject* sender) { RoutingClick(7, sender); }
void TfmMain::rzbMatrixSelInAOut5Click(QObject* sender) { RoutingClick(8, sender); }
void TfmMain::rzbMatrixSelInAOut6Click(QObject* sender) { RoutingClick(9, sender); }
void TfmMain::rzbMatrixSelInAOut7Click(QObject* sender) { RoutingClick(10, sender); }
void TfmMain::rzbMatrixSelInAOut8Click(QObject* sender) { RoutingClick(11, sender); }

void TfmMain::RedrawMatrix()
{
    // The keys show the routing themselves; the signal lines follow it.
    if (strips_ && strips_->canvas)
        strips_->canvas->update();
}

// ---- Test signal and channel names ------------------------------------------------------------

void TfmMain::ShowSignalSource()
{
    if (!unitControl || !strips_)
        return;
    QString text;
    // Work modes 0..3 are the test dialog's sources; any other value leaves the display as it is.
    switch (unitControl->GetWorkMode()) {
    case 0: text = QStringLiteral("Analog Input"); break;
    case 1: text = QStringLiteral("Pink Noise"); break;
    case 2: text = QStringLiteral("While Noise"); break;
    case 3: {
        // An index beyond the list (from a file or the processor) shows
        // no frequency.
        const QString frequency = SineFrequencyText(unitControl->GetSineFreq());
        text = frequency.isEmpty() ? QStringLiteral("Sine") : QStringLiteral("Sine ") + frequency;
        break;
    }
    default: return;
    }
    // Shown for noise and the sine wave only; with the analog inputs the lamp and label are
    // hidden.
    const bool shown = unitControl->GetWorkMode() != 0;
    strips_->lbInSource->setText(text);
    strips_->lbInSource->setVisible(shown);
    strips_->ledInSource->setVisible(shown);
}

void TfmMain::ShowChannelNames()
{
    if (!unitControl || !strips_)
        return;
    // Stops at the first channel without a label, leaving the later names as they were.
    for (int c = 0; c < kChannelCount; ++c) {
        LLabel* label = strips_->nameLabel[std::size_t(c)];
        if (!label)
            return;
        label->setText(TextOfChannelName(unitControl->GetChannelName(c)));
    }
}

void TfmMain::SetChannelName(int channel, const LUnitControl::ChannelName& name)
{
    // Nothing changes unless the channel, the strips, the model and the label all exist; the label
    // is set before the model.
    if (!IsChannel(channel) || !strips_ || !unitControl)
        return;
    LLabel* label = strips_->nameLabel[std::size_t(channel)];
    if (!label)
        return;
    label->setText(TextOfChannelName(name));
    unitControl->SetChannelName(channel, name);
}

const LUnitControl::ChannelName& TfmMain::GetChannelName(int channel) const
{
    // No checks here: the model must exist and the channel must be one it holds.
    return unitControl->GetChannelName(channel);
}

// ---- Menu items and buttons that open dialogs ------------------------------------------------

void TfmMain::TestToneClick() { LWindowLists::Get().Open(LWindowLists::Role::TestSignal); }

void TfmMain::ChNameListClick() { LWindowLists::Get().Open(LWindowLists::Role::ChannelNameList); }

void TfmMain::LinkClick() { LWindowLists::Get().Open(LWindowLists::Role::LinkSelection); }

void TfmMain::CopyClick() { LWindowLists::Get().Open(LWindowLists::Role::ChannelCopy); }

// The buttons do just what the Link and Copy menu items do.
void TfmMain::rzbLinkClick() { LinkClick(); }

void TfmMain::rzbCopyClick() { CopyClick(); }
