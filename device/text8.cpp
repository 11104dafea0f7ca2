#include "text8.h"

std::string ToLatin1(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (ch < 0x100) {
            out.push_back(static_cast<char>(ch));
            continue;
        }
        // A high surrogate followed by a low one is a single character.
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        out.push_back('?');
    }
    return out;
}

std::u16string FromLatin1(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(b)));
    return out;
}
