// The send guard itself: it sees the sends of this process, Qt's sockets
// included, records each destination and refuses every one off this
// machine. Every kind of call is first shown to be seen with a loopback
// destination; only then is an address off this machine tried, so a guard
// that is not in front of the C library fails the test before anything
// could leave.
#include "guard_record.h"
#include "send_guard.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using guard::HasNet;
using guard::Record;
using guard::RecordFile;
using guard::Violations;

// A socket closed at the end of the scope.
struct Fd {
    int fd;
    explicit Fd(int value) : fd(value) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

sockaddr_storage Address(const char* text, unsigned port, socklen_t& length)
{
    sockaddr_storage storage{};
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, text, &in->sin_addr) == 1) {
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, text, &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof(sockaddr_in6);
    } else {
        ADD_FAILURE() << "no address: " << text;
        length = 0;
    }
    return storage;
}

// The ways a datagram can be given a destination.
enum class Call { SendTo, SendMsg, SendMmsg };

const char* CallName(Call call)
{
    switch (call) {
    case Call::SendTo:
        return "sendto";
    case Call::SendMsg:
        return "sendmsg";
    case Call::SendMmsg:
        return "sendmmsg";
    }
    return "?";
}

// Sends one byte to the address; the call's result, errno in `error`.
long SendDatagram(int fd, Call call, const char* text, unsigned port, int& error)
{
    socklen_t length = 0;
    sockaddr_storage to = Address(text, port, length);
    char byte = 'x';
    iovec io{&byte, 1};
    msghdr header{};
    header.msg_name = &to;
    header.msg_namelen = length;
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    long result = -1;
    errno = 0;
    switch (call) {
    case Call::SendTo:
        result = sendto(fd, &byte, 1, 0, reinterpret_cast<sockaddr*>(&to), length);
        break;
    case Call::SendMsg:
        result = sendmsg(fd, &header, 0);
        break;
    case Call::SendMmsg: {
        mmsghdr one{};
        one.msg_hdr = header;
        result = sendmmsg(fd, &one, 1, 0);
        break;
    }
    }
    error = errno;
    return result;
}

unsigned BoundPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// The records as text, for failure messages.
std::string Listing(const std::vector<Record>& records)
{
    std::string out;
    for (const Record& r : records)
        out += "  " + r.Text() + "\n";
    return out;
}

bool Refused(const std::vector<Record>& records, const std::string& call, const std::string& address,
             unsigned port)
{
    for (const Record& r : records)
        if (r.kind == "net" && r.call.rfind(call, 0) == 0 && (r.address == address || r.Ipv4() == address) &&
            r.port == std::to_string(port) && r.verdict == "refused")
            return true;
    return false;
}

TEST(SendGuard, SeesEveryKindOfSendAndRefusesEveryDestinationOffThisMachine)
{
    ASSERT_EQ(qk715_send_guard_loaded(), 1);
    RecordFile record;

    // A receiver and a listener on the loopback for the probes.
    Fd receiver(socket(AF_INET, SOCK_DGRAM, 0));
    socklen_t length = 0;
    sockaddr_storage any = Address("127.0.0.1", 0, length);
    ASSERT_EQ(bind(receiver.fd, reinterpret_cast<sockaddr*>(&any), length), 0);
    const unsigned udpPort = BoundPort(receiver.fd);
    Fd listener(socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_EQ(bind(listener.fd, reinterpret_cast<sockaddr*>(&any), length), 0);
    ASSERT_EQ(listen(listener.fd, 4), 0);
    const unsigned tcpPort = BoundPort(listener.fd);

    // Probes: each kind of call reaches the loopback and is recorded.
    Fd udp(socket(AF_INET, SOCK_DGRAM, 0));
    for (Call call : {Call::SendTo, Call::SendMsg, Call::SendMmsg}) {
        int error = 0;
        const long result = SendDatagram(udp.fd, call, "127.0.0.1", udpPort, error);
        EXPECT_EQ(result, 1) << CallName(call) << ": " << std::strerror(error);
    }
    Fd tcp(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_storage listening = Address("127.0.0.1", tcpPort, length);
    EXPECT_EQ(connect(tcp.fd, reinterpret_cast<sockaddr*>(&listening), length), 0) << std::strerror(errno);
    addrinfo* found = nullptr;
    ASSERT_EQ(getaddrinfo("127.0.0.1", "80", nullptr, &found), 0);
    freeaddrinfo(found);
    std::vector<Record> records = record.Read();
    for (const char* call : {"sendto", "sendmsg", "sendmmsg"})
        ASSERT_TRUE(HasNet(records, "127.0.0.1", udpPort, call)) << call << " is not seen by the guard";
    ASSERT_TRUE(HasNet(records, "127.0.0.1", tcpPort, "connect")) << "connect is not seen by the guard";
    EXPECT_TRUE(Violations(records).empty());

    // Off the loopback: TEST-NET-1, the limited broadcast, a subnet
    // broadcast, the unspecified address, a documentation IPv6 address and
    // the IPv4 one seen through IPv6. Each is refused with EPERM and
    // recorded as refused.
    struct Case {
        const char* address;
        bool ipv6Socket;
    };
    const Case cases[] = {
        {"192.0.2.1", false}, {"255.255.255.255", false}, {"10.255.255.255", false}, {"0.0.0.0", false},
        {"2001:db8::1", true}, {"::ffff:192.0.2.1", true},
    };
    Fd udp6(socket(AF_INET6, SOCK_DGRAM, 0));
    int broadcast = 1;
    setsockopt(udp.fd, SOL_SOCKET, SO_BROADCAST, &broadcast, sizeof broadcast);
    for (const Case& c : cases) {
        const int fd = c.ipv6Socket ? udp6.fd : udp.fd;
        if (fd < 0)
            continue; // no IPv6 on this machine
        for (Call call : {Call::SendTo, Call::SendMsg, Call::SendMmsg}) {
            int error = 0;
            EXPECT_EQ(SendDatagram(fd, call, c.address, 9, error), -1) << CallName(call) << " to " << c.address;
            EXPECT_EQ(error, EPERM) << CallName(call) << " to " << c.address;
        }
        Fd stream(socket(c.ipv6Socket ? AF_INET6 : AF_INET, SOCK_STREAM, 0));
        sockaddr_storage to = Address(c.address, 9, length);
        errno = 0;
        EXPECT_EQ(connect(stream.fd, reinterpret_cast<sockaddr*>(&to), length), -1) << "connect to " << c.address;
        EXPECT_EQ(errno, EPERM) << "connect to " << c.address;
    }
    // One message off this machine refuses the whole batch.
    {
        socklen_t a = 0, b = 0;
        sockaddr_storage here = Address("127.0.0.1", udpPort, a);
        sockaddr_storage away = Address("192.0.2.1", 9, b);
        char byte = 'y';
        iovec io{&byte, 1};
        mmsghdr batch[2]{};
        batch[0].msg_hdr.msg_name = &here;
        batch[0].msg_hdr.msg_namelen = a;
        batch[0].msg_hdr.msg_iov = &io;
        batch[0].msg_hdr.msg_iovlen = 1;
        batch[1].msg_hdr = batch[0].msg_hdr;
        batch[1].msg_hdr.msg_name = &away;
        batch[1].msg_hdr.msg_namelen = b;
        errno = 0;
        EXPECT_EQ(sendmmsg(udp.fd, batch, 2, 0), -1);
        EXPECT_EQ(errno, EPERM);
    }
    // A name is never looked up (the resolver's own queries would pass
    // beneath the guard).
    found = nullptr;
    EXPECT_EQ(getaddrinfo("processor.invalid", "9761", nullptr, &found), EAI_FAIL);

    records = record.Read();
    const std::vector<std::string> violations = Violations(records);
    for (const Case& c : cases) {
        if ((c.ipv6Socket ? udp6.fd : udp.fd) < 0)
            continue;
        // The guard writes IPv6 addresses in their short form.
        socklen_t l = 0;
        sockaddr_storage parsed = Address(c.address, 9, l);
        char text[INET6_ADDRSTRLEN] = {};
        if (parsed.ss_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&parsed)->sin6_addr, text, sizeof text);
        else
            std::snprintf(text, sizeof text, "%s", c.address);
        for (const char* call : {"sendto", "sendmsg", "sendmmsg", "connect"})
            EXPECT_TRUE(Refused(records, call, text, 9)) << call << " to " << text << " not recorded as refused";
    }
    EXPECT_TRUE(Refused(records, "sendmmsg", "192.0.2.1", 9));
    // The test's own judgement agrees with the guard's: every refused send
    // and the name look-up, nothing else.
    const std::size_t ipv6 = udp6.fd >= 0 ? 2 : 0;
    EXPECT_EQ(violations.size(), (4 + ipv6) * 4 + 1 + 1) << ::testing::PrintToString(violations);
}

TEST(SendGuard, SeesQtSocketsAndRefusesThemOffThisMachine)
{
    ASSERT_EQ(qk715_send_guard_loaded(), 1);
    int argc = 1;
    char name[] = "test_guard";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    RecordFile record;

    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    // Probes: a datagram and a connection on the loopback are seen.
    QUdpSocket udp;
    ASSERT_EQ(udp.writeDatagram("x", 1, QHostAddress::LocalHost, receiver.localPort()), 1);
    QTcpSocket tcp;
    tcp.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(tcp.waitForConnected(3000)) << tcp.errorString().toStdString();
    std::vector<Record> records = record.Read();
    ASSERT_TRUE(HasNet(records, "127.0.0.1", receiver.localPort(), "send"))
        << "Qt's datagrams are not seen by the guard:\n" << Listing(records);
    ASSERT_TRUE(HasNet(records, "127.0.0.1", server.serverPort(), "connect"))
        << "Qt's connections are not seen by the guard:\n" << Listing(records);

    // Off this machine: refused, and Qt reports the failure.
    EXPECT_EQ(udp.writeDatagram("x", 1, QHostAddress(QStringLiteral("192.0.2.1")), 9), -1);
    QTcpSocket away;
    away.connectToHost(QHostAddress(QStringLiteral("192.0.2.1")), 9);
    EXPECT_FALSE(away.waitForConnected(1000));
    EXPECT_NE(away.state(), QAbstractSocket::ConnectedState);

    records = record.Read();
    // Qt's datagram socket is a dual-stack one: the address goes as
    // ::ffff:192.0.2.1 and is refused all the same.
    EXPECT_TRUE(Refused(records, "send", "192.0.2.1", 9)) << Listing(records);
    EXPECT_TRUE(Refused(records, "connect", "192.0.2.1", 9)) << Listing(records);
    const std::vector<std::string> violations = Violations(records);
    ASSERT_GE(violations.size(), 2u) << ::testing::PrintToString(violations); // Qt tries a connection twice
    for (const std::string& v : violations)
        EXPECT_NE(v.find("192.0.2.1 9 refused"), std::string::npos) << v;
}

TEST(SendGuard, RecordsEveryFileWrittenButNotThoseOnlyRead)
{
    ASSERT_EQ(qk715_send_guard_loaded(), 1);
    RecordFile record;
    const std::filesystem::path folder = std::filesystem::path(record.Path()).parent_path();
    const std::string viaOpen = (folder / "open.bin").string();
    const std::string viaFopen = (folder / "fopen.txt").string();
    const std::string viaQt = (folder / "qt.ini").string();
    const std::string renamed = (folder / "renamed.txt").string();

    const int fd = ::open(viaOpen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    FILE* file = std::fopen(viaFopen.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    QFile qt(QString::fromStdString(viaQt));
    ASSERT_TRUE(qt.open(QIODevice::WriteOnly));
    qt.close();
    ASSERT_EQ(std::rename(viaFopen.c_str(), renamed.c_str()), 0);
    // Read only: not recorded.
    FILE* reading = std::fopen(viaOpen.c_str(), "r");
    ASSERT_NE(reading, nullptr);
    std::fclose(reading);
    const int readFd = ::open(viaQt.c_str(), O_RDONLY);
    ASSERT_GE(readFd, 0);
    ::close(readFd);

    std::vector<std::string> written;
    for (const Record& r : record.Read())
        if (r.kind == "file")
            written.push_back(r.address);
    const std::vector<std::string> expected = {viaOpen, viaFopen, viaQt, renamed};
    EXPECT_EQ(written, expected);
}

} // namespace
