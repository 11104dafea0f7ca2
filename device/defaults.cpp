/*
 * Builds the factory parameter image once and converts images to and from raw bytes.
 * BuildFactoryImage gives every input and output fixed settings, a channel name and a link mask
 * holding only its own bit. FactoryImage builds that image on first use, keeps it in a
 * function-local static and returns the same object on every call. ImageToBytes and ImageFromBytes
 * copy kImageSize bytes straight between the struct and the byte array, so the struct's layout in
 * memory is the byte layout.
 */
#include "defaults.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Fills the whole field with `pad`, then copies at most N bytes of `text` over the start. A
// shorter text leaves the rest padded, e.g. "InA" keeps pad bytes from index 3 on. A text of N
// bytes or more is cut to N and carries no terminator.
template <std::size_t N>
void PutName(std::array<char, N>& field, std::string_view text, char pad)
{
    field.fill(pad);
    std::memcpy(field.data(), text.data(), std::min(text.size(), N));
}

LParamImage BuildFactoryImage()
{
    static constexpr std::array<std::uint16_t, kInputBands> kInputFreqs = {49, 101, 148, 200, 255};
    static constexpr std::array<std::uint16_t, kOutputBands> kOutputFreqs = {31, 71, 118, 161, 200, 240, 270};
    static constexpr std::array<std::string_view, kInputCount> kInputNames = {"InA", "InB", "InC", "InD"};
    static constexpr std::array<std::string_view, kOutputCount> kOutputNames = {"Out1", "Out2", "Out3", "Out4",
                                                                                 "Out5", "Out6", "Out7", "Out8"};

    auto band = [](std::uint16_t freq) {
        LPeqBand b;
        b.gainCode = 120;
        b.freqIndex = freq;
        b.qIndex = 25;
        b.type = 0;
        return b;
    };

    // Value-initialised, so every field not set below, such as the mute and band-bypass words,
    // starts as zero.
    LParamImage img{};
    PutName(img.presetName, kDefaultPresetName, ' ');
    for (int c = 0; c < kInputCount; ++c) {
        LInputParams& in = img.inputs[c];
        PutName(in.name, kInputNames[c], '\0');
        in.gate.attack = 0;
        in.gate.release = 99;
        in.gate.hold = 99;
        in.gate.threshold = 0;
        for (int b = 0; b < kInputBands; ++b)
            in.peq[b] = band(kInputFreqs[b]);
        in.highPassFreq = 0;
        in.highPassType = 0;
        in.lowPassFreq = 300;
        in.lowPassType = 0;
        in.gain = 280;
        in.polarity = 0;
        in.delay = 0;
        // Each input is linked only to itself, e.g. input 2 gets 0x0004.
        in.linkMask = static_cast<std::uint16_t>(1u << c);
    }
    for (int o = 0; o < kOutputCount; ++o) {
        LOutputParams& out = img.outputs[o];
        PutName(out.name, kOutputNames[o], '\0');
        // Uses bit o % 4, so outputs 0..3 and 4..7 take bits 0..3 in turn, e.g. output 5 gets
        // 0x0002.
        out.matrixMask = static_cast<std::uint16_t>(1u << (o % 4));
        out.highPassFreq = 0;
        out.highPassType = 0;
        out.lowPassFreq = 300;
        out.lowPassType = 0;
        for (int b = 0; b < kOutputBands; ++b)
            out.peq[b] = band(kOutputFreqs[b]);
        out.comp.ratio = 0;
        out.comp.knee = 0;
        out.comp.attack = 49;
        out.comp.release = 499;
        out.comp.threshold = 220;
        out.gain = 280;
        out.polarity = 0;
        out.delay = 0;
        out.linkMask = static_cast<std::uint16_t>(1u << o);
    }
    return img;
}

} // namespace

const LParamImage& FactoryImage()
{
    static const LParamImage image = BuildFactoryImage();
    return image;
}

LImageBytes ImageToBytes(const LParamImage& image)
{
    LImageBytes bytes;
    std::memcpy(bytes.data(), &image, kImageSize);
    return bytes;
}

LParamImage ImageFromBytes(const LImageBytes& bytes)
{
    LParamImage image;
    std::memcpy(&image, bytes.data(), kImageSize);
    return image;
}
