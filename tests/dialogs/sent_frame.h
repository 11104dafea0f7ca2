// A frame a stand-in main window recorded: code, payload and whether it
// was sent past the coalescing.
#pragma once

#include "cmd.h"

#include <cstdint>
#include <ostream>

namespace dialogtest {

struct Frame {
    std::uint8_t code;
    LBytes data;
    bool noCoalesce;
    bool operator==(const Frame&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Frame& f)
{
    os << "{0x" << std::hex << int(f.code) << " [";
    for (auto b : f.data)
        os << ' ' << int(b);
    return os << " ] " << std::dec << (f.noCoalesce ? "no-coalesce" : "coalesce") << '}';
}

} // namespace dialogtest
