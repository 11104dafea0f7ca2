// Throughput of the frame codec and of a group setter with its command.
#include "cmd.h"
#include "unit_control.h"

#include <benchmark/benchmark.h>

namespace {

// Frames each command like the main window does, and keeps the bytes.
class FramingHost : public LUnitHost {
public:
    // Running total of framed bytes across every command the model hands over; it is passed to
    // DoNotOptimize at the end so the framing work is kept.
    std::size_t bytes = 0;
    bool IsRefreshing() const override { return false; }
    std::uint8_t GetDeviceId() const override { return 1; }
    void SendCommand(const LCmd& cmd, bool, int mode) override { bytes += cmd.Serialize(mode).size(); }
    void ShowPresetName(int, const std::string&) override {}
};

// Each iteration frames a PEQ command for device 1, parses the frame back into a command and adds
// the frame size, so the figures cover both directions of the codec.
void BM_SerializeParsePeq(benchmark::State& state)
{
    LPeqBand band;
    band.gainCode = 130;
    band.freqIndex = 170;
    band.qIndex = 25;
    std::size_t total = 0;
    for (auto _ : state) {
        const LBytes frame = CM_MCS_PEQ(1, 5, 3, band, 0).Serialize(kFramed);
        const LCmd back(frame, kFramed);
        benchmark::DoNotOptimize(back.GetData().data());
        total += frame.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
    // One item is one whole serialize-and-parse cycle.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerializeParsePeq);

void BM_SerializeParseDownloadBlock(benchmark::State& state)
{
    std::vector<std::uint8_t> image(886, 0x10);
    std::size_t total = 0;
    for (auto _ : state) {
        // The block carries the image from offset 350 on: 886 - 350 = 536 bytes of 0x10.
        const LBytes frame = CM_MCS_DOWNLOAD(1, 4, 7, 50, std::span(image).subspan(350)).Serialize(kFramed);
        const LCmd back(frame, kFramed);
        benchmark::DoNotOptimize(back.GetData().data());
        total += frame.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerializeParseDownloadBlock);

void BM_GroupSetterWithCommand(benchmark::State& state)
{
    FramingHost host;
    LUnitControl model(&host);
    for (int c = 4; c < 12; ++c)
        model.SetLinkMask(c, c == 4 ? 0xFF : 0x00); // all eight outputs in one group, led by output 1
    LPeqBand band;
    band.gainCode = 120;
    band.qIndex = 25;
    std::uint16_t f = 0;
    for (auto _ : state) {
        // freqIndex runs 1, 2, … 300, 0 and wraps at 301, so no two consecutive calls set the same
        // band.
        band.freqIndex = f = static_cast<std::uint16_t>((f + 1) % 301);
        // Channel 11 falls within channels 4 to 11 masked above, so each call goes through the
        // grouped setter and the host's framing.
        model.SetPeqBand(11, 6, band, 0);
    }
    benchmark::DoNotOptimize(host.bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GroupSetterWithCommand);

} // namespace

BENCHMARK_MAIN();
