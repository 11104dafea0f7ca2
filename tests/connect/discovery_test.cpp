// UDP discovery: the datagram on the wire, the destination, the ordered list
// of answering processors, answers while a network link is open, the traffic
// log line, and a round trip with the simulator on the loopback.
//
// Every datagram of these tests goes to 127.0.0.1: QK715_DISCOVERY_ADDRESS is
// set before the first test and stays set.
#include "discovery.h"
#include "scoped_env.h"
#include "sim_server.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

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

// A discovery with recorders on its callbacks.
struct Recorded {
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
};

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
    discovery.FindLocalAddress();
    ASSERT_TRUE(discovery.SendDiscovery());
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.hasPendingDatagrams(); }, 3000));
    const QNetworkDatagram got = receiver.receiveDatagram();
    EXPECT_EQ(got.data(), LDiscovery::Datagram());
    EXPECT_EQ(got.data().size(), 29);
    EXPECT_EQ(got.senderAddress().toIPv4Address(), QHostAddress(QHostAddress::LocalHost).toIPv4Address());
    EXPECT_NE(discovery.LocalPort(), 0);
    EXPECT_EQ(got.senderPort(), discovery.LocalPort()); // answers come back to the sending port
    EXPECT_FALSE(receiver.hasPendingDatagrams());
}

TEST(Discovery, AnswersAreOrderedByKeyAndTheFirstIsTheDeviceAddress)
{
    struct Case {
        std::vector<const char*> answers;
        QStringList list;
        QStringList taken; // addresses handed to the main window, in order
    };
    const std::vector<Case> cases = {
        {{"10.0.0.20", "10.0.0.5", "10.0.0.20"}, {"10.0.0.5", "10.0.0.20"}, {"10.0.0.20", "10.0.0.5"}},
        // The key compares the last octet first.
        {{"10.0.1.5", "10.0.0.9"}, {"10.0.1.5", "10.0.0.9"}, {"10.0.1.5", "10.0.1.5"}},
        {{"10.0.0.9", "10.0.1.5"}, {"10.0.1.5", "10.0.0.9"}, {"10.0.0.9", "10.0.1.5"}},
        {{"192.168.0.1", "10.0.0.1"}, {"10.0.0.1", "192.168.0.1"}, {"192.168.0.1", "10.0.0.1"}},
        {{"10.0.0.5", "10.0.0.30", "10.0.0.7"}, {"10.0.0.5", "10.0.0.7", "10.0.0.30"}, {"10.0.0.5", "10.0.0.5", "10.0.0.5"}},
        {{"10.0.0.5", "10.0.0.5"}, {"10.0.0.5"}, {"10.0.0.5"}},
    };
    for (const Case& c : cases) {
        Recorded r;
        for (const char* sender : c.answers)
            r.discovery.HandleAnswer(Word(sender), QByteArray("x"));
        EXPECT_EQ(Texts(r.discovery.Addresses()), c.list) << c.answers.front();
        EXPECT_EQ(r.taken, c.taken) << c.answers.front();
        EXPECT_EQ(r.discovery.SelectedIndex(), 0);
        EXPECT_EQ(LIpAddress::Text(r.discovery.BindingAddress()), c.list.front());
        EXPECT_EQ(r.discovery.BindingPort(), 30303);
    }
}

TEST(Discovery, AnswersWhileANetworkLinkIsOpenChangeNothingButAreLoggedOnceThePortIsSet)
{
    Recorded r;
    const QByteArray answer("\x10\x02\x01\x00\x02\x13\x41\x10\x03\x00", 10);
    r.linkOpen = true;
    r.discovery.HandleAnswer(Word("10.0.0.8"), answer);
    EXPECT_TRUE(r.discovery.Addresses().empty());
    EXPECT_EQ(r.discovery.SelectedIndex(), -1);
    EXPECT_TRUE(r.taken.isEmpty());
    EXPECT_TRUE(r.log.empty()); // the binding's port is not 30303 yet

    r.linkOpen = false;
    r.discovery.HandleAnswer(Word("10.0.0.9"), answer);
    EXPECT_EQ(r.taken, QStringList{"10.0.0.9"});
    EXPECT_EQ(r.log.size(), 1u);

    r.linkOpen = true;
    r.discovery.HandleAnswer(Word("10.0.0.2"), answer);
    EXPECT_EQ(Texts(r.discovery.Addresses()), QStringList{"10.0.0.9"});
    EXPECT_EQ(r.taken, QStringList{"10.0.0.9"});
    EXPECT_EQ(r.log.size(), 2u); // logged, not listed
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
        r.discovery.HandleAnswer(Word("10.0.0.1"), QByteArray("first"));
        r.log.clear();
        r.discovery.HandleAnswer(Word("10.0.0.1"), c.datagram);
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0], c.line);
    }
}

TEST(Discovery, SettingTheDeviceAddressMovesTheBindingButNotItsPort)
{
    Recorded r;
    r.discovery.SetBindingAddress(Word("192.168.3.3"));
    EXPECT_EQ(r.discovery.BindingAddress(), Word("192.168.3.3"));
    EXPECT_EQ(r.discovery.BindingPort(), 0);
    r.linkOpen = true;
    r.discovery.HandleAnswer(Word("10.0.0.1"), QByteArray("x"));
    EXPECT_TRUE(r.log.empty());
}

TEST(Discovery, ClearingTheListLetsTheNextAnswerBeFirst)
{
    Recorded r;
    r.discovery.HandleAnswer(Word("10.0.0.1"), QByteArray("x"));
    r.discovery.HandleAnswer(Word("10.0.0.3"), QByteArray("x"));
    r.discovery.ClearAddresses();
    EXPECT_EQ(r.discovery.SelectedIndex(), -1);
    r.discovery.HandleAnswer(Word("10.0.0.3"), QByteArray("x"));
    EXPECT_EQ(Texts(r.discovery.Addresses()), QStringList{"10.0.0.3"});
    EXPECT_EQ(r.taken.back(), QStringLiteral("10.0.0.3"));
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
