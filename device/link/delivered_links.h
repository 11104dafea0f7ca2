// The USB and network transports. Their bytes travel through devices that
// the owner holds (the HID device, the TCP socket): the owner writes each
// frame for the worker and delivers what arrives.
#pragma once

#include "link_core.h"

#include <deque>
#include <mutex>

class LDeliveredLink : public LLinkCore {
public:
    ~LDeliveredLink() override;

    // Starts the worker. The device itself is the owner's.
    bool Open();
    // UI thread: bytes that arrived. Deliveries queue; none is lost or
    // overwritten.
    void FeedReceived(const std::uint8_t* bytes, std::size_t count);
    // UI thread: the device has gone (the peer closed the TCP connection,
    // the socket failed). What was delivered before is still handed over;
    // then LINK_WAIT_FAILED is posted and the worker ends, as a serial port
    // that goes away does. Later deliveries are dropped.
    void DeviceGone();

protected:
    LDeliveredLink(LLinkOwner* owner, std::uint8_t deviceId);

    bool IoRead(std::vector<std::uint8_t>& out) override;

private:
    std::mutex rxMutex_;
    std::deque<std::vector<std::uint8_t>> rx_;
    bool gone_ = false; // under rxMutex_
};

class LUsb : public LDeliveredLink {
protected:
    using LDeliveredLink::LDeliveredLink;
    bool IoWrite(const std::uint8_t* bytes, std::size_t count) override
    {
        return owner_->WriteUsbReport(bytes, count);
    }
};

class LUsbProc final : public LUsb {
public:
    LUsbProc(LLinkOwner* owner, std::uint8_t deviceId) : LUsb(owner, deviceId) {}
    // The worker ends before any part of the object goes.
    ~LUsbProc() override { Close(); }
};

class LNet : public LDeliveredLink {
protected:
    using LDeliveredLink::LDeliveredLink;
    bool IoWrite(const std::uint8_t* bytes, std::size_t count) override
    {
        owner_->WriteNetFrame(bytes, count);
        return true;
    }
};

class LNetProc final : public LNet {
public:
    LNetProc(LLinkOwner* owner, std::uint8_t deviceId) : LNet(owner, deviceId) {}
    // The worker ends before any part of the object goes.
    ~LNetProc() override { Close(); }
};
