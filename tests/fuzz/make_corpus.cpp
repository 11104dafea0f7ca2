// Writes the seed corpus of every fuzz target from real frames and files:
// the replies come from the processor simulator answering the commands the
// editor sends in each situation, the settings files from the editor's own
// file writers. Run it after a change of an input layout:
//   build-fuzz/tests/fuzz/fuzz_make_corpus tests/fuzz/corpus
#include "constants.h"
#include "defaults.h"
#include "settings_files.h"
#include "sim_frame.h"
#include "sim_processor.h"
#include "unit_control.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using sim::LSimBytes;
namespace op = sim::op;
namespace fs = std::filesystem;

fs::path root;

void Write(const char* target, const char* name, const LSimBytes& bytes)
{
    const fs::path dir = root / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
        std::exit(1);
    }
}

LSimBytes Cat(std::initializer_list<LSimBytes> parts)
{
    LSimBytes out;
    for (const LSimBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A processor with presets 1 and 3 stored, the first of them under a name.
struct Processor {
    sim::LSimProcessor p;

    Processor()
    {
        sim::LSimImage image = sim::LSimProcessor::Factory();
        image[sim::img::kStoredFlag] = 0xFF;
        const std::string name = "Main hall     ";
        std::copy(name.begin(), name.end(), image.begin() + sim::img::kPresetName);
        p.SetPreset(1, image);
        image[sim::img::Record(4) + sim::img::out::kGain] = 0x40; // another gain on Out 1
        p.SetPreset(3, image);
        p.SetLevels({-10, -20, -30, -55, 0, -3, -6, -12, -24, -40, -50, -55});
        p.SetLimiterBits(0x05);
    }

    // The processor's answer to one command of the editor.
    LSimBytes Ask(std::uint8_t code, const LSimBytes& payload = {})
    {
        const auto answer = p.Answer(sim::SimCommand(1, code, payload));
        return answer ? *answer : LSimBytes{};
    }
};

// Connecting: connect, identify, lock status, then the synchronisation
// (preset list, current preset, 30 preset names, 18 current blocks) and the
// acknowledgement of the closing keep-alive.
LSimBytes ConnectSession(Processor& proc, bool wholeSync)
{
    LSimBytes s = Cat({proc.Ask(op::kConnect), proc.Ask(op::kIdentify), proc.Ask(op::kLockStatus)});
    if (!wholeSync)
        return s;
    s = Cat({s, proc.Ask(op::kGetPresetList), proc.Ask(op::kGetCurrentPreset)});
    for (std::uint8_t i = 0; i < 30; ++i)
        s = Cat({s, proc.Ask(op::kReadPresetName, {i})});
    for (std::uint8_t b = 0; b < 18; ++b)
        s = Cat({s, proc.Ask(op::kReadCurrentBlock, {b})});
    return Cat({s, proc.Ask(op::kKeepAlive)});
}

LSimBytes PresetBlocks(Processor& proc, std::uint8_t preset)
{
    LSimBytes s = proc.Ask(op::kReadPreset, {preset});
    for (std::uint8_t b = 0; b < 18; ++b)
        s = Cat({s, proc.Ask(op::kReadPresetBlock, {b})});
    return s;
}

void FrameStream()
{
    Processor proc;
    const LSimBytes session = ConnectSession(proc, false);
    const LSimBytes list = proc.Ask(op::kGetPresetList);
    const LSimBytes block = proc.Ask(op::kReadCurrentBlock, {3});
    // [path][seed of the cuts: 4 bytes][raw chunks]
    Write("frame_stream", "serial_session", Cat({{0, 0x5A, 0x11, 0x3C, 0x07, 0}, session, list}));
    Write("frame_stream", "serial_garbage_and_length_zero",
          Cat({{0, 0x01, 0x02, 0x03, 0x04, 0}, {0xFF, 0x10, 0x55, 0x10, 0x10}, session,
               {0x10, 0x02, 0x01, 0x00, 0x00, 0x01, 0x10, 0x03}, block}));
    LSimBytes raw(100);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = std::uint8_t(i * 7);
    Write("frame_stream", "serial_raw_then_framed", Cat({{1, 0x10, 0x20, 0x30, 0x40, 2}, raw, session}));
    // USB: each report's data is the frame and zero fill (64 bytes).
    LSimBytes usb;
    for (const LSimBytes& f : {proc.Ask(op::kConnect), proc.Ask(op::kIdentify), proc.Ask(op::kReadLevel)}) {
        LSimBytes report = f;
        report.resize(64, 0);
        usb = Cat({usb, report});
    }
    // Reports of 64 bytes (the top bit of the cut seed clear: fixed length).
    Write("frame_stream", "usb_reports", Cat({{2, 0x3F, 0x00, 0x00, 0x00, 0}, usb}));
    Write("frame_stream", "net_reads", Cat({{3, 0x99, 0x88, 0x77, 0x66, 0}, session, block, {0x00, 0x00}}));
}

// [length: 2 bytes, low first][frame]
LSimBytes Record(const LSimBytes& frame)
{
    return Cat({{std::uint8_t(frame.size() & 0xFF), std::uint8_t(frame.size() >> 8)}, frame});
}

void ReplyParse()
{
    Processor proc;
    LSimBytes sync = {5}; // preset slot 5
    sync = Cat({sync, Record(proc.Ask(op::kGetPresetList)), Record(proc.Ask(op::kReadPresetName, {0})),
                Record(proc.Ask(op::kReadEeprom, {0, 0, 19}))});
    for (std::uint8_t b = 0; b < 18; ++b)
        sync = Cat({sync, Record(proc.Ask(op::kReadCurrentBlock, {b}))});
    Write("reply_parse", "sync_replies", sync);
    LSimBytes preset = {3};
    proc.Ask(op::kReadPreset, {3});
    for (std::uint8_t b = 0; b < 18; ++b)
        preset = Cat({preset, Record(proc.Ask(op::kReadPresetBlock, {b}))});
    Write("reply_parse", "preset_blocks", preset);
    // Frames as they can arrive broken: cut short, without trailer, with a
    // length byte that disagrees, empty.
    const LSimBytes name = proc.Ask(op::kReadPresetName, {7});
    Write("reply_parse", "broken_frames",
          Cat({{1}, Record(LSimBytes(name.begin(), name.begin() + 10)),
               Record(LSimBytes(name.begin(), name.end() - 3)),
               Record(Cat({{0x10, 0x02, 0x01, 0x00, 0xF0, 0x24, 0x02}, {0x10, 0x03, 0x00}})), Record({})}));
}

void ReplyDispatch()
{
    // [state][parameter][bytes received]; the states as the target numbers them.
    enum { kOffline, kConnecting, kOnline, kRecall, kStore, kUpload, kDownload, kResync, kFileOpen, kOtherId };
    {
        Processor proc;
        Write("reply_dispatch", "connect_and_sync", Cat({{kConnecting, 0}, ConnectSession(proc, true)}));
    }
    {
        Processor proc;
        proc.p.SetLock(true, "1234");
        Write("reply_dispatch", "connect_locked",
              Cat({{kConnecting, 0}, ConnectSession(proc, false),
                   proc.Ask(op::kPassSubmit, {0, '1', '2', '3', '4'})}));
    }
    {
        Processor proc;
        proc.p.SetIdentifyText("QK999 V020 other device");
        Write("reply_dispatch", "connect_other_product", Cat({{kConnecting, 0}, ConnectSession(proc, false)}));
    }
    {
        Processor proc;
        LSimBytes s = Cat({{kOnline, 0}, proc.Ask(op::kReadLevel), proc.Ask(op::kReadLevel)});
        s = Cat({s, proc.Ask(op::kGain, {4, 0x10, 0x01})}); // an acknowledgement nobody waits for
        Write("reply_dispatch", "online_levels", s);
    }
    {
        Processor proc;
        LSimBytes s = Cat({{kRecall, 3}, proc.Ask(op::kRecallPreset, {3})});
        for (std::uint8_t b = 0; b < 18; ++b)
            s = Cat({s, proc.Ask(op::kReadCurrentBlock, {b})});
        Write("reply_dispatch", "recall_preset_3", s);
    }
    {
        Processor proc;
        Write("reply_dispatch", "store_preset_5",
              Cat({{kStore, 4}, proc.Ask(op::kPresetName, LSimBytes(14, 'A')), proc.Ask(op::kStorePreset, {5})}));
    }
    {
        // Presets 1 and 3 (parameter 2: flags 2 and 0).
        Processor proc;
        LSimBytes s = Cat({{kUpload, 2}, proc.Ask(op::kReadEeprom, {0, 0, 19})});
        s = Cat({s, PresetBlocks(proc, 1), PresetBlocks(proc, 3)});
        Write("reply_dispatch", "upload_two_presets", s);
    }
    {
        // The target's device file holds presets 3 and 17.
        Processor proc;
        LSimBytes s = Cat({{kDownload, 0}, proc.Ask(op::kDownloadStart), proc.Ask(op::kWriteEeprom, {1, 0, 1, 0})});
        for (std::uint8_t index : {2, 16})
            for (std::uint8_t b = 0; b < 18; ++b)
                s = Cat({s, proc.Ask(op::kDownload, {b, index, 0})});
        Write("reply_dispatch", "download_two_presets", Cat({s, proc.Ask(op::kMcuReset)}));
    }
    {
        Processor proc;
        LSimBytes s = Cat({{kResync, 0}, proc.Ask(op::kKeepAlive), proc.Ask(op::kGetPresetList),
                           proc.Ask(op::kGetCurrentPreset)});
        Write("reply_dispatch", "resync", s);
    }
    {
        Processor proc;
        LSimBytes s = {kFileOpen, 0};
        for (int i = 0; i < 20; ++i)
            s = Cat({s, proc.Ask(op::kGain, {0, 0x18, 0x01})});
        Write("reply_dispatch", "file_open_acks", Cat({s, proc.Ask(op::kSync)}));
    }
    {
        Processor proc;
        Write("reply_dispatch", "other_device_id", Cat({{kOtherId, 6}, proc.Ask(op::kReadLevel), proc.Ask(op::kConnect)}));
    }
}

void PresetFile()
{
    LUnitControl model(nullptr);
    const LBytes factory = BuildPresetFile(model.Image());
    Write("preset_file", "factory.prs", factory);
    // Settings with names, links, a routing and values at the ends of
    // their ranges.
    LParamImage image = model.Image();
    const std::string name = "Stage left    ";
    std::copy(name.begin(), name.end(), image.presetName.begin());
    image.inputs[0].name = {'V', 'o', 'c', 'a', 'l', 0, 0, 0};
    image.inputs[0].linkMask = 0x03;
    image.inputs[1].linkMask = 0x03;
    image.outputs[0].matrixMask = 0x0F;
    image.outputs[0].gain = 400;
    image.outputs[1].gain = 0;
    image.outputs[2].peq[0].freqIndex = 300;
    image.outputs[2].peq[0].qIndex = 100;
    image.outputs[2].peq[0].type = 6;
    image.outputs[3].comp.ratio = 15;
    image.inputMute = 0x0005;
    image.bandBypass[5] = 0x7F;
    Write("preset_file", "edited.prs", BuildPresetFile(image));
    // Values a processor may hand over at the edges of what they mean:
    // polarities other than 1, bit words with bits that name no channel,
    // input or band.
    LParamImage edges = image;
    edges.inputs[1].polarity = 5;
    edges.outputs[5].polarity = 0xFFFF;
    edges.inputs[3].linkMask = 0x0108;
    edges.outputs[7].linkMask = 0xFFFF;
    edges.outputs[6].matrixMask = 0xFFF0;
    edges.inputMute = 0xFFF5;
    edges.outputMute = 0xFF00;
    edges.bandBypass[0] = 0xFFFF;
    Write("preset_file", "edges.prs", BuildPresetFile(edges));
    // Values no editor writes (beyond every table): refused.
    LParamImage wild = image;
    wild.outputs[4].highPassType = 0xFF;
    wild.outputs[4].peq[1].freqIndex = 0xFFFF;
    wild.inputs[2].gate.threshold = 0xFFFF;
    wild.sineFreq = 200;
    Write("preset_file", "out_of_range.prs", BuildPresetFile(wild));
    LBytes shortFile(factory.begin(), factory.end() - 1);
    Write("preset_file", "one_byte_short.prs", shortFile);
}

void DeviceFile()
{
    LUnitControl model(nullptr);
    LBytes system(kSystemBlockSize);
    for (std::size_t i = 0; i < system.size(); ++i)
        system[i] = std::uint8_t(i + 1);
    model.SetSystemBlock(system);
    Write("device_file", "empty.unt", BuildDeviceFile(model));

    std::vector<std::uint8_t> flags(kPresetCount, 0);
    flags[0] = flags[29] = 0xFF;
    model.SetPresetValidFlags(flags);
    LImageBytes image = ImageToBytes(model.Image());
    image[0] = kStoredFlag;
    for (int slot : {1, 30})
        for (int b = 0; b < kBlockCount; ++b) {
            const std::size_t from = std::size_t(b) * kBlockDataSize;
            LBytes block{std::uint8_t(b)};
            block.insert(block.end(), image.begin() + from,
                         image.begin() + std::min<std::size_t>(from + kBlockDataSize, kImageSize));
            model.ReceivePresetBlock(slot, block);
        }
    const LBytes two = BuildDeviceFile(model);
    Write("device_file", "presets_1_and_30.unt", two);
    // The processor answers some blocks wrongly (the bytes after the file).
    Write("device_file", "presets_1_and_30_wrong_answers.unt",
          Cat({two, {0x01, 0x00, 0x02, 0x05, 0x00, 0xFD, 0x02, 0x01}}));
    // Cut short inside record 30: taken, the bytes it lacks are zero.
    Write("device_file", "cut_in_record_30.unt", LBytes(two.begin(), two.begin() + kDeviceFileMinSize));
}

void StripGain()
{
    // [channel][flags: 1 Enter, 2 UTF-8][link mask][text]
    const struct {
        const char* name;
        std::uint8_t channel, flags, link;
        const char* text;
    } seeds[] = {
        {"in_a_plus_3_5", 0, 1, 0, "+3.5"},
        {"out_1_minus_12_linked", 4, 1, 0x03, "-12"},
        {"out_2_minus_25_7_dB_exit", 5, 0, 0x03, "-25.7dB"},
        {"in_c_minus_90", 2, 1, 0x0F, "-90"},
        {"out_8_beyond_range", 11, 1, 0, "120"},
        {"in_b_refused", 1, 3, 0, "abc"},
        {"out_5_two_decimals", 8, 1, 0, "-0.05"},
        {"in_d_unit_utf8", 3, 3, 0, "6.0db"},
    };
    for (const auto& s : seeds) {
        LBytes bytes = {s.channel, s.flags, s.link};
        bytes.insert(bytes.end(), s.text, s.text + std::strlen(s.text));
        Write("strip_gain", s.name, bytes);
    }
}

void BandText()
{
    // [flags: 1 strict][typed text; its bytes are also read as numbers]
    const struct {
        const char* name;
        std::uint8_t flags;
        const char* text;
    } seeds[] = {
        {"frequency_khz", 0, "1.25kHz"},
        {"frequency_hz_strict", 1, "63Hz"},
        {"q_lenient_comma", 0, "4,5"},
        {"q_strict", 1, "0.71"},
        {"gain_tenths", 0, "-3.25dB"},
        {"gain_half_strict", 1, "-7.6"},
        {"refused_two_points", 0, "1.2.3"},
    };
    for (const auto& s : seeds) {
        LBytes bytes = {s.flags};
        bytes.insert(bytes.end(), s.text, s.text + std::strlen(s.text));
        Write("band_text", s.name, bytes);
    }
    // Numbers: 1 kHz, a negative, infinity, not a number, the smallest
    // positive double.
    LBytes numbers = {0};
    for (double v : {1000.0, -20.5, HUGE_VAL, std::nan(""), 4.9e-324}) {
        std::uint8_t b[8];
        std::memcpy(b, &v, 8);
        numbers.insert(numbers.end(), b, b + 8);
    }
    Write("band_text", "numbers", numbers);
}

void EqText()
{
    // [output][link mask] then records [flags][band][length][text]; flags % 5
    // the field (frequency, gain, Q, high-pass, low-pass), 8 Enter, 16 leave,
    // 32 UTF-8, 64 pick the band first.
    struct Record {
        std::uint8_t flags;
        std::uint8_t band;
        const char* text;
    };
    auto seed = [](const char* name, std::uint8_t output, std::uint8_t link, std::initializer_list<Record> records) {
        LBytes bytes = {output, link};
        for (const Record& r : records) {
            bytes.push_back(r.flags);
            bytes.push_back(r.band);
            bytes.push_back(std::uint8_t(std::strlen(r.text)));
            bytes.insert(bytes.end(), r.text, r.text + std::strlen(r.text));
        }
        Write("eq_text", name, bytes);
    };
    seed("band_1_khz_enter", 0, 0, {{0 | 8, 0, "1.25kHz"}, {1 | 8, 0, "-3.5dB"}, {2 | 8, 0, "2.5"}});
    seed("band_4_leave_linked", 2, 0x0F, {{64 | 0 | 16, 3, "63Hz"}, {64 | 1 | 16, 3, "+12.9"}, {64 | 2 | 16, 3, "0,71"}});
    seed("crossovers", 5, 0, {{3 | 8, 0, "80"}, {4 | 8 | 16, 0, "12.5K"}, {3 | 16, 0, " 977.2"}});
    seed("refused", 7, 0, {{0 | 8, 0, "1.2.3"}, {1 | 16, 0, "-"}, {2 | 8, 0, "0"}, {3 | 8, 0, "abc"}, {4 | 16, 0, ""}});
    seed("utf8_and_shelf_q", 1, 0x03,
         {{64 | 32 | 8, 6, "\xef\xbc\x91k"}, {64 | 2 | 8, 0, "12"}, {64 | 1 | 8 | 16, 6, "-0.05"}});
}

void DynamicsText()
{
    // [window][link mask] then records [flags][length][text]; window % 12:
    // gate A..D, compressor 1..8; flags & 7 the field (gate: threshold,
    // attack, release, hold; compressor: threshold, ratio, knee, attack,
    // release), 8 Enter, 16 leave, 32 UTF-8, 64 an up-down click (128 down)
    // or a key on the threshold slider first.
    struct Record {
        std::uint8_t flags;
        const char* text;
    };
    auto seed = [](const char* name, std::uint8_t window, std::uint8_t link, std::initializer_list<Record> records) {
        LBytes bytes = {window, link};
        for (const Record& r : records) {
            bytes.push_back(r.flags);
            bytes.push_back(std::uint8_t(std::strlen(r.text)));
            bytes.insert(bytes.end(), r.text, r.text + std::strlen(r.text));
        }
        Write("dynamics_text", name, bytes);
    };
    seed("gate_times_enter", 1, 0, {{1 | 8, "120ms"}, {2 | 8, "5"}, {3 | 8, "1000"}, {0 | 8, "-40"}, {1 | 8, "10MSms"}});
    seed("gate_threshold_leave_linked", 0, 0x0F, {{0 | 16, "-10.7dB"}, {0 | 8 | 16, "+5"}, {1 | 16, "00120"}});
    seed("comp_ratio_knee", 4, 0,
         {{1 | 8, "4"}, {1 | 8, "1:25"}, {2 | 8, "6ms"}, {0 | 8, "35"}, {4 | 16, "4000"}, {0 | 8, ".7"}});
    seed("conversion_errors", 6, 0x30,
         {{3 | 8, "5.5"}, {0 | 8, "5-"}, {1 | 8 | 16, "11:4"}, {2 | 16, "."}, {0 | 8, "3.-"}, {4 | 8, "2147483648"},
          {1 | 8, "1:4dB"}});
    seed("refused", 9, 0,
         {{0 | 8, "1.2.3"}, {1 | 8, "Limit"}, {2 | 8, "6dB"}, {3 | 16, "12 ms"}, {4 | 8, ""}, {1 | 16, "4:1"}});
    seed("updowns_and_slider", 2, 0,
         {{64 | 1 | 8, "50"}, {64 | 128 | 2 | 8, "3000"}, {64 | 0 | 8, "-0.3"}, {64 | 128 | 0 | 16, "-90"},
          {64 | 128 | 3 | 8, "10"}});
    seed("comp_updowns_utf8", 11, 0,
         {{64 | 1 | 8, "1.05"}, {64 | 128 | 2 | 8, "13"}, {64 | 32 | 3 | 8, "\xef\xbc\x91\xef\xbc\x92"},
          {64 | 4 | 16, "9"}, {64 | 128 | 1 | 8, "20.05"}});
}

} // namespace

void DelayText()
{
    // [window][link mask][start] then records [flags][length][text]; window
    // & 1: the inputs' window, else the outputs'; every channel of the window
    // starts at the word start * 257; flags & 7 the row, (flags >> 3) & 3 the
    // unit (ms, m, ft), 32 Enter, 64 leave, 128 UTF-8.
    struct Record {
        std::uint8_t flags;
        const char* text;
    };
    auto seed = [](const char* name, std::uint8_t window, std::uint8_t link, std::uint8_t start,
                   std::initializer_list<Record> records) {
        LBytes bytes = {window, link, start};
        for (const Record& r : records) {
            bytes.push_back(r.flags);
            bytes.push_back(std::uint8_t(std::strlen(r.text)));
            bytes.insert(bytes.end(), r.text, r.text + std::strlen(r.text));
        }
        Write("delay_text", name, bytes);
    };
    seed("output_units_enter", 0, 0x00, 20, {{32, "10"}, {41, "1"}, {50, "100"}, {35, "700"}, {36, "-5"}, {37, "10dB"}, {38, "+5"}, {47, "0.0105"}});
    seed("input_units_leave", 1, 0x00, 40, {{64, "10"}, {73, "1"}, {82, "100"}, {99, "700"}, {80, "1000"}});
    seed("linked_outputs", 0, 0x07, 0, {{32, "50"}, {42, "300"}, {81, "22.539"}});
    seed("refused", 0, 0x00, 200, {{32, "10ms"}, {33, "5.5.5"}, {34, "--5"}, {35, "."}, {36, "-"}, {37, ""}, {46, "1 0"}});
    seed("conversion_errors", 1, 0x0F, 255, {{32, "5-"}, {73, "1+2"}, {114, "+-5"}, {35, "5.5-"}, {32, "12.5"}});
    seed("utf8_and_limits", 0, 0x30, 130, {{164, "\xef\xbc\x91\xef\xbc\x90"}, {53, "766.329"}, {45, "233.58"}, {36, "680"}});
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    root = argv[1];
    FrameStream();
    ReplyParse();
    ReplyDispatch();
    PresetFile();
    DeviceFile();
    StripGain();
    BandText();
    EqText();
    DynamicsText();
    DelayText();
    return 0;
}
