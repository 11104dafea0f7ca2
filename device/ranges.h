// Ranges of the values that the processor or a file hands the model. The
// model stores such values as they come; whoever uses one as a table index
// checks it here first.
#pragma once

#include <algorithm>
#include <array>

inline constexpr int kMaxPeqType = 6;
inline constexpr int kMaxQIndex = 100;
inline constexpr int kMaxFreqIndex = 300;
inline constexpr int kMaxCrossoverType = 20;
inline constexpr int kMaxRatioIndex = 15;
inline constexpr int kMaxSineIndex = 30;
inline constexpr int kMaxGainCode = 240;

// Channel gain word: 0 = -60 dB, 280 = 0 dB, 400 = +12 dB.
inline constexpr int kMaxGainWord = 400;
// Delay words span 680 ms: 48 steps per ms on an output, 96 on an input.
inline constexpr int kMaxOutputDelay = 32640;
inline constexpr int kMaxInputDelay = 65280;
// Gate and compressor times as their sliders hold them (value + 1 ms shows).
inline constexpr int kMaxAttack = 998;
inline constexpr int kMinRelease = 9;
inline constexpr int kMaxRelease = 2999;
inline constexpr int kMinHold = 9;
inline constexpr int kMaxHold = 998;
// Thresholds: slider position + 180, -90 dB at 0; the gate ends at 0 dB,
// the compressor at +20 dB.
inline constexpr int kMaxGateThreshold = 180;
inline constexpr int kMaxCompThreshold = 220;
inline constexpr int kMaxKnee = 12;
// The bits of a per-side word that name a channel: one per input (link
// masks, mutes and the routing of an output, whose bits are inputs) or per
// output. The words may hold other bits too; they name nothing.
inline constexpr unsigned kInputBits = 0x000F;
inline constexpr unsigned kOutputBits = 0x00FF;

constexpr bool InRange(int v, int hi) { return v >= 0 && v <= hi; }
constexpr int ClampTo(int v, int hi) { return std::clamp(v, 0, hi); }

constexpr bool IsValidPeqType(int v) { return InRange(v, kMaxPeqType); }
constexpr bool IsValidQIndex(int v) { return InRange(v, kMaxQIndex); }
constexpr bool IsValidFreqIndex(int v) { return InRange(v, kMaxFreqIndex); }
constexpr bool IsValidCrossoverType(int v) { return InRange(v, kMaxCrossoverType); }
constexpr bool IsValidRatioIndex(int v) { return InRange(v, kMaxRatioIndex); }
constexpr bool IsValidSineIndex(int v) { return InRange(v, kMaxSineIndex); }

constexpr int ClampPeqType(int v) { return ClampTo(v, kMaxPeqType); }
constexpr int ClampQIndex(int v) { return ClampTo(v, kMaxQIndex); }
constexpr int ClampFreqIndex(int v) { return ClampTo(v, kMaxFreqIndex); }
constexpr int ClampCrossoverType(int v) { return ClampTo(v, kMaxCrossoverType); }
constexpr int ClampRatioIndex(int v) { return ClampTo(v, kMaxRatioIndex); }
constexpr int ClampSineIndex(int v) { return ClampTo(v, kMaxSineIndex); }

// The test signal's sine frequencies (a third-octave series), by sine
// index; not translated.
inline constexpr std::array<const char*, kMaxSineIndex + 1> kSineFrequencyNames = {
    "20Hz",    "25Hz",  "31.5Hz", "40Hz",   "50Hz",  "63Hz",    "80Hz",  "100Hz", "125Hz",   "160Hz", "200Hz",
    "250Hz",   "315Hz", "400Hz",  "500Hz",  "630Hz", "800Hz",   "1KHz",  "1.25KHz", "1.6KHz", "2KHz",  "2.5KHz",
    "3.15KHz", "4KHz",  "5KHz",   "6.3KHz", "8KHz",  "10KHz",   "12.5KHz", "16KHz", "20KHz"};
