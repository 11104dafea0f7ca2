// The serial ports the connect dialog tries: their order by number and the
// list that QK715_SERIAL_PORTS puts in place of the machine's.
#include "scoped_env.h"
#include "serial_ports.h"

#include <QSet>

#include <gtest/gtest.h>

// The number is the run of digits at the end of the name, leading zeros ignored: COM0099 gives 99
// and /dev/pts/17 gives 17. A name without trailing digits, or an empty one, gives 0.
TEST(SerialPorts, NumberIsTheDigitsAtTheEnd)
{
    struct Case {
        const char* name;
        long long number;
    };
    for (const Case& c : {Case{"COM1", 1}, Case{"COM12", 12}, Case{"/dev/ttyUSB3", 3}, Case{"/dev/ttyS0", 0},
                          Case{"/dev/pts/17", 17}, Case{"/dev/ttyACM", 0}, Case{"", 0}, Case{"COM0099", 99}})
        EXPECT_EQ(SerialPortNumber(QString::fromLatin1(c.name)), c.number) << c.name;
}

// Ports are ordered by number, not by text, so COM10 follows COM3. Ports with equal numbers keep
// their input order, and a name without digits counts as 0 and goes first.
TEST(SerialPorts, SortedByNumberWithTiesInTheirOrder)
{
    struct Case {
        QStringList in;
        QStringList out;
    };
    const std::vector<Case> cases = {
        {{"COM10", "COM3", "COM1"}, {"COM1", "COM3", "COM10"}},
        {{"COM2", "COM4", "COM10"}, {"COM2", "COM4", "COM10"}},
        {{"/dev/ttyUSB1", "/dev/ttyS1", "/dev/ttyACM0"}, {"/dev/ttyACM0", "/dev/ttyUSB1", "/dev/ttyS1"}},
        {{"/dev/ttyS10", "/dev/ttyS2", "/dev/ttyX", "/dev/ttyS1"}, {"/dev/ttyX", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortPortsByNumber(c.in), c.out) << c.in.join(QLatin1Char(' ')).toStdString();
}

TEST(SerialPorts, TheVariableReplacesTheMachinesList)
{
    struct Case {
        const char* value;
        QStringList list;
    };
    // The value is split at colons, empty pieces are dropped and the rest is sorted. An empty
    // value gives an empty list rather than the machine's ports.
    for (const Case& c : {Case{"/dev/pts/7:/dev/pts/3", {"/dev/pts/3", "/dev/pts/7"}},
                          Case{"/dev/pts/5", {"/dev/pts/5"}},
                          Case{"::/dev/ttyS2::/dev/ttyS1:", {"/dev/ttyS1", "/dev/ttyS2"}},
                          Case{"", {}}}) {
        ScopedEnv env(kSerialPortsVariable, QByteArray(c.value));
        EXPECT_EQ(SerialPortList(), c.list) << c.value;
    }
}

// With the variable removed, the list depends on the machine. Only its form is checked: device
// paths, numbers that never decrease, and no duplicates.
TEST(SerialPorts, TheMachinesListIsSortedDevicePaths)
{
    ScopedEnv env(kSerialPortsVariable, std::nullopt);
    const QStringList ports = SerialPortList();
    for (const QString& port : ports)
        EXPECT_TRUE(port.startsWith(QLatin1String("/dev/"))) << port.toStdString();
    for (qsizetype i = 1; i < ports.size(); ++i)
        EXPECT_LE(SerialPortNumber(ports[i - 1]), SerialPortNumber(ports[i]));
    EXPECT_EQ(ports.size(), QSet<QString>(ports.begin(), ports.end()).size());
}
