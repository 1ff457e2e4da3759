#include "model/int_text.h"

#include <charconv>
#include <limits>

namespace vocalith {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<long long> ReadInteger(std::string_view text, IntRules rules)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    if (rules.trailingBlanks)
        while (!text.empty() && IsBlank(text.back()))
            text.remove_suffix(1);
    // from_chars takes a minus but no plus; one sign only.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    unsigned long long magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (end != text.data() + text.size())
        return std::nullopt;
    constexpr unsigned long long kMaxMagnitude = std::numeric_limits<long long>::max();
    const bool tooLarge = ec == std::errc::result_out_of_range || magnitude > kMaxMagnitude + (negative ? 1 : 0);
    if (tooLarge) {
        if (!rules.saturate)
            return std::nullopt;
        return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    }
    if (negative)
        return magnitude == kMaxMagnitude + 1 ? std::numeric_limits<long long>::min() : -static_cast<long long>(magnitude);
    return static_cast<long long>(magnitude);
}

std::optional<int> ReadInt(std::string_view text, IntRules rules)
{
    const auto v = ReadInteger(text, rules);
    if (!v)
        return std::nullopt;
    constexpr long long lo = std::numeric_limits<int>::min();
    constexpr long long hi = std::numeric_limits<int>::max();
    if (*v < lo || *v > hi) {
        if (!rules.saturate)
            return std::nullopt;
        return static_cast<int>(*v < lo ? lo : hi);
    }
    return static_cast<int>(*v);
}

// GCC 12 reports an overlapping copy inside std::string's operator+ at -O2
// and above (GCC bug 105329); the strings involved are distinct.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string NotAnIntegerMessage(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid integer value";
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::string Thousands(std::size_t n)
{
    // Built forwards: GCC 12 sees an overlapping copy in an insert into the digits.
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

}  // namespace vocalith
