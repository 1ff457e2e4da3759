#pragma once

// The FSeq written as a nine-track Standard MIDI File that a sequencer plays as
// a rough rendering: the fundamental pitch is one held note on channel 1 bent
// to follow the pitch (bend range 24 semitones, set at the start), and each
// voiced operator one held note on a channel of its own (2 to 9), the MIDI
// note nearest to its frequency on frame 0, whose expression follows its level.

#include "model/fseq.h"
#include "model/smf_writer.h"

#include <filesystem>

namespace vocalith {

// Track 0 carries the pitch note and its bends; track 1 + k the voiced operator k.
constexpr int kMidiExportTracks = 1 + kOperators;

// Adds one three-byte channel event to a track at an absolute tick.
void AddTrackEvent(MidiData& midi, int track, int tick, int status, int data1, int data2);

// Collects every event into `midi` (started afresh, division 180) and then
// writes the file, replacing an existing one. Throws Error
// "Cannot create file <name>..." when the file cannot be written; nothing is
// written then.
void ExportMidiFile(const TFSeq& fseq, const std::filesystem::path& file, MidiData& midi);

}  // namespace vocalith
