// Received bytes on their way to frames: the serial byte stream (also in
// the raw mode a transport may start in), HID input reports and TCP reads,
// each cut at points the input chooses, through the frame assembler.
//
// Input: [path][4 bytes: seed of the cuts][raw chunks][the bytes received]
//   path % 4: 0 serial, 1 serial that starts raw and turns framed after
//   `raw chunks % 8` chunks, 2 USB (each chunk is one input report's data;
//   with the seed's top bit clear all reports are 1 + its low byte long),
//   3 network (each chunk is one socket read of at most 100 bytes).
#include "frame_assembler.h"
#include "fuzz_check.h"
#include "usb_report.h"

#include <cstring>

namespace {

// Longest frame the length byte can describe.
constexpr std::size_t kLongestFrame = 255 + 8;

// The answer of processor 1 to a heartbeat: what the stream must still
// deliver after whatever came before it.
const LBytes kProbe = {0x10, 0x02, 0x01, 0x00, 0x01, 0x01, 0x10, 0x03, 0x12};

struct Receiver {
    LFrameAssembler assembler{LFrameAssembler::Mode::Framed};
    LBytes fed;                 // every byte given to the assembler in framed mode
    std::size_t frameEnd = 0;   // where in `fed` the last frame ended
    LBytes rawFed, rawOut;      // raw mode: bytes in, units out
    std::vector<LBytes> frames; // framed mode: frames out

    void CheckFrame(const LBytes& f)
    {
        // A frame starts 10 02, has a code and is exactly as long as its
        // length byte says.
        FUZZ_CHECK(f.size() >= 9 && f.size() <= kLongestFrame);
        FUZZ_CHECK(f[0] == kDle && f[1] == kStx);
        FUZZ_CHECK(f[4] != 0 && f.size() == std::size_t(f[4]) + 8);
        // Everything after 10 02 came in one run, right after a 02 that
        // followed a 10, and after the end of the frame before.
        const std::size_t tail = f.size() - 2;
        FUZZ_CHECK(fed.size() >= frameEnd + f.size());
        const std::size_t start = fed.size() - tail;
        FUZZ_CHECK(std::memcmp(fed.data() + start, f.data() + 2, tail) == 0);
        FUZZ_CHECK(fed[start - 1] == kStx);
        bool dle = false;
        for (std::size_t i = frameEnd; i + 1 < start && !dle; ++i)
            dle = fed[i] == kDle;
        FUZZ_CHECK(dle);
        frameEnd = fed.size();
    }

    void Feed(std::span<const std::uint8_t> bytes)
    {
        for (const std::uint8_t b : bytes) {
            const bool raw = assembler.GetMode() == LFrameAssembler::Mode::Raw;
            (raw ? rawFed : fed).push_back(b);
            assembler.Feed(b, [&](const LBytes& f) {
                if (raw) {
                    FUZZ_CHECK(f.size() == LFrameAssembler::kRawUnit);
                    rawOut.insert(rawOut.end(), f.begin(), f.end());
                } else {
                    CheckFrame(f);
                    frames.push_back(f);
                }
            });
            // Never more than one frame (or one raw unit) is held.
            FUZZ_CHECK(assembler.Pending() < (raw ? LFrameAssembler::kRawUnit : kLongestFrame));
        }
    }

    // After any stream, the receiver is never stuck: once a partial frame
    // has been filled up (or dropped), the next frame arrives whole.
    void CheckResynchronises()
    {
        FUZZ_CHECK(assembler.GetMode() == LFrameAssembler::Mode::Framed);
        const std::size_t before = frames.size();
        const LBytes filler(kLongestFrame, 0x00);
        Feed(filler);
        FUZZ_CHECK(frames.size() <= before + 1);
        // What may be left: a lone 10 waiting for its 02.
        FUZZ_CHECK(assembler.Pending() <= 1);
        const std::size_t skip = assembler.Pending() == 1 ? 1 : 0;
        Feed(std::span<const std::uint8_t>(kProbe).subspan(skip));
        FUZZ_CHECK(frames.size() <= before + 2);
        FUZZ_CHECK(!frames.empty() && frames.back() == kProbe);
        FUZZ_CHECK(assembler.Pending() == 0);
    }
};

void CheckUsbReports(const std::vector<LBytes>& frames, std::size_t reportLength)
{
    for (const LBytes& f : frames) {
        const std::vector<std::uint8_t> report = UsbOutputReport(f, reportLength);
        if (reportLength > kMaxUsbReport || f.size() + 1 > reportLength) {
            FUZZ_CHECK(report.empty());
            continue;
        }
        FUZZ_CHECK(report.size() == reportLength && report[0] == 0);
        FUZZ_CHECK(std::memcmp(report.data() + 1, f.data(), f.size()) == 0);
        for (std::size_t i = f.size() + 1; i < report.size(); ++i)
            FUZZ_CHECK(report[i] == 0);
        // A report built by the editor gives its frame back.
        const auto back = FrameInUsbReport(std::span<const std::uint8_t>(report).subspan(1));
        FUZZ_CHECK(back && back->size() == f.size() && std::memcmp(back->data(), f.data(), f.size()) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return 0;
    const int path = data[0] % 4;
    const std::uint32_t seed = fuzz::Word32(data + 1);
    const std::size_t rawChunks = data[5] % 8;
    const std::span<const std::uint8_t> stream(data + 6, size - 6);

    Receiver rx;
    switch (path) {
    case 0:
        for (const auto chunk : fuzz::Split(stream, seed, 64))
            rx.Feed(chunk);
        break;
    case 1: {
        // A transport that starts raw turns framed with its first send;
        // what the raw mode had collected is no start of a frame.
        rx.assembler.SetMode(LFrameAssembler::Mode::Raw);
        const auto chunks = fuzz::Split(stream, seed, 64);
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            if (i == rawChunks)
                rx.assembler.SetMode(LFrameAssembler::Mode::Framed);
            rx.Feed(chunks[i]);
        }
        if (rx.assembler.GetMode() == LFrameAssembler::Mode::Raw)
            rx.assembler.SetMode(LFrameAssembler::Mode::Framed);
        // Raw units are the received bytes in order, 64 at a time.
        FUZZ_CHECK(rx.rawOut.size() % LFrameAssembler::kRawUnit == 0);
        FUZZ_CHECK(rx.rawOut.size() <= rx.rawFed.size());
        FUZZ_CHECK(rx.rawFed.size() - rx.rawOut.size() < LFrameAssembler::kRawUnit);
        FUZZ_CHECK(std::equal(rx.rawOut.begin(), rx.rawOut.end(), rx.rawFed.begin()));
        break;
    }
    case 2: {
        // Reports of one length (1 + the seed's low byte), as a device sends
        // them, or cut anywhere (the seed's top bit set). A report's data may
        // be longer than the longest report the editor takes a frame from.
        std::vector<std::span<const std::uint8_t>> reports;
        if (seed >> 31) {
            reports = fuzz::Split(stream, seed, 2 * kMaxUsbReport);
        } else {
            const std::size_t length = 1 + (seed & 0xFF);
            for (std::size_t at = 0; at < stream.size(); at += length)
                reports.push_back(stream.subspan(at, std::min(length, stream.size() - at)));
        }
        for (const auto report : reports) {
            const auto frame = FrameInUsbReport(report);
            if (!frame) {
                FUZZ_CHECK(report.size() < 5 || std::size_t(report[4]) + 8 > report.size() ||
                           std::size_t(report[4]) + 8 > kMaxUsbReport);
                continue;
            }
            FUZZ_CHECK(frame->data() == report.data());
            FUZZ_CHECK(frame->size() == std::size_t(report[4]) + 8);
            FUZZ_CHECK(frame->size() <= report.size() && frame->size() <= kMaxUsbReport);
            rx.Feed(*frame);
        }
        break;
    }
    default:
        // The window reads at most 100 bytes at a time; a read of 5 bytes
        // or fewer asks for the last frame again and is not assembled.
        for (const auto read : fuzz::Split(stream, seed, 100))
            if (read.size() > 5)
                rx.Feed(read);
        break;
    }
    CheckUsbReports(rx.frames, 1 + seed % (kMaxUsbReport + 8));
    rx.CheckResynchronises();
    return 0;
}
