/*
 * Lists the serial ports to try and orders them by the decimal number that ends each name.
 * SerialPortList collects paths from QK715_SERIAL_PORTS or from the system, and SortPortsByNumber
 * orders them using SerialPortNumber as its key.
 */
#include "serial_ports.h"

#include <QSerialPortInfo>

#include <algorithm>

long long SerialPortNumber(const QString& name)
{
    qsizetype start = name.size();
    while (start > 0 && name[start - 1] >= u'0' && name[start - 1] <= u'9')
        --start;
    // At most 18 digits count, so the number always fits.
    const QString digits = name.mid(std::max(start, name.size() - 18));
    return digits.isEmpty() ? 0 : digits.toLongLong();
}

QStringList SortPortsByNumber(const QStringList& names)
{
    QStringList sorted;
    for (const QString& name : names) {
        sorted.append(name);
        const long long number = SerialPortNumber(name);
        // Insertion step: the new name moves left only past strictly larger numbers, so equal
        // numbers keep their arrival order. For example, ttyUSB10, ttyS2, ttyUSB2 become ttyS2,
        // ttyUSB2, ttyUSB10.
        for (qsizetype i = sorted.size() - 1; i > 0 && SerialPortNumber(sorted[i - 1]) > number; --i)
            sorted.swapItemsAt(i - 1, i);
    }
    return sorted;
}

QStringList SerialPortList()
{
    if (qEnvironmentVariableIsSet(kSerialPortsVariable)) {
        QStringList paths;
        for (const QString& path : qEnvironmentVariable(kSerialPortsVariable).split(QLatin1Char(':')))
            if (!path.isEmpty())
                paths.append(path);
        return SortPortsByNumber(paths);
    }
    QStringList paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        paths.append(info.systemLocation());
    // Sorting by path first means the machine's ports with equal numbers end up in path order.
    paths.sort();
    paths.removeDuplicates();
    return SortPortsByNumber(paths);
}
