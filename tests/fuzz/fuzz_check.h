// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer then keeps the input as a crash file), and the split of an
// input into chunks of lengths derived from the input itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#define FUZZ_CHECK(cond)                                                                         \
    do {                                                                                         \
        if (!(cond)) {                                                                           \
            std::fprintf(stderr, "FUZZ_CHECK failed at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

namespace fuzz {

// Cuts `data` into consecutive chunks of 1..maxChunk bytes. The lengths come
// from a small generator seeded with `seed`, so one input always splits the
// same way and a change of the seed bytes moves every cut.
inline std::vector<std::span<const std::uint8_t>> Split(std::span<const std::uint8_t> data, std::uint32_t seed,
                                                       std::size_t maxChunk)
{
    std::vector<std::span<const std::uint8_t>> chunks;
    std::uint32_t state = seed | 1u;
    std::size_t at = 0;
    while (at < data.size()) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const std::size_t len = std::min<std::size_t>(1 + state % maxChunk, data.size() - at);
        chunks.push_back(data.subspan(at, len));
        at += len;
    }
    return chunks;
}

inline std::uint32_t Word32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace fuzz
