#include "own_ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace test {

namespace {

// Binds a socket of this type to 127.0.0.1 on a port of the system's choice
// and keeps it for the rest of the process; returns the port, 0 on failure.
std::uint16_t HoldLoopbackPort(int type)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return 0;
    }
    return ntohs(address.sin_port); // the socket stays open until the process ends
}

void Name(const char* variable, std::uint16_t port) { ::setenv(variable, std::to_string(port).c_str(), 1); }

// Runs before main(): no window can exist yet.
[[maybe_unused]] const bool kNamed = [] {
    Name("QK715_DISCOVERY_PORT", OwnDiscoveryPort());
    Name("QK715_DEVICE_PORT", OwnDevicePort());
    ::setenv("QK715_SERIAL_PORTS", "", 1);
    ::setenv("QK715_HID_DEVICES", "", 1);
    return true;
}();

} // namespace

std::uint16_t OwnDiscoveryPort()
{
    static const std::uint16_t port = HoldLoopbackPort(SOCK_DGRAM);
    return port;
}

std::uint16_t OwnDevicePort()
{
    static const std::uint16_t port = HoldLoopbackPort(SOCK_STREAM);
    return port;
}

} // namespace test
