// A gain typed into a strip's gain box: the typed-text rule on its own,
// and the entry through the main window's strip (Enter or leaving the box),
// which moves the fader, the model and the strips of the link group.
//
// Input: [channel][flags][link mask][the typed text]. flags bit 0: Enter
// (else the box is left); bit 1: the text's bytes are UTF-8 (else Latin-1).
#include "control.h"
#include "edit.h"
#include "fuzz_window.h"
#include "strip_gain.h"
#include "track_bar.h"

#include <algorithm>

namespace {

QString StripSuffix(int channel)
{
    return channel < kInputCount ? QStringLiteral("In") + QChar(u'A' + channel)
                                 : QStringLiteral("Out") + QString::number(channel - kInputCount + 1);
}

template <class T>
T* StripControl(const char* base, int channel)
{
    T* control = LFindControl<T>(&fuzz::Window(), QString::fromLatin1(base) + StripSuffix(channel));
    FUZZ_CHECK(control);
    return control;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::CreateWindow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const int channel = data[0] % kChannelCount;
    const bool onEnter = (data[1] & 1) != 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    const QString text = (data[1] & 2) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);

    // The rule: a typed gain is a position for -90 dB up to +20 dB (beyond
    // that it reads as -60 or +12 dB); the text of any fader position reads
    // back as that position.
    const std::optional<int> typed = ParseStripGain(text);
    if (typed) {
        FUZZ_CHECK(!text.isEmpty());
        FUZZ_CHECK(*typed >= -340 && *typed <= 200);
        const int p = std::clamp(*typed, kFaderMin, kFaderMax);
        FUZZ_CHECK(ParseStripGain(StripGainText(p)) == p);
        FUZZ_CHECK(ParseStripGain(StripGainText(p, false)) == p);
        FUZZ_CHECK(StripPositionOfDb(StripGainDb(p)) == p);
    }

    // The same text in a strip of the window.
    fuzz::ResetWindow();
    fuzz::RecordingMainWindow& w = fuzz::Window();
    LUnitControl& m = *w.unitControl;
    m.SetLinkMask(channel, data[2]);
    w.RefreshAllWindows();
    w.sent.clear();
    const std::uint16_t group = m.GetLinkGroupMask(channel);
    const int first = channel < kInputCount ? 0 : kInputCount;
    const int old = int(m.GetGain(channel)) + kFaderMin;

    auto* edit = StripControl<LEdit>("edGain", channel);
    auto* fader = StripControl<LTrackBar>("isGain", channel);
    FUZZ_CHECK(fader->Position() == old);
    edit->setText(text);
    if (onEnter) {
        int key = LVk::Return;
        w.edGainInAKeyDown(edit, key);
        FUZZ_CHECK(key == 0);
    } else {
        w.edGainInAExit(edit);
    }

    const int now = (typed && *typed != old) ? std::clamp(*typed, kFaderMin, kFaderMax) : old;
    FUZZ_CHECK(fader->Position() == now);
    FUZZ_CHECK(int(m.GetGain(channel)) + kFaderMin == now);
    // A new gain shows with its unit; a refused or unchanged one shows the
    // fader's gain again, without the unit after Enter.
    const bool moved = typed && *typed != old;
    FUZZ_CHECK(edit->text() == StripGainText(now, moved || !onEnter));
    if (now == old) {
        FUZZ_CHECK(w.sent.empty());
        return 0;
    }
    // One gain command for the edited channel; the link group follows.
    FUZZ_CHECK(w.sent.size() == 1 && w.sent[0].GetCode() == code::CM_MCS_GAIN);
    FUZZ_CHECK(w.sent[0].GetData().at(0) == channel);
    for (int i = 0; i < (channel < kInputCount ? kInputCount : kOutputCount); ++i) {
        if (!(group >> i & 1u))
            continue;
        FUZZ_CHECK(int(m.GetGain(first + i)) + kFaderMin == now);
        FUZZ_CHECK(StripControl<LTrackBar>("isGain", first + i)->Position() == now);
        FUZZ_CHECK(StripControl<LEdit>("edGain", first + i)->text() == StripGainText(now));
    }
    return 0;
}
