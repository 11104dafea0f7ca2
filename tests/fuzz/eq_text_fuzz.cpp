// Texts typed into the output EQ windows' fields: the band's frequency,
// gain and Q and the two crossover frequencies, each taken on Enter or when
// the focus leaves the field, through a real window (built, shown
// offscreen, offline) on the fuzz main window.
//
// Input: [output][link mask] then records [flags][band][length][text]:
//   flags % 5 the field (frequency, gain, Q, high-pass, low-pass);
//   bit 3 Enter, bit 4 the focus leaves (neither: Enter);
//   bit 5 the text's bytes are UTF-8 (else Latin-1);
//   bit 6 the band is picked in the band list first (band % 7).
//
// After every record: each frame sent parses (the recording window checks
// it), is a band or crossover command of the window's channel with every
// value in its range, and the last one of a kind holds what the model holds;
// every output channel's bands and crossovers in the model are in range;
// and each of the five fields reads back, through the window's own text
// rules, as the value the model holds for it.
#include "combo_box.h"
#include "conversions.h"
#include "edit.h"
#include "eq_text_rules.h"
#include "eq_window.h"
#include "eq_windows.h"
#include "fuzz_entry.h"
#include "fuzz_window.h"
#include "unit_control.h"

#include <QApplication>
#include <QKeyEvent>

#include <array>
#include <optional>

namespace {

std::array<LEqWindow*, kChannelCount> g_windows{}; // by channel: inputs A..D, outputs 1..8

enum Field { kFrequency, kGain, kQ, kHighPass, kLowPass, kFieldCount };

LEdit* FieldEdit(LEqWindow& w, int field)
{
    switch (field) {
    case kFrequency:
        return w.edPeqFrequency;
    case kGain:
        return w.edPeqGain;
    case kQ:
        return w.edPeqQ;
    case kHighPass:
        return w.edLowFrequency;
    default:
        return w.edUpFrequency;
    }
}

int Word(const LBytes& d, std::size_t at) { return d[at] | d[at + 1] << 8; }

void CheckModelRanges(const LUnitControl& m)
{
    for (int c = 0; c < kChannelCount; ++c) {
        for (int b = 0; b < (c < kInputCount ? 5 : 7); ++b) {
            const LPeqBand band = m.GetPeqBand(c, b);
            FUZZ_CHECK(band.freqIndex <= 300 && band.gainCode <= 240 && band.qIndex <= 100 && band.type <= 6);
        }
        const LCrossoverParams xo = m.GetCrossoverParams(c);
        FUZZ_CHECK(xo.highPassFreq <= 300 && xo.lowPassFreq <= 300);
        FUZZ_CHECK(xo.highPassType <= 20 && xo.lowPassType <= 20);
    }
}

// The frames of one record: only band and crossover commands of the
// window's channel, in range; the last of each kind is what the model holds.
void CheckFrames(const std::vector<LCmd>& sent, const LUnitControl& m, int channel)
{
    std::array<const LCmd*, 7> lastBand{};
    const LCmd* lastHigh = nullptr;
    const LCmd* lastLow = nullptr;
    for (const LCmd& cmd : sent) {
        const LBytes& d = cmd.GetData();
        switch (cmd.GetCode()) {
        case code::CM_MCS_PEQ:
            FUZZ_CHECK(d.size() == 9 && d[0] == channel && d[1] < (channel < kInputCount ? 5 : 7));
            FUZZ_CHECK(Word(d, 2) <= 240 && Word(d, 4) <= 300 && d[6] <= 100 && d[7] <= 6 && d[8] <= 1);
            lastBand[d[1]] = &cmd;
            break;
        case code::CM_MCS_HIGH_PASS:
        case code::CM_MCS_LOW_PASS:
            FUZZ_CHECK(d.size() == 4 && d[0] == channel && Word(d, 1) <= 300 && d[3] <= 20);
            (cmd.GetCode() == code::CM_MCS_HIGH_PASS ? lastHigh : lastLow) = &cmd;
            break;
        default:
            FUZZ_CHECK(!"a typed EQ value sent another command");
        }
    }
    for (int b = 0; b < 7; ++b) {
        if (!lastBand[std::size_t(b)])
            continue;
        const LBytes& d = lastBand[std::size_t(b)]->GetData();
        const LPeqBand band = m.GetPeqBand(channel, b);
        FUZZ_CHECK(Word(d, 2) == band.gainCode && Word(d, 4) == band.freqIndex && d[6] == band.qIndex &&
                   d[7] == band.type && d[8] == (m.GetBandBypass(channel, b) ? 1 : 0));
    }
    const LCrossoverParams xo = m.GetCrossoverParams(channel);
    if (lastHigh)
        FUZZ_CHECK(Word(lastHigh->GetData(), 1) == xo.highPassFreq && lastHigh->GetData()[3] == xo.highPassType);
    if (lastLow)
        FUZZ_CHECK(Word(lastLow->GetData(), 1) == xo.lowPassFreq && lastLow->GetData()[3] == xo.lowPassType);
}

// Each field reads back as the model's value of the selected band or the
// crossover.
void CheckFields(LEqWindow& w, const LUnitControl& m)
{
    const int b = w.cbPeqBand->ItemIndex();
    FUZZ_CHECK(b >= 0 && b < w.Kind().bands);
    const LPeqBand band = m.GetPeqBand(w.channel, b);
    const LCrossoverParams xo = m.GetCrossoverParams(w.channel);
    const std::optional<int> freq = eq_text::ReadFrequency(w.edPeqFrequency->text().toStdString());
    FUZZ_CHECK(freq && *freq == band.freqIndex);
    const std::optional<double> gain = eq_text::ReadGain(w.edPeqGain->text().toStdString());
    FUZZ_CHECK(gain && GainToCode(*gain) == band.gainCode);
    const std::optional<int> q = eq_text::ReadQ(w.edPeqQ->text().toStdString());
    FUZZ_CHECK(q && *q == band.qIndex);
    const std::optional<int> high = eq_text::ReadFrequency(w.edLowFrequency->text().toStdString());
    FUZZ_CHECK(high && *high == xo.highPassFreq);
    const std::optional<int> low = eq_text::ReadFrequency(w.edUpFrequency->text().toStdString());
    FUZZ_CHECK(low && *low == xo.lowPassFreq);
}



} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::CreateWindow();
    for (int c = 0; c < kChannelCount; ++c) {
        // Each lives as long as the process.
        auto* w = new LEqWindow(fuzz::Window(), c < kInputCount ? PeqInKind(c) : PeqOutKind(c - kInputCount + 1));
        w->FormCreate();
        w->Build();
        g_windows[std::size_t(c)] = w;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    LEqWindow& w = *g_windows[data[0] % kChannelCount];
    fuzz::ResetWindow();
    fuzz::RecordingMainWindow& main = fuzz::Window();
    LUnitControl& m = *main.unitControl;
    m.SetLinkMask(w.channel, std::uint16_t(data[1]));
    // The window shows the model and has the focus, on its band 1.
    w.RefreshFromModel(m);
    if (!w.isVisible())
        w.show();
    QApplication::setActiveWindow(&w);
    fuzz::FocusTo(w.edFocus);
    main.sent.clear();
    CheckFields(w, m);

    std::size_t at = 2;
    while (at + 3 <= size) {
        const std::uint8_t flags = data[at];
        const int band = data[at + 1] % w.Kind().bands;
        const std::size_t length = std::min<std::size_t>(data[at + 2], size - at - 3);
        const QByteArray bytes(reinterpret_cast<const char*>(data + at + 3), qsizetype(length));
        at += 3 + length;
        const QString text = (flags & 32) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
        LEdit* edit = FieldEdit(w, flags % kFieldCount);

        if (flags & 64) {
            w.cbPeqBand->SetItemIndex(band);
            w.cbPeqBand->OnChange(w.cbPeqBand);
        }
        fuzz::FocusTo(edit); // a field left before takes its own text again
        edit->setText(text);
        const bool leave = (flags & 16) != 0;
        if ((flags & 8) || !leave)
            fuzz::PressEnter(edit);
        if (leave)
            fuzz::FocusTo(w.edFocus);

        CheckFrames(main.sent, m, w.channel);
        main.sent.clear();
        CheckModelRanges(m);
        CheckFields(w, m);
    }
    // Leaving the last field takes it, whatever was typed.
    fuzz::FocusTo(w.edFocus);
    CheckFrames(main.sent, m, w.channel);
    CheckModelRanges(m);
    CheckFields(w, m);
    return 0;
}
