// The editor's whole start, as main() runs it, with the send guard in front
// of every socket: the windows, the discovery datagram, the USB enumeration
// and the connect search over the network and the serial ports, until the
// editor is online and the user quits. Every destination the process sent
// to must be on the loopback, and none may be a standard port of the
// processor, where a simulator of someone else's may be listening.
#include "editor_script.h"
#include "guard_record.h"
#include "own_ports.h"
#include "../connect/scoped_env.h"
#include "send_guard.h"

#include "application.h"
#include "bitmap_button.h"
#include "discovery.h"
#include "forms.h"
#include "hid_backend.h"
#include "label.h"
#include "main_window.h"
#include "network_dialog.h"
#include "serial_ports.h"
#include "sim_server.h"
#include "startup.h"
#include "window_lists.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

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
    const ScopedEnv address(LDiscovery::kAddressVariable, QByteArray("127.0.0.1"));

    sim::LSimServer server;
    const std::uint16_t udpPort = server.StartUdp(0);
    ASSERT_NE(udpPort, 0);
    RefusingPort refusing;
    std::uint16_t tcpPort = 0;
    std::string serialPath;
    if (search.overTcp) {
        tcpPort = server.StartTcp(0);
    } else {
        tcpPort = refusing.Port();
        serialPath = server.StartPty();
        ASSERT_FALSE(serialPath.empty());
    }
    ASSERT_NE(tcpPort, 0);
    // The editor finds the test's simulator as it would find a processor:
    // the ports come from the environment, so they hold from the first
    // datagram and the first connect on, however late the script starts.
    const ScopedEnv discoveryPort(LDiscovery::kPortVariable, QByteArray::number(udpPort));
    const ScopedEnv devicePort(TfmMain::kDevicePortVariable, QByteArray::number(tcpPort));
    const ScopedEnv serialPorts(kSerialPortsVariable, QByteArray::fromStdString(serialPath));

    guard::RecordFile record;
    guard::EditorScript script(45000); // patience for a busy machine, below the test's own timeout
    QString linkPort;
    bool onlineOverExpectedLink = false;
    script
        .WaitFor("the windows are made", [&] { return fmMain != nullptr && fmNetwork != nullptr; })
        // The start's own discovery round goes to the simulator (its port
        // comes from the environment). Its answer is listed when it comes in
        // before the start's search opens a network link (after timers of 300
        // and 100 ms), as it does unless it is held up that long: while a
        // network link is open an answer changes nothing.
        .WaitFor("the simulator's answer to the start's discovery is taken",
                 [&] { return server.DiscoveryAnswerCount() >= 1 && fmMain->Discovery().Addresses().size() == 1; })
        // The hidden scan button sends one more discovery round. The search
        // may have a network link open by now (a busy machine runs this step
        // late), so the simulator's answer is waited for, not the list.
        .Then(
            "the scan button's round is answered", [] { fmMain->rzbIpScanClick(); },
            [&] { return server.DiscoveryAnswerCount() >= 2; })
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
    // The guard saw the editor's traffic: the discovery datagrams to the
    // simulator, the TCP connection; nothing to the standard ports.
    EXPECT_TRUE(guard::HasNet(records, "127.0.0.1", udpPort, "send"));
    EXPECT_TRUE(guard::HasNet(records, "127.0.0.1", tcpPort, "connect"));
    EXPECT_FALSE(guard::HasNet(records, "127.0.0.1", LDiscovery::kDiscoveryPort));
    EXPECT_FALSE(guard::HasNet(records, "127.0.0.1", TfmMain::kDevicePort));
}

INSTANTIATE_TEST_SUITE_P(Searches, LoopbackOnly,
                         ::testing::Values(Search{"SimulatorOverTcp", true},
                                           Search{"NothingOverTcpSimulatorOnTheSerialPort", false}),
                         [](const ::testing::TestParamInfo<Search>& info) { return std::string(info.param.name); });

// The windows of a test program as the window tests make them, left to
// their start-up: its discovery datagram and its connect search, which
// finds nothing. Beside them a user's qk715-sim may answer on 30303 and
// listen on 9761, and another test program's windows start up too: every
// datagram and connection goes to the program's own ports (own_ports.h)
// and none to a standard port.
TEST(OwnPorts, AWindowTestsStartUpReachesNoStandardPort)
{
    ASSERT_EQ(qk715_send_guard_loaded(), 1);
    const ScopedEnv address(LDiscovery::kAddressVariable, QByteArray("127.0.0.1"));
    ASSERT_NE(test::OwnDiscoveryPort(), 0);
    ASSERT_NE(test::OwnDevicePort(), 0);

    guard::RecordFile record;
    int argc = 1;
    char name[] = "test_guard";
    char* argv[] = {name, nullptr};
    bool searched = false;
    std::vector<guard::Record> records;
    {
        LApplication app(argc, argv);
        app.SetExceptionPresenter([](const QString&, const QString& message) {
            ADD_FAILURE() << "exception: " << message.toStdString();
        });
        LFakeHidBus bus; // no device: the search tries the network, then gives up
        LWindowLists::Get().Clear();
        CreateWindows(app, &bus);
        ASSERT_NE(fmMain, nullptr);
        // The connect search of the start runs when its timer comes, in the
        // connect dialog's modal loop; its network try ends refused, and
        // the user leaves the dialog once the search is over.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            const bool over = fmNetwork->isVisible() && fmNetwork->btnOK->isEnabled() &&
                              guard::HasNet(record.Read(), "127.0.0.1", test::OwnDevicePort(), "connect");
            searched = searched || over;
            if ((over || std::chrono::steady_clock::now() > deadline) && fmNetwork->isVisible())
                fmNetwork->Hide();
        });
        watcher.start(10);
        while (!searched && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        watcher.stop();
        fmMain->Disconnect();
        record.Stop();
        records = record.Read();
        LWindowLists::Get().Clear();
    }

    EXPECT_TRUE(searched) << "the start's search did not try the network and end";
    EXPECT_TRUE(guard::HasNet(records, "127.0.0.1", test::OwnDiscoveryPort(), "send"));
    EXPECT_FALSE(guard::HasNet(records, "127.0.0.1", LDiscovery::kDiscoveryPort));
    EXPECT_FALSE(guard::HasNet(records, "127.0.0.1", TfmMain::kDevicePort));
    // Nothing else on the network at all: no other port, no other host.
    for (const guard::Record& r : records) {
        if (r.kind == "net" && (r.family == "inet" || r.family == "inet6")) {
            EXPECT_TRUE(r.Ipv4() == "127.0.0.1" && (r.port == std::to_string(test::OwnDiscoveryPort()) ||
                                                   r.port == std::to_string(test::OwnDevicePort())))
                << r.Text();
        }
    }
}

} // namespace
