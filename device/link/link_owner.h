// What a transport needs of its owner (the main window).
#pragma once

#include "cmd.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Codes of the transport events.
inline constexpr int LINK_NO_REPLY = 0;
inline constexpr int LINK_PORT_FAILED = 1;
inline constexpr int LINK_STOP_TIMEOUT = 5;
inline constexpr int LINK_WAIT_FAILED = 6;

class LLinkOwner {
public:
    virtual ~LLinkOwner() = default;

    // UI thread: a complete reply with the time since its frame was written.
    // The transport's worker waits until this returns (or the transport is
    // closed) before it writes the next frame.
    virtual void OnDeviceFrame(const LBytes& frame, std::uint32_t responseMs) = 0;
    // UI thread: a transport event (LINK_...). Events of a transport that has
    // been closed are not delivered.
    virtual void OnDeviceEvent(int code, int param) = 0;
    // Worker thread of the USB transport: write the frame as one HID output
    // report; false when the device did not take it.
    virtual bool WriteUsbReport(const std::uint8_t* frame, std::size_t count) = 0;
    // Worker thread of the network transport: write the frame on the socket.
    virtual void WriteNetFrame(const std::uint8_t* frame, std::size_t count) = 0;
    // UI thread: the frame handed over with SendLast has been written (by
    // the owner's own write, for the USB and network transports). Not
    // delivered once the transport is closed.
    virtual void OnLastFrameWritten() {}
    // UI thread: a line for the traffic log.
    virtual void AddLogLine(const std::string& line) = 0;
    // UI thread: an exception escaped the handling of a reply; the transport
    // caught it so it never crosses the event loop.
    virtual void OnHandlerException(const std::string& what) = 0;
};

// "%02X " for every byte, after a prefix. The password characters of a lock
// or password frame show as "** ": no log line ever holds a password.
std::string LogLine(const char* prefix, const std::uint8_t* bytes, std::size_t count);
