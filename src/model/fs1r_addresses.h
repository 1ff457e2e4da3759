#pragma once

// Every synthesizer address the program writes to, described once: the
// address blocks, the performance settings with their ranges and what their
// values mean, the effect types "Effects Off" clears and the bytes of a part.
// Parameter changes (model/parameter_change.h), the bulk dumps the program
// builds (model/sysex.h, model/stored_dumps.h) and every panel and tool that
// sends read their addresses from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vocalith {

// ---- address blocks (the high address byte) ---------------------------------

constexpr std::uint8_t kPerformanceBlock = 0x10;   // the performance edit buffer
constexpr std::uint8_t kVoiceBlock = 0x40;         // the voice edit buffer of part 1
// Destinations of an FSeq bulk dump: the edit buffer (60 00 00), or internal
// FSeq memory n (61 00 n-1).
constexpr std::uint8_t kAddressEditBuffer = 0x60;
constexpr std::uint8_t kAddressInternal = 0x61;
// 0x70 0x00 nn: header byte nn of the FSeq in the edit buffer (the header
// field table's offsets double as these parameter numbers).
constexpr std::uint8_t kFSeqBlock = 0x70;

// Mid bytes inside the performance block.
constexpr std::uint8_t kPerformanceCommon = 0x00;   // 0x10 0x00 nn: performance common byte nn
constexpr std::uint8_t kPerformanceEffect = 0x01;   // 0x10 0x01 nn: effect byte nn

// ---- performance common (0x10 0x00 nn) ---------------------------------------

enum class PerformanceSetting {
    Volume, Pan, NoteShift,
    FSeqPart, FSeqBank, FSeqNumber, FSeqSpeed, StartStepOffset, LoopStart, LoopEnd, LoopMode, FSeqMode,
    VelToSpeed, PitchMode, KeyOnTrigger, StartDelay, VelToLevel,
    Ctrl1SourceSwitch, Ctrl1Destination, Ctrl1Depth,
};

// What list items the values 0, 1, ... stand for, as the Part Parameters
// panel shows them.
inline constexpr std::array<std::string_view, 5> kPartItems{"Off", "1", "2", "3", "4"};
inline constexpr std::array<std::string_view, 2> kBankItems{"Internal", "Preset"};
inline constexpr std::array<std::string_view, 2> kModeItems{"Scratch", "FSeq"};
inline constexpr std::array<std::string_view, 2> kTriggerItems{"First", "All"};
inline constexpr std::array<std::string_view, 2> kPitchItems{"FSeq", "Fixed"};

struct PerformanceSettingInfo {
    PerformanceSetting setting;
    std::uint8_t low;    // low address byte = byte number in performance common
    int width;           // bytes: 1, or 2 for a 14-bit value (high 7 bits first)
    int minValue;        // a list's first item stands for this value, the next for one more
    int maxValue;
    std::span<const std::string_view> items;   // the values' names, where a list names them
    int shownOffset = 0; // what the synthesizer shows is the value plus this
};

// The synthesizer plays an FSeq in the performance's FSeq mode 2 and scratches
// through it (the position follows a controller) in mode 1; 0 plays nothing.
constexpr int kFSeqModeScratch = 1;
constexpr int kFSeqModeFSeq = 2;
// Level velocity sensitivity is sent as 0..127 and means -64..+63.
constexpr int kVelToLevelCentre = 64;

inline constexpr std::array<PerformanceSettingInfo, 20> kPerformanceSettings{{
    {PerformanceSetting::Volume,            0x10, 1, 0, 127,   {}},
    {PerformanceSetting::Pan,               0x11, 1, 0, 127,   {}},             // 64 = centre
    {PerformanceSetting::NoteShift,         0x12, 1, 0, 48,    {}},             // 24 = no shift
    {PerformanceSetting::FSeqPart,          0x15, 1, 0, 4,     kPartItems},     // the part that plays the FSeq
    {PerformanceSetting::FSeqBank,          0x16, 1, 0, 1,     kBankItems},
    {PerformanceSetting::FSeqNumber,        0x17, 1, 0, 89,    {}},             // the FSeq in its bank (kPresetFSeqNames)
    // 0..4: the MIDI clock ratios 1/4 .. 4/1; 100..5000: tenths of a percent (FSeqSpeedText)
    {PerformanceSetting::FSeqSpeed,         0x18, 2, 0, 5000,  {}},
    // The step the FSeq starts from; the header has no such field, so the
    // panel sends 0 beside the header's Delay.
    {PerformanceSetting::StartStepOffset,   0x1A, 2, 0, 511,   {}},
    {PerformanceSetting::LoopStart,         0x1C, 2, 0, 511,   {}},             // frame numbers, as the header's
    {PerformanceSetting::LoopEnd,           0x1E, 2, 0, 511,   {}},
    {PerformanceSetting::LoopMode,          0x20, 1, 0, 1,     {}},             // as the header's LoopMode
    {PerformanceSetting::FSeqMode,          0x21, 1, kFSeqModeScratch, kFSeqModeFSeq, kModeItems},
    {PerformanceSetting::VelToSpeed,        0x22, 1, 0, 7,     {}},
    {PerformanceSetting::PitchMode,         0x23, 1, 0, 1,     kPitchItems},    // 0: the FSeq's own pitch
    {PerformanceSetting::KeyOnTrigger,      0x24, 1, 0, 1,     kTriggerItems},
    {PerformanceSetting::StartDelay,        0x26, 1, 0, 99,    {}},             // follows the header's Delay
    {PerformanceSetting::VelToLevel,        0x27, 1, 0, 127,   {}, -kVelToLevelCentre},
    // Controller 1 of the performance: which control sources drive it (one bit
    // each), what it moves and how far (64 = not at all). Scratch sets it to
    // move the FSeq position from the modulation wheel.
    {PerformanceSetting::Ctrl1SourceSwitch, 0x30, 2, 0, 16383, {}},
    {PerformanceSetting::Ctrl1Destination,  0x40, 1, 0, 127,   {}},
    {PerformanceSetting::Ctrl1Depth,        0x48, 1, 0, 127,   {}},
}};

constexpr bool PerformanceTableInEnumOrder()
{
    for (std::size_t i = 0; i < kPerformanceSettings.size(); ++i)
        if (static_cast<std::size_t>(kPerformanceSettings[i].setting) != i)
            return false;
    return true;
}
static_assert(PerformanceTableInEnumOrder(), "SettingInfo indexes the table by the enum");

constexpr const PerformanceSettingInfo& SettingInfo(PerformanceSetting s)
{
    return kPerformanceSettings[static_cast<std::size_t>(s)];
}

// The low address byte (= performance common byte number) of a setting.
constexpr std::uint8_t PerformanceAddress(PerformanceSetting s) { return SettingInfo(s).low; }

// A control's Tag for a setting: the whole address 0x10 0x00 nn as one number.
constexpr std::int32_t PerformanceTag(PerformanceSetting s)
{
    return (std::int32_t{kPerformanceBlock} << 16) | (std::int32_t{kPerformanceCommon} << 8) | PerformanceAddress(s);
}

// ---- effects (0x10 0x01 nn) --------------------------------------------------

// The reverb, variation and insertion type bytes, in the order "Effects Off"
// sets them; type 0 is "No Effect" (reverb, variation) or "Thru" (insertion).
inline constexpr std::array<std::uint8_t, 3> kEffectTypeAddresses{0x2F, 0x28, 0x2B};

// ---- the performance as one bulk dump (10 00 00) -----------------------------

// Common 80 bytes, effects 112, then four parts of 52.
constexpr std::size_t kPerformanceCommonSize = 80;
constexpr std::size_t kPerformanceEffectSize = 112;
constexpr std::size_t kPerformancePartSize = 52;

// Bytes of one part, from the start of the part.
namespace part {
constexpr std::size_t kNoteReserve = 0x00;
constexpr std::size_t kBank = 0x01;               // 1 = internal
constexpr std::size_t kReceiveChannelMax = 0x03;
constexpr std::size_t kReceiveChannel = 0x04;     // 0..15 = channel 1..16, 0x7F = off
constexpr std::size_t kPolyMode = 0x05;           // 1 = poly
constexpr std::size_t kNoteShift = 0x08;          // 24 = no shift
constexpr std::size_t kOffsetsFirst = 0x09;       // detune .. balance, 64 = no change
constexpr std::size_t kVolume = 0x0B;
constexpr std::size_t kVelocityDepth = 0x0C;
constexpr std::size_t kVelocityOffset = 0x0D;
constexpr std::size_t kPan = 0x0E;
constexpr std::size_t kNoteLimitHigh = 0x10;
constexpr std::size_t kDryLevel = 0x11;
constexpr std::size_t kOffsetsFrom = 0x15;        // LFO, filter, EG, formant, FM, pitch EG offsets
constexpr std::size_t kOffsetsTo = 0x23;          // inclusive; 64 = no change
constexpr std::size_t kBendHigh = 0x26;
constexpr std::size_t kBendLow = 0x27;
constexpr std::size_t kVelocityLimitLow = 0x2A;
constexpr std::size_t kVelocityLimitHigh = 0x2B;
constexpr std::size_t kSustainSwitch = 0x2D;
}  // namespace part

}  // namespace vocalith
