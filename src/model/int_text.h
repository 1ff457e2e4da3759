#pragma once

// Integer text as the standard conversion reads it: leading blanks, an
// optional sign, decimal digits and nothing after them. The same rule reads
// octaves in note text and the tracker's level cells.

#include <optional>
#include <string>
#include <string_view>

namespace vocalith {

// None when the text is no integer or does not fit 32 bits.
std::optional<int> ParseInteger(std::string_view text);

// The message of a failed conversion: "'x' is not a valid integer value".
std::string NotAnIntegerMessage(std::string_view text);

}  // namespace vocalith
