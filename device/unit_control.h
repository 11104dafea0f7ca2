// The one model of the processor's settings.
#pragma once

#include "cmd.h"
#include "image.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What the model needs of its owner (the main window): whether every window is
// being reloaded (setters then store without sending), the device ID that
// commands carry, the way out for a command, and the preset lists of the
// store and recall dialogs.
class LUnitHost {
public:
    virtual ~LUnitHost() = default;
    virtual bool IsRefreshing() const = 0;
    virtual std::uint8_t GetDeviceId() const = 0;
    // Frames the command and hands it to the open transport; without one the
    // command is dropped.
    virtual void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) = 0;
    // The name of preset `preset` (0..29) in both preset lists.
    virtual void ShowPresetName(int preset, const std::string& name) = 0;
};

inline constexpr int kPresetCount = 30;
inline constexpr int kSystemBlockSize = 19;
inline constexpr int kBlockCount = 18;
inline constexpr int kBlockDataSize = 50;
inline constexpr int kPresetSlotSize = 896;

class LUnitControl {
public:
    using ChannelName = std::array<char, kChannelNameSize>;
    using PresetName = std::array<char, kPresetNameSize>;
    using PresetSlot = std::array<std::uint8_t, kPresetSlotSize>;

    // Starts with the factory image. The host may be null: nothing is sent.
    explicit LUnitControl(LUnitHost* host);

    void SetHost(LUnitHost* host) { host_ = host; }

    // Getters. Channel indexes outside their range raise std::out_of_range.
    std::uint16_t GetGain(int channel) const;
    std::uint16_t GetDelay(int channel) const;
    bool GetPolarity(int channel) const;
    bool GetMute(int channel) const;
    std::uint16_t GetLinkMask(int channel) const;
    std::uint16_t GetMatrixMask(int output) const;
    const ChannelName& GetChannelName(int channel) const;
    LPeqBand GetPeqBand(int channel, int band) const;
    LPeqBand GetDefaultPeqBand(int channel, int band) const;
    bool GetBandBypass(int channel, int band) const;
    LCrossoverParams GetCrossoverParams(int channel) const;
    LGateParams GetGateParams(int input) const;
    LCompParams GetCompParams(int output) const;
    std::uint16_t GetEqBypassMask(int channel) const;
    std::uint16_t GetWorkMode() const;
    std::uint16_t GetSineFreq() const;
    const PresetName& GetPresetName() const;
    bool IsPresetValid(int preset) const;

    // Mask of the channels that a group setter writes for an edit of
    // `channel` (bits of its side). The channel's own mask when it holds the
    // channel's bit; else the mask of the first lower channel of the side
    // that holds it; else the channel alone, so the edited channel is always
    // written.
    std::uint16_t GetLinkGroupMask(int channel) const;

    // Setters that send one command for the edited channel unless the host
    // is refreshing.
    void SetPeqBand(int channel, int band, const LPeqBand& peq, std::uint8_t bypass);
    void SetHighPass(int channel, const LCrossoverParams& xo);
    void SetLowPass(int channel, const LCrossoverParams& xo);
    void SetGateParams(int input, const LGateParams& gate);
    void SetCompParams(int output, const LCompParams& comp);
    void SetGain(int channel, std::uint16_t word);
    void SetPolarity(int channel, std::uint8_t flag);
    void SetMute(int channel, std::uint8_t flag);
    void SetDelay(int channel, std::uint16_t word);
    void SetMatrixMask(int output, std::uint16_t mask);
    void SetLinkMask(int channel, std::uint16_t mask);
    void SetChannelName(int channel, const ChannelName& name);

    // Setters that only store.
    void SetBandBypass(int channel, int band, std::uint8_t flag);
    void SetEqBypassMask(int channel, std::uint16_t mask);
    void SetWorkMode(std::uint16_t mode);
    void SetSineFreq(std::uint16_t index);
    // Copies bytes 0..13; refused (false) when fewer are given.
    bool SetPresetName(std::span<const std::uint8_t> bytes);
    void SetPresetValid(int preset);
    void LoadDefaults();

    // Receiving operations for the processor's replies. Each refuses a reply
    // that does not fit (returns false) and then changes nothing.
    // Reply 0x22: 30 flag bytes, 0xFF = stored.
    bool SetPresetValidFlags(std::span<const std::uint8_t> payload);
    // Every preset list row gets the default name; no stored name is known.
    void ClearPresetNames();
    // Reply 0x29 [index, 14 name bytes] for list row 1..30; zero bytes show
    // as blanks. The name is kept as the one that preset holds.
    bool SetPresetListName(int row, std::span<const std::uint8_t> payload);
    // The name user preset 1..30 holds on the processor as far as the
    // editor knows (read with the preset list or given at a store); none
    // when unknown. A preset's first block carries its name, which tells a
    // read of another preset.
    std::optional<PresetName> StoredPresetName(int preset) const;
    // User preset 1..30 now holds the current settings under their name.
    void NotePresetStored(int preset);
    // Reply 0x19: exactly the 19 system-block bytes.
    bool SetSystemBlock(std::span<const std::uint8_t> payload);
    // Reply 0x24 [block 0..17, up to 50 bytes]; block 17 copies image bytes
    // 2..885 from the image's receive area into the image, except those an
    // edit changed since BeginImageRead (also one that a later edit changed
    // back): the edit went out after the read began, so the processor has
    // taken it (after the block that holds the bytes or before), and the
    // model's value is the processor's. The read has then ended.
    bool ReceiveCurrentBlock(std::span<const std::uint8_t> payload);
    // A read of the current image starts (block 0 asked for). An edit sent
    // from then on reaches the processor after some blocks were read, so the
    // blocks may not hold it: ImageEditedDuringRead tells the reader to read
    // the image again before it replaces the model's (a reader that gives up
    // reading again still keeps the edits, see ReceiveCurrentBlock).
    // NoteImageEdit is for an edit of the image that is sent outside the
    // setters (the test signal).
    void BeginImageRead();
    // The read has ended or will not go on (the link has ended): the next
    // block 17 that comes copies the whole image again.
    void EndImageRead() { readEdits_.reset(); }
    void NoteImageEdit();
    bool ImageEditedDuringRead() const { return imageEditedDuringRead_; }
    // Reply 0x28 [block 0..17, up to 50 bytes] for preset slot 1..30; block
    // 17 fills the slot. The blocks of a preset have a receive area of their
    // own: a read of the current image that runs meanwhile (a new link's
    // synchronisation) neither puts its blocks into the slot nor takes the
    // preset's.
    bool ReceivePresetBlock(int slot, std::span<const std::uint8_t> payload);

    // Copies one channel's settings onto another of the same side (not its
    // name, routing or link mask). Sends nothing. False, and nothing copied,
    // for channels of different sides.
    bool CopyChannel(int source, int destination);

    // Whole areas, for files and transfers.
    const LParamImage& Image() const { return image_; }
    const std::array<std::uint8_t, kSystemBlockSize>& SystemBlock() const { return systemBlock_; }
    const PresetSlot& GetPresetSlot(int slot) const; // slot 1..30

private:
    LInputParams& In(int channel);
    const LInputParams& In(int channel) const;
    LOutputParams& Out(int channel);
    const LOutputParams& Out(int channel) const;
    LPeqBand& Band(int channel, int band);
    LWord& GainWord(int channel);
    LWord& PolarityWord(int channel);
    LWord& DelayWord(int channel);
    LWord& MuteWord(int channel);
    LWord& EqBypassWord(int channel);

    // Calls write(k) for every channel k of the edited channel's link group.
    template <typename Write>
    void ForGroup(int channel, Write write);
    void Send(const LCmd& cmd, bool noCoalesce);
    // While a read of the image runs: marks the bytes that changed since the
    // model last looked.
    void NoteEditsDuringRead();
    using BlockArea = std::array<std::uint8_t, kBlockCount * kBlockDataSize>;
    static bool StoreBlock(BlockArea& area, std::span<const std::uint8_t> payload);

    LUnitHost* host_;
    LParamImage image_;
    std::array<std::uint8_t, kPresetCount> presetValid_{};
    std::array<std::uint8_t, kSystemBlockSize> systemBlock_{};
    BlockArea rxBlocks_{};       // blocks of the current image
    BlockArea rxPresetBlocks_{}; // blocks of a preset
    std::array<PresetSlot, kPresetCount> presetSlots_{};
    std::array<std::optional<PresetName>, kPresetCount> storedNames_{};
    bool imageEditedDuringRead_ = false;
    // The running read of the image: the model's image as last looked at,
    // and the bytes edits changed since the read began.
    struct ReadEdits {
        LParamImage seen;
        std::bitset<kImageSize> changed;
    };
    std::optional<ReadEdits> readEdits_;
};

// Sets or clears bit `bit` of a word.
inline std::uint16_t WithBit(std::uint16_t word, int bit, bool set)
{
    const auto m = static_cast<std::uint16_t>(1u << bit);
    return set ? static_cast<std::uint16_t>(word | m) : static_cast<std::uint16_t>(word & ~m);
}
