// The two settings files on the PC.
//
// Current-settings file (".prs"), 892 bytes:
//   0    16   file magic "***QK715V010****"
//   16   874  image bytes 2..875 (preset name, channel records, mute words,
//             band-bypass words)
//   890  2    CR LF
//
// Device settings file (".unt"), 26675 bytes as written:
//   0    16   file magic
//   16   19   the processor's system block
//   35 + 888 (r - 1), 888 bytes: record r = 1..30:
//        0    1    slot number r                (empty preset: 0x64)
//        1    885  image bytes 0..884 of preset r (empty preset: 0x64 each)
//        886  2    CR LF
//   A stored preset's record has 0xFF at record byte 1 (the image's stored
//   flag). Files of at least 26615 bytes are read; records are taken by
//   their offset, and anything after record 30 is never used. In a file
//   shorter than 26675 bytes record 30 is cut off: its missing bytes are
//   zero.
//
// Nothing of a file reaches the model or the processor unless every value
// it carries lies in its range (FindOutOfRange, image_ranges.h): of a
// current-settings file all of it, of a device settings file every stored
// record.
//
// Open: ReadPresetFile (or ParsePresetFile on bytes), then ApplyImage, which
// stores the file in the model and gives the commands to send.
// Save: SavePresetFile. Upload end: SaveDeviceFile. Download: ReadDeviceFile
// (or ParseDeviceFile) gives an LDownloadPlan; LDownloadCursor walks it.
#pragma once

#include "file_io.h"
#include "save_name.h"

#include "cmd.h"
#include "image.h"
#include "image_ranges.h"
#include "unit_control.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

inline constexpr std::size_t kFileMagicSize = 16;

inline constexpr std::size_t kPresetFileSize = 892;
inline constexpr std::size_t kPresetFileImageFirst = 2; // image bytes 2..875 are in the file
inline constexpr std::size_t kPresetFileImageSize = 874;

inline constexpr std::size_t kDeviceFileSize = 26675;
inline constexpr std::size_t kDeviceFileMinSize = 26615;
inline constexpr std::size_t kDeviceFileRecordsAt = 35;
inline constexpr std::size_t kDeviceRecordSize = 888;
inline constexpr std::size_t kDeviceRecordDataSize = 886; // slot number and image bytes 0..884
inline constexpr std::uint8_t kEmptyRecordByte = 0x64;
inline constexpr std::uint8_t kStoredFlag = 0xFF;

// A download sends image bytes 0..875: 17 blocks of 50 bytes and one of 26.
inline constexpr std::size_t kDownloadImageSize = 876;
inline constexpr int kDownloadBlockCount = 18;
inline constexpr std::size_t kDownloadLastBlockSize = 26;
// The system-block bytes that a download writes back: 1..18 at address 1.
inline constexpr std::uint16_t kSystemBlockWriteAddress = 1;
inline constexpr std::uint8_t kSystemBlockWriteCount = 18;

// Why a file was refused. The window shows "Open File Error !!" for a
// current-settings file and "Download File Error !!" for a device settings
// file whatever the reason (a read error: the system's message too).
enum class LFileRefusal {
    None,
    ReadFailed,       // the file could not be read
    WrongSize,        // current-settings file not exactly 892 bytes
    TooShort,         // device settings file under 26615 bytes
    WrongMagic,       // the first 16 bytes are not the magic
    IncompleteRecord, // a stored preset's record before the 30th is cut off by the end of the file
    BadSlotNumber,    // a stored preset's record carries a slot number outside 1..30
    OutOfRange,       // a value of the settings (of a stored record) lies outside its range
};

// ---- current-settings file --------------------------------------------------

// The file's contents after the magic: image bytes 2..875.
using LPresetFileBody = std::array<std::uint8_t, kPresetFileImageSize>;

// The magic followed by image bytes 2..875, one character per byte, zero
// bytes included: 890 characters.
std::string GetImageText(const LParamImage& image);
// The whole current-settings file: GetImageText and CR LF, 892 bytes.
LBytes BuildPresetFile(const LParamImage& image);

struct LPresetFileCheck {
    LFileRefusal refusal = LFileRefusal::None;
    std::error_code readError; // with ReadFailed
    std::optional<LRangeFault> outOfRange; // with OutOfRange: the first such field
    LPresetFileBody body{};                // only when ok()

    bool ok() const { return refusal == LFileRefusal::None; }
};

// Checks a current-settings file: exactly 892 bytes that begin with the
// magic, and every value of the settings in its range. The last two bytes
// are not looked at.
LPresetFileCheck ParsePresetFile(std::span<const std::uint8_t> file);
LPresetFileCheck ReadPresetFile(const std::filesystem::path& path);

// Stores image bytes 2..875 from the file into the model's image, as they
// are: no link group is applied (the file holds the link masks). Image bytes
// 0, 1 and 876..885 keep their values. Uses the model's receive area, so it
// must not run while the processor's image blocks are being read.
void StorePresetFile(LUnitControl& model, const LPresetFileBody& body);

// The 206 commands that send every parameter of a current-settings file, in
// the order they are sent: the preset name twice; every channel's link mask
// cut to the channel's own bit; per input its name, gate, high pass, low
// pass, gain, polarity, delay; per output its name, routing, high pass, low
// pass, compressor, gain, polarity, delay; the twelve mutes; the 20 input
// and 56 output PEQ bands with their bypass bits; last the file's twelve
// link masks. Each goes out with coalescing forbidden, whether the main
// window is refreshing or not.
//
// The processor passes a gain, mute, PEQ band (every parameter but names,
// routing and link masks) on to the channels linked with the one addressed,
// by the link masks it holds at that moment. With every channel alone while
// the parameters arrive, each reaches its own channel only, and the
// processor ends with the file's settings, as the model does.
inline constexpr std::size_t kPresetFileCommandCount = 206;
std::vector<LCmd> PresetFileCommands(const LPresetFileBody& body, std::uint8_t deviceId);

// StorePresetFile, then the commands to send.
std::vector<LCmd> ApplyImage(LUnitControl& model, const LPresetFileBody& body, std::uint8_t deviceId);

struct LSaveResult : LFileResult {
    std::filesystem::path path; // the name written (or attempted)
};

// Writes the current-settings file of `image` under the save name of
// `chosen` (SaveName with ".prs"), replacing the file only when complete.
LSaveResult SavePresetFile(const LParamImage& image, const std::filesystem::path& chosen,
                           LFileCalls* calls = nullptr);

// ---- device settings file ---------------------------------------------------

// The device settings file of the model: its system block and, for presets
// 1..30, the slot of each stored preset (IsPresetValid) or an empty record.
LBytes BuildDeviceFile(const LUnitControl& model);

// Writes BuildDeviceFile under the save name of `chosen` (".unt").
LSaveResult SaveDeviceFile(const LUnitControl& model, const std::filesystem::path& chosen,
                           LFileCalls* calls = nullptr);

// One stored preset of a device settings file, as a download sends it.
struct LDownloadRecord {
    int record = 0;               // 1..30: its place in the file
    std::uint8_t presetIndex = 0; // slot number - 1: every block carries it
    std::array<std::uint8_t, kDownloadImageSize> image{}; // image bytes 0..875

    // The image bytes that block 0..17 carries (50 bytes; 26 in block 17).
    std::span<const std::uint8_t> BlockBytes(int block) const;
    // CM_MCS_DOWNLOAD [block, preset index, the block's bytes].
    LCmd Block(std::uint8_t deviceId, int block) const;
};

// Everything that a whole-device download sends, taken from a checked file.
struct LDownloadPlan {
    std::array<std::uint8_t, kSystemBlockSize> systemBlock{};
    std::vector<LDownloadRecord> records; // stored presets in file order, at most 30

    // CM_MCS_DOWNLOAD_START, which opens the download.
    LCmd StartCommand(std::uint8_t deviceId) const;
    // CM_MCS_WRITE_EEPROM: system-block bytes 1..18 to address 1.
    LCmd SystemBlockCommand(std::uint8_t deviceId) const;
    // CM_MCS_MCU_RESET, which ends it.
    LCmd ResetCommand(std::uint8_t deviceId) const;
    // The whole download in order: start, system block, 18 blocks per
    // record, reset (3 + 18 n commands).
    std::vector<LCmd> Commands(std::uint8_t deviceId) const;
};

struct LDeviceFileCheck {
    LFileRefusal refusal = LFileRefusal::None;
    std::error_code readError; // with ReadFailed
    int badRecord = 0;         // 1..30 with IncompleteRecord, BadSlotNumber and OutOfRange
    std::optional<LRangeFault> outOfRange; // with OutOfRange: the first such field of that record
    LDownloadPlan plan;

    bool ok() const { return refusal == LFileRefusal::None; }
};

// Checks a whole device settings file before anything is sent: at least
// 26615 bytes, the magic, and every record among the first 30 that is marked
// stored (record byte 1 is 0xFF) lies whole in the file (its 886 data bytes;
// record 30 may be cut off, its missing bytes are zero), carries a slot
// number 1..30 and holds every value in its range (of record 30 the fields
// the file holds at least in part). Only then is there a plan.
LDeviceFileCheck ParseDeviceFile(std::span<const std::uint8_t> file);
LDeviceFileCheck ReadDeviceFile(const std::filesystem::path& path);

// Walks a download plan as the processor's replies come in.
//   acknowledgement of the system block -> First()
//   reply 0x25 [block b]                  -> AfterBlockReply(b)
// Each returns the next CM_MCS_DOWNLOAD to send, or nothing when every record
// has been sent (then the window sends ResetCommand).
class LDownloadCursor {
public:
    LDownloadCursor(LDownloadPlan plan, std::uint8_t deviceId) : plan_(std::move(plan)), deviceId_(deviceId) {}

    const LDownloadPlan& Plan() const { return plan_; }

    // Block 0 of the first record not yet sent.
    std::optional<LCmd> First();
    // The processor took block `block` of the current record: block b + 1
    // while b is below 17, else block 0 of the next record.
    std::optional<LCmd> AfterBlockReply(std::uint8_t block);

    // Records whose 18 blocks have all been answered.
    int RecordsDone() const { return static_cast<int>(next_); }
    // The file record (1..30) being sent, 0 when none is.
    int CurrentRecord() const;
    bool Finished() const { return next_ >= plan_.records.size(); }

private:
    LDownloadPlan plan_;
    std::uint8_t deviceId_;
    std::size_t next_ = 0; // index into plan_.records of the record being sent
};
