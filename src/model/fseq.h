#pragma once

// The FSeq document: one Formant Sequence kept exactly as the FS1R's bulk-dump
// message lays it out, with constant-time accessors on the flat image.

#include "model/fs1r_addresses.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vocalith {

constexpr int kMessageHeaderSize = 9;   // F0 43 dev 5E count(2) address(3)
constexpr int kFSeqHeaderSize = 32;
constexpr int kFrameSize = 50;
constexpr int kMaxFrames = 512;
constexpr int kHeaderPos = kMessageHeaderSize;                       // 9
constexpr int kFramesPos = kHeaderPos + kFSeqHeaderSize;             // 41
constexpr int kFrameAreaSize = kFrameSize * kMaxFrames;              // 25600
constexpr int kChecksumSlotPos = kFramesPos + kFrameAreaSize;        // 25641
constexpr int kDumpImageSize = kChecksumSlotPos + 1;                 // 25642

// Positions inside the message header.
constexpr int kPosDevice = 2;
constexpr int kPosByteCountHigh = 4;
constexpr int kPosAddressHigh = 6;
constexpr int kPosAddressMid = 7;
constexpr int kPosAddressLow = 8;

constexpr int kMaxPitch = 16383;
constexpr int kMaxFreq = 16128;   // 0x3F00
constexpr int kMaxLevel = 127;
constexpr int kOperators = 8;

// Frame bytes: pitch high/low, then arrays of eight operator values.
constexpr int kFramePitchHigh = 0;
constexpr int kFramePitchLow = 1;
constexpr int kFrameVFreqHigh = 2;
constexpr int kFrameVFreqLow = 10;
constexpr int kFrameVLevel = 18;
constexpr int kFrameUFreqHigh = 26;
constexpr int kFrameUFreqLow = 34;
constexpr int kFrameULevel = 42;

struct TFSeq {
    std::string FileName;
    std::array<std::uint8_t, kDumpImageSize> Dump{};

    bool operator==(const TFSeq&) const = default;
};

// ---- header fields -------------------------------------------------------

enum class HeaderField {
    Name, LoopStart, LoopEnd, LoopMode, SpeedAdjust, VelToSpeed, PitchMode,
    NoteAssign, Tune, Delay, FrameFormat, EndPoint,
};

// One row per header field. The header byte number doubles as the field's
// parameter number in the synthesizer's FSeq parameter-change address space.
struct HeaderFieldInfo {
    HeaderField field;
    const char* key;        // the name --info and the settings use
    int offset;             // header byte number (= parameter number)
    int width;              // bytes: 1, or 2 for a 14-bit value; 8 for the name
    int maxValue;           // largest storable value (-1: frame count - 1)
    int performance;        // low address byte of the matching performance setting, kNoPerformance if none
};

constexpr int kNoPerformance = -1;

inline constexpr std::array<HeaderFieldInfo, 12> kHeaderFields{{
    {HeaderField::Name,        "name",        0,  8, 127, kNoPerformance},
    {HeaderField::LoopStart,   "loopStart",   16, 2, -1,  PerformanceAddress(PerformanceSetting::LoopStart)},
    {HeaderField::LoopEnd,     "loopEnd",     18, 2, -1,  PerformanceAddress(PerformanceSetting::LoopEnd)},
    {HeaderField::LoopMode,    "loopMode",    20, 1, 1,   PerformanceAddress(PerformanceSetting::LoopMode)},
    {HeaderField::SpeedAdjust, "speedAdjust", 21, 1, 127, kNoPerformance},
    {HeaderField::VelToSpeed,  "velToSpeed",  22, 1, 7,   PerformanceAddress(PerformanceSetting::VelToSpeed)},
    {HeaderField::PitchMode,   "pitchMode",   23, 1, 1,   PerformanceAddress(PerformanceSetting::PitchMode)},
    {HeaderField::NoteAssign,  "noteAssign",  24, 1, 127, kNoPerformance},
    {HeaderField::Tune,        "tune",        25, 1, 126, kNoPerformance},
    {HeaderField::Delay,       "delay",       26, 1, 127, PerformanceAddress(PerformanceSetting::Delay)},
    {HeaderField::FrameFormat, "frameFormat", 27, 1, 3,   kNoPerformance},
    {HeaderField::EndPoint,    "endPoint",    30, 2, -1,  kNoPerformance},
}};

constexpr bool FieldTableInEnumOrder()
{
    for (std::size_t i = 0; i < kHeaderFields.size(); ++i)
        if (static_cast<std::size_t>(kHeaderFields[i].field) != i)
            return false;
    return true;
}
static_assert(FieldTableInEnumOrder(), "FieldInfo indexes the table by the enum");

constexpr const HeaderFieldInfo& FieldInfo(HeaderField f)
{
    return kHeaderFields[static_cast<std::size_t>(f)];
}

// Where the frame-format byte (0..3 for 128..512 frames) sits in the message.
constexpr int kFrameFormatPos = kHeaderPos + FieldInfo(HeaderField::FrameFormat).offset;

// Raw numeric value of a header field as stored (14-bit fields joined).
int FSeqGetHeader(const TFSeq& fseq, HeaderField field);
// Stores a numeric header field, clamped to what the field can hold
// (0..maxValue; 14-bit fields to 0..16383). Not for Name.
void FSeqSetHeader(TFSeq& fseq, HeaderField field, int value);

// The name as stored, all eight characters.
std::string FSeqGetName(const TFSeq& fseq);
// The name as shown: trailing blanks removed, a zero byte ends it.
std::string FSeqDisplayName(const TFSeq& fseq);
// Pads with blanks / cuts to eight characters. A character of code 128 or
// more cannot travel in a data byte and is stored as '?'.
void FSeqSetName(TFSeq& fseq, std::string_view text);

// ---- frames --------------------------------------------------------------

inline int FSeqFrameCount(const TFSeq& fseq)
{
    return 128 * (fseq.Dump[kFrameFormatPos] + 1);
}

inline std::uint8_t* FramePtr(TFSeq& fseq, int frame)
{
    return fseq.Dump.data() + kFramesPos + kFrameSize * frame;
}
inline const std::uint8_t* FramePtr(const TFSeq& fseq, int frame)
{
    return fseq.Dump.data() + kFramesPos + kFrameSize * frame;
}

inline bool FrameInside(const TFSeq& fseq, std::uint16_t frame)
{
    return frame < FSeqFrameCount(fseq);
}

inline int FSeqGetPitch(const TFSeq& fseq, std::uint16_t frame)
{
    if (!FrameInside(fseq, frame))
        return 0;
    const std::uint8_t* p = FramePtr(fseq, frame);
    return p[kFramePitchHigh] * 128 + p[kFramePitchLow];
}

inline int FSeqGetVFreq(const TFSeq& fseq, std::uint16_t frame, std::uint8_t op)
{
    if (!FrameInside(fseq, frame))
        return 0;
    const std::uint8_t* p = FramePtr(fseq, frame);
    op &= 7;
    return p[kFrameVFreqHigh + op] * 128 + p[kFrameVFreqLow + op];
}

inline int FSeqGetUFreq(const TFSeq& fseq, std::uint16_t frame, std::uint8_t op)
{
    if (!FrameInside(fseq, frame))
        return 0;
    const std::uint8_t* p = FramePtr(fseq, frame);
    op &= 7;
    return p[kFrameUFreqHigh + op] * 128 + p[kFrameUFreqLow + op];
}

inline int FSeqGetVLevel(const TFSeq& fseq, std::uint16_t frame, std::uint8_t op)
{
    return FrameInside(fseq, frame) ? FramePtr(fseq, frame)[kFrameVLevel + (op & 7)] : 0;
}

inline int FSeqGetULevel(const TFSeq& fseq, std::uint16_t frame, std::uint8_t op)
{
    return FrameInside(fseq, frame) ? FramePtr(fseq, frame)[kFrameULevel + (op & 7)] : 0;
}

namespace detail {
inline int Clamp(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }
inline bool Writable(const TFSeq& fseq, int frame) { return frame >= 0 && frame < FSeqFrameCount(fseq); }
}  // namespace detail

inline void FSeqSetPitch(TFSeq& fseq, int frame, int value)
{
    value = detail::Clamp(value, kMaxPitch);
    if (!detail::Writable(fseq, frame))
        return;
    std::uint8_t* p = FramePtr(fseq, frame);
    p[kFramePitchHigh] = static_cast<std::uint8_t>(value / 128);
    p[kFramePitchLow] = static_cast<std::uint8_t>(value % 128);
}

inline void FSeqSetVFreq(TFSeq& fseq, int frame, int op, int value)
{
    value = detail::Clamp(value, kMaxFreq);
    if (!detail::Writable(fseq, frame))
        return;
    std::uint8_t* p = FramePtr(fseq, frame);
    op &= 7;
    p[kFrameVFreqHigh + op] = static_cast<std::uint8_t>(value / 128);
    p[kFrameVFreqLow + op] = static_cast<std::uint8_t>(value % 128);
}

inline void FSeqSetUFreq(TFSeq& fseq, int frame, int op, int value)
{
    value = detail::Clamp(value, kMaxFreq);
    if (!detail::Writable(fseq, frame))
        return;
    std::uint8_t* p = FramePtr(fseq, frame);
    op &= 7;
    p[kFrameUFreqHigh + op] = static_cast<std::uint8_t>(value / 128);
    p[kFrameUFreqLow + op] = static_cast<std::uint8_t>(value % 128);
}

inline void FSeqSetVLevel(TFSeq& fseq, int frame, int op, int value)
{
    value = detail::Clamp(value, kMaxLevel);
    if (detail::Writable(fseq, frame))
        FramePtr(fseq, frame)[kFrameVLevel + (op & 7)] = static_cast<std::uint8_t>(value);
}

inline void FSeqSetULevel(TFSeq& fseq, int frame, int op, int value)
{
    value = detail::Clamp(value, kMaxLevel);
    if (detail::Writable(fseq, frame))
        FramePtr(fseq, frame)[kFrameULevel + (op & 7)] = static_cast<std::uint8_t>(value);
}

// Clears frames as Delete does: pitch 12412, frequencies 0, levels 127.
constexpr int kClearPitch = 12412;
void FSeqClearFrames(TFSeq& fseq, int first, int last);

}  // namespace vocalith
