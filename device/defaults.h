// Factory defaults of the parameter image.
#pragma once

#include "image.h"

#include <string_view>

// The 886-byte image a new model holds.
const LParamImage& FactoryImage();

inline constexpr std::string_view kDefaultPresetName = "Default Preset";
