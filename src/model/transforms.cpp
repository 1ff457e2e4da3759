#include "model/transforms.h"

#include "model/rounding.h"

#include <algorithm>
#include <vector>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vocalith {

namespace {

using FrameArea = std::array<std::uint8_t, kFrameAreaSize>;

// Voiced frequencies made fixed sit one octave above the cleared pitch.
constexpr int kFixedPitchBase = kClearPitch + 512;

void TakeCopy(const TFSeq& fseq, FrameArea& old)
{
    std::memcpy(old.data(), fseq.Dump.data() + kFramesPos, kFrameAreaSize);
}

// A source frame outside the frame area reads the nearest frame inside it,
// so no pass ever reads past the 512 frames.
const std::uint8_t* SourceFrame(const FrameArea& old, long long frame)
{
    frame = std::clamp<long long>(frame, 0, kMaxFrames - 1);
    return old.data() + kFrameSize * frame;
}

void CopyBytes(std::uint8_t* dst, const std::uint8_t* src, CurveBytes b)
{
    dst[b.high] = src[b.high];
    if (b.low >= 0)
        dst[b.low] = src[b.low];
}

std::uint8_t DataByte(long long v)
{
    return static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 127));
}

// The frames of first..last that lie inside the FSeq; empty when to < from.
struct FrameSpan {
    int from;
    int to;
    bool empty() const { return to < from; }
};

FrameSpan InsideFSeq(const TFSeq& fseq, long long first, long long last)
{
    const long long from = std::max<long long>(first, 0);
    const long long to = std::min<long long>(last, FSeqFrameCount(fseq) - 1);
    if (to < from)
        return {0, -1};
    return {static_cast<int>(from), static_cast<int>(to)};
}

// Rounds into the curve's range; clamping first keeps huge products from
// overflowing the integer conversion and gives what the setter would keep.
int RoundInto(long double x, int hi)
{
    return static_cast<int>(RoundHalfEven(std::clamp<long double>(x, 0, hi)));
}

}  // namespace

Curve CurveFromNumber(int n)
{
    static constexpr CurveKind kBlocks[] = {CurveKind::VFreq, CurveKind::VLevel, CurveKind::UFreq, CurveKind::ULevel};
    if (n == kPitchCurve)
        return {CurveKind::Pitch, 0};
    if (n < 0 || n > kPitchCurve)
        throw std::out_of_range("curve number " + std::to_string(n) + " is not 0..32");
    return {kBlocks[n / kOperators], n % kOperators};
}

int CurveNumber(Curve curve)
{
    const int op = curve.op & 7;
    switch (curve.kind) {
    case CurveKind::VFreq: return op;
    case CurveKind::VLevel: return 8 + op;
    case CurveKind::UFreq: return 16 + op;
    case CurveKind::ULevel: return 24 + op;
    case CurveKind::Pitch: break;
    }
    return kPitchCurve;
}

void MoveCurve(TFSeq& fseq, Curve curve, int dir, int step, int first, int last)
{
    if (last < first || dir < kDirLeft || dir > kDirDown)
        return;
    const FrameSpan span = InsideFSeq(fseq, first, last);
    if (span.empty())
        return;
    FrameArea old;
    TakeCopy(fseq, old);
    const CurveBytes b = BytesOf(curve);
    const long long f = first;
    const long long l = last;
    const long long s = step;

    for (int i = span.from; i <= span.to; ++i) {
        std::uint8_t* dst = FramePtr(fseq, i);
        const std::uint8_t* src = SourceFrame(old, i);
        switch (dir) {
        case kDirLeft: {
            // Frames near the end, whose source lies beyond the range, repeat
            // the frame that was step frames before the end.
            const long long j = i + s;
            CopyBytes(dst, SourceFrame(old, (f < j && j < l) ? j : l - s), b);
            break;
        }
        case kDirRight: {
            const long long j = i - s;
            CopyBytes(dst, SourceFrame(old, (f < j && j < l) ? j : f + s - 1), b);
            break;
        }
        case kDirUp:
            // Level bytes run opposite to loudness: louder is smaller.
            if (IsLevel(curve))
                dst[b.high] = DataByte(src[b.high] - s);
            else if (curve.kind == CurveKind::Pitch)
                FSeqSetPitch(fseq, i, static_cast<int>(std::clamp<long long>(RawValue(src, b) + 128 * s, 0, kMaxPitch)));
            else
                dst[b.high] = DataByte(src[b.high] + s);
            break;
        case kDirDown:
            dst[b.high] = DataByte(IsLevel(curve) ? src[b.high] + s : src[b.high] - s);
            break;
        }
    }
}

void ScaleCurve(TFSeq& fseq, Curve curve, int dir, int first, int last, long double factor)
{
    if (last < first || (dir != kDirUp && dir != kDirDown))
        return;
    if (!std::isfinite(factor) || (dir == kDirDown && factor == 0))
        return;
    const FrameSpan span = InsideFSeq(fseq, first, last);
    const int hi = CurveMax(curve);
    for (int i = span.from; i <= span.to; ++i) {
        const int v = GetCurveValue(fseq, curve, i);
        long double x;
        // Levels scale their distance from silence (127).
        if (IsLevel(curve)) {
            const long double d = kMaxLevel - v;
            x = kMaxLevel - (dir == kDirUp ? d * factor : d / factor);
        } else {
            x = dir == kDirUp ? v * factor : v / factor;
        }
        SetCurveValue(fseq, curve, i, RoundInto(x, hi));
    }
}

void SmoothCurve(TFSeq& fseq, Curve curve, std::uint16_t first, std::uint16_t last, int width)
{
    // The end frames keep their values.
    if (last < first + 2)
        return;
    const FrameSpan span = InsideFSeq(fseq, first + 1, last - 1);
    if (span.empty())
        return;
    width = std::clamp(width, 1, kMaxSmoothWidth);
    // Row 2w of Pascal's triangle; 4^16 times the largest value fits 64 bits.
    std::vector<long long> weight(static_cast<std::size_t>(2 * width + 1), 1);
    for (int k = 1; k <= 2 * width; ++k)
        weight[static_cast<std::size_t>(k)] = weight[static_cast<std::size_t>(k - 1)] * (2 * width - k + 1) / k;
    const long long total = 1LL << (2 * width);
    FrameArea old;
    TakeCopy(fseq, old);
    const CurveBytes b = BytesOf(curve);
    for (int i = span.from; i <= span.to; ++i) {
        long long sum = 0;
        for (int k = -width; k <= width; ++k) {
            const long long j = std::clamp<long long>(static_cast<long long>(i) + k, first, last);
            sum += weight[static_cast<std::size_t>(k + width)] * RawValue(SourceFrame(old, j), b);
        }
        SetCurveValue(fseq, curve, i, static_cast<int>(sum / total));
    }
}

void FillCurve(TFSeq& fseq, Curve curve, std::uint16_t first, std::uint16_t last, int value)
{
    const FrameSpan span = InsideFSeq(fseq, first, last);
    for (int i = span.from; i <= span.to; ++i)
        SetCurveValue(fseq, curve, i, value);
}

void ReverseCurve(TFSeq& fseq, Curve curve, std::uint16_t first, std::uint16_t last)
{
    const FrameSpan span = InsideFSeq(fseq, first, last);
    if (span.empty())
        return;
    FrameArea old;
    TakeCopy(fseq, old);
    const CurveBytes b = BytesOf(curve);
    const long long mirror = static_cast<long long>(first) + last;
    for (int i = span.from; i <= span.to; ++i)
        CopyBytes(FramePtr(fseq, i), SourceFrame(old, mirror - i), b);
}

namespace {

// The strongest (smallest) of all 16 level bytes over the frames.
int StrongestLevel(const TFSeq& fseq, FrameSpan span)
{
    int m = kMaxLevel;
    for (int i = span.from; i <= span.to; ++i) {
        for (int k = 0; k < kOperators; ++k) {
            m = std::min(m, FSeqGetVLevel(fseq, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(k)));
            m = std::min(m, FSeqGetULevel(fseq, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(k)));
        }
    }
    return m;
}

template <class Change>
void ChangeLevels(TFSeq& fseq, FrameSpan span, Change change)
{
    for (int i = span.from; i <= span.to; ++i) {
        const auto f = static_cast<std::uint16_t>(i);
        for (int k = 0; k < kOperators; ++k) {
            const auto op = static_cast<std::uint8_t>(k);
            FSeqSetVLevel(fseq, i, k, change(FSeqGetVLevel(fseq, f, op)));
            FSeqSetULevel(fseq, i, k, change(FSeqGetULevel(fseq, f, op)));
        }
    }
}

}  // namespace

void FSeqNormalise(TFSeq& fseq, std::uint16_t first, std::uint16_t last)
{
    const FrameSpan span = InsideFSeq(fseq, first, last);
    const int m = StrongestLevel(fseq, span);
    // Silence throughout: there is nothing to scale up.
    if (m == kMaxLevel)
        return;
    const long double range = kMaxLevel - m;
    ChangeLevels(fseq, span, [range](int level) {
        return RoundInto(kMaxLevel - (kMaxLevel - level) * static_cast<long double>(kMaxLevel) / range, kMaxLevel);
    });
}

void FSeqRaiseLevels(TFSeq& fseq, std::uint16_t first, std::uint16_t last)
{
    const FrameSpan span = InsideFSeq(fseq, first, last);
    const int m = StrongestLevel(fseq, span);
    if (m == kMaxLevel || m == 0)
        return;
    ChangeLevels(fseq, span, [m](int level) { return level == kMaxLevel ? level : level - m; });
}

void FSeqMakeFixed(TFSeq& fseq, std::uint16_t first, std::uint16_t last)
{
    const FrameSpan span = InsideFSeq(fseq, first, last);
    for (int i = span.from; i <= span.to; ++i) {
        const auto f = static_cast<std::uint16_t>(i);
        const int p = FSeqGetPitch(fseq, f);
        for (int k = 0; k < kOperators; ++k)
            FSeqSetVFreq(fseq, i, k, FSeqGetVFreq(fseq, f, static_cast<std::uint8_t>(k)) - p + kFixedPitchBase);
    }
}

}  // namespace vocalith
