// How many synchronisations the simulated processor has seen closed.
#pragma once

#include "sim_server.h"
#include "unit_control.h"

#include <cstddef>

namespace testsync {

// The keep-alives that close a synchronisation: each one that follows a
// request for the image's last block. The link's heartbeat sends a
// keep-alive too, whenever the link has stood idle for two seconds; the link
// stands idle mid-read when a lost reply leaves the read to the chain watch,
// and a test thread held up for a while lets the heartbeat come before the
// chain watch asks again. So a keep-alive after the last block's request
// only counts once no request for that block follows it (that keep-alive
// was the heartbeat's), and a request for another block (a new read, or the
// image read again) starts afresh. The editor sends the closing keep-alive
// in the same turn that ends its synchronisation, so the count is also what
// the editor has finished; only a heartbeat's keep-alive after a lost last
// reply, still at the log's end, is counted before its time.
inline std::size_t ClosedSynchronisations(sim::LSimServer& server)
{
    std::size_t closed = 0;
    bool lastBlockAsked = false;
    bool closing = false; // a keep-alive after the last block's request, not yet asked past
    for (const auto& r : server.Processor().Received()) {
        if (!r.handled)
            continue;
        if (r.code == code::CM_MCS_READ_CURRENT_BLOCK && !r.payload.empty()) {
            const bool last = r.payload[0] == kBlockCount - 1;
            if (closing && !last)
                ++closed;
            closing = false;
            lastBlockAsked = last;
        } else if (r.code == code::CM_MCS_KEEP_ALIVE && lastBlockAsked) {
            closing = true;
            lastBlockAsked = false;
        }
    }
    return closed + (closing ? 1 : 0);
}

} // namespace testsync
