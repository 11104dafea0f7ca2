// 8-bit texts of commands and files. Names typed by the user enter the
// processor and the settings files in the processor's Chinese code page, GBK:
// ASCII is unchanged, a Chinese character takes two bytes, and a character
// GBK lacks becomes one '?'. A fixed-size field is never cut inside a
// character. The conversion is glibc's iconv, so this stays plain C++.
//
// Bytes read from the processor or a file stay bytes in the model; only their
// display goes through FromText8, which shows a byte that does not start a
// valid GBK character as U+FFFD. Such a name is kept byte for byte unless the
// user edits it (the dialogs compare the edited text with the shown one).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The character shown for bytes that are not valid GBK.
inline constexpr char16_t kText8Replacement = u'\uFFFD';

// UTF-16 text (as the GUI holds it) to GBK bytes: the longest leading part of
// `text` whose bytes fit `maxBytes`, ending on a whole character. `used`, when
// given, receives the number of UTF-16 units of that part. A surrogate pair is
// one character; a lone surrogate and every character without a GBK form
// become one '?'.
std::string ToText8(std::u16string_view text, std::size_t maxBytes = std::string::npos,
                    std::size_t* used = nullptr);

// GBK bytes back to UTF-16, byte for byte: a byte that does not start a valid
// one- or two-byte character (and a lead byte cut off at the end) shows as one
// kText8Replacement, and decoding goes on at the next byte.
std::u16string FromText8(std::string_view bytes);

// `text` as a fixed field of N bytes: its GBK form cut after the last whole
// character that fits, padded with `pad`.
template <std::size_t N>
std::array<char, N> ToFixedField(std::u16string_view text, char pad)
{
    std::array<char, N> field;
    field.fill(pad);
    const std::string bytes = ToText8(text, N);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        field[i] = bytes[i];
    return field;
}
