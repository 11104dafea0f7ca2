/*
 * Simulates a processor at the far end of a link. Bytes from a link are assembled into frames.
 * Each frame addressed to this device ID is logged and then executed against an in-memory settings
 * image, preset slots, a system block and lock state. The reply is turned into a timed list of
 * writes. One mutex guards all state: public methods take it, while Execute, Plan, the Locked
 * methods and the parameter helpers expect it already held. Fault settings (delay, drops,
 * duplicates, splitting, garbage, closing, silence) are keyed to a running reply counter and
 * applied in Plan, and a condition variable lets tests wait on the log.
 */
#include "sim_processor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace sim {

namespace {

// The log keeps at most this many entries; LogLocked drops the oldest from the front once the
// limit is passed.
constexpr std::size_t kLogLimit = 65536;
constexpr char kDiscovery[] = "Discovery: Who is out there?"; // sent with its terminating zero

// Channel numbering: 0..3 are inputs and 4 up to kSimChannelCount - 1 are outputs. The helpers
// below give, for either side, the first channel, the number of channels a link mask covers (4 or
// 8) and the PEQ band count (5 or 7).
bool IsInput(int c) { return c >= 0 && c < 4; }
bool IsOutput(int c) { return c >= 4 && c < kSimChannelCount; }
bool IsChannel(int c) { return c >= 0 && c < kSimChannelCount; }
int SideFirst(int c) { return c < 4 ? 0 : 4; }
int SideCount(int c) { return c < 4 ? 4 : 8; }
int Bands(int c) { return c < 4 ? 5 : 7; }

// Offsets of the fields that sit at different places in the two records.
std::size_t HighPassFreqAt(int c) { return img::Record(c) + (c < 4 ? img::in::kHighPassFreq : img::out::kHighPassFreq); }
std::size_t LowPassFreqAt(int c) { return img::Record(c) + (c < 4 ? img::in::kLowPassFreq : img::out::kLowPassFreq); }
std::size_t HighPassTypeAt(int c) { return img::Record(c) + (c < 4 ? img::in::kHighPassType : img::out::kHighPassType); }
std::size_t LowPassTypeAt(int c) { return img::Record(c) + (c < 4 ? img::in::kLowPassType : img::out::kLowPassType); }
std::size_t GainAt(int c) { return img::Record(c) + (c < 4 ? img::in::kGain : img::out::kGain); }
std::size_t PolarityAt(int c) { return img::Record(c) + (c < 4 ? img::in::kPolarity : img::out::kPolarity); }
std::size_t DelayAt(int c) { return img::Record(c) + (c < 4 ? img::in::kDelay : img::out::kDelay); }
std::size_t LinkAt(int c) { return img::Record(c) + (c < 4 ? img::in::kLink : img::out::kLink); }
// Bands are 6 bytes apart from the in::kPeq offset of the channel's record on both sides. Each
// band holds a gain word, a frequency word, a Q byte and a type byte, so band 2 of channel c
// starts at Record(c) + kPeq + 12.
std::size_t BandAt(int c, int band) { return img::Record(c) + img::in::kPeq + 6 * static_cast<std::size_t>(band); }
// Mute and EQ bypass are not in the channel record: each side has one word, with bit c -
// SideFirst(c) for channel c.
std::size_t MuteWordAt(int c) { return c < 4 ? img::kInputMute : img::kOutputMute; }
std::size_t EqBypassWordAt(int c) { return c < 4 ? img::kInputEqBypass : img::kOutputEqBypass; }
// Band bypass is one word per channel, 2 bytes apart, with bit b for band b.
std::size_t BandBypassAt(int c) { return img::kBandBypass + 2 * static_cast<std::size_t>(c); }

// Little-endian, low byte first: 300 is stored as 0x2C then 0x01.
void PutWordAt(LSimImage& image, std::size_t at, std::uint16_t value)
{
    image[at] = static_cast<std::uint8_t>(value & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes exactly size bytes: longer text is cut off and shorter text is padded, so "In" in 8 bytes
// with pad 0 gives 'I', 'n' and six zeros.
void PutText(LSimImage& image, std::size_t at, std::size_t size, std::string_view text, std::uint8_t pad)
{
    for (std::size_t i = 0; i < size; ++i)
        image[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : pad;
}

// The settings the processor leaves the factory with (and F00 restores).
LSimImage FactoryBytes()
{
    // One default centre frequency per band; the array lengths match Bands() for each side.
    constexpr std::uint16_t kInputFreqs[] = {49, 101, 148, 200, 255};
    constexpr std::uint16_t kOutputFreqs[] = {31, 71, 118, 161, 200, 240, 270};
    // Value-initialised, so every byte not written below is zero, the stored flag included.
    LSimImage image{};
    PutText(image, img::kPresetName, 14, "Default Preset", ' ');
    for (int c = 0; c < kSimChannelCount; ++c) {
        const std::size_t r = img::Record(c);
        const bool input = c < 4;
        const int side = c - SideFirst(c);
        // Inputs are named In plus a letter from 'A'. Outputs are named Out plus their 1-based
        // index among the outputs, so channel 5 (side index 1) becomes Out2.
        const std::string name = input ? std::string("In") + static_cast<char>('A' + c) : "Out" + std::to_string(side + 1);
        PutText(image, r, 8, name, 0);
        for (int b = 0; b < Bands(c); ++b) {
            const std::size_t at = BandAt(c, b);
            PutWordAt(image, at, 120);                                  // 0 dB
            PutWordAt(image, at + 2, input ? kInputFreqs[b] : kOutputFreqs[b]);
            image[at + 4] = 25;                                         // Q 1.7
            image[at + 5] = 0;                                          // peak
        }
        PutWordAt(image, HighPassFreqAt(c), 0);
        PutWordAt(image, LowPassFreqAt(c), 300);
        PutWordAt(image, GainAt(c), 280);
        // The mask holds only the channel's own bit, so each channel starts in a group of its own;
        // channel 6 (side index 2) gets 0x0004.
        PutWordAt(image, LinkAt(c), static_cast<std::uint16_t>(1u << side));
        if (input) {
            // The other gate bytes stay zero from the value-initialised image.
            const std::size_t g = r + img::in::kGate;
            PutWordAt(image, g + 2, 99); // release
            PutWordAt(image, g + 4, 99); // hold
        } else {
            // Sets bit side % 4, so the fifth output gets the same bit as the first.
            PutWordAt(image, r + img::out::kMatrix, static_cast<std::uint16_t>(1u << (side % 4)));
            const std::size_t k = r + img::out::kComp;
            PutWordAt(image, k + 2, 49);  // attack
            PutWordAt(image, k + 4, 499); // release
            PutWordAt(image, k + 6, 220); // threshold +20 dB
        }
    }
    return image;
}

} // namespace

// Builds a fresh copy each call, byte for byte the same as the one the constructor keeps.
LSimImage LSimProcessor::Factory()
{
    return FactoryBytes();
}

LSimProcessor::LSimProcessor()
{
    // factory_ stays untouched afterwards and is the source for F00 block reads and for recalling
    // preset 0.
    factory_ = FactoryBytes();
    image_ = factory_;
    presets_.fill(factory_); // empty slots: factory settings, stored flag 0
}

// ---- Bytes in, writes out --------------------------------------------------------

std::vector<LSimWrite> LSimProcessor::Receive(LSimLink& link, const std::uint8_t* data, std::size_t size)
{
    // The link's assembler keeps partial frames between calls, so a frame split over two calls is
    // answered when its last byte arrives. Bytes the assembler discards are added to droppedBytes_
    // as the growth of its running counter across this Push.
    std::lock_guard lock(mutex_);
    const std::size_t droppedBefore = link.assembler.DroppedBytes();
    const std::vector<LSimFrame> frames = link.assembler.Push(data, size);
    droppedBytes_ += link.assembler.DroppedBytes() - droppedBefore;
    std::vector<LSimWrite> writes;
    // Frames are answered in arrival order, and each reply's planned writes are appended, so one
    // call can return the writes of several replies.
    for (const LSimFrame& frame : frames) {
        // Frames for another device, and commands that get no answer, add no writes but are still
        // in the log.
        if (std::optional<LSimBytes> reply = AnswerLocked(frame)) {
            std::vector<LSimWrite> planned = Plan(*reply, frame.code);
            writes.insert(writes.end(), planned.begin(), planned.end());
        }
    }
    return writes;
}

void LSimProcessor::ReceiveWhileHungUp(LSimLink& link, const std::uint8_t* data, std::size_t size)
{
    // Frames are still assembled and logged as unhandled, but nothing is executed or answered and
    // the reply counter does not move, so faults scheduled by reply number are not used up.
    std::lock_guard lock(mutex_);
    const std::size_t droppedBefore = link.assembler.DroppedBytes();
    for (const LSimFrame& frame : link.assembler.Push(data, size))
        LogLocked(frame, false);
    droppedBytes_ += link.assembler.DroppedBytes() - droppedBefore;
}

std::optional<LSimBytes> LSimProcessor::Answer(const LSimBytes& bytes)
{
    // Decoding happens before the lock is taken; a buffer that does not decode as a frame counts
    // all of its bytes as dropped.
    const std::optional<LSimFrame> frame = SimDecodeFrame(bytes);
    std::lock_guard lock(mutex_);
    if (!frame) {
        droppedBytes_ += bytes.size();
        return std::nullopt;
    }
    // The reply comes back unplanned: delay, drops, duplicates, splitting and the reply counter do
    // not apply on this path.
    return AnswerLocked(*frame);
}

std::optional<LSimBytes> LSimProcessor::AnswerLocked(const LSimFrame& frame)
{
    // The editor puts the addressed device ID at offset 3; frames for another
    // processor on the same line are not ours to execute or answer.
    const bool forUs = frame.b == deviceId_ && !silent_;
    // Every frame is logged before it runs, so addressed and foreign frames alike appear in
    // arrival order; a silent processor logs every frame as unhandled.
    LogLocked(frame, forUs);
    if (!forUs)
        return std::nullopt;
    return Execute(frame);
}

void LSimProcessor::LogLocked(const LSimFrame& frame, bool handled)
{
    LSimReceived entry;
    entry.raw = frame.raw;
    entry.deviceId = frame.b;
    entry.code = frame.code;
    entry.payload = frame.payload;
    entry.handled = handled;
    entry.at = std::chrono::steady_clock::now();
    // A read of current block 0 carries a snapshot of the whole image as it stood when that frame
    // arrived.
    if (frame.code == op::kReadCurrentBlock && !frame.payload.empty() && frame.payload[0] == 0)
        entry.imageBefore = std::make_shared<const LSimImage>(image_);
    log_.push_back(std::move(entry));
    if (log_.size() > kLogLimit)
        log_.pop_front();
    // Wakes WaitForReceived; the notify happens while the mutex is still held by the caller.
    logChanged_.notify_all();
}

std::optional<LSimBytes> LSimProcessor::DiscoveryAnswer(const std::uint8_t* data, std::size_t size)
{
    std::lock_guard lock(mutex_);
    // The datagram must match the whole array, the terminating zero included, so any longer or
    // shorter datagram gets no answer. Discovery is neither logged nor passed through Plan.
    if (silent_ || size != sizeof kDiscovery || std::memcmp(data, kDiscovery, sizeof kDiscovery) != 0)
        return std::nullopt;
    // The editor only notes who answered; answer with what the processor
    // would say to IDENTIFY, framed, so a traffic log shows something sensible.
    return Reply(op::kIdentify, LSimBytes(identify_.begin(), identify_.end()));
}

LSimBytes LSimProcessor::Reply(std::uint8_t code, const LSimBytes& payload) const
{
    // Byte 3 of the processor's frames is never read by the editor; it is 0.
    return SimReply(replyId_.value_or(deviceId_), code, payload);
}

std::vector<LSimWrite> LSimProcessor::Plan(const LSimBytes& reply, std::uint8_t requestCode)
{
    // Replies are numbered from 1. DropReply, DuplicateReply, CloseAfterReply and SilentAfterReply
    // schedule by replies_ at the time of the call plus n, so n = 1 means the next reply planned
    // here.
    const std::uint64_t seq = ++replies_;
    // A pending drop-by-code becomes a drop at this reply's number and is used once.
    if (dropNextTo_ && *dropNextTo_ == requestCode) {
        dropNextTo_.reset();
        dropAt_.insert(seq);
    }
    const bool closeHere = closeAt_ && *closeAt_ == seq;
    if (closeHere)
        closeAt_.reset();
    if (silentAt_ && *silentAt_ == seq) {
        silentAt_.reset();
        silent_ = true; // this reply still leaves
    }
    std::vector<LSimWrite> writes;
    // A dropped reply sends no bytes but is counted and wakes WaitForDroppedReplies. When it is
    // also the closing reply, a single empty write with the close flag is returned, so the link
    // still closes.
    if (dropAt_.erase(seq) != 0) {
        ++droppedReplies_;
        logChanged_.notify_all();
        if (closeHere)
            writes.push_back({{}, delay_, true});
        return writes;
    }
    // A duplicated reply goes out twice, and each copy is preceded by the garbage bytes when any
    // are set.
    const int copies = duplicateAt_.erase(seq) != 0 ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
        if (!garbage_.empty())
            writes.push_back({garbage_, delay_, false});
        const std::size_t n = reply.size();
        const std::size_t pieces = static_cast<std::size_t>(std::max(pieces_, 1));
        for (std::size_t i = 0; i < pieces; ++i) {
            // Piece i covers bytes n*i/pieces up to n*(i+1)/pieces. For n = 10 and 3 pieces that
            // gives 0..3, 3..6 and 6..10, with delays delay_, delay_ + gap and delay_ + 2*gap.
            const std::size_t from = n * i / pieces;
            const std::size_t to = n * (i + 1) / pieces;
            // With more pieces than bytes, some ranges are empty and are skipped rather than sent
            // as empty writes.
            if (from == to)
                continue;
            writes.push_back({LSimBytes(reply.begin() + static_cast<std::ptrdiff_t>(from),
                                        reply.begin() + static_cast<std::ptrdiff_t>(to)),
                              delay_ + pieceGap_ * static_cast<int>(i), false});
        }
    }
    // The close flag rides on the last write, so the link closes after the whole reply (and its
    // duplicate) has been handed over.
    if (closeHere)
        writes.back().close = true;
    return writes;
}

// ---- Command execution ----------------------------------------------------------------

std::optional<LSimBytes> LSimProcessor::Execute(const LSimFrame& frame)
{
    const LSimBytes& p = frame.payload;
    switch (frame.code) {
    case op::kConnect:
        // Counts every CONNECT addressed to this device, for ConnectCount.
        ++connectCount_;
        return Reply(op::kConnect);
    case op::kSync:
        return Reply(op::kSync);
    case op::kIdentify:
        return Reply(op::kIdentify, LSimBytes(identify_.begin(), identify_.end()));
    case op::kKeepAlive:
        return Ack();
    case op::kDisconnect:
        // The editor reads no answer, but its transport holds every later frame
        // until something comes back; a processor that acknowledges keeps a
        // following command (the disconnect after SET_LOCK) from waiting.
        return Ack();
    case op::kMcuReset:
        // Acknowledged before the restart. A restart ends an open download and
        // keeps presets, current settings and the system block.
        downloadOpen_ = false;
        ++resetCount_;
        return Ack();
    case op::kGetCurrentPreset:
        // One byte: 0 for F00, or 1..30 for the user preset last recalled or stored.
        return Reply(op::kGetCurrentPreset, {static_cast<std::uint8_t>(currentPreset_)});
    case op::kGetPresetList: {
        LSimBytes flags(kSimPresetCount);
        for (int i = 0; i < kSimPresetCount; ++i)
            flags[static_cast<std::size_t>(i)] = presets_[static_cast<std::size_t>(i)][img::kStoredFlag] == 0xFF ? 0xFF : 0x00;
        return Reply(op::kGetPresetList, flags);
    }
    case op::kReadPresetName: {
        // An index outside 0..29 asks for nothing the processor has: unanswered.
        if (p.empty() || p[0] >= kSimPresetCount)
            return std::nullopt;
        // The payload byte indexes slots directly, so 0 is the first user preset; the reply is
        // that index followed by the 14 name bytes.
        const LSimImage& slot = presets_[p[0]];
        LSimBytes out{p[0]};
        out.insert(out.end(), slot.begin() + img::kPresetName, slot.begin() + img::kPresetName + 14);
        return Reply(op::kReadPresetName, out);
    }
    case op::kReadCurrentBlock:
    case op::kReadPresetBlock: {
        // A block number above 17 is left unanswered.
        if (p.empty() || p[0] >= kSimBlockCount)
            return std::nullopt;
        // Current-block reads come from the live image. Preset-block reads come from the preset
        // chosen by READ_PRESET: 0 means factory_, and n means slot n - 1.
        const LSimImage& src = frame.code == op::kReadCurrentBlock ? image_
                               : selectedPreset_ == 0          ? factory_
                                                               : presets_[static_cast<std::size_t>(selectedPreset_ - 1)];
        // Block b starts at b * kSimBlockSize; only the last block is cut short by the end of the
        // image.
        const std::size_t from = kSimBlockSize * p[0];
        const std::size_t to = std::min(from + kSimBlockSize, kSimImageSize); // block 17: 36 bytes
        LSimBytes out{p[0]};
        out.insert(out.end(), src.begin() + static_cast<std::ptrdiff_t>(from), src.begin() + static_cast<std::ptrdiff_t>(to));
        // A current-block read is answered under the kCurrentBlock code, and a preset-block read
        // under its own code.
        return Reply(frame.code == op::kReadCurrentBlock ? op::kCurrentBlock : op::kReadPresetBlock, out);
    }
    case op::kReadPreset:
        // Selects the preset that the block reads return: 0 is the factory
        // preset F00, 1..30 the user presets; another number keeps the choice.
        if (p.empty())
            return std::nullopt;
        if (p[0] <= kSimPresetCount)
            selectedPreset_ = p[0];
        return Ack();
    case op::kRecallPreset:
        // F00 restores the factory settings. Recalling an empty user preset
        // changes nothing (but is acknowledged, as the editor waits for it).
        if (p.empty())
            return std::nullopt;
        if (p[0] == 0) {
            image_ = factory_;
            currentPreset_ = 0;
        } else if (p[0] <= kSimPresetCount && presets_[p[0] - 1u][img::kStoredFlag] == 0xFF) {
            // The whole slot is copied, its stored flag of 0xFF included.
            image_ = presets_[p[0] - 1u];
            currentPreset_ = p[0];
        }
        return Ack();
    case op::kStorePreset:
        // F00 is read-only; numbers above 30 are ignored.
        if (p.empty())
            return std::nullopt;
        if (p[0] >= 1 && p[0] <= kSimPresetCount) {
            LSimImage& slot = presets_[p[0] - 1u];
            slot = image_;
            // The live image's own flag byte is copied and then overwritten, so the slot is always
            // marked stored.
            slot[img::kStoredFlag] = 0xFF;
            currentPreset_ = p[0];
        }
        return Ack();
    case op::kPresetName:
        if (p.size() < 14)
            return std::nullopt;
        // Only the live image gets the name; it reaches a preset slot on the next STORE. Payload
        // bytes past 14 are ignored.
        std::copy(p.begin(), p.begin() + 14, image_.begin() + img::kPresetName);
        return Ack();
    case op::kReadEeprom: {
        // The EEPROM holds the 19-byte system block at address 0; reads past
        // it return erased cells (0xFF).
        if (p.size() < 3)
            return std::nullopt;
        // The address is little-endian in p[0] and p[1]. With address 17 and count 4, bytes 17 and
        // 18 of the system block are returned, followed by two 0xFF.
        const std::size_t address = p[0] | (p[1] << 8);
        const std::size_t count = std::min<std::size_t>(p[2], kSimMaxPayload);
        LSimBytes out(count, 0xFF);
        for (std::size_t i = 0; i < count; ++i)
            if (address + i < kSimSystemBlockSize)
                out[i] = systemBlock_[address + i];
        return Reply(op::kReadEeprom, out);
    }
    case op::kWriteEeprom: {
        // Writes past the system block are lost.
        if (p.size() < 3)
            return std::nullopt;
        const std::size_t address = p[0] | (p[1] << 8);
        // The smaller of the declared count and the data actually present is written, so a short
        // payload never reads past its end.
        const std::size_t count = std::min<std::size_t>(p[2], p.size() - 3);
        for (std::size_t i = 0; i < count; ++i)
            if (address + i < kSimSystemBlockSize)
                systemBlock_[address + i] = p[3 + i];
        return Ack();
    }
    case op::kDownloadStart:
        // Only reported through DownloadOpen; DOWNLOAD below does not check it.
        downloadOpen_ = true;
        return Ack();
    case op::kDownload: {
        // [block, preset index, data]: the data go straight into the preset
        // slot at 50 x block (a real processor writes them to its preset
        // memory as they come). The processor also takes blocks without a
        // DOWNLOAD_START; blocks or indexes out of range are answered but
        // not stored.
        if (p.size() < 2)
            return std::nullopt;
        const std::size_t block = p[0];
        const std::size_t index = p[1];
        if (block < static_cast<std::size_t>(kSimBlockCount) && index < static_cast<std::size_t>(kSimPresetCount)) {
            LSimImage& slot = presets_[index];
            const std::size_t from = kSimBlockSize * block;
            // n is limited by the data sent, one block and what is left of the image. The stored
            // flag changes only if the data themselves cover it.
            const std::size_t n = std::min({p.size() - 2, kSimBlockSize, kSimImageSize - from});
            std::copy(p.begin() + 2, p.begin() + 2 + static_cast<std::ptrdiff_t>(n), slot.begin() + static_cast<std::ptrdiff_t>(from));
        }
        // The block number is echoed even when nothing was stored.
        return Reply(op::kDownload, {p[0]});
    }
    case op::kLockStatus:
        // Only byte 5 is read by the editor; the others are 0.
        return Reply(op::kLockStatus, {0, 0, 0, 0, 0, static_cast<std::uint8_t>(locked_ ? 1 : 0)});
    case op::kPassSubmit: {
        // Kind 0 is the operation lock. A right password lifts the lock (there
        // is no other way to remove it); other kinds are always refused.
        if (p.size() < 5)
            return std::nullopt;
        // Compares the stored password bytes with the bytes that follow the kind; the reply echoes
        // the kind and 1 or 0.
        const bool ok = p[0] == 0 && std::equal(password_.begin(), password_.end(), p.begin() + 1);
        if (ok)
            locked_ = false;
        return Reply(op::kPassSubmit, {p[0], static_cast<std::uint8_t>(ok ? 1 : 0)});
    }
    case op::kSetLock:
        // Sets the password and locks. The lock only makes the processor say
        // so; commands are still executed (the editor asks before it sends).
        if (p.size() < 4)
            return std::nullopt;
        std::copy(p.begin(), p.begin() + 4, password_.begin());
        locked_ = true;
        return Ack();
    case op::kReadLevel: {
        LSimBytes out;
        // Each signed level goes out as its raw byte, followed by one byte of limiter bits.
        for (std::int8_t level : levels_)
            out.push_back(static_cast<std::uint8_t>(level));
        out.push_back(limiterBits_);
        return Reply(op::kReadLevel, out);
    }
    default:
        break;
    }
    // Every code not handled above is tried as a parameter command, and an applied one is
    // acknowledged.
    if (ApplyParameter(frame))
        return Ack();
    // Unknown codes and malformed parameter commands are ignored silently.
    return std::nullopt;
}

// ---- Parameters ---------------------------------------------------------------------------

std::uint16_t LSimProcessor::Word(std::size_t at) const
{
    // Little-endian read of the image word at the given offset.
    return static_cast<std::uint16_t>(image_[at] | (image_[at + 1] << 8));
}

void LSimProcessor::PutWord(std::size_t at, std::uint16_t value)
{
    image_[at] = static_cast<std::uint8_t>(value & 0xFF);
    image_[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The mask of the channel's link group: its own link mask when that holds its
// own bit, else the first lower channel's mask that holds it, else the
// channel alone (a command always reaches the channel it addresses).
std::uint16_t LSimProcessor::GroupMask(int c) const
{
    const int first = SideFirst(c);
    const int bit = c - first;
    // Own link mask first. For example, if channel 2's mask is 0 and channel 1's is 0x0006, the
    // loop skips channel 0 (0x0001) and returns 0x0006, which reaches channels 1 and 2.
    std::uint16_t m = Word(LinkAt(c));
    if ((m >> bit) & 1)
        return m;
    for (int k = first; k < c; ++k) {
        m = Word(LinkAt(k));
        if ((m >> bit) & 1)
            return m;
    }
    return static_cast<std::uint16_t>(1u << bit);
}

// Channels a parameter command for channel c writes.
std::vector<int> LSimProcessor::Targets(int c, bool groupRule) const
{
    // Without the group rule, or with link propagation off, only the addressed channel is written.
    if (!groupRule || !linkPropagation_)
        return {c};
    const std::uint16_t m = GroupMask(c);
    std::vector<int> out;
    // Mask bits count from the side's first channel, so on the output side bit 0 is channel 4. The
    // addressed channel is always included, because GroupMask only returns masks that hold its
    // bit.
    for (int k = 0; k < SideCount(c); ++k)
        if ((m >> k) & 1)
            out.push_back(SideFirst(c) + k);
    return out;
}

void LSimProcessor::SetSideBit(std::size_t wordAt, int c, bool on)
{
    // Changes only this channel's bit and leaves the other channels' bits in the side word as they
    // are.
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << (c - SideFirst(c)));
    const std::uint16_t w = Word(wordAt);
    PutWord(wordAt, on ? static_cast<std::uint16_t>(w | bit) : static_cast<std::uint16_t>(w & ~bit));
}

void LSimProcessor::CopyChannel(int from, int to)
{
    // The band bypass word and the mute and EQ bypass bits are copied first, as they live outside
    // the channel record.
    PutWord(BandBypassAt(to), Word(BandBypassAt(from)));
    const std::uint16_t fromBit = static_cast<std::uint16_t>(1u << (from - SideFirst(from)));
    SetSideBit(MuteWordAt(to), to, (Word(MuteWordAt(from)) & fromBit) != 0);
    SetSideBit(EqBypassWordAt(to), to, (Word(EqBypassWordAt(from)) & fromBit) != 0);
    // Everything between the name (and routing) and the link mask.
    const std::size_t begin = IsInput(from) ? img::in::kGate : img::out::kHighPassFreq;
    // The destination keeps its own link mask, so copying never changes how channels are grouped.
    const std::size_t end = IsInput(from) ? img::in::kLink : img::out::kLink;
    std::copy(image_.begin() + static_cast<std::ptrdiff_t>(img::Record(from) + begin),
              image_.begin() + static_cast<std::ptrdiff_t>(img::Record(from) + end),
              image_.begin() + static_cast<std::ptrdiff_t>(img::Record(to) + begin));
}

// Applies a parameter command to the image. False for a code that is not a
// parameter command or a payload too short for it; a well-formed command for
// a channel or band that does not exist is taken (and acknowledged) without
// effect.
bool LSimProcessor::ApplyParameter(const LSimFrame& frame)
{
    const LSimBytes& p = frame.payload;
    auto need = [&](std::size_t n) { return p.size() >= n; };
    // An empty payload gives -1, which no channel check accepts.
    const int c = p.empty() ? -1 : p[0];
    // Reads a little-endian word from payload bytes i and i+1.
    auto word = [&](std::size_t i) { return static_cast<std::uint16_t>(p[i] | (p[i + 1] << 8)); };

    switch (frame.code) {
    case op::kPeq:
        if (!need(9))
            return false;
        // Payload: channel, band, 6 band bytes, then a bypass flag. A nonzero p[8] sets the band's
        // bit in the bypass word, so band 3 sets 0x0008.
        if (IsChannel(c) && p[1] < Bands(c)) {
            for (int t : Targets(c, true)) {
                std::copy(p.begin() + 2, p.begin() + 8, image_.begin() + static_cast<std::ptrdiff_t>(BandAt(t, p[1])));
                const std::uint16_t bit = static_cast<std::uint16_t>(1u << p[1]);
                const std::uint16_t w = Word(BandBypassAt(t));
                PutWord(BandBypassAt(t), p[8] ? static_cast<std::uint16_t>(w | bit) : static_cast<std::uint16_t>(w & ~bit));
            }
        }
        return true;
    case op::kHighPass:
    case op::kLowPass:
        if (!need(4))
            return false;
        if (IsChannel(c)) {
            const bool high = frame.code == op::kHighPass;
            for (int t : Targets(c, true)) {
                // The frequency word comes from p[1..2] and the filter type from p[3].
                PutWord(high ? HighPassFreqAt(t) : LowPassFreqAt(t), word(1));
                image_[high ? HighPassTypeAt(t) : LowPassTypeAt(t)] = p[3];
            }
        }
        return true;
    case op::kGain:
    case op::kDelay:
        if (!need(3))
            return false;
        if (IsChannel(c))
            for (int t : Targets(c, true))
                PutWord(frame.code == op::kGain ? GainAt(t) : DelayAt(t), word(1));
        return true;
    case op::kPolarity:
        if (!need(2))
            return false;
        // The single byte is stored as a word with a zero high byte.
        if (IsChannel(c))
            for (int t : Targets(c, true))
                PutWord(PolarityAt(t), p[1]);
        return true;
    case op::kMute:
        if (!need(2))
            return false;
        if (IsChannel(c))
            for (int t : Targets(c, true))
                SetSideBit(MuteWordAt(t), t, p[1] != 0);
        return true;
    case op::kGate:
        if (!need(9))
            return false;
        // Gate commands act on inputs only and compressor commands on outputs only; 8 bytes are
        // copied into the record.
        if (IsInput(c))
            for (int t : Targets(c, true))
                std::copy(p.begin() + 1, p.begin() + 9, image_.begin() + static_cast<std::ptrdiff_t>(img::Record(t) + img::in::kGate));
        return true;
    case op::kComp:
        if (!need(9))
            return false;
        if (IsOutput(c))
            for (int t : Targets(c, true))
                std::copy(p.begin() + 1, p.begin() + 9, image_.begin() + static_cast<std::ptrdiff_t>(img::Record(t) + img::out::kComp));
        return true;
    case op::kMatrix:
        // Only the low byte travels; the processor keeps routing in one byte.
        if (!need(2))
            return false;
        // Routing is written to the addressed output only, never to its link group.
        if (IsOutput(c))
            PutWord(img::Record(c) + img::out::kMatrix, p[1]);
        return true;
    case op::kLink:
        if (!need(2))
            return false;
        // The addressed channel's mask alone is set, with its high byte cleared. Other channels'
        // masks are unchanged, although GroupMask can still reach them through a lower channel's
        // mask.
        if (IsChannel(c))
            PutWord(LinkAt(c), p[1]);
        return true;
    case op::kEqBypass:
        // The channel and every channel of its link group, as the EQ window
        // does in the editor's model.
        if (!need(2))
            return false;
        if (IsChannel(c)) {
            // The addressed channel is set even when propagation is off; with propagation on it is
            // set again as a member of its own group.
            SetSideBit(EqBypassWordAt(c), c, p[1] != 0);
            if (linkPropagation_)
                for (int t : Targets(c, true))
                    SetSideBit(EqBypassWordAt(t), t, p[1] != 0);
        }
        return true;
    case op::kChannelName:
        if (!need(9))
            return false;
        if (IsChannel(c))
            std::copy(p.begin() + 1, p.begin() + 9, image_.begin() + static_cast<std::ptrdiff_t>(img::Record(c)));
        return true;
    case op::kWorkMode:
        if (!need(2))
            return false;
        // No channel byte: p[0] is the work mode and p[1] the sine frequency, each kept as a word.
        PutWord(img::kWorkMode, p[0]);
        PutWord(img::kSineFreq, p[1]);
        return true;
    case op::kCopyChannel: {
        // The destination and the channels linked with it take the source's
        // settings (the editor does the same in its model when offline).
        if (!need(2))
            return false;
        const int s = p[0];
        const int d = p[1];
        // Source and destination must differ and be on the same side. The source is skipped among
        // the destination's group members, so it is never copied onto itself.
        if (IsChannel(s) && IsChannel(d) && s != d && IsInput(s) == IsInput(d))
            for (int t : Targets(d, true))
                if (t != s)
                    CopyChannel(s, t);
        return true;
    }
    default:
        return false;
    }
}

// ---- State accessors ------------------------------------------------------------------------

LSimImage LSimProcessor::Image() const
{
    std::lock_guard lock(mutex_);
    return image_;
}

void LSimProcessor::SetImage(const LSimImage& image)
{
    std::lock_guard lock(mutex_);
    image_ = image;
}

bool LSimProcessor::LoadImage(const LSimBytes& bytes)
{
    // The size must match exactly; the lock is taken inside SetImage.
    if (bytes.size() != kSimImageSize)
        return false;
    LSimImage image;
    std::copy(bytes.begin(), bytes.end(), image.begin());
    SetImage(image);
    return true;
}

namespace {
std::size_t SlotIndex(int number)
{
    // Numbers are clamped to 1..30 and then made zero-based, so 0 reaches the first slot and 99
    // the last.
    return static_cast<std::size_t>(std::clamp(number, 1, kSimPresetCount) - 1);
}
} // namespace

LSimImage LSimProcessor::Preset(int number) const
{
    std::lock_guard lock(mutex_);
    return presets_[SlotIndex(number)];
}

void LSimProcessor::SetPreset(int number, const LSimImage& image)
{
    std::lock_guard lock(mutex_);
    presets_[SlotIndex(number)] = image;
}

bool LSimProcessor::PresetStored(int number) const
{
    std::lock_guard lock(mutex_);
    return presets_[SlotIndex(number)][img::kStoredFlag] == 0xFF;
}

void LSimProcessor::SetPresetStored(int number, bool stored)
{
    std::lock_guard lock(mutex_);
    presets_[SlotIndex(number)][img::kStoredFlag] = stored ? 0xFF : 0x00;
}

LSimPresetName LSimProcessor::PresetName(int number) const
{
    std::lock_guard lock(mutex_);
    LSimPresetName name;
    const LSimImage& slot = presets_[SlotIndex(number)];
    std::copy(slot.begin() + img::kPresetName, slot.begin() + img::kPresetName + 14, name.begin());
    return name;
}

int LSimProcessor::CurrentPreset() const
{
    std::lock_guard lock(mutex_);
    return currentPreset_;
}

void LSimProcessor::SetCurrentPreset(int number)
{
    std::lock_guard lock(mutex_);
    // Clamped to 0..30, with 0 standing for F00.
    currentPreset_ = std::clamp(number, 0, kSimPresetCount);
}

LSimSystemBlock LSimProcessor::SystemBlock() const
{
    std::lock_guard lock(mutex_);
    return systemBlock_;
}

void LSimProcessor::SetSystemBlock(const LSimSystemBlock& block)
{
    std::lock_guard lock(mutex_);
    systemBlock_ = block;
}

bool LSimProcessor::Locked() const
{
    std::lock_guard lock(mutex_);
    return locked_;
}

std::string LSimProcessor::Password() const
{
    std::lock_guard lock(mutex_);
    // All stored password bytes are returned, any zero padding included.
    return std::string(password_.begin(), password_.end());
}

void LSimProcessor::SetLock(bool locked, const std::string& password)
{
    std::lock_guard lock(mutex_);
    locked_ = locked;
    password_.fill(0);
    // Longer passwords keep their first 4 characters; shorter ones are zero-padded by the fill
    // above.
    std::copy_n(password.begin(), std::min<std::size_t>(password.size(), 4), password_.begin());
}

std::uint8_t LSimProcessor::DeviceId() const
{
    std::lock_guard lock(mutex_);
    return deviceId_;
}

void LSimProcessor::SetDeviceId(std::uint8_t id)
{
    std::lock_guard lock(mutex_);
    deviceId_ = id;
}

std::string LSimProcessor::IdentifyText() const
{
    std::lock_guard lock(mutex_);
    return identify_;
}

void LSimProcessor::SetIdentifyText(const std::string& text)
{
    std::lock_guard lock(mutex_);
    // Cut to kSimMaxPayload characters, so the IDENTIFY reply fits in one payload.
    identify_ = text.substr(0, kSimMaxPayload);
}

LSimLevels LSimProcessor::Levels() const
{
    std::lock_guard lock(mutex_);
    return levels_;
}

void LSimProcessor::SetLevels(const LSimLevels& levels)
{
    std::lock_guard lock(mutex_);
    levels_ = levels;
}

std::uint8_t LSimProcessor::LimiterBits() const
{
    std::lock_guard lock(mutex_);
    return limiterBits_;
}

void LSimProcessor::SetLimiterBits(std::uint8_t bits)
{
    std::lock_guard lock(mutex_);
    limiterBits_ = bits;
}

void LSimProcessor::SetLinkPropagation(bool on)
{
    std::lock_guard lock(mutex_);
    linkPropagation_ = on;
}

bool LSimProcessor::DownloadOpen() const
{
    std::lock_guard lock(mutex_);
    return downloadOpen_;
}

int LSimProcessor::ResetCount() const
{
    std::lock_guard lock(mutex_);
    return resetCount_;
}

std::uint64_t LSimProcessor::ConnectCount() const
{
    std::lock_guard lock(mutex_);
    return connectCount_;
}

// ---- Log ---------------------------------------------------------------------------------------

std::vector<LSimReceived> LSimProcessor::Received() const
{
    std::lock_guard lock(mutex_);
    // A copy, so the caller can read it without holding the lock.
    return {log_.begin(), log_.end()};
}

std::size_t LSimProcessor::ReceivedCount() const
{
    std::lock_guard lock(mutex_);
    return log_.size();
}

void LSimProcessor::ClearReceived()
{
    std::lock_guard lock(mutex_);
    // Does not notify waiters, and leaves droppedBytes_ and the reply counters unchanged.
    log_.clear();
}

std::size_t LSimProcessor::CountReceived(std::uint8_t code) const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(log_.begin(), log_.end(), [&](const LSimReceived& r) { return r.handled && r.code == code; }));
}

bool LSimProcessor::WaitForReceived(std::uint8_t code, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // The predicate counts over the whole log, so frames logged before the call count too. Returns
    // false if the count is not reached before the timeout; entries pushed out by the log limit no
    // longer count.
    return logChanged_.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::count_if(log_.begin(), log_.end(), [&](const LSimReceived& r) {
                   return r.handled && r.code == code;
               })) >= count;
    });
}

std::size_t LSimProcessor::DroppedBytes() const
{
    std::lock_guard lock(mutex_);
    return droppedBytes_;
}

// ---- Faults -------------------------------------------------------------------------------------

void LSimProcessor::SetReplyDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    // Negative delays are clamped to zero.
    delay_ = std::max(delay, std::chrono::milliseconds(0));
}

void LSimProcessor::DropReply(int n)
{
    std::lock_guard lock(mutex_);
    // n counts from replies already planned. Scheduling the same reply twice leaves one entry,
    // because the numbers are kept in a set.
    if (n >= 1)
        dropAt_.insert(replies_ + static_cast<std::uint64_t>(n));
}

void LSimProcessor::DuplicateReply(int n)
{
    std::lock_guard lock(mutex_);
    if (n >= 1)
        duplicateAt_.insert(replies_ + static_cast<std::uint64_t>(n));
}

void LSimProcessor::SetSplitReplies(int pieces, std::chrono::milliseconds gap)
{
    std::lock_guard lock(mutex_);
    // A piece count below 1 means one piece, and a negative gap means zero.
    pieces_ = std::max(pieces, 1);
    pieceGap_ = std::max(gap, std::chrono::milliseconds(0));
}

void LSimProcessor::SetGarbage(const LSimBytes& bytes)
{
    std::lock_guard lock(mutex_);
    // Sent before every reply copy until cleared.
    garbage_ = bytes;
}

void LSimProcessor::SetReplyDeviceId(std::optional<std::uint8_t> id)
{
    std::lock_guard lock(mutex_);
    // nullopt makes replies carry deviceId_ again.
    replyId_ = id;
}

void LSimProcessor::SetSilent(bool silent)
{
    std::lock_guard lock(mutex_);
    // While silent, commands and discovery go unanswered, and frames are logged as unhandled.
    silent_ = silent;
}

void LSimProcessor::CloseAfterReply(int n)
{
    std::lock_guard lock(mutex_);
    // Only one close is pending at a time; a new call replaces it and n < 1 cancels it.
    if (n >= 1)
        closeAt_ = replies_ + static_cast<std::uint64_t>(n);
    else
        closeAt_.reset();
}

void LSimProcessor::DropNextReplyTo(std::uint8_t code)
{
    std::lock_guard lock(mutex_);
    // Applies to the next reply planned for a request with this code, once; a later call replaces
    // an earlier one.
    dropNextTo_ = code;
}

std::uint64_t LSimProcessor::DroppedReplies() const
{
    std::lock_guard lock(mutex_);
    return droppedReplies_;
}

bool LSimProcessor::WaitForDroppedReplies(std::uint64_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // Returns true once droppedReplies_ reaches count, or false at timeout; Plan notifies on every
    // drop.
    return logChanged_.wait_for(lock, timeout, [&] { return droppedReplies_ >= count; });
}

std::uint64_t LSimProcessor::SilentAfterReply(int n)
{
    std::lock_guard lock(mutex_);
    if (n < 1) {
        silentAt_.reset();
        return 0;
    }
    // Returns the number of the last reply that still goes out, or 0 when the setting is
    // cancelled.
    silentAt_ = replies_ + static_cast<std::uint64_t>(n);
    return *silentAt_;
}

void LSimProcessor::ClearFaults()
{
    std::lock_guard lock(mutex_);
    // Resets every fault setting. Reply and drop counters, the log, link propagation and the
    // device state are left as they are.
    delay_ = std::chrono::milliseconds(0);
    dropAt_.clear();
    dropNextTo_.reset();
    duplicateAt_.clear();
    closeAt_.reset();
    silentAt_.reset();
    pieces_ = 1;
    pieceGap_ = std::chrono::milliseconds(0);
    garbage_.clear();
    replyId_.reset();
    silent_ = false;
}

std::uint64_t LSimProcessor::ReplyCount() const
{
    std::lock_guard lock(mutex_);
    // Counts every reply planned, dropped ones included, but not unplanned Answer or discovery
    // replies.
    return replies_;
}

} // namespace sim
