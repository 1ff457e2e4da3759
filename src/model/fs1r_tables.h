#pragma once

// The synthesizer's names the program shows (the preset FSeqs, the speed
// read-out) and the part parameters of the current performance that it sets,
// each described once here. The note names live with the note routines
// (model/note_text.h), which the tracker's note columns read as well.

#include "model/fs1r_addresses.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vocalith {

// The 90 FSeqs of the preset bank, in bank order, without padding.
extern const std::array<std::string_view, 90> kPresetFSeqNames;
// A preset name as the list shows it: padded with blanks to 8 characters.
std::string PresetFSeqItem(std::size_t index);

// The speed read-out: "midi1/4" .. "midi4/1" for the clock ratios 0..4, the
// percentage for 100..5000 (tenths of a percent), nothing for other values.
constexpr int kFSeqSpeedRatios = 5;
constexpr int kFSeqSpeedPercentMin = 100;
std::string FSeqSpeedText(int value);

// ---- part parameters of the current performance ---------------------------

enum class PartControlKind { List, Gauge };

// One control of the "Part Parameters" panel. A list sends min plus its item
// index, a gauge its position; both to the address held in tag.
struct PartParameter {
    const char* name;    // the control's name
    const char* label;
    PartControlKind kind;
    std::span<const std::string_view> items;   // lists only
    int visibleItems;    // lists: items shown at once when opened
    int initial;         // item index or gauge position
    int min, max;        // gauges; lists: the value of the first item
    int largeStep;       // gauges only
    std::int32_t tag;    // 0xHHMMLL: the synthesizer's parameter address
    const char* readout; // gauges: the read-out beside it
    int shownOffset = 0; // gauges: the read-out shows the position plus this
};

// The nine controls in panel order, each sending to one performance setting
// (model/fs1r_addresses.h) whose item names and gauge range it shows; the
// preset list (cmbFSeq) holds the padded preset names.
std::span<const PartParameter> PartParameters();

}  // namespace vocalith
