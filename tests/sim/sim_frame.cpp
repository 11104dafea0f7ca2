/*
 * Builds and checks device frames, and cuts a byte stream into frames. FrameIsSound judges a
 * candidate whose size comes from its length byte, and Split copies the fields out. SimDecodeFrame
 * and LSimFrameAssembler::Push both use these two, so a lone frame and a frame found in a stream
 * pass the same tests. Push keeps the bytes it has not used in buffer_ between calls and adds
 * every skipped byte to dropped_.
 */
#include "sim_frame.h"

#include <cstdio>

namespace sim {

namespace {

constexpr std::uint8_t kDle = 0x10;
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;

std::uint8_t XorOf(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < size; ++i)
        x = static_cast<std::uint8_t>(x ^ data[i]);
    return x;
}

// Checks a candidate of exactly the size its length byte announces.
bool FrameIsSound(const std::uint8_t* f, std::size_t size)
{
    // A length byte of 0 would leave no room for a code byte, so such a candidate is refused
    // outright.
    if (size < kSimFrameOverhead || f[0] != kDle || f[1] != kStx || f[4] == 0)
        return false;
    // The length byte counts the code plus the payload, so the whole frame is len + 8. For
    // example, len 4 (code plus 3 payload bytes) means 12 bytes.
    if (static_cast<std::size_t>(f[4]) + 8 != size)
        return false;
    // The check byte is the XOR of every byte before it, start bytes and trailer included.
    return f[size - 3] == kDle && f[size - 2] == kEtx && XorOf(f, size - 1) == f[size - 1];
}

LSimFrame Split(const std::uint8_t* f, std::size_t size)
{
    LSimFrame frame;
    frame.raw.assign(f, f + size);
    frame.a = f[2];
    frame.b = f[3];
    frame.code = f[5];
    // The payload is whatever lies between the code byte and the 10 03 trailer.
    frame.payload.assign(f + 6, f + size - 3);
    return frame;
}

} // namespace

LSimBytes SimEncodeFrame(std::uint8_t a, std::uint8_t b, std::uint8_t code, const LSimBytes& payload)
{
    // The payload is capped at 254 bytes so that n + 1 still fits in the length byte (at most
    // 255).
    const std::size_t n = payload.size() < kSimMaxPayload ? payload.size() : kSimMaxPayload;
    LSimBytes out;
    out.reserve(n + kSimFrameOverhead);
    out.push_back(kDle);
    out.push_back(kStx);
    out.push_back(a);
    out.push_back(b);
    out.push_back(static_cast<std::uint8_t>(n + 1));
    out.push_back(code);
    out.insert(out.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(n));
    out.push_back(kDle);
    out.push_back(kEtx);
    // The XOR runs over everything pushed so far, which is every byte before the check byte. For
    // keep-alive to device 1 it comes out as 0x13.
    out.push_back(XorOf(out.data(), out.size()));
    return out;
}

std::optional<LSimFrame> SimDecodeFrame(const LSimBytes& frame)
{
    if (!FrameIsSound(frame.data(), frame.size()))
        return std::nullopt;
    return Split(frame.data(), frame.size());
}

std::vector<LSimFrame> LSimFrameAssembler::Push(const std::uint8_t* data, std::size_t size)
{
    buffer_.insert(buffer_.end(), data, data + size);
    std::vector<LSimFrame> frames;
    std::size_t pos = 0;
    for (;;) {
        // Find the next 10 02 (or a trailing 10 that may become one).
        std::size_t start = pos;
        while (start < buffer_.size()) {
            // A 0x10 as the very last byte is kept, because the next Push may bring the 0x02 after
            // it.
            if (buffer_[start] == kDle && (start + 1 == buffer_.size() || buffer_[start + 1] == kStx))
                break;
            ++start;
        }
        dropped_ += start - pos;
        pos = start;
        // With fewer than 5 bytes the length byte has not arrived yet, so the bytes are held for
        // the next call.
        if (buffer_.size() - pos < 5)
            break;
        const std::size_t total = static_cast<std::size_t>(buffer_[pos + 4]) + 8;
        if (buffer_[pos + 4] == 0) { // no code byte: cannot be a frame
            ++dropped_;
            ++pos;
            continue;
        }
        // The frame is not complete yet. It stays in buffer_ from pos on, and the scan resumes
        // from there on the next Push.
        if (buffer_.size() - pos < total)
            break;
        if (FrameIsSound(buffer_.data() + pos, total)) {
            frames.push_back(Split(buffer_.data() + pos, total));
            pos += total;
        } else {
            // Only one byte is given up, so a real frame that starts inside the rejected candidate
            // is found on the next scan.
            ++dropped_;
            ++pos;
        }
    }
    // Everything before pos has been turned into frames or dropped. What remains is a partial
    // frame or a trailing 0x10.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
    return frames;
}

std::string SimHex(const LSimBytes& bytes)
{
    std::string out;
    // Four characters fit " XX" plus the terminating zero.
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        out += buf;
    }
    return out;
}

} // namespace sim
