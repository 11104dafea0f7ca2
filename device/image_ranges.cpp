/*
 * Checks a parameter image against the limits from ranges.h and names the first field out of
 * range. FindOutOfRange walks each channel record, computes each field's image offset as the
 * record's start plus offsetof, and passes it with a readable name to one LRangeScan, which keeps
 * only the first fault that starts before the caller's present limit. Because only the first fault
 * is kept, the checks must run in rising offset order.
 */
#include "image_ranges.h"

#include "ranges.h"


namespace {

// Once a fault is kept, later out-of-range values are ignored, so the result is the earliest
// failing check, not the worst value.
class LRangeScan {
public:
    explicit LRangeScan(std::size_t present) : present_(present) {}

    // The value must lie in lo..hi.
    void Range(std::size_t offset, unsigned value, unsigned lo, unsigned hi, const std::string& field)
    {
        if (value < lo || value > hi)
            Fault(offset, value, field);
    }

    const std::optional<LRangeFault>& Result() const { return fault_; }

private:
    void Fault(std::size_t offset, unsigned value, const std::string& field)
    {
        // A field starting at or past present lies in bytes the caller did not supply and is
        // skipped; one starting a byte before present is still checked.
        if (fault_ || offset >= present_)
            return;
        fault_ = LRangeFault{offset, field, value};
    }

    std::size_t present_;
    std::optional<LRangeFault> fault_;
};

// Inputs are lettered and outputs numbered from 1: c 1 gives "input B", c 4 gives "output 1".
std::string ChannelText(int c)
{
    return c < kInputCount ? "input " + std::string(1, char('A' + c)) : "output " + std::to_string(c - kInputCount + 1);
}

// Channel c's record offset: c 1 gives 16 + 60 = 76, c 5 gives 256 + 74 = 330.
std::size_t RecordAt(int c)
{
    return c < kInputCount ? offsetof(LParamImage, inputs) + sizeof(LInputParams) * std::size_t(c)
                           : offsetof(LParamImage, outputs) + sizeof(LOutputParams) * std::size_t(c - kInputCount);
}

void Bands(LRangeScan& scan, const std::string& ch, std::size_t at, const LPeqBand* bands, int count)
{
    for (int b = 0; b < count; ++b) {
        const LPeqBand& band = bands[b];
        // Bands lie six bytes apart: output 1 band 2 starts at 272 + 6 = 278, and its Q index at
        // 282.
        const std::size_t p = at + sizeof(LPeqBand) * std::size_t(b);
        const std::string name = ch + " band " + std::to_string(b + 1) + " ";
        scan.Range(p + offsetof(LPeqBand, gainCode), band.gainCode, 0, kMaxGainCode, name + "gain code");
        scan.Range(p + offsetof(LPeqBand, freqIndex), band.freqIndex, 0, kMaxFreqIndex, name + "frequency index");
        scan.Range(p + offsetof(LPeqBand, qIndex), band.qIndex, 0, kMaxQIndex, name + "Q index");
        scan.Range(p + offsetof(LPeqBand, type), band.type, 0, kMaxPeqType, name + "type");
    }
}

// Serves both record kinds, which share these member names; offsets come from Record, giving
// 46..51 for an input and 10..15 for an output.
template <typename Record>
void Crossover(LRangeScan& scan, const std::string& ch, std::size_t at, const Record& r)
{
    scan.Range(at + offsetof(Record, highPassFreq), r.highPassFreq, 0, kMaxFreqIndex, ch + " high-pass frequency index");
    scan.Range(at + offsetof(Record, lowPassFreq), r.lowPassFreq, 0, kMaxFreqIndex, ch + " low-pass frequency index");
    scan.Range(at + offsetof(Record, highPassType), r.highPassType, 0, kMaxCrossoverType, ch + " high-pass type");
    scan.Range(at + offsetof(Record, lowPassType), r.lowPassType, 0, kMaxCrossoverType, ch + " low-pass type");
}

// Only gain and delay are checked; each side passes its own delay limit.
template <typename Record>
void Strip(LRangeScan& scan, const std::string& ch, std::size_t at, const Record& r, unsigned maxDelay)
{
    scan.Range(at + offsetof(Record, gain), r.gain, 0, kMaxGainWord, ch + " gain");
    scan.Range(at + offsetof(Record, delay), r.delay, 0, maxDelay, ch + " delay");
}

} // namespace

// Not looked at, as any value is one: names; a polarity (0 normal, any
// other value inverted); the link, routing, mute and band-bypass words, whose
// bits that name no channel, input or band are carried and ignored.
std::optional<LRangeFault> FindOutOfRange(const LParamImage& image, std::size_t present)
{
    LRangeScan scan(present);
    for (int c = 0; c < kInputCount; ++c) {
        const LInputParams& in = image.inputs[std::size_t(c)];
        const std::size_t at = RecordAt(c);
        const std::string ch = ChannelText(c);
        const std::size_t gate = at + offsetof(LInputParams, gate);
        scan.Range(gate + offsetof(LGateParams, attack), in.gate.attack, 0, kMaxAttack, ch + " gate attack");
        scan.Range(gate + offsetof(LGateParams, release), in.gate.release, kMinRelease, kMaxRelease,
                   ch + " gate release");
        scan.Range(gate + offsetof(LGateParams, hold), in.gate.hold, kMinHold, kMaxHold, ch + " gate hold");
        scan.Range(gate + offsetof(LGateParams, threshold), in.gate.threshold, 0, kMaxGateThreshold,
                   ch + " gate threshold");
        Bands(scan, ch, at + offsetof(LInputParams, peq), in.peq.data(), kInputBands);
        Crossover(scan, ch, at, in);
        Strip(scan, ch, at, in, kMaxInputDelay);
    }
    for (int c = kInputCount; c < kChannelCount; ++c) {
        const LOutputParams& out = image.outputs[std::size_t(c - kInputCount)];
        const std::size_t at = RecordAt(c);
        const std::string ch = ChannelText(c);
        // Crossover goes before the bands on outputs (10..15 before 16) but after them on inputs
        // (46 after 16), keeping rising offset order.
        Crossover(scan, ch, at, out);
        Bands(scan, ch, at + offsetof(LOutputParams, peq), out.peq.data(), kOutputBands);
        const std::size_t comp = at + offsetof(LOutputParams, comp);
        scan.Range(comp + offsetof(LCompParams, ratio), out.comp.ratio, 0, kMaxRatioIndex, ch + " compressor ratio");
        scan.Range(comp + offsetof(LCompParams, knee), out.comp.knee, 0, kMaxKnee, ch + " compressor knee");
        scan.Range(comp + offsetof(LCompParams, attack), out.comp.attack, 0, kMaxAttack, ch + " compressor attack");
        scan.Range(comp + offsetof(LCompParams, release), out.comp.release, kMinRelease, kMaxRelease,
                   ch + " compressor release");
        scan.Range(comp + offsetof(LCompParams, threshold), out.comp.threshold, 0, kMaxCompThreshold,
                   ch + " compressor threshold");
        Strip(scan, ch, at, out, kMaxOutputDelay);
    }
    return scan.Result();
}
