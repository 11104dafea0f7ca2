// The channel strips' gain scale and texts, and the texts of the test
// signal. Window-free, so the rules can be tested and timed on their own.
//
// A strip's fader runs from kFaderMin to kFaderMax; the channel's gain word
// is the position minus kFaderMin (0..400, 280 = 0 dB). Positions 0..120
// read +0.0..+12.0 dB and -200..-1 read -20.0..-0.1 dB in 0.1 dB steps;
// below that the steps are 0.5 dB down to -60.0 dB at -280.
#pragma once

#include "ranges.h"

#include <QString>

#include <optional>

inline constexpr int kFaderMin = -280;
inline constexpr int kFaderMax = 120;

// "+%1.1fdB" / "-%1.1fdB" of the position's gain; without the "dB" when
// `withUnit` is false (the short gain text).
QString StripGainText(int position, bool withUnit = true);

// The gain of a position in dB.
double StripGainDb(int position);
// The position whose gain is `db`, for the fader scale (not clamped).
int StripPositionOfDb(double db);

// A typed gain: the fader position it asks for, not yet clamped to the
// fader's range (typed values beyond +20 dB read as +12, below -90 dB as
// -60), or nothing when the text is refused. Accepted: digits with at most
// one point, one minus sign and plus signs, optionally followed by a dB
// suffix; one decimal is kept (further ones are dropped), and below -20 dB
// it snaps toward zero to the half-decibel grid.
std::optional<int> ParseStripGain(QString text);

// The texts of the 31 sine frequencies ("20Hz" .. "20KHz"); empty for an
// index outside 0..30.
QString SineFrequencyText(int index);
inline constexpr int kSineFrequencyCount = int(kSineFrequencyNames.size());
