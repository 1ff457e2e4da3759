#pragma once

// Named analysis presets in PRESET.ini beside the program: one section per
// preset, named as the user typed it, in file order. Only the twelve preset
// keys are read and written; everything else of ImportSettings stays as the
// caller has it.

#include "import/import_settings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vocalith {

// The preset keys in the order a preset is written.
inline constexpr const char* kPresetKeys[] = {"MinFP", "MaxFP", "MaxFF", "PreAmp", "LPA", "LPF",
                                              "SplitFreq", "VV", "VU", "FrameCount", "VUVMethod",
                                              "KeepLength"};

// Values a preset key takes when it is missing or holds no integer. They
// differ from the dialog's initial values (LPF 30, MaxFP 550, MaxFF 5500,
// SplitFreq 3500, and no voicing method). KeepLength: 1 (on) when missing.
struct PresetDefaults {
    static constexpr int MinFP = 75, MaxFP = 550, MaxFF = 5500, PreAmp = 115, LPA = 50, LPF = 30,
                         SplitFreq = 3500, VV = 100, VU = 0, FrameCount = 3;
};

// The preset file: Globals().PresetFileName once the settings are loaded,
// else PRESET.ini in the program folder.
std::filesystem::path PresetFilePath();

// Preset names in file order; a missing or unreadable file has none.
std::vector<std::string> ReadPresetNames(const std::filesystem::path& file);

// Sets the preset fields of settings from the named section, each missing or
// non-integer key to its default, a VUVMethod other than "Yamaha" or "Oderic"
// to None. Returns false, settings untouched, when there is no such preset.
bool ReadPreset(const std::filesystem::path& file, const std::string& name, ImportSettings& settings);

// Writes the twelve keys of settings into the named section, replacing an
// existing preset's values, in one atomic save of the file (created when
// missing). Throws Error when the file cannot be written or the name cannot
// be stored (line breaks, square brackets, blank).
void WritePreset(const std::filesystem::path& file, const std::string& name, const ImportSettings& settings);

// Erases the named section; a missing one is no error.
void ErasePreset(const std::filesystem::path& file, const std::string& name);

// The VUVMethod text of a preset: "Yamaha", "Oderic", or empty for None.
const char* VuvMethodText(VuvMethod method);
VuvMethod VuvMethodFromText(const std::string& text);

}  // namespace vocalith
