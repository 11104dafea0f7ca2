#include "sim_server.h"

#include "hid_backend.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// How long a HID device closed by the close fault stays plugged after its
// last reply, so the host can still read that reply.
constexpr std::chrono::milliseconds kHidUnplugGrace{50};

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// Binds a socket of the given type to 127.0.0.1:port; returns the fd and the
// port actually bound, or -1. A port some other socket holds is refused:
// the listener may take a port whose old connections linger after a close
// (address reuse, which never lets two listeners share one), but the
// discovery responder asks for none, since for datagrams it would let a
// second simulator bind the port of a first one and take its datagrams.
int BindLoopback(int type, std::uint16_t port, std::uint16_t& bound)
{
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (type == SOCK_STREAM) {
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_in addr = Loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        CloseFd(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        CloseFd(fd);
        return -1;
    }
    bound = ntohs(addr.sin_port);
    return fd;
}

bool MakeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    t.c_cflag |= CLOCAL | CREAD;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// Writes all bytes to a non-blocking fd; what the peer cannot take now is
// lost, as on a line nobody reads.
void WriteAll(int fd, const LSimBytes& bytes, bool socket)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                                 : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

// Ends a client connection after the last write: the peer gets the data and
// then the end of the stream (not a reset, which a close with unread input
// would send).
void EndTcp(int& fd)
{
    ::shutdown(fd, SHUT_WR);
    std::uint8_t sink[256];
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    CloseFd(fd);
}

} // namespace

struct LSimServer::Client {
    int fd = -1;
    std::uint64_t id = 0;
    LSimLink link;
};

LSimServer::LSimServer()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
}

LSimServer::~LSimServer()
{
    Stop();
    CloseFd(wakeRead_);
    CloseFd(wakeWrite_);
}

void LSimServer::EnsureThread()
{
    if (!thread_.joinable()) {
        stop_ = false;
        thread_ = std::thread(&LSimServer::Run, this);
    }
}

void LSimServer::Wake()
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &c, 1);
}

std::uint16_t LSimServer::StartTcp(std::uint16_t port)
{
    std::lock_guard lock(mutex_);
    if (listenFd_ >= 0)
        return tcpPort_;
    std::uint16_t bound = 0;
    int fd = BindLoopback(SOCK_STREAM, port, bound);
    if (fd < 0)
        return 0;
    if (::listen(fd, 8) != 0) {
        CloseFd(fd);
        return 0;
    }
    listenFd_ = fd;
    tcpPort_ = bound;
    EnsureThread();
    Wake();
    return tcpPort_;
}

std::uint16_t LSimServer::StartUdp(std::uint16_t port)
{
    std::lock_guard lock(mutex_);
    if (udpFd_ >= 0)
        return udpPort_;
    std::uint16_t bound = 0;
    const int fd = BindLoopback(SOCK_DGRAM, port, bound);
    if (fd < 0)
        return 0;
    udpFd_ = fd;
    udpPort_ = bound;
    EnsureThread();
    Wake();
    return udpPort_;
}

std::string LSimServer::StartPty()
{
    std::lock_guard lock(mutex_);
    if (ptyMaster_ >= 0)
        return ptyPath_;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return {};
    char name[128] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        CloseFd(master);
        return {};
    }
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw both ways: no echo of the replies, no line editing, 8 bits.
    if (slave < 0 || !MakeRaw(slave) || !MakeRaw(master)) {
        CloseFd(slave);
        CloseFd(master);
        return {};
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ptyMaster_ = master;
    ptySlaveHold_ = slave;
    ptyPath_ = name;
    ptyHungUp_ = false;
    EnsureThread();
    Wake();
    return ptyPath_;
}

std::string LSimServer::PlugHidLocked()
{
    const std::uint64_t generation = ++hidGeneration_;
    hidPath_ = hidBus_->Plug(kSimHidVendor, kSimHidProduct, kSimHidReportLength,
                             [this, generation](const std::uint8_t* report, std::size_t length) {
                                 OnHidReport(generation, report, length);
                             });
    return hidPath_;
}

std::string LSimServer::StartHid(LFakeHidBus& bus)
{
    std::lock_guard lock(mutex_);
    if (hidBus_ && !hidPath_.empty())
        return hidPath_;
    hidBus_ = &bus;
    EnsureThread();
    return PlugHidLocked();
}

std::string LSimServer::ReplugHid()
{
    LFakeHidBus* bus = nullptr;
    std::string old;
    {
        std::lock_guard lock(mutex_);
        if (!hidBus_)
            return {};
        bus = hidBus_;
        old = hidPath_;
        hidPath_.clear();
        ++hidGeneration_;
    }
    if (!old.empty())
        bus->Unplug(old);
    std::lock_guard lock(mutex_);
    EnsureThread();
    return PlugHidLocked();
}

void LSimServer::ResumePty()
{
    std::lock_guard lock(mutex_);
    ptyHungUp_ = false;
    ++ptyResumes_;
}

bool LSimServer::PtyHungUp() const
{
    std::lock_guard lock(mutex_);
    return ptyHungUp_;
}

void LSimServer::CloseTcp(int& fd)
{
    if (fd >= 0 && abortiveClose_) {
        const linger reset{1, 0}; // close sends RST at once
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    CloseFd(fd);
}

void LSimServer::DisconnectTcpClients()
{
    std::lock_guard lock(mutex_);
    dropClients_ = true;
    Wake();
}

std::uint16_t LSimServer::TcpPort() const
{
    std::lock_guard lock(mutex_);
    return tcpPort_;
}

std::string LSimServer::PtyPath() const
{
    std::lock_guard lock(mutex_);
    return ptyPath_;
}

std::string LSimServer::HidPath() const
{
    std::lock_guard lock(mutex_);
    return hidPath_;
}

std::uint16_t LSimServer::UdpPort() const
{
    std::lock_guard lock(mutex_);
    return udpPort_;
}

void LSimServer::Stop()
{
    // The HID device goes first: Unplug waits for an output handler that is
    // still running, and no new one can start afterwards.
    LFakeHidBus* bus = nullptr;
    std::vector<std::string> paths;
    {
        std::lock_guard lock(mutex_);
        bus = hidBus_;
        paths.swap(hidClosing_);
        if (!hidPath_.empty())
            paths.push_back(hidPath_);
        hidPath_.clear();
        hidBus_ = nullptr;
        ++hidGeneration_;
    }
    if (bus)
        for (const std::string& path : paths)
            bus->Unplug(path);

    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        Wake();
    }
    if (thread_.joinable())
        thread_.join();

    std::lock_guard lock(mutex_);
    for (auto& client : clients_)
        CloseTcp(client->fd);
    clients_.clear();
    tcpClients_ = 0;
    CloseFd(listenFd_);
    CloseFd(udpFd_);
    CloseFd(ptyMaster_);
    CloseFd(ptySlaveHold_);
    tcpPort_ = 0;
    udpPort_ = 0;
    ptyPath_.clear();
    ptyHungUp_ = false;
    dropClients_ = false;
    queue_.clear();
    lastDue_.clear();
    ptyLink_ = LSimLink{};
    stop_ = false;
}

void LSimServer::Schedule(Target target, const std::vector<LSimWrite>& writes, Clock::time_point arrived,
                           std::uint64_t ptyResumes)
{
    if (writes.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        for (const LSimWrite& w : writes) {
            Clock::time_point due = arrived + w.delay;
            // Never overtake what is already queued for the same link.
            Clock::time_point& last = lastDue_[target];
            if (due < last)
                due = last;
            last = due;
            queue_.emplace(due, Pending{target, w.bytes, w.close, {}, ptyResumes});
        }
    }
    Wake();
}

void LSimServer::OnHidReport(std::uint64_t generation, const std::uint8_t* report, std::size_t length)
{
    const Clock::time_point arrived = Clock::now();
    {
        std::lock_guard lock(mutex_);
        if (generation != hidGeneration_)
            return;
    }
    if (length < 2)
        return;
    // One frame per report, right after the report ID; the rest is fill.
    const std::uint8_t* frame = report + 1;
    std::size_t take = length - 1;
    if (take >= 5 && frame[0] == 0x10 && frame[1] == 0x02)
        take = std::min(take, static_cast<std::size_t>(frame[4]) + 8);
    std::vector<LSimWrite> writes;
    {
        std::lock_guard lock(hidLinkMutex_);
        hidLink_.assembler.Clear();
        writes = processor_.Receive(hidLink_, frame, take);
    }
    Schedule({Kind::Hid, generation}, writes, arrived);
}

void LSimServer::Execute(std::vector<Pending>& due)
{
    for (Pending& p : due) {
        switch (p.target.kind) {
        case Kind::Tcp: {
            auto it = std::find_if(clients_.begin(), clients_.end(),
                                   [&](const auto& c) { return c->id == p.target.id; });
            if (it == clients_.end())
                break;
            if (!p.bytes.empty())
                WriteAll((*it)->fd, p.bytes, true);
            if (p.close) {
                if (abortiveClose_)
                    CloseTcp((*it)->fd);
                else
                    EndTcp((*it)->fd);
                clients_.erase(it);
                tcpClients_ = clients_.size();
                std::lock_guard lock(mutex_);
                lastDue_.erase(p.target);
            }
            break;
        }
        case Kind::Pty: {
            int fd = -1;
            {
                std::lock_guard lock(mutex_);
                if (ptyHungUp_)
                    break;
                fd = ptyMaster_;
                // A serial line cannot be closed from the far end: the
                // processor just stops answering (until ResumePty). A
                // hang-up planned before the last ResumePty is called off.
                if (p.close && p.ptyResumes == ptyResumes_)
                    ptyHungUp_ = true;
            }
            if (fd >= 0 && !p.bytes.empty())
                WriteAll(fd, p.bytes, false);
            break;
        }
        case Kind::Hid: {
            LFakeHidBus* bus = nullptr;
            std::string path;
            {
                std::lock_guard lock(mutex_);
                if (p.target.id != hidGeneration_ || hidPath_.empty())
                    break;
                bus = hidBus_;
                path = hidPath_;
                if (p.close) {
                    // The device answers nothing more from now on, but is
                    // unplugged only a moment later: unplugging throws away
                    // input reports the host has not read yet, and the last
                    // reply must still arrive.
                    hidPath_.clear();
                    ++hidGeneration_;
                    hidClosing_.push_back(path);
                    queue_.emplace(Clock::now() + kHidUnplugGrace, Pending{{Kind::HidUnplug, 0}, {}, true, path});
                }
            }
            if (!p.bytes.empty()) {
                // Every write is one input report: report ID 0, the bytes,
                // zero fill up to the report length.
                std::vector<std::uint8_t> report(std::max(kSimHidReportLength, p.bytes.size() + 1), 0);
                std::copy(p.bytes.begin(), p.bytes.end(), report.begin() + 1);
                bus->SendInputReport(path, std::move(report));
            }
            break;
        }
        case Kind::HidUnplug: {
            LFakeHidBus* bus = nullptr;
            {
                std::lock_guard lock(mutex_);
                auto it = std::find(hidClosing_.begin(), hidClosing_.end(), p.path);
                if (it == hidClosing_.end())
                    break;
                hidClosing_.erase(it);
                bus = hidBus_;
            }
            if (bus)
                bus->Unplug(p.path);
            break;
        }
        }
    }
}

void LSimServer::Run()
{
    std::vector<pollfd> fds;
    std::uint8_t buf[4096];
    for (;;) {
        int listenFd = -1, udpFd = -1, ptyFd = -1;
        bool drop = false;
        int timeoutMs = 500;
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                break;
            listenFd = listenFd_;
            udpFd = udpFd_;
            ptyFd = ptyMaster_;
            drop = dropClients_;
            dropClients_ = false;
            if (!queue_.empty()) {
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(queue_.begin()->first - Clock::now());
                timeoutMs = static_cast<int>(std::clamp<long long>(wait.count(), 0, timeoutMs));
            }
        }
        if (drop) {
            std::lock_guard lock(mutex_);
            for (auto& client : clients_) {
                CloseTcp(client->fd);
                lastDue_.erase({Kind::Tcp, client->id});
            }
            clients_.clear();
            tcpClients_ = 0;
        }

        fds.clear();
        fds.push_back({wakeRead_, POLLIN, 0});
        const std::size_t listenAt = fds.size();
        fds.push_back({listenFd, POLLIN, 0});
        const std::size_t udpAt = fds.size();
        fds.push_back({udpFd, POLLIN, 0});
        const std::size_t ptyAt = fds.size();
        fds.push_back({ptyFd, POLLIN, 0});
        const std::size_t clientsAt = fds.size();
        for (auto& client : clients_)
            fds.push_back({client->fd, POLLIN, 0});
        const std::size_t polledClients = clients_.size();

        const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
        const Clock::time_point now = Clock::now();
        if (ready > 0) {
            if (fds[0].revents & POLLIN)
                while (::read(wakeRead_, buf, sizeof buf) > 0) {
                }

            if (fds[listenAt].revents & POLLIN) {
                for (;;) {
                    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                    if (fd < 0)
                        break;
                    const int one = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    auto client = std::make_unique<Client>();
                    client->fd = fd;
                    client->id = nextClientId_++;
                    clients_.push_back(std::move(client));
                }
                tcpClients_ = clients_.size();
            }

            if (fds[udpAt].revents & POLLIN) {
                for (;;) {
                    sockaddr_in from{};
                    socklen_t len = sizeof from;
                    const ssize_t n = ::recvfrom(udpFd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                    if (n < 0)
                        break;
                    // Answer only a sender on 127.0.0.1.
                    if (from.sin_family != AF_INET || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
                        continue;
                    if (std::optional<LSimBytes> answer = processor_.DiscoveryAnswer(buf, static_cast<std::size_t>(n))) {
                        // Counted before it leaves: whoever holds the answer
                        // sees the count.
                        ++discoveryAnswers_;
                        ::sendto(udpFd, answer->data(), answer->size(), 0, reinterpret_cast<sockaddr*>(&from), len);
                    }
                }
            }

            if (fds[ptyAt].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(ptyFd, buf, sizeof buf);
                bool hungUp = false;
                std::uint64_t resumes = 0;
                {
                    std::lock_guard lock(mutex_);
                    hungUp = ptyHungUp_;
                    resumes = ptyResumes_; // before the processor counts the reply
                }
                // A hung-up line answers nothing; what the editor sends
                // meanwhile is still in the processor's log, as frames it
                // did not take.
                if (n > 0 && !hungUp)
                    Schedule({Kind::Pty, 0}, processor_.Receive(ptyLink_, buf, static_cast<std::size_t>(n)), now,
                             resumes);
                else if (n > 0)
                    processor_.ReceiveWhileHungUp(ptyLink_, buf, static_cast<std::size_t>(n));
            }

            // Only the clients that were polled: one accepted just now is
            // looked at in the next round.
            std::vector<std::uint64_t> gone;
            for (std::size_t i = 0; i < polledClients; ++i) {
                if (!(fds[clientsAt + i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                Client& client = *clients_[i];
                const ssize_t n = ::read(client.fd, buf, sizeof buf);
                if (n > 0)
                    Schedule({Kind::Tcp, client.id}, processor_.Receive(client.link, buf, static_cast<std::size_t>(n)), now);
                else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    gone.push_back(client.id);
            }
            for (std::uint64_t id : gone) {
                auto it = std::find_if(clients_.begin(), clients_.end(), [&](const auto& c) { return c->id == id; });
                CloseFd((*it)->fd);
                clients_.erase(it);
                std::lock_guard lock(mutex_);
                lastDue_.erase({Kind::Tcp, id});
            }
            if (!gone.empty())
                tcpClients_ = clients_.size();
        }

        std::vector<Pending> due;
        {
            std::lock_guard lock(mutex_);
            const Clock::time_point t = Clock::now();
            while (!queue_.empty() && queue_.begin()->first <= t) {
                due.push_back(std::move(queue_.begin()->second));
                queue_.erase(queue_.begin());
            }
        }
        Execute(due);
    }
}

} // namespace sim
