/*
 * The parametric EQ and crossover window of one channel. Its controls, plot and first reload are
 * built lazily by the deferred build. The hidden band store peqPeq holds each band's frequency,
 * gain, Q, type and bypass. Edits from typed fields, up-downs, combos, buttons, keys and marker
 * drags change that store, and its change event writes the band to the model and marks the link
 * group. Crossover edits go straight to the model's high- and low-pass setters. Redraws after an
 * edit are deferred through two one-shot timers from a snapshot of the values. The busy flag stops
 * writes and re-entry during reloads and steps; reloading_ holds back drawing until a reload ends.
 */
#include "eq_window.h"

#include "band_table_members.h"
#include "band_text_rules.h"
#include "bitmap_button.h"
#include "combo_box.h"
#include "control.h"
#include "conversions.h"
#include "edit.h"
#include "editor_look.h"
#include "editor_services.h"
#include "eq_graph_look.h"
#include "eq_text_rules.h"
#include "filter_tables.h"
#include "label.h"
#include "plot.h"
#include "radio_button.h"
#include "ranges.h"
#include "response_graph.h"
#include "theme.h"
#include "timer.h"
#include "unit_control.h"
#include "up_down.h"

#include <QFrame>
#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Hit tests try every slot from 35 down to 0, covering the bands and the crossover points.
constexpr int kSlotsTested = 35;
// A drag's level is held to ±12 dB before it becomes a gain.
constexpr double kDragLevelLimit = 12.0;
constexpr double kDragHighestHz = 20160.0;
// A dragged frequency below this uses the kind's dragLowestHz; one above kDragHighestHz is held
// there.
constexpr double kDragLowestHz = 19.6;
constexpr int kQCapIndex = 35;    // Q 3.0
constexpr int kNewShelfQIndex = 10; // Q 0.71
// The colour of the "BYPASS" text drawn across the graph.
const LRgb kBypassTextColour{212, 208, 200};

QString Text(const std::string& s) { return QString::fromStdString(s); }
std::string Utf8(const QString& s) { return s.toStdString(); }

// The crossover types as the type lists name them, by type index.
const char* const kCrossoverTypeItems[] = {" Bypass",  "BW -6dB",  "BL -6dB",  "BW -12dB", "BL -12dB", "LK -12dB",
                                           "BW -18dB", "BL -18dB", "BW -24dB", "BL -24dB", "LK -24dB", "BW -30dB",
                                           "BL -30dB", "BW -36dB", "BL -36dB", "LK -36dB", "BW -42dB", "BL -42dB",
                                           "BW -48dB", "BL -48dB", "LK -48dB"};
// The combo's item index is used as the crossover type index, so the list must have exactly
// kMaxCrossoverType + 1 entries.
static_assert(std::size(kCrossoverTypeItems) == kMaxCrossoverType + 1);

// Item index equals PEQ type index 0..6. ChangeLanguage replaces these texts with translated ones.
const char* const kPeqTypeItems[] = {"  Peak      ", "Low Shelf ", "High Shelf", " Low Pass   ",
                                     " High Pass  ", "Allpass 1 ",  "Allpass 2 "};

// The window's own busy flag for the length of a scope, cleared however the
// scope ends.
using BusyScope = QScopedValueRollback<int>;

// By kPeqTypeItems' order, types 1..4 are Low Shelf, High Shelf, Low Pass and High Pass.
bool IsShelfOrPass(int type) { return type >= 1 && type <= 4; }

} // namespace

// ---- Construction --------------------------------------------------------------------

LEqWindow::LEqWindow(TfmMainEditors& main, LEqWindowKind kind) : main_(main), kind_(std::move(kind))
{
    // With at least one band, and at least as many band buttons as bands, rzbEq_[b] exists for
    // every band index used below.
    kind_.bands = std::clamp(kind_.bands, 1, kMaxBands);
    kind_.bandButtons = std::max(kind_.bandButtons, kind_.bands);
    setObjectName(kind_.formName);
    setWindowTitle(kind_.formCaption);
    setFixedSize(kWidth, kind_.clientHeight);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    channel = kind_.channel;
    OnCreate = [this](LForm*) { FormCreate(); };
    OnActivate = [this](LForm*) { FormActivate(); };
    OnShow = [this](LForm*) { FormShow(); };
    // Controls that arrive before the build are left out, so ChangeLanguage and RefreshFromModel
    // only set flags; the build applies them once the plot exists.
    SetDeferredBuild([this] {
        BuildControls();
        plot = std::make_unique<Plot>(fftDraw);
        plot->SetPhaseMode(false);
        // The total curve keeps the colour of its first drawing.
        plot->DrawTotalResponse(TotalColour());
        fftDraw->UpdateCurvePage();
        if (languagePending_) {
            languagePending_ = false;
            ChangeLanguage();
        }
        // The refresh runs after the language texts, so the translated type list is already in
        // place when the band values are shown.
        if (refreshPending_) {
            refreshPending_ = false;
            RefreshFromModel(Model());
        }
    });
}

LEqWindow::~LEqWindow() = default;

LLabel* LEqWindow::AddLabel(const QString& text, int x, int y, int w, int h, bool centred)
{
    auto* label = new LLabel(text, this);
    label->setGeometry(x, y, w, h);
    label->setAlignment(centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    SetTextColour(label, LTheme::kText);
    return label;
}

void LEqWindow::BuildControls()
{
    // The focus field lies under the graph: it only takes the keys.
    edFocus = new LEdit(QStringLiteral("19.7Hz"), this);
    edFocus->setObjectName(QStringLiteral("edFocus"));
    edFocus->setGeometry(345, 265, 58, 24);
    edFocus->setReadOnly(true);
    edFocus->setAlignment(Qt::AlignCenter);
    edFocus->OnKeyDown = [this](LEdit*, int& key, Qt::KeyboardModifiers) { edFocusKeyDown(key); };

    lbHeadProcessor = MakeEditorHeading(this, QStringLiteral("Digital audio processor"), QRect(60, 18, 220, 19));

    BuildGraph();

    vrbEqBypass = new LBitmapButton(QStringLiteral("EQ Bypass"), this);
    vrbEqBypass->setObjectName(QStringLiteral("vrbEqBypass"));
    vrbEqBypass->setGeometry(572, 58, 65, 25);
    vrbEqBypass->OnClick = [this](LBitmapButton*) { vrbEqBypassClick(); };
    vrbEqReset = new LBitmapButton(QStringLiteral("EQ Reset"), this);
    vrbEqReset->setObjectName(QStringLiteral("vrbEqReset"));
    vrbEqReset->setGeometry(649, 58, 65, 25);
    vrbEqReset->OnClick = [this](LBitmapButton*) { vrbEqResetClick(); };

    BuildBandEditor();
    BuildCrossover(Side::HighPass);
    BuildCrossover(Side::LowPass);

    // Both timers are one-shot. The redraw they trigger runs after the event that started them,
    // from the values saved in the curve and hpLp fields.
    tmMouseEqCurve = new LTimer(this, 1, LTimer::Mode::OneShot);
    tmMouseEqCurve->setObjectName(QStringLiteral("tmMouseEqCurve"));
    tmMouseEqCurve->OnTimer = [this](LTimer*) { tmMouseEqCurveTimer(); };
    tmHpLpCurve = new LTimer(this, 1, LTimer::Mode::OneShot);
    tmHpLpCurve->setObjectName(QStringLiteral("tmHpLpCurve"));
    tmHpLpCurve->OnTimer = [this](LTimer*) { tmHpLpCurveTimer(); };
}

void LEqWindow::BuildGraph()
{
    rzgFft = new QFrame(this);
    rzgFft->setObjectName(QStringLiteral("rzgFft"));
    rzgFft->setGeometry(23, 103, 600, 323);
    rzgFft->setAutoFillBackground(true);
    QPalette framePalette = rzgFft->palette();
    framePalette.setColor(QPalette::Window, LTheme::kGroove);
    rzgFft->setPalette(framePalette);

    fftDraw = new LMyFFTDrawPhase(rzgFft);
    fftDraw->setObjectName(QStringLiteral("fftDraw"));
    SetEqGraphLook(*fftDraw);
    fftDraw->setGeometry(0, 20, 595, 301);
    // The move and up handlers ignore the button; only the down handler uses it to start a drag.
    fftDraw->OnMouseDown = [this](LMyFFTDrawPhase*, Qt::MouseButton b, TShiftState, int x, int y) {
        fftDrawMouseDown(b, x, y);
    };
    fftDraw->OnMouseMove = [this](LMyFFTDrawPhase*, Qt::MouseButton, TShiftState, int x, int y) { fftDrawMouseMove(x, y); };
    fftDraw->OnMouseUp = [this](LMyFFTDrawPhase*, Qt::MouseButton, TShiftState, int, int) { fftDrawMouseUp(); };

    auto radio = [this](const QString& name, const QString& text, int x, int w, const QColor& colour) {
        auto* r = new LRadioButton(text, rzgFft);
        r->setObjectName(name);
        r->setGeometry(x, 3, w, 17);
        QFont bold = r->font();
        bold.setBold(true);
        r->setFont(bold);
        QPalette p = r->palette();
        p.setColor(QPalette::WindowText, colour);
        r->setPalette(p);
        return r;
    };
    rbShowGain = radio(QStringLiteral("rbShowGain"), QStringLiteral("Mag"), 44, 60, Qt::yellow);
    rbShowPhase = radio(QStringLiteral("rbShowPhase"), QStringLiteral("Phase"), 148, 70, QColor(192, 192, 192));
    // The gain view is checked to match SetPhaseMode(false) in the build.
    rbShowGain->setChecked(true);
    rbShowGain->OnClick = [this](LRadioButton* s) { rbShowGainClick(s); };
    rbShowPhase->OnClick = [this](LRadioButton* s) { rbShowPhaseClick(s); };

    vrbEqShowAll = new LBitmapButton(QStringLiteral("Show PEQ Parameter"), rzgFft);
    vrbEqShowAll->setObjectName(QStringLiteral("vrbEqShowAll"));
    vrbEqShowAll->setGeometry(400, 3, 150, 16);
    vrbEqShowAll->SetKind(LBitmapButton::Kind::Toggle);
    vrbEqShowAll->SetDownColor(QColor(0xf2, 0xc9, 0x4c));
    vrbEqShowAll->OnClick = [this](LBitmapButton*) { vrbEqShowAllClick(); };

    // The hint names the keys that edFocusKeyDown handles.
    lbFftParamIn = AddLabel(QStringLiteral("Frequency ( \u2190 / \u2192 )  Q(\uff0b/\uff0d)  Gain(  \u2191 / \u2193  ) "), 300,
                            80, 320, 15, false);
    lbFftParamIn->setObjectName(QStringLiteral("lbFftParamIn"));
    QPalette hint = lbFftParamIn->palette();
    hint.setColor(QPalette::WindowText, LTheme::kTextDim);
    lbFftParamIn->setPalette(hint);
}

void LEqWindow::BuildBandEditor()
{
    lbPeqBand = AddLabel(QStringLiteral("PEQ Band"), 632, 124, 62, 16, true);
    lbPeqBand->setObjectName(QStringLiteral("lbPeqBand"));
    cbPeqBand = new LComboBox(this);
    cbPeqBand->setObjectName(QStringLiteral("cbPeqBand"));
    cbPeqBand->setGeometry(694, 120, 50, 22);
    // Items " 1" to " N" give item index = band index.
    for (int n = 1; n <= kind_.bands; ++n)
        cbPeqBand->addItem(QStringLiteral(" %1").arg(n));
    cbPeqBand->SetItemIndex(0);
    cbPeqBand->OnChange = [this](LComboBox*) { cbPeqBandChange(); };
    // Every wheel event is reported as handled, for this combo and the type combos.
    cbPeqBand->OnMouseWheel = [](LComboBox*, Qt::KeyboardModifiers, int, QPoint, bool& handled) { handled = true; };

    auto field = [this](const QString& name, const QString& text, int y) {
        auto* e = new LEdit(text, this);
        e->setObjectName(name);
        e->setGeometry(648, y, 50, 21);
        e->setAlignment(Qt::AlignCenter);
        return e;
    };
    auto upDown = [this](const QString& name, int y, int position) {
        auto* u = new LUpDown(this);
        u->setObjectName(name);
        u->setGeometry(699, y + 1, 16, 21);
        // The range is far wider than any index. Each step sets the position back to the value's
        // index, so there is always room to move either way.
        u->SetRange(-1000, 1000);
        u->SetPosition(position);
        return u;
    };
    // Pressing Return and leaving the field both commit the typed value through the same handler.
    auto entry = [this](LEdit* e, void (LEqWindow::*handler)()) {
        e->OnKeyDown = [this, handler](LEdit*, int& key, Qt::KeyboardModifiers) {
            if (key == LVk::Return)
                (this->*handler)();
        };
        e->OnExit = [this, handler](LEdit*) { (this->*handler)(); };
    };

    lbPeqFrequency = AddLabel(QStringLiteral("Frequency"), 648, 154, 70, 16, true);
    lbPeqFrequency->setObjectName(QStringLiteral("lbPeqFrequency"));
    edPeqFrequency = field(QStringLiteral("edPeqFrequency"), QStringLiteral("20.16K"), 176);
    udPeqFrequency = upDown(QStringLiteral("udPeqFrequency"), 176, 100);
    AddLabel(QStringLiteral("Hz"), 718, 177, 20, 16, false)->setObjectName(QStringLiteral("lbPeqFrequencyHz"));
    lbPeqGain = AddLabel(QStringLiteral("Gain"), 648, 220, 70, 16, true);
    lbPeqGain->setObjectName(QStringLiteral("lbPeqGain"));
    edPeqGain = field(QStringLiteral("edPeqGain"), QStringLiteral("+0.0"), 242);
    udPeqGain = upDown(QStringLiteral("udPeqGain"), 242, 0);
    AddLabel(QStringLiteral("dB"), 718, 243, 20, 16, false)->setObjectName(QStringLiteral("lbPeqGaindB"));
    lbPeqQ = AddLabel(QStringLiteral(" Q "), 648, 279, 70, 16, true);
    lbPeqQ->setObjectName(QStringLiteral("lbPeqQ"));
    edPeqQ = field(QStringLiteral("edPeqQ"), QStringLiteral("0.4"), 301);
    udPeqQ = upDown(QStringLiteral("udPeqQ"), 301, 50);
    entry(edPeqFrequency, &LEqWindow::edPeqFrequencyEntry);
    entry(edPeqGain, &LEqWindow::edPeqGainEntry);
    entry(edPeqQ, &LEqWindow::edPeqQEntry);
    udPeqFrequency->OnChangingEx = [this](LUpDown*, bool& allow, int, LUpDownDirection d) {
        udPeqFrequencyChangingEx(allow, d);
    };
    udPeqGain->OnChangingEx = [this](LUpDown*, bool& allow, int, LUpDownDirection d) { udPeqGainChangingEx(allow, d); };
    udPeqQ->OnChangingEx = [this](LUpDown*, bool& allow, int, LUpDownDirection d) { udPeqQChangingEx(allow, d); };

    lbPeqType = AddLabel(QStringLiteral("Type"), 648, 342, 70, 16, true);
    lbPeqType->setObjectName(QStringLiteral("lbPeqType"));
    cbPeqType = new LComboBox(this);
    cbPeqType->setObjectName(QStringLiteral("cbPeqType"));
    cbPeqType->setGeometry(634, 364, 104, 22);
    for (const char* item : kPeqTypeItems)
        cbPeqType->addItem(QString::fromLatin1(item));
    cbPeqType->SetItemIndex(0);
    cbPeqType->OnChange = [this](LComboBox*) { cbPeqTypeChange(); };
    cbPeqType->OnMouseWheel = [](LComboBox*, Qt::KeyboardModifiers, int, QPoint, bool& handled) { handled = true; };

    rzbBypass = new LBitmapButton(QStringLiteral("Bypass"), this);
    rzbBypass->setObjectName(QStringLiteral("rzbBypass"));
    rzbBypass->setGeometry(652, 409, 68, 25);
    // Its own group index and all-up allowed let the band bypass button toggle independently of
    // the band buttons.
    rzbBypass->SetGroupIndex(3);
    rzbBypass->SetAllowAllUp(true);
    rzbBypass->SetDownColor(LTheme::kMeterRed);
    rzbBypass->OnClick = [this](LBitmapButton*) { rzbBypassClick(); };

    peqPeq = new TMyPEQAllpass(this);
    peqPeq->setObjectName(QStringLiteral("peqPeq"));
    peqPeq->hide();
    peqPeq->setGeometry(180, 139, 420, 173);
    peqPeq->SetChannelNumber(kind_.bands);
    peqPeq->SetUpdownVisable(false);
    peqPeq->SetLabelColor(QColor(0, 0, 0));
    peqPeq->SetEditBackColor(QColor(255, 255, 255));
    peqPeq->SetBypassBackColor(QColor(192, 192, 192));
    // The tag is the band index that rzbEq1Click reads. Buttons beyond the band count are created
    // but are refused there.
    for (int n = 1; n <= kind_.bandButtons; ++n) {
        auto* b = new LBitmapButton(QString::number(n), peqPeq);
        b->setObjectName(QStringLiteral("rzbEq%1").arg(n));
        LSetTag(b, n - 1);
        b->SetGroupIndex(1);
        b->OnClick = [this](LBitmapButton* s) { rzbEq1Click(s); };
        rzbEq_.push_back(b);
    }
    peqPeq->OnChange = [this](QObject* s) { peqPeqChange(s); };
}

// The high-pass controls carry the "Low" names (edLowFrequency, cbLowType) and the low-pass
// controls the "Up" names; the two handlers are chosen by side.
void LEqWindow::BuildCrossover(Side side)
{
    const bool high = side == Side::HighPass;
    const int x = high ? 108 : 368;
    const QString id = high ? QStringLiteral("Low") : QStringLiteral("Up");
    LLabel* title = AddLabel(high ? QStringLiteral("HighPass Filter") : QStringLiteral("LowPass Filter"), x + 40, 432,
                             110, 16, true);
    title->setObjectName(high ? QStringLiteral("lbXoverLower") : QStringLiteral("lbXoverUpper"));
    LLabel* freqLabel = AddLabel(QStringLiteral("Frequency"), x - 4, 452, 70, 16, true);
    freqLabel->setObjectName(QStringLiteral("lb%1Frequency").arg(id));
    auto* edit = new LEdit(high ? QStringLiteral("19.6") : QStringLiteral("20.16K"), this);
    edit->setObjectName(QStringLiteral("ed%1Frequency").arg(id));
    edit->setGeometry(x, 472, 50, 21);
    edit->setAlignment(Qt::AlignCenter);
    auto* upDown = new LUpDown(this);
    upDown->setObjectName(QStringLiteral("ud%1Frequency").arg(id));
    upDown->setGeometry(x + 51, 472, 16, 21);
    upDown->SetRange(-1000, 1000);
    upDown->SetPosition(0);
    AddLabel(QStringLiteral("Hz"), x + 70, 474, 20, 16, false)->setObjectName(QStringLiteral("lb%1FrequencyHz").arg(id));
    LLabel* typeLabel = AddLabel(QStringLiteral("Type"), x + 105, 452, 70, 16, true);
    typeLabel->setObjectName(QStringLiteral("lb%1Type").arg(id));
    auto* combo = new LComboBox(this);
    combo->setObjectName(QStringLiteral("cb%1Type").arg(id));
    combo->setGeometry(x + 99, 472, 84, 22);
    for (const char* name : kCrossoverTypeItems)
        combo->addItem(QString::fromLatin1(name));
    combo->SetItemIndex(0);
    combo->OnMouseWheel = [](LComboBox*, Qt::KeyboardModifiers, int, QPoint, bool& handled) { handled = true; };

    edit->OnKeyDown = [this, side](LEdit*, int& key, Qt::KeyboardModifiers) {
        if (key == LVk::Return)
            CrossoverEntry(side);
    };
    edit->OnExit = [this, side](LEdit*) { CrossoverEntry(side); };
    upDown->OnChangingEx = [this, high](LUpDown*, bool& allow, int, LUpDownDirection d) {
        if (high)
            udLowFrequencyChangingEx(allow, d);
        else
            udUpFrequencyChangingEx(allow, d);
    };
    combo->OnChange = [this, side](LComboBox*) { CrossoverTypeChange(side); };

    if (high) {
        lbXoverLower = title;
        lbLowFrequency = freqLabel;
        edLowFrequency = edit;
        udLowFrequency = upDown;
        lbLowType = typeLabel;
        cbLowType = combo;
    } else {
        lbXoverUpper = title;
        lbUpFrequency = freqLabel;
        edUpFrequency = edit;
        udUpFrequency = upDown;
        lbUpType = typeLabel;
        cbUpType = combo;
    }
}

// The window paints the gradient and accent line first, then the rounded panels on top.
void LEqWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PaintEditorBackground(p, *this, QLine(60, 42, 280, 42));
    // Panels behind the band editor and the two crossover filters.
    p.setPen(QPen(LTheme::kBorder, 1));
    p.setBrush(LTheme::kFace);
    p.drawRoundedRect(QRectF(630.5, 103.5, 118, 340), 6, 6);
    p.drawRoundedRect(QRectF(96.5, 428.5, 214, 76), 6, 6);
    p.drawRoundedRect(QRectF(356.5, 428.5, 214, 76), 6, 6);
}

// ---- Life cycle --------------------------------------------------------------------------

void LEqWindow::FormCreate()
{
    // -1 in dragPoint means no marker is being dragged; the mouse and change handlers test for it.
    dragPoint = -1;
    channel = kind_.channel;
}

void LEqWindow::FormActivate()
{
    // The main window sets needsRefresh when a linked window changes the model; the reload then
    // runs once, on the next activation.
    if (!needsRefresh)
        return;
    needsRefresh = 0;
    RefreshFromModel(Model());
}

void LEqWindow::FormShow()
{
    if (kind_.textsOnShow)
        ChangeLanguage();
}

void LEqWindow::ChangeLanguage()
{
    setWindowTitle(main_.LookupText(kind_.captionKey) + kind_.captionSuffix);
    // The caption is set at once, because the window exists; the control texts wait for the build.
    if (!IsBuilt()) {
        languagePending_ = true; // the controls take their texts when built
        return;
    }
    const std::pair<QWidget*, const char*> texts[] = {
        {lbFftParamIn, "SID_PARAM_KEY"}, {lbXoverLower, "SID_HPF"},       {lbXoverUpper, "SID_LPF"},
        {lbLowFrequency, "SID_HLP_FREQ"}, {lbLowType, "SID_HLP_SLOP"},    {lbUpFrequency, "SID_HLP_FREQ"},
        {lbUpType, "SID_HLP_SLOP"},       {lbPeqBand, "SID_EQ_BAND"},     {lbPeqFrequency, "SID_EQ_FREQ"},
        {lbPeqGain, "SID_EQ_GAIN"},       {lbPeqQ, "SID_EQ_BW"},          {lbPeqType, "SID_EQ_TYPE"},
        {rzbBypass, "SID_EQ_BYPASS"},     {vrbEqBypass, "SID_BYPASS_EQ"}, {vrbEqReset, "SID_RESET_EQ"},
        {vrbEqShowAll, "SID_SHOW_ALL_EQ"}};
    for (const auto& [control, key] : texts) {
        const QString text = main_.LookupText(QString::fromLatin1(key));
        // Labels and buttons take their text through different classes; any other control in the
        // list would be skipped.
        if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(text);
    }
    // Refilling the type list keeps the selected type index.
    const int selected = cbPeqType->ItemIndex();
    cbPeqType->clear();
    for (int t = 0; t <= kMaxPeqType; ++t)
        cbPeqType->addItem(main_.LookupText(QStringLiteral("SID_EQ_TYPE%1").arg(t)));
    cbPeqType->SetItemIndex(selected);
}

void LEqWindow::RefreshFromModel(LUnitControl& model)
{
    if (!IsBuilt()) {
        refreshPending_ = true; // nothing is seen before the build, which reloads
        return;
    }
    {
        // While busy is set, peqPeqChange writes nothing to the model, and the up-down and
        // crossover-type handlers return at once. That includes those fired by SetItemIndex below.
        BusyScope quiet(busy, 1);
        peqPeq->SetNowIndex(0);
        {
            // Each band's change event leaves the drawing to the end of the
            // reload, which draws every band and the total once.
            const QScopedValueRollback loading(reloading_, true);
            for (int b = 0; b < kind_.bands; ++b) {
                const LPeqBand band = model.GetPeqBand(channel, b);
                const bool bypassed = model.GetBandBypass(channel, b);
                // Model values are held to their tables before they are shown.
                const float hz = float(IndexToFreq(ClampFreqIndex(band.freqIndex)));
                const double db = CodeToGain(std::clamp(int(band.gainCode), 0, kMaxGainCode));
                peqPeq->SetEqParamValue(b, hz, ClampQIndex(band.qIndex), db, ClampPeqType(band.type), bypassed);
            }
        }
        // Only this side's bit of the channel's bypass mask decides the BYPASS text.
        ShowBypassText(model.GetEqBypassMask(channel) & (1u << kind_.SideBit()));
        fftDraw->update();

        const LCrossoverParams c = model.GetCrossoverParams(channel);
        const double high = IndexToFreq(ClampFreqIndex(c.highPassFreq));
        CalcHpLpCurve(true, ClampCrossoverType(c.highPassType), high, Plot::kHighPassTotal);
        edLowFrequency->setText(Text(eq_text::FrequencyText(high)));
        cbLowType->SetItemIndex(ClampCrossoverType(c.highPassType));
        const double low = IndexToFreq(ClampFreqIndex(c.lowPassFreq));
        CalcHpLpCurve(false, ClampCrossoverType(c.lowPassType), low, Plot::kHighPassTotal);
        edUpFrequency->setText(Text(eq_text::FrequencyText(low)));
        cbUpType->SetItemIndex(ClampCrossoverType(c.lowPassType));
    }
    if (kind_.crossoverTextsOnReload) {
        plot->DrawSectionParam(Plot::kLowPassTotal, Plot::kLowPassTotal, 0, 0, true);
        plot->DrawSectionParam(Plot::kHighPassTotal, Plot::kHighPassTotal, 0, 0, true);
    }
    // Bands are drawn once here, after busy and reloading_ are cleared, since the band store held
    // back every drawing during the reload.
    UpdateEqCurves();
    // The reload ends with band 1 selected and its fields, marker and parameters shown.
    rzbEq_[0]->SetDown(true);
    rzbEq1Click(rzbEq_[0]);
}

// ---- Helpers ---------------------------------------------------------------------------

LUnitControl& LEqWindow::Model() const { return main_.Model(); }

void LEqWindow::MarkLinked()
{
    if (kind_.IsInput())
        main_.MarkLinkedPeqInForRefresh(channel);
    else
        main_.MarkLinkedPeqOutForRefresh(channel);
}

// Any index is held to 0..bands-1, so a combo index of -1 becomes band 0.
int LEqWindow::BandOf(int band) const { return std::clamp(band, 0, kind_.bands - 1); }

int LEqWindow::SelectedBand() const { return BandOf(cbPeqBand->ItemIndex()); }

// With totalByChannel the total curve takes the channel's colour; otherwise colour 0.
int LEqWindow::TotalColour() const { return kind_.totalByChannel ? channel : 0; }

// Hover hit tests scale columns by 1.5 only when the screen reports 96 dpi.
double LEqWindow::HoverScale() const { return logicalDpiX() == 96 ? 1.5 : 1.0; }

LEdit* LEqWindow::CrossoverEdit(Side side) const { return side == Side::HighPass ? edLowFrequency : edUpFrequency; }

LComboBox* LEqWindow::CrossoverCombo(Side side) const { return side == Side::HighPass ? cbLowType : cbUpType; }

LEdit* LEqWindow::BandEdit(BandField field) const
{
    switch (field) {
    case BandField::Frequency:
        return edPeqFrequency;
    case BandField::Gain:
        return edPeqGain;
    case BandField::Q:
        break;
    }
    // Q is the last case, so any value not named above also maps to the Q field.
    return edPeqQ;
}

void LEqWindow::ShowStoredValue(BandField field, int band)
{
    std::string text;
    switch (field) {
    case BandField::Frequency:
        // The field shows the store's value after converting it back to its table index, so it
        // always shows a grid value.
        text = eq_text::FrequencyIndexText(FreqToIndex(peqPeq->GetFreqValue(band)));
        break;
    case BandField::Gain:
        text = eq_text::GainCodeText(GainToCode(peqPeq->GetGainValue(band)));
        break;
    case BandField::Q:
        text = eq_text::QIndexText(QToIndex(peqPeq->GetQValue(band)));
        break;
    }
    BandEdit(field)->setText(Text(text));
}

void LEqWindow::ShowBypassText(bool bypassed)
{
    // The text box is placed from a 360 by 120 area in the middle of the graph. An empty string is
    // drawn when not bypassed, which takes the place of "BYPASS".
    const int x = (fftDraw->width() - 360) / 2;
    const int y = (fftDraw->height() - 120) / 2;
    fftDraw->DrawTextA(x, y, 60, kBypassTextColour, QStringLiteral("Times New Roman"),
                       bypassed ? QStringLiteral("BYPASS") : QString());
}

// ---- Band selection and display ------------------------------------------------------------

void LEqWindow::ShowFreqGain(int freqIndex, int gainCode)
{
    edPeqFrequency->setText(Text(eq_text::FrequencyIndexText(freqIndex)));
    edPeqGain->setText(Text(eq_text::GainCodeText(gainCode)));
}

void LEqWindow::ShowBandParam(int band, int freqIndex, int gainCode, int qIndex, int type, bool bypass)
{
    cbPeqBand->SetItemIndex(BandOf(band));
    ShowFreqGain(freqIndex, gainCode);
    edPeqQ->setText(Text(eq_text::QIndexText(qIndex)));
    cbPeqType->SetItemIndex(ClampPeqType(type));
    rzbBypass->SetDown(bypass);
}

void LEqWindow::rzbEq1Click(QObject* sender)
{
    auto* button = qobject_cast<LBitmapButton*>(sender);
    if (!button)
        return;
    // Tags outside the band count are refused, so buttons beyond the bands do nothing.
    const int band = LTag(button);
    if (band < 0 || band >= kind_.bands)
        return;
    const double f = peqPeq->GetFreqValue(band);
    const double g = peqPeq->GetGainValue(band);
    const double q = peqPeq->GetQValue(band);
    const int t = ClampPeqType(peqPeq->GetTypeValue(band));
    const bool b = peqPeq->GetBypassValue(band);
    peqPeq->SetNowIndex(band);
    ShowBandParam(band, FreqToIndex(f), GainToCode(g), QToIndex(q), t, b);
    plot->DrawSectionBlock(band, float(g), Plot::kMarkerCircle);
    plot->DrawSectionParam(t, band, float(g), float(q), true);
    // Colour 0 is used here, unlike peqPeqChange, which uses TotalColour.
    plot->DrawTotalResponse(0);
    fftDraw->UpdateCurvePage();
}

void LEqWindow::cbPeqBandChange()
{
    const int n = cbPeqBand->ItemIndex();
    if (n < 0 || n >= kind_.bands)
        return;
    // A band chosen from the list goes through the same path as a click on its button.
    rzbEq1Click(rzbEq_[std::size_t(n)]);
}

// ---- Band editing --------------------------------------------------------------------------------

void LEqWindow::ApplyQRule(int band, double q, int type, int lastType)
{
    // The rule: for a shelf or pass filter whose type has not changed, Q above kShelfPassQCap
    // drops to index 35 (Q 3.0). A type that is newly shelf or pass gets index 10 (Q 0.71) unless
    // Q already equals kShelfPassDefaultQ. A change to peak or allpass restores the band's default
    // Q index unless Q already has that value.
    const int d = ClampQIndex(Model().GetDefaultPeqBand(channel, band).qIndex);
    if (IsShelfOrPass(type)) {
        if (type == lastType) {
            if (q > kShelfPassQCap)
                peqPeq->SetQValue(band, kQCapIndex);
        } else if (q != kShelfPassDefaultQ) {
            peqPeq->SetQValue(band, kNewShelfQIndex);
        }
    } else if (type != lastType && q != QValueTable[std::size_t(d)]) {
        peqPeq->SetQValue(band, d);
    }
}

void LEqWindow::peqPeqChange(QObject* sender)
{
    // During a drag DragBand writes the model itself, so the store's change events are ignored.
    if (dragPoint != -1)
        return;
    auto* store = qobject_cast<TMyPEQAllpass*>(sender);
    // The plot is null until the deferred build has run.
    if (!store || !plot)
        return;
    const int b = store->GetNowIndex();
    if (b < 0 || b >= kind_.bands)
        return;
    const double f = store->GetFreqValue(b);
    const double g = store->GetGainValue(b);
    double q = store->GetQValue(b);
    const int t = ClampPeqType(store->GetTypeValue(b));
    const bool bypassed = store->GetBypassValue(b);
    // The Q rule follows a change of type by the user; a refresh shows what
    // the model holds.
    if (!busy) {
        // The previous type is the one the model holds, since the store already carries the new
        // type.
        ApplyQRule(b, q, t, Model().GetPeqBand(channel, b).type);
        // Q is read again because the rule may have changed it.
        q = store->GetQValue(b);
    }
    LPeqBand band;
    // The record is snapped to table indexes and codes, so the model always holds grid values.
    band.freqIndex = std::uint16_t(ClampFreqIndex(FreqToIndex(f)));
    band.gainCode = std::uint16_t(std::clamp(GainToCode(g), 0, kMaxGainCode));
    band.qIndex = std::uint8_t(ClampQIndex(QToIndex(q)));
    band.type = std::uint8_t(t);

    rzbEq_[std::size_t(b)]->SetDown(true);
    store->SetNowIndex(b);
    if (reloading_)
        return; // drawn, with all the bands, when the reload ends (busy: nothing is written)
    plot->SetBand(b, t, g, f, q, bypassed);
    plot->DrawSectionBlock(b, float(g), Plot::kMarkerCircle);
    plot->DrawSectionParam(t, b, float(g), float(q), true);
    plot->DrawTotalResponse(TotalColour());
    fftDraw->UpdateCurvePage();
    // The busy case comes here during a step's own setup, so the drawing happens without a model
    // write.
    if (busy)
        return;
    Model().SetPeqBand(channel, b, band, bypassed ? 1 : 0);
    MarkLinked();
    // MarkLinked also marks this window, whose view already matches the model, so its refresh flag
    // is cleared.
    needsRefresh = 0;
}

void LEqWindow::cbPeqTypeChange()
{
    const int b = SelectedBand();
    peqPeq->SetTypeValue(b, ClampPeqType(cbPeqType->ItemIndex()));
    // With secondQPass the Q rule runs here too, against the type the model holds at this point.
    if (kind_.secondQPass) {
        const float q = float(peqPeq->GetQValue(b));
        const LPeqBand stored = Model().GetPeqBand(channel, b);
        ApplyQRule(b, q, ClampPeqType(peqPeq->GetTypeValue(b)), stored.type);
    }
    ShowStoredValue(BandField::Q, b);
    ScheduleEqCurve();
}

void LEqWindow::rzbBypassClick()
{
    peqPeq->SetBypassValue(SelectedBand(), rzbBypass->Down());
    ScheduleEqCurve();
}

// busy is held only while the up-down's position is set, so that the position's own change event
// returns at once. It is released before the store changes, so peqPeqChange writes the model.
// Example: frequency index 150 stepped up becomes 151; at kMaxFreqIndex it stays.
void LEqWindow::StepBand(BandField field, LUpDown* upDown, LUpDownDirection direction)
{
    const int b = SelectedBand();
    int i = 0;
    int top = 0;
    {
        BusyScope own(busy, 1);
        switch (field) {
        case BandField::Frequency:
            i = FreqToIndex(peqPeq->GetFreqValue(b));
            top = kMaxFreqIndex;
            break;
        case BandField::Gain:
            i = GainToCode(peqPeq->GetGainValue(b));
            top = kMaxGainCode;
            break;
        case BandField::Q:
            i = QToIndex(peqPeq->GetQValue(b));
            top = kMaxQIndex;
            break;
        }
        i = std::clamp(i, 0, top);
        if (direction == LUpDownDirection::Up && i < top)
            ++i;
        else if (direction == LUpDownDirection::Down && i > 0)
            --i;
        upDown->SetPosition(i);
    }
    switch (field) {
    case BandField::Frequency:
        peqPeq->SetFreqValue(b, float(IndexToFreq(i)));
        break;
    case BandField::Gain:
        peqPeq->SetGainValue(b, CodeToGain(i));
        break;
    case BandField::Q:
        peqPeq->SetQValue(b, i);
        break;
    }
    // What the band holds: a shelf's Q stepped above 3.0 shows the cap.
    ShowStoredValue(field, b);
    ScheduleEqCurve();
}

void LEqWindow::udPeqFrequencyChangingEx(bool& allowChange, LUpDownDirection direction)
{
    if (busy)
        return;
    StepBand(BandField::Frequency, udPeqFrequency, direction);
    allowChange = false; // the step set the position to the band's index
}

void LEqWindow::udPeqGainChangingEx(bool& allowChange, LUpDownDirection direction)
{
    if (busy)
        return;
    StepBand(BandField::Gain, udPeqGain, direction);
    // Refusing the change keeps the position at the value index set by the step.
    allowChange = false;
}

void LEqWindow::udPeqQChangingEx(bool& allowChange, LUpDownDirection direction)
{
    if (busy)
        return;
    StepBand(BandField::Q, udPeqQ, direction);
    allowChange = false;
}

// ---- Band curves -----------------------------------------------------------------------------------

void LEqWindow::UpdateEqCurves()
{
    // Every band is pushed to the plot with its marker, then the total is drawn once.
    for (int b = 0; b < kind_.bands; ++b) {
        const double g = peqPeq->GetGainValue(b);
        plot->SetBand(b, ClampPeqType(peqPeq->GetTypeValue(b)), g, peqPeq->GetFreqValue(b), peqPeq->GetQValue(b),
                      peqPeq->GetBypassValue(b));
        plot->DrawSectionBlock(b, float(g), Plot::kMarkerCircle);
    }
    plot->DrawTotalResponse(0);
}

// The selected band's values are saved now. The timer draws that saved state even if the selection
// changes before it fires.
void LEqWindow::ScheduleEqCurve()
{
    const int b = SelectedBand();
    curveFreq = float(peqPeq->GetFreqValue(b));
    curveGain = peqPeq->GetGainValue(b);
    curveQ = float(peqPeq->GetQValue(b));
    curveType = ClampPeqType(peqPeq->GetTypeValue(b));
    curveBand = b;
    curveBypass = peqPeq->GetBypassValue(b) ? 1 : 0;
    tmMouseEqCurve->Start();
}

void LEqWindow::tmMouseEqCurveTimer()
{
    tmMouseEqCurve->Stop();
    // The saved band is held to the band count before drawing.
    const int b = BandOf(curveBand);
    plot->SetBand(b, curveType, curveGain, curveFreq, curveQ, curveBypass != 0);
    plot->DrawSectionBlock(b, float(curveGain), Plot::kMarkerCircle);
    plot->DrawSectionParam(ClampPeqType(curveType), b, float(curveGain), curveQ, true);
    plot->DrawTotalResponse(0);
    fftDraw->UpdateCurvePage();
}

// ---- Typed values ------------------------------------------------------------------------------------

void LEqWindow::BandEntry(BandField field)
{
    LEdit* edit = BandEdit(field);
    const int b = SelectedBand();
    const std::string typed = Utf8(edit->text());
    bool accepted = false;
    switch (field) {
    case BandField::Frequency:
        if (const std::optional<int> index = eq_text::ReadFrequency(typed)) {
            accepted = true;
            peqPeq->SetFreqValue(b, IndexToFreq(*index));
        }
        break;
    case BandField::Gain:
        if (const std::optional<double> db = eq_text::ReadGain(typed)) {
            accepted = true;
            peqPeq->SetGainValue(b, *db);
        }
        break;
    case BandField::Q:
        if (const std::optional<int> index = eq_text::ReadQ(typed)) {
            accepted = true;
            peqPeq->SetQValue(b, *index);
        }
        break;
    }
    // Accepted or not, the field shows what the band holds: the snapped
    // value, or the Q that the Q rule left.
    ShowStoredValue(field, b);
    // The field is already back to the held value, and is sent an End key.
    if (!accepted)
        edit->SendEndKey();
    ScheduleEqCurve();
}

void LEqWindow::edPeqFrequencyEntry() { BandEntry(BandField::Frequency); }

void LEqWindow::edPeqGainEntry() { BandEntry(BandField::Gain); }

void LEqWindow::edPeqQEntry() { BandEntry(BandField::Q); }

void LEqWindow::edLowFrequencyEntry() { CrossoverEntry(Side::HighPass); }

void LEqWindow::edUpFrequencyEntry() { CrossoverEntry(Side::LowPass); }

// ---- Crossover ------------------------------------------------------------------------------------------

namespace {

// Both helpers return references, so the caller writes the chosen side of a local copy of the
// crossover record.
LWord& FreqOf(LCrossoverParams& c, bool high) { return high ? c.highPassFreq : c.lowPassFreq; }
std::uint8_t& TypeOf(LCrossoverParams& c, bool high) { return high ? c.highPassType : c.lowPassType; }

} // namespace

void LEqWindow::SendCrossover(Side side, const LCrossoverParams& c)
{
    if (side == Side::HighPass)
        Model().SetHighPass(channel, c);
    else
        Model().SetLowPass(channel, c);
    MarkLinked();
}

void LEqWindow::ScheduleCrossoverCurve(Side side, float hz, int type)
{
    hpLpFreq = hz;
    hpLpType = ClampCrossoverType(type);
    hpLpSelect = side == Side::HighPass ? 1 : 0;
    tmHpLpCurve->Start();
}

void LEqWindow::CrossoverEntry(Side side)
{
    const bool high = side == Side::HighPass;
    LEdit* edit = CrossoverEdit(side);
    LCrossoverParams c = Model().GetCrossoverParams(channel);
    double hz = 0.0;
    // An accepted text stores the grid index on the side and writes the model. A refused text
    // restores the field from the model's index. Either way the curve is drawn at once with the
    // model's type.
    if (const std::optional<int> index = eq_text::ReadFrequency(Utf8(edit->text()))) {
        hz = IndexToFreq(*index);
        FreqOf(c, high) = std::uint16_t(*index);
        if (high)
            Model().SetHighPass(channel, c);
        else
            Model().SetLowPass(channel, c);
        MarkLinked();
        edit->setText(Text(eq_text::FrequencyText(hz)));
    } else {
        hz = IndexToFreq(ClampFreqIndex(FreqOf(c, high)));
        edit->setText(Text(eq_text::FrequencyText(hz)));
        edit->SendEndKey();
    }
    DrawCrossoverNow(side, ClampCrossoverType(TypeOf(c, high)), hz);
}

// Unlike ScheduleCrossoverCurve, this draws right away rather than on the timer.
void LEqWindow::DrawCrossoverNow(Side side, int type, double hz)
{
    const bool high = side == Side::HighPass;
    const int section = high ? Plot::kHighPassTotal : Plot::kLowPassTotal;
    CalcHpLpCurve(high, type, hz, Plot::kHighPassTotal);
    plot->DrawSectionParam(section, section, 0, 0, true);
    plot->DrawTotalResponse(0);
    fftDraw->UpdateCurvePage();
}

void LEqWindow::CrossoverStep(Side side, LUpDownDirection direction)
{
    const bool high = side == Side::HighPass;
    // busy covers the whole step, so setting the up-down's position does not step again.
    // SendCrossover does not test busy, so the model is still written.
    BusyScope own(busy, 1);
    LCrossoverParams c = Model().GetCrossoverParams(channel);
    int index = ClampFreqIndex(FreqOf(c, high));
    if (direction == LUpDownDirection::Up && index < kMaxFreqIndex)
        ++index;
    else if (direction == LUpDownDirection::Down && index > 0)
        --index;
    FreqOf(c, high) = std::uint16_t(index);
    (high ? udLowFrequency : udUpFrequency)->SetPosition(index);
    const float hz = float(IndexToFreq(index));
    // The stepped text keeps the blank before values under 1000 Hz.
    CrossoverEdit(side)->setText(Text(eq_text::SteppedFrequencyText(hz)));
    ScheduleCrossoverCurve(side, hz, TypeOf(c, high));
    SendCrossover(side, c);
}

void LEqWindow::udLowFrequencyChangingEx(bool& allowChange, LUpDownDirection direction)
{
    if (busy)
        return;
    CrossoverStep(Side::HighPass, direction);
    allowChange = false; // the step set the position to the frequency index
}

void LEqWindow::udUpFrequencyChangingEx(bool& allowChange, LUpDownDirection direction)
{
    if (busy)
        return;
    CrossoverStep(Side::LowPass, direction);
    allowChange = false;
}

void LEqWindow::CrossoverTypeChange(Side side)
{
    // The reload's SetItemIndex lands here while busy; index -1 or out-of-range indexes are
    // ignored.
    if (busy)
        return;
    const bool high = side == Side::HighPass;
    const int type = CrossoverCombo(side)->ItemIndex();
    if (type < 0 || type > kMaxCrossoverType)
        return;
    LCrossoverParams c = Model().GetCrossoverParams(channel);
    TypeOf(c, high) = std::uint8_t(type);
    SendCrossover(side, c);
    DrawCrossoverNow(side, type, IndexToFreq(ClampFreqIndex(FreqOf(c, high))));
}

void LEqWindow::cbLowTypeChange() { CrossoverTypeChange(Side::HighPass); }

void LEqWindow::cbUpTypeChange() { CrossoverTypeChange(Side::LowPass); }

void LEqWindow::CalcHpLpCurve(bool highPass, int typeIndex, double frequency, int /*baseSection*/)
{
    plot->SetCrossover(highPass ? CrossoverSide::HighPass : CrossoverSide::LowPass, ClampCrossoverType(typeIndex),
                       frequency);
    plot->DrawSectionBlock(highPass ? Plot::kHighPassTotal : Plot::kLowPassTotal, 0.0f,
                           highPass ? Plot::kMarkerHighPass : Plot::kMarkerLowPass);
}

void LEqWindow::UpdateHpCurve()
{
    const LCrossoverParams c = Model().GetCrossoverParams(channel);
    CalcHpLpCurve(true, c.highPassType, float(IndexToFreq(ClampFreqIndex(c.highPassFreq))), Plot::kHighPassTotal);
    plot->DrawTotalResponse(0);
}

void LEqWindow::UpdateLpCurve()
{
    const LCrossoverParams c = Model().GetCrossoverParams(channel);
    CalcHpLpCurve(false, c.lowPassType, float(IndexToFreq(ClampFreqIndex(c.lowPassFreq))), Plot::kHighPassTotal);
    plot->DrawTotalResponse(0);
}

void LEqWindow::tmHpLpCurveTimer()
{
    tmHpLpCurve->Stop();
    const bool high = hpLpSelect != 0;
    const int section = high ? Plot::kHighPassTotal : Plot::kLowPassTotal;
    CalcHpLpCurve(high, hpLpType, hpLpFreq, Plot::kHighPassTotal);
    plot->DrawSectionParam(section, section, 0, 0, true);
    plot->DrawTotalResponse(0);
    fftDraw->UpdateCurvePage();
}

// ---- Graph ---------------------------------------------------------------------------------------------------
//
// The pointer is mapped from the corner of the plot area where the graph
// lays it out (PlotLeft, PlotTop), so that a pick matches the markers as
// drawn whatever the fonts of the axis labels.

bool LEqWindow::HitTest(int slot, double column, double level, double scale) const
{
    // Band slots use their gain; crossover slots (kHighPassTotal and up) are tested at level 0.
    const QPoint at = fftDraw->GetBlockPos(slot);
    const double g = slot < Plot::kHighPassTotal ? peqPeq->GetGainValue(slot) : 0.0;
    // For a negative gain the level is raised by 1 before comparing.
    const double l = g < 0.0 ? level + 1.0 : level;
    // A hit needs a column within 5 pixels and |l + g| truncated below 2. Example: g = 6 with
    // level -7 gives 1, which is a hit. With a scale other than 1, both columns are scaled before
    // truncation.
    const int near = scale == 1.0 ? band_text::TruncToInt(column) - at.x()
                                  : band_text::TruncToInt(scale * column) - band_text::TruncToInt(scale * at.x());
    return std::abs(near) < 5 && band_text::TruncToInt(std::fabs(l + g)) < 2;
}

void LEqWindow::fftDrawMouseDown(Qt::MouseButton button, int x, int y)
{
    // Any drag left from an earlier press is ended before a new pick.
    drag_.End();
    dragPoint = -1;
    const int w = fftDraw->GetPlotWidth();
    const int h = fftDraw->GetPlotHeight();
    if (w <= 0 || h <= 0)
        return;
    const double span = fftDraw->XMax() - fftDraw->XMin();
    const double bin = fftDraw->XMin() + double(x - fftDraw->PlotLeft()) / w * span;
    // Mapping through the axis and back makes column equal to x - PlotLeft as a double.
    const double column = w * (bin - fftDraw->XMin()) / span;
    const double level =
        band_text::TruncToInt(double(y - fftDraw->PlotTop()) / h * (fftDraw->YMax() - fftDraw->YMin())) + fftDraw->YMin();
    // Only the left button picks. A band hit does not stop the search, so the lowest band index
    // that hits ends up selected and focused. A hit at a slot at or above the band count stops the
    // search there.
    for (int i = kSlotsTested; i >= 0; --i) {
        if (button != Qt::LeftButton || !HitTest(i, column, level, 1.0))
            continue;
        dragPoint = i;
        if (i >= kind_.bands)
            break; // a crossover point: the band selection and the focus stay
        LBitmapButton* band = rzbEq_[std::size_t(i)];
        band->SetDown(true);
        rzbEq1Click(band);
        edFocus->setFocus();
    }
    if (dragPoint != -1)
        drag_.Begin(fftDraw);
}

void LEqWindow::fftDrawMouseMove(int x, int y)
{
    // A repeated position does nothing, so identical move events do not redraw or write again.
    if (x == lastMoveX_ && y == lastMoveY_)
        return;
    lastMoveX_ = x;
    lastMoveY_ = y;
    const int w = fftDraw->GetPlotWidth();
    const int h = fftDraw->GetPlotHeight();
    if (w <= 0 || h <= 0)
        return;
    const double span = fftDraw->XMax() - fftDraw->XMin();
    const double bin = fftDraw->XMin() + double(x - fftDraw->PlotLeft()) / w * span;
    const double ySpan = fftDraw->YMax() - fftDraw->YMin();
    if (dragPoint == -1) {
        // Without a drag the move only sets the cursor: a cross over any hit slot, an arrow
        // elsewhere.
        const double scale = kind_.hoverDpiScale ? HoverScale() : 1.0;
        const double column = w * (bin - fftDraw->XMin()) / span;
        const double level = band_text::TruncToInt(double(y - fftDraw->PlotTop()) / h * ySpan) + fftDraw->YMin();
        Qt::CursorShape shape = Qt::ArrowCursor;
        for (int i = kSlotsTested; i >= 0; --i) {
            if (HitTest(i, column, level, scale)) {
                shape = Qt::CrossCursor;
                break;
            }
        }
        fftDraw->setCursor(shape);
        return;
    }
    // The level under the pointer, whatever the sign of the band's gain.
    const double v = std::clamp(double(y - fftDraw->PlotTop()) / h * ySpan + fftDraw->YMin(), -kDragLevelLimit,
                                kDragLevelLimit);
    // The level's sign is flipped into a gain truncated to 0.1 dB: v = 3.47 gives -34 and then
    // -3.4 dB.
    const double db = band_text::TruncToInt(-10.0 * v) * 0.1;
    // The axis value is read on a log scale up to bin 4096: bin 4096 gives 48000 Hz and bin 2048
    // about 219 Hz. FreqToIndex and IndexToFreq then snap the result to the grid.
    const double f = std::pow(10.0, std::log10(48000.0) * bin / 4096.0);
    double hz = IndexToFreq(FreqToIndex(f));
    if (hz < kDragLowestHz)
        hz = kind_.dragLowestHz;
    else if (hz > kDragHighestHz)
        hz = kDragHighestHz;
    if (dragPoint == kHighPassPoint)
        DragCrossover(Side::HighPass, hz);
    else if (dragPoint == kLowPassPoint)
        DragCrossover(Side::LowPass, hz);
    else if (dragPoint >= 0 && dragPoint < kind_.bands)
        DragBand(dragPoint, hz, db);
}

// The model is written on every move; the curve is drawn later by the timer.
void LEqWindow::DragCrossover(Side side, double hz)
{
    const bool high = side == Side::HighPass;
    LCrossoverParams c = Model().GetCrossoverParams(channel);
    LEdit* edit = CrossoverEdit(side);
    edit->setText(Text(eq_text::SteppedFrequencyText(hz)));
    const int shown = CrossoverCombo(side)->ItemIndex();
    // The type shown in the combo wins; only when the combo has no selection is the model's type
    // kept.
    const int type = shown >= 0 ? ClampCrossoverType(shown) : ClampCrossoverType(TypeOf(c, high));
    TypeOf(c, high) = std::uint8_t(type);
    FreqOf(c, high) = std::uint16_t(ClampFreqIndex(FreqToIndex(hz)));
    ScheduleCrossoverCurve(side, float(hz), type);
    SendCrossover(side, c);
    // With handleDragBlackText the field's text takes the window's normal text colour.
    if (kind_.handleDragBlackText) {
        QPalette p = edit->palette();
        p.setColor(QPalette::Text, palette().color(QPalette::Text));
        edit->setPalette(p);
    }
}

// This path writes the model directly, because peqPeqChange ignores store changes while dragPoint
// is set.
void LEqWindow::DragBand(int band, double hz, double db)
{
    const double q = peqPeq->GetQValue(band);
    const int t = ClampPeqType(peqPeq->GetTypeValue(band));
    peqPeq->SetFreqValue(band, hz);
    peqPeq->SetGainValue(band, db);
    rzbEq_[std::size_t(band)]->SetDown(true);
    const bool bypassed = peqPeq->GetBypassValue(band);
    curveFreq = float(hz);
    curveGain = db;
    curveQ = float(q);
    curveType = t;
    curveBand = band;
    curveBypass = bypassed ? 1 : 0;
    tmMouseEqCurve->Start();
    LPeqBand value;
    value.freqIndex = std::uint16_t(ClampFreqIndex(FreqToIndex(hz)));
    value.gainCode = std::uint16_t(std::clamp(GainToCode(db), 0, kMaxGainCode));
    value.qIndex = std::uint8_t(ClampQIndex(QToIndex(q)));
    value.type = std::uint8_t(t);
    peqPeq->SetNowIndex(band);
    // The fields show the snapped indexes, not the raw pointer values.
    ShowFreqGain(value.freqIndex, value.gainCode);
    Model().SetPeqBand(channel, band, value, bypassed ? 1 : 0);
    MarkLinked();
    needsRefresh = 0;
}

void LEqWindow::fftDrawMouseUp()
{
    // Ending the drag lets the store's change events write the model again.
    drag_.End();
    dragPoint = -1;
}

void LEqWindow::edFocusKeyDown(int key)
{
    // The key nudges: the up-down a key steps, and which way.
    static const struct {
        int key;
        LUpDown* LEqWindow::*upDown;
        int step;
    } kNudges[] = {
        {LVk::Left, &LEqWindow::udPeqFrequency, -1}, {LVk::Right, &LEqWindow::udPeqFrequency, 1},
        {LVk::Add, &LEqWindow::udPeqQ, 1},           {LVk::OemPlus, &LEqWindow::udPeqQ, 1},
        {LVk::Subtract, &LEqWindow::udPeqQ, -1},     {LVk::OemMinus, &LEqWindow::udPeqQ, -1},
        {LVk::Up, &LEqWindow::udPeqGain, 1},         {LVk::Down, &LEqWindow::udPeqGain, -1},
    };
    // Only the first matching entry acts; any other key does nothing.
    for (const auto& nudge : kNudges) {
        if (nudge.key != key)
            continue;
        // Each step leaves the position at the band's index, far inside the
        // up-down's range, so a step always has its direction.
        LUpDown* upDown = this->*nudge.upDown;
        // Moving the up-down's position by one fires its change handler with that direction, which
        // steps the selected band.
        upDown->SetPosition(upDown->Position() + nudge.step);
        return;
    }
}

// ---- Views, bypass and reset ----------------------------------------------------------------------------------

void LEqWindow::SwitchView(QObject* sender, bool phase)
{
    // Clicks from anything but a radio button, or for the view already shown, change nothing.
    if (!qobject_cast<LRadioButton*>(sender) || plot->GetPhaseMode() == phase)
        return;
    plot->SetPhaseMode(phase);
    LRadioButton* chosen = phase ? rbShowPhase : rbShowGain;
    LRadioButton* other = phase ? rbShowGain : rbShowPhase;
    for (auto [button, colour] : {std::pair{chosen, QColor(Qt::yellow)}, std::pair{other, QColor(192, 192, 192)}}) {
        QPalette p = button->palette();
        p.setColor(QPalette::WindowText, colour);
        button->setPalette(p);
    }
    // Every band and both crossover curves are recomputed for the new view before the axes switch.
    UpdateEqCurves();
    UpdateLpCurve();
    UpdateHpCurve();
    SetEqGraphView(*fftDraw, phase);
    const int b = BandOf(peqPeq->GetNowIndex());
    plot->DrawSectionParam(ClampPeqType(peqPeq->GetTypeValue(b)), b, float(peqPeq->GetGainValue(b)),
                           float(peqPeq->GetQValue(b)), true);
    fftDraw->UpdateCurvePage();
    rzgFft->update();
}

void LEqWindow::rbShowGainClick(QObject* sender) { SwitchView(sender, false); }

void LEqWindow::rbShowPhaseClick(QObject* sender) { SwitchView(sender, true); }

void LEqWindow::vrbEqShowAllClick()
{
    fftDraw->SetParameterDisplay(vrbEqShowAll->Down());
    fftDraw->UpdateCurvePage();
    rzgFft->update();
}

void LEqWindow::vrbEqBypassClick()
{
    const std::uint16_t own = std::uint16_t(1u << kind_.SideBit());
    // Only the link group's bits on this window's side (input or output) are used.
    const std::uint16_t group = Model().GetLinkGroupMask(channel) & (kind_.IsInput() ? kInputBits : kOutputBits);
    std::uint16_t word = Model().GetEqBypassMask(channel);
    // The own bit decides the direction. Example: own bit 0x1, group 0x6, word 0 becomes 0x7; the
    // next click clears all three bits.
    const bool bypassNow = !(word & own);
    if (bypassNow)
        word = std::uint16_t(word | own | group);
    else
        word = std::uint16_t(word & ~(own | group));
    ShowBypassText(bypassNow);
    Model().SetEqBypassMask(channel, word);
    fftDraw->UpdateCurvePage();
    fftDraw->update();
    MarkLinked();
    needsRefresh = 0;
    // The command carries the channel and 1 for bypass or 0 for active, besides the model write
    // above.
    main_.SendCommand(CM_MCS_CMD(main_.GetDeviceId(), code::CM_MCS_EQ_BYPASS, std::uint8_t(channel),
                                 std::uint8_t(bypassNow ? 1 : 0)),
                      false, kFramed);
}

// The reset itself runs through ResetEq, and only after the user confirms.
void LEqWindow::vrbEqResetClick() { main_.ConfirmEqReset(channel); }

void LEqWindow::ResetEq()
{
    // A reset can arrive before the window was ever shown, so the controls and plot are built
    // first.
    EnsureBuilt();
    // Bands are reset from the last to the first, each sending its model default with coalescing
    // turned off, and each is shown with bypass off.
    for (int band = kind_.bands - 1; band >= 0; --band) {
        peqPeq->SetNowIndex(band);
        const LPeqBand def = Model().GetDefaultPeqBand(channel, band);
        main_.SendCommand(CM_MCS_PEQ(main_.GetDeviceId(), std::uint8_t(channel), std::uint8_t(band), def, 0), true,
                          kFramed);
        const double hz = IndexToFreq(ClampFreqIndex(def.freqIndex));
        const double db = CodeToGain(std::clamp(int(def.gainCode), 0, kMaxGainCode));
        const int q = ClampQIndex(def.qIndex);
        const int type = ClampPeqType(def.type);
        peqPeq->SetEqParamValue(band, hz, q, db, type, false);
        plot->SetBand(band, type, db, hz, QValueTable[std::size_t(q)], false);
        plot->DrawSectionBlock(band, float(db), Plot::kMarkerCircle);
    }
    cbPeqBand->SetItemIndex(0);
    ScheduleEqCurve();
    rzbEq_[0]->SetDown(true);
    // The reset ends with band 1 selected and shown, as a reload does.
    rzbEq1Click(rzbEq_[0]);
}
