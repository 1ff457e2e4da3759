#pragma once

// UTF-8 decoding for names: file names and typed text reach the model as
// UTF-8 bytes and are shown or stored one character at a time.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vocalith {

// Length in bytes of the well-formed UTF-8 character that starts text (1 to
// 4), or 0 when the first byte does not start one (a stray continuation byte,
// an overlong form, a surrogate, a sequence cut short or past U+10FFFF).
// codePoint receives the character.
inline std::size_t Utf8CharLength(std::string_view text, char32_t& codePoint)
{
    if (text.empty())
        return 0;
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) {
        codePoint = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < len)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    codePoint = cp;
    return len;
}

}  // namespace vocalith
