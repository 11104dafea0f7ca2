#include "text8.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace {

constexpr const char* kCodePage = "GBK";
constexpr const char* kWide = "UTF-32LE";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

// One pair of converters per thread (an iconv descriptor must not be used by
// two threads at once), opened on first use. Without glibc's GBK module both
// stay closed and only ASCII converts.
class LConverters {
public:
    LConverters() : encode_(iconv_open(kCodePage, kWide)), decode_(iconv_open(kWide, kCodePage)) {}
    ~LConverters()
    {
        if (encode_ != kNoConverter)
            iconv_close(encode_);
        if (decode_ != kNoConverter)
            iconv_close(decode_);
    }
    LConverters(const LConverters&) = delete;
    LConverters& operator=(const LConverters&) = delete;

    // The GBK bytes of one code point, or an empty string when GBK lacks it.
    std::string Encode(char32_t ch)
    {
        const unsigned char wide[4] = {static_cast<unsigned char>(ch), static_cast<unsigned char>(ch >> 8),
                                       static_cast<unsigned char>(ch >> 16), static_cast<unsigned char>(ch >> 24)};
        char out[8];
        if (!Convert(encode_, reinterpret_cast<const char*>(wide), sizeof wide, out, sizeof out))
            return {};
        return std::string(out, lastSize_);
    }

    // The code point of exactly `size` GBK bytes, or 0 when they are not
    // one valid character.
    char32_t Decode(const char* bytes, std::size_t size)
    {
        unsigned char out[8];
        if (!Convert(decode_, bytes, size, reinterpret_cast<char*>(out), sizeof out) || lastSize_ != 4)
            return 0;
        return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
    }

private:
    // Converts all of `in` into `out`; false (and the converter reset) when
    // any of it fails.
    bool Convert(iconv_t cd, const char* in, std::size_t inSize, char* out, std::size_t outSize)
    {
        if (cd == kNoConverter)
            return false;
        char* inPtr = const_cast<char*>(in);
        char* outPtr = out;
        std::size_t inLeft = inSize;
        std::size_t outLeft = outSize;
        const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const bool whole = result != static_cast<std::size_t>(-1) && inLeft == 0 &&
                           iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        lastSize_ = outSize - outLeft;
        // A character that converts to nothing is no character here.
        return whole && lastSize_ > 0;
    }

    iconv_t encode_;
    iconv_t decode_;
    std::size_t lastSize_ = 0;
};

LConverters& Converters()
{
    thread_local LConverters converters;
    return converters;
}

bool IsHighSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool IsLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

void AppendUtf16(std::u16string& out, char32_t ch)
{
    if (ch < 0x10000) {
        out.push_back(static_cast<char16_t>(ch));
    } else {
        ch -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (ch >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (ch & 0x3FF)));
    }
}

} // namespace

std::string ToText8(std::u16string_view text, std::size_t maxBytes, std::size_t* used)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t unit = text[i];
        std::size_t units = 1;
        std::string bytes;
        if (unit < 0x80) {
            bytes.assign(1, static_cast<char>(unit));
        } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            units = 2;
            const char32_t ch = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            bytes = Converters().Encode(ch);
        } else if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit)) {
            bytes = Converters().Encode(unit);
        }
        if (bytes.empty())
            bytes.assign(1, '?');
        if (bytes.size() > maxBytes - out.size())
            break;
        out += bytes;
        i += units;
    }
    if (used != nullptr)
        *used = i;
    return out;
}

std::u16string FromText8(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // A byte of its own (0x80 is the euro sign), else a lead byte and
        // its trail byte.
        if (const char32_t single = Converters().Decode(bytes.data() + i, 1)) {
            AppendUtf16(out, single);
            ++i;
        } else if (i + 1 < bytes.size()) {
            if (const char32_t pair = Converters().Decode(bytes.data() + i, 2)) {
                AppendUtf16(out, pair);
                i += 2;
            } else {
                out.push_back(kText8Replacement);
                ++i;
            }
        } else {
            out.push_back(kText8Replacement);
            ++i;
        }
    }
    return out;
}
