// Texts typed into the entry fields of the delay windows (milliseconds,
// metres, feet of every row of the outputs' and the inputs' window), each
// taken on Enter or when the focus leaves the field, through real windows
// (shown offscreen, offline) on the fuzz main window.
//
// Input: [window][link mask][start] then records [flags][length][text]:
//   window & 1: the inputs' window, else the outputs';
//   link mask: the first channel's link mask (its side's rows);
//   start: every channel of the window starts at the delay word start * 257
//   (above the outputs' range from 128 on: the window limits it);
//   flags & 7 modulo the rows: the row; (flags >> 3) & 3 modulo 3: ms, m, ft;
//   bit 5 Enter, bit 6 the focus leaves (neither: Enter);
//   bit 7 the text's bytes are UTF-8 (else Latin-1).
//
// A text that is no number makes the entry's conversion throw: it must be an
// LConvertError, caught by the field's event guard (the exception dialog is
// this target's recorder), once: the field then shows its slider's value,
// so that leaving it after Enter shows nothing more; nothing is sent and the
// model is unchanged. After every record: each frame sent is the delay
// command of the edited row's channel with a word in the window's range, and
// the last one holds what the model holds; every slider holds the model's
// word (limited to the range), and every field reads back as its slider's
// value in its unit.
#include "convert.h"
#include "delay_window.h"
#include "edit.h"
#include "fuzz_entry.h"
#include "fuzz_window.h"
#include "label.h"
#include "track_bar.h"
#include "unit_control.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <vector>

namespace {

using Unit = LDelayWindow::Unit;

std::array<LDelayWindow*, 2> g_windows{}; // outputs', inputs'

fuzz::ShownErrors g_shown;

LEdit* FieldOf(const LDelayWindow& w, int row, Unit unit)
{
    const LDelayWindow::Row& r = w.RowAt(row);
    return unit == Unit::Ms ? r.ms : unit == Unit::M ? r.m : r.ft;
}

QString TextOf(int samples, Unit unit, int rate)
{
    return unit == Unit::Ms  ? LDelayWindow::MsText(samples, rate)
           : unit == Unit::M ? LDelayWindow::MText(samples, rate)
                             : LDelayWindow::FtText(samples, rate);
}

int ChannelOf(const LDelayWindow& w, int row) { return w.Kind().firstChannel + row; }

// The frames of one record: only delay commands for the edited channel, in
// the window's range; the last one is what the model holds.
void CheckFrames(const std::vector<LCmd>& sent, const LUnitControl& m, const LDelayWindow& w, int channel)
{
    for (const LCmd& cmd : sent) {
        const LBytes& d = cmd.GetData();
        FUZZ_CHECK(cmd.GetCode() == code::CM_MCS_DELAY);
        FUZZ_CHECK(d.size() == 3 && d[0] == channel);
        FUZZ_CHECK((d[1] | d[2] << 8) <= w.Kind().maxDelay);
    }
    if (!sent.empty()) {
        const LBytes& d = sent.back().GetData();
        FUZZ_CHECK((d[1] | d[2] << 8) == m.GetDelay(channel));
    }
}

// Every slider holds the model's word within the range; every field reads
// back as its slider, the time label as the ms field.
void CheckWindow(const LDelayWindow& w, const LUnitControl& m)
{
    const int rate = w.Kind().samplesPerMs;
    for (int row = 0; row < w.Kind().rows; ++row) {
        const LDelayWindow::Row& r = w.RowAt(row);
        const int n = r.slider->Position();
        FUZZ_CHECK(n == std::min<int>(m.GetDelay(ChannelOf(w, row)), w.Kind().maxDelay));
        for (Unit unit : {Unit::Ms, Unit::M, Unit::Ft})
            FUZZ_CHECK(FieldOf(w, row, unit)->text() == TextOf(n, unit, rate));
        FUZZ_CHECK(r.time->text() == LDelayWindow::MsText(n, rate) + QStringLiteral("ms"));
    }
    FUZZ_CHECK(w.busy == 0 && w.dragging == 0);
}

void CheckMessage(const std::string& message, const QString& fieldText)
{
    const std::string floating = " is not a valid floating point value.";
    FUZZ_CHECK(message.size() > floating.size() &&
               message.compare(message.size() - floating.size(), floating.size(), floating) == 0);
    const std::string body = message.substr(0, message.size() - floating.size());
    FUZZ_CHECK(body.size() >= 2 && body.front() == '\'' && body.back() == '\'');
    FUZZ_CHECK(fieldText.toStdString().find(body.substr(1, body.size() - 2)) != std::string::npos);
}



// Where the focus goes when a field is left: the row's slider.
QWidget* Elsewhere(const LDelayWindow& w, int row) { return w.RowAt(row).slider; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::CreateWindow();
    // The exception dialog: only a failing number conversion may get there.
    fuzz::ShowOnlyConversionErrors(g_shown);
    // Each lives as long as the process.
    g_windows[0] = new LDelayWindow(fuzz::Window(), LDelayWindow::OutputKind());
    g_windows[1] = new LDelayWindow(fuzz::Window(), LDelayWindow::InputKind());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    LDelayWindow& w = *g_windows[data[0] & 1];
    const int rows = w.Kind().rows;
    fuzz::ResetWindow();
    fuzz::RecordingMainWindow& main = fuzz::Window();
    LUnitControl& m = *main.unitControl;
    m.SetLinkMask(ChannelOf(w, 0), std::uint16_t(data[1] & ((1u << rows) - 1)));
    for (int row = 0; row < rows; ++row)
        m.SetDelay(ChannelOf(w, row), std::uint16_t(data[2] * 257));
    w.RefreshFromModel(m);
    if (!w.isVisible())
        w.show();
    QApplication::setActiveWindow(&w);
    g_shown = {};
    fuzz::FocusTo(Elsewhere(w, 0));
    main.sent.clear();
    CheckWindow(w, m);

    std::size_t at = 3;
    while (at + 2 <= size) {
        const std::uint8_t flags = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const QByteArray bytes(reinterpret_cast<const char*>(data + at + 2), qsizetype(length));
        at += 2 + length;
        const QString text = (flags & 128) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
        const int row = (flags & 7) % rows;
        const Unit unit = Unit(((flags >> 3) & 3) % 3);
        LEdit* edit = FieldOf(w, row, unit);

        std::vector<int> before;
        for (int r = 0; r < rows; ++r)
            before.push_back(m.GetDelay(ChannelOf(w, r)));
        fuzz::FocusTo(edit);
        edit->setText(text);
        const QString typed = edit->text();
        const bool leave = (flags & 64) != 0;
        if ((flags & 32) || !leave)
            fuzz::PressEnter(edit);
        if (leave)
            fuzz::FocusTo(Elsewhere(w, row));

        if (g_shown.errors > 0) {
            // Once: leaving after Enter finds the value the failure put back.
            FUZZ_CHECK(g_shown.errors == 1);
            FUZZ_CHECK(main.sent.empty());
            for (int r = 0; r < rows; ++r)
                FUZZ_CHECK(m.GetDelay(ChannelOf(w, r)) == before[std::size_t(r)]);
            for (const std::string& message : g_shown.messages)
                CheckMessage(message, typed);
            CheckWindow(w, m);
            g_shown = {};
        } else {
            CheckFrames(main.sent, m, w, ChannelOf(w, row));
            CheckWindow(w, m);
        }
        main.sent.clear();
    }
    fuzz::FocusTo(Elsewhere(w, 0));
    FUZZ_CHECK(g_shown.errors == 0);
    CheckWindow(w, m);
    return 0;
}
