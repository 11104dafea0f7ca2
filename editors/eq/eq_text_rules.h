// The number rules of the EQ windows' typed fields and the texts those
// fields show, without any window.
//
// Every number is written and read with "." as the decimal point, whatever
// the locale. Table indexes given to the texts are limited to their tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace eq_text {

// Frequency display: "%1.2fK" of kHz from 1000 Hz up, else "%1.1f" of Hz
// ("1.00K", "977.2", "19.7"). Every grid frequency reads back to its own
// index through ReadFrequency.
std::string FrequencyText(double hz);
// The same with a blank before the lower range (" 977.2"), as the crossover
// steps and the handle drag write it.
std::string SteppedFrequencyText(double hz);
// Frequency text of a frequency index (limited to 0..300).
std::string FrequencyIndexText(int index);
// Gain display: "%+1.1f" from 0 dB up, else "%1.1f" ("+0.0", "-0.1").
std::string GainText(double db);
// Gain text of a gain code (limited to 0..240).
std::string GainCodeText(int code);
// "%1.2f" of a Q value.
std::string QText(double q);
// Q text of a Q index (limited to 0..100): "%1.2f" of the Q table's entry.
std::string QIndexText(int index);

// A typed frequency: "Hz" and "k" suffixes dropped, then the leading number
// (a "," ends it), snapped to the 1/30-octave grid and limited to 0..300.
// Leading blanks are skipped, so the texts the window writes itself read
// back. Refused (nullopt): empty, ".", characters other than
// "0123456789.,", more than one ".", and texts that read as zero.
std::optional<int> ReadFrequency(std::string_view utf8);

// A typed gain in dB: "dB" suffixes dropped, characters "0123456789.,-+",
// at most one "." and one "-", a "." followed by at least one character;
// the text is cut one character after its "."; the leading number (an
// optional sign, then digits) limited to -12..12. Refused: empty, "-", ".",
// and what breaks the rules above.
std::optional<double> ReadGain(std::string_view utf8);

// A typed Q: characters "0123456789.,", at most one ".", not reading as
// zero; the Q index of the leading number (TfmMain's Q rule), limited to
// 0..100.
std::optional<int> ReadQ(std::string_view utf8);

} // namespace eq_text
