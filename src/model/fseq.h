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
    {HeaderField::Delay,       "delay",       26, 1, 127, PerformanceAddress(PerformanceSetting::StartDelay)},
    {HeaderField::FrameFormat, "frameFormat", 27, 1, 3,   kNoPerformance},
    {HeaderField::EndPoint,    "endPoint",    30, 2, -1,  kNoPerformance},
}};

// The Tune that leaves the pitch as it is; each step is 1/1024 octave.
inline constexpr int kTuneCentre = 63;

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

inline bool FrameInside(const TFSeq& fseq, int frame)
{
    return frame >= 0 && frame < FSeqFrameCount(fseq);
}

// One curve of the sequence: a kind and, except for the pitch, an operator.
enum class CurveKind { VFreq, VLevel, UFreq, ULevel, Pitch };

struct Curve {
    CurveKind kind = CurveKind::Pitch;
    int op = 0;   // operator 0..7; unused for the pitch

    bool operator==(const Curve&) const = default;
};

constexpr Curve PitchCurve() { return {CurveKind::Pitch, 0}; }
constexpr Curve OpCurve(CurveKind kind, int op) { return {kind, op & 7}; }
constexpr bool IsLevel(Curve c) { return c.kind == CurveKind::VLevel || c.kind == CurveKind::ULevel; }

// Where one curve lives inside a frame: the high byte (the only byte of a
// level) and the low byte, -1 for a level. A 14-bit value is high * 128 + low.
// This is the one place that knows the frame layout; everything that reads
// or writes frame bytes goes through it.
struct CurveBytes {
    int high;
    int low;
};

constexpr CurveBytes BytesOf(Curve curve)
{
    const int op = curve.op & 7;
    switch (curve.kind) {
    case CurveKind::VFreq: return {kFrameVFreqHigh + op, kFrameVFreqLow + op};
    case CurveKind::VLevel: return {kFrameVLevel + op, -1};
    case CurveKind::UFreq: return {kFrameUFreqHigh + op, kFrameUFreqLow + op};
    case CurveKind::ULevel: return {kFrameULevel + op, -1};
    case CurveKind::Pitch: break;
    }
    return {kFramePitchHigh, kFramePitchLow};
}

// The stored value at those bytes of one frame image of kFrameSize bytes.
constexpr int RawValue(const std::uint8_t* frame, CurveBytes b)
{
    return b.low < 0 ? frame[b.high] : frame[b.high] * 128 + frame[b.low];
}

// The curve's value in one frame image of kFrameSize bytes.
constexpr int FrameValue(const std::uint8_t* frame, Curve curve) { return RawValue(frame, BytesOf(curve)); }

// Largest value the setters keep for the curve.
constexpr int CurveMax(Curve curve)
{
    if (IsLevel(curve))
        return kMaxLevel;
    return curve.kind == CurveKind::Pitch ? kMaxPitch : kMaxFreq;
}

namespace detail {
constexpr int Clamp(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }
}  // namespace detail

// Value of one frame (0 outside the FSeq). The frame is checked before any
// narrowing, so a large index never wraps onto a real frame.
inline int GetCurveValue(const TFSeq& fseq, Curve curve, int frame)
{
    return FrameInside(fseq, frame) ? FrameValue(FramePtr(fseq, frame), curve) : 0;
}

// Stores a value clamped to what the curve holds; a frame outside the FSeq
// is left alone.
inline void SetCurveValue(TFSeq& fseq, Curve curve, int frame, int value)
{
    value = detail::Clamp(value, CurveMax(curve));
    if (!FrameInside(fseq, frame))
        return;
    std::uint8_t* p = FramePtr(fseq, frame);
    const CurveBytes b = BytesOf(curve);
    if (b.low < 0) {
        p[b.high] = static_cast<std::uint8_t>(value);
    } else {
        p[b.high] = static_cast<std::uint8_t>(value / 128);
        p[b.low] = static_cast<std::uint8_t>(value % 128);
    }
}

inline int FSeqGetPitch(const TFSeq& fseq, std::uint16_t frame) { return GetCurveValue(fseq, PitchCurve(), frame); }
inline int FSeqGetVFreq(const TFSeq& fseq, std::uint16_t frame, std::uint8_t op) { return GetCurveValue(fseq, OpCurve(CurveKind::VFreq, op), frame); }
inline int FSeqGetUFreq(const TFSeq& fseq, std::uint16_t frame, std::uint8_t op) { return GetCurveValue(fseq, OpCurve(CurveKind::UFreq, op), frame); }
inline int FSeqGetVLevel(const TFSeq& fseq, std::uint16_t frame, std::uint8_t op) { return GetCurveValue(fseq, OpCurve(CurveKind::VLevel, op), frame); }
inline int FSeqGetULevel(const TFSeq& fseq, std::uint16_t frame, std::uint8_t op) { return GetCurveValue(fseq, OpCurve(CurveKind::ULevel, op), frame); }

inline void FSeqSetPitch(TFSeq& fseq, int frame, int value) { SetCurveValue(fseq, PitchCurve(), frame, value); }
inline void FSeqSetVFreq(TFSeq& fseq, int frame, int op, int value) { SetCurveValue(fseq, OpCurve(CurveKind::VFreq, op), frame, value); }
inline void FSeqSetUFreq(TFSeq& fseq, int frame, int op, int value) { SetCurveValue(fseq, OpCurve(CurveKind::UFreq, op), frame, value); }
inline void FSeqSetVLevel(TFSeq& fseq, int frame, int op, int value) { SetCurveValue(fseq, OpCurve(CurveKind::VLevel, op), frame, value); }
inline void FSeqSetULevel(TFSeq& fseq, int frame, int op, int value) { SetCurveValue(fseq, OpCurve(CurveKind::ULevel, op), frame, value); }

// Clears frames as Delete does: pitch 12412, frequencies 0, levels 127.
constexpr int kClearPitch = 12412;
constexpr int CurveClearValue(Curve curve)
{
    if (IsLevel(curve))
        return kMaxLevel;
    return curve.kind == CurveKind::Pitch ? kClearPitch : 0;
}
void FSeqClearFrames(TFSeq& fseq, int first, int last);

}  // namespace vocalith
