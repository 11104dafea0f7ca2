// The current-settings file: its bytes, its checks and what opening it does
// to the model and sends.
#include "files_test_util.h"

#include "constants.h"
#include "sim_processor.h"

#include <cstring>
#include <random>

namespace {

using namespace files_test;

const std::string kMagic = "***QK715V010****";

TEST(PresetFile, LayoutIsMagicImageBytes2To875AndCrLf)
{
    LUnitControl model(nullptr);
    LoadCurrentPattern(model);

    const LBytes file = BuildPresetFile(model.Image());
    ASSERT_EQ(file.size(), 892u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 16), kMagic);
    for (std::size_t k = 0; k < 874; ++k)
        ASSERT_EQ(file[16 + k], CurrentPattern(2 + k)) << "file offset " << 16 + k;
    EXPECT_EQ(file[890], 0x0D);
    EXPECT_EQ(file[891], 0x0A);

    // The text form is the same without CR LF, zero bytes included.
    const std::string text = GetImageText(model.Image());
    ASSERT_EQ(text.size(), 890u);
    EXPECT_TRUE(std::equal(text.begin(), text.end(), file.begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    ASSERT_EQ(CurrentPattern(219), 0);
    EXPECT_EQ(text[16 + 219 - 2], '\0');
}

TEST(PresetFile, FieldsOfTheModelLandAtTheirFileOffsets)
{
    LUnitControl model(nullptr);
    model.SetGain(5, 0x1234);               // output 2: record at image 330, gain at +66
    model.SetMute(1, 1);                    // input B: bit 1 of inputMute (image 848)
    model.SetBandBypass(11, 6, 1);          // output 8, band 6: word at image 852 + 22
    model.SetWorkMode(3);                   // image 876: not in the file
    const LBytes file = BuildPresetFile(model.Image());

    auto at = [&](std::size_t imageOffset) { return file[16 + imageOffset - 2]; };
    EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 30), "Default Preset");
    EXPECT_EQ(at(330 + 66), 0x34);
    EXPECT_EQ(at(330 + 67), 0x12);
    EXPECT_EQ(at(848), 0x02);
    EXPECT_EQ(at(874), 0x40);
    EXPECT_EQ(at(875), 0x00);
    EXPECT_EQ(file[890], 0x0D); // workMode would have been here
}

LBytes ValidPresetFile()
{
    LUnitControl model(nullptr);
    LoadCurrentPattern(model);
    return BuildPresetFile(model.Image());
}

TEST(PresetFile, ChecksSizeMagicAndValues)
{
    struct Case {
        const char* what;
        std::size_t size;     // the valid file cut or padded to this size
        int patchAt;          // -1: no patch
        std::uint8_t patchTo;
        LFileRefusal expected;
    };
    const Case cases[] = {
        {"written here", 892, -1, 0, LFileRefusal::None},
        {"other last two bytes", 892, 891, 0x00, LFileRefusal::None},
        {"empty", 0, -1, 0, LFileRefusal::WrongSize},
        {"magic only", 16, -1, 0, LFileRefusal::WrongSize},
        {"one short", 891, -1, 0, LFileRefusal::WrongSize},
        {"one long", 893, -1, 0, LFileRefusal::WrongSize},
        {"first magic byte", 892, 0, '+', LFileRefusal::WrongMagic},
        {"last magic byte", 892, 15, '+', LFileRefusal::WrongMagic},
        {"magic letter case", 892, 4, 'k', LFileRefusal::WrongMagic},
        // Input A's gain word (image 68..69) above 400.
        {"a value out of range", 892, 16 + 69 - 2, 0x02, LFileRefusal::OutOfRange},
    };
    const LBytes valid = ValidPresetFile();
    for (const Case& c : cases) {
        LBytes file = valid;
        file.resize(c.size, 0x0D);
        if (c.patchAt >= 0)
            file[c.patchAt] = c.patchTo;
        const LPresetFileCheck check = ParsePresetFile(file);
        EXPECT_EQ(check.refusal, c.expected) << c.what;
        if (check.ok()) {
            EXPECT_TRUE(std::equal(check.body.begin(), check.body.end(), valid.begin() + 16)) << c.what;
        }
    }
}

TEST(PresetFile, ReadFromDiskRefusesMissingAndOverlongFiles)
{
    ScratchDir dir;
    const LBytes valid = ValidPresetFile();

    const LPresetFileCheck missing = ReadPresetFile(dir / "none.prs");
    EXPECT_EQ(missing.refusal, LFileRefusal::ReadFailed);
    EXPECT_EQ(missing.readError, std::errc::no_such_file_or_directory);

    LBytes longer = valid;
    longer.push_back(0);
    WriteRaw(dir / "893.prs", longer);
    EXPECT_EQ(ReadPresetFile(dir / "893.prs").refusal, LFileRefusal::WrongSize);

    LBytes huge = valid;
    huge.resize(200000, 0x55);
    WriteRaw(dir / "huge.prs", huge);
    EXPECT_EQ(ReadPresetFile(dir / "huge.prs").refusal, LFileRefusal::WrongSize);

    WriteRaw(dir / "ok.prs", valid);
    const LPresetFileCheck ok = ReadPresetFile(dir / "ok.prs");
    ASSERT_TRUE(ok.ok());
    EXPECT_TRUE(std::equal(ok.body.begin(), ok.body.end(), valid.begin() + 16));
}

TEST(PresetFile, SaveThenOpenRestoresBytes2To875AndKeepsTheRest)
{
    ScratchDir dir;
    LUnitControl source(nullptr);
    LoadCurrentPattern(source);
    const LSaveResult saved = SavePresetFile(source.Image(), dir / "round");
    ASSERT_TRUE(saved.ok) << saved.ErrorText();
    EXPECT_EQ(saved.path, dir / "round.prs");

    LUnitControl target(nullptr);
    target.SetWorkMode(2);
    target.SetSineFreq(17);
    target.SetEqBypassMask(0, 0x0A);
    target.SetEqBypassMask(4, 0x81);
    const LImageBytes before = ImageToBytes(target.Image());

    const LPresetFileCheck check = ReadPresetFile(saved.path);
    ASSERT_TRUE(check.ok());
    const std::vector<LCmd> cmds = ApplyImage(target, check.body, 1);
    EXPECT_EQ(cmds.size(), 206u);

    const LImageBytes after = ImageToBytes(target.Image());
    const LImageBytes wanted = ImageToBytes(source.Image());
    for (std::size_t i = 0; i < kImageSize; ++i) {
        if (i >= 2 && i <= 875)
            ASSERT_EQ(after[i], wanted[i]) << "image byte " << i;
        else
            ASSERT_EQ(after[i], before[i]) << "image byte " << i;
    }
    EXPECT_EQ(target.GetWorkMode(), 2);
    EXPECT_EQ(target.GetSineFreq(), 17);
}

// A file image with a few values that show in the commands.
LPresetFileBody BodyOf(const LParamImage& image)
{
    const LImageBytes bytes = ImageToBytes(image);
    LPresetFileBody body;
    std::copy(bytes.begin() + 2, bytes.begin() + 876, body.begin());
    return body;
}

LBytes B(std::initializer_list<int> v)
{
    LBytes out;
    for (int x : v)
        out.push_back(static_cast<std::uint8_t>(x));
    return out;
}

TEST(PresetFile, OpeningSendsEveryParameterInFileOrder)
{
    LParamImage img{};
    std::memcpy(img.presetName.data(), "My Preset Name", 14);
    std::memcpy(img.inputs[0].name.data(), "Kick", 4);
    img.inputs[0].gate.attack = 0x0102;
    img.inputs[0].gate.threshold = 0x0304;
    img.inputs[0].highPassFreq = 0x0105;
    img.inputs[0].highPassType = 7;
    img.inputs[0].lowPassFreq = 280;
    img.inputs[0].lowPassType = 9;
    img.inputs[1].polarity = 0x0100; // inverted, though its low byte is 0
    img.inputs[2].linkMask = 0x0107;
    img.inputs[3].gain = 400;
    img.inputs[3].delay = 0xBEEF;
    img.outputs[1].matrixMask = 0x0305;
    img.outputs[7].comp.ratio = 15;
    img.outputs[7].comp.knee = 12;
    img.outputs[7].comp.attack = 998;
    img.outputs[7].comp.release = 2999;
    img.outputs[7].comp.threshold = 220;
    img.inputMute = 0x0009;   // A and D
    img.outputMute = 0x0080;  // output 8
    img.bandBypass[0] = 0x0010;  // input A band 4
    img.bandBypass[11] = 0x0041; // output 8 bands 0 and 6
    img.outputs[7].peq[6].gainCode = 0x00F0;
    img.outputs[7].peq[6].freqIndex = 0x012C;
    img.outputs[7].peq[6].qIndex = 100;
    img.outputs[7].peq[6].type = 6;

    const std::vector<LCmd> cmds = PresetFileCommands(BodyOf(img), 7);
    ASSERT_EQ(cmds.size(), 206u);

    // Codes and channels in order.
    std::vector<std::pair<int, int>> expected; // code, channel (-1: none)
    expected.push_back({code::CM_MCS_PRESETNAME, -1});
    expected.push_back({code::CM_MCS_PRESETNAME, -1});
    for (int c = 0; c < 12; ++c)
        expected.push_back({code::CM_MCS_LINK, c});
    for (int c = 0; c < 4; ++c)
        for (int code : {0x3D, 0x3E, 0x32, 0x31, 0x34, 0x36, 0x38})
            expected.push_back({code, c});
    for (int c = 4; c < 12; ++c)
        for (int code : {0x3D, 0x3A, 0x32, 0x31, 0x30, 0x34, 0x36, 0x38})
            expected.push_back({code, c});
    for (int c = 0; c < 12; ++c)
        expected.push_back({code::CM_MCS_MUTE, c});
    for (int c = 0; c < 12; ++c)
        for (int b = 0; b < (c < 4 ? 5 : 7); ++b)
            expected.push_back({code::CM_MCS_PEQ, c});
    for (int c = 0; c < 12; ++c)
        expected.push_back({code::CM_MCS_LINK, c});
    ASSERT_EQ(expected.size(), cmds.size());
    for (std::size_t i = 0; i < cmds.size(); ++i) {
        EXPECT_EQ(cmds[i].GetDeviceId(), 7) << i;
        ASSERT_EQ(cmds[i].GetCode(), expected[i].first) << "command " << i;
        if (expected[i].second >= 0) {
            ASSERT_EQ(cmds[i].GetData().at(0), expected[i].second) << "command " << i;
        }
    }

    const LBytes name(img.presetName.begin(), img.presetName.end());
    EXPECT_EQ(cmds[0].GetData(), name);
    EXPECT_EQ(cmds[1].GetData(), name);
    // Every channel alone first: its own bit of its side.
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(cmds[2 + c].GetData(), B({c, 1 << (c < 4 ? c : c - 4)})) << "unlink " << c;
    const std::size_t in = 2 + 12;
    EXPECT_EQ(cmds[in].GetData(), B({0, 'K', 'i', 'c', 'k', 0, 0, 0, 0}));
    EXPECT_EQ(cmds[in + 1].GetData(), B({0, 0x02, 0x01, 0, 0, 0, 0, 0x04, 0x03}));
    EXPECT_EQ(cmds[in + 2].GetData(), B({0, 0x05, 0x01, 7}));
    EXPECT_EQ(cmds[in + 3].GetData(), B({0, 0x18, 0x01, 9}));
    EXPECT_EQ(cmds[in + 7 + 5].GetData(), B({1, 1}));           // input B polarity
    EXPECT_EQ(cmds[in + 21 + 4].GetData(), B({3, 0x90, 0x01}));  // input D gain 400
    EXPECT_EQ(cmds[in + 21 + 6].GetData(), B({3, 0xEF, 0xBE}));  // input D delay
    const std::size_t out = in + 28;
    EXPECT_EQ(cmds[out + 8 + 1].GetData(), B({5, 0x05}));       // output 2 routing, low byte
    EXPECT_EQ(cmds[out + 56 + 4].GetData(), B({11, 15, 12, 0xE6, 0x03, 0xB7, 0x0B, 0xDC, 0x00}));
    const std::size_t mutes = out + 64;
    const int muteFlags[12] = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(cmds[mutes + c].GetData(), B({c, muteFlags[c]})) << "mute " << c;
    const std::size_t peqs = mutes + 12;
    EXPECT_EQ(cmds[peqs + 4].GetData().back(), 1);  // input A band 4 bypassed
    EXPECT_EQ(cmds[peqs + 3].GetData().back(), 0);
    EXPECT_EQ(cmds[peqs + 20].GetData(), B({4, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::size_t last = peqs + 75;
    EXPECT_EQ(cmds[last].GetData(), B({11, 6, 0xF0, 0x00, 0x2C, 0x01, 100, 6, 1}));
    EXPECT_EQ(cmds[last - 6].GetData(), B({11, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(cmds[last - 1].GetData().back(), 0);
    // The file's link masks last, low byte only.
    EXPECT_EQ(cmds[last + 1].GetData(), B({0, 0}));
    EXPECT_EQ(cmds[last + 3].GetData(), B({2, 0x07}));
    EXPECT_EQ(cmds[205].GetData(), B({11, 0}));
}

TEST(PresetFile, OpeningStoresEveryChannelAsInTheFileWithoutLinkGroups)
{
    // Input A's mask links all four inputs, so a group setter would spread
    // one gain over all of them; a file sets each channel on its own.
    LParamImage img = LUnitControl(nullptr).Image();
    img.inputs[0].linkMask = 0x000F;
    img.inputs[1].linkMask = 0x0000;
    for (int c = 0; c < 4; ++c) {
        img.inputs[c].gain = static_cast<std::uint16_t>(100 + c);
        img.inputs[c].gate.hold = static_cast<std::uint16_t>(20 + c);
    }
    img.outputs[0].linkMask = 0x00FF;
    for (int o = 0; o < 8; ++o)
        img.outputs[o].peq[2].gainCode = static_cast<std::uint16_t>(200 + o);

    LUnitControl model(nullptr);
    ApplyImage(model, BodyOf(img), 1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(model.GetGain(c), 100 + c);
        EXPECT_EQ(model.GetGateParams(c).hold, 20 + c);
    }
    EXPECT_EQ(model.GetLinkMask(0), 0x000F);
    EXPECT_EQ(model.GetLinkMask(1), 0x0000);
    for (int o = 0; o < 8; ++o)
        EXPECT_EQ(model.GetPeqBand(4 + o, 2).gainCode, 200 + o);
}

// The file's commands handed to a simulated processor, one by one, as the
// transport hands them on (every one is acknowledged).
void Send(sim::LSimProcessor& proc, const std::vector<LCmd>& cmds)
{
    for (const LCmd& cmd : cmds) {
        const std::optional<sim::LSimBytes> reply = proc.Answer(cmd.Serialize(kFramed));
        ASSERT_TRUE(reply.has_value()) << "code " << int(cmd.GetCode());
    }
}

// Opens `file` on a processor that holds `before` and on a model read from
// it; both must end with the same settings (the model: bytes 2..875 of the
// file; the processor: the model's image as it travels, AsSentTo).
void ExpectProcessorEqualsModel(const LImageBytes& before, const LImageBytes& file, const char* what)
{
    sim::LSimProcessor proc;
    sim::LSimImage start;
    std::copy(before.begin(), before.end(), start.begin());
    proc.SetImage(start);
    LUnitControl model(nullptr);
    FeedBlocks(std::vector<std::uint8_t>(before.begin(), before.end()),
               [&](const std::vector<std::uint8_t>& p) { ASSERT_TRUE(model.ReceiveCurrentBlock(p)); });

    const LPresetFileCheck check = ParsePresetFile(BuildPresetFile(ImageFromBytes(file)));
    ASSERT_TRUE(check.ok()) << what << ": " << (check.outOfRange ? check.outOfRange->field : "");
    Send(proc, ApplyImage(model, check.body, 1));

    const sim::LSimImage theirs = proc.Image();
    const LImageBytes ours = ImageToBytes(model.Image());
    const LImageBytes kept = AsSentTo(before, ours);
    for (std::size_t i = 2; i < kImageSize; ++i) {
        ASSERT_EQ(theirs[i], kept[i]) << what << ": image byte " << i;
        if (i < 876) {
            ASSERT_EQ(ours[i], file[i]) << what << ": image byte " << i;
        }
    }
}

TEST(PresetFile, TheProcessorEndsWithTheFileWhateverItsLinkGroups)
{
    // Outputs 1..8 linked by output 1's mask, 1..5 muted: the processor
    // would pass every output's mute on to the whole group.
    LParamImage linked = LUnitControl(nullptr).Image();
    linked.outputs[0].linkMask = 0xFF;
    for (int o = 1; o < 8; ++o)
        linked.outputs[std::size_t(o)].linkMask = 0;
    linked.outputMute = 0x1F;
    for (int o = 0; o < 8; ++o)
        linked.outputs[std::size_t(o)].gain = static_cast<std::uint16_t>(200 + o);
    const LImageBytes factory = ImageToBytes(LUnitControl(nullptr).Image());
    ExpectProcessorEqualsModel(factory, ImageToBytes(linked), "file linked, processor not");

    // The other way round: the processor's groups must not reach the file's
    // channels either.
    LParamImage alone = linked;
    alone.outputs[0].linkMask = 0x01;
    for (int o = 1; o < 8; ++o)
        alone.outputs[std::size_t(o)].linkMask = static_cast<std::uint16_t>(1u << o);
    linked.inputs[0].linkMask = 0x0F;
    ExpectProcessorEqualsModel(ImageToBytes(linked), ImageToBytes(alone), "processor linked, file not");

    // Any settings before, any settings in the file.
    std::mt19937 rng(715);
    for (int round = 0; round < 300; ++round) {
        const LImageBytes before = RandomFittedImage(rng);
        const LImageBytes file = RandomFittedImage(rng);
        ExpectProcessorEqualsModel(before, file, ("random round " + std::to_string(round)).c_str());
        if (HasFatalFailure())
            return;
    }
}

} // namespace
