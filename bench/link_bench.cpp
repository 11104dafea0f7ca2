// Request-reply round trips per second of each transport against the
// processor simulator, and the frames on the wire during a burst of
// coalescible edits (a fader pulled as fast as the UI thread can).
//
//   bench_link [round trips] [burst milliseconds]
#include "sim_rigs.h"

#include "unit_control.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// 115200 baud, 8N1: ten bits a byte.
constexpr double kSerialBytesPerSecond = 115200.0 / 10.0;

struct Figures {
    double roundTripsPerSecond = 0;
    double burstSeconds = 0;
    std::size_t burstEdits = 0;
    std::size_t burstFrames = 0;
    std::size_t frameBytes = 0;
};

// Runs the event loop until `done` holds, checking after every event.
bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
    return true;
}

template <typename Rig>
bool Measure(const char* name, int roundTrips, int burstMs, Figures& out)
{
    sim::LSimServer server;
    FakeOwner owner;
    Rig rig;
    if (!rig.Open(server, owner)) {
        std::fprintf(stderr, "%s: cannot open\n", name);
        return false;
    }
    LLinkCore* link = rig.Link();
    auto idle = [&] { return !link->IsBusy() && link->QueuedFrames() == 0; };

    // Round trips: every frame waits for the reply of the one before. The
    // UI thread runs its event loop as the editor does.
    const LBytes connect = LCmd(kId, code::CM_MCS_CONNECT).Serialize();
    auto start = Clock::now();
    for (int i = 0; i < roundTrips; ++i)
        link->Send(connect, true);
    if (!RunUntil([&] { return owner.FrameCount() >= std::size_t(roundTrips); }, 120000)) {
        std::fprintf(stderr, "%s: round trips did not complete\n", name);
        return false;
    }
    out.roundTripsPerSecond = roundTrips / std::chrono::duration<double>(Clock::now() - start).count();

    // Burst: for a second one channel's fader moves as fast as the UI
    // thread can report it, the replies being handled in between;
    // coalescing keeps only what still matters.
    RunUntil(idle, 10000);
    server.Processor().ClearReceived();
    server.Processor().SetImage(ImageToBytes(LUnitControl(nullptr).Image()));
    start = Clock::now();
    int edits = 0;
    while (Clock::now() - start < std::chrono::milliseconds(burstMs)) {
        link->Send(CM_MCS_GAIN(kId, 4, std::uint16_t(edits % 241)).Serialize(), false);
        ++edits;
        QCoreApplication::processEvents();
    }
    if (!RunUntil(idle, 120000)) {
        std::fprintf(stderr, "%s: burst did not complete\n", name);
        return false;
    }
    out.burstSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    out.burstEdits = std::size_t(edits);
    out.burstFrames = server.Processor().CountReceived(code::CM_MCS_GAIN);
    out.frameBytes = CM_MCS_GAIN(kId, 4, 0).Serialize().size();
    // The last edit must have reached the processor: its image is the
    // factory image with that one gain.
    LUnitControl model(nullptr);
    model.SetGain(4, std::uint16_t((edits - 1) % 241));
    const LImageBytes want = ImageToBytes(model.Image());
    const auto image = server.Processor().Image();
    if (!std::equal(want.begin(), want.end(), image.begin())) {
        std::fprintf(stderr, "%s: the processor does not hold the last edit\n", name);
        return false;
    }
    rig.Close();
    server.Stop();
    return true;
}

void Print(const char* name, const Figures& f)
{
    const double wireFrames = f.burstFrames / f.burstSeconds;
    std::printf("%-8s %10.0f round trips/s | burst: %zu edits in %.3f s -> %zu frames on the wire, "
                "%.0f frames/s, %.0f bytes/s (%.1fx the serial line's %.0f bytes/s)\n",
                name, f.roundTripsPerSecond, f.burstEdits, f.burstSeconds, f.burstFrames, wireFrames,
                wireFrames * double(f.frameBytes), wireFrames * double(f.frameBytes) / kSerialBytesPerSecond,
                kSerialBytesPerSecond);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int roundTrips = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int burstMs = argc > 2 ? std::atoi(argv[2]) : 1000;
    std::printf("A round trip at 115200 baud needs at least %.1f ms on the wire alone for a 9-byte frame and its "
                "9-byte reply (%.0f round trips/s).\n",
                18.0 / kSerialBytesPerSecond * 1000.0, kSerialBytesPerSecond / 18.0);
    Figures f;
    bool ok = true;
    if ((ok = Measure<SerialRig>("pty", roundTrips, burstMs, f) && ok))
        Print("pty", f);
    if ((ok = Measure<NetRig>("tcp", roundTrips, burstMs, f) && ok))
        Print("tcp", f);
    if ((ok = Measure<UsbRig>("usb-sim", roundTrips, burstMs, f) && ok))
        Print("usb-sim", f);
    return ok ? 0 : 1;
}
