// The EQ and crossover windows of the outputs and the inputs against the
// processor simulator: the real main window connected over TCP, the EQ
// windows made as the start-up makes them. Every behaviour the two kinds
// share runs once for an output window and once for an input window, with
// the expected frames and texts differing only where the kinds differ. For
// typed texts, keys, clicks and drags: what the window hands to the
// transport, what reaches the processor, what the model and the fields end
// with. After every test the processor's image is the model's, byte for
// byte.
#include "drag_endings.h"
#include "online_rig.h"

#include "band_table_members.h"
#include "bitmap_button.h"
#include "combo_box.h"
#include "control.h"
#include "conversions.h"
#include "edit.h"
#include "eq_text_rules.h"
#include "eq_window.h"
#include "eq_windows.h"
#include "filter_tables.h"
#include "label.h"
#include "network_dialog.h"
#include "peq_reset_dialog.h"
#include "plot.h"
#include "radio_button.h"
#include "ranges.h"
#include "response_graph.h"
#include "text_table.h"
#include "timer.h"
#include "up_down.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using apptest::Frame;
using apptest::PumpUntil;
using edtest::Handed;

namespace {

// The window under test and what tells its kind apart.
struct WindowCase {
    const char* name;
    int channel;                   // 0..3 inputs A..D, 4..11 outputs 1..8
    int bands;                     // PEQ bands of the channel
    std::array<int, 7> factoryFreq; // frequency indexes of the factory bands
    const char* dragLowestText;    // a crossover handle dragged left of the grid
    int totalColour;               // index into CurveColors of the total curve
    const char* caption;           // until texts are put
    const char* englishCaption;
    const char* chineseCaption;

    bool IsInput() const { return channel < 4; }
    int SideBit() const { return IsInput() ? channel : channel - 4; }
    std::uint16_t SideBits() const { return IsInput() ? 0x000F : 0x00FF; }
};

const WindowCase kWindowCases[] = {
    {"Out3", 6, 7, {31, 71, 118, 161, 200, 240, 270}, " 19.6", 6, "Parametric EQ & Crossover: Out3",
     "Parametric EQ & Crossover : Out3", "\u5747\u8861\u5668 & \u5206\u9891\u5668 : Out3"},
    {"InB", 1, 5, {49, 101, 148, 200, 255}, " 19.7", 0, "Parametric EQ & Crossover: InB",
     "Parametric EQ & Highpass/Lowpass Filter : InB",
     "\u5747\u8861\u5668 & \u9ad8\u4f4e\u5207\u6ee4\u6ce2\u5668 : InB"},
};

std::string WindowCaseName(const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; }

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name << " (channel " << c.channel << ")"; }

// The settings record of a channel's window.
LEqWindowKind KindOf(int channel) { return channel < 4 ? PeqInKind(channel) : PeqOutKind(channel - 3); }

LPeqBand Band(int freqIndex, int gainCode, int qIndex, int type)
{
    LPeqBand b;
    b.freqIndex = std::uint16_t(freqIndex);
    b.gainCode = std::uint16_t(gainCode);
    b.qIndex = std::uint8_t(qIndex);
    b.type = std::uint8_t(type);
    return b;
}

Frame PeqFrame(int channel, int band, const LPeqBand& b, bool bypass)
{
    return {code::CM_MCS_PEQ,
            {std::uint8_t(channel), std::uint8_t(band), std::uint8_t(b.gainCode & 0xFF), std::uint8_t(b.gainCode >> 8),
             std::uint8_t(b.freqIndex & 0xFF), std::uint8_t(b.freqIndex >> 8), b.qIndex, b.type,
             std::uint8_t(bypass ? 1 : 0)}};
}

Frame CrossoverFrame(bool high, int channel, int index, int type)
{
    return {high ? code::CM_MCS_HIGH_PASS : code::CM_MCS_LOW_PASS,
            {std::uint8_t(channel), std::uint8_t(index & 0xFF), std::uint8_t(index >> 8), std::uint8_t(type)}};
}

// What a window shows of its channel: band 1's controls, the crossovers and
// the graph's free text.
struct Shown {
    QString freq, gain, q;
    int type = -1;
    bool bandBypass = false;
    QString lowFreq, upFreq;
    int lowType = -1, upType = -1;
    QString graphText;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << "[" << s.freq.toStdString() << " " << s.gain.toStdString() << " " << s.q.toStdString() << " type "
               << s.type << (s.bandBypass ? " bypassed" : "") << " | " << s.lowFreq.toStdString() << "/" << s.lowType
               << " " << s.upFreq.toStdString() << "/" << s.upType << " | '" << s.graphText.toStdString() << "']";
}

Shown ShownBy(const LEqWindow& w)
{
    return {w.edPeqFrequency->text(), w.edPeqGain->text(),    w.edPeqQ->text(),       w.cbPeqType->ItemIndex(),
            w.rzbBypass->Down(),      w.edLowFrequency->text(), w.edUpFrequency->text(), w.cbLowType->ItemIndex(),
            w.cbUpType->ItemIndex(),  w.fftDraw->text};
}

struct Point {
    double index; // frequency index under the pointer (beyond 0..300 off the plot)
    double level; // dB under the pointer (beyond +-18 off the plot)
};

class EqWindowTest : public ::testing::TestWithParam<WindowCase>, protected edtest::OnlineRig {
protected:
    void SetUp() override
    {
        StartOnline();
        ASSERT_FALSE(HasFatalFailure());
        window = Open(ch);
        Forget();
    }

    void TearDown() override
    {
        EndOnline();
        fmPeqRst = nullptr;
        others.clear();
        window.reset();
        StopOnline();
    }

    // A channel's window as the start-up makes it: marked stale by its link
    // group, loaded from the model.
    std::unique_ptr<LEqWindow> Open(int channel)
    {
        auto w = std::make_unique<LEqWindow>(static_cast<TfmMainEditors&>(*main), KindOf(channel));
        LEqWindow* raw = w.get();
        LWindowLists::Get().SetStaleMarker(LWindowLists::Role::PeqEditor, raw->Kind().channel,
                                           [raw] { raw->needsRefresh = 1; });
        w->Build();
        w->RefreshFromModel(*model);
        return w;
    }



    // Loads the window from the model once what the model sent has arrived,
    // and forgets what was sent so far.
    void Reload(LEqWindow& w)
    {
        Settle();
        w.RefreshFromModel(*model);
        Forget();
    }

    std::vector<Frame> HandedOf(std::uint8_t c) const
    {
        std::vector<Frame> out;
        for (const auto& h : main->handed)
            if (h.frame.code == c)
                out.push_back(h.frame);
        return out;
    }

    std::vector<Frame> Arrived(std::uint8_t c)
    {
        std::vector<Frame> out;
        for (const auto& r : server.Processor().Received())
            if (r.handled && r.code == c)
                out.push_back({r.code, r.payload});
        return out;
    }

    // ---- Settings -----------------------------------------------------------
    // Band and crossover settings of the window's channel unless another is given.
    void PutBand(int band, const LPeqBand& b, bool bypass = false, int channel = -1)
    {
        model->SetPeqBand(channel < 0 ? ch : channel, band, b, bypass ? 1 : 0);
    }

    void PutCrossover(int highIndex, int highType, int lowIndex, int lowType, int channel = -1)
    {
        if (channel < 0)
            channel = ch;
        LCrossoverParams c = model->GetCrossoverParams(channel);
        c.highPassFreq = std::uint16_t(highIndex);
        c.highPassType = std::uint8_t(highType);
        c.lowPassFreq = std::uint16_t(lowIndex);
        c.lowPassType = std::uint8_t(lowType);
        model->SetHighPass(channel, c);
        model->SetLowPass(channel, c);
    }

    // The user picks an item of a list.
    static void Pick(LComboBox* combo, int index)
    {
        combo->SetItemIndex(index);
        emit combo->activated(index);
    }

    static void ClickArrow(LUpDown* upDown, bool up)
    {
        QTest::mouseClick(upDown, Qt::LeftButton, {}, QPoint(upDown->width() / 2, up ? 4 : upDown->height() - 4));
    }

    enum class Confirm { Enter, Leave };

    // Types a text into an emptied field and confirms it with Enter or by
    // moving the focus to the graph's key field.
    void Type(LEdit* field, const QString& text, Confirm how)
    {
        Focus(field);
        field->clear();
        if (!text.isEmpty())
            QTest::keyClicks(field, text);
        if (how == Confirm::Enter)
            QTest::keyClick(field, Qt::Key_Return);
        else
            Focus(window->edFocus);
    }

    // ---- The graph's geometry: pixels of fftDraw ---------------------------
    int PixelOfIndex(double index) const
    {
        const LMyFFTDrawPhase& g = *window->fftDraw;
        const double bin = 4096.0 * std::log10(1000.0 * std::pow(2.0, (index - 170.0) / 30.0)) / std::log10(48000.0);
        return g.PlotLeft() + int(std::lround((bin - g.XMin()) / (g.XMax() - g.XMin()) * g.GetPlotWidth()));
    }
    int PixelOfLevel(double db) const
    {
        const LMyFFTDrawPhase& g = *window->fftDraw;
        return g.PlotTop() + int(std::lround((-db - g.YMin()) / (g.YMax() - g.YMin()) * g.GetPlotHeight()));
    }
    QPoint MarkerPixel(int slot) const
    {
        return window->fftDraw->GetBlockPos(slot) + QPoint(window->fftDraw->PlotLeft(), window->fftDraw->PlotTop());
    }
    QPoint PixelOf(const Point& p) const { return QPoint(PixelOfIndex(p.index), PixelOfLevel(p.level)); }

    // The pointer moved along a path with the left button held, and the
    // button let go at its end.
    void DragAlong(const std::vector<Point>& path)
    {
        for (const Point& p : path)
            QTest::mouseMove(window->fftDraw, PixelOf(p));
        QTest::mouseRelease(window->fftDraw, Qt::LeftButton, {}, PixelOf(path.back()));
    }

    // The window's bands; its last ones by their place from the end.
    int Bands() const { return param.bands; }
    std::uint16_t OwnBit() const { return std::uint16_t(1u << param.SideBit()); }

    const WindowCase& param = GetParam();
    const int ch = param.channel;
    std::unique_ptr<LEqWindow> window;
    std::vector<std::unique_ptr<LEqWindow>> others;
};

// ---- Typed texts ------------------------------------------------------------

struct TypedCase {
    const char* text;
    std::optional<int> value; // index or code stored; none: refused
    const char* shown;        // what the field ends with
};

const TypedCase kBandFrequencyCases[] = {
    {"1k", 170, "1.00K"},     {"1kHz", 170, "1.00K"},    {"1KHZ", 170, "1.00K"},   {"1000", 170, "1.00K"},
    {"999", 170, "1.00K"},    {"1.5k", 188, "1.52K"},    {"20k", 300, "20.16K"},   {"25000", 300, "20.16K"},
    {"99999", 300, "20.16K"}, {"100", 70, "99.2"},       {"440", 134, "435.3"},    {"1,5k", 170, "1.00K"},
    {".5", 0, "19.7"},        {" 1k", 170, "1.00K"},     {" 977.2", 169, "977.2"}, {"", {}, "2.00K"},
    {"Hz", {}, "2.00K"},      {"0", {}, "2.00K"},        {"1.2.3", {}, "2.00K"},   {".", {}, "2.00K"},
    {"0k", {}, "2.00K"},      {"100 Hz", {}, "2.00K"},   {"-100", {}, "2.00K"},    {"12hz3", {}, "2.00K"},
    {"00", {}, "2.00K"},      {"0.0", {}, "2.00K"},      {",", {}, "2.00K"},       {"1Hzk", {}, "2.00K"},
};

TEST_P(EqWindowTest, TypedBandFrequenciesAreSnappedSentAndShownOrRefused)
{
    ShowActive(*window);
    const LPeqBand start = Band(200, 130, 30, 0); // 2.00K
    for (Confirm how : {Confirm::Enter, Confirm::Leave}) {
        for (const TypedCase& c : kBandFrequencyCases) {
            SCOPED_TRACE(std::string("'") + c.text + (how == Confirm::Enter ? "' Enter" : "' leaving"));
            Focus(window->edFocus);
            PutBand(4, start);
            Reload(*window);
            Pick(window->cbPeqBand, 4);
            Type(window->edPeqFrequency, QString::fromUtf8(c.text), how);
            std::vector<Frame> expected;
            if (c.value)
                expected.push_back(PeqFrame(ch, 4, Band(*c.value, 130, 30, 0), false));
            EXPECT_EQ(EditsHanded(), expected);
            EXPECT_EQ(window->edPeqFrequency->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(model->GetPeqBand(ch, 4).freqIndex, c.value.value_or(200));
            Settle();
            EXPECT_EQ(Arrived(code::CM_MCS_PEQ), expected);
        }
    }
}

const TypedCase kGainCases[] = {
    {"3dB", 150, "+3.0"},   {"3db", 150, "+3.0"},   {"3DB", 150, "+3.0"},   {"3Db", 150, "+3.0"},
    {"3.27", 152, "+3.2"},  {"-3.27", 88, "-3.2"},  {".5", 125, "+0.5"},    {"-.5", 115, "-0.5"},
    {"15", 240, "+12.0"},   {"-20", 0, "-12.0"},    {"12.1", 240, "+12.0"}, {"12.05", 240, "+12.0"},
    {"-12", 0, "-12.0"},    {"+", 120, "+0.0"},     {"1,5", 130, "+1.0"},   {"5-", 170, "+5.0"},
    {"+-5", 120, "+0.0"},   {"2.3", 143, "+2.3"},   {"", {}, "-2.0"},       {"-", {}, "-2.0"},
    {".", {}, "-2.0"},      {"--5", {}, "-2.0"},    {"1.2.3", {}, "-2.0"},  {"3x", {}, "-2.0"},
    {"3 dB", {}, "-2.0"},   {"dB", {}, "-2.0"},     {"3dB5", {}, "-2.0"},   {"3.", {}, "-2.0"},
};

TEST_P(EqWindowTest, TypedGainsAreCutLimitedSentAndShownOrRefused)
{
    ShowActive(*window);
    const LPeqBand start = Band(118, 100, 25, 0); // -2.0 dB
    for (Confirm how : {Confirm::Enter, Confirm::Leave}) {
        for (const TypedCase& c : kGainCases) {
            SCOPED_TRACE(std::string("'") + c.text + (how == Confirm::Enter ? "' Enter" : "' leaving"));
            Focus(window->edFocus);
            PutBand(2, start, true);
            Reload(*window);
            Pick(window->cbPeqBand, 2);
            Type(window->edPeqGain, QString::fromUtf8(c.text), how);
            std::vector<Frame> expected;
            if (c.value)
                expected.push_back(PeqFrame(ch, 2, Band(118, *c.value, 25, 0), true));
            EXPECT_EQ(EditsHanded(), expected);
            EXPECT_EQ(window->edPeqGain->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(model->GetPeqBand(ch, 2).gainCode, c.value.value_or(100));
            Settle();
            EXPECT_EQ(Arrived(code::CM_MCS_PEQ), expected);
        }
    }
}

const TypedCase kQCases[] = {
    {"1", 16, "1.00"},     {"0.7", 10, "0.71"},     {"2.", 28, "2.00"},      {"3.3", 37, "3.40"},
    {"5.5", 46, "5.70"},   {"10", 56, "10.10"},     {"100", 96, "102.00"},   {"0.1", 0, "0.40"},
    {"200", 100, "128.00"}, {"1,5", 16, "1.00"},    {"", {}, "1.70"},        {"0", {}, "1.70"},
    {"00", {}, "1.70"},    {"0.0", {}, "1.70"},     {",", {}, "1.70"},       {".", {}, "1.70"},
    {"1.2.3", {}, "1.70"}, {"-1", {}, "1.70"},      {"3dB", {}, "1.70"},
};

TEST_P(EqWindowTest, TypedQsAreSnappedToTheTableSentAndShownOrRefused)
{
    ShowActive(*window);
    const LPeqBand start = Band(71, 140, 25, 0); // Peak, Q 1.7
    for (Confirm how : {Confirm::Enter, Confirm::Leave}) {
        for (const TypedCase& c : kQCases) {
            SCOPED_TRACE(std::string("'") + c.text + (how == Confirm::Enter ? "' Enter" : "' leaving"));
            Focus(window->edFocus);
            PutBand(1, start);
            Reload(*window);
            Pick(window->cbPeqBand, 1);
            Type(window->edPeqQ, QString::fromUtf8(c.text), how);
            std::vector<Frame> expected;
            if (c.value)
                expected.push_back(PeqFrame(ch, 1, Band(71, 140, *c.value, 0), false));
            EXPECT_EQ(EditsHanded(), expected);
            EXPECT_EQ(window->edPeqQ->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(model->GetPeqBand(ch, 1).qIndex, c.value.value_or(25));
            Settle();
            EXPECT_EQ(Arrived(code::CM_MCS_PEQ), expected);
        }
    }
}

const TypedCase kCrossoverCases[] = {
    {"1k", 170, "1.00K"},    {"1K", 170, "1.00K"},   {"1kHz", 170, "1.00K"},  {"1000", 170, "1.00K"},
    {"2.5k", 210, "2.52K"},  {"100Hz", 70, "99.2"},  {"440", 134, "435.3"},   {"50000", 300, "20.16K"},
    {"20000", 300, "20.16K"}, {"19.6", 0, "19.7"},   {"5", 0, "19.7"},        {".5", 0, "19.7"},
    {"1,5", 0, "19.7"},      {"1,5k", 170, "1.00K"}, {" 1k", 170, "1.00K"},   {" 435.3", 134, "435.3"},
    {"", {}, nullptr},       {".", {}, nullptr},     {"0", {}, nullptr},      {"0Hz", {}, nullptr},
    {"0k", {}, nullptr},     {"1.2.3", {}, nullptr}, {"100 Hz", {}, nullptr}, {"-100", {}, nullptr},
    {"12hz3", {}, nullptr},  {"00", {}, nullptr},    {"0.0", {}, nullptr},    {",", {}, nullptr},
};

// Both crossover fields; a refused text brings back the stored frequency.
TEST_P(EqWindowTest, TypedCrossoverFrequenciesAreSentWithTheStoredTypeOrRefused)
{
    ShowActive(*window);
    for (bool high : {true, false}) {
        LEdit* field = high ? window->edLowFrequency : window->edUpFrequency;
        const int startIndex = high ? 169 : 230;
        const char* startText = high ? "977.2" : "4.00K";
        const int type = high ? 8 : 3;
        for (Confirm how : {Confirm::Enter, Confirm::Leave}) {
            for (const TypedCase& c : kCrossoverCases) {
                SCOPED_TRACE(std::string(high ? "high-pass '" : "low-pass '") + c.text +
                             (how == Confirm::Enter ? "' Enter" : "' leaving"));
                Focus(window->edFocus);
                PutCrossover(169, 8, 230, 3);
                Reload(*window);
                // The type lists show another type: the stored one is sent.
                window->cbLowType->SetItemIndex(2);
                window->cbUpType->SetItemIndex(2);
                Type(field, QString::fromUtf8(c.text), how);
                std::vector<Frame> expected;
                if (c.value)
                    expected.push_back(CrossoverFrame(high, ch, *c.value, type));
                EXPECT_EQ(EditsHanded(), expected);
                EXPECT_EQ(field->text(), QString::fromLatin1(c.shown ? c.shown : startText));
                const LCrossoverParams now = model->GetCrossoverParams(ch);
                EXPECT_EQ(high ? now.highPassFreq : now.lowPassFreq, c.value.value_or(startIndex));
                EXPECT_EQ(high ? now.lowPassFreq : now.highPassFreq, high ? 230 : 169);
                Settle();
                EXPECT_EQ(Arrived(high ? code::CM_MCS_HIGH_PASS : code::CM_MCS_LOW_PASS), expected);
            }
        }
    }
}

// Enter keeps the focus in the field; leaving it afterwards reads the text
// the field now shows and sends the same value once more.
TEST_P(EqWindowTest, LeavingAFieldAfterEnterSendsTheSameValueAgain)
{
    ShowActive(*window);
    const struct {
        const char* field;
        const char* text;
        Frame frame;
    } cases[] = {
        {"edPeqFrequency", "1.5k", PeqFrame(ch, 0, Band(188, 120, 25, 0), false)},
        {"edPeqGain", "-3.27", PeqFrame(ch, 0, Band(31, 88, 25, 0), false)},
        {"edPeqQ", "5.5", PeqFrame(ch, 0, Band(31, 120, 46, 0), false)},
        {"edLowFrequency", "440", CrossoverFrame(true, ch, 134, 8)},
        {"edUpFrequency", "2.5k", CrossoverFrame(false, ch, 210, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Focus(window->edFocus);
        PutBand(0, Band(31, 120, 25, 0));
        PutCrossover(60, 8, 250, 3);
        Reload(*window);
        auto* field = window->FindControl<LEdit>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        Type(field, QString::fromLatin1(c.text), Confirm::Enter);
        EXPECT_TRUE(field->hasFocus());
        Focus(window->edFocus);
        EXPECT_EQ(EditsHanded(), (std::vector<Frame>{c.frame, c.frame}));
        Settle();
        EXPECT_EQ(Arrived(c.frame.code), (std::vector<Frame>{c.frame, c.frame}));
    }
}

// ---- The crossover up-downs --------------------------------------------------

// A step writes the frequency with a blank before the texts below 1 kHz;
// leaving the field reads that text back and sends the same index again.
TEST_P(EqWindowTest, CrossoverStepsAreSentAndTheirTextsReadBackWhenLeavingTheField)
{
    ShowActive(*window);
    const struct {
        bool high;
        int start;
        bool up;
        int end;
        const char* stepped; // the text the step writes
        const char* left;    // the text after leaving the field
    } cases[] = {
        {true, 170, false, 169, " 977.2", "977.2"}, {false, 170, false, 169, " 977.2", "977.2"},
        {true, 169, true, 170, "1.00K", "1.00K"},   {false, 0, false, 0, " 19.7", "19.7"},
        {true, 300, true, 300, "20.16K", "20.16K"}, {false, 133, true, 134, " 435.3", "435.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.high ? "high-pass " : "low-pass ") + std::to_string(c.start) + (c.up ? " up" : " down"));
        Focus(window->edFocus);
        const int otherIndex = 150;
        PutCrossover(c.high ? c.start : otherIndex, 5, c.high ? otherIndex : c.start, 11);
        Reload(*window);
        LEdit* field = c.high ? window->edLowFrequency : window->edUpFrequency;
        LUpDown* upDown = c.high ? window->udLowFrequency : window->udUpFrequency;
        const Frame frame = CrossoverFrame(c.high, ch, c.end, c.high ? 5 : 11);
        Focus(field);
        ClickArrow(upDown, c.up);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.stepped));
        EXPECT_EQ(upDown->Position(), c.end);
        EXPECT_EQ(EditsHanded(), std::vector<Frame>{frame});
        Focus(window->edFocus);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.left));
        EXPECT_EQ(EditsHanded(), (std::vector<Frame>{frame, frame}));
        const LCrossoverParams now = model->GetCrossoverParams(ch);
        EXPECT_EQ(c.high ? now.highPassFreq : now.lowPassFreq, c.end);
        EXPECT_EQ(c.high ? now.lowPassFreq : now.highPassFreq, otherIndex);
        Settle();
        EXPECT_EQ(Arrived(frame.code), (std::vector<Frame>{frame, frame}));
    }
}

// The crossover redraw and the band redraw each draw their own values, in
// whichever order the two edits were scheduled before the timers ran.
TEST_P(EqWindowTest, ScheduledCrossoverAndBandRedrawsKeepTheirOwnFrequencies)
{
    for (bool high : {true, false}) {
        for (bool crossoverFirst : {true, false}) {
            SCOPED_TRACE(std::string(high ? "high-pass" : "low-pass") + (crossoverFirst ? ", crossover first" : ", band first"));
            PutBand(1, Band(71, 150, 25, 0));
            PutCrossover(100, 1, 250, 1); // a one-stage type: the section holds the corner frequency
            Reload(*window);
            Pick(window->cbPeqBand, 1);
            auto stepCrossover = [&] { ClickArrow(high ? window->udLowFrequency : window->udUpFrequency, true); };
            auto editBand = [&] {
                window->edPeqFrequency->setText(QStringLiteral("5k"));
                window->edPeqFrequencyEntry();
            };
            if (crossoverFirst) {
                stepCrossover();
                editBand();
            } else {
                editBand();
                stepCrossover();
            }
            ASSERT_TRUE(window->tmHpLpCurve->Enabled());
            ASSERT_TRUE(window->tmMouseEqCurve->Enabled());
            ASSERT_TRUE(PumpUntil([&] { return !window->tmHpLpCurve->Enabled() && !window->tmMouseEqCurve->Enabled(); }));

            const int section = high ? Plot::kHighPassTotal : Plot::kLowPassTotal;
            const double crossoverHz = IndexToFreq(high ? 101 : 251);
            const double bandHz = IndexToFreq(model->GetPeqBand(ch, 1).freqIndex);
            EXPECT_NEAR(window->plot->Section(section).freq, crossoverHz, crossoverHz * 1e-4);
            EXPECT_NEAR(window->plot->Section(1).freq, bandHz, bandHz * 1e-4);
            const QPoint crossoverMarker = window->fftDraw->GetBlockPos(section);
            const QPoint bandMarker = window->fftDraw->GetBlockPos(1);
            // Drawn from the model, the markers stay where they are.
            window->RefreshFromModel(*model);
            EXPECT_EQ(window->fftDraw->GetBlockPos(section), crossoverMarker);
            EXPECT_EQ(window->fftDraw->GetBlockPos(1), bandMarker);
            Settle();
        }
    }
}

// ---- Band type, the Q rule and the Q shown -----------------------------------

TEST_P(EqWindowTest, ChangingTheBandTypeAppliesTheQRuleAndSendsWhatIsStored)
{
    const struct {
        int fromType;
        int fromQ;
        int toType;
        int q;      // Q index stored and sent
        int frames; // twice when the rule changed Q
        const char* shown;
    } cases[] = {
        {0, 25, 1, 10, 2, "0.71"}, // Peak 1.7 -> Low Shelf
        {1, 28, 2, 10, 2, "0.71"}, // Low Shelf 2.0 -> High Shelf: a new type of the group
        {1, 10, 2, 10, 1, "0.71"}, // already 0.71
        {1, 10, 0, 25, 2, "1.70"}, // Low Shelf -> Peak: the band's default Q
        {1, 10, 5, 25, 2, "1.70"}, // -> Allpass 1
        {4, 35, 6, 25, 2, "1.70"}, // High Pass -> Allpass 2
        {0, 25, 6, 25, 1, "1.70"}, // already the default
        {0, 46, 3, 10, 2, "0.71"}, // Peak 5.7 -> Low Pass
        {0, 46, 5, 25, 2, "1.70"}, // Peak 5.7 -> Allpass 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.fromType) + " Q " + std::to_string(c.fromQ) + " -> type " +
                     std::to_string(c.toType));
        PutBand(2, Band(118, 150, c.fromQ, c.fromType));
        Reload(*window);
        Pick(window->cbPeqBand, 2);
        Pick(window->cbPeqType, c.toType);
        const Frame frame = PeqFrame(ch, 2, Band(118, 150, c.q, c.toType), false);
        EXPECT_EQ(EditsHanded(), std::vector<Frame>(std::size_t(c.frames), frame));
        EXPECT_EQ(window->edPeqQ->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(model->GetPeqBand(ch, 2).qIndex, c.q);
        Settle();
        EXPECT_EQ(Arrived(code::CM_MCS_PEQ), std::vector<Frame>(std::size_t(c.frames), frame));
    }
}

// On a shelf or pass band a Q above 3.0 is stored as 3.0, and the Q field
// shows what was stored, whether the Q was typed or stepped.
TEST_P(EqWindowTest, TheQFieldShowsTheStoredQAfterTheShelfAndPassCap)
{
    ShowActive(*window);
    enum Action { Typed, StepUp, StepDown };
    const struct {
        int type;
        int fromQ;
        Action action;
        const char* text;
        int q;
        int frames;
        const char* shown;
    } cases[] = {
        {1, 10, Typed, "10", 35, 2, "3.00"},   {2, 10, Typed, "3.3", 35, 2, "3.00"},
        {3, 10, Typed, "200", 35, 2, "3.00"},  {4, 10, Typed, "2", 28, 1, "2.00"},
        {4, 35, StepUp, "", 35, 2, "3.00"},    {1, 35, StepUp, "", 35, 2, "3.00"},
        {2, 35, StepDown, "", 34, 1, "2.80"},  {0, 35, StepUp, "", 36, 1, "3.20"},
        {0, 10, Typed, "10", 56, 1, "10.10"},  {5, 10, Typed, "10", 56, 1, "10.10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " Q " + std::to_string(c.fromQ) + " '" + c.text + "' " +
                     std::to_string(int(c.action)));
        Focus(window->edFocus);
        const int band = Bands() - 2; // band 6 of an output, band 4 of an input
        PutBand(band, Band(240, 110, c.fromQ, c.type));
        Reload(*window);
        Pick(window->cbPeqBand, band);
        if (c.action == Typed)
            Type(window->edPeqQ, QString::fromLatin1(c.text), Confirm::Enter);
        else
            ClickArrow(window->udPeqQ, c.action == StepUp);
        const Frame frame = PeqFrame(ch, band, Band(240, 110, c.q, c.type), false);
        EXPECT_EQ(EditsHanded(), std::vector<Frame>(std::size_t(c.frames), frame));
        EXPECT_EQ(window->edPeqQ->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(model->GetPeqBand(ch, band).qIndex, c.q);
        Settle();
        EXPECT_EQ(Arrived(code::CM_MCS_PEQ), std::vector<Frame>(std::size_t(c.frames), frame));
    }
}

// A refresh shows band 1 as the model holds it, a shelf above Q 3.0 too, and
// sends nothing; the next edit of the band stores the capped Q.
TEST_P(EqWindowTest, TheRefreshShowsTheModelsQAndSendsNothing)
{
    ShowActive(*window);
    const struct {
        int type;
        int q;
        const char* shown;
    } cases[] = {{1, 36, "3.20"}, {2, 60, "12.70"}, {3, 100, "128.00"}, {4, 46, "5.70"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " Q " + std::to_string(c.q));
        Focus(window->edFocus);
        const LPeqBand held = Band(31, 130, c.q, c.type);
        PutBand(0, held);
        Settle();
        Forget();
        window->RefreshFromModel(*model);
        EXPECT_TRUE(EditsHanded().empty());
        EXPECT_EQ(window->edPeqQ->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(window->peqPeq->GetQValue(0), QValueTable[std::size_t(c.q)]);
        EXPECT_EQ(model->GetPeqBand(ch, 0).qIndex, c.q);
        EXPECT_EQ(window->busy, 0);

        Type(window->edPeqGain, QStringLiteral("1"), Confirm::Enter);
        const Frame capped = PeqFrame(ch, 0, Band(31, 130, 35, c.type), false);
        EXPECT_EQ(EditsHanded(), (std::vector<Frame>{capped, capped}));
        Settle();
    }
}

// ---- Band bypass and channel EQ bypass ----------------------------------------

TEST_P(EqWindowTest, BandBypassSendsTheBandWithItsFlag)
{
    const LPeqBand held = Band(161, 170, 30, 2);
    PutBand(3, held);
    Reload(*window);
    Pick(window->cbPeqBand, 3);
    for (bool bypass : {true, false, true}) {
        SCOPED_TRACE(bypass ? "down" : "up");
        Forget();
        window->rzbBypass->click();
        EXPECT_EQ(window->rzbBypass->Down(), bypass);
        EXPECT_EQ(EditsHanded(), std::vector<Frame>{PeqFrame(ch, 3, held, bypass)});
        EXPECT_EQ(model->GetBandBypass(ch, 3), bypass);
        EXPECT_EQ(model->GetBandBypass(ch, 2), false);
        Settle();
        EXPECT_EQ(Arrived(code::CM_MCS_PEQ), std::vector<Frame>{PeqFrame(ch, 3, held, bypass)});
    }
    // Band 3 has no bypass: choosing it brings the button up; band 4 down again.
    Pick(window->cbPeqBand, 2);
    EXPECT_FALSE(window->rzbBypass->Down());
    Pick(window->cbPeqBand, 3);
    EXPECT_TRUE(window->rzbBypass->Down());
}

TEST_P(EqWindowTest, ChannelEqBypassSendsOneFrameSetsTheBitAndShowsTheWord)
{
    ASSERT_EQ(model->GetEqBypassMask(ch) & OwnBit(), 0u);
    for (bool bypassed : {true, false, true, false}) {
        SCOPED_TRACE(bypassed ? "bypass" : "active");
        Forget();
        window->vrbEqBypass->click();
        const Frame frame{code::CM_MCS_EQ_BYPASS, {std::uint8_t(ch), std::uint8_t(bypassed ? 1 : 0)}};
        EXPECT_EQ(EditsHanded(), std::vector<Frame>{frame});
        EXPECT_EQ((model->GetEqBypassMask(ch) & OwnBit()) != 0, bypassed);
        EXPECT_EQ(model->GetEqBypassMask(ch) & ~unsigned(OwnBit()), 0u); // no other channel
        EXPECT_EQ(window->fftDraw->text, bypassed ? QStringLiteral("BYPASS") : QString());
        EXPECT_EQ(window->fftDraw->textX, 117);
        EXPECT_EQ(window->fftDraw->textY, 90);
        EXPECT_EQ(window->needsRefresh, 0);
        Settle();
        EXPECT_EQ(Arrived(code::CM_MCS_EQ_BYPASS), std::vector<Frame>{frame});
        // A reload shows the same from the model.
        window->fftDraw->text = QStringLiteral("stale");
        window->RefreshFromModel(*model);
        EXPECT_EQ(window->fftDraw->text, bypassed ? QStringLiteral("BYPASS") : QString());
    }
}

// The bypass follows the channel's link group as the model finds it: the
// channel's own mask when it holds the channel, else the first lower mask
// of the side that holds it, else the channel alone. A second click clears
// the group and the channel's own bit, whether or not its own mask holds it.
// One frame, for the window's channel, each time.
TEST_P(EqWindowTest, ChannelEqBypassSetsAndClearsTheLinkGroupsBits)
{
    const int s = param.SideBit(); // the side's channels s - 1 and s + 1 exist for both windows
    const std::uint16_t lower = std::uint16_t(1u << (s - 1)), own = OwnBit(), upper = std::uint16_t(1u << (s + 1));
    const struct {
        const char* name;
        std::uint16_t lowerMask; // link mask of the channel below
        std::uint16_t ownMask;   // link mask of the window's channel
        std::uint16_t group;     // the bits the bypass sets and clears
    } cases[] = {
        {"unlinked", 0, 0, own},
        {"own mask holds the channel", 0, std::uint16_t(lower | own | upper), std::uint16_t(lower | own | upper)},
        {"own mask without the channel, none below holds it", 0, std::uint16_t(lower | upper), own},
        {"own mask without the channel, the one below holds it", std::uint16_t(lower | own), lower,
         std::uint16_t(lower | own)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->SetLinkMask(ch - 1, c.lowerMask);
        model->SetLinkMask(ch, c.ownMask);
        Settle();
        ASSERT_EQ(model->GetLinkGroupMask(ch), c.group);
        ASSERT_EQ(model->GetEqBypassMask(ch), 0u);
        for (bool bypassed : {true, false}) {
            SCOPED_TRACE(bypassed ? "bypass" : "active");
            Forget();
            window->vrbEqBypass->click();
            const Frame frame{code::CM_MCS_EQ_BYPASS, {std::uint8_t(ch), std::uint8_t(bypassed ? 1 : 0)}};
            EXPECT_EQ(EditsHanded(), std::vector<Frame>{frame});
            EXPECT_EQ(model->GetEqBypassMask(ch), bypassed ? c.group : 0u);
            EXPECT_EQ(window->fftDraw->text, bypassed ? QStringLiteral("BYPASS") : QString());
            Settle();
            EXPECT_EQ(Arrived(code::CM_MCS_EQ_BYPASS), std::vector<Frame>{frame});
        }
    }
    model->SetLinkMask(ch - 1, 0);
    model->SetLinkMask(ch, 0);
}

// ---- EQ reset ----------------------------------------------------------------------

TEST_P(EqWindowTest, EqResetSendsEveryBandTwiceFromTheLastAndLeavesTheFactoryBands)
{
    const std::array<int, 7>& factoryFreq = param.factoryFreq;
    const std::size_t frames = 2 * std::size_t(Bands()); // 14 for an output, 10 for an input
    enum How { Direct, ConfirmOk, ConfirmCancel };
    for (How how : {Direct, ConfirmOk, ConfirmCancel}) {
        SCOPED_TRACE(how == Direct ? "direct" : how == ConfirmOk ? "confirmed" : "cancelled");
        for (int b = 0; b < Bands(); ++b)
            PutBand(b, Band(100 + 10 * b, 150 + b, 40, b % 3), b == 2);
        PutCrossover(30, 2, 260, 7);
        Settle();
        if ((model->GetEqBypassMask(ch) & OwnBit()) == 0)
            window->vrbEqBypass->click(); // the channel's EQ bypass stays as it is
        Reload(*window);
        Pick(window->cbPeqBand, 4);
        const LImageBytes before = ImageToBytes(model->Image());

        if (how == Direct) {
            window->ResetEq();
        } else {
            TfmPeqRst dialog(*main);
            fmPeqRst = &dialog;
            LWindowLists::Get().SetEqReset(ch, [this] { window->ResetEq(); });
            QTimer answer;
            bool answered = false;
            QObject::connect(&answer, &QTimer::timeout, [&] {
                if (dialog.isVisible() && !answered) {
                    answered = true;
                    (how == ConfirmOk ? dialog.btnOK : dialog.btnCancel)->click();
                }
            });
            answer.start(10);
            window->vrbEqReset->click(); // returns when the dialog is closed
            fmPeqRst = nullptr;
            EXPECT_TRUE(answered);
        }

        if (how == ConfirmCancel) {
            EXPECT_TRUE(EditsHanded().empty());
            EXPECT_EQ(ImageToBytes(model->Image()), before);
            continue;
        }
        std::vector<Frame> expected;
        for (int b = Bands() - 1; b >= 0; --b) // from the last band to band 1
            for (int twice = 0; twice < 2; ++twice)
                expected.push_back(PeqFrame(ch, b, Band(factoryFreq[b], 120, 25, 0), false));
        EXPECT_EQ(EditsHanded(), expected);
        const std::vector<Handed> edits = Edits();
        ASSERT_EQ(edits.size(), frames);
        for (std::size_t i = 0; i < frames; ++i) // the reset's own frame may not be merged, the model's may
            EXPECT_EQ(edits[i].noCoalesce, i % 2 == 0) << "frame " << i;
        for (int b = 0; b < Bands(); ++b) {
            const LPeqBand now = model->GetPeqBand(ch, b);
            EXPECT_EQ(now.freqIndex, factoryFreq[b]) << "band " << b + 1;
            EXPECT_EQ(now.gainCode, 120) << "band " << b + 1;
            EXPECT_EQ(now.qIndex, 25) << "band " << b + 1;
            EXPECT_EQ(now.type, 0) << "band " << b + 1;
            EXPECT_FALSE(model->GetBandBypass(ch, b)) << "band " << b + 1;
        }
        EXPECT_NE(model->GetEqBypassMask(ch) & OwnBit(), 0u);
        const LCrossoverParams c = model->GetCrossoverParams(ch);
        EXPECT_EQ(c.highPassFreq, 30);
        EXPECT_EQ(c.highPassType, 2);
        EXPECT_EQ(c.lowPassFreq, 260);
        EXPECT_EQ(c.lowPassType, 7);
        EXPECT_EQ(window->cbPeqBand->ItemIndex(), 0);
        EXPECT_EQ(window->edPeqFrequency->text(), QString::fromStdString(eq_text::FrequencyIndexText(factoryFreq[0])));
        EXPECT_EQ(window->edPeqGain->text(), QStringLiteral("+0.0"));
        EXPECT_EQ(window->edPeqQ->text(), QStringLiteral("1.70"));
        EXPECT_EQ(window->cbPeqType->ItemIndex(), 0);
        EXPECT_FALSE(window->rzbBypass->Down());
        EXPECT_EQ(window->busy, 0);
        Settle();
        EXPECT_EQ(Arrived(code::CM_MCS_PEQ), expected);
    }
}

// ---- Graph keys ----------------------------------------------------------------------

TEST_P(EqWindowTest, GraphKeysStepTheSelectedBand)
{
    const LPeqBand start = Band(161, 120, 25, 0);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int freq, gain, q; // the band after the key
    } cases[] = {
        {Qt::Key_Left, {}, 160, 120, 25},  {Qt::Key_Right, {}, 162, 120, 25},
        {Qt::Key_Up, {}, 161, 121, 25},    {Qt::Key_Down, {}, 161, 119, 25},
        {Qt::Key_Plus, {}, 161, 120, 26},  {Qt::Key_Plus, Qt::KeypadModifier, 161, 120, 26},
        {Qt::Key_Equal, {}, 161, 120, 26}, {Qt::Key_Minus, {}, 161, 120, 24},
        {Qt::Key_Minus, Qt::KeypadModifier, 161, 120, 24},
        {Qt::Key_A, {}, 161, 120, 25}, // any other key: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        PutBand(3, start);
        Reload(*window);
        Pick(window->cbPeqBand, 3);
        QTest::keyClick(window->edFocus, c.key, c.modifiers);
        const LPeqBand end = Band(c.freq, c.gain, c.q, 0);
        const bool moved = c.freq != 161 || c.gain != 120 || c.q != 25;
        EXPECT_EQ(EditsHanded(), moved ? std::vector<Frame>{PeqFrame(ch, 3, end, false)} : std::vector<Frame>{});
        EXPECT_EQ(window->edPeqFrequency->text(), QString::fromStdString(eq_text::FrequencyIndexText(c.freq)));
        EXPECT_EQ(window->edPeqGain->text(), QString::fromStdString(eq_text::GainCodeText(c.gain)));
        EXPECT_EQ(window->edPeqQ->text(), QString::fromStdString(eq_text::QIndexText(c.q)));
        Settle();
    }
}

// However often a key is pressed, it keeps stepping: an up-down whose own
// position stands near its bound still steps the band to the end of the
// grid, where the band stays and the up-down stays at the band's index, so
// the next band and the other direction step at once.
TEST_P(EqWindowTest, GraphKeysNeverStopStepping)
{
    const struct {
        const char* name;
        Qt::Key forward;
        Qt::Key back;
        LUpDown* LEqWindow::*upDown;
        int top;
    } rows[] = {
        {"frequency", Qt::Key_Right, Qt::Key_Left, &LEqWindow::udPeqFrequency, 300},
        {"gain", Qt::Key_Up, Qt::Key_Down, &LEqWindow::udPeqGain, 240},
        {"Q", Qt::Key_Plus, Qt::Key_Minus, &LEqWindow::udPeqQ, 100},
    };
    auto value = [](const LPeqBand& b, const char* name) {
        const std::string n = name;
        return n == "frequency" ? int(b.freqIndex) : n == "gain" ? int(b.gainCode) : int(b.qIndex);
    };
    constexpr int kPresses = 40;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Band 1 twenty steps below the top of its scale, band 2 in the middle.
        LPeqBand first = Band(31, 100, 20, 0);
        const std::string name = r.name;
        if (name == "frequency")
            first.freqIndex = std::uint16_t(r.top - 20);
        else if (name == "gain")
            first.gainCode = std::uint16_t(r.top - 20);
        else
            first.qIndex = std::uint8_t(r.top - 20);
        PutBand(0, first);
        PutBand(1, Band(71, 110, 30, 0));
        Reload(*window);
        // The up-down five steps below the bound of its own range, as
        // hundreds of presses would have left it if each press moved it
        // on: a press must still step the band all the way to its top.
        LUpDown* upDown = window.get()->*r.upDown;
        window->busy = 1; // set without a step
        upDown->SetPosition(upDown->Max() - 5);
        window->busy = 0;
        ASSERT_EQ(upDown->Position(), upDown->Max() - 5);
        for (int i = 0; i < kPresses; ++i) {
            QTest::keyClick(window->edFocus, r.forward);
            QCoreApplication::processEvents(); // as between the presses of a held key
        }
        EXPECT_EQ(HandedOf(code::CM_MCS_PEQ).size(), std::size_t(kPresses)); // every press is sent
        EXPECT_EQ(value(model->GetPeqBand(ch, 0), r.name), r.top);
        EXPECT_EQ((window.get()->*r.upDown)->Position(), r.top);

        // Band 2 steps at once, both ways.
        Pick(window->cbPeqBand, 1);
        const int band2 = value(model->GetPeqBand(ch, 1), r.name);
        QTest::keyClick(window->edFocus, r.forward);
        EXPECT_EQ(value(model->GetPeqBand(ch, 1), r.name), band2 + 1);
        QTest::keyClick(window->edFocus, r.back);
        QTest::keyClick(window->edFocus, r.back);
        EXPECT_EQ(value(model->GetPeqBand(ch, 1), r.name), band2 - 1);
        EXPECT_EQ((window.get()->*r.upDown)->Position(), band2 - 1);

        // And the last of every press reaches the processor.
        Settle();
        const std::vector<Frame> arrived = Arrived(code::CM_MCS_PEQ);
        ASSERT_FALSE(arrived.empty());
        EXPECT_EQ(arrived.back(), HandedOf(code::CM_MCS_PEQ).back());
    }
}

// ---- Dragging on the graph -------------------------------------------------------------

TEST_P(EqWindowTest, ADraggedBandFollowsThePointerAndItsLastPositionReachesTheProcessor)
{
    ShowActive(*window);
    const struct {
        const char* name;
        int band;
        LPeqBand start;
        bool bypass;
        std::vector<Point> path;
        int index;    // expected frequency index
        double level; // expected gain, dB
        bool exact;   // at a limit: exactly
    } cases[] = {
        {"up from +1.0", 1, Band(71, 130, 25, 0), false, {{80, 1.8}, {90, 2.57}}, 90, 2.57, false},
        {"negative gain", 2, Band(118, 90, 40, 2), false, {{120, -2.8}, {125, -2.5}}, 125, -2.5, false},
        {"across 0 dB", 3, Band(161, 60, 25, 0), true, {{165, -4.0}, {168, -0.6}, {170, 4.0}}, 170, 4.0, false},
        {"below the plot", 4, Band(200, 120, 25, 5), false, {{190, -6.0}, {195, -30.0}}, 195, -12.0, true},
        {"above the plot", Bands() - 2, Band(240, 170, 60, 0), false, {{235, 8.0}, {230, 30.0}}, 230, 12.0, true},
        {"left of the plot", 0, Band(31, 120, 25, 0), false, {{20, 0.5}, {-60, 0.5}}, 0, 0.5, false},
        {"right of the plot", Bands() - 1, Band(270, 120, 25, 0), false, {{290, -1.5}, {380, -1.5}}, 300, -1.5, false},
        {"a long drag", 1, Band(71, 120, 25, 0), false, {}, 140, -7.3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutBand(c.band, c.start, c.bypass);
        PutCrossover(0, 0, 300, 0);
        Reload(*window);
        std::vector<Point> path = c.path;
        if (path.empty())
            for (int i = 1; i <= 40; ++i)
                path.push_back({71 + (140 - 71) * i / 40.0, -7.3 * i / 40.0});

        const QPoint at = MarkerPixel(c.band);
        QTest::mousePress(window->fftDraw, Qt::LeftButton, {}, at);
        ASSERT_EQ(window->dragPoint, c.band);
        EXPECT_EQ(window->cbPeqBand->ItemIndex(), c.band);
        EXPECT_TRUE(window->edFocus->hasFocus());
        DragAlong(path);
        EXPECT_EQ(window->dragPoint, -1);

        // One frame per move, for the dragged band only, its Q, type and bypass unchanged.
        const std::vector<Frame> handed = EditsHanded();
        EXPECT_EQ(handed.size(), path.size());
        for (const Frame& f : handed) {
            ASSERT_EQ(f.data.size(), 9u);
            EXPECT_EQ(f.data[0], ch);
            EXPECT_EQ(f.data[1], c.band);
            EXPECT_EQ(f.data[6], c.start.qIndex);
            EXPECT_EQ(f.data[7], c.start.type);
            EXPECT_EQ(f.data[8], c.bypass ? 1 : 0);
        }
        const LPeqBand end = model->GetPeqBand(ch, c.band);
        const int gainCode = int(std::lround(120 + 10 * c.level));
        if (c.exact) {
            EXPECT_EQ(end.gainCode, gainCode);
        } else {
            EXPECT_NEAR(int(end.gainCode), gainCode, 2); // within the pointer's pixel
        }
        EXPECT_NEAR(int(end.freqIndex), c.index, 1);
        EXPECT_EQ(end.qIndex, c.start.qIndex);
        EXPECT_EQ(end.type, c.start.type);
        EXPECT_EQ(model->GetBandBypass(ch, c.band), c.bypass);
        EXPECT_EQ(window->edPeqFrequency->text(), QString::fromStdString(eq_text::FrequencyIndexText(end.freqIndex)));
        EXPECT_EQ(window->edPeqGain->text(), QString::fromStdString(eq_text::GainCodeText(end.gainCode)));
        ASSERT_FALSE(handed.empty());
        EXPECT_EQ(handed.back(), PeqFrame(ch, c.band, end, c.bypass));

        Settle();
        const std::vector<Frame> arrived = Arrived(code::CM_MCS_PEQ);
        ASSERT_FALSE(arrived.empty());
        EXPECT_EQ(arrived.back(), handed.back());
        EXPECT_LE(arrived.size(), handed.size());
    }
}

TEST_P(EqWindowTest, ADraggedCrossoverHandleMovesItsFrequencyOnly)
{
    ShowActive(*window);
    const struct {
        const char* name;
        bool high;
        std::vector<Point> path;
        int index;
        const char* text; // the field's text at the end, when fixed
    } cases[] = {
        {"high-pass", true, {{30, 3.0}, {45, -5.0}, {60, 9.0}}, 60, nullptr},
        {"low-pass", false, {{280, 0.0}, {240, 2.0}, {220, -2.0}}, 220, nullptr},
        {"high-pass left of the plot", true, {{5, 0.0}, {-60, 0.0}}, 0, param.dragLowestText},
        {"low-pass right of the plot", false, {{298, 0.0}, {400, 0.0}}, 300, "20.16K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutCrossover(15, 8, 290, 3);
        Reload(*window);
        Pick(window->cbPeqBand, 2);
        Focus(window->edPeqGain);
        const int slot = c.high ? LEqWindow::kHighPassPoint : LEqWindow::kLowPassPoint;
        const int type = c.high ? 8 : 3;
        QTest::mousePress(window->fftDraw, Qt::LeftButton, {}, MarkerPixel(slot));
        ASSERT_EQ(window->dragPoint, slot);
        EXPECT_EQ(window->cbPeqBand->ItemIndex(), 2); // the band selection and the focus stay
        EXPECT_TRUE(window->edPeqGain->hasFocus());
        for (const Point& p : c.path)
            QTest::mouseMove(window->fftDraw, QPoint(PixelOfIndex(p.index), PixelOfLevel(p.level)));
        QTest::mouseRelease(window->fftDraw, Qt::LeftButton, {}, QPoint(PixelOfIndex(c.path.back().index), 0));
        EXPECT_EQ(window->dragPoint, -1);

        const LCrossoverParams now = model->GetCrossoverParams(ch);
        const int index = c.high ? now.highPassFreq : now.lowPassFreq;
        if (c.text) {
            EXPECT_EQ(index, c.index);
        } else {
            EXPECT_NEAR(index, c.index, 1);
        }
        EXPECT_EQ(c.high ? now.highPassType : now.lowPassType, type);
        EXPECT_EQ(c.high ? now.lowPassFreq : now.highPassFreq, c.high ? 290 : 15);
        const std::vector<Frame> handed = EditsHanded();
        EXPECT_EQ(handed.size(), c.path.size());
        ASSERT_FALSE(handed.empty());
        EXPECT_EQ(handed.back(), CrossoverFrame(c.high, ch, index, type));
        const QString text = (c.high ? window->edLowFrequency : window->edUpFrequency)->text();
        if (c.text) {
            EXPECT_EQ(text, QString::fromLatin1(c.text));
        }
        EXPECT_EQ(text.startsWith(u' '), IndexToFreq(index) < 1000.0 || index == 0);
        EXPECT_EQ(eq_text::ReadFrequency(text.toStdString()), index); // the text reads back
        // The handle is drawn where the model has it.
        ASSERT_TRUE(PumpUntil([&] { return !window->tmHpLpCurve->Enabled(); }));
        const QPoint handle = window->fftDraw->GetBlockPos(slot);
        window->RefreshFromModel(*model);
        EXPECT_EQ(window->fftDraw->GetBlockPos(slot), handle);

        Settle();
        const std::vector<Frame> arrived = Arrived(c.high ? code::CM_MCS_HIGH_PASS : code::CM_MCS_LOW_PASS);
        ASSERT_FALSE(arrived.empty());
        EXPECT_EQ(arrived.back(), handed.back());
    }
}

// What a press on the graph picks: a handle before any band, the low-pass
// handle before the high-pass one, the lowest-numbered of two bands at one
// place; a marker within a few pixels and within 2 dB, with the left button
// only. A pick sends nothing.
TEST_P(EqWindowTest, APressOnTheGraphPicksTheRightPoint)
{
    ShowActive(*window);
    const struct {
        const char* name;
        std::function<void()> place; // puts the model's points in place
        int slot;                    // the marker pressed on
        int dx;                      // pixels right of it
        double level;                // pointer level (NAN: the marker's own height)
        Qt::MouseButton button;
        int picked;  // dragPoint after the press
        int band;    // band selected after it
    } cases[] = {
        {"a band", [&] { PutBand(1, Band(71, 150, 25, 0)); }, 1, 0, NAN, Qt::LeftButton, 1, 1},
        {"3 px right", [&] { PutBand(1, Band(71, 150, 25, 0)); }, 1, 3, NAN, Qt::LeftButton, 1, 1},
        {"3 px left", [&] { PutBand(1, Band(71, 150, 25, 0)); }, 1, -3, NAN, Qt::LeftButton, 1, 1},
        {"7 px right", [&] { PutBand(1, Band(71, 150, 25, 0)); }, 1, 7, NAN, Qt::LeftButton, -1, 3},
        {"7 px left", [&] { PutBand(1, Band(71, 150, 25, 0)); }, 1, -7, NAN, Qt::LeftButton, -1, 3},
        {"+5.0 at +3.5", [&] { PutBand(1, Band(71, 170, 25, 0)); }, 1, 0, 3.5, Qt::LeftButton, 1, 1},
        {"+5.0 at +5.8", [&] { PutBand(1, Band(71, 170, 25, 0)); }, 1, 0, 5.8, Qt::LeftButton, 1, 1},
        {"+5.0 at +2.8", [&] { PutBand(1, Band(71, 170, 25, 0)); }, 1, 0, 2.8, Qt::LeftButton, -1, 3},
        {"+5.0 at +6.2", [&] { PutBand(1, Band(71, 170, 25, 0)); }, 1, 0, 6.2, Qt::LeftButton, -1, 3},
        {"-5.0 at -3.2", [&] { PutBand(1, Band(71, 70, 25, 0)); }, 1, 0, -3.2, Qt::LeftButton, 1, 1},
        {"-5.0 at -5.8", [&] { PutBand(1, Band(71, 70, 25, 0)); }, 1, 0, -5.8, Qt::LeftButton, 1, 1},
        {"-5.0 at -2.8", [&] { PutBand(1, Band(71, 70, 25, 0)); }, 1, 0, -2.8, Qt::LeftButton, -1, 3},
        {"-5.0 at -6.2", [&] { PutBand(1, Band(71, 70, 25, 0)); }, 1, 0, -6.2, Qt::LeftButton, -1, 3},
        {"the right button", [&] { PutBand(1, Band(71, 150, 25, 0)); }, 1, 0, NAN, Qt::RightButton, -1, 3},
        {"a handle over a band",
         [&] {
             PutBand(1, Band(100, 120, 25, 0));
             PutCrossover(100, 8, 290, 3);
         },
         LEqWindow::kHighPassPoint, 0, NAN, Qt::LeftButton, LEqWindow::kHighPassPoint, 3},
        {"both handles", [&] { PutCrossover(150, 8, 150, 3); }, LEqWindow::kHighPassPoint, 0, NAN, Qt::LeftButton,
         LEqWindow::kLowPassPoint, 3},
        {"two bands at one place",
         [&] {
             PutBand(2, Band(118, 150, 25, 0));
             PutBand(4, Band(118, 150, 40, 0));
         },
         4, 0, NAN, Qt::LeftButton, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int b = 0; b < Bands(); ++b) // bands far from each other and from the handles
            PutBand(b, Band(40 + 36 * b, 120, 25, 0));
        PutCrossover(5, 8, 295, 3);
        c.place();
        Reload(*window);
        Pick(window->cbPeqBand, 3);
        Focus(window->edPeqGain);
        const QPoint marker = MarkerPixel(c.slot);
        const QPoint at(marker.x() + c.dx, std::isnan(c.level) ? marker.y() : PixelOfLevel(c.level));
        QTest::mousePress(window->fftDraw, c.button, {}, at);
        EXPECT_EQ(window->dragPoint, c.picked);
        EXPECT_EQ(window->cbPeqBand->ItemIndex(), c.band);
        const bool bandPicked = c.picked >= 0 && c.picked < LEqWindow::kHighPassPoint;
        EXPECT_EQ(window->edFocus->hasFocus(), bandPicked);
        QTest::mouseRelease(window->fftDraw, c.button, {}, at);
        EXPECT_EQ(window->dragPoint, -1);
        EXPECT_TRUE(EditsHanded().empty());
    }
}

// A move to where the pointer already was sends nothing; a right-button
// press ends the drag, and later moves send nothing.
TEST_P(EqWindowTest, ADragSendsEachNewPositionOnceAndEndsWithAnyPress)
{
    PutBand(1, Band(71, 150, 25, 0));
    Reload(*window);
    const QPoint marker = MarkerPixel(1);
    QTest::mousePress(window->fftDraw, Qt::LeftButton, {}, marker);
    ASSERT_EQ(window->dragPoint, 1);
    const QPoint p(PixelOfIndex(90), PixelOfLevel(6.0));
    QTest::mouseMove(window->fftDraw, p);
    QTest::mouseMove(window->fftDraw, p);
    EXPECT_EQ(EditsHanded().size(), 1u);
    QTest::mouseMove(window->fftDraw, p + QPoint(4, 0));
    EXPECT_EQ(EditsHanded().size(), 2u);
    QTest::mousePress(window->fftDraw, Qt::RightButton, {}, p + QPoint(30, 30));
    EXPECT_EQ(window->dragPoint, -1);
    QTest::mouseMove(window->fftDraw, p + QPoint(60, 0));
    QTest::mouseRelease(window->fftDraw, Qt::RightButton, {}, p + QPoint(60, 0));
    QTest::mouseRelease(window->fftDraw, Qt::LeftButton, {}, p + QPoint(60, 0));
    EXPECT_EQ(EditsHanded().size(), 2u);
    const std::vector<Frame> handed = EditsHanded();
    EXPECT_EQ(handed.back(), PeqFrame(ch, 1, model->GetPeqBand(ch, 1), false));
    Settle();
    EXPECT_EQ(Arrived(code::CM_MCS_PEQ).back(), handed.back());
}

// Every way a drag on the graph ends, on a band and on a crossover handle:
// at once, sending nothing, and later moves edit nothing.
TEST_P(EqWindowTest, ADragOnTheGraphEndsWheneverTheGraphCannotSeeTheRelease)
{
    for (int b = 0; b < Bands(); ++b) // a band far from the handles and from the others
        PutBand(b, Band(40 + 36 * b, 120, 25, 0));
    PutCrossover(5, 8, 295, 3);
    Reload(*window);
    for (const int slot : {1, LEqWindow::kLowPassPoint}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        edtest::DragTarget target;
        target.window = window.get();
        target.control = window->fftDraw;
        target.away = QPoint(window->fftDraw->PlotLeft() + 2, window->fftDraw->PlotTop() + 2);
        target.press = [&] {
            ASSERT_TRUE(PumpUntil([&] { // the markers where the last drag left them
                return !window->tmMouseEqCurve->Enabled() && !window->tmHpLpCurve->Enabled();
            }));
            edtest::SendMouse(window->fftDraw, QEvent::MouseButtonPress, MarkerPixel(slot), Qt::LeftButton,
                              Qt::LeftButton);
        };
        target.place = [&](int k) { return QPoint(PixelOfIndex(20 + 5 * k), PixelOfLevel(k % 2 ? 3.0 : -3.0)); };
        target.dragging = [&] { return window->dragPoint == slot; };
        edtest::ExpectEveryDragEnding(*this, target);
        if (HasFatalFailure())
            return;
        // The link went with the last case: back online for the next point.
        apptest::ConnectOnline(*main, server);
        ASSERT_FALSE(HasFatalFailure());
        main->SetLinkTimeout(30000);
        Reload(*window);
    }
}

// The link is lost over TCP in the middle of a drag: the lost-link window
// opens and takes the button's release, and its search finds the processor
// again. Moves over the graph after that send nothing: the band stays where
// the drag left it, in the model and the processor alike.
TEST_P(EqWindowTest, MovesAfterALinkLostMidDragSendNothing)
{
    const QByteArray serialPorts = qgetenv("QK715_SERIAL_PORTS");
    qputenv("QK715_SERIAL_PORTS", QByteArray("")); // the search tries the network only
    TfmNetwork dialog(*main);
    fmNetwork = &dialog;

    PutBand(1, Band(71, 130, 25, 0));
    Reload(*window);
    ShowActive(*window);
    edtest::SendMouse(window->fftDraw, QEvent::MouseButtonPress, MarkerPixel(1), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(window->dragPoint, 1);
    const QPoint dragTo(PixelOfIndex(90), PixelOfLevel(4.0));
    edtest::SendMouse(window->fftDraw, QEvent::MouseMove, dragTo, Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(EditsHanded().size(), 1u);
    Settle();
    const LPeqBand dragged = model->GetPeqBand(ch, 1);

    enum class Step { Lost, Searching, Done, GaveUp };
    Step step = Step::Lost;
    int dragPointAtLoss = -2;
    const auto begun = std::chrono::steady_clock::now();
    QTimer driver; // runs inside the lost-link window's modal loop
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (std::chrono::steady_clock::now() - begun > std::chrono::seconds(60)) {
            step = Step::GaveUp;
            dialog.Hide();
            return;
        }
        if (step == Step::Lost && dialog.isVisible() && dialog.btnOK->isEnabled() &&
            dialog.lblScan->text() == main->LookupText(QStringLiteral("SID_LINK_BROKEN"))) {
            dragPointAtLoss = window->dragPoint;
            // The button comes up over the lost-link window.
            edtest::SendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(30, 30), Qt::LeftButton, Qt::NoButton);
            step = Step::Searching;
            dialog.btnOK->click();
        } else if (step == Step::Searching && main->online && !dialog.isVisible() &&
                   server.Processor().CountReceived(code::CM_MCS_KEEP_ALIVE) > 0) {
            step = Step::Done;
        }
    });
    driver.start(5);
    server.Processor().ClearReceived();
    server.DisconnectTcpClients();
    const bool ended = PumpUntil([&] { return step == Step::Done || step == Step::GaveUp; }, 90000);
    driver.stop();
    fmNetwork = nullptr;
    qputenv("QK715_SERIAL_PORTS", serialPorts);
    ASSERT_TRUE(ended);
    ASSERT_EQ(step, Step::Done);
    EXPECT_EQ(dragPointAtLoss, -1) << "the drag ended with the link";
    main->SetLinkTimeout(30000);

    Forget();
    ShowActive(*window);
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(window->fftDraw, dragTo + QPoint(12 * i, -9 * i));
    edtest::SendMouse(window->fftDraw, QEvent::MouseMove, dragTo + QPoint(-40, 30), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window->dragPoint, -1);
    EXPECT_TRUE(EditsHanded().empty());
    Settle();
    const LPeqBand now = model->GetPeqBand(ch, 1);
    EXPECT_EQ(now.freqIndex, dragged.freqIndex);
    EXPECT_EQ(now.gainCode, dragged.gainCode);
    EXPECT_TRUE(ImagesMatch()) << FirstDifference();
}

// A quick second click on a marker (the press of a double click) picks it
// like any press: a drag from it moves the band, and its last position
// reaches the processor.
TEST_P(EqWindowTest, TheSecondPressOfADoubleClickStartsADrag)
{
    ShowActive(*window);
    PutBand(2, Band(118, 120, 25, 0));
    Reload(*window);
    const QPoint at = MarkerPixel(2);
    QTest::mousePress(window->fftDraw, Qt::LeftButton, {}, at);
    QTest::mouseRelease(window->fftDraw, Qt::LeftButton, {}, at);
    ASSERT_EQ(window->dragPoint, -1);
    Pick(window->cbPeqBand, 0);
    QTest::mouseDClick(window->fftDraw, Qt::LeftButton, {}, at);
    EXPECT_EQ(window->dragPoint, 2);
    EXPECT_EQ(window->cbPeqBand->ItemIndex(), 2);
    const std::vector<Point> path = {{125, 2.0}, {133, 4.0}, {140, 5.5}};
    DragAlong(path);
    EXPECT_EQ(window->dragPoint, -1);
    const std::vector<Frame> handed = EditsHanded();
    ASSERT_EQ(handed.size(), path.size());
    const LPeqBand end = model->GetPeqBand(ch, 2);
    EXPECT_NEAR(int(end.freqIndex), 140, 1);
    EXPECT_NEAR(int(end.gainCode), 175, 2);
    EXPECT_EQ(handed.back(), PeqFrame(ch, 2, end, false));
    Settle();
    const std::vector<Frame> arrived = Arrived(code::CM_MCS_PEQ);
    ASSERT_FALSE(arrived.empty());
    EXPECT_EQ(arrived.back(), handed.back());
}

// ---- Link groups --------------------------------------------------------------------------

// Three neighbours linked (outputs 2..4 around output 3, inputs A..C around
// input B): an edit in the middle one's window sends for its own channel
// only, the model holds it for all three, and the other two windows reload
// when next activated. The windows outside the group, the next one of the
// side and the other side's window of the same place, are left alone.
TEST_P(EqWindowTest, AnEditInALinkedWindowReachesTheGroupAndMarksTheOtherWindows)
{
    const std::uint16_t groupMask = std::uint16_t(0x07u << (param.SideBit() - 1));
    for (int c = ch - 1; c <= ch + 1; ++c)
        model->SetLinkMask(c, groupMask);
    Settle();
    others.push_back(Open(ch - 1));
    others.push_back(Open(ch + 1));
    others.push_back(Open(ch + 2));
    others.push_back(Open(param.IsInput() ? 4 + param.SideBit() : param.SideBit()));
    LEqWindow& acting = *window;
    std::array<LEqWindow*, 3> windows{window.get(), others[0].get(), others[1].get()};
    std::array<LEqWindow*, 2> outside{others[2].get(), others[3].get()};

    // The EQ of one channel: its record's crossovers and bands, its
    // band-bypass word and its EQ-bypass bit.
    auto eqOf = [this](int c) {
        const LImageBytes bytes = ImageToBytes(model->Image());
        const bool input = c < 4;
        const std::size_t record = input ? 16 + 60 * std::size_t(c) : 256 + 74 * std::size_t(c - 4);
        const std::size_t from = record + (input ? 16 : 10), to = record + (input ? 52 : 58);
        std::vector<std::uint8_t> out(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(to));
        out.push_back(bytes[852 + 2 * std::size_t(c)]);
        out.push_back(bytes[853 + 2 * std::size_t(c)]);
        out.push_back(std::uint8_t((model->GetEqBypassMask(c) >> (input ? c : c - 4)) & 1));
        return out;
    };

    const struct {
        const char* name;
        std::function<void()> act;
        std::uint8_t code;
        std::size_t frames;
        int ownMark; // the crossover controls leave the window's own mark as the group set it
    } actions[] = {
        {"typed gain", [&] { acting.edPeqGain->setText(QStringLiteral("4")); acting.edPeqGainEntry(); },
         code::CM_MCS_PEQ, 1, 0},
        {"band type", [&] { Pick(acting.cbPeqType, 1); }, code::CM_MCS_PEQ, 2, 0},
        {"crossover step", [&] { ClickArrow(acting.udUpFrequency, false); }, code::CM_MCS_LOW_PASS, 1, 1},
        {"crossover type", [&] { Pick(acting.cbLowType, 9); }, code::CM_MCS_HIGH_PASS, 1, 1},
        {"EQ bypass", [&] { acting.vrbEqBypass->click(); }, code::CM_MCS_EQ_BYPASS, 1, 0},
        {"EQ reset", [&] { acting.ResetEq(); }, code::CM_MCS_PEQ, 2 * std::size_t(Bands()), 0},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.name);
        PutBand(0, Band(40, 100, 30, 0));
        PutCrossover(20, 3, 280, 4);
        Settle();
        for (LEqWindow* w : windows)
            Reload(*w);
        for (LEqWindow* w : windows)
            w->needsRefresh = 0;
        for (LEqWindow* w : outside)
            w->needsRefresh = 0;
        const Shown before = ShownBy(*others[0]);
        const std::vector<std::uint8_t> outsideBefore = eqOf(ch + 2);

        a.act();
        const std::vector<Frame> handed = EditsHanded();
        ASSERT_EQ(handed.size(), a.frames);
        for (const Frame& f : handed) {
            EXPECT_EQ(f.code, a.code);
            EXPECT_EQ(f.data.at(0), ch); // the window's channel only
        }
        EXPECT_EQ(eqOf(ch - 1), eqOf(ch));
        EXPECT_EQ(eqOf(ch + 1), eqOf(ch));
        EXPECT_EQ(eqOf(ch + 2), outsideBefore);
        EXPECT_EQ(acting.needsRefresh, a.ownMark);
        EXPECT_EQ(others[0]->needsRefresh, 1);
        EXPECT_EQ(others[1]->needsRefresh, 1);
        for (LEqWindow* w : outside)
            EXPECT_EQ(w->needsRefresh, 0) << qPrintable(w->objectName());

        Settle();
        acting.RefreshFromModel(*model);
        EXPECT_EQ(EditsHanded().size(), a.frames); // reloading sends nothing
        const Shown after = ShownBy(acting);
        EXPECT_NE(after, before);
        EXPECT_EQ(ShownBy(*others[0]), before); // not before its activation
        for (LEqWindow* w : {others[0].get(), others[1].get()}) {
            w->FormActivate();
            EXPECT_EQ(w->needsRefresh, 0);
            EXPECT_EQ(ShownBy(*w), after);
        }
        EXPECT_EQ(EditsHanded().size(), a.frames);
        EXPECT_EQ(Arrived(a.code), handed);
    }
}

// ---- busy --------------------------------------------------------------------------------

// Whether an operation ends normally or by an exception, the window is not
// left busy: the next step sends.
TEST_P(EqWindowTest, BusyIsClearedHoweverAnOperationEnds)
{
    const struct {
        const char* name;
        std::function<void()> operation;
    } cases[] = {
        {"refresh", [&] { window->RefreshFromModel(*model); }},
        {"refresh of a channel the model does not have",
         [&] {
             window->channel = 99;
             EXPECT_ANY_THROW(window->RefreshFromModel(*model));
         }},
        {"band frequency step", [&] { ClickArrow(window->udPeqFrequency, true); }},
        {"band gain step at the top", [&] { for (int i = 0; i < 3; ++i) ClickArrow(window->udPeqGain, true); }},
        {"band Q step", [&] { ClickArrow(window->udPeqQ, false); }},
        {"crossover step", [&] { ClickArrow(window->udLowFrequency, true); }},
        {"crossover step of a channel the model does not have",
         [&] {
             window->channel = 99;
             ClickArrow(window->udUpFrequency, true); // its exception goes to the exception dialog
         }},
        {"band step of a channel the model does not have",
         [&] {
             window->channel = 99;
             ClickArrow(window->udPeqQ, true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutBand(0, Band(31, 239, 25, 0));
        Reload(*window);
        c.operation();
        window->channel = ch;
        EXPECT_EQ(window->busy, 0);
        Settle();
        Forget();
        ClickArrow(window->udLowFrequency, false);
        ClickArrow(window->udPeqFrequency, false);
        EXPECT_EQ(HandedOf(code::CM_MCS_HIGH_PASS).size(), 1u);
        EXPECT_EQ(HandedOf(code::CM_MCS_PEQ).size(), 1u);
        Settle();
    }
}

// ---- Views and the parameter display --------------------------------------------------------

// Two responses agree to far below anything a graph can show (a crossover is
// built at its frequency in single or double precision, by the path that
// builds it).
::testing::AssertionResult SameResponse(const std::array<double, kResponsePoints>& got,
                                        const std::array<double, kResponsePoints>& want)
{
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!(std::fabs(got[i] - want[i]) < 1e-4))
            return ::testing::AssertionFailure() << "point " << i << ": " << got[i] << " not " << want[i];
    return ::testing::AssertionSuccess();
}

// The responses a window's graph should hold in a view: its bands from the
// model and both crossovers, computed apart.
struct Expected {
    explicit Expected(bool phase) : plot(nullptr) { plot.SetPhaseMode(phase); }
    Plot plot;
};

// The view buttons recompute every band and both crossovers in the chosen
// view and set the level axis for it; choosing the view that shows already
// recomputes nothing; nothing is sent.
TEST_P(EqWindowTest, TheViewButtonsRecomputeEveryCurveInTheirView)
{
    PutBand(0, Band(40, 150, 10, 1));
    PutBand(1, Band(120, 80, 30, 0));
    PutBand(2, Band(200, 170, 45, 5), true);
    PutCrossover(25, 10, 280, 19);
    Reload(*window);
    ShowActive(*window);
    LMyFFTDrawPhase& graph = *window->fftDraw;
    auto expectView = [&](bool phase) {
        SCOPED_TRACE(phase ? "phase" : "magnitude");
        EXPECT_EQ(window->plot->GetPhaseMode(), phase);
        EXPECT_EQ(graph.NumHorzGrid(), phase ? 7 : 11);
        EXPECT_EQ(graph.YLabel(), phase ? QStringLiteral("\u00b0") : QStringLiteral("dB"));
        EXPECT_EQ(graph.YLabelScale(), phase ? 10.0 : 1.0);
        EXPECT_EQ(graph.YMin(), -18.0);
        EXPECT_EQ(graph.YMax(), 18.0);
        Expected want(phase);
        for (int b = 0; b < Bands(); ++b) {
            const LPeqBand band = model->GetPeqBand(ch, b);
            want.plot.SetBand(b, band.type, CodeToGain(band.gainCode), IndexToFreq(band.freqIndex),
                              QValueTable[band.qIndex], model->GetBandBypass(ch, b));
            EXPECT_EQ(window->plot->Section(b).response, want.plot.Section(b).response) << "band " << b + 1;
        }
        const LCrossoverParams xo = model->GetCrossoverParams(ch);
        want.plot.SetCrossover(CrossoverSide::HighPass, xo.highPassType, float(IndexToFreq(xo.highPassFreq)));
        EXPECT_TRUE(SameResponse(window->plot->Section(Plot::kHighPassTotal).response,
                                 want.plot.Section(Plot::kHighPassTotal).response));
        want.plot.SetCrossover(CrossoverSide::LowPass, xo.lowPassType, float(IndexToFreq(xo.lowPassFreq)));
        EXPECT_TRUE(SameResponse(window->plot->Section(Plot::kLowPassTotal).response,
                                 want.plot.Section(Plot::kLowPassTotal).response));
        // The band shown keeps its parameter text, at its frequency.
        EXPECT_NEAR(graph.paramFreq, IndexToFreq(model->GetPeqBand(ch, 0).freqIndex), 0.01);
    };
    expectView(false);
    QTest::mouseClick(window->rbShowPhase, Qt::LeftButton);
    expectView(true);
    // The view already shown: nothing is recomputed.
    window->plot->Section(1).response[100] = 99.0;
    window->rbShowPhaseClick(window->rbShowPhase);
    EXPECT_EQ(window->plot->Section(1).response[100], 99.0);
    QTest::mouseClick(window->rbShowGain, Qt::LeftButton);
    expectView(false);
    // Only a view button switches the view.
    window->rbShowPhaseClick(window->vrbEqShowAll);
    EXPECT_FALSE(window->plot->GetPhaseMode());
    EXPECT_TRUE(EditsHanded().empty());
}

// "Show all" puts every band's parameter text on the graph and takes it off
// again; the view stays and nothing is sent.
TEST_P(EqWindowTest, ShowAllSwitchesTheParameterTextsOfEveryBand)
{
    ShowActive(*window);
    ASSERT_FALSE(window->fftDraw->parameterDisplay);
    QTest::mouseClick(window->vrbEqShowAll, Qt::LeftButton);
    EXPECT_TRUE(window->vrbEqShowAll->Down());
    EXPECT_TRUE(window->fftDraw->parameterDisplay);
    QTest::mouseClick(window->rbShowPhase, Qt::LeftButton);
    EXPECT_TRUE(window->fftDraw->parameterDisplay); // the view does not touch it
    QTest::mouseClick(window->vrbEqShowAll, Qt::LeftButton);
    EXPECT_FALSE(window->fftDraw->parameterDisplay);
    EXPECT_TRUE(window->plot->GetPhaseMode());
    EXPECT_TRUE(EditsHanded().empty());
}

// A crossover type picked in its list is sent with the stored frequency and
// drawn at once (no timer): the filter's curve and its point at that frequency.
TEST_P(EqWindowTest, APickedCrossoverTypeIsSentAndDrawnAtOnce)
{
    PutCrossover(40, 3, 250, 8);
    Reload(*window);
    ShowActive(*window);
    for (const bool high : {true, false}) {
        SCOPED_TRACE(high ? "high-pass" : "low-pass");
        Forget();
        LComboBox* list = high ? window->cbLowType : window->cbUpType;
        const int type = high ? 15 : 20;
        Pick(list, type);
        EXPECT_FALSE(window->tmHpLpCurve->Enabled());
        const int index = high ? 40 : 250;
        Expected want(false);
        want.plot.SetCrossover(high ? CrossoverSide::HighPass : CrossoverSide::LowPass, type, IndexToFreq(index));
        const int section = high ? Plot::kHighPassTotal : Plot::kLowPassTotal;
        EXPECT_TRUE(SameResponse(window->plot->Section(section).response, want.plot.Section(section).response));
        EXPECT_NEAR(window->plot->Section(section).freq, IndexToFreq(index), 1e-9);
        const std::vector<Frame> sent = EditsHanded();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].code, high ? code::CM_MCS_HIGH_PASS : code::CM_MCS_LOW_PASS);
        EXPECT_EQ(sent[0].data, (LBytes{std::uint8_t(ch), std::uint8_t(index & 0xFF), std::uint8_t(index >> 8),
                                           std::uint8_t(type)}));
    }
}

// ---- What only one kind does ---------------------------------------------------------------

// An input window puts the language's caption and texts every time it is
// shown; an output window keeps the ones it has until a language change.
// Both take them on a language change.
TEST_P(EqWindowTest, TheCaptionAndTextsArePutOnShowForInputsAndOnALanguageChangeForBoth)
{
    const bool onShow = param.IsInput();
    const std::pair<QWidget*, const char*> keyed[] = {
        {window->lbFftParamIn, "SID_PARAM_KEY"},  {window->lbXoverLower, "SID_HPF"},
        {window->lbXoverUpper, "SID_LPF"},        {window->lbLowFrequency, "SID_HLP_FREQ"},
        {window->lbLowType, "SID_HLP_SLOP"},      {window->lbUpFrequency, "SID_HLP_FREQ"},
        {window->lbUpType, "SID_HLP_SLOP"},       {window->lbPeqBand, "SID_EQ_BAND"},
        {window->lbPeqFrequency, "SID_EQ_FREQ"},  {window->lbPeqGain, "SID_EQ_GAIN"},
        {window->lbPeqQ, "SID_EQ_BW"},            {window->lbPeqType, "SID_EQ_TYPE"},
        {window->rzbBypass, "SID_EQ_BYPASS"},     {window->vrbEqBypass, "SID_BYPASS_EQ"},
        {window->vrbEqReset, "SID_RESET_EQ"},     {window->vrbEqShowAll, "SID_SHOW_ALL_EQ"},
    };
    // The band shown has a type other than the first: the refilled type list
    // keeps it selected.
    PutBand(0, Band(100, 130, 10, 2));
    Reload(*window);
    ASSERT_EQ(window->cbPeqType->ItemIndex(), 2);
    auto textOf = [](QWidget* w) {
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        return qobject_cast<QAbstractButton*>(w)->text();
    };
    std::vector<QString> built;
    for (const auto& [control, key] : keyed)
        built.push_back(textOf(control));
    const QString builtType = window->cbPeqType->itemText(0);
    // Texts of a language: every one differs from what the window was built with.
    auto expectTexts = [&](const char* language) {
        SCOPED_TRACE(language);
        for (std::size_t i = 0; i < std::size(keyed); ++i) {
            const QString text = LTextTables::BuiltIn().LookupText(QString::fromLatin1(language),
                                                                   QString::fromLatin1(keyed[i].second));
            EXPECT_EQ(textOf(keyed[i].first), text) << keyed[i].second;
        }
        for (int t = 0; t <= 6; ++t)
            EXPECT_EQ(window->cbPeqType->itemText(t),
                      LTextTables::BuiltIn().LookupText(QString::fromLatin1(language),
                                                        QStringLiteral("SID_EQ_TYPE%1").arg(t)));
        EXPECT_EQ(window->cbPeqType->count(), 7);
        EXPECT_EQ(window->cbPeqType->ItemIndex(), 2);
    };
    auto expectBuilt = [&] {
        for (std::size_t i = 0; i < std::size(keyed); ++i)
            EXPECT_EQ(textOf(keyed[i].first), built[i]) << keyed[i].second;
        EXPECT_EQ(window->cbPeqType->itemText(0), builtType);
    };
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(param.caption));

    main->language = QString::fromLatin1(kLanguageChineseGB);
    ShowActive(*window);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(onShow ? param.chineseCaption : param.caption));
    if (onShow)
        expectTexts(kLanguageChineseGB);
    else
        expectBuilt();
    window->Hide();

    // A language change while hidden, then another language at the next show.
    window->ChangeLanguage();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(param.chineseCaption));
    expectTexts(kLanguageChineseGB);
    main->language = QString::fromLatin1(kLanguageEnglish);
    ShowActive(*window);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(onShow ? param.englishCaption : param.chineseCaption));
    expectTexts(onShow ? kLanguageEnglish : kLanguageChineseGB);
    window->ChangeLanguage();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(param.englishCaption));
    expectTexts(kLanguageEnglish);
    EXPECT_TRUE(EditsHanded().empty());
}

// The total curve of an output window has its channel's colour, that of an
// input window the first colour; edits, a drag and a reload keep it.
TEST_P(EqWindowTest, TheTotalCurveKeepsTheColourOfTheWindowsKind)
{
    auto expectColour = [this](const char* when) {
        SCOPED_TRACE(when);
        LRgb colour{1, 2, 3};
        ASSERT_TRUE(window->fftDraw->GetPlotColor(colour, Plot::kTotalPlotId));
        const LRgb expected = CurveColors[std::size_t(param.totalColour)];
        EXPECT_TRUE(colour == expected) << int(colour.r) << "," << int(colour.g) << "," << int(colour.b) << " not "
                                        << int(expected.r) << "," << int(expected.g) << "," << int(expected.b);
    };
    expectColour("built");
    ShowActive(*window);
    Type(window->edPeqGain, QStringLiteral("5"), Confirm::Enter);
    Pick(window->cbPeqType, 2);
    ClickArrow(window->udLowFrequency, true);
    ASSERT_TRUE(PumpUntil([&] { return !window->tmHpLpCurve->Enabled() && !window->tmMouseEqCurve->Enabled(); }));
    expectColour("edited");
    QTest::mousePress(window->fftDraw, Qt::LeftButton, {}, MarkerPixel(0));
    ASSERT_EQ(window->dragPoint, 0);
    QTest::mouseMove(window->fftDraw, QPoint(PixelOfIndex(90), PixelOfLevel(3.0)));
    QTest::mouseRelease(window->fftDraw, Qt::LeftButton, {}, QPoint(PixelOfIndex(90), PixelOfLevel(3.0)));
    ASSERT_TRUE(PumpUntil([&] { return !window->tmMouseEqCurve->Enabled(); }));
    expectColour("dragged");
    Reload(*window);
    expectColour("reloaded");
    EXPECT_TRUE(EditsHanded().empty());
}

// Hovering near a marker shows the cross cursor. An output window scales
// the distance by 1.5 on a 96 pixels per inch screen, an input window does
// not: 4 pixels beside a band are near for an input window only there.
TEST_P(EqWindowTest, HoveringNearAMarkerShowsTheCrossWithTheKindsScale)
{
    ShowActive(*window);
    const bool scaled = !param.IsInput() && window->HoverScale() == 1.5;
    const struct {
        int dx;
        bool nearUnscaled, nearScaled;
    } cases[] = {{0, true, true}, {3, true, true}, {-3, true, true}, {4, true, false}, {-4, true, false},
                 {7, false, false}, {-7, false, false}};
    for (int b = 0; b < Bands(); ++b)
        PutBand(b, Band(40 + 36 * b, 120, 25, 0));
    PutCrossover(5, 8, 295, 3);
    PutBand(1, Band(71, 150, 25, 0));
    Reload(*window);
    const QPoint marker = MarkerPixel(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        QTest::mouseMove(window->fftDraw, QPoint(window->fftDraw->PlotLeft() + 2, window->fftDraw->PlotTop() + 2));
        EXPECT_EQ(window->fftDraw->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseMove(window->fftDraw, marker + QPoint(c.dx, 0));
        EXPECT_EQ(window->fftDraw->cursor().shape(), (scaled ? c.nearScaled : c.nearUnscaled) ? Qt::CrossCursor
                                                                                              : Qt::ArrowCursor);
    }
    EXPECT_EQ(window->dragPoint, -1);
    EXPECT_TRUE(EditsHanded().empty());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, EqWindowTest, ::testing::ValuesIn(kWindowCases), WindowCaseName);

// ---- Opening from the block diagram ------------------------------------------------------------

// With the start-up's windows, the filter blocks of a channel in the main
// window's block diagram open that channel's EQ window and no other.
TEST(EqWindowOpeningTest, TheBlockDiagramsFilterBlocksOpenTheirChannelsWindow)
{
    static LFakeHidBus bus; // lives as long as the application's windows
    apptest::CreateApplicationWindows(bus);
    ASSERT_NE(fmMain, nullptr);
    const struct {
        const char* label;
        int tag;
        LEqWindow** window;
        const char* formName;
        bool click; // a mouse click, else the handler called with the label
    } cases[] = {
        {"lbMatrixHpLpInB", 1, &fmPeqInB, "fmPeqInB", true},  {"lbMatrixPeqInB", 1, &fmPeqInB, "fmPeqInB", false},
        {"lbMatrixPeqInB", 1, &fmPeqInB, "fmPeqInB", true},   {"lbMatrixXoverOut3", 6, &fmPeqOut3, "fmPeqOut3", true},
        {"lbMatrixPeqOut3", 6, &fmPeqOut3, "fmPeqOut3", false}, {"lbMatrixPeqOut3", 6, &fmPeqOut3, "fmPeqOut3", true},
        {"lbMatrixHpLpInA", 0, &fmPeqInA, "fmPeqInA", false}, {"lbMatrixPeqOut8", 11, &fmPeqOut8, "fmPeqOut8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + (c.click ? " clicked" : " handled"));
        for (int ch = 0; ch < 12; ++ch) {
            ASSERT_NE(PeqWindowOf(ch), nullptr);
            PeqWindowOf(ch)->Hide();
        }
        auto* label = LFindControl<LLabel>(fmMain, QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr);
        ASSERT_EQ(LTag(label), c.tag);
        if (c.click)
            QTest::mouseClick(label, Qt::LeftButton);
        else
            fmMain->lbMatrixPeqOut1Click(label);
        ASSERT_NE(*c.window, nullptr);
        EXPECT_EQ((*c.window)->objectName(), QString::fromLatin1(c.formName));
        EXPECT_EQ((*c.window)->Kind().channel, c.tag);
        EXPECT_EQ((*c.window)->channel, c.tag);
        for (int ch = 0; ch < 12; ++ch)
            EXPECT_EQ(PeqWindowOf(ch)->isVisible(), ch == c.tag) << "channel " << ch;
    }
    for (int ch = 0; ch < 12; ++ch)
        PeqWindowOf(ch)->Hide();
}

} // namespace
