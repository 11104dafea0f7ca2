/*
 * Keeps the editor's image of the processor's parameters, starting from the factory image, along
 * with the preset flags, names and slots read from the device. Accessors check the channel number
 * (inputs first, outputs after them) and throw std::out_of_range. Setters that send write every
 * channel of the edited channel's link group, then send one command for the edited channel through
 * the host. BeginImageRead starts a read. Received blocks are collected, and on the last one they
 * are copied into the image, except for bytes edited since the read began.
 */
#include "unit_control.h"

#include "defaults.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace {

// Accepts a channel of either side; In and Out add the side check.
void CheckChannel(int channel)
{
    if (!IsChannel(channel))
        throw std::out_of_range("channel index out of range");
}

// Zero bytes show as spaces, so the text is always kPresetNameSize characters wide.
std::string PresetNameText(const std::uint8_t* bytes)
{
    std::string name(kPresetNameSize, ' ');
    for (int i = 0; i < kPresetNameSize; ++i)
        name[i] = bytes[i] == 0 ? ' ' : static_cast<char>(bytes[i]);
    return name;
}

// Device id used to build commands; 0 while no host is attached.
std::uint8_t LUnitDeviceId(const LUnitHost* host) { return host ? host->GetDeviceId() : 0; }

// Bytes of a channel record that a channel copy moves: everything from the
// first parameter after the name (inputs: the gate; outputs: the crossover,
// after the routing mask) up to the link mask.
constexpr std::size_t kInputCopyBegin = offsetof(LInputParams, gate);
constexpr std::size_t kInputCopyEnd = offsetof(LInputParams, linkMask);
constexpr std::size_t kOutputCopyBegin = offsetof(LOutputParams, highPassFreq);
constexpr std::size_t kOutputCopyEnd = offsetof(LOutputParams, linkMask);
// Pinned offsets: an input copy moves 58 - 8 = 50 bytes and an output copy 72 - 10 = 62. A change
// to the record layout stops the build here instead of copying other fields.
static_assert(kInputCopyBegin == 8 && kInputCopyEnd == 58);
static_assert(kOutputCopyBegin == 10 && kOutputCopyEnd == 72);

} // namespace

// The image stays the factory image until a read or a setter changes it; LoadDefaults brings it
// back.
LUnitControl::LUnitControl(LUnitHost* host) : host_(host), image_(FactoryImage()) {}

// ---- record access -------------------------------------------------------

LInputParams& LUnitControl::In(int channel)
{
    // Channel numbers run inputs first, so an output number throws here.
    if (!IsInputChannel(channel))
        throw std::out_of_range("input channel index out of range");
    return image_.inputs[channel];
}

// Delegates to the non-const accessor, which only checks the range and writes nothing.
const LInputParams& LUnitControl::In(int channel) const { return const_cast<LUnitControl*>(this)->In(channel); }

LOutputParams& LUnitControl::Out(int channel)
{
    if (!IsOutputChannel(channel))
        throw std::out_of_range("output channel index out of range");
    // Outputs follow the inputs in channel numbering, so channel kInputCount is outputs[0].
    return image_.outputs[channel - kInputCount];
}

const LOutputParams& LUnitControl::Out(int channel) const { return const_cast<LUnitControl*>(this)->Out(channel); }

LPeqBand& LUnitControl::Band(int channel, int band)
{
    CheckChannel(channel);
    // The band index is checked by std::array::at, which throws std::out_of_range past the last
    // band.
    return IsInputChannel(channel) ? In(channel).peq.at(band) : Out(channel).peq.at(band);
}

LWord& LUnitControl::GainWord(int channel)
{
    CheckChannel(channel);
    return IsInputChannel(channel) ? In(channel).gain : Out(channel).gain;
}

LWord& LUnitControl::PolarityWord(int channel)
{
    CheckChannel(channel);
    return IsInputChannel(channel) ? In(channel).polarity : Out(channel).polarity;
}

LWord& LUnitControl::DelayWord(int channel)
{
    CheckChannel(channel);
    return IsInputChannel(channel) ? In(channel).delay : Out(channel).delay;
}

LWord& LUnitControl::MuteWord(int channel)
{
    CheckChannel(channel);
    // Mute is one shared word per side with one bit per channel at SideBit; callers pick the bit
    // out of it.
    return IsInputChannel(channel) ? image_.inputMute : image_.outputMute;
}

LWord& LUnitControl::EqBypassWord(int channel)
{
    CheckChannel(channel);
    return IsInputChannel(channel) ? image_.inputEqBypass : image_.outputEqBypass;
}

// ---- getters ---------------------------------------------------------------

std::uint16_t LUnitControl::GetGain(int channel) const { return const_cast<LUnitControl*>(this)->GainWord(channel); }

std::uint16_t LUnitControl::GetDelay(int channel) const { return const_cast<LUnitControl*>(this)->DelayWord(channel); }

bool LUnitControl::GetPolarity(int channel) const
{
    return const_cast<LUnitControl*>(this)->PolarityWord(channel) != 0;
}

bool LUnitControl::GetMute(int channel) const
{
    const std::uint16_t word = const_cast<LUnitControl*>(this)->MuteWord(channel);
    return (word >> SideBit(channel)) & 1u;
}

std::uint16_t LUnitControl::GetLinkMask(int channel) const
{
    CheckChannel(channel);
    return IsInputChannel(channel) ? In(channel).linkMask : Out(channel).linkMask;
}

std::uint16_t LUnitControl::GetMatrixMask(int output) const { return Out(output).matrixMask; }

const LUnitControl::ChannelName& LUnitControl::GetChannelName(int channel) const
{
    CheckChannel(channel);
    return IsInputChannel(channel) ? In(channel).name : Out(channel).name;
}

LPeqBand LUnitControl::GetPeqBand(int channel, int band) const
{
    return const_cast<LUnitControl*>(this)->Band(channel, band);
}

LPeqBand LUnitControl::GetDefaultPeqBand(int channel, int band) const
{
    CheckChannel(channel);
    const LParamImage& def = FactoryImage();
    // Always the factory value, whatever the current image holds.
    return IsInputChannel(channel) ? def.inputs[channel].peq.at(band)
                                   : def.outputs[channel - kInputCount].peq.at(band);
}

bool LUnitControl::GetBandBypass(int channel, int band) const
{
    CheckChannel(channel);
    if (band < 0 || band >= 16)
        throw std::out_of_range("band index out of range");
    // One 16-bit word per channel, indexed by the full channel number, with one bit per band.
    return (image_.bandBypass[channel] >> band) & 1u;
}

LCrossoverParams LUnitControl::GetCrossoverParams(int channel) const
{
    CheckChannel(channel);
    LCrossoverParams xo;
    // Inputs and outputs keep the crossover in separate record types, so the four fields are
    // copied one by one.
    if (IsInputChannel(channel)) {
        const LInputParams& in = In(channel);
        xo.highPassFreq = in.highPassFreq;
        xo.lowPassFreq = in.lowPassFreq;
        xo.highPassType = in.highPassType;
        xo.lowPassType = in.lowPassType;
    } else {
        const LOutputParams& out = Out(channel);
        xo.highPassFreq = out.highPassFreq;
        xo.lowPassFreq = out.lowPassFreq;
        xo.highPassType = out.highPassType;
        xo.lowPassType = out.lowPassType;
    }
    return xo;
}

LGateParams LUnitControl::GetGateParams(int input) const { return In(input).gate; }

LCompParams LUnitControl::GetCompParams(int output) const { return Out(output).comp; }

std::uint16_t LUnitControl::GetEqBypassMask(int channel) const
{
    return const_cast<LUnitControl*>(this)->EqBypassWord(channel);
}

std::uint16_t LUnitControl::GetWorkMode() const { return image_.workMode; }

std::uint16_t LUnitControl::GetSineFreq() const { return image_.sineFreq; }

const LUnitControl::PresetName& LUnitControl::GetPresetName() const { return image_.presetName; }

// The preset index is 0-based here (at() throws past the end), unlike the 1-based numbers of
// NotePresetStored and StoredPresetName.
bool LUnitControl::IsPresetValid(int preset) const { return presetValid_.at(static_cast<std::size_t>(preset)) != 0; }

std::uint16_t LUnitControl::GetLinkGroupMask(int channel) const
{
    CheckChannel(channel);
    // A channel whose own mask holds its bit leads its group. Otherwise, the first earlier channel
    // of the same side whose mask holds that bit names the group; failing both, the channel stands
    // alone. Example: side bit 3 with mask 0, and the side's first channel holding 0b1001, gives
    // 0b1001. The result always contains the channel's own bit.
    const auto bit = static_cast<std::uint16_t>(1u << SideBit(channel));
    const std::uint16_t own = GetLinkMask(channel);
    if (own & bit)
        return own;
    for (int k = SideFirst(channel); k < channel; ++k) {
        const std::uint16_t m = GetLinkMask(k);
        if (m & bit)
            return m;
    }
    return bit;
}

// ---- setters that send -----------------------------------------------------

template <typename Write>
void LUnitControl::ForGroup(int channel, Write write)
{
    // Bit i of the group mask is channel SideFirst + i; bits at or above SideCount name no channel
    // here. GetLinkGroupMask also throws for an invalid channel before anything is written.
    const std::uint16_t mask = GetLinkGroupMask(channel);
    const int first = SideFirst(channel);
    for (int i = 0; i < SideCount(channel); ++i)
        if (mask & (1u << i))
            write(first + i);
}

void LUnitControl::Send(const LCmd& cmd, bool noCoalesce)
{
    // Without a host, or while it refreshes, nothing is sent or noted, but the caller's change to
    // the image stands. A sent edit marks the image edited and records the changed bytes, so a
    // read in progress keeps them.
    if (host_ && !host_->IsRefreshing()) {
        imageEditedDuringRead_ = true;
        NoteEditsDuringRead();
        host_->SendCommand(cmd, noCoalesce, kFramed);
    }
}

void LUnitControl::BeginImageRead()
{
    imageEditedDuringRead_ = false;
    // Snapshots the image; bytes that differ from this snapshot later count as edits made during
    // this read.
    readEdits_ = ReadEdits{image_, {}};
}

void LUnitControl::NoteImageEdit()
{
    // Covers edits that reach the image without Send, so a read in progress keeps them too.
    imageEditedDuringRead_ = true;
    NoteEditsDuringRead();
}

void LUnitControl::NoteEditsDuringRead()
{
    if (!readEdits_)
        return;
    // Compares the image with the snapshot byte by byte; each differing byte is marked changed and
    // copied into the snapshot. Marks stay set until the read ends, so a byte edited back to its
    // old value still keeps the local value.
    const auto* now = reinterpret_cast<const std::uint8_t*>(&image_);
    auto* seen = reinterpret_cast<std::uint8_t*>(&readEdits_->seen);
    for (std::size_t i = 0; i < kImageSize; ++i) {
        if (now[i] != seen[i]) {
            readEdits_->changed.set(i);
            seen[i] = now[i];
        }
    }
}

void LUnitControl::SetPeqBand(int channel, int band, const LPeqBand& peq, std::uint8_t bypass)
{
    Band(channel, band); // the edited band must exist
    // Every linked channel gets the band and its bypass bit, but only the edited channel's number
    // goes out in the command.
    ForGroup(channel, [&](int k) {
        Band(k, band) = peq;
        SetBandBypass(k, band, bypass);
    });
    Send(CM_MCS_PEQ(LUnitDeviceId(host_), static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(band), peq,
                    bypass),
         false);
}

void LUnitControl::SetHighPass(int channel, const LCrossoverParams& xo)
{
    ForGroup(channel, [&](int k) {
        if (IsInputChannel(k)) {
            In(k).highPassFreq = xo.highPassFreq;
            In(k).highPassType = xo.highPassType;
        } else {
            Out(k).highPassFreq = xo.highPassFreq;
            Out(k).highPassType = xo.highPassType;
        }
    });
    Send(CM_MCS_HIGH_PASS(LUnitDeviceId(host_), static_cast<std::uint8_t>(channel), xo.highPassFreq, xo.highPassType),
         false);
}

void LUnitControl::SetLowPass(int channel, const LCrossoverParams& xo)
{
    ForGroup(channel, [&](int k) {
        if (IsInputChannel(k)) {
            In(k).lowPassFreq = xo.lowPassFreq;
            In(k).lowPassType = xo.lowPassType;
        } else {
            Out(k).lowPassFreq = xo.lowPassFreq;
            Out(k).lowPassType = xo.lowPassType;
        }
    });
    Send(CM_MCS_LOW_PASS(LUnitDeviceId(host_), static_cast<std::uint8_t>(channel), xo.lowPassFreq, xo.lowPassType),
         false);
}

void LUnitControl::SetGateParams(int input, const LGateParams& gate)
{
    // Rejects an output before anything is written, since ForGroup alone would accept either side.
    In(input);
    ForGroup(input, [&](int k) { In(k).gate = gate; });
    Send(CM_MCS_GATE(LUnitDeviceId(host_), static_cast<std::uint8_t>(input), gate), false);
}

void LUnitControl::SetCompParams(int output, const LCompParams& comp)
{
    // Rejects an input before anything is written, for the same reason as SetGateParams.
    Out(output);
    ForGroup(output, [&](int k) { Out(k).comp = comp; });
    Send(CM_MCS_COMP(LUnitDeviceId(host_), static_cast<std::uint8_t>(output), comp), false);
}

void LUnitControl::SetGain(int channel, std::uint16_t word)
{
    ForGroup(channel, [&](int k) { GainWord(k) = word; });
    Send(CM_MCS_GAIN(LUnitDeviceId(host_), static_cast<std::uint8_t>(channel), word), false);
}

void LUnitControl::SetPolarity(int channel, std::uint8_t flag)
{
    ForGroup(channel, [&](int k) { PolarityWord(k) = flag; });
    Send(CM_MCS_POLARITY(LUnitDeviceId(host_), static_cast<std::uint8_t>(channel), flag), false);
}

void LUnitControl::SetMute(int channel, std::uint8_t flag)
{
    ForGroup(channel, [&](int k) {
        LWord& w = MuteWord(k);
        // Only the channel's bit in the side's shared mute word changes.
        w = WithBit(w, SideBit(k), flag != 0);
    });
    Send(CM_MCS_MUTE(LUnitDeviceId(host_), static_cast<std::uint8_t>(channel), flag), false);
}

void LUnitControl::SetDelay(int channel, std::uint16_t word)
{
    ForGroup(channel, [&](int k) { DelayWord(k) = word; });
    Send(CM_MCS_DELAY(LUnitDeviceId(host_), static_cast<std::uint8_t>(channel), word), false);
}

void LUnitControl::SetMatrixMask(int output, std::uint16_t mask)
{
    // Routing is not linked: only this output's mask is set.
    Out(output).matrixMask = mask;
    Send(CM_MCS_MATRIX(LUnitDeviceId(host_), static_cast<std::uint8_t>(output), mask), false);
}

void LUnitControl::SetLinkMask(int channel, std::uint16_t mask)
{
    CheckChannel(channel);
    if (IsInputChannel(channel))
        In(channel).linkMask = mask;
    else
        Out(channel).linkMask = mask;
    // The mask is stored whole but sent as its low byte only, with noCoalesce set, unlike the
    // parameter setters.
    Send(CM_MCS_CMD(LUnitDeviceId(host_), code::CM_MCS_LINK, static_cast<std::uint8_t>(channel),
                    static_cast<std::uint8_t>(mask & 0xFF)),
         true);
}

void LUnitControl::SetChannelName(int channel, const ChannelName& name)
{
    CheckChannel(channel);
    if (IsInputChannel(channel))
        In(channel).name = name;
    else
        Out(channel).name = name;
    // The name is not applied to linked channels, and it is sent with noCoalesce set, as the link
    // mask is.
    Send(CM_MCS_CHANNEL_NAME(LUnitDeviceId(host_), static_cast<std::uint8_t>(channel), name), true);
}

// ---- setters that only store -----------------------------------------------

void LUnitControl::SetBandBypass(int channel, int band, std::uint8_t flag)
{
    // Store only; SetPeqBand calls it for each linked channel, and the bypass flag travels in its
    // PEQ command.
    CheckChannel(channel);
    if (band < 0 || band >= 16)
        throw std::out_of_range("band index out of range");
    image_.bandBypass[channel] = WithBit(image_.bandBypass[channel], band, flag != 0);
}

void LUnitControl::SetEqBypassMask(int channel, std::uint16_t mask) { EqBypassWord(channel) = mask; }

void LUnitControl::SetWorkMode(std::uint16_t mode) { image_.workMode = mode; }

void LUnitControl::SetSineFreq(std::uint16_t index) { image_.sineFreq = index; }

bool LUnitControl::SetPresetName(std::span<const std::uint8_t> bytes)
{
    // A shorter span changes nothing and returns false; bytes past kPresetNameSize are ignored.
    if (bytes.size() < kPresetNameSize)
        return false;
    std::memcpy(image_.presetName.data(), bytes.data(), kPresetNameSize);
    return true;
}

void LUnitControl::SetPresetValid(int preset) { presetValid_.at(static_cast<std::size_t>(preset)) = 1; }

// Replaces the whole image, including bytes 0 and 1, which a read leaves alone; preset flags,
// names and slots are untouched.
void LUnitControl::LoadDefaults() { image_ = FactoryImage(); }

// ---- receiving ---------------------------------------------------------------

bool LUnitControl::SetPresetValidFlags(std::span<const std::uint8_t> payload)
{
    if (payload.size() < kPresetCount)
        return false;
    for (int i = 0; i < kPresetCount; ++i)
        presetValid_[i] = payload[i] == 0xFF ? 1 : 0;
    return true;
}

void LUnitControl::ClearPresetNames()
{
    // Forgets every received name and shows the default name in each of the host's rows.
    storedNames_.fill(std::nullopt);
    if (!host_)
        return;
    const std::string name(kDefaultPresetName);
    for (int i = 0; i < kPresetCount; ++i)
        host_->ShowPresetName(i, name);
}

bool LUnitControl::SetPresetListName(int row, std::span<const std::uint8_t> payload)
{
    // The row is 1-based; byte 0 of the payload precedes the name and is skipped.
    if (row < 1 || row > kPresetCount || payload.size() < 1 + kPresetNameSize)
        return false;
    PresetName& name = storedNames_[static_cast<std::size_t>(row - 1)].emplace();
    std::memcpy(name.data(), payload.data() + 1, kPresetNameSize);
    if (host_)
        host_->ShowPresetName(row - 1, PresetNameText(payload.data() + 1));
    return true;
}

std::optional<LUnitControl::PresetName> LUnitControl::StoredPresetName(int preset) const
{
    if (preset < 1 || preset > kPresetCount)
        return std::nullopt;
    // Returns nullopt both for an out-of-range number and for a preset whose name was never
    // received or noted.
    return storedNames_[static_cast<std::size_t>(preset - 1)];
}

void LUnitControl::NotePresetStored(int preset)
{
    if (preset < 1 || preset > kPresetCount)
        return;
    // Records the image's current preset name as the stored name of that 1-based slot.
    presetValid_[static_cast<std::size_t>(preset - 1)] = 1;
    storedNames_[static_cast<std::size_t>(preset - 1)] = image_.presetName;
}

bool LUnitControl::SetSystemBlock(std::span<const std::uint8_t> payload)
{
    // Only a payload of exactly kSystemBlockSize bytes is accepted.
    if (payload.size() != kSystemBlockSize)
        return false;
    std::memcpy(systemBlock_.data(), payload.data(), kSystemBlockSize);
    return true;
}

bool LUnitControl::StoreBlock(BlockArea& area, std::span<const std::uint8_t> payload)
{
    // Byte 0 is the block index and the rest is its data, at most kBlockDataSize bytes; block 2
    // lands at 2 * kBlockDataSize. A payload holding only the index is accepted and copies
    // nothing.
    if (payload.empty() || payload[0] >= kBlockCount || payload.size() - 1 > kBlockDataSize)
        return false;
    const std::size_t at = static_cast<std::size_t>(payload[0]) * kBlockDataSize;
    std::memcpy(area.data() + at, payload.data() + 1, payload.size() - 1);
    return true;
}

bool LUnitControl::ReceiveCurrentBlock(std::span<const std::uint8_t> payload)
{
    if (!StoreBlock(rxBlocks_, payload))
        return false;
    // Only the last block index applies the assembled data, whatever order the blocks arrived in;
    // blocks not received keep what the buffer held before.
    if (payload[0] == kBlockCount - 1) {
        auto* dst = reinterpret_cast<std::uint8_t*>(&image_);
        if (readEdits_) {
            NoteEditsDuringRead(); // also what changed after the last edit went out (the test signal)
            // Bytes 0 and 1 of the image are never taken from the device, and bytes marked changed
            // during the read keep their local value.
            for (std::size_t i = 2; i < kImageSize; ++i)
                if (!readEdits_->changed.test(i))
                    dst[i] = rxBlocks_[i];
        } else {
            std::memcpy(dst + 2, rxBlocks_.data() + 2, kImageSize - 2);
        }
        // Ends the read: later edits are no longer tracked until the next BeginImageRead.
        readEdits_.reset();
    }
    return true;
}

bool LUnitControl::ReceivePresetBlock(int slot, std::span<const std::uint8_t> payload)
{
    // The slot is 1-based; an invalid slot or block is rejected before anything is stored.
    if (slot < 1 || slot > kPresetCount)
        return false;
    if (!StoreBlock(rxPresetBlocks_, payload))
        return false;
    if (payload[0] == kBlockCount - 1) {
        PresetSlot& s = presetSlots_[slot - 1];
        // Slot layout: the slot number in byte 0, then the whole received image from its byte 0
        // on.
        s[0] = static_cast<std::uint8_t>(slot);
        std::memcpy(s.data() + 1, rxPresetBlocks_.data(), kImageSize);
    }
    return true;
}

const LUnitControl::PresetSlot& LUnitControl::GetPresetSlot(int slot) const
{
    if (slot < 1 || slot > kPresetCount)
        throw std::out_of_range("preset slot out of range");
    return presetSlots_[slot - 1];
}

// ---- channel copy --------------------------------------------------------------

bool LUnitControl::CopyChannel(int source, int destination)
{
    CheckChannel(source);
    CheckChannel(destination);
    // Only channels of the same side can be copied; for mixed sides, false is returned and nothing
    // changes.
    if (IsInputChannel(source) != IsInputChannel(destination))
        return false;
    // The band bypass word and the mute and EQ bypass bits move along with the byte range, while
    // the name and link mask stay with the destination.
    image_.bandBypass[destination] = image_.bandBypass[source];
    LWord& mute = MuteWord(source);
    mute = WithBit(mute, SideBit(destination), (mute >> SideBit(source)) & 1u);
    LWord& eq = EqBypassWord(source);
    eq = WithBit(eq, SideBit(destination), (eq >> SideBit(source)) & 1u);
    // Only the image changes: nothing is sent and no read edit is noted here. memmove also copes
    // with a source equal to the destination.
    if (IsInputChannel(source)) {
        auto* from = reinterpret_cast<const std::uint8_t*>(&In(source));
        auto* to = reinterpret_cast<std::uint8_t*>(&In(destination));
        std::memmove(to + kInputCopyBegin, from + kInputCopyBegin, kInputCopyEnd - kInputCopyBegin);
    } else {
        auto* from = reinterpret_cast<const std::uint8_t*>(&Out(source));
        auto* to = reinterpret_cast<std::uint8_t*>(&Out(destination));
        std::memmove(to + kOutputCopyBegin, from + kOutputCopyBegin, kOutputCopyEnd - kOutputCopyBegin);
    }
    return true;
}
