// The editor's whole start, as main() runs it, with the send guard in front
// of every socket: the windows, the discovery datagram, the USB enumeration
// and the connect search over the network and the serial ports, until the
// editor is online and the user quits. Every destination the process sent
// to must be on the loopback.
#include "editor_script.h"
#include "guard_record.h"
#include "send_guard.h"

#include "forms.h"
#include "label.h"
#include "main_window.h"
#include "network_dialog.h"
#include "sim_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A loopback TCP port that refuses connections: bound, never listening,
// and held so that no other test can take it meanwhile.
class RefusingPort {
public:
    RefusingPort()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

struct Search {
    const char* name;
    // true: the simulator answers over TCP. false: nothing answers at the
    // network address, the search goes on to the serial port, where the
    // simulator answers.
    bool overTcp;
};

void PrintTo(const Search& search, std::ostream* out) { *out << search.name; }

class LoopbackOnly : public ::testing::TestWithParam<Search> {};

TEST_P(LoopbackOnly, StartDiscoveryAndConnectSearchSendNothingBeyondTheLoopback)
{
    const Search search = GetParam();
    ASSERT_EQ(qk715_send_guard_loaded(), 1);
    setenv("QK715_DISCOVERY_ADDRESS", "127.0.0.1", 1);

    sim::LSimServer server;
    const std::uint16_t udpPort = server.StartUdp(0);
    ASSERT_NE(udpPort, 0);
    RefusingPort refusing;
    std::uint16_t tcpPort = 0;
    std::string serialPath;
    if (search.overTcp) {
        tcpPort = server.StartTcp(0);
        setenv("QK715_SERIAL_PORTS", "", 1);
    } else {
        tcpPort = refusing.Port();
        serialPath = server.StartPty();
        ASSERT_FALSE(serialPath.empty());
        setenv("QK715_SERIAL_PORTS", serialPath.c_str(), 1);
    }
    ASSERT_NE(tcpPort, 0);

    guard::RecordFile record;
    guard::EditorScript script(45000); // patience for a busy machine, below the test's own timeout
    QString linkPort;
    bool onlineOverExpectedLink = false;
    script
        .WaitFor("the windows are made",
                 [&] {
                     if (fmMain == nullptr || fmNetwork == nullptr)
                         return false;
                     // Before the search starts (300 ms after the windows):
                     // the processor's TCP port is the test's, and the
                     // hidden scan button sends one more discovery round,
                     // to the simulator's responder.
                     fmMain->devicePort = tcpPort;
                     fmMain->Discovery().SetDestinationPort(udpPort);
                     fmMain->rzbIpScanClick();
                     return true;
                 })
        .WaitFor("the simulator's discovery answer is taken",
                 [&] { return server.DiscoveryAnswerCount() >= 1 && fmMain->Discovery().Addresses().size() == 1; })
        .WaitFor("the editor is online and has read the processor", [&] {
            if (!fmMain->online || server.Processor().CountReceived(code::CM_MCS_KEEP_ALIVE) == 0)
                return false;
            onlineOverExpectedLink = search.overTcp ? fmMain->netProc != nullptr : fmMain->commProc != nullptr;
            linkPort = fmMain->lbLinkPort->text();
            return true;
        });
    script.Run();
    record.Stop();

    const std::vector<guard::Record> records = record.Read();
    const std::vector<std::string> violations = guard::Violations(records);
    EXPECT_TRUE(violations.empty()) << "sent beyond the loopback:\n" << ::testing::PrintToString(violations);
    ASSERT_EQ(script.Failure(), "");
    EXPECT_TRUE(onlineOverExpectedLink);
    if (search.overTcp)
        EXPECT_EQ(linkPort, QStringLiteral("IP : 127.0.0.1"));
    else
        EXPECT_EQ(linkPort, QStringLiteral("Connected Port => ") + QString::fromStdString(serialPath));
    // The guard saw the editor's traffic: the start-up's discovery datagram
    // to the standard port, the scan to the simulator, the TCP connection.
    EXPECT_TRUE(guard::HasNet(records, "127.0.0.1", 30303, "send"));
    EXPECT_TRUE(guard::HasNet(records, "127.0.0.1", udpPort, "send"));
    EXPECT_TRUE(guard::HasNet(records, "127.0.0.1", tcpPort, "connect"));
}

INSTANTIATE_TEST_SUITE_P(Searches, LoopbackOnly,
                         ::testing::Values(Search{"SimulatorOverTcp", true},
                                           Search{"NothingOverTcpSimulatorOnTheSerialPort", false}),
                         [](const ::testing::TestParamInfo<Search>& info) { return std::string(info.param.name); });

} // namespace
