// The name a settings file is saved under.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

inline constexpr std::string_view kPresetFileExtension = ".prs";
inline constexpr std::string_view kDeviceFileExtension = ".unt";

// The path to save under when the user chose `chosen`: the chosen path itself
// when its file name already ends in `extension` (in any letter case), else
// the chosen path with `extension` appended. Only the file name is looked
// at, never the folders; nothing is cut off, so the result is the chosen file
// or that name plus the extension. Empty when `chosen` names no file (empty,
// ending in a separator, "." or "..").
std::optional<std::filesystem::path> SaveName(const std::filesystem::path& chosen, std::string_view extension);
