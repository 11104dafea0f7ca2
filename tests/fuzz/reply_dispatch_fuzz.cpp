// Replies from the processor handed to the main window's dispatcher, in
// whatever state the window is: offline, connecting, online, or in the
// middle of a recall, store, upload, download, resynchronisation or file
// transfer. The window is created once (offscreen, offline); its commands
// go to a recording sink.
//
// Input: [state][parameter][the bytes received]. The bytes are cut into
// frames by the transports' frame assembler, and every frame goes to the
// window as a transport hands it over.
#include "frame_assembler.h"
#include "fuzz_window.h"
#include "settings_files.h"

namespace {

enum State {
    kOffline,
    kConnecting,
    kOnline,
    kRecall,
    kStore,
    kUpload,
    kDownload,
    kResync,
    kFileOpen,
    kOtherDeviceId,
    kStateCount
};

void WriteFile(const QString& path, const LBytes& bytes)
{
    const LFileResult r = WriteFileAtomically(path.toStdString(), bytes);
    FUZZ_CHECK(r.ok);
}

// A device settings file with presets 3 and 17 stored, and a current-settings
// file of the factory settings under another name.
void WriteFiles()
{
    LUnitControl model(nullptr);
    std::vector<std::uint8_t> flags(kPresetCount, 0);
    flags[2] = flags[16] = 0xFF;
    model.SetPresetValidFlags(flags);
    const LImageBytes image = ImageToBytes(model.Image());
    for (int slot : {3, 17})
        for (int b = 0; b < kBlockCount; ++b) {
            LBytes block{std::uint8_t(b)};
            const std::size_t from = std::size_t(b) * kBlockDataSize;
            block.insert(block.end(), image.begin() + from,
                         image.begin() + std::min<std::size_t>(from + kBlockDataSize, kImageSize));
            if (b == 0)
                block[1] = kStoredFlag;
            FUZZ_CHECK(model.ReceivePresetBlock(slot, block));
        }
    WriteFile(fuzz::FilePath("device.unt"), BuildDeviceFile(model));
    LParamImage settings = model.Image();
    const char name[] = "Fuzz settings ";
    std::copy(name, name + kPresetNameSize, settings.presetName.begin());
    WriteFile(fuzz::FilePath("settings.prs"), BuildPresetFile(settings));
}

void Enter(State state, std::uint8_t parameter)
{
    fuzz::RecordingMainWindow& w = fuzz::Window();
    if (state == kOffline)
        return;
    if (state == kConnecting) {
        w.connecting = true; // the connect command has gone out
        return;
    }
    w.connected = true;
    w.online = true;
    switch (state) {
    case kRecall:
        w.RecallPreset(parameter % (kPresetCount + 1));
        break;
    case kStore: {
        std::array<std::uint8_t, kPresetNameSize> name{};
        for (int i = 0; i < kPresetNameSize; ++i)
            name[std::size_t(i)] = std::uint8_t('A' + i);
        w.StorePreset(parameter % kPresetCount, name);
        break;
    }
    case kUpload: {
        std::vector<std::uint8_t> flags(kPresetCount, 0);
        flags[parameter % kPresetCount] = 0xFF;
        flags[(parameter / kPresetCount) % kPresetCount] = 0xFF;
        w.unitControl->SetPresetValidFlags(flags);
        FUZZ_CHECK(w.StartUpload());
        break;
    }
    case kDownload:
        FUZZ_CHECK(w.DownloadDevice(fuzz::FilePath("device.unt")));
        break;
    case kResync:
        w.StartResync(CM_MCS_CMD(w.GetDeviceId(), code::CM_MCS_KEEP_ALIVE));
        break;
    case kFileOpen:
        FUZZ_CHECK(w.OpenPresetFile(fuzz::FilePath("settings.prs")));
        break;
    case kOtherDeviceId:
        w.SetDeviceId(1 + parameter % 254);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::CreateWindow();
    WriteFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    fuzz::ResetWindow();
    fuzz::RecordingMainWindow& w = fuzz::Window();
    Enter(State(data[0] % kStateCount), data[1]);

    LFrameAssembler assembler;
    for (std::size_t i = 2; i < size; ++i)
        assembler.Feed(data[i], [&](const LBytes& frame) { w.Deliver(frame); });

    // QK715_FUZZ_TRACE=1: what the window answered, for checking a seed.
    static const bool trace = qEnvironmentVariableIsSet("QK715_FUZZ_TRACE");
    if (trace) {
        std::fprintf(stderr, "state %d: %zu commands:", data[0] % kStateCount, w.sent.size());
        for (const LCmd& c : w.sent)
            std::fprintf(stderr, " %02X", c.GetCode());
        std::fprintf(stderr, "\n");
    }

    // Whatever the replies put into the model, every window shows it.
    w.RefreshAllWindows();
    const LUnitControl& m = *w.unitControl;
    for (int c = 0; c < kChannelCount; ++c) {
        // A link group always holds the edited channel.
        FUZZ_CHECK((m.GetLinkGroupMask(c) >> SideBit(c)) & 1u);
        for (int b = 0; b < BandCount(c); ++b)
            (void)m.GetPeqBand(c, b);
    }
    return 0;
}
