#pragma once

// A melody for the FSeq to sing: notes and rests one after another, each with
// its length in seconds, from a line of note text or from a Standard MIDI
// File, and the FSeq's pitch curve set to it.

#include "model/fseq.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vocalith {

struct MelodyNote {
    std::optional<int> note;   // the program's note number (57 = A4 = 440 Hz); none for a rest
    double seconds = 0;
};
using Melody = std::vector<MelodyNote>;

double MelodySeconds(const Melody& melody);

// Note text: tokens NOTE:SECONDS apart by blanks, a note being a letter A to
// G, an optional # or b and an octave from -1 to 9 (C4 is middle C, A4 440 Hz),
// or R for a rest: "C4:0.5 Eb4:0.25 R:0.25 G#4:1". Throws Error naming the
// first token that is wrong, or saying that no note is given.
Melody ParseMelody(std::string_view text);

// The melody of a Standard MIDI File (format 0 or 1): the first track that
// holds notes, on every channel, with the file's tempo map. It begins at the
// first note (silence before it is left out) and ends when the last note
// ends. Overlapping notes sound one at a time: the latest started of those
// held; a stretch where none is held is a rest. Throws Error naming the file
// and what is wrong with it.
Melody ReadMelodyFile(const std::filesystem::path& file);

// Sets the pitch of every frame to the note sounding at that frame's middle,
// the melody spread evenly over the frames; a rest holds the note before it
// (the first note, before any). The values follow the synthesizer's law, so
// each frame plays its note's pitch. A melody without notes changes nothing.
void FSeqSetMelodyPitch(TFSeq& fseq, const Melody& melody);

}  // namespace vocalith
