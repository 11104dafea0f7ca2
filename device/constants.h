// General constants shared by every unit of the editor.
#pragma once

#include <array>
#include <string_view>

inline constexpr std::string_view kProductTitle = "QK715 DSP Processor Editor";
inline constexpr std::string_view kProductVersion = "V1.0";
// The first address the TCP client tries. Loopback: the editor only talks to
// a processor on another host once the user has found or typed its address.
inline constexpr std::string_view kDefaultDeviceAddress = "127.0.0.1";
inline constexpr int kDeviceTcpPort = 9761;
inline constexpr int kDiscoveryUdpPort = 30303;

// Identification text the processor reports and the files carry.
inline constexpr std::string_view kProductWord = "QK715";
inline constexpr std::string_view kProductWordVersion = "QK715 V010";
inline constexpr std::string_view kFileMagic = "***QK715V010****";

inline constexpr float kSampleRateKHz = 48.0f;
inline constexpr double kMsPerTimeStep = 1.0 / 48.0;
inline constexpr float kSpeedOfSound = 344.0f;
inline constexpr double kMetresPerTimeStep = 344.0 / 48.0 * 0.001;
inline constexpr float kDelaySpeedOfSound = 343.5f;
inline constexpr float kOutputDelayRateKHz = 48.0f;
inline constexpr int kMaxOutputDelaySteps = 32640; // 680 ms at 48 steps per ms
inline constexpr int kMaxInputDelaySteps = 65280;  // 680 ms at 96 steps per ms

// Offsets of the input and output level meters against -54 dB.
inline constexpr float kInputMeterOffset = 1.0f;
inline constexpr float kOutputMeterOffset = 0.0f;

// Unit suffixes that typed values may carry; entries are tested in order.
inline constexpr std::array<std::string_view, 4> kFrequencySuffixTexts = {"HZ", "Hz", "hZ", "hz"};
inline constexpr std::array<std::string_view, 4> kGainSuffixTexts = {"DB", "Db", "dB", "db"};
inline constexpr std::array<std::string_view, 2> kKiloSuffixTexts = {"k", "K"};
inline constexpr std::array<std::string_view, 3> kUnitLabelTexts = {" ms", "  m", " ft"};
// Gain suffixes of the main window's gain entries (another order).
inline constexpr std::array<std::string_view, 4> kStripGainSuffixTexts = {"dB", "DB", "db", "Db"};
// Suffixes of the dynamics and delay entries: dB 0..3, ms 4..7 and again 8..11,
// metres 12..13, feet 14..17.
inline constexpr std::array<std::string_view, 18> kUnitSuffixTexts = {
    "dB", "DB", "db", "Db", "ms", "Ms", "mS", "MS", "ms", "Ms", "mS", "MS", "m", "M", "ft", "Ft", "fT", "FT"};
