#pragma once

#include <cmath>
#include <cstdint>

namespace vocalith {

// Nearest integer, halves to the even neighbour (the default floating-point
// rounding mode), in extended precision.
inline long long RoundHalfEven(long double x)
{
    return static_cast<long long>(std::nearbyintl(x));
}

// Keeps the low 16 bits, as the synthesizer's 16-bit value slots do.
inline std::uint16_t Wrap16(long long x)
{
    return static_cast<std::uint16_t>(static_cast<unsigned long long>(x) & 0xFFFFu);
}

}  // namespace vocalith
