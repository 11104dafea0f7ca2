/*
 * Checks LUnitControl, the editor's model of the processor's parameter image, through
 * RecordingHost, which records whatever the model sends. Channels 0 to 3 are inputs and 4 to 11
 * outputs. A setter stores into the image and, unless the host reports a refresh, sends one framed
 * command for the edited channel; link masks make it store into every channel of the edited
 * channel's group. Reads arrive as blocks of up to 50 data bytes behind a block index, and the
 * current image changes only when the last of 18 blocks arrives; preset slots, valid flags, list
 * names and the system block are received likewise. CopyChannel copies one channel's settings to
 * another channel on the same side without sending.
 */
#include "defaults.h"
#include "unit_control.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One SendCommand call as the host received it: the command, whether coalescing was forbidden, and
// the mode.
struct SentCommand {
    LCmd cmd;
    bool noCoalesce;
    int mode;
};

// Stands in for the main window: records every command and preset-list row.
class RecordingHost : public LUnitHost {
public:
    // While true, every setter only stores; tests set it to seed the model without recording
    // traffic.
    bool refreshing = false;
    // Copied into each command the model builds.
    std::uint8_t deviceId = 1;
    std::vector<SentCommand> sent;
    // Keyed by the zero-based list row the model asks to show, so preset 5 lands at key 4.
    std::map<int, std::string> presetNames;

    bool IsRefreshing() const override { return refreshing; }
    std::uint8_t GetDeviceId() const override { return deviceId; }
    void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) override { sent.push_back({cmd, noCoalesce, mode}); }
    void ShowPresetName(int preset, const std::string& name) override { presetNames[preset] = name; }
};

// Each int is cut to its low 8 bits, so expected payloads can be written as plain number lists.
LBytes Bytes(std::initializer_list<int> v)
{
    LBytes out;
    for (int b : v)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Serialises the model's image, so whole images compare with EXPECT_EQ and single bytes can be
// checked at their offsets.
LImageBytes ImageOf(const LUnitControl& m) { return ImageToBytes(m.Image()); }

class ModelTest : public ::testing::Test {
protected:
    // Declared before the model so it is constructed first; the model is given its address.
    RecordingHost host;
    LUnitControl model{&host};
};

// Narrows each value to its field width: 16 bits for gain and frequency index, 8 for Q index and
// type.
LPeqBand MakeBand(int gain, int freq, int q, int type)
{
    LPeqBand b;
    b.gainCode = static_cast<std::uint16_t>(gain);
    b.freqIndex = static_cast<std::uint16_t>(freq);
    b.qIndex = static_cast<std::uint8_t>(q);
    b.type = static_cast<std::uint8_t>(type);
    return b;
}

// ---- link groups -------------------------------------------------------------

// Which channels a group setter writes, for each kind of group setter: each
// writes a distinctive value and we look where it landed.
struct GroupSetter {
    const char* name;
    std::uint8_t code;
    void (*apply)(LUnitControl&, int channel);
    bool (*written)(const LUnitControl&, int channel);
};

// The PEQ setter's last argument sets the band's bypass, so its check also looks for the bypass
// that was written with the value.
const GroupSetter kGroupSetters[] = {
    {"peq", code::CM_MCS_PEQ, [](LUnitControl& m, int c) { m.SetPeqBand(c, 2, MakeBand(200, 99, 7, 1), 1); },
     [](const LUnitControl& m, int c) { return m.GetPeqBand(c, 2).gainCode == 200 && m.GetBandBypass(c, 2); }},
    {"high pass", code::CM_MCS_HIGH_PASS,
     [](LUnitControl& m, int c) {
         LCrossoverParams xo;
         xo.highPassFreq = 77;
         xo.highPassType = 9;
         m.SetHighPass(c, xo);
     },
     [](const LUnitControl& m, int c) { return m.GetCrossoverParams(c).highPassFreq == 77; }},
    {"low pass", code::CM_MCS_LOW_PASS,
     [](LUnitControl& m, int c) {
         LCrossoverParams xo;
         xo.lowPassFreq = 123;
         xo.lowPassType = 4;
         m.SetLowPass(c, xo);
     },
     [](const LUnitControl& m, int c) { return m.GetCrossoverParams(c).lowPassFreq == 123; }},
    {"gain", code::CM_MCS_GAIN, [](LUnitControl& m, int c) { m.SetGain(c, 333); },
     [](const LUnitControl& m, int c) { return m.GetGain(c) == 333; }},
    {"polarity", code::CM_MCS_POLARITY, [](LUnitControl& m, int c) { m.SetPolarity(c, 1); },
     [](const LUnitControl& m, int c) { return m.GetPolarity(c); }},
    {"mute", code::CM_MCS_MUTE, [](LUnitControl& m, int c) { m.SetMute(c, 1); },
     [](const LUnitControl& m, int c) { return m.GetMute(c); }},
    {"delay", code::CM_MCS_DELAY, [](LUnitControl& m, int c) { m.SetDelay(c, 4800); },
     [](const LUnitControl& m, int c) { return m.GetDelay(c) == 4800; }},
};

struct LinkCase {
    const char* name;
    // Bit k of a mask stands for the k-th channel of that channel's own side, so output 1 (channel
    // 4) is bit 0. Channels left out of the list keep their factory masks.
    std::vector<std::pair<int, std::uint16_t>> masks; // channel, link mask
    int edited;
    std::vector<int> expectWritten;
};

// The group is the edited channel's own mask if that holds its own bit, otherwise the mask of the
// lowest channel on the side that holds its bit, otherwise the channel alone. In "own mask with
// own bit wins", channel 6 (bit 2) holds 0xC4, so channels 6, 10 and 11 are written even though
// channel 4's 0x0F also holds bit 2. In "first holder from below", channels 0 and 1 both hold bit
// 3, and channel 0's 0x0C wins.
const LinkCase kLinkCases[] = {
    {"outputs 1 and 2 linked, edit output 2", {{4, 0x03}, {5, 0x00}}, 5, {4, 5}},
    {"outputs 1 and 2 linked, edit output 1", {{4, 0x03}, {5, 0x00}}, 4, {4, 5}},
    {"input A holds A..C, edit input A", {{0, 0x07}, {1, 0}, {2, 0}}, 0, {0, 1, 2}},
    {"input A holds A..C, edit input C", {{0, 0x07}, {1, 0}, {2, 0}}, 2, {0, 1, 2}},
    {"own mask with own bit wins", {{4, 0x0F}, {6, 0xC4}}, 6, {6, 10, 11}},
    {"first holder from below", {{0, 0x0C}, {1, 0x0E}, {3, 0x00}}, 3, {2, 3}},
    {"factory masks: the channel alone", {}, 9, {9}},
    // Nobody holds the edited channel's bit: the edited channel alone is
    // written (never a neighbour the user did not edit).
    {"no holder: output 2 alone", {{4, 0x01}, {5, 0x00}}, 5, {5}},
    {"no holder: neighbour's group ignored", {{0, 0x03}, {1, 0x03}, {2, 0x00}}, 2, {2}},
    {"first channel without its own bit", {{0, 0x02}}, 0, {0}},
    {"mask bits beyond the side are ignored", {{11, 0xFF80}}, 11, {11}},
};

// Runs every setter against every link case on a fresh model. All channels of the group change,
// yet exactly one command goes out; it names the edited channel, may be coalesced and is framed.
TEST(LinkGroups, EveryGroupSetterWritesTheGroupAndSendsOneCommand)
{
    for (const GroupSetter& setter : kGroupSetters) {
        for (const LinkCase& lc : kLinkCases) {
            SCOPED_TRACE(std::string(setter.name) + ": " + lc.name);
            RecordingHost host;
            LUnitControl model(&host);
            host.refreshing = true; // masks set up without traffic
            for (auto [ch, mask] : lc.masks)
                model.SetLinkMask(ch, mask);
            host.refreshing = false;

            setter.apply(model, lc.edited);

            // Collected in channel order, so expectWritten is listed in ascending order.
            std::vector<int> written;
            for (int c = 0; c < kChannelCount; ++c)
                if (setter.written(model, c))
                    written.push_back(c);
            EXPECT_EQ(written, lc.expectWritten);
            ASSERT_EQ(host.sent.size(), 1u);
            EXPECT_EQ(host.sent[0].cmd.GetCode(), setter.code);
            EXPECT_EQ(host.sent[0].cmd.GetData().at(0), lc.edited); // for the edited channel only
            EXPECT_FALSE(host.sent[0].noCoalesce);
            EXPECT_EQ(host.sent[0].mode, kFramed);
        }
    }
}

// Gate and compressor setters follow the same group rule. B's 0x06 holds input C's bit, so editing
// C writes B and C, and editing output 4 writes outputs 3 and 4; a channel outside the group keeps
// 0.
TEST_F(ModelTest, GroupSettersOfTheDynamicsWriteTheGroup)
{
    host.refreshing = true;
    model.SetLinkMask(1, 0x06); // inputs B and C, led by B
    model.SetLinkMask(2, 0x00);
    model.SetLinkMask(6, 0x0C); // outputs 3 and 4, led by 3
    model.SetLinkMask(7, 0x00);
    host.refreshing = false;

    LGateParams gate = model.GetGateParams(2);
    gate.threshold = 150;
    model.SetGateParams(2, gate);
    EXPECT_EQ(model.GetGateParams(1).threshold, 150);
    EXPECT_EQ(model.GetGateParams(2).threshold, 150);
    EXPECT_EQ(model.GetGateParams(0).threshold, 0);

    LCompParams comp = model.GetCompParams(7);
    comp.ratio = 15;
    model.SetCompParams(7, comp);
    EXPECT_EQ(model.GetCompParams(6).ratio, 15);
    EXPECT_EQ(model.GetCompParams(7).ratio, 15);
    EXPECT_EQ(model.GetCompParams(8).ratio, 0);

    ASSERT_EQ(host.sent.size(), 2u);
    // The payload is the edited channel, then the settings as 16-bit values with the low byte
    // first; the gate's new threshold 150 is the last pair, 150, 0.
    EXPECT_EQ(host.sent[0].cmd.GetData(), Bytes({2, 0, 0, 99, 0, 99, 0, 150, 0}));
    EXPECT_EQ(host.sent[1].cmd.GetData(), Bytes({7, 15, 0, 49, 0, 0xF3, 0x01, 220, 0}));
}

// GetLinkGroupMask uses the same rule: output 2 belongs to output 1's 0x03, while output 4, whose
// bit no channel holds, stands alone as 0x08.
TEST_F(ModelTest, LinkGroupMask)
{
    host.refreshing = true;
    model.SetLinkMask(4, 0x03);
    model.SetLinkMask(5, 0x00);
    model.SetLinkMask(7, 0x00);
    EXPECT_EQ(model.GetLinkGroupMask(5), 0x03);
    EXPECT_EQ(model.GetLinkGroupMask(4), 0x03);
    EXPECT_EQ(model.GetLinkGroupMask(7), 0x08); // nobody holds output 4
    EXPECT_EQ(model.GetLinkGroupMask(0), 0x01);
}

// ---- sending ---------------------------------------------------------------------

TEST_F(ModelTest, RefreshingSettersStoreWithoutSending)
{
    // With a refresh under way no setter sends, not even the link mask and name setters that
    // otherwise send uncoalescable commands, and each value is still stored.
    host.refreshing = true;
    LCrossoverParams xo;
    xo.highPassFreq = 10;
    xo.lowPassFreq = 290;
    model.SetPeqBand(0, 0, MakeBand(100, 10, 1, 0), 0);
    model.SetHighPass(4, xo);
    model.SetLowPass(4, xo);
    model.SetGateParams(0, LGateParams{});
    model.SetCompParams(4, LCompParams{});
    model.SetGain(1, 10);
    model.SetPolarity(1, 1);
    model.SetMute(1, 1);
    model.SetDelay(1, 10);
    model.SetMatrixMask(6, 0x0F);
    model.SetLinkMask(2, 0x04);
    model.SetChannelName(3, {'x'});
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(model.GetPeqBand(0, 0).gainCode, 100);
    EXPECT_EQ(model.GetCrossoverParams(4).highPassFreq, 10);
    EXPECT_EQ(model.GetCrossoverParams(4).lowPassFreq, 290);
    EXPECT_EQ(model.GetGain(1), 10);
    EXPECT_TRUE(model.GetPolarity(1));
    EXPECT_TRUE(model.GetMute(1));
    EXPECT_EQ(model.GetDelay(1), 10);
    EXPECT_EQ(model.GetMatrixMask(6), 0x0F);
    EXPECT_EQ(model.GetChannelName(3)[0], 'x');
}

TEST_F(ModelTest, WithoutHostNothingIsSentAndTheModelStillChanges)
{
    // A model with no host still stores every edit.
    LUnitControl offline(nullptr);
    offline.SetGain(4, 300);
    EXPECT_EQ(offline.GetGain(4), 300);
}

TEST_F(ModelTest, PolarityAndMuteFlags)
{
    // Polarity keeps the given 5 in the image, but its command carries 1. Mute sets the channel's
    // bit in its side's mute byte (input C is bit 2, 0x04), and its command carries the 5 as
    // given.
    model.SetPolarity(2, 5);
    model.SetMute(2, 5);
    EXPECT_EQ(model.Image().inputs[2].polarity, 5);
    EXPECT_EQ(model.Image().inputMute, 0x04);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[0].cmd.GetData(), Bytes({2, 1}));
    EXPECT_EQ(host.sent[1].cmd.GetData(), Bytes({2, 5}));

    // Channel 9 is output 6, which is bit 5 of the output mute byte.
    model.SetMute(9, 1);
    EXPECT_EQ(model.Image().outputMute, 0x20);
    model.SetMute(2, 0);
    EXPECT_EQ(model.Image().inputMute, 0);
}

TEST_F(ModelTest, LinkMaskAndNameWriteOneChannelAndForbidCoalescing)
{
    // The model keeps all 16 bits, but the command carries only the low byte, so 0x0103 is sent as
    // 0x03.
    model.SetLinkMask(5, 0x0103);
    EXPECT_EQ(model.GetLinkMask(5), 0x0103);
    const LUnitControl::ChannelName name = {'S', 'u', 'b', 0, 0, 0, 0, 0};
    model.SetChannelName(6, name);
    EXPECT_EQ(model.GetChannelName(6), name);
    EXPECT_EQ(model.GetChannelName(4)[0], 'O'); // a linked neighbour keeps its name

    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[0].cmd.GetCode(), code::CM_MCS_LINK);
    EXPECT_EQ(host.sent[0].cmd.GetData(), Bytes({5, 0x03}));
    EXPECT_TRUE(host.sent[0].noCoalesce);
    EXPECT_EQ(host.sent[1].cmd.GetCode(), code::CM_MCS_CHANNEL_NAME);
    EXPECT_EQ(host.sent[1].cmd.GetData(), Bytes({6, 'S', 'u', 'b', 0, 0, 0, 0, 0}));
    EXPECT_TRUE(host.sent[1].noCoalesce);
}

// Routing is set per output and ignores link groups: output 2, linked with output 1, keeps its
// factory mask 0x02. The command carries only the low byte 0x0F of 0x010F.
TEST_F(ModelTest, MatrixWritesTheOutputOnlyAndSendsTheLowByte)
{
    host.refreshing = true;
    model.SetLinkMask(4, 0x03);
    host.refreshing = false;
    model.SetMatrixMask(4, 0x010F);
    EXPECT_EQ(model.GetMatrixMask(4), 0x010F);
    EXPECT_EQ(model.GetMatrixMask(5), 0x02);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].cmd.GetData(), Bytes({4, 0x0F}));
    EXPECT_FALSE(host.sent[0].noCoalesce);
}

TEST_F(ModelTest, CommandsCarryTheHostsDeviceId)
{
    host.deviceId = 42;
    model.SetGain(0, 280);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].cmd.GetDeviceId(), 42);
}

TEST_F(ModelTest, PeqCommandCarriesTheGivenValueAndClearsBypass)
{
    // The last argument sets the band's bypass flag either way. The payload is channel, band, gain
    // and frequency index low byte first, Q index, type and bypass, so 0x0102 is sent as 0x02,
    // 0x01.
    model.SetPeqBand(10, 6, MakeBand(0x0102, 0x012C, 100, 6), 1);
    EXPECT_TRUE(model.GetBandBypass(10, 6));
    model.SetPeqBand(10, 6, MakeBand(0x0102, 0x012C, 100, 6), 0);
    EXPECT_FALSE(model.GetBandBypass(10, 6));
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[0].cmd.GetData(), Bytes({10, 6, 0x02, 0x01, 0x2C, 0x01, 100, 6, 1}));
}

TEST_F(ModelTest, CrossoverSettersWriteOnlyTheirHalf)
{
    // Each crossover setter takes a whole LCrossoverParams but stores and sends only its own half.
    // The other half keeps its factory values: input A's low-pass frequency 300 and output 8's
    // high-pass frequency 0. The payload is channel, frequency low byte first, then type.
    LCrossoverParams xo;
    xo.highPassFreq = 50;
    xo.highPassType = 8;
    xo.lowPassFreq = 60;
    xo.lowPassType = 9;
    model.SetHighPass(0, xo);
    EXPECT_EQ(model.GetCrossoverParams(0).highPassFreq, 50);
    EXPECT_EQ(model.GetCrossoverParams(0).highPassType, 8);
    EXPECT_EQ(model.GetCrossoverParams(0).lowPassFreq, 300);
    EXPECT_EQ(model.GetCrossoverParams(0).lowPassType, 0);
    model.SetLowPass(11, xo);
    EXPECT_EQ(model.GetCrossoverParams(11).highPassFreq, 0);
    EXPECT_EQ(model.GetCrossoverParams(11).lowPassFreq, 60);
    EXPECT_EQ(model.GetCrossoverParams(11).lowPassType, 9);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[0].cmd.GetData(), Bytes({0, 50, 0, 8}));
    EXPECT_EQ(host.sent[1].cmd.GetData(), Bytes({11, 60, 0, 9}));
}

TEST_F(ModelTest, CrossoverReadsAlikeFromBothRecordKinds)
{
    // Inputs are 60-byte records starting at image byte 16, with the crossover at offset 46.
    // Outputs are 74-byte records starting at byte 256, with the crossover at offset 10. The
    // getter must still give the same struct for both.
    host.refreshing = true;
    LCrossoverParams xo;
    xo.highPassFreq = 0x0102;
    xo.highPassType = 3;
    xo.lowPassFreq = 0x0201;
    xo.lowPassType = 7;
    for (int c : {1, 8}) {
        model.SetHighPass(c, xo);
        model.SetLowPass(c, xo);
    }
    const LImageBytes b = ImageOf(model);
    // Input B's crossover lies after its bands, output 5's before them.
    EXPECT_EQ(b[16 + 60 + 46], 0x02);
    // In both record kinds the low-pass type lies five bytes after the high-pass frequency's low
    // byte.
    EXPECT_EQ(b[16 + 60 + 51], 7);
    EXPECT_EQ(b[256 + 74 * 4 + 10], 0x02);
    EXPECT_EQ(b[256 + 74 * 4 + 15], 7);
    const LCrossoverParams in = model.GetCrossoverParams(1);
    const LCrossoverParams out = model.GetCrossoverParams(8);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

TEST_F(ModelTest, DefaultBandsComeFromTheFactoryTable)
{
    // The default comes from the factory table, not from the current band: band 0 of output 1 was
    // just changed, yet its default still reports frequency index 31. Inputs and outputs have
    // their own defaults.
    model.SetPeqBand(4, 0, MakeBand(1, 2, 3, 4), 0);
    EXPECT_EQ(model.GetDefaultPeqBand(4, 0).freqIndex, 31);
    EXPECT_EQ(model.GetDefaultPeqBand(4, 6).freqIndex, 270);
    EXPECT_EQ(model.GetDefaultPeqBand(3, 4).freqIndex, 255);
    EXPECT_EQ(model.GetDefaultPeqBand(4, 0).qIndex, 25);
}

TEST_F(ModelTest, StoreOnlySetters)
{
    // There is one EQ bypass mask per side, with a bit per channel: here it is set through input C
    // and read through input A, and set through output 4 and read through output 8.
    model.SetEqBypassMask(2, 0x0005);
    model.SetEqBypassMask(7, 0x0080);
    model.SetWorkMode(3);
    model.SetSineFreq(30);
    model.SetBandBypass(0, 4, 1);
    EXPECT_EQ(model.GetEqBypassMask(0), 0x0005);
    EXPECT_EQ(model.GetEqBypassMask(11), 0x0080);
    EXPECT_EQ(model.GetWorkMode(), 3);
    EXPECT_EQ(model.GetSineFreq(), 30);
    EXPECT_TRUE(model.GetBandBypass(0, 4));
    // None of these setters sends, even though no refresh is under way.
    EXPECT_TRUE(host.sent.empty());

    const std::vector<std::uint8_t> name = {'S', 'h', 'o', 'w', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '1', 'x'};
    // The name takes the first 14 bytes, so the fifteenth, 'x', is dropped; 13 bytes are refused
    // and the stored name stays.
    EXPECT_TRUE(model.SetPresetName(name));
    EXPECT_EQ(std::string(model.GetPresetName().data(), 14), "Show         1");
    EXPECT_FALSE(model.SetPresetName(std::span(name).first(13)));
    EXPECT_EQ(std::string(model.GetPresetName().data(), 14), "Show         1");

    // LoadDefaults restores the whole factory image.
    model.LoadDefaults();
    EXPECT_EQ(ImageOf(model), ImageToBytes(FactoryImage()));
}

TEST_F(ModelTest, ChannelIndexesOutsideTheirRangeAreRefused)
{
    // An index outside the range a setter or getter serves throws std::out_of_range before
    // anything is stored or sent. Gates serve inputs only, compressors and routing outputs only,
    // and the valid flags presets 0 to 29.
    EXPECT_THROW(model.SetGain(12, 1), std::out_of_range);
    EXPECT_THROW(model.SetGain(-1, 1), std::out_of_range);
    EXPECT_THROW(model.GetGateParams(4), std::out_of_range);
    EXPECT_THROW(model.SetCompParams(3, LCompParams{}), std::out_of_range);
    EXPECT_THROW(model.SetPeqBand(0, 5, LPeqBand{}, 0), std::out_of_range); // inputs have five bands
    EXPECT_THROW(model.GetMatrixMask(0), std::out_of_range);
    EXPECT_THROW(model.IsPresetValid(30), std::out_of_range);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(ImageOf(model), ImageToBytes(FactoryImage()));
}

// ---- receiving ---------------------------------------------------------------------

LBytes Block(int index, int count, int seed)
{
    // The block index, then count data bytes. Data byte k of block b is b * 50 + k + seed cut to 8
    // bits, so image byte i receives i + seed.
    LBytes out = {static_cast<std::uint8_t>(index)};
    for (int k = 0; k < count; ++k)
        out.push_back(static_cast<std::uint8_t>(index * 50 + k + seed));
    return out;
}

// The 17 full blocks and the 36-byte last block make up the image. Until block 17 arrives the
// model's image is untouched; afterwards every byte from 2 on is its index plus 1.
TEST_F(ModelTest, CurrentImageIsCopiedOnlyWhenTheLastBlockArrives)
{
    const LImageBytes before = ImageOf(model);
    for (int b = 0; b < 17; ++b)
        ASSERT_TRUE(model.ReceiveCurrentBlock(Block(b, 50, 1)));
    EXPECT_EQ(ImageOf(model), before);

    ASSERT_TRUE(model.ReceiveCurrentBlock(Block(17, 36, 1)));
    const LImageBytes after = ImageOf(model);
    EXPECT_EQ(after[0], before[0]); // stored flag and reserved byte keep their values
    EXPECT_EQ(after[1], before[1]);
    for (std::size_t i = 2; i < kImageSize; ++i)
        ASSERT_EQ(after[i], static_cast<std::uint8_t>(i + 1)) << "image byte " << i;
    EXPECT_TRUE(host.sent.empty());
}

// A read of the current image against a processor that takes each edit the
// moment it is sent: the model ends with the processor's value of input A's
// gain (image byte 68, in block 1), whenever the edits went out.
struct ReadEditCase {
    const char* name;
    bool begun;                    // BeginImageRead came first (the editor's reads)
    int localGain;                 // set in the model only, before the read (-1: none)
    std::vector<std::pair<int, int>> edits; // {before block, gain}: sent while the read runs
};

// Lets gtest print each case by its name instead of its bytes.
void PrintTo(const ReadEditCase& c, std::ostream* out) { *out << c.name; }

class ImageReadEditTest : public ::testing::TestWithParam<ReadEditCase> {};

TEST_P(ImageReadEditTest, TheModelEndsWithTheProcessorsValue)
{
    const ReadEditCase& c = GetParam();
    RecordingHost host;
    LUnitControl model(&host);
    LUnitControl processor(nullptr);
    // Input A's gain lies in block 1, so edits made before block 0 go out ahead of its block, and
    // edits made before block 5 go out after it.
    const int blockOfGain = int(offsetof(LParamImage, inputs) + offsetof(LInputParams, gain)) / kBlockDataSize;
    ASSERT_EQ(blockOfGain, 1);
    if (c.localGain >= 0) {
        host.refreshing = true; // nothing goes out
        model.SetGain(0, std::uint16_t(c.localGain));
        host.refreshing = false;
    }
    if (c.begun)
        model.BeginImageRead();
    for (int b = 0; b < kBlockCount; ++b) {
        for (const auto& [before, gain] : c.edits) {
            if (before != b)
                continue;
            // Each edit is applied to the model, as the editor would, and to the processor, which
            // takes it at once.
            model.SetGain(0, std::uint16_t(gain));
            processor.SetGain(0, std::uint16_t(gain));
        }
        // Taken after this block's edits, so each block carries the processor's values at the
        // moment it is sent.
        const LImageBytes theirs = ImageOf(processor);
        LBytes block{std::uint8_t(b)};
        // The last block stops at the image's end, 36 bytes in.
        for (int i = 0; i < kBlockDataSize && b * kBlockDataSize + i < int(kImageSize); ++i)
            block.push_back(theirs[std::size_t(b * kBlockDataSize + i)]);
        ASSERT_TRUE(model.ReceiveCurrentBlock(block));
    }
    // Edits sent after their block arrived survive the read, and a value stored only in the model
    // (LocalChangeBeforeTheRead) gives way to the processor's value.
    EXPECT_EQ(model.GetGain(0), processor.GetGain(0));
    EXPECT_EQ(ImageOf(model), ImageOf(processor));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ImageReadEditTest,
    ::testing::Values(ReadEditCase{"NoEdit", true, -1, {}},
                      ReadEditCase{"EditBeforeItsBlock", true, -1, {{0, 300}}},
                      ReadEditCase{"EditAfterItsBlock", true, -1, {{5, 300}}},
                      ReadEditCase{"EditUndoneAfterItsBlock", true, -1, {{0, 300}, {5, int(LUnitControl(nullptr).GetGain(0))}}},
                      ReadEditCase{"TwoEditsAfterItsBlock", true, -1, {{3, 300}, {9, 310}}},
                      ReadEditCase{"LocalChangeBeforeTheRead", true, 250, {}},
                      ReadEditCase{"ReadNotBegunTakesTheBlocksWhole", false, 250, {}}),
    [](const ::testing::TestParamInfo<ReadEditCase>& info) { return std::string(info.param.name); });

TEST_F(ModelTest, BlocksMayArriveInAnyOrder)
{
    // Blocks 16 down to 0, then the last. With seed 0, image byte 500, which is data byte 0 of
    // block 10, holds 500 cut to 8 bits.
    for (int b = 16; b >= 0; --b)
        ASSERT_TRUE(model.ReceiveCurrentBlock(Block(b, 50, 0)));
    ASSERT_TRUE(model.ReceiveCurrentBlock(Block(17, 36, 0)));
    EXPECT_EQ(ImageOf(model)[500], static_cast<std::uint8_t>(500));
}

TEST_F(ModelTest, BlocksThatDoNotFitAreRefusedWhole)
{
    // A whole read comes first, so there is a known image to compare with after the refused
    // blocks.
    for (int b = 0; b < 18; ++b)
        ASSERT_TRUE(model.ReceiveCurrentBlock(Block(b, 50, 0)));
    const LImageBytes good = ImageOf(model);

    const LBytes refused[] = {
        {},                   // no block index
        Block(18, 50, 9),     // block index past the image
        Block(255, 1, 9),
        Block(3, 51, 9),      // more than 50 data bytes
    };
    for (const LBytes& payload : refused) {
        EXPECT_FALSE(model.ReceiveCurrentBlock(payload));
        // The preset receiver checks each block the same way, here for preset 1.
        EXPECT_FALSE(model.ReceivePresetBlock(1, payload));
    }
    // Nothing leaked into the receive area: completing the read again gives
    // the same image.
    ASSERT_TRUE(model.ReceiveCurrentBlock(Block(17, 36, 0)));
    EXPECT_EQ(ImageOf(model), good);
}

TEST_F(ModelTest, PresetBlocksFillTheirSlot)
{
    // A preset slot holds the preset number followed by the image. All bytes of the 18 blocks go
    // into slot 7, bytes 0 and 1 included, and the current image stays the factory one.
    for (int b = 0; b < 18; ++b)
        ASSERT_TRUE(model.ReceivePresetBlock(7, Block(b, b == 17 ? 36 : 50, 3)));
    const LUnitControl::PresetSlot& slot = model.GetPresetSlot(7);
    EXPECT_EQ(slot[0], 7);
    for (std::size_t i = 0; i < kImageSize; ++i)
        ASSERT_EQ(slot[1 + i], static_cast<std::uint8_t>(i + 3)) << i;
    EXPECT_EQ(model.GetPresetSlot(6)[0], 0); // other slots start zeroed
    EXPECT_EQ(ImageOf(model), ImageToBytes(FactoryImage()));

    // Preset numbers run from 1 to 30, so 0 and 31 are refused.
    EXPECT_FALSE(model.ReceivePresetBlock(0, Block(17, 36, 0)));
    EXPECT_FALSE(model.ReceivePresetBlock(31, Block(17, 36, 0)));
}

TEST_F(ModelTest, PresetValidFlags)
{
    for (int i = 0; i < kPresetCount; ++i)
        EXPECT_FALSE(model.IsPresetValid(i)); // nothing stored before a read

    // One byte per preset, and only 0xFF marks a stored preset, so the 0xFE at preset 2 does not
    // count.
    LBytes flags(30, 0x00);
    flags[0] = 0xFF;
    flags[2] = 0xFE;
    flags[29] = 0xFF;
    ASSERT_TRUE(model.SetPresetValidFlags(flags));
    EXPECT_TRUE(model.IsPresetValid(0));
    EXPECT_FALSE(model.IsPresetValid(1));
    EXPECT_FALSE(model.IsPresetValid(2));
    EXPECT_TRUE(model.IsPresetValid(29));

    // A short list is refused whole: no flag changes.
    EXPECT_FALSE(model.SetPresetValidFlags(LBytes(29, 0xFF)));
    EXPECT_FALSE(model.IsPresetValid(1));

    // SetPresetValid marks a single preset, here one that the flag list left unmarked.
    model.SetPresetValid(1);
    EXPECT_TRUE(model.IsPresetValid(1));
}

TEST_F(ModelTest, PresetListNames)
{
    // Each of the 30 rows is reset to the same placeholder name.
    model.ClearPresetNames();
    ASSERT_EQ(host.presetNames.size(), 30u);
    EXPECT_EQ(host.presetNames[0], "Default Preset");
    EXPECT_EQ(host.presetNames[29], "Default Preset");

    // The preset byte, then 14 name bytes; the zero bytes show as blanks.
    const LBytes reply = {4, 'R', 'o', 'c', 'k', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The row comes from the argument (preset 5 goes to row 4), not from the reply's first byte.
    ASSERT_TRUE(model.SetPresetListName(5, reply));
    EXPECT_EQ(host.presetNames[4], "Rock          ");

    host.presetNames.clear();
    // Preset numbers 0 and 31 and a reply shorter than 15 bytes are refused before anything is
    // shown.
    EXPECT_FALSE(model.SetPresetListName(31, reply));
    EXPECT_FALSE(model.SetPresetListName(0, reply));
    EXPECT_FALSE(model.SetPresetListName(3, std::span(reply).first(14)));
    EXPECT_TRUE(host.presetNames.empty());
}

TEST_F(ModelTest, SystemBlock)
{
    // The system block starts zeroed and takes exactly 19 bytes; a longer or shorter one is
    // refused and the stored block stays.
    for (std::uint8_t b : model.SystemBlock())
        EXPECT_EQ(b, 0);
    LBytes block(19);
    for (int i = 0; i < 19; ++i)
        block[i] = static_cast<std::uint8_t>(i + 100);
    ASSERT_TRUE(model.SetSystemBlock(block));
    EXPECT_EQ(model.SystemBlock()[18], 118);

    EXPECT_FALSE(model.SetSystemBlock(LBytes(20, 1)));
    EXPECT_FALSE(model.SetSystemBlock(LBytes(18, 1)));
    EXPECT_EQ(model.SystemBlock()[0], 100);
}

// ---- channel copy ----------------------------------------------------------------

TEST_F(ModelTest, CopyOutputKeepsNameRoutingAndLink)
{
    // Output 1 is given settings that differ from output 3's, and output 3 gets its own link mask,
    // all without sending.
    host.refreshing = true;
    model.SetPeqBand(4, 3, MakeBand(1, 2, 3, 4), 1);
    model.SetGain(4, 111);
    model.SetDelay(4, 2222);
    model.SetPolarity(4, 1);
    model.SetMute(4, 1);
    model.SetEqBypassMask(4, 0x01);
    LCompParams comp = model.GetCompParams(4);
    comp.knee = 9;
    model.SetCompParams(4, comp);
    LCrossoverParams xo;
    xo.highPassFreq = 44;
    model.SetHighPass(4, xo);
    model.SetLinkMask(6, 0x0C);
    host.refreshing = false;

    ASSERT_TRUE(model.CopyChannel(4, 6));
    EXPECT_EQ(model.GetPeqBand(6, 3).gainCode, 1);
    EXPECT_TRUE(model.GetBandBypass(6, 3));
    EXPECT_EQ(model.GetGain(6), 111);
    EXPECT_EQ(model.GetDelay(6), 2222);
    EXPECT_TRUE(model.GetPolarity(6));
    EXPECT_TRUE(model.GetMute(6));
    // The EQ bypass mask is shared by the side, so copying output 1's bit to output 3 sets bit 2
    // beside bit 0, giving 0x05.
    EXPECT_EQ(model.GetEqBypassMask(6), 0x05);
    EXPECT_EQ(model.GetCompParams(6).knee, 9);
    EXPECT_EQ(model.GetCrossoverParams(6).highPassFreq, 44);
    // Name, routing and link mask of the destination stay.
    EXPECT_EQ(std::string(model.GetChannelName(6).data(), 4), "Out3");
    EXPECT_EQ(model.GetMatrixMask(6), 0x04);
    EXPECT_EQ(model.GetLinkMask(6), 0x0C);
    // The copy is local: nothing sent, neighbours untouched.
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(model.GetGain(7), 280);
    EXPECT_FALSE(model.GetMute(7));
}

// Copying also clears what the source lacks: input A is unmuted and has no bypass, so input D
// loses its mute, its band bypass and its EQ bypass bit. A's gate hold is taken, while D's name
// and its own-bit link mask stay.
TEST_F(ModelTest, CopyInputClearsBitsTheSourceLacks)
{
    host.refreshing = true;
    model.SetMute(3, 1);
    model.SetBandBypass(3, 1, 1);
    model.SetEqBypassMask(3, 0x08);
    LGateParams gate = model.GetGateParams(0);
    gate.hold = 500;
    model.SetGateParams(0, gate);
    host.refreshing = false;

    ASSERT_TRUE(model.CopyChannel(0, 3));
    EXPECT_FALSE(model.GetMute(3));
    EXPECT_FALSE(model.GetBandBypass(3, 1));
    EXPECT_EQ(model.GetEqBypassMask(3), 0);
    EXPECT_EQ(model.GetGateParams(3).hold, 500);
    EXPECT_EQ(std::string(model.GetChannelName(3).data(), 3), "InD");
    EXPECT_EQ(model.GetLinkMask(3), 0x08);
}

// A copy between an input and an output is refused and leaves the image at its factory state.
TEST_F(ModelTest, CopyAcrossSidesIsRefused)
{
    EXPECT_FALSE(model.CopyChannel(0, 4));
    EXPECT_FALSE(model.CopyChannel(11, 3));
    EXPECT_EQ(ImageOf(model), ImageToBytes(FactoryImage()));
}

} // namespace
