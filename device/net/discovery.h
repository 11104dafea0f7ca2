// UDP discovery of processors on the local network, without a window.
//
// One datagram, "Discovery: Who is out there?" with its terminating zero
// byte (29 bytes), goes to port 30303 of the broadcast address of the PC's
// subnet; every host that answers is a processor. The answering addresses
// are kept in a list ordered by the key a + b*2^8 + c*2^16 + d*2^24 of
// a.b.c.d (the address word read as a number, first octet least
// significant), and while no network link is open the first of them is the
// device address.
//
// Answers are peers the program must check, not orders it follows:
// - an answer counts only while a broadcast sent by this object awaits
//   answers, from a successful SendDiscovery until its answer window ends
//   (kAnswerWindowMs);
// - only from an address inside the broadcast's network: a.b.c.1 to
//   a.b.c.254 for a broadcast to a.b.c.255 or to a loopback address a.b.c.d,
//   only the addressed host itself for any other single destination;
// - an answer never replaces an address the user typed in the setup dialog
//   (SetUserAddressChosen): it is still listed, but not taken;
// - nothing is ever sent to an answering address from here; it is reached
//   only when the user's connect search gets to it.
// An answer that does not count is dropped whole: not listed, not taken and
// not logged, so a stray host cannot even fill the traffic log.
//
// The environment variable QK715_DISCOVERY_ADDRESS, when set, names the
// address the datagram goes to in place of the computed broadcast address
// (a value that is no IPv4 address then sends nothing at all), and
// QK715_DISCOVERY_PORT the port in place of 30303 (a value that is no port
// 1..65535 sends nothing at all either): a program that runs beside a
// processor simulator of someone else's (a test) sends to a port of its own.
//
// Everything runs on the thread that owns the object (the UI thread): the
// socket reports answers through the event loop.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QUdpSocket;

// IPv4 addresses as the editor keeps them: one 32-bit word, first octet in
// the lowest byte.
namespace LIpAddress {
// "%d.%d.%d.%d", first octet first.
QString Text(quint32 word);
// A dotted quad of four decimal numbers 0..255; nothing otherwise.
std::optional<quint32> Parse(const QString& text);
// The word of an IPv4 address (also of an IPv4-mapped IPv6 address).
std::optional<quint32> FromHost(const QHostAddress& address);
QHostAddress ToHost(quint32 word);
} // namespace LIpAddress

// The port an environment variable names: its value as a decimal number
// 1..65535 (blanks around it allowed); 0, no port, for any other value;
// `unset` while the variable is not set.
quint16 PortFromEnvironment(const char* variable, quint16 unset);

class LDiscovery : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDiscoveryPort = 30303;
    static constexpr char kAddressVariable[] = "QK715_DISCOVERY_ADDRESS";
    static constexpr char kPortVariable[] = "QK715_DISCOVERY_PORT";
    // The prefix of the traffic-log line of an answer.
    static constexpr char kLogPrefix[] = "UDP R ";
    // How long after a send answers are taken (processors answer at once).
    static constexpr int kAnswerWindowMs = 3000;

    // The 29 bytes that go on the wire.
    static QByteArray Datagram();
    // For the project's tools and benchmarks: unless QK715_DISCOVERY_ADDRESS
    // is set, it becomes 127.0.0.1, so their processor search stays on this
    // machine.
    static void KeepOnThisMachineUnlessSet();

    // Where the datagram goes: the address of `override` when one is given
    // (empty when it is no IPv4 address), otherwise the first three octets
    // of `localAddressText` and 255 (empty when that is no IPv4 address).
    static QString BroadcastTextFor(const QString& localAddressText, const std::optional<QString>& override);

    // Whether an answer from `sender` belongs to a datagram sent to
    // `destination`: for a broadcast a.b.c.255 or a loopback destination
    // a.b.c.d the sender is a.b.c.x with x 1..254; for any other destination
    // (one host named by QK715_DISCOVERY_ADDRESS) it is that host.
    static bool InsideNetwork(quint32 sender, quint32 destination);

    // The destination port is QK715_DISCOVERY_PORT's, read here, or 30303.
    explicit LDiscovery(QObject* parent = nullptr);
    ~LDiscovery() override;

    // Takes the PC's own IPv4 address: the first one of an interface that is
    // up and not the loopback, else the loopback's, else none (both texts
    // then stay empty and SendDiscovery sends nothing). Builds the
    // broadcast text from it, or takes QK715_DISCOVERY_ADDRESS.
    void FindLocalAddress();
    QString LocalAddressText() const { return localAddressText_; }
    QString BroadcastText() const { return broadcastText_; }

    // Sends the datagram to the destination port of the broadcast text
    // (QK715_DISCOVERY_ADDRESS is read again and wins). The first send binds
    // the socket to a port of the system's choice, on the loopback when the
    // destination is a loopback address; answers arrive there. False when
    // nothing was sent. A successful send opens the answer window for the
    // network of this destination (an earlier window ends there); a send
    // that fails leaves the window as it was.
    bool SendDiscovery();
    // Whether the window of the last successful send is still open.
    bool AwaitingAnswers() const;
    // The length of the window opened by the next send; kAnswerWindowMs
    // unless a test wants a short one (a negative value counts as 0).
    void SetAnswerWindowMs(int ms) { answerWindowMs_ = ms < 0 ? 0 : ms; }
    int AnswerWindowMs() const { return answerWindowMs_; }
    // 30303 (or QK715_DISCOVERY_PORT's) unless a test points the datagram at
    // a responder of its own. Port 0 sends nothing.
    void SetDestinationPort(quint16 port) { destinationPort_ = port; }
    quint16 DestinationPort() const { return destinationPort_; }
    // The local port answers arrive on; 0 before the first send.
    quint16 LocalPort() const;

    // The discovery binding's address and port as the editor keeps them: an
    // answer taken as the device address sets both (port 30303), the
    // device-address setter only the address. Of the answers that count,
    // only those that arrive while the port reads 30303 are logged.
    quint32 BindingAddress() const { return bindingAddress_; }
    quint16 BindingPort() const { return bindingPort_; }
    void SetBindingAddress(quint32 address) { bindingAddress_ = address; }

    // While set, the device address is the user's (typed in the setup
    // dialog): answers are listed as always, but none is taken, so neither
    // OnTakeAddress nor the binding changes. A new scan (ClearAddresses,
    // SendDiscovery) keeps it.
    void SetUserAddressChosen(bool chosen) { userAddressChosen_ = chosen; }
    bool UserAddressChosen() const { return userAddressChosen_; }

    // One answer from `sender` (the socket calls it for every datagram that
    // arrives; tests feed answers directly). Dropped whole unless the answer
    // window is open and the sender is inside the broadcast's network.
    void HandleAnswer(quint32 sender, const QByteArray& data);

    // The answering addresses in key order, and the selected entry (-1 while
    // the list is empty).
    const std::vector<quint32>& Addresses() const { return addresses_; }
    int SelectedIndex() const { return selected_; }
    // Selects an entry (out of range: none); changes no address.
    void SetSelectedIndex(int index);
    // Empties the list (a new scan).
    void ClearAddresses();

    // Whether a network link is open now: answers then change neither the
    // list nor the device address.
    std::function<bool()> NetworkLinkOpen;
    // An answer made `address` the device address.
    std::function<void(quint32 address)> OnTakeAddress;
    // A "UDP R " line for the traffic log.
    std::function<void(const std::string& line)> OnLogLine;
    // An exception escaped one of the handlers above while an answer was
    // read from the socket; it goes no further than this.
    std::function<void(const std::string& what)> OnHandlerException;

private:
    void TakeAddress(quint32 address);
    void ReadPending();
    void ReportException(const char* what) noexcept;

    QUdpSocket* socket_ = nullptr;
    QString localAddressText_;
    QString broadcastText_;
    quint16 destinationPort_ = kDiscoveryPort;
    quint32 bindingAddress_ = 0;
    quint16 bindingPort_ = 0;
    std::vector<quint32> addresses_;
    int selected_ = -1;
    int answerWindowMs_ = kAnswerWindowMs;
    // The destination of the last successful send and the end of its window
    // (expired until the first send).
    quint32 answerDestination_ = 0;
    QDeadlineTimer answersUntil_;
    bool userAddressChosen_ = false;
};
