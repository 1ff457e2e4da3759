#pragma once

// The FSeq written as a nine-track Standard MIDI File: each voiced operator is
// one held note whose expression follows its level, and the fundamental pitch
// becomes pitch bends.

#include "model/fseq.h"
#include "model/smf_writer.h"

#include <filesystem>

namespace vocalith {

// Track 0 carries the pitch bends; track 1 + k the voiced operator k.
constexpr int kMidiExportTracks = 1 + kOperators;

// Adds one three-byte channel event to a track at an absolute tick.
void AddTrackEvent(MidiData& midi, int track, int tick, int status, int data1, int data2);

// Collects every event into `midi` (started afresh, division 180) and then
// writes the file, replacing an existing one. Throws Error
// "Cannot create file <name>..." when the file cannot be written; nothing is
// written then.
void ExportMidiFile(const TFSeq& fseq, const std::filesystem::path& file, MidiData& midi);

}  // namespace vocalith
