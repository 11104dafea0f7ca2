// Texts typed into the entry fields of the noise-gate and compressor
// windows (threshold, ratio, knee, attack, release, hold), each taken on
// Enter or when the focus leaves the field, through real windows (shown
// offscreen, offline) on the fuzz main window; now and then an up-down
// click or a key on the threshold slider in between.
//
// Input: [window][link mask] then records [flags][length][text]:
//   window % 12: gate A..D, compressor 1..8;
//   flags & 7 modulo the window's field count: the field, in the window's
//   order (gate: threshold, attack, release, hold; compressor: threshold,
//   ratio, knee, attack, release);
//   bit 3 Enter, bit 4 the focus leaves (neither: Enter);
//   bit 5 the text's bytes are UTF-8 (else Latin-1);
//   bit 6 first a click on the field's up-down (bit 7: down, else up), or
//   for the threshold a key on its slider (bit 7: Page Down, else Up).
//
// A text that is no number makes the entry's conversion throw: it must be an
// LConvertError, caught by the field's event guard (the exception dialog is
// this target's recorder), once: the field then shows its slider's value,
// so that leaving it after Enter shows nothing more; nothing is sent and the
// model is unchanged. After every record: each frame sent parses (the
// recording window checks it), is the gate or compressor command of the
// window's channel with every value in range, and the last one holds what
// the model holds; the sliders hold the model's values; and every field
// reads back as its slider's value.
#include "convert.h"
#include "dynamics_entry.h"
#include "dynamics_window.h"
#include "dynamics_windows.h"
#include "edit.h"
#include "fuzz_entry.h"
#include "fuzz_window.h"
#include "track_bar.h"
#include "unit_control.h"
#include "up_down.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <array>
#include <exception>
#include <string>
#include <vector>

namespace {

using Field = LDynamicsParam::Field;

std::array<LDynamicsWindow*, kChannelCount> g_windows{}; // by channel: gates A..D, compressors 1..8

// What the exception dialog was handed since the last look.
fuzz::ShownErrors g_shown;

int Word(const LBytes& d, std::size_t at) { return d[at] | d[at + 1] << 8; }

bool IsGate(const LDynamicsWindow& w) { return w.channel < kInputCount; }

// The model's values in the order of the window's fields, as slider positions.
std::vector<int> ModelPositions(const LDynamicsWindow& w, const LUnitControl& m)
{
    if (IsGate(w)) {
        const LGateParams g = m.GetGateParams(w.channel);
        return {int(g.threshold) - 180, int(g.attack), int(g.release), int(g.hold)};
    }
    const LCompParams c = m.GetCompParams(w.channel);
    return {int(c.threshold) - 180, int(c.ratio), int(c.knee), int(c.attack), int(c.release)};
}

// The text a field shows for a slider position.
QString ShownText(const LDynamicsWindow& w, int param, int position)
{
    switch (w.Kind().params[std::size_t(param)].field) {
    case Field::Threshold:
        return dyn_entry::ThresholdText(position);
    case Field::Ratio:
        return dyn_entry::RatioText(position);
    case Field::Time:
        return QString::number(position + 1);
    case Field::Knee:
        break;
    }
    return QString::number(position);
}

void CheckModelRanges(const LUnitControl& m)
{
    for (int c = 0; c < kInputCount; ++c) {
        const LGateParams g = m.GetGateParams(c);
        FUZZ_CHECK(g.attack <= 998 && g.release >= 9 && g.release <= 2999 && g.hold >= 9 && g.hold <= 998 &&
                   g.threshold <= 180);
    }
    for (int c = kInputCount; c < kChannelCount; ++c) {
        const LCompParams p = m.GetCompParams(c);
        FUZZ_CHECK(p.ratio <= 15 && p.knee <= 12 && p.attack <= 998 && p.release >= 9 && p.release <= 2999 &&
                   p.threshold <= 220);
    }
}

// The frames of one record: only the window's own dynamics command, for its
// channel, in range; the last one is what the model holds.
void CheckFrames(const std::vector<LCmd>& sent, const LUnitControl& m, const LDynamicsWindow& w)
{
    const bool gate = IsGate(w);
    for (const LCmd& cmd : sent) {
        const LBytes& d = cmd.GetData();
        if (gate) {
            FUZZ_CHECK(cmd.GetCode() == code::CM_MCS_GATE);
            FUZZ_CHECK(d.size() == 9 && d[0] == w.channel);
            FUZZ_CHECK(Word(d, 1) <= 998);                       // attack
            FUZZ_CHECK(Word(d, 3) >= 9 && Word(d, 3) <= 2999);   // release
            FUZZ_CHECK(Word(d, 5) >= 9 && Word(d, 5) <= 998);    // hold
            FUZZ_CHECK(Word(d, 7) <= 180);                       // threshold
        } else {
            FUZZ_CHECK(cmd.GetCode() == code::CM_MCS_COMP);
            FUZZ_CHECK(d.size() == 9 && d[0] == w.channel);
            FUZZ_CHECK(d[1] <= 15 && d[2] <= 12);                // ratio, knee
            FUZZ_CHECK(Word(d, 3) <= 998);                       // attack
            FUZZ_CHECK(Word(d, 5) >= 9 && Word(d, 5) <= 2999);   // release
            FUZZ_CHECK(Word(d, 7) <= 220);                       // threshold
        }
    }
    if (sent.empty())
        return;
    const LBytes& d = sent.back().GetData();
    if (gate) {
        const LGateParams g = m.GetGateParams(w.channel);
        FUZZ_CHECK(Word(d, 1) == g.attack && Word(d, 3) == g.release && Word(d, 5) == g.hold &&
                   Word(d, 7) == g.threshold);
    } else {
        const LCompParams c = m.GetCompParams(w.channel);
        FUZZ_CHECK(d[1] == c.ratio && d[2] == c.knee && Word(d, 3) == c.attack && Word(d, 5) == c.release &&
                   Word(d, 7) == c.threshold);
    }
}

// Every slider holds the model's value; every field reads back as its
// slider's value.
void CheckWindow(const LDynamicsWindow& w, const LUnitControl& m)
{
    const std::vector<int> model = ModelPositions(w, m);
    for (int p = 0; p < int(w.Kind().params.size()); ++p) {
        const int position = w.Slider(p)->Position();
        FUZZ_CHECK(position == model[std::size_t(p)]);
        FUZZ_CHECK(w.Edit(p)->text() == ShownText(w, p, position));
    }
}

// A conversion's message names a text of the field: the typed text, maybe
// without its unit, its decimals or what stands before the ratio's colon.
void CheckMessage(const std::string& message, const QString& fieldText)
{
    const std::string integer = " is not a valid integer value.";
    const std::string floating = " is not a valid floating point value.";
    std::string quoted;
    auto endsWith = [&](const std::string& tail) {
        return message.size() > tail.size() && message.compare(message.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith(integer)) {
        const std::string body = message.substr(0, message.size() - integer.size());
        FUZZ_CHECK(body.size() >= 4 && body.compare(0, 2, "''") == 0 && body.compare(body.size() - 2, 2, "''") == 0);
        quoted = body.substr(2, body.size() - 4);
    } else {
        FUZZ_CHECK(endsWith(floating));
        const std::string body = message.substr(0, message.size() - floating.size());
        FUZZ_CHECK(body.size() >= 2 && body.front() == '\'' && body.back() == '\'');
        quoted = body.substr(1, body.size() - 2);
    }
    FUZZ_CHECK(fieldText.toStdString().find(quoted) != std::string::npos);
}


void ClickArrow(LUpDown* upDown, bool down)
{
    const QPointF at(upDown->width() / 2.0, down ? upDown->height() * 0.75 : upDown->height() * 0.25);
    const QPointF global = upDown->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(upDown, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(upDown, &release);
}

void KeyOn(QWidget* control, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &release);
}


// Where the focus goes when a field is left: the threshold slider.
QWidget* Elsewhere(LDynamicsWindow& w) { return w.Slider(0); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::CreateWindow();
    // The exception dialog: what an entry's event guard caught. Only a
    // failing number conversion may get there.
    fuzz::ShowOnlyConversionErrors(g_shown);
    for (int c = 0; c < kChannelCount; ++c) {
        LDynamicsWindow* w = c < kInputCount ? static_cast<LDynamicsWindow*>(new LGateWindow(fuzz::Window(), c))
                                             : new LCompWindow(fuzz::Window(), c - kInputCount + 1);
        w->FormCreate(); // each lives as long as the process
        FUZZ_CHECK(w->channel == c);
        g_windows[std::size_t(c)] = w;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    LDynamicsWindow& w = *g_windows[data[0] % kChannelCount];
    const int fields = int(w.Kind().params.size());
    fuzz::ResetWindow();
    fuzz::RecordingMainWindow& main = fuzz::Window();
    LUnitControl& m = *main.unitControl;
    m.SetLinkMask(w.channel, std::uint16_t(data[1]));
    // The window shows the model and has the focus on its threshold slider.
    w.RefreshFromModel(m);
    for (int p = 0; p < fields; ++p) // a refresh pads the times; the plain text as after an entry
        w.Edit(p)->setText(ShownText(w, p, w.Slider(p)->Position()));
    if (!w.isVisible())
        w.show();
    QApplication::setActiveWindow(&w);
    g_shown = {};
    fuzz::FocusTo(Elsewhere(w));
    main.sent.clear();
    CheckModelRanges(m);
    CheckWindow(w, m);

    std::size_t at = 2;
    while (at + 2 <= size) {
        const std::uint8_t flags = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const QByteArray bytes(reinterpret_cast<const char*>(data + at + 2), qsizetype(length));
        at += 2 + length;
        const QString text = (flags & 32) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
        const int param = (flags & 7) % fields;
        LEdit* edit = w.Edit(param);

        if (flags & 64) {
            if (LUpDown* upDown = w.UpDown(param))
                ClickArrow(upDown, (flags & 128) != 0);
            else
                KeyOn(w.Slider(param), (flags & 128) ? Qt::Key_PageDown : Qt::Key_Up);
            FUZZ_CHECK(g_shown.errors == 0);
            CheckFrames(main.sent, m, w);
            main.sent.clear();
            CheckWindow(w, m);
        }

        const std::vector<int> before = ModelPositions(w, m);
        fuzz::FocusTo(edit);
        edit->setText(text);
        const QString typed = edit->text();
        const bool leave = (flags & 16) != 0;
        if ((flags & 8) || !leave)
            fuzz::PressEnter(edit);
        if (leave)
            fuzz::FocusTo(Elsewhere(w));

        CheckModelRanges(m);
        if (g_shown.errors > 0) {
            // The conversion failed, once (leaving after Enter finds the
            // value): the field shows the value, nothing was written or sent.
            FUZZ_CHECK(g_shown.errors == 1);
            FUZZ_CHECK(main.sent.empty());
            FUZZ_CHECK(ModelPositions(w, m) == before);
            for (const std::string& message : g_shown.messages)
                CheckMessage(message, typed);
            CheckWindow(w, m);
            g_shown = {};
        } else {
            CheckFrames(main.sent, m, w);
            CheckWindow(w, m);
        }
        main.sent.clear();
    }
    fuzz::FocusTo(Elsewhere(w));
    FUZZ_CHECK(g_shown.errors == 0);
    CheckFrames(main.sent, m, w);
    CheckWindow(w, m);
    return 0;
}
