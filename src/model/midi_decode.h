#pragma once

// MIDI messages told in words for the monitor: channel messages with their
// channel and values, the synthesizer's parameter changes with the
// parameter's name and value, its bulk dumps with type, address and size.

#include <cstdint>
#include <span>
#include <string>

namespace vocalith {

// One message as it travels (a whole system-exclusive message, or its first
// piece when it comes in pieces): "Note On  ch 1  A4 (69)  vel 105",
// "Parameter change  FSeq play mode = 2 (FSeq)", "Bulk dump  FSeq "Name"
// 512 frames to edit buffer (60 00 00), 25,643 bytes".
std::string DescribeMidi(std::span<const std::uint8_t> bytes);

// The name of a synthesizer parameter at this address ("FSeq play mode",
// "FSeq header: loop start"), and its value as the synthesizer reads it.
std::string SynthParameterName(std::uint8_t high, std::uint8_t mid, std::uint8_t low);
std::string SynthParameterValue(std::uint8_t high, std::uint8_t mid, std::uint8_t low, int value);

}  // namespace vocalith
