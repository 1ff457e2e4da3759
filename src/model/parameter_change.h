#pragma once

// The FS1R parameter-change message: F0 43 10 5E, a three-byte address, the
// value as two 7-bit bytes (high first), F7.

#include "model/fs1r_addresses.h"

#include <array>
#include <cstdint>

namespace vocalith {

using ParameterMessage = std::array<std::uint8_t, 10>;

inline ParameterMessage BuildParameterChange(std::uint8_t high, std::uint8_t mid, std::uint8_t low, std::uint16_t value)
{
    return {0xF0, 0x43, 0x10, 0x5E, high, mid, low,
            static_cast<std::uint8_t>((value >> 7) & 0x7F), static_cast<std::uint8_t>(value & 0x7F), 0xF7};
}

// A control's Tag holds a whole address: bits 16..23 high, 8..15 mid, 0..7 low.
inline ParameterMessage BuildTaggedParameterChange(std::int32_t tag, std::uint16_t value)
{
    return BuildParameterChange(static_cast<std::uint8_t>((tag >> 16) & 0xFF), static_cast<std::uint8_t>((tag >> 8) & 0xFF),
                                static_cast<std::uint8_t>(tag & 0xFF), value);
}

}  // namespace vocalith
