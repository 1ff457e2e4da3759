#pragma once

// Musical text for numbers of the FSeq world: note numbers to names, frame
// frequency values to note text with octave and back, note numbers to hertz.
//
// Frequency values have 512 units to the octave (a semitone is 128/3 units);
// the note grid puts semitone s at value 124 + s * 128/3, semitone 0 being an
// A of octave -20, so value 12924 is "A 5".

#include <cstdint>
#include <string>
#include <string_view>

namespace vocalith {

// Twelve two-character cells from A; natural notes carry a trailing blank.
inline constexpr std::string_view kNoteCells = "A A#B C C#D D#E F F#G G#";

// Note number (0-127) to name and octave without blank: 60 -> "C5", 61 -> "C#5".
std::string NoteName(int note);

// Frequency value to cell and octave: 12924 -> "A 5", 8192 -> "F#-5".
std::string FreqToNoteText(int value);
// The two-character cell of FreqToNoteText alone.
std::string FreqToNoteName(int value);
// The octave number of FreqToNoteText alone.
int FreqToOctave(int value);

// Note text back to a frequency value, case-insensitive. The first two
// characters pick the cell (no match counts as A, so a natural note needs its
// blank: "C 5"); characters 3 to 5 hold the octave. Throws vocalith::Error
// when the octave is not an integer.
std::uint16_t NoteTextToFreq(std::string_view text);

// 55 Hz at note 21, twelve equal steps to the octave: 69 -> 880.
double NoteToHz(int note);

}  // namespace vocalith
