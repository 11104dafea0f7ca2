// 8-bit texts of commands and files. Texts enter the processor and the
// settings files as Latin-1: every byte value round-trips, and a character
// outside Latin-1 becomes one '?'. One character always gives one byte, so a
// fixed-size field is never cut inside a character.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// UTF-16 text (as the GUI holds it) to Latin-1 bytes, one byte a character;
// a surrogate pair is one character.
std::string ToLatin1(std::u16string_view text);
// Latin-1 bytes back to UTF-16.
std::u16string FromLatin1(std::string_view bytes);

// The first N characters of `text` as a fixed field, padded with `pad`.
template <std::size_t N>
std::array<char, N> ToFixedField(std::u16string_view text, char pad)
{
    std::array<char, N> field;
    field.fill(pad);
    const std::string bytes = ToLatin1(text);
    for (std::size_t i = 0; i < N && i < bytes.size(); ++i)
        field[i] = bytes[i];
    return field;
}
