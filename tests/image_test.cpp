// The parameter image is a wire and file format: these tests build the
// expected bytes from the documented offsets, independently of the records.
#include "defaults.h"
#include "image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Starts all zero, so text fields need no terminator or padding written: an unwritten byte already
// reads 0.
struct ByteWriter {
    LImageBytes bytes{};
    void Word(std::size_t at, unsigned v)
    {
        // Low byte first: 300 (0x012C) puts 0x2C at `at` and 0x01 at `at + 1`.
        bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void Text(std::size_t at, const std::string& s) { std::memcpy(&bytes[at], s.data(), s.size()); }
};

LImageBytes ExpectedFactoryBytes()
{
    ByteWriter w;
    w.Text(2, "Default Preset");
    const unsigned inFreq[5] = {49, 101, 148, 200, 255};
    const unsigned outFreq[7] = {31, 71, 118, 161, 200, 240, 270};
    for (int c = 0; c < 4; ++c) {
        // Input records are 60 bytes from offset 16: InA at 16, InD at 196, ending at 256 where
        // the outputs begin.
        const std::size_t r = 16 + 60 * c;
        w.Text(r, std::string("In") + char('A' + c)); // zero padding is already there
        w.Word(r + 8, 0);                              // attack
        w.Word(r + 10, 99);                            // release
        w.Word(r + 12, 99);                            // hold
        w.Word(r + 14, 0);                             // threshold
        for (int b = 0; b < 5; ++b) {
            // Each of the five bands takes 6 bytes: a word, the frequency word, then single bytes
            // for q (25) and type (0), filling r+16 to r+45.
            w.Word(r + 16 + 6 * b, 120);
            w.Word(r + 18 + 6 * b, inFreq[b]);
            w.bytes[r + 20 + 6 * b] = 25;
            w.bytes[r + 21 + 6 * b] = 0;
        }
        w.Word(r + 46, 0);
        w.Word(r + 48, 300);
        w.Word(r + 52, 280);
        // Each input's link mask holds only its own bit: InC gets 0x04.
        w.Word(r + 58, 1u << c);
    }
    const unsigned routing[8] = {0x01, 0x02, 0x04, 0x08, 0x01, 0x02, 0x04, 0x08};
    for (int o = 0; o < 8; ++o) {
        // Output records are 74 bytes from 256: Out8 starts at 774 and ends at 848.
        const std::size_t r = 256 + 74 * o;
        w.Text(r, "Out" + std::to_string(o + 1));
        // Outputs 5 to 8 take inputs A to D again, which is what FactoryRoutingAndLinkMasks checks
        // on output 5.
        w.Word(r + 8, routing[o]);
        w.Word(r + 10, 0);
        w.Word(r + 12, 300);
        for (int b = 0; b < 7; ++b) {
            w.Word(r + 16 + 6 * b, 120);
            w.Word(r + 18 + 6 * b, outFreq[b]);
            w.bytes[r + 20 + 6 * b] = 25;
        }
        w.bytes[r + 58] = 0;   // ratio
        w.bytes[r + 59] = 0;   // knee
        w.Word(r + 60, 49);    // attack
        w.Word(r + 62, 499);   // release
        w.Word(r + 64, 220);   // threshold
        w.Word(r + 66, 280);   // gain
        w.Word(r + 72, 1u << o);
    }
    return w.bytes;
}

TEST(ParamImage, FactoryImageMatchesTheDocumentedBytes)
{
    const LImageBytes actual = ImageToBytes(FactoryImage());
    const LImageBytes expected = ExpectedFactoryBytes();
    // Byte by byte, so a failure names the first differing offset instead of dumping two whole
    // images.
    for (std::size_t i = 0; i < kImageSize; ++i)
        ASSERT_EQ(actual[i], expected[i]) << "image byte " << i;
}

TEST(ParamImage, FactoryRoutingAndLinkMasks)
{
    const LParamImage& img = FactoryImage();
    EXPECT_EQ(img.outputs[4].matrixMask, 0x01); // output 5 from input A
    for (int c = 0; c < kInputCount; ++c)
        EXPECT_EQ(img.inputs[c].linkMask, 1u << c);
    for (int o = 0; o < kOutputCount; ++o)
        EXPECT_EQ(img.outputs[o].linkMask, 1u << o);
    EXPECT_EQ(img.outputs[7].comp.threshold, 220); // +20 dB
    EXPECT_EQ(img.inputs[3].gate.threshold, 0);    // -90 dB
}

TEST(ParamImage, WordsAreLowByteFirst)
{
    LParamImage img{};
    img.outputs[1].gain = 0x0118;
    img.inputEqBypass = 0xABCD;
    const LImageBytes b = ImageToBytes(img);
    // Output 2's record starts at 256 + 74, and its gain word sits 66 bytes in; 0x0118 gives 0x18
    // then 0x01.
    EXPECT_EQ(b[256 + 74 + 66], 0x18);
    EXPECT_EQ(b[256 + 74 + 67], 0x01);
    EXPECT_EQ(b[882], 0xCD);
    EXPECT_EQ(b[883], 0xAB);
}

TEST(ParamImage, PeqBandQAndTypeAreSeparateBytes)
{
    LPeqBand band;
    band.qIndex = 25;
    band.type = 3;
    std::uint8_t raw[6];
    // Copies the struct's own memory, so this checks LPeqBand's layout: byte 4 is q (25 = 0x19)
    // and byte 5 is type.
    std::memcpy(raw, &band, sizeof raw);
    EXPECT_EQ(raw[4], 0x19);
    EXPECT_EQ(raw[5], 0x03);
}

TEST(ParamImage, NamesArePaddedAsDocumented)
{
    const LImageBytes b = ImageToBytes(FactoryImage());
    // "Default Preset" fills the whole 14-byte name field from 2 to 15, leaving no terminator
    // before the inputs at 16.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[2]), 14), "Default Preset");
    // "Out1" then four zero bytes.
    const std::size_t out1 = 256;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[out1]), 4), "Out1");
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(b[out1 + i], 0) << i;
}

TEST(ParamImage, BytesRoundTrip)
{
    LImageBytes bytes;
    // A varying pattern (truncated to 8 bits) so each byte must survive the round trip, including
    // those the factory image leaves zero.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    EXPECT_EQ(ImageToBytes(ImageFromBytes(bytes)), bytes);
}

} // namespace
