// The simulator on its links: TCP and UDP on 127.0.0.1 (ephemeral ports), a
// pseudo-terminal, and a device on the in-process HID bus.
#include "sim_server.h"
#include "sim_test_util.h"

#include "hid_backend.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace sim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::LFrameReader;

// Upper bound for anything a test waits for; waits end as soon as the awaited thing happens, so
// only a failing test pays the full five seconds.
constexpr auto kWait = 5000ms; // for what must come (patience for a busy machine)
// The HID Read below takes its timeout as an int in milliseconds, so kWait is converted once here.
constexpr int kWaitMs = static_cast<int>(kWait.count());
// A window in which nothing may arrive; unlike kWait, each use always costs this full time.
constexpr auto kQuiet = 120ms; // for what must not

// An fd closed when the test ends.
class Fd {
public:
    // Owns the descriptor it is given; -1 means nothing to close, which is what a failed
    // ConnectTcp or OpenPty hands over. Copying is deleted so each descriptor is closed once.
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int ConnectTcp(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The socket result is checked in the same condition as connect; when the socket opened but
    // connect failed, it is closed so no descriptor leaks.
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ADD_FAILURE() << "cannot connect to 127.0.0.1:" << port;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// A single write must take every byte. The ASSERT inside this void helper ends only the helper,
// not the calling test.
void Write(int fd, const LSimBytes& bytes)
{
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The inodes of this process's open sockets.
std::set<std::string> OwnSocketInodes()
{
    // Each entry of /proc/self/fd is a link whose target reads like "socket:[4711]" for a socket;
    // other targets are skipped.
    std::set<std::string> inodes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        // The 8-character prefix "socket:[" and the closing bracket are cut off: "socket:[4711]"
        // has size 13, so substr(8, 4) gives "4711". A read_symlink error skips that entry.
        if (!ec && target.rfind("socket:[", 0) == 0 && target.back() == ']')
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

// Local addresses ("0100007F" for 127.0.0.1) of this process's sockets in
// /proc/net/<table> bound to this port; for TCP the listening ones only.
// The table lists every process's sockets, and once this process has let a
// port go, another may take it.
std::vector<std::string> BoundAddresses(const std::string& table, std::uint16_t port)
{
    // Collected first so rows of the shared table that belong to other processes can be matched
    // out by inode.
    const std::set<std::string> own = OwnSocketInodes();
    std::ifstream in("/proc/net/" + table);
    std::string line;
    std::getline(in, line); // header
    std::vector<std::string> out;
    char want[8];
    // Four upper-case hex digits after a colon, the port form of the table's local address column:
    // port 9761 gives ":2621". Five characters and the terminator fit in want[8].
    std::snprintf(want, sizeof want, ":%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        // Columns are read in table order; the inode is the tenth field.
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        // In /proc/net/tcp the state 0A marks a listening socket, so connected sockets on the same
        // port are left out; for udp every row counts.
        const bool listening = table != "tcp" || state == "0A";
        // An IPv4 local address is "AAAAAAAA:PPPP", 13 characters: eight hex digits of address,
        // then the port part compared with want.
        if (listening && own.count(inode) != 0 && local.size() == 13 && local.substr(8) == want)
            out.push_back(local.substr(0, 8));
    }
    return out;
}

// Polls done every 2 ms and returns true as soon as it holds, or false once the deadline has
// passed.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWait)
{
    const auto end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// ---- TCP ------------------------------------------------------------------------------

TEST(SimServerTcp, AnswersOnLoopbackOnly)
{
    LSimServer server;
    const std::uint16_t port = server.StartTcp(0);
    ASSERT_NE(port, 0);
    // A second StartTcp returns the port already bound instead of opening another listener.
    EXPECT_EQ(server.StartTcp(0), port); // already listening
    // Exactly one listening socket of this process on the port, bound to the loopback address
    // rather than to every interface.
    EXPECT_EQ(BoundAddresses("tcp", port), std::vector<std::string>{"0100007F"});

    Fd client(ConnectTcp(port));
    LFrameReader reader(client.get());
    Write(client.get(), SimCommand(1, op::kConnect));
    std::optional<LSimFrame> reply = reader.Next(kWait);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->raw, SimReply(1, op::kConnect));
    // The count is kept by the server's I/O thread, so it is polled rather than read once.
    EXPECT_TRUE(WaitUntil([&] { return server.TcpClientCount() == 1; }));
}

TEST(SimServerTcp, EachClientGetsItsOwnAnswers)
{
    LSimServer server;
    const std::uint16_t port = server.StartTcp(0);
    Fd a(ConnectTcp(port)), b(ConnectTcp(port));
    LFrameReader ra(a.get()), rb(b.get());
    // Halves of two requests interleaved: each link assembles its own.
    const LSimBytes ka = SimCommand(1, op::kKeepAlive);
    // Each client gets half of a different command first and the other half after 10 ms, so both
    // server links hold a partial frame at the same time; answers that match the command sent on
    // each link show the buffers are kept apart.
    const LSimBytes id = SimCommand(1, op::kIdentify);
    Write(a.get(), LSimBytes(ka.begin(), ka.begin() + 4));
    Write(b.get(), LSimBytes(id.begin(), id.begin() + 4));
    std::this_thread::sleep_for(10ms);
    Write(a.get(), LSimBytes(ka.begin() + 4, ka.end()));
    Write(b.get(), LSimBytes(id.begin() + 4, id.end()));
    std::optional<LSimFrame> fa = ra.Next(kWait), fb = rb.Next(kWait);
    ASSERT_TRUE(fa && fb);
    EXPECT_EQ(fa->code, op::kAck);
    EXPECT_EQ(fb->code, op::kIdentify);
}

TEST(SimServerTcp, DelayedAndSplitRepliesKeepTheirOrder)
{
    LSimServer server;
    const std::uint16_t port = server.StartTcp(0);
    // Each reply waits 40 ms, then goes out in 3 pieces 15 ms apart, so the first reply's last
    // piece is due no earlier than 40 + 2 * 15 = 70 ms after the request.
    server.Processor().SetReplyDelay(40ms);
    server.Processor().SetSplitReplies(3, 15ms);
    Fd client(ConnectTcp(port));
    LFrameReader reader(client.get());

    const auto start = Clock::now();
    // Both commands come in one write; the keep-alive's Ack must still come after every piece of
    // the identify reply.
    Write(client.get(), test::Concat({SimCommand(1, op::kIdentify), SimCommand(1, op::kKeepAlive)}));
    std::optional<LSimFrame> first = reader.Next(kWait);
    const auto firstAt = Clock::now() - start;
    std::optional<LSimFrame> second = reader.Next(kWait);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->code, op::kIdentify);
    EXPECT_EQ(second->code, op::kAck);
    EXPECT_GE(firstAt, 40ms + 2 * 15ms); // the last piece of the first reply
}

TEST(SimServerTcp, CloseFaultEndsTheConnectionMidTransferAndANewOneIsServed)
{
    LSimServer server;
    const std::uint16_t port = server.StartTcp(0);
    // The third reply ends the connection: blocks 0, 1 and 2 are read, and each reply's first
    // payload byte echoes the block asked for.
    server.Processor().CloseAfterReply(3);
    {
        Fd client(ConnectTcp(port));
        LFrameReader reader(client.get());
        for (std::uint8_t b = 0; b < 3; ++b) {
            Write(client.get(), SimCommand(1, op::kReadCurrentBlock, {b}));
            std::optional<LSimFrame> block = reader.Next(kWait);
            ASSERT_TRUE(block) << int(b);
            EXPECT_EQ(block->payload.at(0), b);
        }
        // The third reply came whole; then the stream ends.
        EXPECT_FALSE(reader.Next(kWait));
        EXPECT_TRUE(reader.Closed());
    }
    // Leaving the block closed the client's descriptor; the count drops only once the I/O thread
    // has let the connection go.
    EXPECT_TRUE(WaitUntil([&] { return server.TcpClientCount() == 0; }));

    // The listener kept accepting through the close fault, and the new connection is answered with
    // the next block.
    Fd again(ConnectTcp(port));
    LFrameReader reader(again.get());
    Write(again.get(), SimCommand(1, op::kReadCurrentBlock, {3}));
    std::optional<LSimFrame> block = reader.Next(kWait);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->payload.at(0), 3);
}

TEST(SimServerTcp, DisconnectingClientsKeepsTheListener)
{
    LSimServer server;
    const std::uint16_t port = server.StartTcp(0);
    Fd client(ConnectTcp(port));
    // The client must be accepted before it is dropped; otherwise DisconnectTcpClients could run
    // while there is no connection to drop.
    ASSERT_TRUE(WaitUntil([&] { return server.TcpClientCount() == 1; }));
    server.DisconnectTcpClients();
    LFrameReader reader(client.get());
    // Next gives nothing, and Closed tells an ended stream apart from a timeout.
    EXPECT_FALSE(reader.Next(kWait));
    EXPECT_TRUE(reader.Closed());

    Fd next(ConnectTcp(port));
    LFrameReader nextReader(next.get());
    Write(next.get(), SimCommand(1, op::kConnect));
    EXPECT_TRUE(nextReader.Next(kWait));
}

TEST(SimServerTcp, SilentProcessorLogsWhatArrives)
{
    LSimServer server;
    const std::uint16_t port = server.StartTcp(0);
    server.Processor().SetSilent(true);
    Fd client(ConnectTcp(port));
    LFrameReader reader(client.get());
    Write(client.get(), SimCommand(1, op::kConnect));
    // Waiting for the log first makes the quiet window below start after the frame was handled,
    // not while it was still in transit.
    EXPECT_TRUE(WaitUntil([&] { return !server.Processor().Received().empty(); }));
    EXPECT_FALSE(reader.Next(kQuiet));
    // The quiet wait ended by timeout, not by end of stream: a silent processor keeps the
    // connection open.
    EXPECT_FALSE(reader.Closed());
    ASSERT_EQ(server.Processor().Received().size(), 1u);
    EXPECT_EQ(server.Processor().Received()[0].code, op::kConnect);
}

// ---- pseudo-terminal ------------------------------------------------------------------------

int OpenPty(const std::string& path)
{
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return -1;
    }
    // Raw mode on the test's side too, so its own line discipline neither translates, echoes nor
    // swallows flow-control bytes in the frames; the termios results are not checked.
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

TEST(SimServerPty, AnswersOnTheSerialDevice)
{
    LSimServer server;
    const std::string path = server.StartPty();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(server.PtyPath(), path);
    Fd serial(OpenPty(path));
    LFrameReader reader(serial.get());

    // Bytes 0x0A, 0x0D, 0x11, 0x13 and 0x7F pass unchanged in both directions.
    server.Processor().SetIdentifyText("\x0A\x0D\x11\x13\x7F\x10\x03");
    // The gain payload sends three of those bytes towards the processor; the log entry checked
    // below shows they arrived as sent.
    Write(serial.get(), SimCommand(1, op::kGain, {0x0A, 0x0D, 0x11}));
    Write(serial.get(), SimCommand(1, op::kIdentify));
    std::optional<LSimFrame> ack = reader.Next(kWait), ident = reader.Next(kWait);
    ASSERT_TRUE(ack && ident);
    EXPECT_EQ(ack->code, op::kAck);
    EXPECT_EQ(ident->payload, (LSimBytes{0x0A, 0x0D, 0x11, 0x13, 0x7F, 0x10, 0x03}));
    EXPECT_EQ(server.Processor().Received().at(0).payload, (LSimBytes{0x0A, 0x0D, 0x11}));
}

TEST(SimServerPty, CloseFaultSilencesTheLineUntilResumed)
{
    LSimServer server;
    Fd serial(OpenPty(server.StartPty()));
    LFrameReader reader(serial.get());
    // The first reply hangs up the line.
    server.Processor().CloseAfterReply(1);

    Write(serial.get(), SimCommand(1, op::kConnect));
    EXPECT_TRUE(reader.Next(kWait));
    // The hang-up is set by the I/O thread after it wrote the reply, so it is polled.
    EXPECT_TRUE(WaitUntil([&] { return server.PtyHungUp(); }));
    Write(serial.get(), SimCommand(1, op::kGain, {0x00, 0x50, 0x01}));
    EXPECT_FALSE(reader.Next(kQuiet));
    // What was sent meanwhile reached the log, not the processor.
    ASSERT_TRUE(WaitUntil([&] { return server.Processor().Received().size() == 2; }));
    const std::vector<LSimReceived> log = server.Processor().Received();
    EXPECT_EQ(log[1].code, op::kGain);
    EXPECT_FALSE(log[1].handled);
    // The ignored gain left the processor's image as it was at the factory.
    EXPECT_EQ(server.Processor().Image(), LSimProcessor::Factory());

    // ResumePty clears the hang-up, so the next connect is answered again.
    server.ResumePty();
    Write(serial.get(), SimCommand(1, op::kConnect));
    EXPECT_TRUE(reader.Next(kWait));
    EXPECT_FALSE(server.PtyHungUp());
}

TEST(SimServerPty, ResumeCallsOffAHangUpStillOnItsWay)
{
    LSimServer server;
    Fd serial(OpenPty(server.StartPty()));
    LFrameReader reader(serial.get());
    // The reply that ends the line is held back long enough that the resume
    // surely comes first (checked below).
    server.Processor().SetReplyDelay(2000ms);
    server.Processor().CloseAfterReply(1);

    Write(serial.get(), SimCommand(1, op::kConnect));
    // One reply counted means the processor has planned the reply and its hang-up; both wait 2 s
    // in the queue.
    ASSERT_TRUE(WaitUntil([&] { return server.Processor().ReplyCount() == 1; }));
    ASSERT_FALSE(server.PtyHungUp()); // the hang-up is still queued
    // The hang-up was planned under the previous ResumePty count, so when it falls due the server
    // sees a resume in between and drops it.
    server.ResumePty();
    EXPECT_TRUE(reader.Next(kWait)); // the delayed reply still goes out
    // Later replies go out at once, so the check below need not wait 2 s.
    server.Processor().SetReplyDelay(0ms);

    // The line answers: the hang-up planned before the resume did not happen.
    Write(serial.get(), SimCommand(1, op::kConnect));
    EXPECT_TRUE(reader.Next(kWait));
    EXPECT_FALSE(server.PtyHungUp());
    // Two replies: the second connect reached the processor and was answered, not ignored by a
    // hung-up line.
    EXPECT_EQ(server.Processor().ReplyCount(), 2u);
}

// ---- HID -------------------------------------------------------------------------------------

std::vector<std::uint8_t> Report(const LSimBytes& frame, std::size_t length)
{
    // Byte 0 stays 0 as the report ID, the frame follows from byte 1 and the rest is zero; the
    // frame must fit in length - 1 bytes.
    std::vector<std::uint8_t> report(length, 0);
    std::copy(frame.begin(), frame.end(), report.begin() + 1);
    return report;
}

TEST(SimServerHid, OneFramePerReport)
{
    LFakeHidBus bus;
    LSimServer server;
    const std::string path = server.StartHid(bus);
    ASSERT_FALSE(path.empty());
    const std::vector<LHidDeviceInfo> devices = bus.Enumerate();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].path, path);
    EXPECT_EQ(devices[0].vendorId, 0x0168);
    EXPECT_EQ(devices[0].productId, 0x0821);

    std::unique_ptr<LHidIo> io = bus.Open(path);
    ASSERT_TRUE(io);
    // 65 bytes: the report ID and 64 bytes of data.
    const std::size_t length = io->OutputReportLength();
    EXPECT_EQ(length, 65u);
    // The fill after the frame is not read as a second frame.
    std::vector<std::uint8_t> out = Report(SimCommand(1, op::kGetCurrentPreset), length);
    // The zero padding from byte 10 on is overwritten with 0x10 bytes.
    std::fill(out.begin() + 10, out.end(), 0x10);
    ASSERT_TRUE(io->Write(out.data(), out.size()));

    std::uint8_t in[128];
    // One read returns one whole 65-byte input report.
    const int n = io->Read(in, sizeof in, kWaitMs);
    ASSERT_EQ(n, 65);
    EXPECT_EQ(in[0], 0);
    const LSimBytes want = SimReply(1, op::kGetCurrentPreset, {0});
    EXPECT_TRUE(std::equal(want.begin(), want.end(), in + 1));
    // A second read times out after 50 ms with 0: one report brought one reply.
    EXPECT_EQ(io->Read(in, sizeof in, 50), 0);
    EXPECT_EQ(server.Processor().Received().size(), 1u);
}

TEST(SimServerHid, CloseFaultUnplugsAfterTheReplyAndReplugComesBack)
{
    LFakeHidBus bus;
    LSimServer server;
    const std::string first = server.StartHid(bus);
    std::unique_ptr<LHidIo> io = bus.Open(first);
    ASSERT_TRUE(io);
    server.Processor().CloseAfterReply(1);

    const auto out = Report(SimCommand(1, op::kConnect), io->OutputReportLength());
    ASSERT_TRUE(io->Write(out.data(), out.size()));
    std::uint8_t in[128];
    ASSERT_EQ(io->Read(in, sizeof in, kWaitMs), 65); // the reply still arrives
    // in[6] is frame byte 5 after the report ID, where the reply's code is expected.
    EXPECT_EQ(in[6], op::kConnect);
    // About 50 ms after the reply the server unplugs the device, and the open handle then reads
    // -1.
    EXPECT_EQ(io->Read(in, sizeof in, kWaitMs), -1); // then the device is gone
    EXPECT_TRUE(bus.Enumerate().empty());
    EXPECT_TRUE(server.HidPath().empty());

    // The replugged device gets a path of its own, and the same report is answered there.
    const std::string second = server.ReplugHid();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    std::unique_ptr<LHidIo> io2 = bus.Open(second);
    ASSERT_TRUE(io2);
    ASSERT_TRUE(io2->Write(out.data(), out.size()));
    ASSERT_EQ(io2->Read(in, sizeof in, kWaitMs), 65);
    EXPECT_EQ(in[6], op::kConnect);
}

TEST(SimServerHid, StopUnplugsTheDevice)
{
    // The bus lives outside the block because it must outlive the server.
    LFakeHidBus bus;
    {
        LSimServer server;
        server.StartHid(bus);
        server.Processor().CloseAfterReply(1);
        std::unique_ptr<LHidIo> io = bus.Open(server.HidPath());
        const auto out = Report(SimCommand(1, op::kConnect), io->OutputReportLength());
        io->Write(out.data(), out.size()); // closing, not yet unplugged
        // Stop must also unplug a device whose deferred unplug is still pending, or it would stay
        // on the bus.
        server.Stop();
        EXPECT_TRUE(bus.Enumerate().empty());
        // After Stop the server can plug its device in again.
        server.StartHid(bus);
        EXPECT_EQ(bus.Enumerate().size(), 1u);
    }
    // The server unplugged its device when it went away.
    EXPECT_TRUE(bus.Enumerate().empty());
}

// ---- UDP discovery ------------------------------------------------------------------------------

TEST(SimServerUdp, AnswersTheDiscoveryDatagramOnLoopback)
{
    LSimServer server;
    const std::uint16_t port = server.StartUdp(0);
    ASSERT_NE(port, 0);
    EXPECT_EQ(BoundAddresses("udp", port), std::vector<std::string>{"0100007F"});

    Fd sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; the address stays the loopback one.
    ASSERT_EQ(::bind(sock.get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in to = local;
    to.sin_port = htons(port);
    auto receiveTimeout = [&](std::chrono::milliseconds ms) {
        // Milliseconds split into seconds and microseconds: 5000 ms gives 5 s, 0 µs; 120 ms gives
        // 0 s, 120000 µs.
        timeval tv{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>(ms.count() % 1000 * 1000)};
        ::setsockopt(sock.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    };
    // With a receive timeout, recv fails with -1 instead of blocking forever when no answer comes.
    receiveTimeout(kWait);

    // size bytes of c_str are sent, so size + 1 includes the terminating zero.
    auto send = [&](const std::string& text, std::size_t size) {
        ::sendto(sock.get(), text.c_str(), size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    };
    const std::string discovery = "Discovery: Who is out there?";
    send(discovery, discovery.size()); // no terminating zero: not ours
    send(discovery, discovery.size() + 1);
    std::uint8_t buf[256];
    // Only the datagram with its zero is answered, and its answer must decode as one frame.
    const ssize_t n = ::recv(sock.get(), buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(SimDecodeFrame(LSimBytes(buf, buf + n)));
    // One answer counted: the datagram without its zero was not answered.
    EXPECT_EQ(server.DiscoveryAnswerCount(), 1u);

    server.Processor().SetSilent(true);
    receiveTimeout(kQuiet);
    send(discovery, discovery.size() + 1);
    // Silent, the responder lets the datagram go unanswered and recv times out after kQuiet.
    EXPECT_LT(::recv(sock.get(), buf, sizeof buf, 0), 0);
}

// A port held by another socket, even one that allows address reuse as a
// simulator once did, is refused: the datagrams sent there would reach only
// one of the two. A port of the system's choice is still had.
TEST(SimServerUdp, APortHeldElsewhereIsRefused)
{
    LSimServer first;
    const std::uint16_t port = first.StartUdp(0);
    ASSERT_NE(port, 0);
    LSimServer second;
    // The exact port the first server holds is refused, and the second server records no port.
    EXPECT_EQ(second.StartUdp(port), 0);
    EXPECT_EQ(second.UdpPort(), 0);

    Fd sharing(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int one = 1;
    // A socket that allows address reuse, bound to a port of the system's choice on loopback.
    ASSERT_EQ(::setsockopt(sharing.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one), 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    ASSERT_EQ(::bind(sharing.get(), reinterpret_cast<sockaddr*>(&local), length), 0);
    // getsockname reads back which port the system chose.
    ASSERT_EQ(::getsockname(sharing.get(), reinterpret_cast<sockaddr*>(&local), &length), 0);
    EXPECT_EQ(second.StartUdp(ntohs(local.sin_port)), 0);
    // With port 0 the system picks a free port, which StartUdp accepts and records.
    const std::uint16_t own = second.StartUdp(0);
    EXPECT_NE(own, 0);
    EXPECT_EQ(second.UdpPort(), own);
}

// ---- life cycle -----------------------------------------------------------------------------------

TEST(SimServer, StopsAndStartsAgain)
{
    LSimServer server;
    const std::uint16_t port = server.StartTcp(0);
    const std::string pty = server.StartPty();
    ASSERT_NE(port, 0);
    // The reply is still due when Stop comes, however late a busy machine
    // runs this thread: Stop drops it and ends the connection.
    server.Processor().SetReplyDelay(10min);
    {
        Fd client(ConnectTcp(port));
        Write(client.get(), SimCommand(1, op::kConnect));
        // The request has reached the processor, so its 10-minute reply is queued when Stop runs.
        ASSERT_TRUE(server.Processor().WaitForReceived(op::kConnect, 1, kWait));
        server.Stop(); // with a reply still due
        LFrameReader reader(client.get());
        // The stream ends without the reply that was still due.
        EXPECT_FALSE(reader.Next(kWait));
        EXPECT_TRUE(reader.Closed());
    }
    // Stop resets the recorded port and pty path, and the listening socket is gone from
    // /proc/net/tcp.
    EXPECT_EQ(server.TcpPort(), 0);
    EXPECT_TRUE(server.PtyPath().empty());
    EXPECT_TRUE(BoundAddresses("tcp", port).empty());

    // The 10-minute delay must be gone for the reply below to come within kWait.
    server.Processor().ClearFaults();
    const std::uint16_t again = server.StartTcp(0);
    ASSERT_NE(again, 0);
    Fd client(ConnectTcp(again));
    LFrameReader reader(client.get());
    Write(client.get(), SimCommand(1, op::kConnect));
    EXPECT_TRUE(reader.Next(kWait));
}

} // namespace
} // namespace sim
