#pragma once

// Which road a file takes when opened and what a save writes, both by the
// file's extension, and the header step that ends every import.

#include "model/fseq.h"

#include <filesystem>
#include <span>
#include <string>

namespace vocalith {

enum class OpenKind { Sysex, Sound, Text, Formant, Module, Unknown };

// The extension is the text from the last "." of the file's name, compared
// in lower case, so "VOICE.WAV" is a sound and "mod.song" is nothing known.
std::string LowerExtension(const std::filesystem::path& file);
OpenKind OpenKindFor(const std::filesystem::path& file);
// What a save writes: the bulk dump (".syx", or ".fsq" for the same dump
// under another name), a Standard MIDI File (".mid") or the FSeq rendered as
// sound (".wav"). Anything else, a bare name too, is Unknown.
enum class SaveKind { Sysex, MidiFile, Wave, Unknown };
SaveKind SaveKindFor(const std::filesystem::path& file);

// The extensions (lower case, with the dot) that open as sounds.
std::span<const char* const> SoundExtensions();

// The FSeq's name as an import gives it: the first eight characters of the
// file's name without its extension.
std::string ImportName(const std::filesystem::path& file);

// Header step after an import: delay 0, end point and loop end on the last
// frame, name from the file.
void FSeqFinishImport(TFSeq& fseq, const std::filesystem::path& file);

}  // namespace vocalith
