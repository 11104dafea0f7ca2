// A stand-in for the main window as the connect dialog and the setup see it:
// texts from the built-in tables, every call recorded in order, and connect
// tries that end as a test scripts them.
#pragma once

#include "main_connection.h"
#include "network_dialog.h"
#include "text_table.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>

class FakeConnection : public TfmMainConnection {
public:
    // How a try ends.
    enum class Outcome {
        Silent,   // nothing comes back: the watchdog ends it
        Found,    // the identify reply arrives after `replyDelayMs`
        Fail,     // the open fails (or no reply): ReportTry(0) at once
        Foreign,  // a reply of another device ID: ReportTry(0) after the delay,
                  // while the dialog shows (as the main window's tmComScan does)
        OpenFail, // a serial port that cannot be opened: LinkLost at once
    };

    QString language = QString::fromLatin1(kLanguageEnglish);
    bool hasHid = false;
    quint32 deviceAddress = 0x0100007F; // 127.0.0.1
    int deviceId = 1;
    QString portName;
    int replyDelayMs = 20;

    // Outcomes of the tries, by kind ("usb", "net") or by port path; Silent
    // when not given.
    std::map<QString, Outcome> outcomes;
    QStringList calls;
    // Runs inside every Connect... call (to look at the dialog then).
    std::function<void(const QString& kind)> onConnect;
    // Runs inside every SetPortName call.
    std::function<void(const QString& name)> onPortName;

    QPointer<TfmNetwork> dialog;

    // The delayed replies belong to it: one still pending when a test ends
    // goes with the stand-in instead of firing into the next test.
    QObject replies;

    QString LookupText(const QString& key) const override
    {
        return LTextTables::BuiltIn().LookupText(language, key);
    }

    void ConnectUsb() override { Try(QStringLiteral("usb"), QStringLiteral("usb")); }
    void ConnectNet() override { Try(QStringLiteral("net"), QStringLiteral("net")); }
    void ConnectCom() override { Try(QStringLiteral("com ") + portName, portName); }
    void Disconnect() override { calls.append(QStringLiteral("disconnect")); }

    bool HasHidDevice() const override { return hasHid; }
    void LookForHidDevices() override { calls.append(QStringLiteral("hid look")); }
    void ReopenHidDevice() override { calls.append(QStringLiteral("hid reopen")); }
    void ActivateClientSocket() override { calls.append(QStringLiteral("socket")); }
    void SetPortName(const QString& name) override
    {
        portName = name;
        calls.append(QStringLiteral("port ") + name);
        if (onPortName)
            onPortName(name);
    }

    quint32 DeviceAddress() const override { return deviceAddress; }
    void SetDeviceAddress(quint32 address) override
    {
        deviceAddress = address;
        calls.append(QStringLiteral("address %1.%2.%3.%4")
                         .arg(address & 0xFF)
                         .arg((address >> 8) & 0xFF)
                         .arg((address >> 16) & 0xFF)
                         .arg(address >> 24));
    }
    std::uint8_t GetDeviceId() const override { return static_cast<std::uint8_t>(deviceId); }
    void SetDeviceId(int id) override
    {
        calls.append(QStringLiteral("id %1").arg(id));
        if (id >= 1 && id <= 254)
            deviceId = id;
    }

    void NetworkSetupClick() override { calls.append(QStringLiteral("setup")); }
    void EnableOnlineButton() override { calls.append(QStringLiteral("online button")); }
    void CloseProgressWindow() override { calls.append(QStringLiteral("progress close")); }
    void ShowInformation(const QString& text) override { calls.append(QStringLiteral("info ") + text); }

    // Only the tries, in order ("usb", "net", "com /dev/ttyS1").
    QStringList Tries() const
    {
        QStringList tries;
        for (const QString& call : calls)
            if (call == QLatin1String("usb") || call == QLatin1String("net") || call.startsWith(QLatin1String("com ")))
                tries.append(call);
        return tries;
    }

private:
    void Try(const QString& call, const QString& key)
    {
        calls.append(call);
        if (onConnect)
            onConnect(call);
        const auto it = outcomes.find(key);
        const Outcome outcome = it == outcomes.end() ? Outcome::Silent : it->second;
        QPointer<TfmNetwork> d = dialog;
        // The reports name the try that was current when the transport
        // opened, as the main window's do.
        const LConnectTry of = d ? d->CurrentTry() : 0;
        switch (outcome) {
        case Outcome::Silent:
            break;
        case Outcome::Found:
            QTimer::singleShot(replyDelayMs, &replies, [d, of] {
                if (d)
                    d->ReportTry(1, of);
            });
            break;
        case Outcome::Fail:
            if (d)
                d->ReportTry(0, of);
            break;
        case Outcome::Foreign:
            QTimer::singleShot(replyDelayMs, &replies, [d, of] {
                if (d && d->isVisible())
                    d->ReportTry(0, of);
            });
            break;
        case Outcome::OpenFail:
            if (d)
                d->LinkLost(of);
            break;
        }
    }
};
