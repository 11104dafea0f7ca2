// qk715-sim: one simulated processor on 127.0.0.1 for trying the editor by
// hand. Serves TCP (default port 9761), a pseudo-terminal as the serial port
// and UDP discovery (default port 30303) until SIGINT or SIGTERM.

#include "sim_server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <string>

namespace {

// Writes the help text to the given stream: stdout for --help.
void Usage(std::FILE* to, const char* argv0)
{
    std::fprintf(to,
                 "usage: %s [--tcp-port N] [--udp-port N] [--no-tcp] [--no-udp] [--no-pty]\n"
                 "          [--image FILE] [--device-id N] [--identify TEXT] [--lock PASSWORD]\n"
                 "Serves a simulated QK715 processor on 127.0.0.1 until SIGINT or SIGTERM.\n"
                 "  --tcp-port N     TCP port on 127.0.0.1 (default 9761, 0 = any free port)\n"
                 "  --udp-port N     discovery port on 127.0.0.1 (default 30303, 0 = any free port)\n"
                 "  --no-tcp, --no-udp, --no-pty   leave that link out\n"
                 "  --image FILE     start with this 886-byte parameter image\n"
                 "  --device-id N    answer device ID N (1..254, default 1)\n"
                 "  --identify TEXT  answer IDENTIFY with TEXT (default \"QK715 V010\")\n"
                 "  --lock PASSWORD  start with the operation lock set (4 characters)\n"
                 "The serial device to open is printed as \"serial PATH\".\n",
                 argv0);
}

// Exits with 2 for a bad command line, while main returns 1 when a link or the image fails.
[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "qk715-sim: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// Accepts only a whole decimal string within [min, max]. errno is cleared first so an out-of-range
// strtol is caught. "12x" fails at *end, and "" fails because end == text. On failure out is left
// alone, so the default stays.
bool ParseNumber(const char* text, long min, long max, long& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < min || v > max)
        return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    long tcpPort = sim::kSimTcpPort;
    long udpPort = sim::kSimUdpPort;
    long deviceId = 1;
    bool tcp = true, udp = true, pty = true;
    std::string imagePath;
    std::string identify;
    std::string lockPassword;
    bool locked = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps i past the value it returns, so the loop does not read the value as an option. A
        // missing value exits through Fail.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                Fail("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "--tcp-port") {
            if (!ParseNumber(value(), 0, 65535, tcpPort))
                Fail("--tcp-port takes a port number 0..65535");
        } else if (arg == "--udp-port") {
            if (!ParseNumber(value(), 0, 65535, udpPort))
                Fail("--udp-port takes a port number 0..65535");
        } else if (arg == "--device-id") {
            if (!ParseNumber(value(), 1, 254, deviceId))
                Fail("--device-id takes a number 1..254");
        } else if (arg == "--image") {
            imagePath = value();
        } else if (arg == "--identify") {
            identify = value();
        } else if (arg == "--lock") {
            lockPassword = value();
            // The password must be 1 to 4 characters.
            if (lockPassword.empty() || lockPassword.size() > 4)
                Fail("--lock takes a password of 1 to 4 characters");
            locked = true;
        } else if (arg == "--no-tcp") {
            tcp = false;
        } else if (arg == "--no-udp") {
            udp = false;
        } else if (arg == "--no-pty") {
            pty = false;
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout, argv[0]);
            return 0;
        } else {
            Fail("unknown option " + arg);
        }
    }

    // Block the stop signals before any thread exists, then wait for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::LSimServer server;
    sim::LSimProcessor& processor = server.Processor();
    processor.SetDeviceId(static_cast<std::uint8_t>(deviceId));
    // With no --identify, the processor keeps its own text, which is printed below.
    if (!identify.empty())
        processor.SetIdentifyText(identify);
    if (locked)
        processor.SetLock(true, lockPassword);
    if (!imagePath.empty()) {
        // Reads the whole file. A file that cannot be opened leaves failbit set without eof, and
        // is reported below.
        std::ifstream file(imagePath, std::ios::binary);
        const sim::LSimBytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file.good() && !file.eof()) {
            std::fprintf(stderr, "cannot read %s\n", imagePath.c_str());
            return 1;
        }
        // A read that yields the wrong number of bytes is refused by LoadImage. The message names
        // the size an image must have.
        if (!processor.LoadImage(bytes)) {
            std::fprintf(stderr, "%s: %zu bytes, an image has %zu\n", imagePath.c_str(), bytes.size(),
                         sim::kSimImageSize);
            return 1;
        }
    }

    if (tcp) {
        // A returned port of 0 means failure. A requested port of 0 asks for any free port, and
        // the one actually bound is printed.
        const std::uint16_t port = server.StartTcp(static_cast<std::uint16_t>(tcpPort));
        if (port == 0) {
            std::fprintf(stderr, "cannot listen on 127.0.0.1:%ld: %s\n", tcpPort, std::strerror(errno));
            return 1;
        }
        // These "tcp", "serial" and "udp" lines report the actual ports and pseudo-terminal path
        // for whoever runs the simulator.
        std::printf("tcp 127.0.0.1:%u\n", port);
    }
    if (pty) {
        const std::string path = server.StartPty();
        if (path.empty()) {
            std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", std::strerror(errno));
            return 1;
        }
        std::printf("serial %s\n", path.c_str());
    }
    if (udp) {
        const std::uint16_t port = server.StartUdp(static_cast<std::uint16_t>(udpPort));
        if (port == 0) {
            std::fprintf(stderr, "cannot bind 127.0.0.1:%ld (udp): %s\n", udpPort, std::strerror(errno));
            return 1;
        }
        std::printf("udp 127.0.0.1:%u\n", port);
    }
    std::printf("device id %ld, identify \"%s\"\n", deviceId, processor.IdentifyText().c_str());
    // Flushes so the lines reach a pipe before main blocks in sigwait.
    std::fflush(stdout);

    int signal = 0;
    // Blocks until SIGINT or SIGTERM arrives. The signals are blocked, so they are delivered here
    // rather than ending the process.
    sigwait(&stopSignals, &signal);
    // The server is stopped before the count of received frames is printed.
    server.Stop();
    std::printf("stopped (%s), %zu frames received\n", signal == SIGINT ? "SIGINT" : "SIGTERM",
                processor.Received().size());
    return 0;
}
