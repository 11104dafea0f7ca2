/*
 * Picks the path a settings file is saved under: the file name is compared with the extension
 * without regard to ASCII letter case, and the extension is appended only when it is not already
 * there.
 */
#include "save_name.h"

#include <string>

namespace {

char AsciiLower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Only A-Z are folded, so "a.PRS" matches ".prs". An empty tail matches every name, so SaveName
// then returns the chosen path unchanged.
bool EndsWithAnyCase(const std::string& name, std::string_view tail)
{
    if (name.size() < tail.size())
        return false;
    const std::size_t at = name.size() - tail.size();
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (AsciiLower(name[at + i]) != AsciiLower(tail[i]))
            return false;
    return true;
}

} // namespace

std::optional<std::filesystem::path> SaveName(const std::filesystem::path& chosen, std::string_view extension)
{
    const std::string name = chosen.filename().native();
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    if (EndsWithAnyCase(name, extension))
        return chosen;
    std::filesystem::path result = chosen;
    result += std::string(extension);
    return result;
}
