#pragma once

// The one reader of integer text. A number is an optional sign and decimal
// digits; the rules say what may stand around it and what happens to a number
// too large to hold. "." and "," are never part of an integer, whatever the
// locale.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vocalith {

struct IntRules {
    // Blanks (spaces, tabs, line ends) may follow the digits as well as lead them.
    bool trailingBlanks = false;
    // A number beyond 64 bits reads as the nearest end instead of failing (for
    // a field that brings any value into its range afterwards).
    bool saturate = false;
};

// As the standard conversion reads a cell: blanks before, nothing after.
// The tracker's cells and the octave of a note name.
inline constexpr IntRules kCellInteger{false, false};
// A value with blanks on either side: analysis files, text columns, settings
// files, labels and the converter's options.
inline constexpr IntRules kFieldInteger{true, false};
// What is typed into a range-limited field: a huge number still means "the end".
inline constexpr IntRules kTypedInteger{true, true};

// None when the text is no integer under the rules or does not fit 64 bits.
std::optional<long long> ReadInteger(std::string_view text, IntRules rules);
// The same narrowed to int: none outside int's range (saturating rules clamp to it).
std::optional<int> ReadInt(std::string_view text, IntRules rules);

// A cell's integer: ReadInt under kCellInteger.
inline std::optional<int> ParseInteger(std::string_view text) { return ReadInt(text, kCellInteger); }

// The message of a failed conversion: "'x' is not a valid integer value".
std::string NotAnIntegerMessage(std::string_view text);

// A count as messages show it, in groups of three: "4,194,304".
std::string Thousands(std::size_t n);

}  // namespace vocalith
