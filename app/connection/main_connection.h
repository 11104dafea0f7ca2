// What the connect dialog and the ID and address setup use of the main
// window. TfmMain implements it; tests of the dialogs use a fake.
#pragma once

#include <QString>

#include <cstdint>

// Each try of a connect search has a number of its own, never used again.
// What ends a try (its report, watchdog or broken link) names that number,
// so news of an ended try moves no later one.
using LConnectTry = std::uint64_t;

class TfmMainConnection {
public:
    virtual ~TfmMainConnection() = default;

    // The text of a key in the current language.
    virtual QString LookupText(const QString& key) const = 0;

    // ---- Connect tries ------------------------------------------------------------
    // Each opens its transport and sends the connect command; the outcome
    // comes back later through TfmNetwork::ReportTry or TfmNetwork::LinkLost,
    // naming the try that was current when the transport was opened
    // (TfmNetwork::CurrentTry).
    virtual void ConnectUsb() = 0;
    virtual void ConnectNet() = 0;
    // On the port named by SetPortName.
    virtual void ConnectCom() = 0;
    // Drops the open transport (and, after an identified device, goes
    // offline).
    virtual void Disconnect() = 0;

    // ---- Candidates ---------------------------------------------------------------
    // Whether the processor's HID device is claimed.
    virtual bool HasHidDevice() const = 0;
    // Has the HID controller look for devices again (as on a device change).
    virtual void LookForHidDevices() = 0;
    // Gives the claimed HID device back and claims it again.
    virtual void ReopenHidDevice() = 0;
    // The TCP client starts connecting to the device address in the
    // background.
    virtual void ActivateClientSocket() = 0;
    // The COM port of the next serial try (a device path).
    virtual void SetPortName(const QString& name) = 0;

    // ---- Device address and ID ----------------------------------------------------
    // IPv4, first octet in the lowest byte.
    virtual quint32 DeviceAddress() const = 0;
    // Makes an address the device address (discovery binding and client
    // socket follow it).
    virtual void SetDeviceAddress(quint32 address) = 0;
    virtual std::uint8_t GetDeviceId() const = 0;
    // Ignored unless 1..254.
    virtual void SetDeviceId(int id) = 0;

    // ---- Main window and other windows --------------------------------------------
    // The network-setup command: prepares and shows the ID and address setup.
    virtual void NetworkSetupClick() = 0;
    // The demo path: the online button and the Connect menu item become
    // usable again.
    virtual void EnableOnlineButton() = 0;
    // Closes the progress window when it is showing.
    virtual void CloseProgressWindow() = 0;
    // Shows a message in the information window, modally.
    virtual void ShowInformation(const QString& text) = 0;
};
