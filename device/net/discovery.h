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
// The environment variable QK715_DISCOVERY_ADDRESS, when set, names the
// address the datagram goes to in place of the computed broadcast address
// (a value that is no IPv4 address then sends nothing at all).
//
// Everything runs on the thread that owns the object (the UI thread): the
// socket reports answers through the event loop.
#pragma once

#include <QByteArray>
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

class LDiscovery : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDiscoveryPort = 30303;
    static constexpr char kAddressVariable[] = "QK715_DISCOVERY_ADDRESS";
    // The prefix of the traffic-log line of an answer.
    static constexpr char kLogPrefix[] = "UDP R ";

    // The 29 bytes that go on the wire.
    static QByteArray Datagram();

    // Where the datagram goes: the address of `override` when one is given
    // (empty when it is no IPv4 address), otherwise the first three octets
    // of `localAddressText` and 255 (empty when that is no IPv4 address).
    static QString BroadcastTextFor(const QString& localAddressText, const std::optional<QString>& override);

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
    // nothing was sent.
    bool SendDiscovery();
    // 30303 unless a test points the datagram at a responder of its own.
    void SetDestinationPort(quint16 port) { destinationPort_ = port; }
    quint16 DestinationPort() const { return destinationPort_; }
    // The local port answers arrive on; 0 before the first send.
    quint16 LocalPort() const;

    // The discovery binding's address and port as the editor keeps them: an
    // answer taken as the device address sets both (port 30303), the
    // device-address setter only the address. Only answers that arrive
    // while the port reads 30303 are logged.
    quint32 BindingAddress() const { return bindingAddress_; }
    quint16 BindingPort() const { return bindingPort_; }
    void SetBindingAddress(quint32 address) { bindingAddress_ = address; }

    // One answer from `sender` (the socket calls it for every datagram that
    // arrives; tests feed answers directly).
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
};
