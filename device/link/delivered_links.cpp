/*
 * Queues the bytes the owner delivers on the UI thread and hands them to the link worker through
 * IoRead; the device's end is flagged under the same mutex, so the worker drains every earlier
 * delivery before it sees the end.
 */
#include "delivered_links.h"

namespace {

// Replies are assembled raw, in units of 64 bytes, until the first send, and a failed poll posts
// no event.
LLinkCore::Params DeliveredParams()
{
    LLinkCore::Params p;
    p.silentTimeouts = 4;
    p.heartbeatTimeoutMs = 5000;
    p.rawUntilFirstSend = true;
    p.portEvents = false;
    return p;
}

} // namespace

LDeliveredLink::LDeliveredLink(LLinkOwner* owner, std::uint8_t deviceId)
    : LLinkCore(owner, deviceId, DeliveredParams())
{
}

LDeliveredLink::~LDeliveredLink() { Close(); }

bool LDeliveredLink::Open() { return StartWorker(); }

void LDeliveredLink::FeedReceived(const std::uint8_t* bytes, std::size_t count)
{
    if (count == 0)
        return;
    {
        std::lock_guard lock(rxMutex_);
        if (gone_)
            return;
        rx_.emplace_back(bytes, bytes + count);
    }
    WakeForInput();
}

void LDeliveredLink::DeviceGone()
{
    {
        std::lock_guard lock(rxMutex_);
        if (gone_)
            return;
        gone_ = true;
    }
    WakeForInput();
}

bool LDeliveredLink::IoRead(std::vector<std::uint8_t>& out)
{
    std::lock_guard lock(rxMutex_);
    while (!rx_.empty()) {
        out.insert(out.end(), rx_.front().begin(), rx_.front().end());
        rx_.pop_front();
    }
    return !gone_; // the last deliveries come with the end
}
