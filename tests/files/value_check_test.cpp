// The range check of the settings a file carries: each kind of field at
// the ends of its range and one step beyond, files the editor writes, and
// what a current-settings file with a value out of range leads to.
#include "files_test_util.h"

#include "defaults.h"

#include <functional>
#include <span>
#include <optional>

namespace {

using namespace files_test;

// One edit applied to a fresh default image, with the byte offset FindOutOfRange must report for
// it, or none if the edit stays within range.
struct RangeCase {
    const char* what;
    std::function<void(LParamImage&)> set;
    std::optional<std::size_t> faultAt; // image offset of the field refused, none: accepted
};

// Inputs are addressed by 0-based index (3 is input D, as kInD uses), outputs by 1-based number,
// so Out(i, 8) is outputs[7].
LInputParams& In(LParamImage& i, int c) { return i.inputs[std::size_t(c)]; }
LOutputParams& Out(LParamImage& i, int n) { return i.outputs[std::size_t(n - 1)]; } // output 1..8

// Image offsets of the fields the cases touch.
constexpr std::size_t kInD = 16 + 60 * 3;  // input D's record
// Input records are 60 bytes from offset 16 and output records 74 bytes from offset 256, so kInD =
// 196 and kOut8 = 256 + 518 = 774; output 8's compressor release then sits at 774 + 62 = 836.
constexpr std::size_t kOut1 = 256;         // output 1's record
constexpr std::size_t kOut8 = 256 + 74 * 7; // output 8's record

const std::vector<RangeCase>& Cases()
{
    // Built once in a function-local static so each test reads the same table.
    static const std::vector<RangeCase> cases = {
        {"gain 400 (+12 dB)", [](LParamImage& i) { In(i, 3).gain = 400; }, std::nullopt},
        {"gain 0 (-60 dB)", [](LParamImage& i) { Out(i, 8).gain = 0; }, std::nullopt},
        {"gain 401", [](LParamImage& i) { In(i, 3).gain = 401; }, kInD + 52},
        {"output gain 0xFFFF", [](LParamImage& i) { Out(i, 8).gain = 0xFFFF; }, kOut8 + 66},
        // A polarity is 0 (normal) or any other value (inverted); the bit
        // words may hold bits that name no channel, input or band.
        {"polarity 1", [](LParamImage& i) { Out(i, 1).polarity = 1; }, std::nullopt},
        {"polarity 5", [](LParamImage& i) { Out(i, 1).polarity = 5; }, std::nullopt},
        {"polarity 0x0100 and 0xFFFF",
         [](LParamImage& i) { In(i, 3).polarity = 0x0100; Out(i, 8).polarity = 0xFFFF; }, std::nullopt},
        {"input delay 65280", [](LParamImage& i) { In(i, 3).delay = 65280; }, std::nullopt},
        {"input delay 65281", [](LParamImage& i) { In(i, 3).delay = 65281; }, kInD + 56},
        {"output delay 32640", [](LParamImage& i) { Out(i, 8).delay = 32640; }, std::nullopt},
        {"output delay 32641", [](LParamImage& i) { Out(i, 8).delay = 32641; }, kOut8 + 70},
        {"input link mask 0x0F", [](LParamImage& i) { In(i, 3).linkMask = 0x0F; }, std::nullopt},
        {"input link mask 0xFFFF", [](LParamImage& i) { In(i, 3).linkMask = 0xFFFF; }, std::nullopt},
        {"output link mask 0xFF", [](LParamImage& i) { Out(i, 8).linkMask = 0xFF; }, std::nullopt},
        {"output link mask 0x0103", [](LParamImage& i) { Out(i, 8).linkMask = 0x0103; }, std::nullopt},
        {"output link mask 0xFFFF", [](LParamImage& i) { Out(i, 8).linkMask = 0xFFFF; }, std::nullopt},
        {"routing 0x0F", [](LParamImage& i) { Out(i, 1).matrixMask = 0x0F; }, std::nullopt},
        {"routing 0x10", [](LParamImage& i) { Out(i, 1).matrixMask = 0x10; }, std::nullopt},
        {"routing 0xFFFF", [](LParamImage& i) { Out(i, 1).matrixMask = 0xFFFF; }, std::nullopt},
        {"gate attack 998", [](LParamImage& i) { In(i, 3).gate.attack = 998; }, std::nullopt},
        {"gate attack 999", [](LParamImage& i) { In(i, 3).gate.attack = 999; }, kInD + 8},
        {"gate release 9 and 2999", [](LParamImage& i) { In(i, 3).gate.release = 9; In(i, 2).gate.release = 2999; },
         std::nullopt},
        {"gate release 8", [](LParamImage& i) { In(i, 3).gate.release = 8; }, kInD + 10},
        {"gate release 3000", [](LParamImage& i) { In(i, 3).gate.release = 3000; }, kInD + 10},
        {"gate hold 9 and 998", [](LParamImage& i) { In(i, 3).gate.hold = 9; In(i, 2).gate.hold = 998; }, std::nullopt},
        {"gate hold 8", [](LParamImage& i) { In(i, 3).gate.hold = 8; }, kInD + 12},
        {"gate hold 999", [](LParamImage& i) { In(i, 3).gate.hold = 999; }, kInD + 12},
        {"gate threshold 180 (0 dB)", [](LParamImage& i) { In(i, 3).gate.threshold = 180; }, std::nullopt},
        {"gate threshold 181", [](LParamImage& i) { In(i, 3).gate.threshold = 181; }, kInD + 14},
        {"compressor ratio 15 (limit)", [](LParamImage& i) { Out(i, 8).comp.ratio = 15; }, std::nullopt},
        {"compressor ratio 16", [](LParamImage& i) { Out(i, 8).comp.ratio = 16; }, kOut8 + 58},
        {"compressor knee 12", [](LParamImage& i) { Out(i, 8).comp.knee = 12; }, std::nullopt},
        {"compressor knee 13", [](LParamImage& i) { Out(i, 8).comp.knee = 13; }, kOut8 + 59},
        {"compressor attack 998", [](LParamImage& i) { Out(i, 8).comp.attack = 998; }, std::nullopt},
        {"compressor attack 999", [](LParamImage& i) { Out(i, 8).comp.attack = 999; }, kOut8 + 60},
        {"compressor release 9 and 2999",
         [](LParamImage& i) { Out(i, 8).comp.release = 9; Out(i, 7).comp.release = 2999; }, std::nullopt},
        {"compressor release 8", [](LParamImage& i) { Out(i, 8).comp.release = 8; }, kOut8 + 62},
        {"compressor release 3000", [](LParamImage& i) { Out(i, 8).comp.release = 3000; }, kOut8 + 62},
        {"compressor threshold 220 (+20 dB)", [](LParamImage& i) { Out(i, 8).comp.threshold = 220; }, std::nullopt},
        {"compressor threshold 221", [](LParamImage& i) { Out(i, 8).comp.threshold = 221; }, kOut8 + 64},
        {"band gain code 240", [](LParamImage& i) { Out(i, 8).peq[6].gainCode = 240; }, std::nullopt},
        {"band gain code 241", [](LParamImage& i) { Out(i, 8).peq[6].gainCode = 241; }, kOut8 + 52},
        {"band frequency index 300", [](LParamImage& i) { In(i, 3).peq[4].freqIndex = 300; }, std::nullopt},
        {"band frequency index 301", [](LParamImage& i) { In(i, 3).peq[4].freqIndex = 301; }, kInD + 16 + 24 + 2},
        {"band Q index 100", [](LParamImage& i) { Out(i, 1).peq[0].qIndex = 100; }, std::nullopt},
        {"band Q index 101", [](LParamImage& i) { Out(i, 1).peq[0].qIndex = 101; }, kOut1 + 16 + 4},
        {"band type 6 (allpass 2)", [](LParamImage& i) { Out(i, 1).peq[0].type = 6; }, std::nullopt},
        {"band type 7", [](LParamImage& i) { Out(i, 1).peq[0].type = 7; }, kOut1 + 16 + 5},
        {"crossover frequencies 300 and types 20",
         [](LParamImage& i) {
             // All four crossover fields of two records sit at their highest accepted values
             // together, as one case that must pass.
             In(i, 3).highPassFreq = 300;
             In(i, 3).lowPassType = 20;
             Out(i, 1).lowPassFreq = 300;
             Out(i, 1).highPassType = 20;
         },
         std::nullopt},
        {"input high-pass frequency 301", [](LParamImage& i) { In(i, 3).highPassFreq = 301; }, kInD + 46},
        {"input low-pass type 21", [](LParamImage& i) { In(i, 3).lowPassType = 21; }, kInD + 51},
        {"output low-pass frequency 301", [](LParamImage& i) { Out(i, 1).lowPassFreq = 301; }, kOut1 + 12},
        {"output high-pass type 21", [](LParamImage& i) { Out(i, 1).highPassType = 21; }, kOut1 + 14},
        {"every input and output muted", [](LParamImage& i) { i.inputMute = 0x0F; i.outputMute = 0xFF; }, std::nullopt},
        {"input mutes 0x10", [](LParamImage& i) { i.inputMute = 0x10; }, std::nullopt},
        {"mutes 0xFFFF", [](LParamImage& i) { i.inputMute = 0xFFFF; i.outputMute = 0xFFFF; }, std::nullopt},
        {"every band bypassed", [](LParamImage& i) {
             // Channels 0..3 take 0x1F (five bits, the five bands inputs use) and channels 4..11
             // take 0x7F (seven bits, the seven output bands).
             for (int c = 0; c < 12; ++c)
                 i.bandBypass[std::size_t(c)] = c < 4 ? 0x1F : 0x7F;
         }, std::nullopt},
        {"input band bypass 0x20", [](LParamImage& i) { i.bandBypass[3] = 0x20; }, std::nullopt},
        {"band bypass 0xFFFF", [](LParamImage& i) { i.bandBypass.fill(LWord(std::uint16_t(0xFFFF))); }, std::nullopt},
        // Names are any bytes; the bytes a current-settings file does not
        // hold are neither checked nor sent.
        {"names of any bytes", [](LParamImage& i) { In(i, 0).name.fill(char(0xFF)); i.presetName.fill('\x01'); },
         std::nullopt},
        {"test signal and EQ bypass words", [](LParamImage& i) { i.sineFreq = 999; i.outputEqBypass = 0xFFFF; },
         std::nullopt},
        // The first field out of range in image order is named.
        {"two out of range", [](LParamImage& i) { Out(i, 8).gain = 999; In(i, 3).gate.hold = 0; }, kInD + 12},
    };
    return cases;
}

TEST(ValueCheck, EveryFieldAtItsEdgesAndOneStepBeyond)
{
    for (const RangeCase& c : Cases()) {
        // A fresh image for each case, so one case's edit never leaks into the next one's verdict.
        LParamImage image = LUnitControl(nullptr).Image();
        c.set(image);
        const std::optional<LRangeFault> fault = FindOutOfRange(image);
        // ASSERT stops at the first case whose verdict differs; the message names the case and,
        // when one was found, the refused field.
        ASSERT_EQ(fault.has_value(), c.faultAt.has_value()) << c.what << (fault ? ": " + fault->field : "");
        if (fault) {
            EXPECT_EQ(fault->offset, *c.faultAt) << c.what << ": " << fault->field;
        }
        // The current-settings file of that image is refused exactly then,
        // with nothing of it handed on.
        const LPresetFileCheck check = ParsePresetFile(BuildPresetFile(image));
        // Building and parsing the file must reach the same verdict as FindOutOfRange: an
        // OutOfRange refusal exactly when an offset is expected, and no refusal otherwise.
        EXPECT_EQ(check.refusal, c.faultAt ? LFileRefusal::OutOfRange : LFileRefusal::None) << c.what;
        if (!check.ok()) {
            // A refused file must hand on only a default-constructed body, so no partly read
            // settings reach the caller.
            EXPECT_EQ(check.body, LPresetFileBody{}) << c.what;
        }
    }
}

// Settings at the edges of what each field may hold, as a processor may
// hand them over: every field at its lowest, every field at its highest
// (names and bit words of all ones, polarity 0xFFFF), and inverted
// polarities other than 1 with bit words that hold only bits naming no
// channel or band.
struct EdgeImage {
    // Label passed to SCOPED_TRACE.
    const char* what;
    // Edit applied to a fresh default image.
    std::function<void(LParamImage&)> set;
};

// Sets every band in the span to the lowest codes or to the highest the range cases accept (gain
// 240, frequency 300, Q 100, type 6).
void BandsAt(std::span<LPeqBand> bands, bool high)
{
    for (LPeqBand& b : bands) {
        b.gainCode = high ? 240 : 0;
        b.freqIndex = high ? 300 : 0;
        b.qIndex = high ? 100 : 0;
        b.type = high ? 6 : 0;
    }
}

// Works on input and output records alike through their shared field names. Only the delay limit
// differs: 65280 for inputs and 32640 for outputs, the highest delays the range cases accept.
template <typename Record>
void CrossoverAndStripAt(Record& r, bool high, std::uint16_t maxDelay)
{
    r.highPassFreq = r.lowPassFreq = std::uint16_t(high ? 300 : 0);
    r.highPassType = r.lowPassType = std::uint8_t(high ? 20 : 0);
    BandsAt(r.peq, high);
    r.gain = std::uint16_t(high ? 400 : 0);
    r.polarity = std::uint16_t(high ? 0xFFFF : 0);
    r.delay = high ? maxDelay : std::uint16_t(0);
    r.linkMask = std::uint16_t(high ? 0xFFFF : 0);
    r.name.fill(char(high ? 0xFF : 0x00));
}

void EveryFieldAt(LParamImage& i, bool high)
{
    i.presetName.fill(char(high ? 0xFF : 0x00));
    for (LInputParams& in : i.inputs) {
        // The brace order is attack, release, hold, threshold, matching the limits in the range
        // cases; release and hold bottom out at 9, since 8 is refused.
        in.gate = high ? LGateParams{998, 2999, 998, 180} : LGateParams{0, 9, 9, 0};
        CrossoverAndStripAt(in, high, 65280);
    }
    for (LOutputParams& out : i.outputs) {
        out.matrixMask = std::uint16_t(high ? 0xFFFF : 0);
        out.comp.ratio = std::uint8_t(high ? 15 : 0);
        out.comp.knee = std::uint8_t(high ? 12 : 0);
        out.comp.attack = std::uint16_t(high ? 998 : 0);
        // The lowest compressor release is 9 rather than 0, because the range cases refuse 8.
        out.comp.release = std::uint16_t(high ? 2999 : 9);
        out.comp.threshold = std::uint16_t(high ? 220 : 0);
        CrossoverAndStripAt(out, high, 32640);
    }
    i.inputMute = i.outputMute = std::uint16_t(high ? 0xFFFF : 0);
    i.bandBypass.fill(LWord(std::uint16_t(high ? 0xFFFF : 0)));
}

const std::vector<EdgeImage>& EdgeImages()
{
    static const std::vector<EdgeImage> images = {
        {"every field at its lowest", [](LParamImage& i) { EveryFieldAt(i, false); }},
        {"every field at its highest", [](LParamImage& i) { EveryFieldAt(i, true); }},
        {"polarity 5 and bits that name nothing",
         [](LParamImage& i) {
             // Every input polarity is nonzero but not 1, so each counts as inverted without being
             // the value the editor writes.
             const std::uint16_t polarity[] = {5, 2, 0x0100, 0x8000};
             for (int c = 0; c < 4; ++c) {
                 In(i, c).polarity = polarity[c];
                 // 0xFFF0 sets only bits above the four input bits; likewise 0xFF00 for the eight
                 // outputs, and 0xFFE0 and 0xFF80 above five and seven bands.
                 In(i, c).linkMask = 0xFFF0;
             }
             for (int n = 1; n <= 8; ++n) {
                 // 0x0100 * n gives 0x0100 through 0x0800, each nonzero and each set only above
                 // the low byte.
                 Out(i, n).polarity = std::uint16_t(0x0100 * n);
                 Out(i, n).linkMask = 0xFF00;
                 Out(i, n).matrixMask = 0xFFF0;
             }
             i.inputMute = 0xFFF0;
             i.outputMute = 0xFF00;
             for (int c = 0; c < 12; ++c)
                 i.bandBypass[std::size_t(c)] = c < 4 ? 0xFFE0 : 0xFF80;
         }},
    };
    return images;
}

// A model that the processor handed such settings (its current image and
// stored presets 1 and 30) saves a current-settings file and a device
// settings file that open again as they were written, byte for byte.
TEST(ValueCheck, AModelAtTheEdgesOfEveryFieldSavesFilesThatOpenAgain)
{
    for (const EdgeImage& e : EdgeImages()) {
        SCOPED_TRACE(e.what);
        LParamImage image = LUnitControl(nullptr).Image();
        e.set(image);
        // The image is serialised and handed to the model in the pieces FeedBlocks passes to the
        // callback, each of which must be accepted.
        LImageBytes bytes = ImageToBytes(image);
        LUnitControl model(nullptr);
        FeedBlocks(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                   [&](const std::vector<std::uint8_t>& p) { ASSERT_TRUE(model.ReceiveCurrentBlock(p)); });
        // Thirty preset flags, with only slots 1 and 30 (indices 0 and 29) marked valid.
        std::vector<std::uint8_t> flags(30, 0);
        flags[0] = flags[29] = 0xFF;
        ASSERT_TRUE(model.SetPresetValidFlags(flags));
        // Nineteen distinct bytes 0xEC through 0xFE, so a dropped, shifted or reordered byte in
        // the saved system block would show.
        std::vector<std::uint8_t> system(19);
        for (std::size_t k = 0; k < system.size(); ++k)
            system[k] = std::uint8_t(0xEC + k);
        ASSERT_TRUE(model.SetSystemBlock(system));
        // From here on the first byte is 0xFF for the two preset uploads only; the current image
        // fed above kept its own first byte.
        bytes[0] = 0xFF;
        for (int slot : {1, 30})
            FeedBlocks(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                       [&](const std::vector<std::uint8_t>& p) { ASSERT_TRUE(model.ReceivePresetBlock(slot, p)); });
        // After all uploads, nothing the model holds may fall outside a field's range; on failure
        // the message gives the field and its value.
        const std::optional<LRangeFault> fault = FindOutOfRange(model.Image());
        EXPECT_EQ(fault.has_value(), false) << (fault ? fault->field + " " + std::to_string(fault->value) : "");

        ScratchDir dir;
        // The current-settings file opens into a model that then holds the
        // same settings and saves the same file again.
        const LSaveResult prs = SavePresetFile(model.Image(), dir / "edges");
        ASSERT_TRUE(prs.ok);
        const LPresetFileCheck opened = ReadPresetFile(prs.path);
        ASSERT_TRUE(opened.ok()) << (opened.outOfRange ? opened.outOfRange->field : "");
        LUnitControl other(nullptr);
        ApplyImage(other, opened.body, 1);
        const LImageBytes ours = ImageToBytes(model.Image());
        const LImageBytes theirs = ImageToBytes(other.Image());
        // Bytes 2 through 875 of the two serialised images must match; the first two bytes are
        // left out of the comparison.
        EXPECT_TRUE(std::equal(ours.begin() + 2, ours.begin() + 876, theirs.begin() + 2));
        const LSaveResult again = SavePresetFile(other.Image(), dir / "again");
        ASSERT_TRUE(again.ok);
        // Saving the reopened settings must give the very same file bytes, so the round trip loses
        // nothing.
        EXPECT_EQ(ReadAll(again.path), ReadAll(prs.path));

        // The device settings file opens into a download that writes the
        // system block and both presets as the model holds them.
        const LSaveResult unt = SaveDeviceFile(model, dir / "edges");
        ASSERT_TRUE(unt.ok);
        const LDeviceFileCheck device = ReadDeviceFile(unt.path);
        ASSERT_TRUE(device.ok()) << device.badRecord << " "
                                 << (device.outOfRange ? device.outOfRange->field : "");
        EXPECT_EQ(device.plan.systemBlock, model.SystemBlock());
        // Exactly two records are expected, because only slots 1 and 30 were flagged valid.
        ASSERT_EQ(device.plan.records.size(), 2u);
        for (const LDownloadRecord& r : device.plan.records) {
            const LUnitControl::PresetSlot& slot = model.GetPresetSlot(r.record);
            LBytes sent;
            // Each record's blocks are reassembled. Byte 1 of every block must be the record
            // number minus one, and bytes from 2 on are payload. Together they must fill
            // kDownloadImageSize and equal the stored slot from its second byte.
            for (int b = 0; b < kDownloadBlockCount; ++b) {
                const LBytes data = r.Block(1, b).GetData();
                ASSERT_GE(data.size(), 2u);
                EXPECT_EQ(data[1], r.record - 1);
                sent.insert(sent.end(), data.begin() + 2, data.end());
            }
            ASSERT_EQ(sent.size(), kDownloadImageSize);
            EXPECT_TRUE(std::equal(sent.begin(), sent.end(), slot.begin() + 1)) << "record " << r.record;
        }
    }
}

TEST(ValueCheck, TheFieldsOfACutRecordAreCheckedAsFarAsTheyAreThere)
{
    LParamImage image = LUnitControl(nullptr).Image();
    // 0 is below the release minimum of 9, so the field is out of range once it is checked.
    image.outputs[7].comp.release = 0; // output 8, image bytes 836..837
    // With a limit of 836 the field starting at 836 is not checked; with 837 it is, although its
    // second byte lies beyond. A field is therefore checked when its first byte is within the
    // limit.
    EXPECT_EQ(FindOutOfRange(image, 836).has_value(), false);
    EXPECT_EQ(FindOutOfRange(image, 837).value().offset, kOut8 + 62u);
    // 99 lies within 9..2999, which clears the release fault so that only the band gain code at
    // 826 is left to find.
    image.outputs[7].comp.release = 99;
    image.outputs[7].peq[6].gainCode = 241; // 826..827
    EXPECT_EQ(FindOutOfRange(image, 827).value().offset, kOut8 + 52u);
}

TEST(ValueCheck, FilesTheEditorWritesPass)
{
    // The factory settings.
    LUnitControl model(nullptr);
    // The factory image must pass both the direct check and the file round trip.
    EXPECT_EQ(FindOutOfRange(model.Image()), std::nullopt);
    EXPECT_TRUE(ParsePresetFile(BuildPresetFile(model.Image())).ok());

    // Edits through the model, as the windows make them, at the ends of
    // what they allow.
    model.SetLinkMask(0, 0x0F);
    // These setter values are the highest (or, for gain 0, the lowest) the range cases accept, so
    // the model must not move them past a limit.
    model.SetLinkMask(4, 0xFF);
    model.SetGain(1, 400);
    model.SetGain(6, 0);
    model.SetPolarity(2, 1);
    model.SetMute(3, 1);
    model.SetMute(11, 1);
    model.SetDelay(0, 65280);
    model.SetDelay(10, 32640);
    model.SetMatrixMask(7, 0x0F);
    LPeqBand band;
    band.gainCode = 240;
    band.freqIndex = 300;
    band.qIndex = 100;
    band.type = 6;
    model.SetPeqBand(5, 6, band, 1);
    model.SetPeqBand(2, 4, band, 1);
    LCrossoverParams xo;
    xo.highPassFreq = 300;
    // 0 is the lowest frequency index, paired with the highest one on the high-pass side.
    xo.lowPassFreq = 0;
    xo.highPassType = 20;
    xo.lowPassType = 20;
    model.SetHighPass(9, xo);
    model.SetLowPass(3, xo);
    model.SetGateParams(1, LGateParams{998, 2999, 998, 180});
    LCompParams comp;
    comp.ratio = 15;
    comp.knee = 12;
    comp.attack = 998;
    comp.release = 9;
    comp.threshold = 0;
    model.SetCompParams(8, comp);
    // Copying edited channels must keep every value within range in the copies too.
    ASSERT_TRUE(model.CopyChannel(5, 6));
    ASSERT_TRUE(model.CopyChannel(2, 0));
    EXPECT_EQ(FindOutOfRange(model.Image()), std::nullopt);

    ScratchDir dir;
    const LSaveResult saved = SavePresetFile(model.Image(), dir / "edited");
    ASSERT_TRUE(saved.ok);
    const LPresetFileCheck check = ReadPresetFile(saved.path);
    ASSERT_TRUE(check.ok());

    // The device settings file of an upload of those settings.
    std::vector<std::uint8_t> flags(30, 0);
    flags[0] = flags[29] = 0xFF;
    ASSERT_TRUE(model.SetPresetValidFlags(flags));
    LImageBytes bytes = ImageToBytes(model.Image());
    bytes[0] = 0xFF;
    for (int slot : {1, 30})
        FeedBlocks(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                   [&](const std::vector<std::uint8_t>& p) { ASSERT_TRUE(model.ReceivePresetBlock(slot, p)); });
    // Built and parsed in memory, with no file on disk.
    const LDeviceFileCheck device = ParseDeviceFile(BuildDeviceFile(model));
    ASSERT_TRUE(device.ok());
    EXPECT_EQ(device.plan.records.size(), 2u);
}

} // namespace
