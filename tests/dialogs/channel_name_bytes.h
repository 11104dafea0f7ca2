// A channel name as the model keeps it, made from its bytes: at most the
// first eight, the rest zero.
#pragma once

#include "unit_control.h"

#include <cstddef>
#include <string>

namespace dialogtest {

using Name = LUnitControl::ChannelName;

inline Name MakeName(const std::string& bytes)
{
    Name name{};
    for (std::size_t i = 0; i < name.size() && i < bytes.size(); ++i)
        name[i] = bytes[i];
    return name;
}

} // namespace dialogtest
