// A transport opened on the processor simulator, for tests and benchmarks:
// the serial one over a pseudo-terminal, USB over the in-process HID bus,
// the network one over TCP on 127.0.0.1. The USB and network rigs do for
// their transport what the main window does: write each frame as a HID
// report or on the socket, and deliver what arrives.
#pragma once

#include "delivered_links.h"
#include "hid_controller.h"
#include "link_harness.h"
#include "serial_link.h"
#include "sim_server.h"
#include "usb_report.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>
#include <string>

// The device id that every rig passes to its link's constructor.
inline constexpr std::uint8_t kId = 1;

struct SerialRig {
    static constexpr int kSilentTimeouts = 0;
    LLinkPtr<LCommProc> link;

    // The pseudo-terminal must exist before the link is built. An empty path means the simulator
    // could not start one, so no link is created. The result is the link's own Open on that path
    // at 115200 baud, 8 data bits, no parity and one stop bit.
    bool Open(sim::LSimServer& server, FakeOwner& owner)
    {
        const std::string path = server.StartPty();
        if (path.empty())
            return false;
        link.reset(new LCommProc(&owner, kId));
        return link->Open(path, 115200, 8, kParityNone, kOneStopBit);
    }
    LLinkCore* Link() { return link.get(); }
    void Close() { link.reset(); }
};

struct UsbRig {
    static constexpr int kSilentTimeouts = 4;
    LFakeHidBus bus;
    std::unique_ptr<LHidController> controller;
    LHidDevicePtr device;
    LLinkPtr<LUsbProc> link;

    // The steps run in order: start the simulator on the fake bus, build a controller over that
    // same bus, enumerate it, and check out the device carrying the simulator's vendor and product
    // ids. Only then are the link and the write and read paths wired up.
    bool Open(sim::LSimServer& server, FakeOwner& owner)
    {
        if (server.StartHid(bus).empty())
            return false;
        controller = std::make_unique<LHidController>(bus);
        controller->SetPollInterval(0);
        controller->Enumerate();
        const auto& devices = controller->Devices();
        for (int i = 0; i < int(devices.size()); ++i)
            if (devices[i].vendorId == sim::kSimHidVendor && devices[i].productId == sim::kSimHidProduct)
                device = controller->CheckOut(i);
        if (!device)
            return false;
        link.reset(new LUsbProc(&owner, kId));
        // Each frame the owner is told to write is wrapped in a report of the device's output
        // report length. An empty report, such as for a frame too long to fit, is dropped instead
        // of written. The lambda captures this, so the rig must stay in place while the owner can
        // still call it.
        owner.onWrite = [this](const LBytes& frame) {
            const auto report = UsbOutputReport(frame, device->OutputReportLength());
            if (!report.empty())
                device->Write(report);
        };
        // Each incoming report gives the link only the frame its length byte announces. A report
        // without a valid frame is ignored, and so is one that arrives after Close has reset the
        // link.
        QObject::connect(controller.get(), &LHidController::DeviceData,
                         [this](const LHidDevicePtr&, quint8, const QByteArray& data) {
                             const auto frame = FrameInUsbReport(
                                 {reinterpret_cast<const std::uint8_t*>(data.data()), std::size_t(data.size())});
                             if (frame && link)
                                 link->FeedReceived(frame->data(), frame->size());
                         });
        return link->Open();
    }
    LLinkCore* Link() { return link.get(); }
    void Close()
    {
        // The link goes first so no report reaches it while the device is being checked back in,
        // and the device is checked in before its controller is destroyed.
        link.reset();
        if (controller && device)
            controller->CheckIn(device);
        device.reset();
        controller.reset();
    }
};

struct NetRig {
    static constexpr int kSilentTimeouts = 4;
    std::unique_ptr<QTcpSocket> socket;
    LCallQueue ui; // frames the worker writes reach the socket on the UI thread
    LLinkPtr<LNetProc> link;

    bool Open(sim::LSimServer& server, FakeOwner& owner)
    {
        // Port 0 asks for any free port, and a returned 0 means the server could not listen.
        const std::uint16_t port = server.StartTcp(0);
        if (port == 0)
            return false;
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        // This blocks for up to 20 seconds; a connection that does not complete leaves the rig
        // unopened.
        if (!socket->waitForConnected(20000))
            return false;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); // one small frame at a time
        link.reset(new LNetProc(&owner, kId));
        owner.onWrite = [this](const LBytes& frame) {
            // The frame is copied into the posted call, and the socket is checked again because
            // Close may reset it before the UI thread runs the call.
            ui.Post([this, frame] {
                if (socket)
                    socket->write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size()));
            });
        };
        // TCP keeps no frame boundaries, so whatever bytes have arrived are fed to the link as one
        // chunk. Using the socket as context ends the connection together with the socket.
        QObject::connect(socket.get(), &QTcpSocket::readyRead, socket.get(), [this] {
            const QByteArray bytes = socket->readAll();
            if (link)
                link->FeedReceived(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size()));
        });
        return link->Open();
    }
    LLinkCore* Link() { return link.get(); }
    void Close()
    {
        // The link is reset before the socket, so no frame is fed after the socket is gone.
        link.reset();
        socket.reset();
    }
};
