#pragma once

// Curve transforms: slide, scale, smooth, fill and reverse one curve over an
// inclusive frame range, plus the level normalisation and the fixed-pitch
// conversion of the voiced frequencies. Each algorithm exists once, over a
// curve descriptor; the FSeq... routines are entry points for one curve kind.
//
// Values stored "through the setter" are clamped and dropped outside the
// FSeq. Slides and reversals copy bytes as they are (no value clamp), but
// they too write only frames inside the FSeq. Every source frame is read
// from a copy of the 512-frame area taken before the pass; a source frame
// outside 0..511 reads the nearest frame inside it.

#include "model/fseq.h"

#include <cstdint>

namespace vocalith {

// Curve numbers as the curve list shows them: 0-7 voiced frequency of
// operators 1-8, 8-15 voiced level, 16-23 unvoiced frequency, 24-31 unvoiced
// level, 32 the pitch. Throws std::out_of_range outside 0..32.
Curve CurveFromNumber(int n);
int CurveNumber(Curve curve);
constexpr int kCurveCount = 33;
constexpr int kPitchCurve = 32;

// The order the commands visit and the renderer draws the curves: the pitch,
// then each kind by operator.
constexpr int kCurveOrder[kCurveCount] = {
    32, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// The frame layout (Curve, BytesOf, RawValue, FrameValue), the value ranges
// and the per-frame getters and setters live with the record in model/fseq.h.

// Direction codes, also the Tags of the arrow buttons.
constexpr int kDirLeft = 0;
constexpr int kDirRight = 1;
constexpr int kDirUp = 2;
constexpr int kDirDown = 3;

void MoveCurve(TFSeq& fseq, Curve curve, int dir, int step, int first, int last);
// dir 2 multiplies by factor, dir 3 divides; a zero or non-finite factor
// and any other code change nothing.
void ScaleCurve(TFSeq& fseq, Curve curve, int dir, int first, int last, long double factor);
// Smooths the frames strictly between first and last (the ends keep their
// values) with the binomial kernel of `width` passes of [1 2 1]/4 taken at
// once: width frames either side, weights C(2w, k) / 4^w, sum truncated as a
// single [1 2 1]/4 pass truncates. Neighbours beyond the ends count as the
// end frames. Width 1 is one plain pass; it is kept within 1..kMaxSmoothWidth.
inline constexpr int kMaxSmoothWidth = 16;
void SmoothCurve(TFSeq& fseq, Curve curve, std::uint16_t first, std::uint16_t last, int width = 1);
void FillCurve(TFSeq& fseq, Curve curve, std::uint16_t first, std::uint16_t last, int value);
void ReverseCurve(TFSeq& fseq, Curve curve, std::uint16_t first, std::uint16_t last);

// Rescales all 16 level curves so the strongest level in the range becomes 0.
// A range that is silent throughout (all 127) is left as it is.
void FSeqNormalise(TFSeq& fseq, std::uint16_t first, std::uint16_t last);
// A gain on all 16 level curves: every level moves up by the same number of
// steps, so the strongest in the range becomes 0 and the differences between
// levels (decibels on the synthesizer) stay as they were. Silent levels (127)
// stay silent.
void FSeqRaiseLevels(TFSeq& fseq, std::uint16_t first, std::uint16_t last);
// Makes the voiced frequencies independent of the frame pitch.
void FSeqMakeFixed(TFSeq& fseq, std::uint16_t first, std::uint16_t last);

// ---- entry points per curve kind ------------------------------------------

inline void FSeqMovePitch(TFSeq& f, int dir, int step, int first, int last) { MoveCurve(f, PitchCurve(), dir, step, first, last); }
inline void FSeqMoveVFreq(TFSeq& f, int dir, int step, int op, int first, int last) { MoveCurve(f, OpCurve(CurveKind::VFreq, op), dir, step, first, last); }
inline void FSeqMoveVLevel(TFSeq& f, int dir, int step, int op, int first, int last) { MoveCurve(f, OpCurve(CurveKind::VLevel, op), dir, step, first, last); }
inline void FSeqMoveUFreq(TFSeq& f, int dir, int step, int op, int first, int last) { MoveCurve(f, OpCurve(CurveKind::UFreq, op), dir, step, first, last); }
inline void FSeqMoveULevel(TFSeq& f, int dir, int step, int op, int first, int last) { MoveCurve(f, OpCurve(CurveKind::ULevel, op), dir, step, first, last); }

inline void FSeqScalePitch(TFSeq& f, int dir, int first, int last, long double factor) { ScaleCurve(f, PitchCurve(), dir, first, last, factor); }
inline void FSeqScaleVFreq(TFSeq& f, int dir, int op, int first, int last, long double factor) { ScaleCurve(f, OpCurve(CurveKind::VFreq, op), dir, first, last, factor); }
inline void FSeqScaleVLevel(TFSeq& f, int dir, int op, int first, int last, long double factor) { ScaleCurve(f, OpCurve(CurveKind::VLevel, op), dir, first, last, factor); }
inline void FSeqScaleUFreq(TFSeq& f, int dir, int op, int first, int last, long double factor) { ScaleCurve(f, OpCurve(CurveKind::UFreq, op), dir, first, last, factor); }
inline void FSeqScaleULevel(TFSeq& f, int dir, int op, int first, int last, long double factor) { ScaleCurve(f, OpCurve(CurveKind::ULevel, op), dir, first, last, factor); }

inline void FSeqSmoothPitch(TFSeq& f, std::uint16_t first, std::uint16_t last, int width = 1) { SmoothCurve(f, PitchCurve(), first, last, width); }
inline void FSeqSmoothVFreq(TFSeq& f, int op, std::uint16_t first, std::uint16_t last, int width = 1) { SmoothCurve(f, OpCurve(CurveKind::VFreq, op), first, last, width); }
inline void FSeqSmoothVLevel(TFSeq& f, int op, std::uint16_t first, std::uint16_t last, int width = 1) { SmoothCurve(f, OpCurve(CurveKind::VLevel, op), first, last, width); }
inline void FSeqSmoothUFreq(TFSeq& f, int op, std::uint16_t first, std::uint16_t last, int width = 1) { SmoothCurve(f, OpCurve(CurveKind::UFreq, op), first, last, width); }
inline void FSeqSmoothULevel(TFSeq& f, int op, std::uint16_t first, std::uint16_t last, int width = 1) { SmoothCurve(f, OpCurve(CurveKind::ULevel, op), first, last, width); }

inline void FSeqFillPitch(TFSeq& f, std::uint16_t first, std::uint16_t last, std::uint16_t value) { FillCurve(f, PitchCurve(), first, last, value); }
inline void FSeqFillVFreq(TFSeq& f, int op, std::uint16_t first, std::uint16_t last, std::uint16_t value) { FillCurve(f, OpCurve(CurveKind::VFreq, op), first, last, value); }
inline void FSeqFillVLevel(TFSeq& f, int op, std::uint16_t first, std::uint16_t last, std::uint8_t value) { FillCurve(f, OpCurve(CurveKind::VLevel, op), first, last, value); }
inline void FSeqFillUFreq(TFSeq& f, int op, std::uint16_t first, std::uint16_t last, std::uint16_t value) { FillCurve(f, OpCurve(CurveKind::UFreq, op), first, last, value); }
inline void FSeqFillULevel(TFSeq& f, int op, std::uint16_t first, std::uint16_t last, std::uint8_t value) { FillCurve(f, OpCurve(CurveKind::ULevel, op), first, last, value); }

inline void FSeqReversePitch(TFSeq& f, std::uint16_t first, std::uint16_t last) { ReverseCurve(f, PitchCurve(), first, last); }
inline void FSeqReverseVFreq(TFSeq& f, int op, std::uint16_t first, std::uint16_t last) { ReverseCurve(f, OpCurve(CurveKind::VFreq, op), first, last); }
inline void FSeqReverseVLevel(TFSeq& f, int op, std::uint16_t first, std::uint16_t last) { ReverseCurve(f, OpCurve(CurveKind::VLevel, op), first, last); }
inline void FSeqReverseUFreq(TFSeq& f, int op, std::uint16_t first, std::uint16_t last) { ReverseCurve(f, OpCurve(CurveKind::UFreq, op), first, last); }
inline void FSeqReverseULevel(TFSeq& f, int op, std::uint16_t first, std::uint16_t last) { ReverseCurve(f, OpCurve(CurveKind::ULevel, op), first, last); }

}  // namespace vocalith
