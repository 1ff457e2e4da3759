#pragma once

// Importers that turn a file straight into frames, without the analysis
// program: fixed-column text dumps (".txt", ".sy") and the first pattern of an
// Amiga tracker module (".mod"). Neither clears the frames first nor changes the
// frame count. Both build the result on a scratch copy and commit it only when
// the whole file read; a bad file throws vocalith::Error naming it.

#include "model/fseq.h"

#include <cstdint>
#include <filesystem>

namespace vocalith {

// A text dump is a heading and then one 62-byte record (60 columns plus CR LF)
// per frame.
constexpr int kTextRecordSize = 62;

// The module header and the pattern data that are read from a module.
constexpr int kModuleHeaderSize = 1084;
constexpr int kModuleBlockSize = 5180;

// Pitch, and the voiced and unvoiced frequencies and levels of operators 1 to 4,
// frame by frame from frame 0, from the records after the heading.
void FSeqImportText(TFSeq& fseq, const std::filesystem::path& file);

// The first pattern's 64 rows fill frames 0 to 255, four frames per row:
// channel c drives operator c's voiced frequency and level, and the pitch
// follows the last channel.
void FSeqImportModule(TFSeq& fseq, const std::filesystem::path& file);

// Note number to the frequency value that plays it (note 57 is A4, 440 Hz;
// 128/3 values per semitone): note 60 = 13558.
std::uint16_t ModNoteToFreqValue(int note);

}  // namespace vocalith
