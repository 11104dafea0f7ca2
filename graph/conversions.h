// Conversions between the processor's integer scales and physical values,
// used by the EQ windows. None clamps its result: callers clamp.
#pragma once

// Frequency index -> Hz: 1000 * 2^((index - 170) / 30).
double IndexToFreq(int index);
// Hz (above 0) -> nearest frequency index; a fraction of exactly 0.5 rounds
// down. Not clamped to 0..300. A frequency of zero, below zero or not a
// number yields index 0; an infinite one a large index.
int FreqToIndex(double hz);
// Gain code -> dB: (code - 120) * 0.1.
double CodeToGain(int code);
// dB -> gain code: trunc(dB * 10) + 120, not clamped.
int GainToCode(double db);
// Q (above 0) -> the index of the nearest step of the Q scale, 100 at Q 128.
// Not clamped to 0..100. Q of zero, below zero or not a number yields index
// 0; an infinite Q a large index.
int QToIndex(double q);

// Meter positions 0..100 of a level in dB: empty below -54 dB, full above
// -2 dB; input meters read one dB higher than output meters.
int InputMeterPosition(int db);
int OutputMeterPosition(int db);
