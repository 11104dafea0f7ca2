// Ranges of the values that the processor or a file hands the model. The
// model stores such values as they come; whoever uses one as a table index
// checks it here first.
#pragma once

#include <algorithm>

inline constexpr int kMaxPeqType = 6;
inline constexpr int kMaxQIndex = 100;
inline constexpr int kMaxFreqIndex = 300;
inline constexpr int kMaxCrossoverType = 20;
inline constexpr int kMaxRatioIndex = 15;
inline constexpr int kMaxSineIndex = 30;
inline constexpr int kMaxGainCode = 240;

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
