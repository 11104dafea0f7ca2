// The serial ports the connect dialog tries, as device paths in the order of
// their port numbers.
//
// The list is the machine's serial devices (/dev/ttyS*, /dev/ttyUSB*,
// /dev/ttyACM* and the like), unless the environment variable
// QK715_SERIAL_PORTS is set: then its device paths, separated by ':'
// (empty entries skipped), replace that list, so a test can point the
// editor at a pseudo-terminal.
#pragma once

#include <QString>
#include <QStringList>

inline constexpr char kSerialPortsVariable[] = "QK715_SERIAL_PORTS";

// The number of a port name: the decimal digits at its end (COM12 -> 12,
// /dev/ttyUSB3 -> 3); 0 for a name that ends in no digit.
long long SerialPortNumber(const QString& name);

// Sorted by number, equal numbers keeping their order: each name moves
// towards the front while its predecessor's number is larger.
QStringList SortPortsByNumber(const QStringList& names);

// The ports of this machine (or of QK715_SERIAL_PORTS), sorted by number;
// the machine's own ports of equal number in the order of their paths.
QStringList SerialPortList();
