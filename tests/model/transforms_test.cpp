#include "model/transforms.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace vocalith;

namespace {

// A 512-frame FSeq whose every frame byte differs from its neighbours, so a
// stray write anywhere shows.
TFSeq BusyFSeq(int format = 3)
{
    TFSeq f = test::TemplateFSeq();
    for (int i = 0; i < kFrameAreaSize; ++i)
        f.Dump[kFramesPos + i] = static_cast<std::uint8_t>((i * 37 + 11) % 128);
    FSeqSetHeader(f, HeaderField::FrameFormat, format);
    return f;
}

void Put(TFSeq& f, Curve c, int first, const std::vector<int>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        SetCurveValue(f, c, first + static_cast<int>(i), values[i]);
}

std::vector<int> Read(const TFSeq& f, Curve c, int first, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(GetCurveValue(f, c, first + i));
    return out;
}

// Frame byte offsets of one curve: high then low, or the level byte alone.
std::vector<int> Offsets(Curve c)
{
    switch (c.kind) {
    case CurveKind::Pitch: return {kFramePitchHigh, kFramePitchLow};
    case CurveKind::VFreq: return {kFrameVFreqHigh + c.op, kFrameVFreqLow + c.op};
    case CurveKind::UFreq: return {kFrameUFreqHigh + c.op, kFrameUFreqLow + c.op};
    case CurveKind::VLevel: return {kFrameVLevel + c.op};
    case CurveKind::ULevel: return {kFrameULevel + c.op};
    }
    return {};
}

// The curve's bytes at one frame, straight from the image.
std::vector<int> RawBytes(const TFSeq& f, Curve c, int frame)
{
    std::vector<int> out;
    for (int offset : Offsets(c))
        out.push_back(FramePtr(f, frame)[offset]);
    return out;
}

// Ten distinct values A..J that fit every curve kind.
std::vector<int> Letters(Curve c)
{
    std::vector<int> v;
    for (int i = 0; i < 10; ++i)
        v.push_back(IsLevel(c) ? 10 + 11 * i : 1000 + 1301 * i);
    return v;
}

std::vector<int> Pick(const std::vector<int>& letters, const std::string& pattern)
{
    std::vector<int> v;
    for (char ch : pattern)
        v.push_back(letters[static_cast<std::size_t>(ch - 'A')]);
    return v;
}

// Puts the original bytes of the curve at frames first.. back and checks
// that nothing else in the record changed.
void ExpectOnlyCurveChanged(TFSeq result, const TFSeq& original, Curve c, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        for (int offset : Offsets(c))
            FramePtr(result, i)[offset] = FramePtr(original, i)[offset];
    EXPECT_TRUE(result.Dump == original.Dump) << "a byte outside curve " << CurveNumber(c) << " changed";
}

const Curve kSampleCurves[] = {
    {CurveKind::Pitch, 0}, {CurveKind::VFreq, 3}, {CurveKind::VLevel, 7}, {CurveKind::UFreq, 0}, {CurveKind::ULevel, 5},
};

}  // namespace

TEST(CurveDescriptor, NumbersMapToKindAndOperator)
{
    struct Case { int n; Curve c; } cases[] = {
        {0, {CurveKind::VFreq, 0}}, {7, {CurveKind::VFreq, 7}}, {8, {CurveKind::VLevel, 0}},
        {16, {CurveKind::UFreq, 0}}, {23, {CurveKind::UFreq, 7}}, {24, {CurveKind::ULevel, 0}},
        {31, {CurveKind::ULevel, 7}}, {32, {CurveKind::Pitch, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CurveFromNumber(c.n), c.c) << c.n;
        EXPECT_EQ(CurveNumber(c.c), c.n);
    }
    for (int n = 0; n < kCurveCount; ++n)
        EXPECT_EQ(CurveNumber(CurveFromNumber(n)), n);
    EXPECT_THROW(CurveFromNumber(33), std::out_of_range);
    EXPECT_THROW(CurveFromNumber(-1), std::out_of_range);
}

TEST(CurveDescriptor, GetAndSetReachTheNamedAccessors)
{
    TFSeq f = BusyFSeq();
    SetCurveValue(f, CurveFromNumber(2), 9, 4321);
    SetCurveValue(f, CurveFromNumber(13), 9, 44);
    SetCurveValue(f, CurveFromNumber(20), 9, 20000);
    SetCurveValue(f, CurveFromNumber(25), 9, -3);
    SetCurveValue(f, CurveFromNumber(32), 9, 12412);
    EXPECT_EQ(FSeqGetVFreq(f, 9, 2), 4321);
    EXPECT_EQ(FSeqGetVLevel(f, 9, 5), 44);
    EXPECT_EQ(FSeqGetUFreq(f, 9, 4), 16128);
    EXPECT_EQ(FSeqGetULevel(f, 9, 1), 0);
    EXPECT_EQ(FSeqGetPitch(f, 9), 12412);
    EXPECT_EQ(GetCurveValue(f, CurveFromNumber(2), 9), 4321);
    EXPECT_EQ(GetCurveValue(f, CurveFromNumber(2), -1), 0);
    EXPECT_EQ(GetCurveValue(f, CurveFromNumber(2), 65536 + 9), 0);
}

// Left and right slides on frames 0..9 holding A..J, for every kind of curve.
TEST(TransformMove, HorizontalSlidesOfTheTenFrameExample)
{
    struct Case { int dir, step; std::string expected; } cases[] = {
        {kDirLeft, 1, "BCDEFGHIII"},
        {kDirLeft, 2, "CDEFGHIHHH"},
        {kDirRight, 1, "AABCDEFGHI"},
        {kDirRight, 2, "BBBBCDEFGH"},
        // Outside the frame area the fill frame is the nearest frame, 0.
        {kDirLeft, 12, "AAAAAAAAAA"},
        {kDirRight, 0, "ABCDEFGHIA"},
    };
    for (Curve curve : kSampleCurves) {
        for (const auto& c : cases) {
            SCOPED_TRACE("curve " + std::to_string(CurveNumber(curve)) + " dir " + std::to_string(c.dir) +
                         " step " + std::to_string(c.step));
            TFSeq f = BusyFSeq();
            Put(f, curve, 0, Letters(curve));
            const TFSeq before = f;
            MoveCurve(f, curve, c.dir, c.step, 0, 9);
            EXPECT_EQ(Read(f, curve, 0, 10), Pick(Letters(curve), c.expected));
            ExpectOnlyCurveChanged(f, before, curve, 0, 10);
        }
    }
}

TEST(TransformMove, FillFramesOutsideTheRange)
{
    const Curve c = CurveFromNumber(9);
    TFSeq f = BusyFSeq();
    for (int i = 0; i < 512; ++i)
        SetCurveValue(f, c, i, i % 128);

    // Inside 0..511 the fill frame is used as computed, even before the range.
    TFSeq left = f;
    FSeqMoveVLevel(left, kDirLeft, 6, 1, 5, 9);
    EXPECT_EQ(Read(left, c, 5, 5), (std::vector<int>{3, 3, 3, 3, 3}));

    // Beyond frame 511 it is frame 511.
    TFSeq right = f;
    FSeqMoveVLevel(right, kDirRight, 20, 1, 500, 511);
    EXPECT_EQ(Read(right, c, 500, 12), std::vector<int>(12, 511 % 128));
}

TEST(TransformMove, SlidesCopyBytesWithoutTheSetterClamp)
{
    const Curve c = CurveFromNumber(4);
    TFSeq f = BusyFSeq();
    FramePtr(f, 3)[kFrameVFreqHigh + 4] = 127;   // 16256 + low, above the setters' limit
    FramePtr(f, 3)[kFrameVFreqLow + 4] = 5;
    FSeqMoveVFreq(f, kDirLeft, 1, 4, 0, 9);
    EXPECT_EQ(RawBytes(f, c, 2), (std::vector<int>{127, 5}));
    FSeqReverseVFreq(f, 4, 0, 4);
    EXPECT_EQ(RawBytes(f, c, 2), (std::vector<int>{127, 5}));
    FSeqReverseVFreq(f, 4, 0, 5);
    EXPECT_EQ(RawBytes(f, c, 3), (std::vector<int>{127, 5}));
}

TEST(TransformMove, VerticalSlides)
{
    struct Case {
        const char* what;
        Curve curve;
        int dir, step;
        std::vector<int> before, after;   // raw frame bytes of the curve
    } cases[] = {
        {"freq up past the setter limit", {CurveKind::VFreq, 2}, kDirUp, 4, {125, 0}, {127, 0}},
        {"freq up stops at high 127", {CurveKind::UFreq, 6}, kDirUp, 9, {125, 33}, {127, 33}},
        {"freq down keeps low byte", {CurveKind::UFreq, 1}, kDirDown, 4, {3, 77}, {0, 77}},
        {"pitch up through the setter", {CurveKind::Pitch, 0}, kDirUp, 1, {127, 44}, {127, 127}},
        {"pitch up by a negative step", {CurveKind::Pitch, 0}, kDirUp, -2, {40, 9}, {38, 9}},
        {"pitch up negative stops at 0", {CurveKind::Pitch, 0}, kDirUp, -3, {2, 9}, {0, 0}},
        {"pitch down", {CurveKind::Pitch, 0}, kDirDown, 2, {1, 50}, {0, 50}},
        {"level up is louder", {CurveKind::VLevel, 0}, kDirUp, 10, {5}, {0}},
        {"level down is softer", {CurveKind::ULevel, 3}, kDirDown, 10, {120}, {127}},
        {"level down", {CurveKind::ULevel, 3}, kDirDown, 10, {20}, {30}},
        {"unknown direction", {CurveKind::VLevel, 0}, 4, 10, {20}, {20}},
        {"negative direction", {CurveKind::Pitch, 0}, -1, 1, {20, 1}, {20, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFSeq f = BusyFSeq();
        for (int frame = 10; frame <= 12; ++frame) {
            if (IsLevel(c.curve))
                SetCurveValue(f, c.curve, frame, c.before[0]);
            else
                SetCurveValue(f, c.curve, frame, c.before[0] * 128 + c.before[1]);
        }
        const TFSeq before = f;
        MoveCurve(f, c.curve, c.dir, c.step, 10, 12);
        for (int frame = 10; frame <= 12; ++frame)
            EXPECT_EQ(RawBytes(f, c.curve, frame), c.after);
        ExpectOnlyCurveChanged(f, before, c.curve, 10, 3);
    }
}

TEST(TransformMove, WritesNoFrameOutsideTheFSeq)
{
    TFSeq f = BusyFSeq(0);   // 128 frames; 128..511 hidden
    const TFSeq before = f;
    const Curve c = CurveFromNumber(32);
    FSeqMovePitch(f, kDirRight, 3, 100, 300);
    FSeqMovePitch(f, kDirLeft, 3, -50, 600);
    FSeqMovePitch(f, kDirUp, 1, 120, 511);
    FSeqMovePitch(f, kDirLeft, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                  std::numeric_limits<int>::max());
    FSeqReversePitch(f, 100, 65535);
    for (int i = 128; i < 512; ++i)
        ASSERT_EQ(RawBytes(f, c, i), RawBytes(before, c, i)) << "frame " << i;
}

TEST(TransformScale, MultipliesAndDivides)
{
    struct Case {
        const char* what;
        Curve curve;
        int dir;
        long double factor;
        int before, after;
    } cases[] = {
        {"level up below zero", {CurveKind::VLevel, 1}, kDirUp, 2, 27, 0},
        {"level down", {CurveKind::VLevel, 1}, kDirDown, 2, 27, 77},
        {"freq up", {CurveKind::VFreq, 0}, kDirUp, 1.1L, 500, 550},
        {"freq down", {CurveKind::UFreq, 5}, kDirDown, 1.1L, 500, 455},
        {"10.5 to the even 10", {CurveKind::VFreq, 0}, kDirUp, 1.5L, 7, 10},
        {"7.5 to the even 8", {CurveKind::VFreq, 0}, kDirUp, 1.5L, 5, 8},
        {"freq clamped", {CurveKind::VFreq, 0}, kDirUp, 3, 16000, 16128},
        {"pitch clamped", {CurveKind::Pitch, 0}, kDirUp, 3, 16000, 16383},
        {"negative factor", {CurveKind::Pitch, 0}, kDirUp, -1, 16000, 0},
        {"multiply by zero", {CurveKind::ULevel, 2}, kDirUp, 0, 40, 127},
        {"divide by zero changes nothing", {CurveKind::Pitch, 0}, kDirDown, 0, 5000, 5000},
        {"divide level by zero changes nothing", {CurveKind::ULevel, 2}, kDirDown, 0, 40, 40},
        {"left does not scale", {CurveKind::Pitch, 0}, kDirLeft, 2, 5000, 5000},
        {"right does not scale", {CurveKind::VLevel, 0}, kDirRight, 2, 40, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFSeq f = BusyFSeq();
        Put(f, c.curve, 20, {c.before, c.before});
        const TFSeq before = f;
        ScaleCurve(f, c.curve, c.dir, 20, 21, c.factor);
        EXPECT_EQ(Read(f, c.curve, 20, 2), (std::vector<int>{c.after, c.after}));
        ExpectOnlyCurveChanged(f, before, c.curve, 20, 2);
    }
}

TEST(TransformScale, NamedRoutinesPickTheirCurve)
{
    TFSeq f = BusyFSeq();
    FSeqSetVFreq(f, 0, 3, 1000);
    FSeqSetUFreq(f, 0, 3, 1000);
    FSeqSetVLevel(f, 0, 3, 27);
    FSeqSetULevel(f, 0, 3, 27);
    FSeqSetPitch(f, 0, 1000);
    FSeqScaleVFreq(f, kDirUp, 3, 0, 0, 2);
    FSeqScaleUFreq(f, kDirDown, 3, 0, 0, 2);
    FSeqScaleVLevel(f, kDirDown, 11, 0, 0, 2);   // operator 11 is operator 3
    FSeqScaleULevel(f, kDirUp, 3, 0, 0, 0.5);
    FSeqScalePitch(f, kDirDown, 0, 0, 4);
    EXPECT_EQ(FSeqGetVFreq(f, 0, 3), 2000);
    EXPECT_EQ(FSeqGetUFreq(f, 0, 3), 500);
    EXPECT_EQ(FSeqGetVLevel(f, 0, 3), 77);
    EXPECT_EQ(FSeqGetULevel(f, 0, 3), 77);
    EXPECT_EQ(FSeqGetPitch(f, 0), 250);
}

TEST(TransformSmooth, WeightsNeighboursFromTheUnchangedCurve)
{
    for (Curve curve : kSampleCurves) {
        SCOPED_TRACE("curve " + std::to_string(CurveNumber(curve)));
        const int hi = IsLevel(curve) ? 100 : 10000;
        TFSeq f = BusyFSeq();
        Put(f, curve, 0, {0, hi, 0, hi, 0, hi, 1, 2});
        const TFSeq before = f;

        SmoothCurve(f, curve, 5, 6);
        EXPECT_TRUE(f.Dump == before.Dump) << "two frames changed";

        SmoothCurve(f, curve, 5, 7);
        EXPECT_EQ(Read(f, curve, 0, 8), (std::vector<int>{0, hi, 0, hi, 0, hi, (hi + 2 * 1 + 2) / 4, 2}));

        f = before;
        SmoothCurve(f, curve, 0, 4);
        EXPECT_EQ(Read(f, curve, 0, 6), (std::vector<int>{0, hi / 2, hi / 2, hi / 2, 0, hi}));
        ExpectOnlyCurveChanged(f, before, curve, 0, 8);
    }
}

// A wider smoothing spreads a spike over the binomial row of twice its
// width; the ends of the range stay and the frames past them count as the ends.
TEST(TransformSmooth, WidthSpreadsASpikeOverTheBinomialRow)
{
    const Curve c = CurveFromNumber(32);
    const struct { int width; std::vector<int> around; } cases[] = {
        {1, {0, 0, 1600, 3200, 1600, 0, 0}},
        {2, {0, 400, 1600, 2400, 1600, 400, 0}},
        {3, {100, 600, 1500, 2000, 1500, 600, 100}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.width);
        TFSeq f = BusyFSeq();
        for (int i = 0; i <= 40; ++i)
            FSeqSetPitch(f, i, i == 20 ? 6400 : 0);
        const TFSeq before = f;
        SmoothCurve(f, c, 0, 40, k.width);
        EXPECT_EQ(Read(f, c, 17, 7), k.around);
        ExpectOnlyCurveChanged(f, before, c, 0, 41);
    }
    // Near an end the missing neighbours repeat the end frame, which stays.
    TFSeq f = BusyFSeq();
    Put(f, c, 0, {1000, 0, 0, 0, 0, 0});
    SmoothCurve(f, c, 0, 5, 2);
    EXPECT_EQ(Read(f, c, 0, 6), (std::vector<int>{1000, (5 * 1000) / 16, 1000 / 16, 0, 0, 0}));
}

TEST(TransformSmooth, RangePastTheLastFrameReadsNothingBeyondIt)
{
    const Curve c = CurveFromNumber(32);
    TFSeq f = BusyFSeq();
    Put(f, c, 509, {100, 200, 300});
    FSeqSmoothPitch(f, 509, 700);
    EXPECT_EQ(Read(f, c, 509, 3), (std::vector<int>{100, (100 + 400 + 300) / 4, (200 + 600 + 300) / 4}));
}

TEST(TransformFill, FillsThroughTheSetter)
{
    TFSeq f = BusyFSeq(0);
    const TFSeq before = f;
    FSeqFillVLevel(f, 2, 100, 200, 200);   // levels clamp to 127; frames past 127 do not exist
    EXPECT_EQ(Read(f, CurveFromNumber(10), 100, 28), std::vector<int>(28, 127));
    ExpectOnlyCurveChanged(f, before, CurveFromNumber(10), 100, 28);

    f = before;
    FSeqFillUFreq(f, 7, 3, 5, 20000);
    FSeqFillPitch(f, 3, 5, 12412);
    FSeqFillVFreq(f, 0, 3, 5, 0);
    FSeqFillULevel(f, 0, 3, 5, 0);
    EXPECT_EQ(Read(f, CurveFromNumber(23), 3, 3), std::vector<int>(3, 16128));
    EXPECT_EQ(Read(f, CurveFromNumber(32), 3, 3), std::vector<int>(3, 12412));
    EXPECT_EQ(Read(f, CurveFromNumber(0), 3, 3), std::vector<int>(3, 0));
    EXPECT_EQ(Read(f, CurveFromNumber(24), 3, 3), std::vector<int>(3, 0));
}

TEST(TransformFill, ClearFramesWritesTheClearValuesOfEveryCurve)
{
    TFSeq f = BusyFSeq();
    const TFSeq before = f;
    FSeqClearFrames(f, 10, 20);
    for (int n = 0; n < kCurveCount; ++n) {
        const Curve c = CurveFromNumber(n);
        EXPECT_EQ(Read(f, c, 10, 11), std::vector<int>(11, CurveClearValue(c))) << n;
        EXPECT_EQ(GetCurveValue(f, c, 9), GetCurveValue(before, c, 9));
        EXPECT_EQ(GetCurveValue(f, c, 21), GetCurveValue(before, c, 21));
    }
    TFSeq g = before;
    FSeqClearFrames(g, -5, -1);
    FSeqClearFrames(g, 600, 700);
    EXPECT_TRUE(g.Dump == before.Dump);
}

TEST(TransformReverse, MirrorsTheRange)
{
    for (Curve curve : kSampleCurves) {
        SCOPED_TRACE("curve " + std::to_string(CurveNumber(curve)));
        TFSeq f = BusyFSeq();
        const auto v = Letters(curve);
        Put(f, curve, 0, v);
        const TFSeq before = f;
        ReverseCurve(f, curve, 0, 3);
        EXPECT_EQ(Read(f, curve, 0, 5), Pick(v, "DCBAE"));
        ReverseCurve(f, curve, 0, 3);
        EXPECT_TRUE(f.Dump == before.Dump);
        ReverseCurve(f, curve, 2, 8);
        EXPECT_EQ(Read(f, curve, 0, 10), Pick(v, "ABIHGFEDCJ"));
        ExpectOnlyCurveChanged(f, before, curve, 0, 10);
    }
}

TEST(TransformReverse, RangePastTheLastFrameMirrorsTheNearestFrame)
{
    const Curve c = CurveFromNumber(16);
    TFSeq f = BusyFSeq();
    Put(f, c, 509, {1, 2, 3});
    FSeqReverseUFreq(f, 0, 509, 513);   // frame 509 mirrors 513, read as 511
    EXPECT_EQ(Read(f, c, 509, 3), (std::vector<int>{3, 3, 3}));
}

TEST(TransformNormalise, StrongestLevelBecomesZero)
{
    TFSeq f = BusyFSeq();
    for (int i = 0; i < 20; ++i)
        for (int k = 0; k < kOperators; ++k) {
            FSeqSetVLevel(f, i, k, 127);
            FSeqSetULevel(f, i, k, 127);
        }
    FSeqSetVLevel(f, 5, 2, 63);
    FSeqSetULevel(f, 6, 7, 95);
    FSeqSetVLevel(f, 7, 0, 100);
    FSeqSetVLevel(f, 15, 0, 10);   // outside the range: neither counted nor changed
    const TFSeq before = f;

    FSeqNormalise(f, 2, 12);
    EXPECT_EQ(FSeqGetVLevel(f, 5, 2), 0);
    EXPECT_EQ(FSeqGetULevel(f, 6, 7), 64);   // 127 - 32 * 127 / 64 = 63.5, to the even 64
    EXPECT_EQ(FSeqGetVLevel(f, 7, 0), 73);   // 127 - 27 * 127 / 64 = 73.42
    EXPECT_EQ(FSeqGetVLevel(f, 8, 0), 127);
    EXPECT_EQ(FSeqGetVLevel(f, 15, 0), 10);

    // Put the level curves back: nothing else changed.
    for (int n = 0; n < kCurveCount; ++n)
        if (IsLevel(CurveFromNumber(n)))
            for (int i = 0; i < 20; ++i)
                SetCurveValue(f, CurveFromNumber(n), i, GetCurveValue(before, CurveFromNumber(n), i));
    EXPECT_TRUE(f.Dump == before.Dump);
}

TEST(TransformNormalise, SilentRangeIsLeftAlone)
{
    TFSeq f = BusyFSeq();
    FSeqClearFrames(f, 30, 40);
    const TFSeq before = f;
    FSeqNormalise(f, 30, 40);
    EXPECT_TRUE(f.Dump == before.Dump);
    FSeqRaiseLevels(f, 30, 40);
    EXPECT_TRUE(f.Dump == before.Dump);
}

TEST(TransformRaiseLevels, EveryLevelMovesByTheSameSteps)
{
    TFSeq f = BusyFSeq();
    for (int i = 0; i < 20; ++i)
        for (int k = 0; k < kOperators; ++k) {
            FSeqSetVLevel(f, i, k, 127);
            FSeqSetULevel(f, i, k, 127);
        }
    FSeqSetVLevel(f, 5, 2, 63);
    FSeqSetULevel(f, 6, 7, 95);
    FSeqSetVLevel(f, 7, 0, 126);
    FSeqSetVLevel(f, 15, 0, 10);   // outside the range: neither counted nor changed
    const TFSeq before = f;

    FSeqRaiseLevels(f, 2, 12);
    EXPECT_EQ(FSeqGetVLevel(f, 5, 2), 0);
    EXPECT_EQ(FSeqGetULevel(f, 6, 7), 32);    // 24 dB below the strongest before and after
    EXPECT_EQ(FSeqGetVLevel(f, 7, 0), 63);
    EXPECT_EQ(FSeqGetVLevel(f, 8, 0), 127);   // silence stays silent
    EXPECT_EQ(FSeqGetVLevel(f, 15, 0), 10);

    for (int n = 0; n < kCurveCount; ++n)
        if (IsLevel(CurveFromNumber(n)))
            for (int i = 0; i < 20; ++i)
                SetCurveValue(f, CurveFromNumber(n), i, GetCurveValue(before, CurveFromNumber(n), i));
    EXPECT_TRUE(f.Dump == before.Dump);
}

TEST(TransformMakeFixed, SubtractsThePitchFromVoicedFrequencies)
{
    TFSeq f = BusyFSeq();
    FSeqSetPitch(f, 4, 12412);
    FSeqSetVFreq(f, 4, 0, 12412);
    FSeqSetVFreq(f, 4, 1, 1000);
    FSeqSetPitch(f, 5, 16000);
    FSeqSetVFreq(f, 5, 0, 2000);
    FSeqSetVFreq(f, 5, 1, 16000);
    const TFSeq before = f;
    FSeqMakeFixed(f, 4, 5);
    EXPECT_EQ(FSeqGetVFreq(f, 4, 0), 12924);
    EXPECT_EQ(FSeqGetVFreq(f, 4, 1), 1512);
    EXPECT_EQ(FSeqGetVFreq(f, 5, 0), 0);
    EXPECT_EQ(FSeqGetVFreq(f, 5, 1), 12924);
    for (int k = 0; k < kOperators; ++k)
        for (int i = 4; i <= 5; ++i)
            FSeqSetVFreq(f, i, k, FSeqGetVFreq(before, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(k)));
    EXPECT_TRUE(f.Dump == before.Dump) << "pitch, levels or unvoiced frequencies changed";
}

TEST(TransformRange, LastBeforeFirstChangesNothing)
{
    const std::vector<std::pair<const char*, std::function<void(TFSeq&)>>> routines = {
        {"move left", [](TFSeq& f) { FSeqMoveVFreq(f, kDirLeft, 2, 1, 20, 10); }},
        {"move right", [](TFSeq& f) { FSeqMoveULevel(f, kDirRight, 2, 1, 20, 10); }},
        {"move up", [](TFSeq& f) { FSeqMovePitch(f, kDirUp, -4, 20, 10); }},
        {"move down", [](TFSeq& f) { FSeqMoveUFreq(f, kDirDown, 2, 1, 20, 10); }},
        {"scale", [](TFSeq& f) { FSeqScaleVLevel(f, kDirUp, 1, 20, 10, 3); }},
        {"smooth", [](TFSeq& f) { FSeqSmoothPitch(f, 20, 10); }},
        {"fill", [](TFSeq& f) { FSeqFillVFreq(f, 1, 20, 10, 0); }},
        {"reverse", [](TFSeq& f) { FSeqReverseULevel(f, 1, 20, 10); }},
        {"normalise", [](TFSeq& f) { FSeqNormalise(f, 20, 10); }},
        {"make fixed", [](TFSeq& f) { FSeqMakeFixed(f, 20, 10); }},
    };
    const TFSeq before = BusyFSeq();
    for (const auto& [what, run] : routines) {
        TFSeq f = before;
        run(f);
        EXPECT_TRUE(f.Dump == before.Dump) << what;
    }
}
