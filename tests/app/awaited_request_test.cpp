// Exchanges that wait on one reply after another, fed reply by reply: a
// request whose answer the transport never brings (it took a stray reply of
// another kind for it) is asked again once the link stands idle, and an
// upload that reads a preset other than the one it selected (the selection
// was never taken) selects it again, and one that runs while the current
// image is read keeps its blocks apart from the image's.
#include "app_test_util.h"
#include "application.h"
#include "constants.h"
#include "forms.h"
#include "image.h"
#include "main_window.h"
#include "sim_frame.h"
#include "window_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "recording_main.h"

namespace {

class FedMain : public apptest::RecordingMain {
public:
    using RecordingMain::RecordingMain;
    void Reply(std::uint8_t replyCode, const LBytes& data = {})
    {
        OnDeviceFrame(sim::SimReply(GetDeviceId(), replyCode, data), 0);
    }
    // The transport's state as the chain watch sees it.
    bool LinkIdle() const override { return idle; }
    void WatchTick() { tmChainWatch->OnTimer(tmChainWatch); }
    bool idle = true;
};

LBytes BlockReply(int block, std::uint8_t fill = 0)
{
    LBytes data(1 + kBlockDataSize, fill);
    data[0] = static_cast<std::uint8_t>(block);
    return data;
}

using Name = LUnitControl::PresetName;

Name NameOf(const char* text)
{
    Name name;
    name.fill(' ');
    std::memcpy(name.data(), text, std::min(std::strlen(text), name.size()));
    return name;
}

std::array<std::uint8_t, kPresetNameSize> Bytes(const Name& name)
{
    std::array<std::uint8_t, kPresetNameSize> out{};
    std::transform(name.begin(), name.end(), out.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
    return out;
}

// The first block of a preset whose image carries this name.
LBytes FirstBlockNamed(const Name& name, std::uint8_t fill)
{
    LBytes data = BlockReply(0, fill);
    std::memcpy(data.data() + 1 + offsetof(LParamImage, presetName), name.data(), name.size());
    return data;
}

class AwaitedRequestBase : public apptest::RecordingMainTestOf<FedMain> {
protected:
    void SetUp() override
    {
        // The exchanges here show no progress window or connect dialog (one
        // left by another test would run its modal loop).
        savedProcess_ = fmProcess;
        savedNetwork_ = fmNetwork;
        fmProcess = nullptr;
        fmNetwork = nullptr;
        RecordingMainTestOf::SetUp();
        window->connected = true;
        window->askForUploadFile = false;
    }
    void TearDown() override
    {
        RecordingMainTestOf::TearDown();
        fmProcess = savedProcess_;
        fmNetwork = savedNetwork_;
    }
    TfmProcess* savedProcess_ = nullptr;
    TfmNetwork* savedNetwork_ = nullptr;
    // Runs the watch's ticks and returns what they sent.
    std::vector<apptest::Frame> Ticks(int n)
    {
        Sent();
        for (int i = 0; i < n; ++i)
            window->WatchTick();
        return Sent();
    }
    apptest::Frame LastSent() const
    {
        const LCmd& last = window->sent.back();
        return {last.GetCode(), last.GetData()};
    }
    void KnowPresetName(int preset, const Name& name)
    {
        LBytes payload{static_cast<std::uint8_t>(preset - 1)};
        payload.insert(payload.end(), name.begin(), name.end());
        ASSERT_TRUE(model->SetPresetListName(preset, payload));
    }
    // Starts an upload of the presets given (the others empty) and answers
    // until the first preset's block 0 is asked for.
    void UploadUpToFirstBlock(std::initializer_list<int> presets)
    {
        LBytes flags(kPresetCount, 0);
        for (int p : presets)
            flags[std::size_t(p - 1)] = 0xFF;
        ASSERT_TRUE(model->SetPresetValidFlags(flags));
        ASSERT_TRUE(window->StartUpload());
        window->Reply(code::CM_MCS_READ_EEPROM, LBytes(kSystemBlockSize, 7));
        window->Reply(code::CM_MCS_ACK);
        ASSERT_EQ(LastSent(), (apptest::Frame{code::CM_MCS_READ_PRESET_BLOCK, {0}}));
    }
    int Count(std::uint8_t c, const LBytes& data) const
    {
        int n = 0;
        for (const LCmd& cmd : window->sent)
            n += cmd.GetCode() == c && cmd.GetData() == data ? 1 : 0;
        return n;
    }
};

// ---- The chain watch ------------------------------------------------------------------------

struct WatchCase {
    const char* name;
    std::function<void(FedMain&, LUnitControl&)> start; // leaves the awaited request as the last frame sent
    std::uint8_t strayCode;                              // a reply of another kind, which moves nothing
    std::uint8_t replyCode;                              // the awaited reply
    LBytes reply;
};

void PrintTo(const WatchCase& c, std::ostream* out) { *out << c.name; }

std::vector<WatchCase> WatchCases()
{
    auto withPresetOne = [](LUnitControl& m) {
        LBytes flags(kPresetCount, 0);
        flags[0] = 0xFF;
        m.SetPresetValidFlags(flags);
    };
    LBytes nameReply{0};
    nameReply.resize(1 + kPresetNameSize, 'A');
    return {
        {"a block of the image",
         [](FedMain& w, LUnitControl&) {
             w.jobStep = JOB_RECALL;
             w.Reply(code::CM_MCS_ACK);
         },
         code::CM_MCS_ACK, code::CM_MCS_CURRENT_BLOCK, BlockReply(0)},
        {"the lock status after the identify reply",
         [](FedMain& w, LUnitControl&) {
             w.connecting = true;
             w.Reply(code::CM_MCS_CONNECT);
             LBytes identify(kProductWordVersion.begin(), kProductWordVersion.end());
             w.Reply(code::CM_MCS_IDENTIFY, identify);
         },
         code::CM_MCS_ACK, code::CM_MCS_LOCK_STATUS, LBytes(6, 0)},
        {"a name of the preset list", [](FedMain& w, LUnitControl&) { w.Reply(code::CM_MCS_GET_CURRENT_PRESET, {1}); },
         code::CM_MCS_ACK, code::CM_MCS_READ_PRESET_NAME, nameReply},
        {"the preset list after a resynchronising command",
         [](FedMain& w, LUnitControl&) {
             w.StartResync(CM_MCS_CMD(w.GetDeviceId(), code::CM_MCS_KEEP_ALIVE));
             w.Reply(code::CM_MCS_ACK);
         },
         code::CM_MCS_ACK, code::CM_MCS_GET_PRESET_LIST, LBytes(kPresetCount, 0)},
        {"the system block of an upload",
         [=](FedMain& w, LUnitControl& m) {
             withPresetOne(m);
             w.StartUpload();
         },
         code::CM_MCS_ACK, code::CM_MCS_READ_EEPROM, LBytes(kSystemBlockSize, 0)},
        {"the selection of a preset",
         [=](FedMain& w, LUnitControl& m) {
             withPresetOne(m);
             w.StartUpload();
             w.Reply(code::CM_MCS_READ_EEPROM, LBytes(kSystemBlockSize, 0));
         },
         code::CM_MCS_CURRENT_BLOCK, code::CM_MCS_ACK, {}},
        {"a block of a preset",
         [=](FedMain& w, LUnitControl& m) {
             withPresetOne(m);
             w.StartUpload();
             w.Reply(code::CM_MCS_READ_EEPROM, LBytes(kSystemBlockSize, 0));
             w.Reply(code::CM_MCS_ACK);
         },
         code::CM_MCS_ACK, code::CM_MCS_READ_PRESET_BLOCK, BlockReply(0)},
        {"the name of a preset being stored", [](FedMain& w, LUnitControl&) { w.StorePreset(0, Bytes(NameOf("Stage"))); },
         code::CM_MCS_CURRENT_BLOCK, code::CM_MCS_ACK, {}},
        {"the preset list after the unlock", [](FedMain& w, LUnitControl&) { w.RequestPresetList(); },
         code::CM_MCS_ACK, code::CM_MCS_GET_PRESET_LIST, LBytes(kPresetCount, 0)},
    };
}

class ChainWatchTest : public AwaitedRequestBase, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(ChainWatchTest, AsksAgainOnlyWhenTheLinkStandsIdleWithoutTheReply)
{
    const WatchCase& c = GetParam();
    c.start(*window, *model);
    ASSERT_FALSE(window->sent.empty());
    const apptest::Frame awaited = LastSent();

    // While the request is on the wire (or queued) the transport resends it
    // itself: the watch leaves it alone.
    window->idle = false;
    EXPECT_TRUE(Ticks(5).empty());

    // A stray reply of another kind answered it and its own reply was lost:
    // the link is idle. A late reply of its own gets a second (three ticks);
    // then the request goes out again, once per second.
    window->Reply(c.strayCode, c.strayCode == code::CM_MCS_CURRENT_BLOCK ? BlockReply(9) : LBytes{});
    window->idle = true;
    EXPECT_TRUE(Ticks(2).empty());
    EXPECT_EQ(Ticks(1), std::vector<apptest::Frame>{awaited});
    EXPECT_EQ(Ticks(3), std::vector<apptest::Frame>{awaited});

    // Its reply arrives: the exchange moves on and the old request is not
    // asked for again (at most the next one is).
    window->Reply(c.replyCode, c.reply);
    const std::vector<apptest::Frame> next = window->sent.empty() ? std::vector<apptest::Frame>{}
                                                                  : std::vector<apptest::Frame>{LastSent()};
    const std::vector<apptest::Frame> again = Ticks(3);
    EXPECT_EQ(again, next);
    for (const apptest::Frame& f : again)
        EXPECT_NE(f, awaited);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, ChainWatchTest, ::testing::ValuesIn(WatchCases()),
                         apptest::CaseName());

// A reply of the awaited kind for another block or name (a repeat, a late
// one): nothing goes out at once, since the request's own reply is still on
// its way and every asking would be answered twice more by a link that
// repeats replies; if the transport took the repeat for the answer and the
// real one went astray, the watch asks again.
struct RepeatCase {
    const char* name;
    std::size_t watchCase; // the exchange, from WatchCases()
    LBytes repeat;         // a reply of the awaited kind, for another index
};

void PrintTo(const RepeatCase& c, std::ostream* out) { *out << c.name; }

std::vector<RepeatCase> RepeatCases()
{
    LBytes otherName{7};
    otherName.resize(1 + kPresetNameSize, 'B');
    return {
        {"a block of the image", 0, BlockReply(5)},
        {"a name of the preset list", 2, otherName},
        {"a block of a preset", 6, BlockReply(5)},
    };
}

class RepeatedReplyTest : public AwaitedRequestBase, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatedReplyTest, LeavesTheRequestAwaitedForTheWatch)
{
    const WatchCase c = WatchCases().at(GetParam().watchCase);
    c.start(*window, *model);
    ASSERT_FALSE(window->sent.empty());
    const apptest::Frame awaited = LastSent();
    Sent();

    window->idle = false;
    window->Reply(c.replyCode, GetParam().repeat);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Ticks(5).empty());

    window->idle = true;
    EXPECT_TRUE(Ticks(2).empty());
    EXPECT_EQ(Ticks(1), std::vector<apptest::Frame>{awaited});

    // Its own reply moves the exchange on.
    window->Reply(c.replyCode, c.reply);
    const std::vector<apptest::Frame> next = Sent();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next[0], awaited);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, RepeatedReplyTest, ::testing::ValuesIn(RepeatCases()),
                         apptest::CaseName());

// Exchanges run to their end, reply by reply: once they have ended the
// watch asks for nothing (the last request's reply code matched).
struct EndCase {
    const char* name;
    std::function<void(FedMain&, LUnitControl&)> run;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

std::vector<EndCase> EndCases()
{
    return {
        {"a recall and its read of the image",
         [](FedMain& w, LUnitControl&) {
             w.RecallPreset(0);
             w.Reply(code::CM_MCS_ACK);
             for (int b = 0; b < kBlockCount; ++b)
                 w.Reply(code::CM_MCS_CURRENT_BLOCK, BlockReply(b));
         }},
        {"a store",
         [](FedMain& w, LUnitControl&) {
             w.StorePreset(0, Bytes(NameOf("Stage")));
             w.Reply(code::CM_MCS_ACK); // the name
             w.Reply(code::CM_MCS_ACK); // the store
         }},
        {"an upload of one preset",
         [](FedMain& w, LUnitControl& m) {
             LBytes flags(kPresetCount, 0);
             flags[4] = 0xFF;
             m.SetPresetValidFlags(flags);
             w.StartUpload();
             w.Reply(code::CM_MCS_READ_EEPROM, LBytes(kSystemBlockSize, 0));
             w.Reply(code::CM_MCS_ACK);
             for (int b = 0; b < kBlockCount; ++b)
                 w.Reply(code::CM_MCS_READ_PRESET_BLOCK, BlockReply(b));
         }},
        {"a resynchronisation",
         [](FedMain& w, LUnitControl&) {
             w.StartResync(CM_MCS_CMD(w.GetDeviceId(), code::CM_MCS_KEEP_ALIVE));
             w.Reply(code::CM_MCS_ACK);
             w.Reply(code::CM_MCS_GET_PRESET_LIST, LBytes(kPresetCount, 0));
             w.Reply(code::CM_MCS_GET_CURRENT_PRESET, {0});
             for (int i = 0; i < kPresetCount; ++i) {
                 LBytes name{static_cast<std::uint8_t>(i)};
                 name.resize(1 + kPresetNameSize, ' ');
                 w.Reply(code::CM_MCS_READ_PRESET_NAME, name);
             }
             for (int b = 0; b < kBlockCount; ++b)
                 w.Reply(code::CM_MCS_CURRENT_BLOCK, BlockReply(b));
         }},
    };
}

class ChainWatchEndTest : public AwaitedRequestBase, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ChainWatchEndTest, NothingIsAskedAgainOnceAnExchangeHasEnded)
{
    GetParam().run(*window, *model);
    ASSERT_EQ(window->jobStep, JOB_IDLE);
    ASSERT_EQ(LastSent().code, code::CM_MCS_KEEP_ALIVE); // each ends with its keep-alive
    EXPECT_TRUE(Ticks(8).empty());
}

INSTANTIATE_TEST_SUITE_P(Exchanges, ChainWatchEndTest, ::testing::ValuesIn(EndCases()),
                         apptest::CaseName());

using ChainWatchLimitTest = AwaitedRequestBase;

TEST_F(ChainWatchLimitTest, ALinkThatNeverAnswersInKindEndsAndSoDoesTheExchange)
{
    window->RecallPreset(3);
    const apptest::Frame recall = LastSent();
    // Every time, a stray reply answers the request and the link falls idle.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Ticks(3), std::vector<apptest::Frame>{recall}) << i;
    Ticks(3);
    // The link has been given up: the exchange with it.
    EXPECT_EQ(window->jobStep, JOB_IDLE);
    EXPECT_TRUE(Ticks(9).empty());
}

TEST_F(ChainWatchLimitTest, AReplyTooShortForItsHandlerLeavesTheRequestAwaited)
{
    window->jobStep = JOB_RECALL;
    window->Reply(code::CM_MCS_ACK);
    const apptest::Frame awaited = LastSent();
    ASSERT_EQ(awaited.code, code::CM_MCS_READ_CURRENT_BLOCK);
    window->Reply(code::CM_MCS_CURRENT_BLOCK, {}); // no block number
    EXPECT_EQ(Ticks(3), std::vector<apptest::Frame>{awaited});
}

// The watch's view of a real transport, against the simulator.
TEST(LinkIdle, TellsAnIdleLinkFromOneThatAwaitsOrQueuesAReply)
{
    qputenv("QK715_SERIAL_PORTS", QByteArray());
    LFakeHidBus bus;
    sim::LSimServer server;
    std::unique_ptr<TfmMain> window = apptest::NewOfflineWindow(bus);
    window->askForUploadFile = false;
    window->deviceIp = 0x0100007Fu;
    EXPECT_FALSE(window->LinkIdle()); // no transport
    apptest::ConnectOnline(*window, server);
    window->StopMeters();
    ASSERT_TRUE(apptest::PumpUntil([&] { return window->LinkIdle(); }));

    server.Processor().SetSilent(true);
    const LCmd ask = CM_MCS_CMD(window->GetDeviceId(), code::CM_MCS_GET_CURRENT_PRESET);
    window->SendCommand(ask, true, kFramed);
    EXPECT_FALSE(window->LinkIdle()); // awaiting its reply
    window->SendCommand(ask, true, kFramed);
    apptest::PumpFor(200);
    EXPECT_FALSE(window->LinkIdle()); // one awaited, one queued
    server.Processor().SetSilent(false);
    EXPECT_TRUE(apptest::PumpUntil([&] { return window->LinkIdle(); }, 8000)); // the resend is answered, then the next

    window->Disconnect();
    EXPECT_FALSE(window->LinkIdle());
    fmMain = nullptr;
    window.reset();
    server.Stop();
    LWindowLists::Get().Clear();
}

// ---- The preset an upload reads -------------------------------------------------------------

using UploadSelectionTest = AwaitedRequestBase;

TEST_F(UploadSelectionTest, AFirstBlockWithAnotherPresetsNameSelectsThePresetAgain)
{
    const Name one = NameOf("One"), two = NameOf("Two");
    KnowPresetName(1, one);
    KnowPresetName(2, two);
    UploadUpToFirstBlock({1, 2});

    // The selection of preset 1 went astray: the processor still reads out
    // another preset.
    window->Reply(code::CM_MCS_READ_PRESET_BLOCK, FirstBlockNamed(two, 0x22));
    EXPECT_EQ(LastSent(), (apptest::Frame{code::CM_MCS_READ_PRESET, {1}}));
    window->Reply(code::CM_MCS_ACK);
    EXPECT_EQ(LastSent(), (apptest::Frame{code::CM_MCS_READ_PRESET_BLOCK, {0}}));
    window->Reply(code::CM_MCS_READ_PRESET_BLOCK, FirstBlockNamed(one, 0x11));
    for (int b = 1; b < kBlockCount; ++b)
        window->Reply(code::CM_MCS_READ_PRESET_BLOCK, BlockReply(b, 0x11));
    // Preset 2 follows and is taken at once.
    EXPECT_EQ(LastSent(), (apptest::Frame{code::CM_MCS_READ_PRESET, {2}}));
    window->Reply(code::CM_MCS_ACK);
    window->Reply(code::CM_MCS_READ_PRESET_BLOCK, FirstBlockNamed(two, 0x22));
    for (int b = 1; b < kBlockCount; ++b)
        window->Reply(code::CM_MCS_READ_PRESET_BLOCK, BlockReply(b, 0x22));

    EXPECT_EQ(Count(code::CM_MCS_READ_PRESET, {1}), 2);
    EXPECT_EQ(Count(code::CM_MCS_READ_PRESET, {2}), 1);
    const auto& slot1 = model->GetPresetSlot(1);
    const auto& slot2 = model->GetPresetSlot(2);
    EXPECT_TRUE(std::equal(one.begin(), one.end(), slot1.begin() + 1 + offsetof(LParamImage, presetName),
                           [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));
    EXPECT_EQ(slot1[1 + 100], 0x11);
    EXPECT_EQ(slot2[1 + 100], 0x22);
}

TEST_F(UploadSelectionTest, TheNameIsTrustedOnlyAFewTimesAndOnlyWhenKnown)
{
    // The name the editor knows can be out of date: after three more
    // selections the processor's preset is taken as it is.
    KnowPresetName(1, NameOf("Old name"));
    UploadUpToFirstBlock({1});
    for (int i = 0; i < 3; ++i) {
        window->Reply(code::CM_MCS_READ_PRESET_BLOCK, FirstBlockNamed(NameOf("New name"), 0x33));
        window->Reply(code::CM_MCS_ACK);
    }
    window->Reply(code::CM_MCS_READ_PRESET_BLOCK, FirstBlockNamed(NameOf("New name"), 0x33));
    EXPECT_EQ(LastSent(), (apptest::Frame{code::CM_MCS_READ_PRESET_BLOCK, {1}}));
    EXPECT_EQ(Count(code::CM_MCS_READ_PRESET, {1}), 4);

    // With no name known (the list not read) the first block is taken.
    window->Disconnect(); // ends the upload
    model->ClearPresetNames();
    window->sent.clear();
    UploadUpToFirstBlock({1});
    window->Reply(code::CM_MCS_READ_PRESET_BLOCK, FirstBlockNamed(NameOf("Any"), 0x44));
    EXPECT_EQ(LastSent(), (apptest::Frame{code::CM_MCS_READ_PRESET_BLOCK, {1}}));
    EXPECT_EQ(Count(code::CM_MCS_READ_PRESET, {1}), 1);
}

TEST_F(UploadSelectionTest, AStoreMakesItsNameTheOneThePresetHolds)
{
    KnowPresetName(3, NameOf("Before"));
    window->StorePreset(2, Bytes(NameOf("After")));
    window->Reply(code::CM_MCS_ACK);
    window->Reply(code::CM_MCS_ACK);
    ASSERT_EQ(window->jobStep, JOB_IDLE);
    EXPECT_EQ(model->StoredPresetName(3), NameOf("After"));
    EXPECT_TRUE(model->IsPresetValid(2));
}

// ---- An upload while the current image is read ------------------------------------------

// A link that has just been made reads the current image while the user may
// already have started an upload: the two reads share the link, and their
// replies come in any order. Each read keeps its own blocks: the preset
// slot holds only the preset's, the image only its own.
struct InterleaveCase {
    const char* name;
    bool imageFirst; // of the two replies for each block number, the image's comes first
};

void PrintTo(const InterleaveCase& c, std::ostream* out) { *out << c.name; }

class UploadDuringImageReadTest : public AwaitedRequestBase, public ::testing::WithParamInterface<InterleaveCase> {};

TEST_P(UploadDuringImageReadTest, EachReadKeepsItsOwnBlocks)
{
    constexpr std::uint8_t kImageFill = 0x11;
    constexpr std::uint8_t kPresetFill = 0x22;
    const Name name = NameOf("Upload");
    window->jobStep = JOB_RECALL;
    window->Reply(code::CM_MCS_ACK); // the read of the image asks for block 0
    ASSERT_EQ(LastSent(), (apptest::Frame{code::CM_MCS_READ_CURRENT_BLOCK, {0}}));
    KnowPresetName(1, name);
    UploadUpToFirstBlock({1});

    for (int b = 0; b < kBlockCount; ++b) {
        const LBytes image = BlockReply(b, kImageFill);
        const LBytes preset = b == 0 ? FirstBlockNamed(name, kPresetFill) : BlockReply(b, kPresetFill);
        if (GetParam().imageFirst) {
            window->Reply(code::CM_MCS_CURRENT_BLOCK, image);
            window->Reply(code::CM_MCS_READ_PRESET_BLOCK, preset);
        } else {
            window->Reply(code::CM_MCS_READ_PRESET_BLOCK, preset);
            window->Reply(code::CM_MCS_CURRENT_BLOCK, image);
        }
    }
    // Both reads have ended.
    ASSERT_EQ(Count(code::CM_MCS_READ_CURRENT_BLOCK, {kBlockCount - 1}), 1);
    ASSERT_EQ(Count(code::CM_MCS_READ_PRESET_BLOCK, {kBlockCount - 1}), 1);
    ASSERT_EQ(LastSent().code, code::CM_MCS_KEEP_ALIVE);

    const std::size_t nameFrom = offsetof(LParamImage, presetName);
    const std::size_t nameTo = nameFrom + kPresetNameSize;
    const LImageBytes image = ImageToBytes(model->Image());
    const auto& slot = model->GetPresetSlot(1);
    int imageWrong = 0;
    int presetWrong = 0;
    for (std::size_t i = 0; i < std::size_t(kImageSize); ++i) {
        // Bytes 0 and 1 (the stored flag) are not taken from a read of the image.
        imageWrong += i >= 2 && image[i] != kImageFill ? 1 : 0;
        presetWrong += (i < nameFrom || i >= nameTo) && slot[1 + i] != kPresetFill ? 1 : 0;
    }
    EXPECT_EQ(imageWrong, 0);
    EXPECT_EQ(presetWrong, 0);
    EXPECT_TRUE(std::equal(name.begin(), name.end(), slot.begin() + std::ptrdiff_t(1 + nameFrom),
                           [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));
}

INSTANTIATE_TEST_SUITE_P(Orders, UploadDuringImageReadTest,
                         ::testing::Values(InterleaveCase{"ImageReplyFirst", true},
                                           InterleaveCase{"PresetReplyFirst", false}),
                         apptest::CaseName());

} // namespace
