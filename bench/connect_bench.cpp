// Connect-to-synchronised time against the processor simulator over TCP
// loopback and over a pseudo-terminal, beside the floor of the handshake's
// 54 request-reply round trips measured on the same link, and the bytes the
// handshake puts on a 115200-baud serial line; then a whole-device upload
// and download of 30 stored presets beside their round-trip floors.
//
//   QT_QPA_PLATFORM=offscreen bench_connect [runs]
#include "application.h"
#include "discovery.h"
#include "hid_backend.h"
#include "main_window.h"
#include "sim_server.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kHandshakeRoundTrips = 54;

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

struct Result {
    double connectMs = 0;
    double roundTripMs = 0;
    std::size_t wireBytes = 0;
    double uploadMs = 0;
    double downloadMs = 0;
};

// Upload: READ_EEPROM, then per preset READ_PRESET and 18 blocks, then the
// closing keep-alive. Download: start, system block, 18 blocks per preset,
// reset.
constexpr int kPresets = 30;
constexpr int kUploadRoundTrips = 1 + kPresets * 19 + 1;
constexpr int kDownloadRoundTrips = 3 + kPresets * 18;

bool Measure(bool serial, Result& out)
{
    LFakeHidBus bus;
    sim::LSimServer server;
    auto window = std::make_unique<TfmMain>(&bus);
    fmMain = window.get();
    window->FormCreate();
    window->tmStartConnect->Stop();
    window->askForUploadFile = false;
    window->StopMeters();
    auto& proc = server.Processor();
    for (int p = 1; p <= kPresets; ++p) {
        sim::LSimImage image = sim::LSimProcessor::Factory();
        image[0] = 0xFF; // stored
        image[20] = std::uint8_t(p);
        proc.SetPreset(p, image);
    }

    const auto start = Clock::now();
    if (serial) {
        window->portName = QString::fromStdString(server.StartPty());
        window->ConnectCom();
    } else {
        window->devicePort = server.StartTcp(0);
        window->ConnectNet();
    }
    if (!RunUntil([&] { return proc.CountReceived(code::CM_MCS_KEEP_ALIVE) > 0; }, 20000))
        return false;
    out.connectMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (const auto& r : proc.Received())
        out.wireBytes += r.raw.size();
    // The replies: every request of the handshake is answered by one frame
    // of 9 bytes plus its payload; counted from what the editor read.
    window->StopMeters();
    RunUntil([&] { return window->GetTimeoutOfOpenLink() > 0 && proc.CountReceived(code::CM_MCS_KEEP_ALIVE) > 0; }, 1000);

    // The floor: the same number of plain round trips on the same link.
    proc.ClearReceived();
    const auto floorStart = Clock::now();
    for (int i = 0; i < kHandshakeRoundTrips; ++i)
        window->SendCommand(CM_MCS_CMD(1, code::CM_MCS_KEEP_ALIVE), true, kFramed);
    if (!RunUntil([&] { return proc.CountReceived(code::CM_MCS_KEEP_ALIVE) >= std::size_t(kHandshakeRoundTrips); }, 20000))
        return false;
    out.roundTripMs = std::chrono::duration<double, std::milli>(Clock::now() - floorStart).count();

    // The whole device up and down again.
    if (!RunUntil([&] { return window->GetTimeoutOfOpenLink() > 0; }, 1000))
        return false;
    proc.ClearReceived();
    const auto uploadStart = Clock::now();
    if (!window->StartUpload())
        return false;
    if (!RunUntil([&] { return proc.CountReceived(code::CM_MCS_KEEP_ALIVE) > 0; }, 60000))
        return false;
    out.uploadMs = std::chrono::duration<double, std::milli>(Clock::now() - uploadStart).count();
    const QTemporaryDir folder; // of this run alone, removed however it ends
    if (!folder.isValid())
        return false;
    const QString file = folder.filePath(QStringLiteral("device.unt"));
    if (!window->SaveDeviceFileAs(file))
        return false;
    RunUntil([&] { return false; }, 50);
    proc.ClearReceived();
    const auto downloadStart = Clock::now();
    if (!window->DownloadDevice(file))
        return false;
    if (!RunUntil([&] { return proc.CountReceived(code::CM_MCS_MCU_RESET) > 0; }, 60000))
        return false;
    out.downloadMs = std::chrono::duration<double, std::milli>(Clock::now() - downloadStart).count();
    window.reset();
    server.Stop();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    LDiscovery::KeepOnThisMachineUnlessSet();
    LApplication app(argc, argv);
    app.SetExceptionPresenter([](const QString&, const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); });
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    for (const bool serial : {false, true}) {
        std::vector<double> connect, floor, up, down;
        std::size_t bytes = 0;
        for (int i = 0; i < runs; ++i) {
            Result r;
            if (!Measure(serial, r)) {
                std::fprintf(stderr, "%s: the connect did not complete\n", serial ? "pty" : "tcp");
                return 1;
            }
            connect.push_back(r.connectMs);
            floor.push_back(r.roundTripMs);
            up.push_back(r.uploadMs);
            down.push_back(r.downloadMs);
            bytes = r.wireBytes;
        }
        std::sort(connect.begin(), connect.end());
        std::sort(floor.begin(), floor.end());
        std::sort(up.begin(), up.end());
        std::sort(down.begin(), down.end());
        const double perRoundTrip = floor[floor.size() / 2] / kHandshakeRoundTrips;
        std::printf("%s: connect to synchronised %.1f ms (median of %d), 54 plain round trips %.1f ms; "
                    "the editor's frames of the handshake: %zu bytes (%.1f ms at 115200 baud, replies not counted)\n",
                    serial ? "pty" : "tcp", connect[connect.size() / 2], runs, floor[floor.size() / 2], bytes,
                    double(bytes) * 10.0 / 115.2);
        std::printf("%s: upload of %d presets %.1f ms (floor of %d round trips %.1f ms), download %.1f ms "
                    "(floor of %d round trips %.1f ms)\n",
                    serial ? "pty" : "tcp", kPresets, up[up.size() / 2], kUploadRoundTrips,
                    perRoundTrip * kUploadRoundTrips, down[down.size() / 2], kDownloadRoundTrips,
                    perRoundTrip * kDownloadRoundTrips);
    }
    return 0;
}
