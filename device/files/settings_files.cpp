/*
 * Converts the parameter image to and from the two settings-file formats. A current-settings file
 * is image bytes 2..875 behind the magic. ParsePresetFile checks it, StorePresetFile feeds it to
 * the model through its block-receive path, and PresetFileCommands gives the command list that
 * sets the processor the same way. A device settings file is built from the model's system block
 * and preset slots. ParseDeviceFile checks it before anything is sent and yields an LDownloadPlan,
 * whose records LDownloadCursor hands out block by block as replies arrive. Both saves go through
 * SaveName and WriteFileAtomically.
 */
#include "settings_files.h"

#include "constants.h"

#include <algorithm>
#include <cstring>

namespace {

static_assert(kFileMagic.size() == kFileMagicSize);
// 16 magic bytes, 874 image bytes and CR LF make the 892-byte file.
static_assert(kFileMagicSize + kPresetFileImageSize + 2 == kPresetFileSize);
static_assert(kPresetFileImageFirst + kPresetFileImageSize == 876);
// 16 magic bytes and the 19-byte system block put record 1 at offset 35, and 35 + 30 * 888 gives
// the full size 26675.
static_assert(kFileMagicSize + kSystemBlockSize == kDeviceFileRecordsAt);
static_assert(kDeviceFileRecordsAt + kPresetCount * kDeviceRecordSize == kDeviceFileSize);
static_assert(kDeviceRecordDataSize + 2 == kDeviceRecordSize);
static_assert(kDeviceRecordDataSize <= static_cast<std::size_t>(kPresetSlotSize));
// 17 blocks of 50 bytes plus one of 26 cover the 876 image bytes a download sends.
static_assert((kDownloadBlockCount - 1) * kBlockDataSize + kDownloadLastBlockSize == kDownloadImageSize);

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

bool HasMagic(std::span<const std::uint8_t> file)
{
    // The size test comes first, so a file shorter than the magic is refused without reading past
    // its end.
    return file.size() >= kFileMagicSize && std::memcmp(file.data(), kFileMagic.data(), kFileMagicSize) == 0;
}

void AppendMagic(LBytes& out) { out.insert(out.end(), kFileMagic.begin(), kFileMagic.end()); }

// The image that a current-settings file describes; bytes outside 2..875
// are zero.
LParamImage ImageOfBody(const LPresetFileBody& body)
{
    LImageBytes bytes{};
    // Only image bytes 2..875 come from the body; the zero-initialised array leaves bytes 0, 1 and
    // 876 onward at zero for the range check.
    std::copy(body.begin(), body.end(), bytes.begin() + kPresetFileImageFirst);
    return ImageFromBytes(bytes);
}

std::uint8_t Ch(int channel) { return static_cast<std::uint8_t>(channel); }
std::uint8_t Bit(std::uint16_t word, int bit) { return static_cast<std::uint8_t>((word >> bit) & 1u); }

LSaveResult SaveFile(const std::filesystem::path& chosen, std::string_view extension, const LBytes& bytes,
                     LFileCalls* calls)
{
    LSaveResult r;
    const std::optional<std::filesystem::path> name = SaveName(chosen, extension);
    // A name SaveName refuses, such as "" or "..", gives invalid_argument and reports the chosen
    // path as given, with nothing written.
    if (!name) {
        r.path = chosen;
        r.error = std::make_error_code(std::errc::invalid_argument);
        return r;
    }
    r.path = *name;
    // Only the base part is assigned, so the path set above survives the write's result.
    static_cast<LFileResult&>(r) = WriteFileAtomically(*name, bytes, calls);
    return r;
}

} // namespace

// ---- current-settings file --------------------------------------------------

std::string GetImageText(const LParamImage& image)
{
    const LImageBytes bytes = ImageToBytes(image);
    std::string text(kFileMagic);
    const auto first = bytes.begin() + kPresetFileImageFirst;
    // Appending from iterators keeps zero bytes, so the text is always 16 + 874 = 890 characters.
    text.append(first, first + kPresetFileImageSize);
    return text;
}

LBytes BuildPresetFile(const LParamImage& image)
{
    const std::string text = GetImageText(image);
    LBytes file(text.begin(), text.end());
    file.push_back(kCr);
    file.push_back(kLf);
    return file;
}

LPresetFileCheck ParsePresetFile(std::span<const std::uint8_t> file)
{
    LPresetFileCheck check;
    // Size is checked before the magic; either failure returns before the range check.
    if (file.size() != kPresetFileSize)
        check.refusal = LFileRefusal::WrongSize;
    else if (!HasMagic(file))
        check.refusal = LFileRefusal::WrongMagic;
    if (!check.ok())
        return check;
    LPresetFileBody body;
    std::copy_n(file.begin() + kFileMagicSize, kPresetFileImageSize, body.begin());
    // Range-checks the image with bytes outside 2..875 at zero. The body is copied out only when
    // every value passes, so a refused check carries a zeroed body.
    check.outOfRange = FindOutOfRange(ImageOfBody(body));
    if (check.outOfRange)
        check.refusal = LFileRefusal::OutOfRange;
    else
        check.body = body;
    return check;
}

LPresetFileCheck ReadPresetFile(const std::filesystem::path& path)
{
    // One byte more than the file may have, so that a longer one shows.
    const LReadResult read = ReadFileHead(path, kPresetFileSize + 1);
    if (!read.ok) {
        LPresetFileCheck check;
        check.refusal = LFileRefusal::ReadFailed;
        check.readError = read.error;
        return check;
    }
    // A file of 893 bytes or more reads back as 893 bytes and is refused as WrongSize.
    return ParsePresetFile(read.bytes);
}

void StorePresetFile(LUnitControl& model, const LPresetFileBody& body)
{
    // The model takes image bytes 2..885 as a whole through its receive
    // area; bytes 876..885 go in with the values they have.
    LImageBytes bytes = ImageToBytes(model.Image());
    std::copy(body.begin(), body.end(), bytes.begin() + kPresetFileImageFirst);
    for (int b = 0; b < kBlockCount; ++b) {
        const std::size_t from = static_cast<std::size_t>(b) * kBlockDataSize;
        const std::size_t to = std::min(from + kBlockDataSize, kImageSize);
        // Each payload is the block index and then up to kBlockDataSize image bytes, e.g. block 2
        // carries 2 then bytes 100..149. The min stops the last block at kImageSize.
        LBytes payload{static_cast<std::uint8_t>(b)};
        payload.insert(payload.end(), bytes.begin() + from, bytes.begin() + to);
        model.ReceiveCurrentBlock(payload);
    }
}

std::vector<LCmd> PresetFileCommands(const LPresetFileBody& body, std::uint8_t id)
{
    const LParamImage img = ImageOfBody(body);
    std::vector<LCmd> cmds;
    // 2 names + 12 unlinks + 4*7 input + 8*8 output + 12 mutes + (4*5 + 8*7) bands + 12 links =
    // 206.
    cmds.reserve(kPresetFileCommandCount);

    cmds.push_back(CM_MCS_PRESETNAME(id, img.presetName));
    cmds.push_back(CM_MCS_PRESETNAME(id, img.presetName));

    // Every channel alone first, so that no parameter below is passed on to
    // a channel linked by the masks the processor held before.
    for (int c = 0; c < kChannelCount; ++c)
        cmds.push_back(CM_MCS_CMD(id, code::CM_MCS_LINK, Ch(c), static_cast<std::uint8_t>(1u << SideBit(c))));

    for (int c = 0; c < kInputCount; ++c) {
        const LInputParams& in = img.inputs[c];
        cmds.push_back(CM_MCS_CHANNEL_NAME(id, Ch(c), in.name));
        cmds.push_back(CM_MCS_GATE(id, Ch(c), in.gate));
        cmds.push_back(CM_MCS_HIGH_PASS(id, Ch(c), in.highPassFreq, in.highPassType));
        cmds.push_back(CM_MCS_LOW_PASS(id, Ch(c), in.lowPassFreq, in.lowPassType));
        cmds.push_back(CM_MCS_GAIN(id, Ch(c), in.gain));
        // Any nonzero polarity byte is sent as 1.
        cmds.push_back(CM_MCS_POLARITY(id, Ch(c), in.polarity != 0 ? 1 : 0));
        cmds.push_back(CM_MCS_DELAY(id, Ch(c), in.delay));
    }
    for (int c = kInputCount; c < kChannelCount; ++c) {
        const LOutputParams& out = img.outputs[c - kInputCount];
        cmds.push_back(CM_MCS_CHANNEL_NAME(id, Ch(c), out.name));
        cmds.push_back(CM_MCS_MATRIX(id, Ch(c), out.matrixMask));
        cmds.push_back(CM_MCS_HIGH_PASS(id, Ch(c), out.highPassFreq, out.highPassType));
        cmds.push_back(CM_MCS_LOW_PASS(id, Ch(c), out.lowPassFreq, out.lowPassType));
        cmds.push_back(CM_MCS_COMP(id, Ch(c), out.comp));
        cmds.push_back(CM_MCS_GAIN(id, Ch(c), out.gain));
        cmds.push_back(CM_MCS_POLARITY(id, Ch(c), out.polarity != 0 ? 1 : 0));
        cmds.push_back(CM_MCS_DELAY(id, Ch(c), out.delay));
    }
    for (int c = 0; c < kChannelCount; ++c) {
        const std::uint16_t mute = IsInputChannel(c) ? img.inputMute : img.outputMute;
        // Inputs read inputMute and outputs read outputMute, each at the channel's SideBit bit.
        cmds.push_back(CM_MCS_MUTE(id, Ch(c), Bit(mute, SideBit(c))));
    }
    for (int c = 0; c < kChannelCount; ++c) {
        for (int b = 0; b < BandCount(c); ++b) {
            const LPeqBand& band = IsInputChannel(c) ? img.inputs[c].peq[b] : img.outputs[c - kInputCount].peq[b];
            // Bit b of the channel's band-bypass word goes with band b.
            cmds.push_back(CM_MCS_PEQ(id, Ch(c), static_cast<std::uint8_t>(b), band, Bit(img.bandBypass[c], b)));
        }
    }
    // The file's link groups, once every parameter is in place.
    for (int c = 0; c < kChannelCount; ++c) {
        const LWord mask = IsInputChannel(c) ? img.inputs[c].linkMask : img.outputs[c - kInputCount].linkMask;
        // Only the mask's lo part goes into the command.
        cmds.push_back(CM_MCS_CMD(id, code::CM_MCS_LINK, Ch(c), mask.lo));
    }
    return cmds;
}

std::vector<LCmd> ApplyImage(LUnitControl& model, const LPresetFileBody& body, std::uint8_t deviceId)
{
    // The model is updated before the commands are built; both come from the same body.
    StorePresetFile(model, body);
    return PresetFileCommands(body, deviceId);
}

LSaveResult SavePresetFile(const LParamImage& image, const std::filesystem::path& chosen, LFileCalls* calls)
{
    return SaveFile(chosen, kPresetFileExtension, BuildPresetFile(image), calls);
}

// ---- device settings file ---------------------------------------------------

LBytes BuildDeviceFile(const LUnitControl& model)
{
    LBytes file;
    file.reserve(kDeviceFileSize);
    AppendMagic(file);
    const auto& system = model.SystemBlock();
    file.insert(file.end(), system.begin(), system.end());
    // Records are numbered 1..30: IsPresetValid is asked with r - 1 and GetPresetSlot with r.
    for (int r = 1; r <= kPresetCount; ++r) {
        if (model.IsPresetValid(r - 1)) {
            const auto& slot = model.GetPresetSlot(r);
            file.insert(file.end(), slot.begin(), slot.begin() + kDeviceRecordDataSize);
        } else {
            // An empty preset's record is 886 bytes of 0x64, still followed by CR LF, so each
            // record stays 888 bytes.
            file.insert(file.end(), kDeviceRecordDataSize, kEmptyRecordByte);
        }
        file.push_back(kCr);
        file.push_back(kLf);
    }
    return file;
}

LSaveResult SaveDeviceFile(const LUnitControl& model, const std::filesystem::path& chosen, LFileCalls* calls)
{
    return SaveFile(chosen, kDeviceFileExtension, BuildDeviceFile(model), calls);
}

std::span<const std::uint8_t> LDownloadRecord::BlockBytes(int block) const
{
    const std::size_t from = static_cast<std::size_t>(block) * kBlockDataSize;
    // Block 17 covers bytes 850..875 (26 bytes); block 3 covers 150..199.
    const std::size_t count = block == kDownloadBlockCount - 1 ? kDownloadLastBlockSize : kBlockDataSize;
    return std::span<const std::uint8_t>(image).subspan(from, count);
}

LCmd LDownloadRecord::Block(std::uint8_t deviceId, int block) const
{
    const std::span<const std::uint8_t> bytes = BlockBytes(block);
    return CM_MCS_DOWNLOAD(deviceId, presetIndex, static_cast<std::uint8_t>(block),
                           static_cast<std::uint8_t>(bytes.size()), bytes);
}

LCmd LDownloadPlan::StartCommand(std::uint8_t deviceId) const
{
    return CM_MCS_CMD(deviceId, code::CM_MCS_DOWNLOAD_START);
}

LCmd LDownloadPlan::SystemBlockCommand(std::uint8_t deviceId) const
{
    // Byte 0 of the 19-byte system block is left out; bytes 1..18 are sent.
    return CM_MCS_WRITE_EEPROM(deviceId, kSystemBlockWriteAddress, kSystemBlockWriteCount,
                               std::span<const std::uint8_t>(systemBlock).subspan(1, kSystemBlockWriteCount));
}

LCmd LDownloadPlan::ResetCommand(std::uint8_t deviceId) const { return CM_MCS_MCU_RESET(deviceId); }

std::vector<LCmd> LDownloadPlan::Commands(std::uint8_t deviceId) const
{
    std::vector<LCmd> cmds;
    // Two records give 3 + 18 * 2 = 39 commands.
    cmds.reserve(3 + kDownloadBlockCount * records.size());
    cmds.push_back(StartCommand(deviceId));
    cmds.push_back(SystemBlockCommand(deviceId));
    for (const LDownloadRecord& rec : records)
        for (int b = 0; b < kDownloadBlockCount; ++b)
            cmds.push_back(rec.Block(deviceId, b));
    cmds.push_back(ResetCommand(deviceId));
    return cmds;
}

LDeviceFileCheck ParseDeviceFile(std::span<const std::uint8_t> file)
{
    LDeviceFileCheck check;
    if (file.size() < kDeviceFileMinSize) {
        check.refusal = LFileRefusal::TooShort;
        return check;
    }
    if (!HasMagic(file)) {
        check.refusal = LFileRefusal::WrongMagic;
        return check;
    }
    LDownloadPlan plan;
    std::copy_n(file.begin() + kFileMagicSize, kSystemBlockSize, plan.systemBlock.begin());
    for (int r = 1; r <= kPresetCount; ++r) {
        const std::size_t at = kDeviceFileRecordsAt + static_cast<std::size_t>(r - 1) * kDeviceRecordSize;
        // Bytes of this record present in the file, at most 888. In the shortest 26615-byte file
        // record 30 starts at 25787, so present is 828.
        const std::size_t present = file.size() > at ? std::min(file.size() - at, kDeviceRecordSize) : 0;
        // A record cut off before its stored flag holds no preset.
        if (present < 2 || file[at + 1] != kStoredFlag)
            continue;
        // The shortest file cuts record 30 (at its 828th byte); the bytes it
        // lacks are zero. Any other record must lie whole in the file.
        if (present < kDeviceRecordDataSize && r != kPresetCount) {
            check.refusal = LFileRefusal::IncompleteRecord;
            check.badRecord = r;
            return check;
        }
        const std::uint8_t slot = file[at];
        // The slot number is taken from record byte 0 and must be 1..30. Records with the same
        // slot number all enter the plan.
        if (slot < 1 || slot > kPresetCount) {
            check.refusal = LFileRefusal::BadSlotNumber;
            check.badRecord = r;
            return check;
        }
        // Image bytes 0..884 of the preset, as far as the file holds them.
        const std::size_t imageBytes = std::min(present, kDeviceRecordDataSize) - 1;
        LImageBytes bytes{};
        std::copy_n(file.begin() + at + 1, imageBytes, bytes.begin());
        // Passing imageBytes limits the check to fields the file holds at least in part.
        check.outOfRange = FindOutOfRange(ImageFromBytes(bytes), imageBytes);
        if (check.outOfRange) {
            check.refusal = LFileRefusal::OutOfRange;
            check.badRecord = r;
            return check;
        }
        LDownloadRecord rec;
        rec.record = r;
        rec.presetIndex = static_cast<std::uint8_t>(slot - 1);
        // Only bytes 0..875 of the 885 checked image bytes are kept, since a download sends no
        // more.
        std::copy_n(bytes.begin(), kDownloadImageSize, rec.image.begin());
        plan.records.push_back(rec);
    }
    check.plan = std::move(plan);
    return check;
}

LDeviceFileCheck ReadDeviceFile(const std::filesystem::path& path)
{
    // Nothing after record 30 is ever used.
    const LReadResult read = ReadFileHead(path, kDeviceFileSize);
    if (!read.ok) {
        LDeviceFileCheck check;
        check.refusal = LFileRefusal::ReadFailed;
        check.readError = read.error;
        return check;
    }
    return ParseDeviceFile(read.bytes);
}

// ---- download cursor ---------------------------------------------------------

std::optional<LCmd> LDownloadCursor::First()
{
    if (Finished())
        return std::nullopt;
    // Always block 0; next_ only moves on in AfterBlockReply.
    return plan_.records[next_].Block(deviceId_, 0);
}

std::optional<LCmd> LDownloadCursor::AfterBlockReply(std::uint8_t block)
{
    if (Finished())
        return std::nullopt;
    // The block number is taken from the reply: b below 17 gives block b + 1 of the same record.
    if (block < kDownloadBlockCount - 1)
        return plan_.records[next_].Block(deviceId_, block + 1);
    // After block 17 the cursor moves on, e.g. with one record next_ becomes 1 and First returns
    // nothing.
    ++next_;
    return First();
}

// The record's place in the file (1..30), not its slot number.
int LDownloadCursor::CurrentRecord() const { return Finished() ? 0 : plan_.records[next_].record; }
