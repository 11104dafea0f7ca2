// Shared pieces of the settings-file tests: a scratch folder and models
// filled with byte patterns, so that every offset of a file can be checked
// against a formula instead of against the code that wrote it.
#pragma once

#include "fit_ranges.h"
#include "settings_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace files_test {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (fs::temp_directory_path() / "qk715-files-XXXXXX").native();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    // Names of every entry in the folder.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(path_))
            names.insert(e.path().filename().native());
        return names;
    }

private:
    fs::path path_;
};

inline std::vector<std::uint8_t> ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteRaw(const fs::path& p, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Byte i of the current image in the patterned models: a formula of the
// offset, each field then folded into its range.
inline std::uint8_t CurrentPattern(std::size_t i)
{
    static const LImageBytes fitted = [] {
        LImageBytes raw;
        for (std::size_t k = 0; k < raw.size(); ++k)
            raw[k] = static_cast<std::uint8_t>((k * 7 + 3) & 0xFF);
        return FitRanges(raw);
    }();
    return fitted.at(i);
}

// Byte i of preset `slot`'s image as the patterned processor reports it:
// byte 0 is the stored flag.
inline std::uint8_t PresetPattern(int slot, std::size_t i)
{
    static const std::array<LImageBytes, 31> fitted = [] {
        std::array<LImageBytes, 31> all{};
        for (std::size_t s = 0; s < all.size(); ++s) {
            LImageBytes raw;
            for (std::size_t k = 0; k < raw.size(); ++k)
                raw[k] = static_cast<std::uint8_t>((k * 13 + s * 31 + 5) & 0xFF);
            raw[0] = 0xFF;
            all[s] = FitRanges(raw);
        }
        return all;
    }();
    return fitted.at(static_cast<std::size_t>(slot)).at(i);
}

// Feeds an 886-byte image to a block receiver as 18 replies [b, data...].
template <typename Receive>
void FeedBlocks(const std::vector<std::uint8_t>& image, Receive receive)
{
    for (std::size_t b = 0; b < 18; ++b) {
        std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(b)};
        for (std::size_t i = b * 50; i < std::min<std::size_t>(b * 50 + 50, 886); ++i)
            payload.push_back(image[i]);
        receive(payload);
    }
}

// Loads CurrentPattern into image bytes 2..885 of the model the way the
// processor's current-image read does.
inline void LoadCurrentPattern(LUnitControl& model)
{
    std::vector<std::uint8_t> image(886);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = CurrentPattern(i);
    FeedBlocks(image, [&](const std::vector<std::uint8_t>& p) { ASSERT_TRUE(model.ReceiveCurrentBlock(p)); });
}

inline std::uint8_t SystemPattern(std::size_t i) { return static_cast<std::uint8_t>(0xA0 + i); }

// The model after an upload in which the presets `stored` (1..30) were read.
inline void LoadUpload(LUnitControl& model, const std::set<int>& stored)
{
    std::vector<std::uint8_t> flags(30, 0x00);
    for (int s : stored)
        flags[s - 1] = 0xFF;
    ASSERT_TRUE(model.SetPresetValidFlags(flags));
    std::vector<std::uint8_t> system(19);
    for (std::size_t i = 0; i < system.size(); ++i)
        system[i] = SystemPattern(i);
    ASSERT_TRUE(model.SetSystemBlock(system));
    for (int s : stored) {
        std::vector<std::uint8_t> image(886);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = PresetPattern(s, i);
        FeedBlocks(image, [&](const std::vector<std::uint8_t>& p) { ASSERT_TRUE(model.ReceivePresetBlock(s, p)); });
    }
}

} // namespace files_test
