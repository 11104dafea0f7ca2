// The range check of the settings a file carries: each kind of field at
// the ends of its range and one step beyond, files the editor writes, and
// what a current-settings file with a value out of range leads to.
#include "files_test_util.h"

#include "defaults.h"

#include <functional>
#include <optional>

namespace {

using namespace files_test;

struct RangeCase {
    const char* what;
    std::function<void(LParamImage&)> set;
    std::optional<std::size_t> faultAt; // image offset of the field refused, none: accepted
};

LInputParams& In(LParamImage& i, int c) { return i.inputs[std::size_t(c)]; }
LOutputParams& Out(LParamImage& i, int n) { return i.outputs[std::size_t(n - 1)]; } // output 1..8

// Image offsets of the fields the cases touch.
constexpr std::size_t kInD = 16 + 60 * 3;  // input D's record
constexpr std::size_t kOut1 = 256;         // output 1's record
constexpr std::size_t kOut8 = 256 + 74 * 7; // output 8's record

const std::vector<RangeCase>& Cases()
{
    static const std::vector<RangeCase> cases = {
        {"gain 400 (+12 dB)", [](LParamImage& i) { In(i, 3).gain = 400; }, std::nullopt},
        {"gain 0 (-60 dB)", [](LParamImage& i) { Out(i, 8).gain = 0; }, std::nullopt},
        {"gain 401", [](LParamImage& i) { In(i, 3).gain = 401; }, kInD + 52},
        {"output gain 0xFFFF", [](LParamImage& i) { Out(i, 8).gain = 0xFFFF; }, kOut8 + 66},
        {"polarity 1", [](LParamImage& i) { Out(i, 1).polarity = 1; }, std::nullopt},
        {"polarity 2", [](LParamImage& i) { Out(i, 1).polarity = 2; }, kOut1 + 68},
        {"polarity 0x0100", [](LParamImage& i) { In(i, 3).polarity = 0x0100; }, kInD + 54},
        {"input delay 65280", [](LParamImage& i) { In(i, 3).delay = 65280; }, std::nullopt},
        {"input delay 65281", [](LParamImage& i) { In(i, 3).delay = 65281; }, kInD + 56},
        {"output delay 32640", [](LParamImage& i) { Out(i, 8).delay = 32640; }, std::nullopt},
        {"output delay 32641", [](LParamImage& i) { Out(i, 8).delay = 32641; }, kOut8 + 70},
        {"input link mask 0x0F", [](LParamImage& i) { In(i, 3).linkMask = 0x0F; }, std::nullopt},
        {"input link mask 0x10", [](LParamImage& i) { In(i, 3).linkMask = 0x1F; }, kInD + 58},
        {"output link mask 0xFF", [](LParamImage& i) { Out(i, 8).linkMask = 0xFF; }, std::nullopt},
        {"output link mask 0x0100", [](LParamImage& i) { Out(i, 8).linkMask = 0x0180; }, kOut8 + 72},
        {"routing 0x0F", [](LParamImage& i) { Out(i, 1).matrixMask = 0x0F; }, std::nullopt},
        {"routing 0x10", [](LParamImage& i) { Out(i, 1).matrixMask = 0x10; }, kOut1 + 8},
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
        {"input mutes 0x10", [](LParamImage& i) { i.inputMute = 0x10; }, 848u},
        {"output mutes 0x0100", [](LParamImage& i) { i.outputMute = 0x01FF; }, 850u},
        {"every band bypassed", [](LParamImage& i) {
             for (int c = 0; c < 12; ++c)
                 i.bandBypass[std::size_t(c)] = c < 4 ? 0x1F : 0x7F;
         }, std::nullopt},
        {"input band bypass 0x20", [](LParamImage& i) { i.bandBypass[3] = 0x20; }, 852u + 6},
        {"output band bypass 0x80", [](LParamImage& i) { i.bandBypass[11] = 0x80; }, 852u + 22},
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
        LParamImage image = LUnitControl(nullptr).Image();
        c.set(image);
        const std::optional<LRangeFault> fault = FindOutOfRange(image);
        ASSERT_EQ(fault.has_value(), c.faultAt.has_value()) << c.what << (fault ? ": " + fault->field : "");
        if (fault) {
            EXPECT_EQ(fault->offset, *c.faultAt) << c.what << ": " << fault->field;
        }
        // The current-settings file of that image is refused exactly then,
        // with nothing of it handed on.
        const LPresetFileCheck check = ParsePresetFile(BuildPresetFile(image));
        EXPECT_EQ(check.refusal, c.faultAt ? LFileRefusal::OutOfRange : LFileRefusal::None) << c.what;
        if (!check.ok()) {
            EXPECT_EQ(check.body, LPresetFileBody{}) << c.what;
        }
    }
}

TEST(ValueCheck, TheFieldsOfACutRecordAreCheckedAsFarAsTheyAreThere)
{
    LParamImage image = LUnitControl(nullptr).Image();
    image.outputs[7].comp.release = 0; // output 8, image bytes 836..837
    EXPECT_EQ(FindOutOfRange(image, 836).has_value(), false);
    EXPECT_EQ(FindOutOfRange(image, 837).value().offset, kOut8 + 62u);
    image.outputs[7].comp.release = 99;
    image.outputs[7].peq[6].gainCode = 241; // 826..827
    EXPECT_EQ(FindOutOfRange(image, 827).value().offset, kOut8 + 52u);
}

TEST(ValueCheck, FilesTheEditorWritesPass)
{
    // The factory settings.
    LUnitControl model(nullptr);
    EXPECT_EQ(FindOutOfRange(model.Image()), std::nullopt);
    EXPECT_TRUE(ParsePresetFile(BuildPresetFile(model.Image())).ok());

    // Edits through the model, as the windows make them, at the ends of
    // what they allow.
    model.SetLinkMask(0, 0x0F);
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
    const LDeviceFileCheck device = ParseDeviceFile(BuildDeviceFile(model));
    ASSERT_TRUE(device.ok());
    EXPECT_EQ(device.plan.records.size(), 2u);
}

} // namespace
