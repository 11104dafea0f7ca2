// Helpers shared by the simulator's tests.
#pragma once

#include "sim_frame.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace sim::test {

// "10 02 00 01" -> bytes.
inline LSimBytes Hex(const std::string& text)
{
    // Splits on whitespace and reads each token as base-16: "10 02" gives {0x10, 0x02}. stoul
    // throws on a token that is not hex, and the cast keeps only the low byte of a larger value.
    std::istringstream in(text);
    LSimBytes out;
    std::string byte;
    while (in >> byte)
        out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

inline LSimBytes Concat(const std::vector<LSimBytes>& parts)
{
    LSimBytes out;
    for (const LSimBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Reads from a file descriptor until one frame completes or the time is up.
class LFrameReader {
public:
    explicit LFrameReader(int fd) : fd_(fd) {}

    std::optional<LSimFrame> Next(std::chrono::milliseconds timeout)
    {
        // One deadline for the whole call, however many reads it takes.
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Frames already assembled come first, since one read can complete several.
            if (!pending_.empty()) {
                LSimFrame f = std::move(pending_.front());
                pending_.erase(pending_.begin());
                return f;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            // A poll timeout or error loops back, and the loop ends once the deadline has passed.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            std::uint8_t buf[512];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            // A read of 0 means the other side closed; an error is treated the same, and Closed
            // reports it afterwards.
            if (n <= 0) {
                closed_ = true;
                return std::nullopt;
            }
            // Every byte read is also kept whole for Raw.
            raw_.insert(raw_.end(), buf, buf + n);
            for (LSimFrame& f : assembler_.Push(buf, static_cast<std::size_t>(n)))
                pending_.push_back(std::move(f));
        }
    }

    bool Closed() const { return closed_; }
    const LSimBytes& Raw() const { return raw_; }

private:
    int fd_;
    LSimFrameAssembler assembler_;
    std::vector<LSimFrame> pending_;
    LSimBytes raw_;
    bool closed_ = false;
};

} // namespace sim::test
