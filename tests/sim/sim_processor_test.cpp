// The simulated processor without a transport: its answers to the command
// catalogue and what each command does to its state. Requests are built with
// the editor's command classes, and where the editor's model has an operation
// for the same thing, the model is run beside the simulator and the two
// images must agree byte for byte.
#include "sim_processor.h"
#include "sim_test_util.h"

#include "cmd.h"
#include "defaults.h"
#include "unit_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sim {
namespace {

using test::Hex;

// Builds the bytes of a string without a terminator. Each character becomes one byte, so "Live
// " gives exactly the 14 bytes a preset name takes.
LSimBytes Text(const std::string& s) { return LSimBytes(s.begin(), s.end()); }

// The simulator's answer to one command, taken apart; nothing when it stays
// silent.
std::optional<LSimFrame> Ask(LSimProcessor& proc, const LCmd& cmd)
{
    // The command is serialized in framed mode and handed to Answer, which logs it. An empty
    // optional here means the simulator stayed silent: another device ID, an unanswered code, or
    // the silent fault.
    const std::optional<LSimBytes> reply = proc.Answer(cmd.Serialize(kFramed));
    if (!reply)
        return std::nullopt;
    // A reply that does not decode is reported as a test failure. It then comes back as an empty
    // optional, so the caller sees it just as it sees silence.
    std::optional<LSimFrame> frame = SimDecodeFrame(*reply);
    EXPECT_TRUE(frame) << SimHex(*reply);
    return frame;
}

// Asks and expects a reply of this code from device `id` (offset 2 of the
// processor's frames); returns its payload.
LSimBytes AskFor(LSimProcessor& proc, const LCmd& cmd, std::uint8_t code, std::uint8_t id = 1)
{
    // A missing reply is recorded as a failure and gives an empty payload, so callers that compare
    // the payload fail a second time at their own line.
    const std::optional<LSimFrame> reply = Ask(proc, cmd);
    if (!reply) {
        ADD_FAILURE() << "no reply to code " << int(cmd.GetCode());
        return {};
    }
    EXPECT_EQ(reply->code, code);
    // The reply's `a` field carries the answering device ID. A processor moved to ID 200 must
    // answer with 200, not 1.
    EXPECT_EQ(reply->a, id);
    return reply->payload;
}

void ExpectAck(LSimProcessor& proc, const LCmd& cmd)
{
    // An acknowledgement carries no payload, so any byte after the code would make this check
    // fail.
    EXPECT_TRUE(AskFor(proc, cmd, op::kAck).empty());
}

LSimImage Bytes886(const LImageBytes& b)
{
    // The model's image bytes are copied into the simulator's fixed-size array so the two can be
    // compared with ==. The model's image is expected to be kSimImageSize bytes long.
    LSimImage out;
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

// A deterministic image full of different byte values.
LSimImage Scrambled(std::uint32_t seed)
{
    // A linear congruential generator with the well-known 1664525/1013904223 constants. Only the
    // top byte of each step is kept, because the low bits of such a generator repeat quickly. The
    // same seed always gives the same image, and different seeds give unrelated ones.
    LSimImage image;
    for (std::uint8_t& b : image) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return image;
}

// Offsets of the image differing between two images.
std::vector<std::size_t> Diff(const LSimImage& a, const LSimImage& b)
{
    // Offsets come out in ascending order. A test that compares two Diff lists gets a failure
    // message naming the offsets, where comparing the whole images would only print 886 bytes.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            out.push_back(i);
    return out;
}

// Stands in for the main window: hands every command straight to the
// simulator and keeps the preset-list names the model produces.
class SimHost : public LUnitHost {
public:
    // The host answers nothing itself. Every command the model sends goes through ExpectAck, so a
    // command the simulator does not acknowledge fails the test right where it is sent.
    explicit SimHost(LSimProcessor& proc) : proc_(proc) {}
    bool IsRefreshing() const override { return false; }
    std::uint8_t GetDeviceId() const override { return 1; }
    // The second argument is ignored. Only the framed mode is expected from the model.
    void SendCommand(const LCmd& cmd, bool, int mode) override
    {
        EXPECT_EQ(mode, kFramed);
        ExpectAck(proc_, cmd);
        // Counts the commands that reached the simulator. The parameter test uses this count to be
        // sure an edit was not applied by the model alone.
        ++sent;
    }
    // Names are keyed by the preset index the model passes. The sync test reads index 1 for preset
    // 2 and index 4 for preset 5.
    void ShowPresetName(int preset, const std::string& name) override { names[preset] = name; }

    int sent = 0;
    std::map<int, std::string> names;

private:
    LSimProcessor& proc_;
};

// Packs one PEQ band as the model stores it. Band(240, 300, 100, 4) lands in the image as F0 00 2C
// 01 64 04: gain word 240, frequency word 300 = 0x12C, Q byte 100 = 0x64, then type byte 4.
LPeqBand Band(int gain, int freq, int q, int type)
{
    LPeqBand b;
    b.gainCode = static_cast<std::uint16_t>(gain);
    b.freqIndex = static_cast<std::uint16_t>(freq);
    b.qIndex = static_cast<std::uint8_t>(q);
    b.type = static_cast<std::uint8_t>(type);
    return b;
}

// Fills both halves of a crossover. SetHighPass and SetLowPass each use only their own half, so
// the other two values can be anything without touching the image.
LCrossoverParams Crossover(int hpFreq, int hpType, int lpFreq, int lpType)
{
    LCrossoverParams xo;
    xo.highPassFreq = static_cast<std::uint16_t>(hpFreq);
    xo.highPassType = static_cast<std::uint8_t>(hpType);
    xo.lowPassFreq = static_cast<std::uint16_t>(lpFreq);
    xo.lowPassType = static_cast<std::uint8_t>(lpType);
    return xo;
}

// ---- factory settings ------------------------------------------------------------

TEST(SimProcessor, StartsWithTheFactoryImage)
{
    // A fresh processor must start from the factory image with no preset stored.
    LSimProcessor proc;
    const LSimImage image = proc.Image();
    EXPECT_EQ(image, LSimProcessor::Factory());
    // The simulator builds its factory image on its own; the editor's table
    // must say the same.
    EXPECT_EQ(image, Bytes886(ImageToBytes(FactoryImage())));

    // The preset name spans offsets 2 to 15, which is 14 bytes.
    EXPECT_EQ(std::string(image.begin() + 2, image.begin() + 16), "Default Preset");
    // Output 5 is channel 8, whose record starts at 256 + 4*74. Its routing word sits at offset 8
    // of that record, and bit 0 stands for input A.
    EXPECT_EQ(image[256 + 4 * 74 + 8], 0x01); // output 5 fed by input A
    EXPECT_EQ(image[256 + 7 * 74 + 8], 0x08); // output 8 by input D
    for (int c = 0; c < 12; ++c) {
        // Each channel's link word is at offset 58 of an input record or 72 of an output record.
        // In the factory image every mask holds only the channel's own side bit, so each channel
        // is a group of one. For example, channel 5 has its word at 256 + 74 + 72 = 402, holding 1
        // << 1 = 2.
        const std::size_t link = c < 4 ? 16 + 60 * c + 58 : 256 + 74 * (c - 4) + 72;
        EXPECT_EQ(image[link] | image[link + 1] << 8, 1 << (c < 4 ? c : c - 4)) << c;
    }
    for (int n = 1; n <= 30; ++n)
        EXPECT_FALSE(proc.PresetStored(n));
}

TEST(SimProcessor, LoadImageTakesOnlyAWholeImage)
{
    // An image one byte short (885 bytes) is refused and leaves the current image as it was. The
    // full 886 bytes are taken as they are.
    LSimProcessor proc;
    const LSimImage image = Scrambled(5);
    EXPECT_FALSE(proc.LoadImage(LSimBytes(image.begin(), image.end() - 1)));
    EXPECT_EQ(proc.Image(), LSimProcessor::Factory());
    EXPECT_TRUE(proc.LoadImage(LSimBytes(image.begin(), image.end())));
    EXPECT_EQ(proc.Image(), image);
}

// ---- parameter commands ------------------------------------------------------------

struct Patch {
    // The offset in the image and the bytes expected there. Every other byte must stay at its
    // factory value.
    std::size_t at;
    LSimBytes bytes;
};

// One parameter edit and the bytes it must change. The model and the simulator are run side by
// side, so both images are checked against the same expectation.
struct ParamCase {
    const char* name;
    // One edit through the editor's model; commands the model does not send
    // itself are sent the way the editor's windows send them.
    std::function<void(LUnitControl&, LUnitHost&)> edit;
    std::vector<Patch> expect; // the factory image with these bytes
};

// Input c's record starts at 16 + 60c, output c's at 256 + 74(c - 4).
const ParamCase kParamCases[] = {
    {"peq input B band 3, bypassed",
     [](LUnitControl& m, LUnitHost&) { m.SetPeqBand(1, 3, Band(240, 300, 100, 4), 1); },
     {{16 + 60 + 16 + 18, Hex("F0 00 2C 01 64 04")}, {852 + 2, Hex("08 00")}}},
    {"peq output 8 band 6",
     [](LUnitControl& m, LUnitHost&) { m.SetPeqBand(11, 6, Band(0, 257, 0, 5), 0); },
     {{256 + 7 * 74 + 16 + 36, Hex("00 00 01 01 00 05")}}},
    {"peq bypass set and cleared again",
     [](LUnitControl& m, LUnitHost&) {
         // Setting a band with its bypass flag and then clearing the flag must leave the bypass
         // word at its factory value. The case expects only the gain word to change (130 = 82 00),
         // so the frequency, Q and type given here match the factory band 0 of output 1.
         m.SetPeqBand(4, 0, Band(130, 31, 25, 0), 1);
         m.SetPeqBand(4, 0, Band(130, 31, 25, 0), 0);
     },
     {{256 + 16, Hex("82 00")}}},
    {"high pass input D leaves the low pass",
     [](LUnitControl& m, LUnitHost&) { m.SetHighPass(3, Crossover(0x123, 20, 5, 7)); },
     {{16 + 180 + 46, Hex("23 01")}, {16 + 180 + 50, Hex("14")}}},
    {"low pass output 3 leaves the high pass",
     [](LUnitControl& m, LUnitHost&) { m.SetLowPass(6, Crossover(99, 9, 0x107, 13)); },
     {{256 + 148 + 12, Hex("07 01")}, {256 + 148 + 15, Hex("0D")}}},
    {"gate input A",
     [](LUnitControl& m, LUnitHost&) {
         // The gate is stored from offset 8 of an input record as four words: attack, release,
         // hold, threshold. Here 998 gives E6 03, 2999 gives B7 0B, 500 gives F4 01 and 180 gives
         // B4 00.
         LGateParams g;
         g.attack = 998;
         g.release = 2999;
         g.hold = 500;
         g.threshold = 180;
         m.SetGateParams(0, g);
     },
     {{16 + 8, Hex("E6 03 B7 0B F4 01 B4 00")}}},
    {"compressor output 5",
     [](LUnitControl& m, LUnitHost&) {
         // Output 5 is channel 8, record 256 + 296. The compressor at offset 58 holds ratio and
         // knee as single bytes (0F, 0C), then attack, release and threshold as words: 0x102 gives
         // 02 01 and 0xB00 gives 00 0B.
         LCompParams k;
         k.ratio = 15;
         k.knee = 12;
         k.attack = 0x102;
         k.release = 0xB00;
         k.threshold = 0;
         m.SetCompParams(8, k);
     },
     {{256 + 296 + 58, Hex("0F 0C 02 01 00 0B 00 00")}}},
    {"gain output 2", [](LUnitControl& m, LUnitHost&) { m.SetGain(5, 400); }, {{256 + 74 + 66, Hex("90 01")}}},
    {"gain input C", [](LUnitControl& m, LUnitHost&) { m.SetGain(2, 0); }, {{16 + 120 + 52, Hex("00 00")}}},
    {"delay output 8", [](LUnitControl& m, LUnitHost&) { m.SetDelay(11, 32640); },
     {{256 + 518 + 70, Hex("80 7F")}}},
    {"delay input B", [](LUnitControl& m, LUnitHost&) { m.SetDelay(1, 65280); }, {{16 + 60 + 56, Hex("00 FF")}}},
    {"polarity input A", [](LUnitControl& m, LUnitHost&) { m.SetPolarity(0, 1); }, {{16 + 54, Hex("01 00")}}},
    {"polarity output 4 on and off", [](LUnitControl& m, LUnitHost&) {
         // Turning polarity on and then off again must leave the image exactly factory, which is
         // why this case has no patches.
         m.SetPolarity(7, 1);
         m.SetPolarity(7, 0);
     },
     {}},
    {"mute input D", [](LUnitControl& m, LUnitHost&) { m.SetMute(3, 1); }, {{848, Hex("08 00")}}},
    {"mute output 8 with flag 2", [](LUnitControl& m, LUnitHost&) { m.SetMute(11, 2); }, {{850, Hex("80 00")}}},
    {"mute outputs 1 and 2, unmute output 1",
     [](LUnitControl& m, LUnitHost&) {
         // Outputs 1 and 2 are side bits 0 and 1 of the output mute word at 850. Unmuting output 1
         // clears only its own bit, which leaves 02 00.
         m.SetMute(4, 1);
         m.SetMute(5, 1);
         m.SetMute(4, 0);
     },
     {{850, Hex("02 00")}}},
    {"routing output 6", [](LUnitControl& m, LUnitHost&) { m.SetMatrixMask(9, 0x0F); },
     {{256 + 370 + 8, Hex("0F 00")}}},
    {"link output 1 (the mask alone)", [](LUnitControl& m, LUnitHost&) { m.SetLinkMask(4, 0x03); },
     {{256 + 72, Hex("03 00")}}},
    {"link input B", [](LUnitControl& m, LUnitHost&) { m.SetLinkMask(1, 0x0E); }, {{16 + 60 + 58, Hex("0E 00")}}},
    {"name output 7",
     [](LUnitControl& m, LUnitHost&) { m.SetChannelName(10, {'S', 'u', 'b', ' ', 'L', 0, 0, 0}); },
     {{256 + 444, Hex("53 75 62 20 4C 00 00 00")}}},
    {"name input A, all 8 bytes",
     [](LUnitControl& m, LUnitHost&) { m.SetChannelName(0, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}); },
     {{16, Text("ABCDEFGH")}}},
    {"whole-EQ bypass output 3",
     [](LUnitControl& m, LUnitHost& h) {
         // The model only records the mask. The processor changes when the EQ_BYPASS command
         // arrives. Output 3 is channel 6, side bit 2, which shows as 04 at the output word 884.
         m.SetEqBypassMask(6, 0x04);
         h.SendCommand(CM_MCS_CMD(1, code::CM_MCS_EQ_BYPASS, 6, 1), false, kFramed);
     },
     {{884, Hex("04 00")}}},
    {"whole-EQ bypass input B on and off",
     [](LUnitControl& m, LUnitHost& h) {
         // Switching on and then off by command, then clearing the model's mask, must leave both
         // images at their factory bytes.
         h.SendCommand(CM_MCS_CMD(1, code::CM_MCS_EQ_BYPASS, 1, 1), false, kFramed);
         h.SendCommand(CM_MCS_CMD(1, code::CM_MCS_EQ_BYPASS, 1, 0), false, kFramed);
         m.SetEqBypassMask(1, 0);
     },
     {}},
    {"test signal: sine, frequency 30",
     [](LUnitControl& m, LUnitHost& h) {
         // Work mode 3 and sine frequency 30 = 0x1E reach the processor together in one WORK_MODE
         // command. They are stored as two consecutive words at 876 and 878.
         m.SetWorkMode(3);
         m.SetSineFreq(30);
         h.SendCommand(CM_MCS_WORK_MODE(1, 3, 30), true, kFramed);
     },
     {{876, Hex("03 00 1E 00")}}},
    {"preset name",
     [](LUnitControl& m, LUnitHost& h) {
         // The preset name is 14 bytes padded with spaces. It reaches the processor through
         // PRESETNAME, which the model does not send by itself.
         const LSimBytes name = Text("Live          ");
         m.SetPresetName(name);
         h.SendCommand(CM_MCS_PRESETNAME(1, m.GetPresetName()), true, kFramed);
     },
     {{2, Text("Live          ")}}},
};

TEST(SimParameters, EachCommandChangesExactlyItsBytes)
{
    for (const ParamCase& pc : kParamCases) {
        SCOPED_TRACE(pc.name);
        // Each case starts from a fresh processor, host and model, so one case's edits never carry
        // into the next.
        LSimProcessor proc;
        SimHost host(proc);
        LUnitControl model(&host);

        pc.edit(model, host);

        // The expected image is the factory image with the case's patches written over it.
        LSimImage expect = LSimProcessor::Factory();
        for (const Patch& p : pc.expect)
            std::copy(p.bytes.begin(), p.bytes.end(), expect.begin() + static_cast<std::ptrdiff_t>(p.at));
        const LSimImage got = proc.Image();
        // Comparing the lists of changed offsets first makes a failure name the stray or missing
        // offsets. The whole-image check after it then confirms the values.
        EXPECT_EQ(Diff(LSimProcessor::Factory(), got), Diff(LSimProcessor::Factory(), expect));
        EXPECT_EQ(got, expect);
        // The editor's model must reach the same 886 bytes as the simulator after the same edit.
        EXPECT_EQ(got, Bytes886(ImageToBytes(model.Image())));
        EXPECT_GT(host.sent, 0);
    }
}

TEST(SimParameters, CopyChannelCopiesSettingsButNotNameRoutingOrLink)
{
    LSimProcessor proc;
    SimHost host(proc);
    LUnitControl model(&host);
    // Output 1 gets settings of every kind; output 3 a name and routing of its own.
    model.SetPeqBand(4, 2, Band(200, 150, 40, 2), 1);
    model.SetHighPass(4, Crossover(30, 3, 0, 0));
    model.SetLowPass(4, Crossover(0, 0, 250, 5));
    LCompParams k = model.GetCompParams(4);
    k.ratio = 7;
    model.SetCompParams(4, k);
    model.SetGain(4, 123);
    model.SetPolarity(4, 1);
    model.SetDelay(4, 4800);
    model.SetMute(4, 1);
    model.SetEqBypassMask(4, 0x01);
    // The whole-EQ bypass bit of output 1 is set only by the command. The model's mask was set
    // just above.
    host.SendCommand(CM_MCS_CMD(1, code::CM_MCS_EQ_BYPASS, 4, 1), false, kFramed);
    model.SetChannelName(6, {'T', 'o', 'p', 0, 0, 0, 0, 0});
    model.SetMatrixMask(6, 0x03);
    const LSimImage before = proc.Image();

    // The model copies on its own side, and the processor receives the COPY_CHANNEL command
    // separately. Both images must then agree.
    model.CopyChannel(4, 6);
    host.SendCommand(CM_MCS_CMD(1, code::CM_MCS_COPY_CHANNEL, 4, 6), true, kFramed);

    const LSimImage after = proc.Image();
    EXPECT_EQ(after, Bytes886(ImageToBytes(model.Image())));
    const std::size_t out1 = 256, out3 = 256 + 148;
    // Offsets 10 to 71 of an output record cover crossover, PEQ, compressor, gain, polarity and
    // delay. These are everything between the routing word at 8 and the link word at 72.
    EXPECT_TRUE(std::equal(after.begin() + out1 + 10, after.begin() + out1 + 72, after.begin() + out3 + 10));
    EXPECT_TRUE(std::equal(before.begin() + out3, before.begin() + out3 + 10, after.begin() + out3)); // name, routing
    // Output 3's link mask keeps its factory value 0x04, its own side bit 2.
    EXPECT_EQ(after[out3 + 72], 0x04);                                                              // link mask
    // Output 3 is side bit 2, so bit 0x04 of the mute and EQ bypass words comes from output 1's
    // set bits.
    EXPECT_EQ(after[850] & 0x04, 0x04);                // mute bit
    EXPECT_EQ(after[884] & 0x04, 0x04);                // whole-EQ bypass bit
    // Channel 6's band-bypass word is at 852 + 2*6. Bit 2 is the bypassed band 2 copied from
    // output 1.
    EXPECT_EQ(after[852 + 12] | after[852 + 13] << 8, 0x04); // band bypass word of output 3

    // Channels of different sides, or a channel onto itself, copy nothing.
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_COPY_CHANNEL, 4, 0));
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_COPY_CHANNEL, 6, 6));
    EXPECT_EQ(proc.Image(), after);
}

TEST(SimParameters, CopyReachesTheDestinationsLinkGroup)
{
    // Inputs B and C linked (B leads); A copied onto C: both take A's
    // settings, as the editor's own copy does while offline.
    LSimProcessor proc;
    // Mask 0x06 holds the bits of B and C on input B, so B leads a group of B and C. C's mask 0
    // makes it a follower.
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_LINK, 1, 0x06));
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_LINK, 2, 0x00));
    ExpectAck(proc, CM_MCS_GAIN(1, 0, 12));
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_COPY_CHANNEL, 0, 2));
    const LSimImage image = proc.Image();
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(image[16 + 60 * c + 52], c == 3 ? 0x18 : 12) << c; // gain low byte
    EXPECT_EQ(image[16 + 60 + 58], 0x06); // link masks stay
    EXPECT_EQ(image[16 + 120 + 58], 0x00);
}

// ---- link groups ---------------------------------------------------------------------

// One kind of group command: the edit through the model, and whether a
// channel's field in the simulator's image shows it.
struct GroupKind {
    // The edit is run through the model on one channel. `written` tells whether a given channel of
    // the simulator's image shows that edit.
    const char* name;
    bool inputs, outputs; // sides it applies to
    std::function<void(LUnitControl&, LUnitHost&, int channel)> edit;
    std::function<bool(const LSimImage&, int channel)> written;
};

// The same record layout as img::Record: inputs at 16 + 60c, outputs at 256 + 74(c - 4).
std::size_t Rec(int c) { return c < 4 ? 16 + 60 * static_cast<std::size_t>(c) : 256 + 74 * static_cast<std::size_t>(c - 4); }
// Words in the image are little-endian: the low byte comes first.
int Word(const LSimImage& i, std::size_t at) { return i[at] | i[at + 1] << 8; }
// Channels 0 to 3 and 4 to 11 each count their side bits from 0. Output channel 6 is bit 2.
int SideBitOf(int c) { return c < 4 ? c : c - 4; }

// For PEQ, band 1's gain word sits 6 bytes into the PEQ area. Its bypass shows as bit 1 of the
// channel's band-bypass word at 852 + 2c.
const GroupKind kGroupKinds[] = {
    {"peq", true, true, [](LUnitControl& m, LUnitHost&, int c) { m.SetPeqBand(c, 1, Band(7, 8, 9, 1), 1); },
     [](const LSimImage& i, int c) { return Word(i, Rec(c) + 16 + 6) == 7 && (Word(i, 852 + 2 * c) & 2); }},
    {"high pass", true, true, [](LUnitControl& m, LUnitHost&, int c) { m.SetHighPass(c, Crossover(77, 9, 0, 0)); },
     [](const LSimImage& i, int c) { return Word(i, Rec(c) + (c < 4 ? 46 : 10)) == 77; }},
    {"low pass", true, true, [](LUnitControl& m, LUnitHost&, int c) { m.SetLowPass(c, Crossover(0, 0, 66, 4)); },
     [](const LSimImage& i, int c) { return Word(i, Rec(c) + (c < 4 ? 48 : 12)) == 66; }},
    {"gate", true, false,
     [](LUnitControl& m, LUnitHost&, int c) {
         // The current gate values are read first so that only the threshold (offset 8 + 6 of the
         // record) changes.
         LGateParams g = m.GetGateParams(c);
         g.threshold = 33;
         m.SetGateParams(c, g);
     },
     [](const LSimImage& i, int c) { return Word(i, Rec(c) + 14) == 33; }},
    {"compressor", false, true,
     [](LUnitControl& m, LUnitHost&, int c) {
         // The compressor starts from the channel's current values, so only the ratio byte at
         // offset 58 differs.
         LCompParams k = m.GetCompParams(c);
         k.ratio = 3;
         m.SetCompParams(c, k);
     },
     [](const LSimImage& i, int c) { return i[Rec(c) + 58] == 3; }},
    {"gain", true, true, [](LUnitControl& m, LUnitHost&, int c) { m.SetGain(c, 111); },
     [](const LSimImage& i, int c) { return Word(i, Rec(c) + (c < 4 ? 52 : 66)) == 111; }},
    {"polarity", true, true, [](LUnitControl& m, LUnitHost&, int c) { m.SetPolarity(c, 1); },
     [](const LSimImage& i, int c) { return Word(i, Rec(c) + (c < 4 ? 54 : 68)) == 1; }},
    {"mute", true, true, [](LUnitControl& m, LUnitHost&, int c) { m.SetMute(c, 1); },
     [](const LSimImage& i, int c) { return (Word(i, c < 4 ? 848 : 850) >> SideBitOf(c)) & 1; }},
    {"delay", true, true, [](LUnitControl& m, LUnitHost&, int c) { m.SetDelay(c, 222); },
     [](const LSimImage& i, int c) { return Word(i, Rec(c) + (c < 4 ? 56 : 70)) == 222; }},
    {"whole-EQ bypass", true, true,
     [](LUnitControl& m, LUnitHost& h, int c) {
         // As the EQ window does it: the bit of the channel and of its group.
         m.SetEqBypassMask(c, static_cast<std::uint16_t>(m.GetEqBypassMask(c) | m.GetLinkGroupMask(c) |
                                                         (1u << SideBitOf(c))));
         h.SendCommand(CM_MCS_CMD(1, code::CM_MCS_EQ_BYPASS, static_cast<std::uint8_t>(c), 1), false, kFramed);
     },
     [](const LSimImage& i, int c) { return (Word(i, c < 4 ? 882 : 884) >> SideBitOf(c)) & 1; }},
};

// A set of link masks, the channel that is edited, and every channel that must show the edit, in
// ascending order.
struct LinkCase {
    const char* name;
    std::vector<std::pair<int, std::uint16_t>> masks; // channel, link mask
    int edited;
    std::vector<int> written;
};

// Groups as the link dialog makes them: a master's mask holds its own bit
// and its followers', a follower's mask is 0.
const LinkCase kLinkCases[] = {
    {"outputs 1 and 2, edit output 2", {{4, 0x03}, {5, 0x00}}, 5, {4, 5}},
    {"outputs 1 and 2, edit output 1", {{4, 0x03}, {5, 0x00}}, 4, {4, 5}},
    {"input A leads A..C, edit input C", {{0, 0x07}, {1, 0}, {2, 0}}, 2, {0, 1, 2}},
    {"output 3 leads 3, 7 and 8", {{6, 0xC4}, {10, 0}, {11, 0}}, 11, {6, 10, 11}},
    {"input C leads C and D, edit D", {{2, 0x0C}, {3, 0}}, 3, {2, 3}},
    {"unlinked", {}, 9, {9}},
};

TEST(SimLinkGroups, ParameterCommandsReachTheWholeGroupAsInTheEditorsModel)
{
    for (const GroupKind& kind : kGroupKinds) {
        for (const LinkCase& lc : kLinkCases) {
            // Kinds that exist on one side only are skipped for cases that edit the other side.
            // For example, gate is skipped for outputs and compressor for inputs.
            if (!(lc.edited < 4 ? kind.inputs : kind.outputs))
                continue;
            SCOPED_TRACE(std::string(kind.name) + ": " + lc.name);
            LSimProcessor proc;
            SimHost host(proc);
            LUnitControl model(&host);
            // The link masks are set through the model, so the simulator and the model start from
            // the same groups.
            for (auto [c, mask] : lc.masks)
                model.SetLinkMask(c, mask);

            // Take the case where output 3 leads with 0xC4 (bits 2, 6 and 7) and output 8 is
            // edited. Channel 11's own mask 0 lacks bit 7, so the group rule looks for the first
            // lower output that holds bit 7. That is channel 6, whose mask gives channels 6, 10
            // and 11.
            kind.edit(model, host, lc.edited);

            const LSimImage image = proc.Image();
            std::vector<int> written;
            // All 12 channels are scanned, so an edit that leaks outside the group shows up as an
            // extra entry.
            for (int c = 0; c < 12; ++c)
                if (kind.written(image, c))
                    written.push_back(c);
            EXPECT_EQ(written, lc.written);
            EXPECT_EQ(image, Bytes886(ImageToBytes(model.Image())));
        }
    }
}

TEST(SimLinkGroups, GroupRuleForMasksThatNoChannelLeads)
{
    // A channel whose mask lacks its own bit and that no lower channel holds
    // is a group of its own: the command reaches the channel it addresses
    // and no other.
    const LinkCase cases[] = {
        {"output 2 held by nobody", {{4, 0x01}, {5, 0x00}}, 5, {5}},
        {"input D held by nobody", {{2, 0x06}, {3, 0x00}}, 3, {3}},
        {"input A with mask 0", {{0, 0x00}}, 0, {0}},
        {"input A with mask of B only", {{0, 0x02}}, 0, {0}},
    };
    // The masks are sent as raw LINK commands without a model, so only the simulator's own group
    // rule is checked. For example, output 1 holds 0x01 and lacks output 2's bit 1, and output 2's
    // mask 0 lacks it too, so output 2 stands alone.
    for (const LinkCase& lc : cases) {
        SCOPED_TRACE(lc.name);
        LSimProcessor proc;
        for (auto [c, mask] : lc.masks)
            ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_LINK, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(mask)));
        // Gain 111 on the edited channel. The scan below finds every channel whose gain word reads
        // 111.
        ExpectAck(proc, CM_MCS_GAIN(1, static_cast<std::uint8_t>(lc.edited), 111));
        std::vector<int> written;
        for (int c = 0; c < 12; ++c)
            if (Word(proc.Image(), Rec(c) + (c < 4 ? 52 : 66)) == 111)
                written.push_back(c);
        EXPECT_EQ(written, lc.written);
    }
}

TEST(SimLinkGroups, PropagationCanBeSwitchedOff)
{
    LSimProcessor proc;
    // With propagation off, a follower's mask still reads as linked, but every command reaches the
    // addressed channel alone.
    proc.SetLinkPropagation(false);
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_LINK, 4, 0x03));
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_LINK, 5, 0x00));
    ExpectAck(proc, CM_MCS_GAIN(1, 5, 111));
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_EQ_BYPASS, 5, 1));
    const LSimImage image = proc.Image();
    // Output 1 keeps the factory gain 280 even though output 2 is in its group. The EQ bypass word
    // holds only output 2's bit, 0x02.
    EXPECT_EQ(Word(image, 256 + 66), 280);
    EXPECT_EQ(Word(image, 256 + 74 + 66), 111);
    EXPECT_EQ(Word(image, 884), 0x02);
}

// ---- handshake and simple answers --------------------------------------------------------

TEST(SimAnswers, HandshakeAndStatusReplies)
{
    struct Case {
        const char* name;
        LCmd request;
        std::uint8_t code;
        LSimBytes payload;
    };
    // The lock status reply is 6 bytes. All of them are 0 on an unlocked processor.
    LSimBytes lock(6, 0);
    // A preset name reply is the preset index followed by 14 name bytes. Presets that are not
    // stored report the factory name, so preset 30 is index 0x1D with "Default Preset".
    LSimBytes firstName = Hex("00");
    const LSimBytes dflt = Text("Default Preset");
    firstName.insert(firstName.end(), dflt.begin(), dflt.end());
    LSimBytes lastName = Hex("1D");
    lastName.insert(lastName.end(), dflt.begin(), dflt.end());
    const Case cases[] = {
        {"connect is echoed", CM_MCS_CMD(1, code::CM_MCS_CONNECT), 0x10, {}},
        {"sync is echoed", CM_MCS_CMD(1, code::CM_MCS_SYNC), 0x0F, {}},
        {"identify", CM_MCS_CMD(1, code::CM_MCS_IDENTIFY), 0x13, Text("QK715 V010")},
        {"keep-alive is acknowledged", LCmd(1, code::CM_MCS_KEEP_ALIVE), 0x01, {}},
        {"lock status: not locked", CM_MCS_CMD(1, code::CM_MCS_LOCK_STATUS), 0x2C, lock},
        {"preset list: none stored", CM_MCS_CMD(1, code::CM_MCS_GET_PRESET_LIST), 0x22, LSimBytes(30, 0)},
        {"current preset", CM_MCS_CMD(1, code::CM_MCS_GET_CURRENT_PRESET), 0x14, {0}},
        {"name of preset 1", CM_MCS_CMD(1, code::CM_MCS_READ_PRESET_NAME, 0), 0x29, firstName},
        {"name of preset 30", CM_MCS_CMD(1, code::CM_MCS_READ_PRESET_NAME, 29), 0x29, lastName},
        {"levels", CM_MCS_CMD(1, code::CM_MCS_READ_LEVEL), 0x40, LSimBytes(13, 0)},
        {"disconnect is acknowledged", CM_MCS_CMD(1, code::CM_MCS_DISCONNECT), 0x01, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh processor per case, so the current preset and the other answers are the factory
        // ones.
        LSimProcessor proc;
        EXPECT_EQ(AskFor(proc, c.request, c.code), c.payload);
    }
}

TEST(SimAnswers, RequestsForWhatDoesNotExistStayUnanswered)
{
    // Preset name index 30 and block 18 lie past the last ones (29 and 17). A code with no
    // handler, a gain without its value and an EEPROM read without an address are also all
    // ignored.
    const LCmd cases[] = {
        CM_MCS_CMD(1, code::CM_MCS_READ_PRESET_NAME, 30),
        CM_MCS_CMD(1, code::CM_MCS_READ_CURRENT_BLOCK, 18),
        CM_MCS_CMD(1, code::CM_MCS_READ_PRESET_BLOCK, 18),
        CM_MCS_CMD(1, 0x37),                      // no such command
        CM_MCS_CMD(1, code::CM_MCS_GAIN, 5),      // too short to be a gain
        CM_MCS_CMD(1, code::CM_MCS_READ_EEPROM), // no address
    };
    for (const LCmd& cmd : cases) {
        SCOPED_TRACE(SimHex(cmd.Serialize()));
        LSimProcessor proc;
        EXPECT_FALSE(Ask(proc, cmd));
        // Unanswered requests must also leave the image untouched.
        EXPECT_EQ(proc.Image(), LSimProcessor::Factory());
    }
}

TEST(SimAnswers, LevelsAndLimiterBitsAsSet)
{
    LSimProcessor proc;
    // Levels travel as signed bytes: -55 gives C9, -2 gives FE, -128 gives 80. The 13th byte
    // carries the limiter bits, 0x85.
    proc.SetLevels({-55, 0, -54, -2, 12, -128, 127, -1, -28, -60, 5, -90});
    proc.SetLimiterBits(0x85);
    EXPECT_EQ(AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_READ_LEVEL), 0x40),
              Hex("C9 00 CA FE 0C 80 7F FF E4 C4 05 A6 85"));
}

TEST(SimAnswers, OnlyTheProcessorsOwnDeviceIdIsServed)
{
    LSimProcessor proc;
    // Frames for device 2 are logged but neither answered nor executed. The gain for channel 0
    // therefore leaves the image at factory.
    EXPECT_FALSE(Ask(proc, CM_MCS_CMD(2, code::CM_MCS_CONNECT)));
    EXPECT_FALSE(Ask(proc, CM_MCS_GAIN(2, 0, 0)));
    EXPECT_EQ(proc.Image(), LSimProcessor::Factory());

    proc.SetDeviceId(200);
    // Once the ID is 200, a frame for ID 1 is ignored in the same way.
    EXPECT_FALSE(Ask(proc, CM_MCS_CMD(1, code::CM_MCS_CONNECT)));
    EXPECT_TRUE(AskFor(proc, CM_MCS_CMD(200, code::CM_MCS_CONNECT), 0x10, 200).empty());

    const std::vector<LSimReceived> log = proc.Received();
    // All four frames are logged in arrival order. Only the one for ID 200 is marked handled.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].deviceId, 2);
    EXPECT_FALSE(log[0].handled);
    EXPECT_FALSE(log[1].handled);
    EXPECT_FALSE(log[2].handled);
    EXPECT_EQ(log[3].deviceId, 200);
    EXPECT_TRUE(log[3].handled);
}

TEST(SimAnswers, CountsOnlyTheConnectsItAnswers)
{
    // Each link the editor opens starts with a CONNECT; one the processor
    // did not answer (another ID, silent) opened none.
    LSimProcessor proc;
    // Only answered CONNECTs count. The one for ID 2 and the one sent while silent add nothing,
    // and neither does IDENTIFY.
    EXPECT_EQ(proc.ConnectCount(), 0u);
    EXPECT_TRUE(Ask(proc, CM_MCS_CMD(1, code::CM_MCS_CONNECT)));
    EXPECT_FALSE(Ask(proc, CM_MCS_CMD(2, code::CM_MCS_CONNECT)));
    proc.SetSilent(true);
    EXPECT_FALSE(Ask(proc, CM_MCS_CMD(1, code::CM_MCS_CONNECT)));
    proc.SetSilent(false);
    EXPECT_TRUE(Ask(proc, CM_MCS_CMD(1, code::CM_MCS_IDENTIFY)));
    EXPECT_EQ(proc.ConnectCount(), 1u);
    EXPECT_TRUE(Ask(proc, CM_MCS_CMD(1, code::CM_MCS_CONNECT)));
    EXPECT_EQ(proc.ConnectCount(), 2u);
}

TEST(SimAnswers, LogsEveryFrameInOrder)
{
    LSimProcessor proc;
    // Gain 300 on channel 4 gives the payload 04 2C 01: the channel, then 300 = 0x12C, low byte
    // first.
    const LSimBytes gain = CM_MCS_GAIN(1, 4, 300).Serialize();
    proc.Answer(CM_MCS_CMD(1, code::CM_MCS_CONNECT).Serialize());
    proc.Answer(gain);
    proc.Answer(CM_MCS_GAIN(1, 5, 301).Serialize());

    const std::vector<LSimReceived> log = proc.Received();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].code, 0x10);
    EXPECT_EQ(log[1].raw, gain);
    EXPECT_EQ(log[1].payload, Hex("04 2C 01"));
    EXPECT_EQ(log[2].payload, Hex("05 2D 01"));
    EXPECT_EQ(proc.CountReceived(code::CM_MCS_GAIN), 2u);
    // Enough handled frames are already there, so even a zero timeout succeeds. Asking for three
    // gains waits 1 ms and fails.
    EXPECT_TRUE(proc.WaitForReceived(code::CM_MCS_GAIN, 2, std::chrono::milliseconds(0)));
    EXPECT_FALSE(proc.WaitForReceived(code::CM_MCS_GAIN, 3, std::chrono::milliseconds(1)));
    // Clearing the log empties it, so later waits count only frames that arrive afterwards.
    proc.ClearReceived();
    EXPECT_TRUE(proc.Received().empty());
}

// ---- image blocks ------------------------------------------------------------------------

TEST(SimBlocks, CurrentImageInEighteenBlocks)
{
    LSimProcessor proc;
    const LSimImage image = Scrambled(1);
    proc.SetImage(image);
    for (std::uint8_t b = 0; b < 18; ++b) {
        SCOPED_TRACE(int(b));
        // Each reply is the block number followed by up to 50 image bytes. Blocks 0 to 16 carry 50
        // bytes and block 17 the remaining 886 - 850 = 36, hence 51 or 37 bytes.
        const LSimBytes payload = AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_READ_CURRENT_BLOCK, b), 0x24);
        ASSERT_EQ(payload.size(), b < 17 ? 51u : 37u);
        EXPECT_EQ(payload[0], b);
        EXPECT_TRUE(std::equal(payload.begin() + 1, payload.end(), image.begin() + 50 * b));
    }
}

TEST(SimBlocks, TheEditorsModelSynchronisesFromTheSimulator)
{
    LSimProcessor proc;
    proc.SetImage(Scrambled(2));
    LSimImage p2 = Scrambled(3), p5 = Scrambled(4);
    // 0xFF at offset 0 marks presets 2 and 5 as stored.
    p2[0] = p5[0] = 0xFF;
    // Exactly 14 bytes are copied, so the string literal's terminator is never written into the
    // image.
    std::copy_n("Two\0\0\0\0\0\0\0\0\0\0\0", 14, p2.begin() + 2);
    std::copy_n("Five  Fifth  5", 14, p5.begin() + 2);
    proc.SetPreset(2, p2);
    proc.SetPreset(5, p5);
    proc.SetCurrentPreset(5);

    SimHost host(proc);
    LUnitControl model(&host);
    // The preset list is one flag byte per preset. The model takes it as its validity flags.
    ASSERT_TRUE(model.SetPresetValidFlags(AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_GET_PRESET_LIST), 0x22)));
    EXPECT_EQ(AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_GET_CURRENT_PRESET), 0x14), Hex("05"));
    for (std::uint8_t i = 0; i < 30; ++i)
        ASSERT_TRUE(model.SetPresetListName(i + 1, AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_READ_PRESET_NAME, i), 0x29)));
    for (std::uint8_t b = 0; b < 18; ++b)
        ASSERT_TRUE(model.ReceiveCurrentBlock(AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_READ_CURRENT_BLOCK, b), 0x24)));

    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(model.IsPresetValid(i), i == 1 || i == 4) << i;
    // The expected text shows the model reporting the zero bytes after "Two" as spaces.
    EXPECT_EQ(host.names[1], "Two           ");
    EXPECT_EQ(host.names[4], "Five  Fifth  5");
    const LSimImage got = Bytes886(ImageToBytes(model.Image()));
    const LSimImage want = proc.Image();
    EXPECT_TRUE(std::equal(got.begin() + 2, got.end(), want.begin() + 2));
    EXPECT_EQ(got[0], 0); // the model keeps its own first two bytes
    EXPECT_EQ(got[1], 0);
}

TEST(SimBlocks, StoredPresetsAreReadThroughTheSelectedPreset)
{
    LSimProcessor proc;
    LSimImage p7 = Scrambled(7);
    p7[0] = 0xFF;
    proc.SetPreset(7, p7);
    // No host is needed here, because the model only receives the blocks fed to it below.
    LUnitControl model(nullptr);

    // READ_PRESET only selects the preset. The following READ_PRESET_BLOCK requests read from that
    // selection and reply with code 0x28.
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_READ_PRESET, 7));
    for (std::uint8_t b = 0; b < 18; ++b)
        ASSERT_TRUE(model.ReceivePresetBlock(7, AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_READ_PRESET_BLOCK, b), 0x28)));
    const LUnitControl::PresetSlot& slot = model.GetPresetSlot(7);
    // The model's slot begins with the preset number, followed by the 886 image bytes.
    EXPECT_EQ(slot[0], 7);
    EXPECT_TRUE(std::equal(p7.begin(), p7.end(), slot.begin() + 1));

    // Preset 0 is the factory preset F00.
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_READ_PRESET, 0));
    const LSimBytes block0 = AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_READ_PRESET_BLOCK, 0), 0x28);
    const LSimImage factory = LSimProcessor::Factory();
    // Block 0 of F00 is its number and the first 50 factory bytes.
    ASSERT_EQ(block0.size(), 51u);
    EXPECT_TRUE(std::equal(block0.begin() + 1, block0.end(), factory.begin()));
}

// ---- presets -----------------------------------------------------------------------------

TEST(SimPresets, StoreNameAndRecall)
{
    LSimProcessor proc;
    ExpectAck(proc, CM_MCS_GAIN(1, 4, 300));
    ExpectAck(proc, CM_MCS_PRESETNAME(1, {'L', 'i', 'v', 'e', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_STORE_PRESET, 5));
    // A snapshot after storing, compared below against preset 5 and against the recalled image.
    const LSimImage stored = proc.Image();

    LSimBytes flags(30, 0);
    // Preset 5 is index 4 in the flag list, and stored shows as 0xFF.
    flags[4] = 0xFF;
    EXPECT_EQ(AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_GET_PRESET_LIST), 0x22), flags);
    EXPECT_EQ(AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_GET_CURRENT_PRESET), 0x14), Hex("05"));
    LSimBytes name = Hex("04");
    const LSimBytes live = Text("Live          ");
    name.insert(name.end(), live.begin(), live.end());
    EXPECT_EQ(AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_READ_PRESET_NAME, 4), 0x29), name);
    LSimImage slot = stored;
    // The stored copy carries the stored flag 0xFF in byte 0, even where the current image holds
    // another value.
    slot[0] = 0xFF;
    EXPECT_EQ(proc.Preset(5), slot);

    // Edit on, then recall: the stored settings come back.
    ExpectAck(proc, CM_MCS_GAIN(1, 4, 100));
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_RECALL_PRESET, 5));
    const LSimImage recalled = proc.Image();
    // Byte 0 is left out of the comparison because it holds the stored flag in the preset and not
    // in the working image.
    EXPECT_TRUE(std::equal(recalled.begin() + 1, recalled.end(), stored.begin() + 1));
    EXPECT_EQ(proc.CurrentPreset(), 5);

    // F00 is the factory settings.
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_RECALL_PRESET, 0));
    // Recalling preset 0 restores the factory image, and the current preset then reads 00.
    EXPECT_EQ(proc.Image(), LSimProcessor::Factory());
    EXPECT_EQ(AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_GET_CURRENT_PRESET), 0x14), Hex("00"));
}

TEST(SimPresets, NumbersThatHoldNothingChangeNothing)
{
    LSimProcessor proc;
    ExpectAck(proc, CM_MCS_GAIN(1, 4, 300));
    proc.SetCurrentPreset(3);
    const LSimImage image = proc.Image();
    // 0, 31 and 255 lie outside 1 to 30. They are acknowledged but store nothing.
    for (std::uint8_t n : {0, 31, 255})
        ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_STORE_PRESET, n));
    // Preset 7 was never stored, so recalling it is acknowledged and changes neither the image nor
    // the current preset.
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_RECALL_PRESET, 7)); // empty
    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_RECALL_PRESET, 31));
    EXPECT_EQ(proc.Image(), image);
    EXPECT_EQ(proc.CurrentPreset(), 3);
    EXPECT_EQ(AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_GET_PRESET_LIST), 0x22), LSimBytes(30, 0));
}

// ---- whole-device download and EEPROM ----------------------------------------------------------

TEST(SimDownload, SystemBlockAndPresetBlocks)
{
    LSimProcessor proc;
    LSimSystemBlock system;
    for (std::size_t i = 0; i < system.size(); ++i)
        system[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Byte i of the system block starts as 0xA0 + i, so it is visible which cells a write touches.
    proc.SetSystemBlock(system);

    ExpectAck(proc, CM_MCS_CMD(1, code::CM_MCS_DOWNLOAD_START));
    EXPECT_TRUE(proc.DownloadOpen());
    std::vector<std::uint8_t> newSystem(19);
    for (std::size_t i = 0; i < 19; ++i)
        newSystem[i] = static_cast<std::uint8_t>(i);
    // Writes 18 bytes starting at address 1: the values 1 to 18 from newSystem.
    ExpectAck(proc, CM_MCS_WRITE_EEPROM(1, 1, 18, std::span(newSystem).subspan(1)));
    LSimBytes expectSystem(newSystem.begin(), newSystem.end());
    expectSystem[0] = 0xA0; // address 0 was not written
    // Reads all 19 system bytes from address 0. The reply code is 0x19.
    EXPECT_EQ(AskFor(proc, CM_MCS_READ_EEPROM(1, 0, 19), 0x19), expectSystem);

    // Preset 3 (index 2): image bytes 0..875 in 17 blocks of 50 and one of 26.
    LSimImage record = Scrambled(9);
    record[0] = 0xFF;
    for (std::uint8_t b = 0; b < 18; ++b) {
        const std::uint8_t count = b < 17 ? 50 : 26;
        const std::span<const std::uint8_t> data(record.data() + 50 * b, count);
        // Index 2 addresses preset 3. The reply payload is just the block number, which the editor
        // uses to match answers to blocks.
        EXPECT_EQ(AskFor(proc, CM_MCS_DOWNLOAD(1, 2, b, count, data), 0x25), LSimBytes{b});
    }
    const LSimImage preset = proc.Preset(3);
    const LSimImage factory = LSimProcessor::Factory();
    EXPECT_TRUE(std::equal(preset.begin(), preset.begin() + 876, record.begin()));
    // Offsets 876 to 885 are outside the downloaded data and keep their factory values.
    EXPECT_TRUE(std::equal(preset.begin() + 876, preset.end(), factory.begin() + 876));
    // The record's first byte was 0xFF, so preset 3 counts as stored.
    EXPECT_TRUE(proc.PresetStored(3));
    EXPECT_EQ(proc.Image(), factory); // the current settings are not touched

    // MCU_RESET ends the download and is counted. The stored preset stays as it was.
    ExpectAck(proc, CM_MCS_MCU_RESET(1));
    EXPECT_FALSE(proc.DownloadOpen());
    EXPECT_EQ(proc.ResetCount(), 1);
    EXPECT_EQ(proc.Preset(3), preset);
}

TEST(SimDownload, BlocksOutsideTheImageAreAnsweredButNotStored)
{
    LSimProcessor proc;
    const std::vector<std::uint8_t> data(52, 0x5A);
    // Preset index 30 is past the last one, but the block is still acknowledged with its number,
    // 00.
    EXPECT_EQ(AskFor(proc, CM_MCS_DOWNLOAD(1, 30, 0, 50, data), 0x25), Hex("00"));
    // Block 18 is past the last block. Its number 0x12 is echoed all the same.
    EXPECT_EQ(AskFor(proc, CM_MCS_DOWNLOAD(1, 0, 18, 50, data), 0x25), Hex("12"));
    // More than 50 bytes in a block do not spill into the next block.
    EXPECT_EQ(AskFor(proc, CM_MCS_DOWNLOAD(1, 0, 1, 52, data), 0x25), Hex("01"));
    const LSimImage p1 = proc.Preset(1);
    const LSimImage factory = LSimProcessor::Factory();
    // Block 1 starts at offset 50, the first byte that changed. Offset 99 is the last one written
    // and 100 stays factory.
    EXPECT_EQ(Diff(factory, p1).front(), 50u);
    EXPECT_EQ(p1[99], 0x5A);
    EXPECT_EQ(p1[100], factory[100]);
    // No write reached byte 0 of any preset, so no stored flag was set.
    for (int n = 1; n <= 30; ++n)
        EXPECT_FALSE(proc.PresetStored(n));
}

TEST(SimEeprom, ReadsPastTheSystemBlockGiveErasedCells)
{
    LSimProcessor proc;
    LSimSystemBlock system{};
    system[17] = 0x11;
    system[18] = 0x12;
    proc.SetSystemBlock(system);
    // The system block ends after address 18. Cells 19 and 20 read as FF, as do cells far past it
    // such as 0x0100.
    EXPECT_EQ(AskFor(proc, CM_MCS_READ_EEPROM(1, 17, 4), 0x19), Hex("11 12 FF FF"));
    EXPECT_EQ(AskFor(proc, CM_MCS_READ_EEPROM(1, 0x0100, 2), 0x19), Hex("FF FF"));
}

// ---- operation lock --------------------------------------------------------------------------

TEST(SimLock, SetLockThenUnlockWithThePassword)
{
    LSimProcessor proc;
    // SET_LOCK both sets the password and locks at once.
    ExpectAck(proc, CM_MCS_SET_LOCK(1, {'1', '2', '3', '4'}));
    EXPECT_TRUE(proc.Locked());
    EXPECT_EQ(proc.Password(), "1234");
    // Byte 5 of the lock status reply is nonzero while locked.
    EXPECT_NE(AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_LOCK_STATUS), 0x2C).at(5), 0);

    struct Submit {
        std::uint8_t kind;
        std::array<char, 4> password;
        LSimBytes reply;
        bool lockedAfter;
    };
    // The reply echoes the kind and then holds 1 only when the operation lock was lifted. Kind 1
    // with the right password leaves the lock in place.
    const Submit submits[] = {
        {0, {'9', '9', '9', '9'}, Hex("00 00"), true},
        {0, {'1', '2', '3', '5'}, Hex("00 00"), true},
        {1, {'1', '2', '3', '4'}, Hex("01 00"), true}, // not the operation lock
        {0, {'1', '2', '3', '4'}, Hex("00 01"), false},
    };
    for (const Submit& s : submits) {
        SCOPED_TRACE(std::string(s.password.begin(), s.password.end()));
        EXPECT_EQ(AskFor(proc, CM_MCS_PASS_SUBMIT(1, s.kind, s.password), 0x2D), s.reply);
        EXPECT_EQ(proc.Locked(), s.lockedAfter);
        EXPECT_EQ(AskFor(proc, CM_MCS_CMD(1, code::CM_MCS_LOCK_STATUS), 0x2C).at(5) != 0, s.lockedAfter);
    }
}

TEST(SimLock, LockedProcessorStillAnswersAndExecutes)
{
    LSimProcessor proc;
    proc.SetLock(true, "0000");
    // A locked processor still acknowledges and applies the gain, as SetLock's description says.
    ExpectAck(proc, CM_MCS_GAIN(1, 0, 10));
    EXPECT_EQ(Word(proc.Image(), 16 + 52), 10);
}

// ---- discovery ---------------------------------------------------------------------------------

TEST(SimDiscovery, AnswersOnlyTheDiscoveryDatagram)
{
    LSimProcessor proc;
    const std::string text = "Discovery: Who is out there?";
    LSimBytes datagram(text.begin(), text.end());
    datagram.push_back(0);
    // The 28 characters plus one terminating zero byte.
    ASSERT_EQ(datagram.size(), 29u);

    const std::optional<LSimBytes> answer = proc.DiscoveryAnswer(datagram.data(), datagram.size());
    ASSERT_TRUE(answer);
    EXPECT_TRUE(SimDecodeFrame(*answer));

    const LSimBytes unterminated(text.begin(), text.end());
    LSimBytes other = datagram;
    other[0] = 'd';
    // Without the terminator, or with a different first character, the datagram is not a discovery
    // request and gets no answer.
    EXPECT_FALSE(proc.DiscoveryAnswer(unterminated.data(), unterminated.size()));
    EXPECT_FALSE(proc.DiscoveryAnswer(other.data(), other.size()));
}

} // namespace
} // namespace sim
