// The rules of the gate and compressor windows' entry fields: what a typed
// text does to the slider behind the field. Each rule reads the slider's
// range and position and tells whether the slider is written and with what;
// a text that passes the character checks but is no number throws the
// conversion's LConvertError, which the window's event guard shows in the
// exception dialog (the handler then ends: nothing is written).
#pragma once

#include "convert.h"

#include <QString>

#include <optional>

namespace dyn_entry {

// Runs an entry rule of a field. When the rule's number conversion fails,
// `showValue` first gives the field the value the window holds, as for any
// refused text, and the failure then goes on to the event guard, whose
// exception dialog shows it: the box comes once, and leaving the field
// again finds a true value and shows nothing.
template <class Rule, class ShowValue>
auto ShowingValueOnFailure(Rule&& rule, ShowValue&& showValue) -> decltype(rule())
{
    try {
        return rule();
    } catch (const LConvertError&) {
        showValue();
        throw;
    }
}

struct Outcome {
    bool write = false; // false: the field shows the slider's value again (caret at the end)
    int position = 0;   // the position to write
};

// A time or knee field: "ms" units (four spellings) dropped from the end,
// digits and "." only, a whole number shown as position + offset, limited
// to the slider's range; a value equal to the position is no change.
Outcome TimeEntry(const QString& text, int min, int max, int position, int offset);

// A typed signed number as the threshold and delay fields take it: "dB"
// units dropped from the end, then not empty, "-" or ".", only
// "0123456789.-+", at most one "." and one "-". The cleaned text, or none
// when refused.
std::optional<QString> CleanSignedNumber(const QString& typed);

// A threshold field: "dB" units dropped, digits, "." and the signs, one
// decimal rounded toward zero onto the half-dB step, limited to -90..+20 dB;
// the position is twice the value (the slider limits it further).
Outcome ThresholdEntry(const QString& text, int position);

// A ratio field: "dB" units dropped, digits, "." and "1:"; the first ratio
// index whose ratio is at least the value (max + 1 above the last).
Outcome RatioEntry(const QString& text, int max);

// Texts the fields show.
QString ThresholdText(int position);          // "+0.0dB", "-90.0dB"
QString RatioText(int index);                 // the ratio table's text, index limited to 0..15
QString PaddedNumber(int value);              // "%3d"

} // namespace dyn_entry
