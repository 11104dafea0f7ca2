// Received frames parsed into replies, and the model's own operations for
// the replies that carry data (preset list, preset names, system block,
// current and preset blocks), as the dispatcher hands them over.
//
// Input: [preset slot][records...], a record being [length: 2 bytes, low
// first, 9 bits][the frame's bytes]. Each frame is parsed whatever it holds;
// its payload then goes to the model operation of its code.
#include "cmd.h"
#include "fuzz_check.h"
#include "unit_control.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// A reply with the payload of a parsed one, to serialise again.
class Rebuilt : public LCmd {
public:
    Rebuilt(const LCmd& from) : LCmd(from.GetDeviceId(), from.GetCode()) { data_ = from.GetData(); }
};

class RecordingHost : public LUnitHost {
public:
    bool IsRefreshing() const override { return false; }
    std::uint8_t GetDeviceId() const override { return 1; }
    void SendCommand(const LCmd&, bool, int) override { ++sent; }
    void ShowPresetName(int preset, const std::string& name) override
    {
        FUZZ_CHECK(preset >= 0 && preset < kPresetCount);
        FUZZ_CHECK(name.size() == std::size_t(kPresetNameSize));
        FUZZ_CHECK(name.find('\0') == std::string::npos); // zero bytes show as blanks
    }
    int sent = 0;
};

void CheckParse(const LBytes& frame, const LCmd& reply)
{
    const std::size_t n = frame.size();
    const LBytes& data = reply.GetData();
    const bool wellFormed = n >= 9 && frame[0] == kDle && frame[1] == kStx && frame[n - 3] == kDle &&
                            frame[n - 2] == kEtx;
    // The payload is the frame's own bytes from offset 6 on, never past the
    // frame (nor into the trailer of a well-formed one).
    FUZZ_CHECK(data.size() <= (n > 6 ? n - 6 : 0));
    if (wellFormed)
        FUZZ_CHECK(data.size() <= n - 9);
    FUZZ_CHECK(data.size() <= kMaxPayload);
    if (!data.empty())
        FUZZ_CHECK(std::memcmp(data.data(), frame.data() + 6, data.size()) == 0);
    if (wellFormed) {
        FUZZ_CHECK(reply.GetDeviceId() == frame[2] && reply.GetCode() == frame[5]);
        // A length byte that matches the frame gives the whole payload.
        if (std::size_t(frame[4]) + 8 == n)
            FUZZ_CHECK(data.size() == n - 9);
    } else {
        FUZZ_CHECK(reply.GetDeviceId() == 0 && reply.GetCode() == (n > 0 ? frame[0] : 0));
    }
    // Serialised again it is a frame the parse takes back unchanged.
    const LBytes again = Rebuilt(reply).Serialize();
    FUZZ_CHECK(again.size() == data.size() + kFrameOverhead);
    std::uint8_t check = 0;
    for (std::size_t i = 0; i + 1 < again.size(); ++i)
        check ^= again[i];
    FUZZ_CHECK(again.back() == check);
    const LCmd back(again, kFramed);
    FUZZ_CHECK(back.GetCode() == reply.GetCode() && back.GetData() == data);
}

// Everything a refused reply must leave alone.
struct Snapshot {
    LImageBytes image;
    std::array<std::uint8_t, kSystemBlockSize> system;
    std::array<bool, kPresetCount> valid;
    std::array<LUnitControl::PresetSlot, kPresetCount> slots;

    explicit Snapshot(const LUnitControl& m)
        : image(ImageToBytes(m.Image())), system(m.SystemBlock())
    {
        for (int i = 0; i < kPresetCount; ++i) {
            valid[std::size_t(i)] = m.IsPresetValid(i);
            slots[std::size_t(i)] = m.GetPresetSlot(i + 1);
        }
    }
    bool operator==(const Snapshot&) const = default;
};

// What a block reply's model keeps of the received blocks: the fuzzer's own
// record of the receive areas, to compare with when block 17 completes.
struct Model {
    RecordingHost host;
    LUnitControl unit{&host};
    // The current image's blocks and a preset's blocks are received apart.
    using ReceiveArea = std::array<std::uint8_t, kBlockCount * kBlockDataSize>;
    ReceiveArea rx{};
    ReceiveArea rxPreset{};

    static bool Fits(const LBytes& p)
    {
        return !p.empty() && p[0] < kBlockCount && p.size() - 1 <= std::size_t(kBlockDataSize);
    }
    static void Stored(ReceiveArea& area, const LBytes& p)
    {
        std::copy(p.begin() + 1, p.end(), area.begin() + std::size_t(p[0]) * kBlockDataSize);
    }

    void Apply(int slot, const LCmd& reply)
    {
        const LBytes& p = reply.GetData();
        const Snapshot before(unit);
        bool taken = true;
        switch (reply.GetCode()) {
        case code::CM_MCS_GET_PRESET_LIST:
            taken = unit.SetPresetValidFlags(p);
            FUZZ_CHECK(taken == (p.size() >= std::size_t(kPresetCount)));
            if (taken)
                for (int i = 0; i < kPresetCount; ++i)
                    FUZZ_CHECK(unit.IsPresetValid(i) == (p[std::size_t(i)] == 0xFF));
            break;
        case code::CM_MCS_READ_PRESET_NAME:
            taken = unit.SetPresetListName(p.empty() ? 0 : p[0] + 1, p);
            // Names change no stored setting.
            FUZZ_CHECK(Snapshot(unit) == before);
            break;
        case code::CM_MCS_READ_EEPROM:
            taken = unit.SetSystemBlock(p);
            FUZZ_CHECK(taken == (p.size() == std::size_t(kSystemBlockSize)));
            if (taken)
                FUZZ_CHECK(std::equal(p.begin(), p.end(), unit.SystemBlock().begin()));
            break;
        case code::CM_MCS_CURRENT_BLOCK:
            taken = unit.ReceiveCurrentBlock(p);
            FUZZ_CHECK(taken == Fits(p));
            if (taken) {
                Stored(rx, p);
                const LImageBytes now = ImageToBytes(unit.Image());
                if (p[0] == kBlockCount - 1) {
                    // The image takes bytes 2..885 of the receive area and
                    // keeps its stored flag and reserved byte.
                    FUZZ_CHECK(now[0] == before.image[0] && now[1] == before.image[1]);
                    FUZZ_CHECK(std::equal(now.begin() + 2, now.end(), rx.begin() + 2));
                } else {
                    FUZZ_CHECK(now == before.image);
                }
            }
            break;
        case code::CM_MCS_READ_PRESET_BLOCK:
            taken = unit.ReceivePresetBlock(slot, p);
            FUZZ_CHECK(taken == (slot >= 1 && slot <= kPresetCount && Fits(p)));
            if (taken) {
                Stored(rxPreset, p);
                FUZZ_CHECK(ImageToBytes(unit.Image()) == before.image);
                if (p[0] == kBlockCount - 1) {
                    const auto& s = unit.GetPresetSlot(slot);
                    FUZZ_CHECK(s[0] == slot);
                    FUZZ_CHECK(std::equal(rxPreset.begin(), rxPreset.begin() + kImageSize, s.begin() + 1));
                }
            }
            break;
        default:
            return;
        }
        if (!taken)
            FUZZ_CHECK(Snapshot(unit) == before);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Slots outside 1..30 are asked for too: the model must refuse them.
    const int slot = int(data[0] % 32);
    Model model;
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] & 1) << 8, size - at - 2);
        const LBytes frame(data + at + 2, data + at + 2 + length);
        at += 2 + length;
        const LCmd reply(frame, kFramed);
        CheckParse(frame, reply);
        model.Apply(slot, reply);
    }
    // Nothing of this sends a command.
    FUZZ_CHECK(model.host.sent == 0);
    return 0;
}
