#include "model/int_text.h"

#include <cstdint>

namespace vocalith {

std::optional<int> ParseInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const std::size_t digits = i;
    std::int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        if (n > std::int64_t{INT32_MAX} + 1)
            return std::nullopt;
    }
    if (i == digits || i != text.size())
        return std::nullopt;
    if (negative)
        n = -n;
    if (n > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(n);
}

std::string NotAnIntegerMessage(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid integer value";
}

}  // namespace vocalith
