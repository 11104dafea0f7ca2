// UDP discovery: the datagram on the wire, the destination, which answers
// count (the answer window, the broadcast's network), the ordered list of
// answering processors, an address the user chose, answers while a network
// link is open, the traffic log line, and a round trip with the simulator on
// the loopback.
//
// Every datagram of these tests goes to 127.0.0.1: QK715_DISCOVERY_ADDRESS is
// set before the first test and stays set. Answers from other addresses are
// handed to HandleAnswer directly; nothing is ever sent to them.
#include "discovery.h"
#include "scoped_env.h"
#include "sim_server.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Set before any test runs, whatever the caller's environment holds.
const bool kLoopbackOnly = [] {
    qputenv(LDiscovery::kAddressVariable, "127.0.0.1");
    return true;
}();

quint32 Word(const char* text)
{
    const auto word = LIpAddress::Parse(QString::fromLatin1(text));
    EXPECT_TRUE(word.has_value()) << text;
    return word.value_or(0);
}

QStringList Texts(const std::vector<quint32>& words)
{
    QStringList texts;
    for (quint32 w : words)
        texts.append(LIpAddress::Text(w));
    return texts;
}

// A discovery with recorders on its callbacks, and a loopback receiver of the
// test's own that its datagram goes to.
struct Recorded {
    QUdpSocket receiver;
    LDiscovery discovery;
    bool linkOpen = false;
    QStringList taken;
    std::vector<std::string> log;
    Recorded()
    {
        discovery.NetworkLinkOpen = [this] { return linkOpen; };
        discovery.OnTakeAddress = [this](quint32 a) { taken.append(LIpAddress::Text(a)); };
        discovery.OnLogLine = [this](const std::string& line) { log.push_back(line); };
    }
    // Sends the discovery datagram to the receiver on 127.0.0.1: the answer
    // window opens for 127.0.0.1 to 127.0.0.254.
    bool Broadcast()
    {
        if (receiver.state() != QAbstractSocket::BoundState) {
            receiver.setProxy(QNetworkProxy::NoProxy);
            if (!receiver.bind(QHostAddress::LocalHost, 0))
                return false;
        }
        discovery.SetDestinationPort(receiver.localPort());
        return discovery.SendDiscovery();
    }
};

// An answer whose frame the log line lists whole.
const QByteArray kAnswer("\x10\x02\x01\x00\x02\x13\x41\x10\x03\x00", 10);

} // namespace

TEST(IpAddress, WordsKeepTheFirstOctetInTheLowestByte)
{
    ASSERT_TRUE(kLoopbackOnly);
    EXPECT_EQ(Word("192.168.0.10"), 0x0A00A8C0u);
    EXPECT_EQ(Word("127.0.0.1"), 0x0100007Fu);
    EXPECT_EQ(LIpAddress::Text(0x0A00A8C0u), QStringLiteral("192.168.0.10"));
    EXPECT_EQ(LIpAddress::FromHost(QHostAddress(QStringLiteral("10.0.1.5"))), Word("10.0.1.5"));
    EXPECT_EQ(LIpAddress::FromHost(QHostAddress(QStringLiteral("::ffff:127.0.0.1"))), 0x0100007Fu);
    EXPECT_FALSE(LIpAddress::FromHost(QHostAddress(QStringLiteral("::1"))).has_value());
    EXPECT_EQ(LIpAddress::ToHost(0x0100007Fu), QHostAddress(QHostAddress::LocalHost));
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.x", "1..2.3", "-1.2.3.4", "localhost"})
        EXPECT_FALSE(LIpAddress::Parse(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Discovery, TheDatagramIs29BytesEndingWithAZeroByte)
{
    const QByteArray expected("\x44\x69\x73\x63\x6f\x76\x65\x72\x79\x3a\x20\x57\x68\x6f\x20\x69\x73\x20\x6f\x75\x74"
                              "\x20\x74\x68\x65\x72\x65\x3f\x00",
                              29);
    EXPECT_EQ(LDiscovery::Datagram(), expected);
    EXPECT_EQ(LDiscovery::Datagram().size(), 29);
    EXPECT_EQ(LDiscovery::Datagram().back(), '\0');
}

TEST(Discovery, DestinationIsTheSubnetBroadcastUnlessOverridden)
{
    struct Case {
        const char* local;
        std::optional<QString> override;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"192.168.1.23", std::nullopt, "192.168.1.255"},
        {"10.0.0.5", std::nullopt, "10.0.0.255"},
        {"172.16.254.1", std::nullopt, "172.16.254.255"},
        {"127.0.0.1", std::nullopt, "127.0.0.255"},
        {"", std::nullopt, ""}, // no address of its own: nowhere
        {"192.168.1.23", QStringLiteral("127.0.0.1"), "127.0.0.1"},
        {"", QStringLiteral("127.0.0.2"), "127.0.0.2"},
        {"192.168.1.23", QStringLiteral("not an address"), ""}, // a bad override sends nothing
        {"192.168.1.23", QStringLiteral(""), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LDiscovery::BroadcastTextFor(QString::fromLatin1(c.local), c.override), QString::fromLatin1(c.expected))
            << c.local << " / " << (c.override ? c.override->toStdString() : std::string("-"));
}

TEST(Discovery, FindLocalAddressTakesTheOverrideAsBroadcast)
{
    ScopedEnv env(LDiscovery::kAddressVariable, QByteArray("127.0.0.1"));
    LDiscovery discovery;
    discovery.FindLocalAddress();
    EXPECT_EQ(discovery.BroadcastText(), QStringLiteral("127.0.0.1"));
    // The PC's own address is an IPv4 address of this machine (the loopback
    // at least).
    EXPECT_TRUE(LIpAddress::Parse(discovery.LocalAddressText()).has_value()) << discovery.LocalAddressText().toStdString();
}

TEST(Discovery, TheDatagramOnTheWire)
{
    QUdpSocket receiver;
    receiver.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    LDiscovery discovery;
    discovery.SetDestinationPort(receiver.localPort());
    EXPECT_EQ(discovery.LocalPort(), 0);
    EXPECT_FALSE(discovery.AwaitingAnswers());
    discovery.FindLocalAddress();
    ASSERT_TRUE(discovery.SendDiscovery());
    EXPECT_TRUE(discovery.AwaitingAnswers());
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.hasPendingDatagrams(); }, 3000));
    const QNetworkDatagram got = receiver.receiveDatagram();
    EXPECT_EQ(got.data(), LDiscovery::Datagram());
    EXPECT_EQ(got.data().size(), 29);
    EXPECT_EQ(got.senderAddress().toIPv4Address(), QHostAddress(QHostAddress::LocalHost).toIPv4Address());
    EXPECT_NE(discovery.LocalPort(), 0);
    EXPECT_EQ(got.senderPort(), discovery.LocalPort()); // answers come back to the sending port
    EXPECT_FALSE(receiver.hasPendingDatagrams());
}

// QK715_DISCOVERY_PORT names the destination port in place of 30303, as
// read when the discovery is made; a value that is no port sends nothing.
TEST(Discovery, TheDestinationPortIsTheEnvironmentsOr30303)
{
    struct Case {
        std::optional<QByteArray> value;
        quint16 port;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 30303}, {"40000", 40000}, {" 1234 ", 1234}, {"65535", 65535}, {"1", 1},  {"00080", 80},
        {"0", 0},              {"65536", 0},     {"-1", 0},        {"12ab", 0},      {"", 0},   {"0x50", 0},
        {"123456", 0},         {"1 2", 0},
    };
    for (const Case& c : cases) {
        const std::string what = c.value ? "\"" + c.value->toStdString() + "\"" : std::string("unset");
        ScopedEnv env(LDiscovery::kPortVariable, c.value);
        LDiscovery discovery;
        EXPECT_EQ(discovery.DestinationPort(), c.port) << what;
        EXPECT_EQ(PortFromEnvironment(LDiscovery::kPortVariable, 9), c.value ? c.port : 9) << what;
    }

    // The datagram goes to the port named; without a port nothing is sent
    // (the socket is not even bound).
    QUdpSocket receiver;
    receiver.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    {
        ScopedEnv env(LDiscovery::kPortVariable, QByteArray::number(receiver.localPort()));
        LDiscovery discovery;
        ASSERT_TRUE(discovery.SendDiscovery());
        ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.hasPendingDatagrams(); }, 5000));
        EXPECT_EQ(receiver.receiveDatagram().data(), LDiscovery::Datagram());
    }
    {
        ScopedEnv env(LDiscovery::kPortVariable, QByteArray("none"));
        LDiscovery discovery;
        EXPECT_FALSE(discovery.SendDiscovery());
        EXPECT_FALSE(discovery.AwaitingAnswers());
        EXPECT_EQ(discovery.LocalPort(), 0);
    }
}

TEST(Discovery, TheBroadcastsNetworkDecidesWhichSendersCount)
{
    struct Case {
        const char* sender;
        const char* destination;
        bool inside;
    };
    const std::vector<Case> cases = {
        {"192.168.1.7", "192.168.1.255", true},
        {"192.168.1.1", "192.168.1.255", true},
        {"192.168.1.254", "192.168.1.255", true},
        {"192.168.1.0", "192.168.1.255", false},   // the network itself
        {"192.168.1.255", "192.168.1.255", false}, // the broadcast address
        {"192.168.2.7", "192.168.1.255", false},   // third octet differs
        {"192.169.1.7", "192.168.1.255", false},   // second octet differs
        {"10.168.1.7", "192.168.1.255", false},    // first octet differs
        {"7.1.168.192", "192.168.1.255", false},   // the octets reversed
        {"10.0.0.5", "10.0.0.255", true},
        {"10.0.1.5", "10.0.0.255", false},
        // A loopback destination stands for its /24.
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.9", "127.0.0.1", true},
        {"127.0.0.254", "127.0.0.1", true},
        {"127.0.0.0", "127.0.0.1", false},
        {"127.0.0.255", "127.0.0.1", false},
        {"127.0.1.1", "127.0.0.1", false},
        {"10.0.0.1", "127.0.0.1", false},
        {"127.0.0.5", "127.0.0.255", true},
        // Any other single destination: that host alone.
        {"192.168.1.7", "192.168.1.7", true},
        {"192.168.1.8", "192.168.1.7", false},
        {"192.168.1.6", "192.168.1.7", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LDiscovery::InsideNetwork(Word(c.sender), Word(c.destination)), c.inside)
            << c.sender << " -> " << c.destination;
}

TEST(Discovery, AnswersCountOnlyFromInsideTheNetworkOfTheBroadcast)
{
    struct Case {
        const char* sender;
        QStringList list; // after a first answer from 127.0.0.100
        QStringList taken;
        std::size_t logged; // lines of the second answer
    };
    const QStringList first{"127.0.0.100"};
    const std::vector<Case> cases = {
        {"127.0.0.1", {"127.0.0.1", "127.0.0.100"}, {"127.0.0.100", "127.0.0.1"}, 1}, // the addressed host
        {"127.0.0.7", {"127.0.0.7", "127.0.0.100"}, {"127.0.0.100", "127.0.0.7"}, 1},
        {"127.0.0.254", {"127.0.0.100", "127.0.0.254"}, {"127.0.0.100", "127.0.0.100"}, 1},
        {"127.0.0.0", first, first, 0},
        {"127.0.0.255", first, first, 0},
        {"127.0.1.7", first, first, 0},
        {"127.1.0.7", first, first, 0},
        {"10.0.0.7", first, first, 0},
        {"192.168.1.7", first, first, 0},
    };
    for (const Case& c : cases) {
        Recorded r;
        ASSERT_TRUE(r.Broadcast());
        // The first answer takes an address and so sets the binding's port,
        // after which every answer that counts is logged.
        r.discovery.HandleAnswer(Word("127.0.0.100"), kAnswer);
        ASSERT_EQ(r.discovery.BindingPort(), 30303);
        r.log.clear();
        r.discovery.HandleAnswer(Word(c.sender), kAnswer);
        EXPECT_EQ(Texts(r.discovery.Addresses()), c.list) << c.sender;
        EXPECT_EQ(r.taken, c.taken) << c.sender;
        EXPECT_EQ(LIpAddress::Text(r.discovery.BindingAddress()), c.taken.back()) << c.sender;
        EXPECT_EQ(r.log.size(), c.logged) << c.sender;
    }
}

TEST(Discovery, AnswersCountOnlyWhileABroadcastAwaitsThem)
{
    struct Case {
        const char* what;
        bool send;  // a broadcast goes out first
        int window; // its answer window, ms
        int wait;   // ms between the send and the answer
        bool counts;
    };
    const std::vector<Case> cases = {
        {"no broadcast yet", false, LDiscovery::kAnswerWindowMs, 0, false},
        {"inside the window", true, LDiscovery::kAnswerWindowMs, 0, true},
        {"inside a window set longer than the usual", true, 30000, 100, true},
        {"after the window", true, 100, 400, false},
        {"an empty window", true, 0, 0, false},
    };
    for (const Case& c : cases) {
        Recorded r;
        r.discovery.SetAnswerWindowMs(c.window);
        if (c.send) {
            ASSERT_TRUE(r.Broadcast()) << c.what;
        }
        if (c.wait > 0)
            QTest::qWait(c.wait);
        EXPECT_EQ(r.discovery.AwaitingAnswers(), c.counts) << c.what;
        r.discovery.HandleAnswer(Word("127.0.0.5"), kAnswer);
        EXPECT_EQ(Texts(r.discovery.Addresses()), c.counts ? QStringList{"127.0.0.5"} : QStringList{}) << c.what;
        EXPECT_EQ(r.taken, c.counts ? QStringList{"127.0.0.5"} : QStringList{}) << c.what;
        EXPECT_EQ(r.discovery.SelectedIndex(), c.counts ? 0 : -1) << c.what;
        EXPECT_EQ(r.discovery.BindingPort(), c.counts ? 30303 : 0) << c.what;
    }
}

TEST(Discovery, AnAnswerAfterTheWindowIsNeitherListedNorLoggedUntilTheNextBroadcast)
{
    Recorded r;
    ASSERT_TRUE(r.Broadcast());
    r.discovery.HandleAnswer(Word("127.0.0.10"), kAnswer);
    ASSERT_EQ(r.log.size(), 1u);
    // A broadcast whose short window runs out before the answer comes.
    r.discovery.SetAnswerWindowMs(100);
    ASSERT_TRUE(r.Broadcast());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.discovery.AwaitingAnswers(); }, 20000));

    r.discovery.HandleAnswer(Word("127.0.0.3"), kAnswer);
    EXPECT_EQ(Texts(r.discovery.Addresses()), QStringList{"127.0.0.10"});
    EXPECT_EQ(r.taken, QStringList{"127.0.0.10"});
    EXPECT_EQ(r.log.size(), 1u);

    // A send that fails opens no window: no destination at all, or a
    // datagram the socket refuses (port 0 is no destination).
    {
        ScopedEnv env(LDiscovery::kAddressVariable, QByteArray("not an address"));
        EXPECT_FALSE(r.discovery.SendDiscovery());
    }
    EXPECT_FALSE(r.discovery.AwaitingAnswers());
    r.discovery.SetAnswerWindowMs(LDiscovery::kAnswerWindowMs);
    r.discovery.SetDestinationPort(0);
    EXPECT_FALSE(r.discovery.SendDiscovery());
    EXPECT_FALSE(r.discovery.AwaitingAnswers());
    r.discovery.HandleAnswer(Word("127.0.0.3"), kAnswer);
    EXPECT_EQ(Texts(r.discovery.Addresses()), QStringList{"127.0.0.10"});
    EXPECT_EQ(r.log.size(), 1u);

    // The next broadcast opens a new one.
    ASSERT_TRUE(r.Broadcast());
    r.discovery.HandleAnswer(Word("127.0.0.3"), kAnswer);
    EXPECT_EQ(Texts(r.discovery.Addresses()), (QStringList{"127.0.0.3", "127.0.0.10"}));
    EXPECT_EQ(r.taken, (QStringList{"127.0.0.10", "127.0.0.3"}));
    EXPECT_EQ(r.log.size(), 2u);
}

TEST(Discovery, AnswersAreOrderedByKeyAndTheFirstIsTheDeviceAddress)
{
    struct Case {
        std::vector<const char*> answers;
        QStringList list;
        QStringList taken; // addresses handed to the main window, in order
    };
    const std::vector<Case> cases = {
        {{"127.0.0.20", "127.0.0.5", "127.0.0.20"}, {"127.0.0.5", "127.0.0.20"}, {"127.0.0.20", "127.0.0.5"}},
        // Inside one network the key orders by the last octet, as a number.
        {{"127.0.0.9", "127.0.0.100"}, {"127.0.0.9", "127.0.0.100"}, {"127.0.0.9", "127.0.0.9"}},
        {{"127.0.0.100", "127.0.0.9"}, {"127.0.0.9", "127.0.0.100"}, {"127.0.0.100", "127.0.0.9"}},
        {{"127.0.0.5", "127.0.0.30", "127.0.0.7"},
         {"127.0.0.5", "127.0.0.7", "127.0.0.30"},
         {"127.0.0.5", "127.0.0.5", "127.0.0.5"}},
        {{"127.0.0.5", "127.0.0.5"}, {"127.0.0.5"}, {"127.0.0.5"}},
        // A sender outside the network takes no place in the order.
        {{"127.0.0.20", "10.0.0.1", "127.0.1.5"}, {"127.0.0.20"}, {"127.0.0.20"}},
    };
    for (const Case& c : cases) {
        Recorded r;
        ASSERT_TRUE(r.Broadcast());
        for (const char* sender : c.answers)
            r.discovery.HandleAnswer(Word(sender), QByteArray("x"));
        EXPECT_EQ(Texts(r.discovery.Addresses()), c.list) << c.answers.front();
        EXPECT_EQ(r.taken, c.taken) << c.answers.front();
        EXPECT_EQ(r.discovery.SelectedIndex(), 0);
        EXPECT_EQ(LIpAddress::Text(r.discovery.BindingAddress()), c.list.front());
        EXPECT_EQ(r.discovery.BindingPort(), 30303);
    }
}

TEST(Discovery, AnAddressTheUserChoseIsKeptWhileTheListStillOrdersAnswers)
{
    struct Case {
        const char* what;
        std::vector<const char*> before; // answers before the user's choice
        bool chosen;                     // the user typed an address
        std::vector<const char*> after;  // answers after it
        QStringList list;
        QStringList taken;
        const char* device; // the binding's address at the end
        std::size_t logged;
    };
    const char* user = "192.168.3.3";
    const std::vector<Case> cases = {
        {"chosen before any answer", {}, true, {"127.0.0.20", "127.0.0.5"}, {"127.0.0.5", "127.0.0.20"}, {}, user, 0},
        {"chosen after an answer was taken",
         {"127.0.0.20"},
         true,
         {"127.0.0.5", "127.0.0.30", "127.0.0.2"},
         {"127.0.0.2", "127.0.0.5", "127.0.0.20", "127.0.0.30"},
         {"127.0.0.20"},
         user,
         4},
        {"choice withdrawn",
         {"127.0.0.20"},
         false,
         {"127.0.0.5"},
         {"127.0.0.5", "127.0.0.20"},
         {"127.0.0.20", "127.0.0.5"},
         "127.0.0.5",
         2},
    };
    for (const Case& c : cases) {
        Recorded r;
        ASSERT_TRUE(r.Broadcast());
        for (const char* sender : c.before)
            r.discovery.HandleAnswer(Word(sender), kAnswer);
        // The setup dialog's address goes through the device-address setter.
        r.discovery.SetBindingAddress(Word(user));
        r.discovery.SetUserAddressChosen(true);
        EXPECT_TRUE(r.discovery.UserAddressChosen());
        r.discovery.SetUserAddressChosen(c.chosen);
        EXPECT_EQ(r.discovery.UserAddressChosen(), c.chosen) << c.what;
        for (const char* sender : c.after)
            r.discovery.HandleAnswer(Word(sender), kAnswer);
        EXPECT_EQ(Texts(r.discovery.Addresses()), c.list) << c.what;
        EXPECT_EQ(r.discovery.SelectedIndex(), 0) << c.what;
        EXPECT_EQ(r.taken, c.taken) << c.what;
        EXPECT_EQ(LIpAddress::Text(r.discovery.BindingAddress()), QString::fromLatin1(c.device)) << c.what;
        EXPECT_EQ(r.log.size(), c.logged) << c.what;
    }
}

TEST(Discovery, AnswersWhileANetworkLinkIsOpenChangeNothingButAreLoggedOnceThePortIsSet)
{
    Recorded r;
    ASSERT_TRUE(r.Broadcast());
    r.linkOpen = true;
    r.discovery.HandleAnswer(Word("127.0.0.8"), kAnswer);
    EXPECT_TRUE(r.discovery.Addresses().empty());
    EXPECT_EQ(r.discovery.SelectedIndex(), -1);
    EXPECT_TRUE(r.taken.isEmpty());
    EXPECT_TRUE(r.log.empty()); // the binding's port is not 30303 yet

    r.linkOpen = false;
    r.discovery.HandleAnswer(Word("127.0.0.9"), kAnswer);
    EXPECT_EQ(r.taken, QStringList{"127.0.0.9"});
    EXPECT_EQ(r.log.size(), 1u);

    r.linkOpen = true;
    r.discovery.HandleAnswer(Word("127.0.0.2"), kAnswer);
    EXPECT_EQ(Texts(r.discovery.Addresses()), QStringList{"127.0.0.9"});
    EXPECT_EQ(r.taken, QStringList{"127.0.0.9"});
    EXPECT_EQ(r.log.size(), 2u); // logged, not listed

    // From outside the network not even logged.
    r.discovery.HandleAnswer(Word("10.0.0.2"), kAnswer);
    EXPECT_EQ(r.log.size(), 2u);
}

TEST(Discovery, LogLineListsTheFrameLengthOfTheDatagram)
{
    struct Case {
        QByteArray datagram;
        std::string line;
    };
    const std::vector<Case> cases = {
        // Length byte 2: 10 bytes of frame, the rest left out.
        {QByteArray("\x10\x02\x01\x00\x02\x13\x41\x10\x03\x5A\xEE\xFF", 12),
         "UDP R 10 02 01 00 02 13 41 10 03 5A "},
        {QByteArray("\x10\x02\x01\x00\x09\x13", 6), "UDP R 10 02 01 00 09 13 "}, // shorter than announced
        {QByteArray("\xAB\xCD", 2), "UDP R AB CD "},                            // no length byte
        {QByteArray(), "UDP R "},
    };
    for (const Case& c : cases) {
        Recorded r;
        ASSERT_TRUE(r.Broadcast());
        r.discovery.HandleAnswer(Word("127.0.0.1"), QByteArray("first"));
        r.log.clear();
        r.discovery.HandleAnswer(Word("127.0.0.1"), c.datagram);
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0], c.line);
    }
}

TEST(Discovery, SettingTheDeviceAddressMovesTheBindingButNotItsPort)
{
    Recorded r;
    ASSERT_TRUE(r.Broadcast());
    r.discovery.SetBindingAddress(Word("192.168.3.3"));
    EXPECT_EQ(r.discovery.BindingAddress(), Word("192.168.3.3"));
    EXPECT_EQ(r.discovery.BindingPort(), 0);
    r.linkOpen = true;
    r.discovery.HandleAnswer(Word("127.0.0.1"), QByteArray("x"));
    EXPECT_TRUE(r.log.empty());
}

TEST(Discovery, ClearingTheListLetsTheNextAnswerBeFirst)
{
    Recorded r;
    ASSERT_TRUE(r.Broadcast());
    r.discovery.HandleAnswer(Word("127.0.0.1"), QByteArray("x"));
    r.discovery.HandleAnswer(Word("127.0.0.3"), QByteArray("x"));
    r.discovery.ClearAddresses();
    EXPECT_EQ(r.discovery.SelectedIndex(), -1);
    r.discovery.HandleAnswer(Word("127.0.0.3"), QByteArray("x"));
    EXPECT_EQ(Texts(r.discovery.Addresses()), QStringList{"127.0.0.3"});
    EXPECT_EQ(r.taken.back(), QStringLiteral("127.0.0.3"));
}

TEST(Discovery, NothingIsSentToAnAnsweringAddress)
{
    // The broadcast goes to `listener`; the answers come from `listener`
    // itself and from `processor` on another loopback address, on the port
    // the broadcast went to (the processor port as this discovery knows
    // it) when that is free there. Both ports are this test's own: a port
    // fixed for every process, such as 30303, may be another's.
    QUdpSocket listener;
    listener.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
    QUdpSocket processor;
    processor.setProxy(QNetworkProxy::NoProxy);
    const QHostAddress processorAddress(QStringLiteral("127.0.0.2"));
    if (!processor.bind(processorAddress, listener.localPort())) {
        ASSERT_TRUE(processor.bind(processorAddress, 0));
    }

    Recorded r;
    r.discovery.SetDestinationPort(listener.localPort());
    ASSERT_TRUE(r.discovery.SendDiscovery());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.hasPendingDatagrams(); }, 3000));
    ASSERT_EQ(listener.receiveDatagram().data(), LDiscovery::Datagram());

    const QHostAddress discoveryAt(QHostAddress::LocalHost);
    ASSERT_EQ(processor.writeDatagram(kAnswer, discoveryAt, r.discovery.LocalPort()), kAnswer.size());
    ASSERT_EQ(listener.writeDatagram(kAnswer, discoveryAt, r.discovery.LocalPort()), kAnswer.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.discovery.Addresses().size() == 2; }, 3000));
    EXPECT_EQ(Texts(r.discovery.Addresses()), (QStringList{"127.0.0.1", "127.0.0.2"}));

    // Time for anything that went out in reply to arrive.
    QTest::qWait(300);
    EXPECT_FALSE(listener.hasPendingDatagrams());
    EXPECT_FALSE(processor.hasPendingDatagrams());
}

TEST(Discovery, RoundTripWithTheSimulator)
{
    sim::LSimServer server;
    const std::uint16_t port = server.StartUdp(0);
    ASSERT_NE(port, 0);

    Recorded r;
    r.discovery.SetDestinationPort(port);
    r.discovery.FindLocalAddress();
    ASSERT_TRUE(r.discovery.SendDiscovery());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.taken.isEmpty(); }, 5000));
    EXPECT_EQ(r.taken, QStringList{"127.0.0.1"});
    EXPECT_EQ(Texts(r.discovery.Addresses()), QStringList{"127.0.0.1"});
    EXPECT_EQ(server.DiscoveryAnswerCount(), 1u);
    // The answer is the identify reply frame: logged up to its length.
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0].rfind("UDP R 10 02 ", 0), 0u) << r.log[0];
    EXPECT_EQ(r.log[0].substr(r.log[0].size() - 3 * 3, 6), "10 03 ") << r.log[0];

    // A second scan while a network link is open lists nothing new.
    r.linkOpen = true;
    r.discovery.ClearAddresses();
    ASSERT_TRUE(r.discovery.SendDiscovery());
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.log.size() == 2; }, 5000));
    EXPECT_TRUE(r.discovery.Addresses().empty());
    EXPECT_EQ(r.taken.size(), 1);
}

TEST(Discovery, TheSimulatorsAnswerAfterAnEmptyWindowIsDropped)
{
    sim::LSimServer server;
    const std::uint16_t port = server.StartUdp(0);
    ASSERT_NE(port, 0);

    Recorded r;
    r.discovery.SetAnswerWindowMs(0);
    r.discovery.SetDestinationPort(port);
    ASSERT_TRUE(r.discovery.SendDiscovery());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.DiscoveryAnswerCount() == 1; }, 5000));
    QTest::qWait(300); // the answer reaches the socket and is read
    EXPECT_TRUE(r.discovery.Addresses().empty());
    EXPECT_TRUE(r.taken.isEmpty());
    EXPECT_TRUE(r.log.empty());
}

TEST(Discovery, AnExceptionOfAHandlerStaysInsideTheSocketEvent)
{
    sim::LSimServer server;
    const std::uint16_t port = server.StartUdp(0);
    ASSERT_NE(port, 0);
    LDiscovery discovery;
    std::string reported;
    discovery.OnTakeAddress = [](quint32) { throw std::runtime_error("boom"); };
    discovery.OnHandlerException = [&](const std::string& what) { reported = what; };
    discovery.SetDestinationPort(port);
    discovery.FindLocalAddress();
    ASSERT_TRUE(discovery.SendDiscovery());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.empty(); }, 5000));
    EXPECT_EQ(reported, "boom");
}
