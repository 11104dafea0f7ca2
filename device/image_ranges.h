// The range of every value of an image that the processor takes from a
// settings file: image bytes 2..875, the bytes a current-settings file holds
// and a download sends. A range is what the value may mean, no narrower:
// names, polarities and the link, routing, mute and band-bypass words take
// any value.
#pragma once

#include "image.h"

#include <cstddef>
#include <optional>
#include <string>

struct LRangeFault {
    std::size_t offset = 0; // image byte where the field starts
    std::string field;      // e.g. "output 3 band 2 Q index"
    unsigned value = 0;     // what the field holds
};

// Image bytes 2..875 that are looked at: everything before `present`. A
// field of which at least one byte lies before it is checked as it stands
// (the caller has set the bytes it lacks); a field wholly past it is not.
inline constexpr std::size_t kRangeCheckedEnd = 876;

// The first field (in image order) whose value lies outside its range, or
// nothing when every field fits.
std::optional<LRangeFault> FindOutOfRange(const LParamImage& image, std::size_t present = kRangeCheckedEnd);
