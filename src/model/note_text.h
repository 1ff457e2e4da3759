#pragma once

// Musical text for numbers of the FSeq world: note numbers to names, frame
// frequency values to note text with octave and back, note numbers to hertz.
//
// One naming everywhere: MIDI note 60 is C4 (261.6 Hz), A4 is 440 Hz, octaves
// begin at C. MIDI note numbers (Note Assign, the keyboards) name their note
// with NoteName. The program's own note numbers for frequency values count
// from C0 (A4 = 440 Hz at note 57, so program note n is MIDI note n + 12).
// Frequency values map onto those notes by the law the synthesizer plays
// them with (SynthValueToHz): 512 values to the octave, 440 Hz at 13430.5,
// so a note text names the pitch that is heard.

#include <cstdint>
#include <string>
#include <string_view>

namespace vocalith {

// Twelve two-character cells from A; natural notes carry a trailing blank.
inline constexpr std::string_view kNoteCells = "A A#B C C#D D#E F F#G G#";

// MIDI note number (0-127) to name and octave without blank: 60 -> "C4",
// 61 -> "C#4", 69 -> "A4", 0 -> "C-1".
std::string NoteName(int note);
// The program note number of a MIDI note number: 60 (C4) -> 48.
inline constexpr int kMidiNoteOffset = 12;

// The note nearest to the pitch a frequency value plays, and the value
// (rounded, within 0..65535) that plays a note: 13430 and 13431 -> 57 (A4),
// 57 -> 13430.
long long FreqToNote(int value);
std::uint16_t NoteToFreqValue(long long note);

// Frequency value to cell and octave of the nearest note: 13430 -> "A 4",
// 12924 -> "A 3" (221.6 Hz).
std::string FreqToNoteText(int value);
// The two-character cell of FreqToNoteText alone.
std::string FreqToNoteName(int value);
// The octave number of FreqToNoteText alone.
int FreqToOctave(int value);

// Note text back to the frequency value that plays that note, case-insensitive.
// The first two characters pick the cell (no match counts as A, so a natural
// note needs its blank: "C 5"); characters 3 to 5 hold the octave. Throws
// vocalith::Error when the octave is not an integer.
std::uint16_t NoteTextToFreq(std::string_view text);

// Program note numbers to hertz: 55 Hz at note 21, twelve equal steps to
// the octave: 57 -> 440, 69 -> 880.
double NoteToHz(int note);

}  // namespace vocalith
