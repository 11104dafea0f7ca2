// The processor's parameter image: one preset's settings as the exact byte
// layout that travels in blocks, files and preset slots. Every record here is
// made of bytes only (alignment 1, no padding), so an image in memory is the
// wire image and can be copied byte by byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// A 16-bit word stored low byte first, whatever the host's byte order.
struct LWord {
    std::uint8_t lo = 0;
    std::uint8_t hi = 0;

    LWord() = default;
    constexpr LWord(std::uint16_t v) : lo(static_cast<std::uint8_t>(v & 0xFF)), hi(static_cast<std::uint8_t>(v >> 8)) {}
    constexpr operator std::uint16_t() const { return static_cast<std::uint16_t>(lo | (hi << 8)); }
    constexpr LWord& operator=(std::uint16_t v)
    {
        lo = static_cast<std::uint8_t>(v & 0xFF);
        hi = static_cast<std::uint8_t>(v >> 8);
        return *this;
    }
};

struct LPeqBand {
    LWord gainCode;         // 0..240: (code - 120) * 0.1 dB
    LWord freqIndex;        // 0..300, 1/30 octave steps, 170 = 1 kHz
    std::uint8_t qIndex = 0; // 0..100 into the Q table
    std::uint8_t type = 0;   // PEQ type 0..6
};

struct LCrossoverParams {
    LWord highPassFreq;
    LWord lowPassFreq;
    std::uint8_t highPassType = 0; // crossover type 0..20
    std::uint8_t lowPassType = 0;
};

struct LGateParams {
    LWord attack;    // 0..998, shown as value + 1 ms
    LWord release;   // 9..2999
    LWord hold;      // 9..998
    LWord threshold; // 0..180: (value - 180) * 0.5 dB
};

struct LCompParams {
    std::uint8_t ratio = 0; // 0..15, 15 = limiter
    std::uint8_t knee = 0;  // 0..12 dB
    LWord attack;           // 0..998
    LWord release;          // 9..2999
    LWord threshold;        // 0..220: (value - 180) * 0.5 dB
};

constexpr int kInputCount = 4;
constexpr int kOutputCount = 8;
constexpr int kChannelCount = kInputCount + kOutputCount;
constexpr int kInputBands = 5;
constexpr int kOutputBands = 7;
constexpr int kChannelNameSize = 8;
constexpr int kPresetNameSize = 14;

struct LInputParams {
    std::array<char, kChannelNameSize> name{}; // zero-padded
    LGateParams gate;
    std::array<LPeqBand, kInputBands> peq{};
    LWord highPassFreq;
    LWord lowPassFreq;
    std::uint8_t highPassType = 0;
    std::uint8_t lowPassType = 0;
    LWord gain;     // channel gain word, 280 = 0 dB
    LWord polarity; // 0 normal, non-zero inverted
    LWord delay;    // 1/96 ms steps
    LWord linkMask; // bit c per input
};

struct LOutputParams {
    std::array<char, kChannelNameSize> name{};
    LWord matrixMask; // bit j: input j feeds this output
    LWord highPassFreq;
    LWord lowPassFreq;
    std::uint8_t highPassType = 0;
    std::uint8_t lowPassType = 0;
    std::array<LPeqBand, kOutputBands> peq{};
    LCompParams comp;
    LWord gain;
    LWord polarity;
    LWord delay;    // 1/48 ms steps
    LWord linkMask; // bit c - 4 per output
};

struct LParamImage {
    std::uint8_t storedFlag = 0; // 0xFF in a stored preset's image
    std::uint8_t reserved = 0;
    std::array<char, kPresetNameSize> presetName{}; // blank-padded
    std::array<LInputParams, kInputCount> inputs{};
    std::array<LOutputParams, kOutputCount> outputs{};
    LWord inputMute;
    LWord outputMute;
    std::array<LWord, kChannelCount> bandBypass{};
    LWord workMode; // test signal: 0 analog, 1 pink, 2 white, 3 sine
    LWord sineFreq; // 0..30
    LWord reservedWord;
    LWord inputEqBypass;
    LWord outputEqBypass;
};

constexpr std::size_t kImageSize = 886;

// The layout is a wire and file format: pin every size and offset.
static_assert(sizeof(LWord) == 2 && alignof(LWord) == 1);
static_assert(sizeof(LPeqBand) == 6 && alignof(LPeqBand) == 1);
static_assert(offsetof(LPeqBand, qIndex) == 4 && offsetof(LPeqBand, type) == 5);
static_assert(sizeof(LCrossoverParams) == 6);
static_assert(sizeof(LGateParams) == 8);
static_assert(sizeof(LCompParams) == 8);
static_assert(offsetof(LCompParams, attack) == 2 && offsetof(LCompParams, threshold) == 6);

static_assert(sizeof(LInputParams) == 60);
static_assert(offsetof(LInputParams, gate) == 8);
static_assert(offsetof(LInputParams, peq) == 16);
static_assert(offsetof(LInputParams, highPassFreq) == 46);
static_assert(offsetof(LInputParams, lowPassFreq) == 48);
static_assert(offsetof(LInputParams, highPassType) == 50);
static_assert(offsetof(LInputParams, lowPassType) == 51);
static_assert(offsetof(LInputParams, gain) == 52);
static_assert(offsetof(LInputParams, polarity) == 54);
static_assert(offsetof(LInputParams, delay) == 56);
static_assert(offsetof(LInputParams, linkMask) == 58);

static_assert(sizeof(LOutputParams) == 74);
static_assert(offsetof(LOutputParams, matrixMask) == 8);
static_assert(offsetof(LOutputParams, highPassFreq) == 10);
static_assert(offsetof(LOutputParams, lowPassFreq) == 12);
static_assert(offsetof(LOutputParams, highPassType) == 14);
static_assert(offsetof(LOutputParams, lowPassType) == 15);
static_assert(offsetof(LOutputParams, peq) == 16);
static_assert(offsetof(LOutputParams, comp) == 58);
static_assert(offsetof(LOutputParams, gain) == 66);
static_assert(offsetof(LOutputParams, polarity) == 68);
static_assert(offsetof(LOutputParams, delay) == 70);
static_assert(offsetof(LOutputParams, linkMask) == 72);

static_assert(sizeof(LParamImage) == kImageSize && alignof(LParamImage) == 1);
static_assert(offsetof(LParamImage, presetName) == 2);
static_assert(offsetof(LParamImage, inputs) == 16);
static_assert(offsetof(LParamImage, outputs) == 256);
static_assert(offsetof(LParamImage, inputMute) == 848);
static_assert(offsetof(LParamImage, outputMute) == 850);
static_assert(offsetof(LParamImage, bandBypass) == 852);
static_assert(offsetof(LParamImage, workMode) == 876);
static_assert(offsetof(LParamImage, sineFreq) == 878);
static_assert(offsetof(LParamImage, reservedWord) == 880);
static_assert(offsetof(LParamImage, inputEqBypass) == 882);
static_assert(offsetof(LParamImage, outputEqBypass) == 884);
static_assert(std::is_trivially_copyable_v<LParamImage> && std::is_standard_layout_v<LParamImage>);

using LImageBytes = std::array<std::uint8_t, kImageSize>;

LImageBytes ImageToBytes(const LParamImage& image);
LParamImage ImageFromBytes(const LImageBytes& bytes);

inline bool IsInputChannel(int channel) { return channel >= 0 && channel < kInputCount; }
inline bool IsOutputChannel(int channel) { return channel >= kInputCount && channel < kChannelCount; }
inline bool IsChannel(int channel) { return channel >= 0 && channel < kChannelCount; }
// Bit of a channel in its side's masks: c for inputs, c - 4 for outputs.
inline int SideBit(int channel) { return channel < kInputCount ? channel : channel - kInputCount; }
inline int SideFirst(int channel) { return channel < kInputCount ? 0 : kInputCount; }
inline int SideCount(int channel) { return channel < kInputCount ? kInputCount : kOutputCount; }
inline int BandCount(int channel) { return channel < kInputCount ? kInputBands : kOutputBands; }
