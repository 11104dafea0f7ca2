// A device settings file (".unt") as someone may hand it over: the check
// before anything is sent, the plan of the download, the whole download
// through the main window against a processor that answers every block
// (with wrong and extra answers where the input says so), and the file
// written again from a model that holds the plan's presets.
//
// Input: the file's bytes; what lies past the longest file the editor
// reads (26675 bytes) is the script of the processor's wrong answers, one
// byte per block.
#include "fuzz_window.h"
#include "memfd_file.h"
#include "settings_files.h"

#include <cstring>

using fuzz::SameCommand;

namespace {

bool SamePlan(const LDownloadPlan& a, const LDownloadPlan& b)
{
    if (a.systemBlock != b.systemBlock || a.records.size() != b.records.size())
        return false;
    for (std::size_t i = 0; i < a.records.size(); ++i)
        if (a.records[i].record != b.records[i].record || a.records[i].presetIndex != b.records[i].presetIndex ||
            a.records[i].image != b.records[i].image)
            return false;
    return true;
}

std::size_t RecordAt(int r) { return kDeviceFileRecordsAt + std::size_t(r - 1) * kDeviceRecordSize; }

void CheckPlan(const std::uint8_t* file, std::size_t size, const LDownloadPlan& plan)
{
    FUZZ_CHECK(std::memcmp(plan.systemBlock.data(), file + kFileMagicSize, kSystemBlockSize) == 0);
    // Exactly the records marked stored, in file order, each with its
    // image bytes 0..875 as the file holds them (the bytes a file cut in
    // record 30 lacks are zero) and every value in range.
    std::size_t next = 0;
    for (int r = 1; r <= kPresetCount; ++r) {
        const std::size_t at = RecordAt(r);
        if (at + 1 >= size || file[at + 1] != kStoredFlag)
            continue;
        FUZZ_CHECK(next < plan.records.size());
        const LDownloadRecord& rec = plan.records[next++];
        FUZZ_CHECK(rec.record == r);
        FUZZ_CHECK(rec.presetIndex == file[at] - 1 && rec.presetIndex < kPresetCount);
        const std::size_t held = std::min(kDownloadImageSize, size - at - 1);
        FUZZ_CHECK(r == kPresetCount || held == kDownloadImageSize);
        FUZZ_CHECK(std::memcmp(rec.image.data(), file + at + 1, held) == 0);
        for (std::size_t i = held; i < kDownloadImageSize; ++i)
            FUZZ_CHECK(rec.image[i] == 0);
        LImageBytes bytes{};
        std::copy(rec.image.begin(), rec.image.end(), bytes.begin());
        FUZZ_CHECK(!FindOutOfRange(ImageFromBytes(bytes), held));
    }
    FUZZ_CHECK(next == plan.records.size());
    // Every command of the download fits one frame.
    const std::vector<LCmd> cmds = plan.Commands(1);
    FUZZ_CHECK(cmds.size() == 3 + std::size_t(kDownloadBlockCount) * plan.records.size());
    for (const LCmd& c : cmds)
        FUZZ_CHECK(c.Serialize().size() == c.GetData().size() + kFrameOverhead);
}

// The download through the window. Returns the commands sent.
std::vector<LCmd> RunDownload(const std::string& path, std::span<const std::uint8_t> script)
{
    fuzz::RecordingMainWindow& w = fuzz::Window();
    w.connected = true;
    w.online = true;
    FUZZ_CHECK(w.DownloadDevice(QString::fromStdString(path)));
    FUZZ_CHECK(w.sent.size() == 1);
    w.Deliver(fuzz::ReplyFrame(code::CM_MCS_ACK, {})); // the download is open: the system block
    w.Deliver(fuzz::ReplyFrame(code::CM_MCS_ACK, {})); // the system block is written: block 0
    std::size_t step = 0;
    std::size_t seen = 0;
    const std::size_t limit = 3 + 2 * std::size_t(kDownloadBlockCount) * kPresetCount;
    while (w.sent.size() < limit) {
        FUZZ_CHECK(w.sent.size() > seen); // every answer moved the download on
        seen = w.sent.size();
        const LCmd& last = w.sent.back();
        if (last.GetCode() != code::CM_MCS_DOWNLOAD)
            break;
        const std::uint8_t block = last.GetData().at(0);
        const std::uint8_t fault = step < script.size() ? script[step] : 0;
        ++step;
        const std::size_t before = w.sent.size();
        if ((fault & 3) == 1 && std::uint8_t(fault >> 2) != block) {
            // An answer for another block (a repeat, a late one) sends
            // nothing: the block stays awaited.
            w.Deliver(fuzz::ReplyFrame(code::CM_MCS_DOWNLOAD, {std::uint8_t(fault >> 2)}));
            FUZZ_CHECK(w.sent.size() == before);
        } else if ((fault & 3) == 2) {
            // A stray acknowledgement does nothing in the middle of it.
            w.Deliver(fuzz::ReplyFrame(code::CM_MCS_ACK, {}));
            FUZZ_CHECK(w.sent.size() == before);
        }
        w.Deliver(fuzz::ReplyFrame(code::CM_MCS_DOWNLOAD, {block}));
    }
    return w.sent;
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
    const std::size_t fileSize = std::min(size, kDeviceFileSize);
    const std::span<const std::uint8_t> script =
        size > kDeviceFileSize ? std::span<const std::uint8_t>(data + kDeviceFileSize, size - kDeviceFileSize)
                               : std::span<const std::uint8_t>();

    // From the disk or from memory, the same verdict; nothing past the
    // 30th record is read.
    const LDeviceFileCheck check = ReadDeviceFile(path);
    const LDeviceFileCheck direct = ParseDeviceFile(std::span<const std::uint8_t>(data, fileSize));
    FUZZ_CHECK(check.refusal == direct.refusal && check.badRecord == direct.badRecord);
    FUZZ_CHECK(SamePlan(check.plan, direct.plan));

    fuzz::ResetWindow();
    fuzz::RecordingMainWindow& w = fuzz::Window();
    if (!check.ok()) {
        FUZZ_CHECK(check.plan.records.empty());
        // Only record 30 can be cut off in a file long enough, and it is taken.
        FUZZ_CHECK(check.refusal != LFileRefusal::IncompleteRecord);
        if (check.refusal == LFileRefusal::BadSlotNumber || check.refusal == LFileRefusal::OutOfRange)
            FUZZ_CHECK(check.badRecord >= 1 && check.badRecord <= kPresetCount);
        FUZZ_CHECK(check.outOfRange.has_value() == (check.refusal == LFileRefusal::OutOfRange));
        // A refused file sends nothing and starts nothing.
        w.connected = true;
        FUZZ_CHECK(!w.DownloadDevice(QString::fromStdString(path)));
        FUZZ_CHECK(w.sent.empty() && w.jobStep == JOB_IDLE);
        return 0;
    }
    FUZZ_CHECK(fileSize >= kDeviceFileMinSize);
    CheckPlan(data, fileSize, check.plan);

    // The download sends the plan, block by block, and ends with the reset.
    const std::vector<LCmd> sent = RunDownload(path, script);
    const std::vector<LCmd> expected = check.plan.Commands(w.GetDeviceId());
    FUZZ_CHECK(sent.size() == expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i)
        FUZZ_CHECK(SameCommand(sent[i], expected[i]));

    // A model holding the plan's presets writes a file that plans the same
    // download (each preset in its own slot: the editor writes slot r into
    // record r). Not when record 30 was cut off: the zeros it was given
    // need not be in range where a whole record is checked.
    if (!check.plan.records.empty() && check.plan.records.back().record == kPresetCount &&
        fileSize < RecordAt(kPresetCount) + kDeviceRecordDataSize)
        return 0;
    LUnitControl model(nullptr);
    FUZZ_CHECK(model.SetSystemBlock(check.plan.systemBlock));
    std::vector<std::uint8_t> flags(kPresetCount, 0);
    for (const LDownloadRecord& rec : check.plan.records)
        flags[std::size_t(rec.record - 1)] = 0xFF;
    model.SetPresetValidFlags(flags);
    for (const LDownloadRecord& rec : check.plan.records) {
        // Record bytes 1..885 are image bytes 0..884; byte 885 is not in the
        // file, nor those a file cut in record 30 lacks.
        std::array<std::uint8_t, kImageSize> image{};
        std::memcpy(image.data(), data + RecordAt(rec.record) + 1,
                    std::min(kImageSize - 1, fileSize - RecordAt(rec.record) - 1));
        for (int b = 0; b < kBlockCount; ++b) {
            const std::size_t from = std::size_t(b) * kBlockDataSize;
            LBytes block{std::uint8_t(b)};
            block.insert(block.end(), image.begin() + from,
                         image.begin() + std::min<std::size_t>(from + kBlockDataSize, kImageSize));
            FUZZ_CHECK(model.ReceivePresetBlock(rec.record, block));
        }
    }
    const LBytes rebuilt = BuildDeviceFile(model);
    FUZZ_CHECK(rebuilt.size() == kDeviceFileSize);
    const LDeviceFileCheck reread = ParseDeviceFile(rebuilt);
    FUZZ_CHECK(reread.ok() && reread.plan.systemBlock == check.plan.systemBlock);
    FUZZ_CHECK(reread.plan.records.size() == check.plan.records.size());
    for (std::size_t i = 0; i < reread.plan.records.size(); ++i) {
        FUZZ_CHECK(reread.plan.records[i].record == check.plan.records[i].record);
        FUZZ_CHECK(reread.plan.records[i].presetIndex == check.plan.records[i].record - 1);
        FUZZ_CHECK(reread.plan.records[i].image == check.plan.records[i].image);
    }
    return 0;
}
