#pragma once

// The synthesizer's name tables and the part parameters of the current
// performance that the program sets, each described once here.

#include "model/note_text.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vocalith {

// Twelve two-character note cells from A (the note-name routines read it).
inline constexpr std::string_view kFS1RNoteNames = kNoteCells;

inline constexpr std::array<std::string_view, 5> kFSeqPartNames{"off", "1", "2", "3", "4"};
inline constexpr std::array<std::string_view, 2> kFSeqBankNames{"internal", "preset"};
inline constexpr std::array<std::string_view, 2> kFSeqModeNames{"scratch", "fseq"};
inline constexpr std::array<std::string_view, 2> kKeyOnTriggerNames{"first", "all"};

// Controller number and name, as the synthesizer lists its control sources.
extern const std::array<std::string_view, 24> kControllerNames;

extern const std::array<std::string_view, 17> kReverbTypes;
extern const std::array<std::string_view, 28> kVariationTypes;
extern const std::array<std::string_view, 40> kInsertionTypes;
// One sentence per type, in the order of the type tables.
extern const std::array<std::string_view, 17> kReverbDescriptions;
extern const std::array<std::string_view, 28> kVariationDescriptions;
extern const std::array<std::string_view, 40> kInsertionDescriptions;

// The 90 FSeqs of the preset bank, in bank order, without padding.
extern const std::array<std::string_view, 90> kPresetFSeqNames;
// A preset name as the list shows it: padded with blanks to 8 characters.
std::string PresetFSeqItem(std::size_t index);

// The speed read-out: "midi1/4" .. "midi4/1" for the clock ratios 0..4, the
// percentage for 100..5000 (tenths of a percent), nothing for other values.
std::string FSeqSpeedText(int value);

// ---- part parameters of the current performance ---------------------------

enum class PartControlKind { List, Gauge };

// One control of the "Part Parameters" panel. A list sends its item index, a
// gauge its position; both to the address held in tag.
struct PartParameter {
    const char* name;    // the control's name
    const char* label;
    PartControlKind kind;
    std::span<const std::string_view> items;   // lists only
    int visibleItems;    // lists: items shown at once when opened
    int initial;         // item index or gauge position
    int min, max;        // gauges only
    int largeStep;       // gauges only
    std::int32_t tag;    // 0xHHMMLL: the synthesizer's parameter address
    const char* readout; // gauges: the read-out beside it
};

// Address 0x10 0x00 nn: the performance's FSeq settings.
constexpr std::int32_t PerformanceTag(std::uint8_t parameter) { return 0x100000 | parameter; }

inline constexpr std::array<std::string_view, 5> kPartItems{"Off", "1", "2", "3", "4"};
inline constexpr std::array<std::string_view, 2> kBankItems{"Internal", "Preset"};
inline constexpr std::array<std::string_view, 2> kModeItems{"Scratch", "FSeq"};
inline constexpr std::array<std::string_view, 2> kTriggerItems{"First", "All"};
inline constexpr std::array<std::string_view, 2> kPitchItems{"FSeq", "Fixed"};

// The nine controls in panel order; the preset list (cmbFSeq) holds the
// padded preset names.
std::span<const PartParameter> PartParameters();

}  // namespace vocalith
