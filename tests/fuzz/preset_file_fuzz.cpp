// A current-settings file (".prs") as someone may hand it over: checked,
// opened into the model through the main window (offline, so the commands
// go only to the recording sink), shown, and saved again. Then the same
// bytes folded into a file whose every value is in range, opened on a model
// read from a simulated processor that holds other settings (the input's
// bytes backwards, folded as well): the commands the window sends leave the
// processor with the model's image as it travels (a polarity as 0 or 1, a
// mask as the bits a command carries).
//
// Input: the file's bytes.
#include "constants.h"
#include "fit_ranges.h"
#include "fuzz_window.h"
#include "memfd_file.h"
#include "settings_files.h"
#include "sim_processor.h"

#include <cstring>

using fuzz::SameCommand;

namespace {

bool HasMagic(const std::uint8_t* data, std::size_t size)
{
    return size >= kFileMagicSize && std::memcmp(data, kFileMagic.data(), kFileMagicSize) == 0;
}

// Whether image bytes 2..875 as a file holds them are all in range.
bool BodyInRange(const std::uint8_t* body)
{
    LImageBytes bytes{};
    std::memcpy(bytes.data() + kPresetFileImageFirst, body, kPresetFileImageSize);
    return !FindOutOfRange(ImageFromBytes(bytes));
}

void Deliver(sim::LSimProcessor& proc, const std::vector<LCmd>& cmds, std::size_t from)
{
    for (std::size_t i = from; i < cmds.size(); ++i)
        FUZZ_CHECK(proc.Answer(cmds[i].Serialize(kFramed)).has_value());
}

void OpenOnProcessor(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    LImageBytes rawFile, rawBefore;
    for (std::size_t i = 0; i < kImageSize; ++i) {
        rawFile[i] = data[i % size];
        rawBefore[i] = data[size - 1 - i % size];
    }
    const LImageBytes file = files_test::FitRanges(rawFile);
    LImageBytes before = files_test::FitRanges(rawBefore);
    std::fill(before.begin() + 876, before.end(), 0); // test signal and EQ bypass off

    sim::LSimProcessor proc;
    sim::LSimImage start;
    std::copy(before.begin(), before.end(), start.begin());
    proc.SetImage(start);

    fuzz::ResetWindow();
    fuzz::RecordingMainWindow& w = fuzz::Window();
    for (int b = 0; b < kBlockCount; ++b) {
        const std::size_t from = std::size_t(b) * kBlockDataSize;
        LBytes block{std::uint8_t(b)};
        block.insert(block.end(), before.begin() + from,
                     before.begin() + std::min<std::size_t>(from + kBlockDataSize, kImageSize));
        FUZZ_CHECK(w.unitControl->ReceiveCurrentBlock(block));
    }
    const QString path = fuzz::FilePath("in_range.prs");
    const LBytes bytes = BuildPresetFile(ImageFromBytes(file));
    FUZZ_CHECK(WriteFileAtomically(path.toStdString(), bytes).ok);
    FUZZ_CHECK(w.OpenPresetFile(path));
    // In A's mute, sent once more after the load.
    w.tmOpenDoc->Stop();
    w.tmOpenDoc->OnTimer(w.tmOpenDoc);
    Deliver(proc, w.sent, 0);

    const sim::LSimImage theirs = proc.Image();
    const LImageBytes ours = files_test::AsSentTo(before, ImageToBytes(w.unitControl->Image()));
    FUZZ_CHECK(std::equal(ours.begin() + 2, ours.end(), theirs.begin() + 2));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::CreateWindow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::InputFile input;
    const std::string& path = input.Hold(data, size);

    // Read from the disk or checked in memory, the verdict is the same, and
    // it is exactly: 892 bytes that begin with the magic, every value in range.
    const LPresetFileCheck check = ReadPresetFile(path);
    const LPresetFileCheck direct = ParsePresetFile(std::span<const std::uint8_t>(data, size));
    FUZZ_CHECK(check.refusal == direct.refusal && check.body == direct.body);
    const bool shaped = size == kPresetFileSize && HasMagic(data, size);
    FUZZ_CHECK(check.ok() == (shaped && BodyInRange(data + kFileMagicSize)));
    FUZZ_CHECK((check.refusal == LFileRefusal::OutOfRange) == (shaped && !check.ok()));
    FUZZ_CHECK(check.outOfRange.has_value() == (check.refusal == LFileRefusal::OutOfRange));
    if (check.ok())
        FUZZ_CHECK(std::memcmp(check.body.data(), data + kFileMagicSize, kPresetFileImageSize) == 0);

    fuzz::ResetWindow();
    fuzz::RecordingMainWindow& w = fuzz::Window();
    const LImageBytes before = ImageToBytes(w.unitControl->Image());
    const bool opened = w.OpenPresetFile(QString::fromStdString(path));
    FUZZ_CHECK(opened == check.ok());
    const LImageBytes after = ImageToBytes(w.unitControl->Image());
    if (!opened) {
        // A refused file changes nothing and sends nothing.
        FUZZ_CHECK(after == before && w.sent.empty());
        OpenOnProcessor(data, size);
        return 0;
    }

    // The model holds image bytes 2..875 of the file; the others keep
    // their values.
    FUZZ_CHECK(std::equal(check.body.begin(), check.body.end(), after.begin() + kPresetFileImageFirst));
    FUZZ_CHECK(after[0] == before[0] && after[1] == before[1]);
    FUZZ_CHECK(std::equal(after.begin() + 876, after.end(), before.begin() + 876));

    // Offline the file's commands still go to the sink, then one SYNC.
    const std::vector<LCmd> expected = PresetFileCommands(check.body, w.GetDeviceId());
    FUZZ_CHECK(w.sent.size() == expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i)
        FUZZ_CHECK(SameCommand(w.sent[i], expected[i]));
    FUZZ_CHECK(w.sent.back().GetCode() == code::CM_MCS_SYNC);

    // Saved again and opened again, it is the same file.
    FUZZ_CHECK(w.SavePresetFileAs(fuzz::FilePath("saved")));
    const LPresetFileCheck again = ReadPresetFile(fuzz::FilePath("saved.prs").toStdString());
    FUZZ_CHECK(again.ok() && again.body == check.body);
    const LBytes rebuilt = BuildPresetFile(w.unitControl->Image());
    FUZZ_CHECK(rebuilt.size() == kPresetFileSize && std::memcmp(rebuilt.data(), data, kPresetFileSize - 2) == 0);
    FUZZ_CHECK(rebuilt[kPresetFileSize - 2] == 0x0D && rebuilt[kPresetFileSize - 1] == 0x0A);
    OpenOnProcessor(data, size);
    return 0;
}
