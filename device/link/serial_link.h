// The serial transport: device frames over a serial port (POSIX termios).
#pragma once

#include "link_core.h"

#include <string>

// Parity codes of Open.
inline constexpr int kParityNone = 0;
inline constexpr int kParityOdd = 1;
inline constexpr int kParityEven = 2;
// Stop-bit codes of Open.
inline constexpr int kOneStopBit = 0;
inline constexpr int kTwoStopBits = 2;

class LComm : public LLinkCore {
public:
    ~LComm() override;

    // Opens the port in raw mode (no flow control, no character
    // translation) with the given settings and starts the worker. False when
    // the port cannot be opened or configured; nothing is held then.
    bool Open(const std::string& path, int baud, int byteSize, int parity, int stopBits);

protected:
    LComm(LLinkOwner* owner, std::uint8_t deviceId);

    int IoFd() const override { return fd_; }
    bool IoRead(std::vector<std::uint8_t>& out) override;
    bool IoWrite(const std::uint8_t* bytes, std::size_t count) override;
    void IoClose() override;

private:
    // How long a close waits at most for the last frames to leave the port.
    static constexpr int kDrainLimitMs = 50;
    int fd_ = -1;
};

// The serial transport as the main window uses it.
class LCommProc final : public LComm {
public:
    LCommProc(LLinkOwner* owner, std::uint8_t deviceId) : LComm(owner, deviceId) {}
    // The worker ends before any part of the object goes.
    ~LCommProc() override { Close(); }
};
