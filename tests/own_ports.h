// The editor's standard ports, each replaced by one of this process's own.
//
// A test program runs beside other test programs, a user's editor and a
// user's qk715-sim, which answers discovery on 127.0.0.1:30303 and takes
// connections on 127.0.0.1:9761. Every program that links this file (an
// object library, so its start-up code always runs) holds, from before
// main() to its end:
// - a UDP socket on 127.0.0.1 that is never read, named by
//   QK715_DISCOVERY_PORT: the discovery datagram of every editor window
//   goes there and nothing ever answers it;
// - a TCP socket on 127.0.0.1 that is bound and never listens, named by
//   QK715_DEVICE_PORT: a connect search on a window whose port the test did
//   not set is refused at once instead of reaching someone's simulator;
// and empties QK715_SERIAL_PORTS and QK715_HID_DEVICES, so no window opens
// this machine's serial ports (or a pseudo-terminal a user's shell named) or
// its USB devices (a processor a user's editor may be using; tests plug
// theirs into an in-process bus). Values the caller's environment held are
// replaced; a test sets its own simulator's port or pseudo-terminal where it
// wants one.
//
// The sockets are the system's choice of port, closed on exec; a child
// process inherits only the variables.
#pragma once

#include <cstdint>

namespace test {

// 0 when the socket could not be made (the variable then names port 0,
// which sends nothing and connects nowhere).
std::uint16_t OwnDiscoveryPort();
std::uint16_t OwnDevicePort();

} // namespace test
