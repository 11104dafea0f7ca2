/*
 * Finds devices on the local network by sending a UDP discovery datagram and collecting the IPv4
 * addresses that answer. IPv4 addresses travel as 32-bit words with the first octet in the lowest
 * byte; LIpAddress converts these words to and from dotted text and QHostAddress. SendDiscovery
 * binds the socket on first use, sends to the subnet broadcast (or to the address set in the
 * environment) and opens an answer window. ReadPending hands each answer to HandleAnswer.
 * HandleAnswer keeps an address list sorted by word, takes its first entry as the device address
 * unless the user chose one, and logs the answer's frame.
 */
#include "discovery.h"

#include "link_owner.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QStringList>
#include <QUdpSocket>

#include <algorithm>
#include <exception>

namespace LIpAddress {

// Prints the lowest byte first: 0x0100A8C0 reads 192.168.0.1.
QString Text(quint32 word)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(word & 0xFF)
        .arg((word >> 8) & 0xFF)
        .arg((word >> 16) & 0xFF)
        .arg((word >> 24) & 0xFF);
}

std::optional<quint32> Parse(const QString& text)
{
    // Only the outer whitespace is trimmed; a space inside a part fails the digit test.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 word = 0;
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        // Empty parts, as in "1..2.3", and parts of more than three characters fail before their
        // digits are read.
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        const uint octet = part.toUInt();
        if (octet > 255)
            return std::nullopt;
        word |= octet << (8 * i);
    }
    return word;
}

std::optional<quint32> FromHost(const QHostAddress& address)
{
    bool ok = false;
    const quint32 host = address.toIPv4Address(&ok); // a.b.c.d as a<<24 | ... | d
    if (!ok)
        return std::nullopt;
    return ((host >> 24) & 0xFF) | (((host >> 16) & 0xFF) << 8) | (((host >> 8) & 0xFF) << 16) | ((host & 0xFF) << 24);
}

QHostAddress ToHost(quint32 word)
{
    // The inverse of FromHost: word 0x0100A8C0 becomes the host-order address 192.168.0.1.
    const quint32 host = ((word & 0xFF) << 24) | (((word >> 8) & 0xFF) << 16) | (((word >> 16) & 0xFF) << 8) |
                         ((word >> 24) & 0xFF);
    return QHostAddress(host);
}

} // namespace LIpAddress

// An unset variable gives the default; a set one that is empty, not all digits, longer than five
// characters or above 65535 (say "70000") gives 0, and SendDiscovery refuses to send with port 0.
quint16 PortFromEnvironment(const char* variable, quint16 unset)
{
    if (!qEnvironmentVariableIsSet(variable))
        return unset;
    const QString text = qEnvironmentVariable(variable).trimmed();
    if (text.isEmpty() || text.size() > 5)
        return 0;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return 0;
    const uint port = text.toUInt();
    return port <= 65535 ? quint16(port) : quint16(0);
}

namespace {

// A variable that is set but empty still counts as an override; it parses to nothing, so no
// broadcast target results.
std::optional<QString> AddressOverride()
{
    if (!qEnvironmentVariableIsSet(LDiscovery::kAddressVariable))
        return std::nullopt;
    return qEnvironmentVariable(LDiscovery::kAddressVariable);
}

// The PC's own IPv4 address: the first of a running interface other than the
// loopback; failing that the loopback's.
QString OwnAddressText()
{
    // The first loopback address is held back and returned only when no running non-loopback
    // interface has an IPv4 address.
    QString loopback;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : interfaces) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            if (ip.isLoopback() || (flags & QNetworkInterface::IsLoopBack)) {
                if (loopback.isEmpty())
                    loopback = ip.toString();
                continue;
            }
            // An interface that is up but not running contributes nothing.
            if (flags & QNetworkInterface::IsRunning)
                return ip.toString();
        }
    }
    return loopback;
}

} // namespace

QByteArray LDiscovery::Datagram()
{
    static const char text[] = "Discovery: Who is out there?";
    return QByteArray(text, sizeof text); // the 28 characters and the zero byte
}

QString LDiscovery::BroadcastTextFor(const QString& localAddressText, const std::optional<QString>& override)
{
    // An override is sent to as given, normalized to dotted text, whether or not it is a broadcast
    // address.
    if (override) {
        const auto word = LIpAddress::Parse(*override);
        return word ? LIpAddress::Text(*word) : QString();
    }
    const auto local = LIpAddress::Parse(localAddressText);
    if (!local)
        return {};
    return LIpAddress::Text((*local & 0x00FFFFFFu) | 0xFF000000u);
}

bool LDiscovery::InsideNetwork(quint32 sender, quint32 destination)
{
    // Words keep the first octet in the lowest byte: a.b.c is the low 24
    // bits, the host number the top byte.
    const quint32 host = sender >> 24;
    // Host number 0 or 255 is never a device.
    if (host == 0 || host == 255)
        return false;
    if ((sender & 0x00FFFFFFu) != (destination & 0x00FFFFFFu))
        return false;
    const bool broadcast = (destination >> 24) == 255;
    const bool loopback = (destination & 0xFFu) == 127;
    return broadcast || loopback || sender == destination;
}

LDiscovery::LDiscovery(QObject* parent)
    : QObject(parent), destinationPort_(PortFromEnvironment(kPortVariable, kDiscoveryPort))
{
    socket_ = new QUdpSocket(this);
    // A datagram for the local subnet never goes through a proxy; asking the
    // system for one would only cost a look-up.
    socket_->setProxy(QNetworkProxy::NoProxy);
    connect(socket_, &QUdpSocket::readyRead, this, &LDiscovery::ReadPending);
}

LDiscovery::~LDiscovery() = default;

void LDiscovery::FindLocalAddress()
{
    localAddressText_ = OwnAddressText();
    broadcastText_ = BroadcastTextFor(localAddressText_, AddressOverride());
}

void LDiscovery::KeepOnThisMachineUnlessSet()
{
    if (qEnvironmentVariableIsEmpty(kAddressVariable))
        qputenv(kAddressVariable, "127.0.0.1");
}

bool LDiscovery::SendDiscovery()
{
    // The override is read again here, so no send can miss it.
    const std::optional<QString> override = AddressOverride();
    const QString target = override ? BroadcastTextFor(QString(), override) : broadcastText_;
    const auto word = LIpAddress::Parse(target);
    if (!word || destinationPort_ == 0)
        return false;
    const QHostAddress destination = LIpAddress::ToHost(*word);
    // The socket is bound once and reused; port 0 lets the system choose a free local port.
    if (socket_->state() != QAbstractSocket::BoundState) {
        const QHostAddress local = destination.isLoopback() ? QHostAddress(QHostAddress::LocalHost)
                                                            : QHostAddress(QHostAddress::AnyIPv4);
        if (!socket_->bind(local, 0))
            return false;
    }
    const QByteArray datagram = Datagram();
    // A short write counts as a failure and opens no answer window.
    if (socket_->writeDatagram(datagram, destination, destinationPort_) != datagram.size())
        return false;
    // InsideNetwork later checks answers against this destination, and every successful send
    // starts the window afresh.
    answerDestination_ = *word;
    answersUntil_ = QDeadlineTimer(answerWindowMs_);
    return true;
}

bool LDiscovery::AwaitingAnswers() const
{
    return !answersUntil_.hasExpired();
}

quint16 LDiscovery::LocalPort() const
{
    return socket_->state() == QAbstractSocket::BoundState ? socket_->localPort() : 0;
}

void LDiscovery::SetSelectedIndex(int index)
{
    // An index out of range clears the selection.
    selected_ = index >= 0 && index < int(addresses_.size()) ? index : -1;
}

void LDiscovery::ClearAddresses()
{
    addresses_.clear();
    selected_ = -1;
}

void LDiscovery::TakeAddress(quint32 address)
{
    // Setting bindingPort_ to the discovery port also switches on the answer logging in
    // HandleAnswer.
    bindingAddress_ = address;
    bindingPort_ = kDiscoveryPort;
    if (OnTakeAddress)
        OnTakeAddress(address);
}

void LDiscovery::HandleAnswer(quint32 sender, const QByteArray& data)
{
    // Only a broadcast of our own that still waits, and only its network:
    // anything else is no answer to us and leaves no trace.
    if (!AwaitingAnswers() || !InsideNetwork(sender, answerDestination_))
        return;
    // While the network link is open the list and the device address stay as they are; the answer
    // is only logged.
    const bool linkOpen = NetworkLinkOpen && NetworkLinkOpen();
    if (!linkOpen) {
        bool changed = false;
        if (selected_ < 0) {
            // With nothing selected the list is replaced by this one sender.
            addresses_.assign(1, sender);
            changed = true;
        } else if (std::find(addresses_.begin(), addresses_.end(), sender) == addresses_.end()) {
            // The word is the key: first octet least significant.
            const auto at = std::find_if(addresses_.begin(), addresses_.end(), [sender](quint32 a) { return a >= sender; });
            addresses_.insert(at, sender);
            changed = true;
        }
        if (changed) {
            // Any change selects the lowest word, which becomes the device address.
            selected_ = 0;
            // An address the user typed stays the device address.
            if (!userAddressChosen_)
                TakeAddress(addresses_[0]);
        }
    }
    if (bindingPort_ == kDiscoveryPort && OnLogLine) {
        // The frame length comes from the length byte; a datagram too short
        // to hold one is listed whole.
        std::size_t count = std::size_t(data.size());
        // With 12 in byte 4, at most 20 bytes are listed.
        if (data.size() > 4)
            count = std::min(count, std::size_t(static_cast<std::uint8_t>(data[4])) + 8);
        OnLogLine(LogLine(kLogPrefix, reinterpret_cast<const std::uint8_t*>(data.constData()), count));
    }
}

void LDiscovery::ReadPending()
{
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const auto sender = LIpAddress::FromHost(datagram.senderAddress());
        // Senders without an IPv4 address are skipped.
        if (!sender)
            continue;
        // Each datagram's exceptions are caught here, so the remaining datagrams are still read
        // and nothing crosses the event loop.
        try {
            HandleAnswer(*sender, datagram.data());
        } catch (const std::exception& e) {
            ReportException(e.what());
        } catch (...) {
            ReportException("unknown exception");
        }
    }
}

void LDiscovery::ReportException(const char* what) noexcept
{
    // A handler that throws itself falls back to the warning, keeping the function noexcept.
    try {
        if (OnHandlerException)
            OnHandlerException(what);
        else
            qWarning("discovery: %s", what);
    } catch (...) {
        qWarning("discovery: %s", what);
    }
}
