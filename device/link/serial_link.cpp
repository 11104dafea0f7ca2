#include "serial_link.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool SpeedOf(int baud, speed_t& speed)
{
    switch (baud) {
    case 1200: speed = B1200; return true;
    case 2400: speed = B2400; return true;
    case 4800: speed = B4800; return true;
    case 9600: speed = B9600; return true;
    case 19200: speed = B19200; return true;
    case 38400: speed = B38400; return true;
    case 57600: speed = B57600; return true;
    case 115200: speed = B115200; return true;
    default: return false;
    }
}

LLinkCore::Params SerialParams()
{
    LLinkCore::Params p;
    p.silentTimeouts = 0;
    p.heartbeatTimeoutMs = 2000;
    p.rawUntilFirstSend = false;
    p.portEvents = true;
    p.writeLogPrefix = "COM W ";
    p.readLogPrefix = "COM R ";
    return p;
}

} // namespace

LComm::LComm(LLinkOwner* owner, std::uint8_t deviceId) : LLinkCore(owner, deviceId, SerialParams()) {}

LComm::~LComm() { Close(); }

bool LComm::Open(const std::string& path, int baud, int byteSize, int parity, int stopBits)
{
    if (IsOpen() || fd_ >= 0)
        return false;
    speed_t speed;
    if (!SpeedOf(baud, speed) || byteSize < 5 || byteSize > 8)
        return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    auto fail = [fd] {
        ::close(fd);
        return false;
    };
    if (!::isatty(fd))
        return fail();
    ::ioctl(fd, TIOCEXCL); // no other program may open the port meanwhile

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return fail();
    ::cfmakeraw(&tio); // no echo, no line editing, no software flow control, no translation
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= byteSize == 5 ? CS5 : byteSize == 6 ? CS6 : byteSize == 7 ? CS7 : CS8;
    if (parity == kParityOdd)
        tio.c_cflag |= PARENB | PARODD;
    else if (parity == kParityEven)
        tio.c_cflag |= PARENB;
    if (stopBits == kTwoStopBits)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 || ::tcsetattr(fd, TCSANOW, &tio) != 0)
        return fail();
    ::tcflush(fd, TCIOFLUSH);

    fd_ = fd;
    if (!StartWorker()) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool LComm::IoRead(std::vector<std::uint8_t>& out)
{
    std::uint8_t buf[256];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            out.insert(out.end(), buf, buf + n);
            continue;
        }
        if (n == 0)
            return true; // nothing more waiting
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool LComm::IoWrite(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0)
                continue;
        }
        return false; // the port does not take it
    }
    return true;
}

void LComm::IoClose()
{
    if (fd_ < 0)
        return;
    // A link ended on purpose lets its last frames leave the port first: a
    // purge of the output would drop what the driver still holds of them
    // (on a pseudo-terminal even what the other side has not read yet).
    // The wait is short and bounded; what is still stuck then is purged.
    bool drained = false;
    if (LastFrameWritten()) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainLimitMs);
        for (;;) {
            int pending = 0;
            if (::ioctl(fd_, TIOCOUTQ, &pending) != 0)
                break;
            if (pending <= 0) {
                drained = true;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            ::usleep(1000);
        }
    }
    ::tcflush(fd_, drained ? TCIFLUSH : TCIOFLUSH);
    ::close(fd_);
    fd_ = -1;
}
