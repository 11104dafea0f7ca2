// Settings images whose every value lies in its range, made from any bytes:
// each field of image bytes 2..875 is folded into its range (names,
// polarities, the link, routing, mute and band-bypass words, which take any
// value, and the bytes outside 2..875 stay as they are). The patterned and
// random images of the file tests go through it, since a file with a value
// out of range is refused.
#pragma once

#include "image.h"

#include <cstdint>
#include <random>

namespace files_test {

namespace fit_detail {

inline void Fold(LWord& w, unsigned lo, unsigned hi) { w = static_cast<std::uint16_t>(lo + unsigned(w) % (hi - lo + 1)); }
inline void Fold(std::uint8_t& b, unsigned lo, unsigned hi) { b = static_cast<std::uint8_t>(lo + b % (hi - lo + 1)); }

inline void FoldBand(LPeqBand& b)
{
    Fold(b.gainCode, 0, 240);
    Fold(b.freqIndex, 0, 300);
    Fold(b.qIndex, 0, 100);
    Fold(b.type, 0, 6);
}

template <typename Record>
void FoldCommon(Record& r, unsigned maxDelay)
{
    Fold(r.highPassFreq, 0, 300);
    Fold(r.lowPassFreq, 0, 300);
    Fold(r.highPassType, 0, 20);
    Fold(r.lowPassType, 0, 20);
    for (LPeqBand& b : r.peq)
        FoldBand(b);
    Fold(r.gain, 0, 400);
    Fold(r.delay, 0, maxDelay);
}

} // namespace fit_detail

inline LImageBytes FitRanges(const LImageBytes& bytes)
{
    using namespace fit_detail;
    LParamImage img = ImageFromBytes(bytes);
    for (LInputParams& in : img.inputs) {
        Fold(in.gate.attack, 0, 998);
        Fold(in.gate.release, 9, 2999);
        Fold(in.gate.hold, 9, 998);
        Fold(in.gate.threshold, 0, 180);
        FoldCommon(in, 65280);
    }
    for (LOutputParams& out : img.outputs) {
        Fold(out.comp.ratio, 0, 15);
        Fold(out.comp.knee, 0, 12);
        Fold(out.comp.attack, 0, 998);
        Fold(out.comp.release, 9, 2999);
        Fold(out.comp.threshold, 0, 220);
        FoldCommon(out, 32640);
    }
    return ImageToBytes(img);
}

// The image that a processor which held `before` keeps once every parameter
// of the settings `sent` has gone out to it, as when a file is opened: a
// polarity travels as 0 or 1, a link or routing mask as its low byte, and of
// a mute or band-bypass word only the bits of its channels or bands travel
// (the processor's other bits stay). Everything else travels as it is.
inline LImageBytes AsSentTo(const LImageBytes& before, const LImageBytes& sent)
{
    LParamImage img = ImageFromBytes(sent);
    const LParamImage old = ImageFromBytes(before);
    const auto travels = [](LWord& w, unsigned was, unsigned bits) {
        w = static_cast<std::uint16_t>((unsigned(w) & bits) | (was & ~bits));
    };
    const auto strip = [&](auto& r) {
        r.polarity = static_cast<std::uint16_t>(r.polarity != 0 ? 1 : 0);
        travels(r.linkMask, 0, 0xFF);
    };
    for (LInputParams& in : img.inputs)
        strip(in);
    for (LOutputParams& out : img.outputs) {
        strip(out);
        travels(out.matrixMask, 0, 0xFF);
    }
    travels(img.inputMute, old.inputMute, 0x0F);
    travels(img.outputMute, old.outputMute, 0xFF);
    for (std::size_t c = 0; c < img.bandBypass.size(); ++c)
        travels(img.bandBypass[c], old.bandBypass[c], c < kInputCount ? 0x1F : 0x7F);
    return ImageToBytes(img);
}

// Random bytes folded into range.
inline LImageBytes RandomFittedImage(std::mt19937& rng)
{
    LImageBytes bytes;
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return FitRanges(bytes);
}

} // namespace files_test
