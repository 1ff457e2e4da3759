#include "model/fseq.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace vocalith;

namespace {

TFSeq WithFormat(int format)
{
    TFSeq f = test::TemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, format);
    return f;
}

}  // namespace

TEST(FSeqRecord, FrameCountFollowsFormat)
{
    for (int format = 0; format < 4; ++format)
        EXPECT_EQ(FSeqFrameCount(WithFormat(format)), 128 * (format + 1));
}

TEST(FSeqRecord, FramesOutsideTheCountReadZeroAndIgnoreWrites)
{
    TFSeq f = WithFormat(0);
    FSeqSetPitch(f, 127, 5000);
    EXPECT_EQ(FSeqGetPitch(f, 127), 5000);
    const auto before = f.Dump;
    FSeqSetPitch(f, 128, 5000);
    FSeqSetVLevel(f, -1, 0, 3);
    FSeqSetUFreq(f, 600, 0, 3);
    EXPECT_EQ(f.Dump, before);
    EXPECT_EQ(FSeqGetPitch(f, 128), 0);
    EXPECT_EQ(FSeqGetVLevel(f, static_cast<std::uint16_t>(-1), 0), 0);
}

TEST(FSeqRecord, ShrinkingTheFormatHidesButKeepsFrames)
{
    TFSeq f = WithFormat(3);
    FSeqSetVFreq(f, 300, 2, 4321);
    FSeqSetHeader(f, HeaderField::FrameFormat, 0);
    EXPECT_EQ(FSeqGetVFreq(f, 300, 2), 0);
    FSeqSetHeader(f, HeaderField::FrameFormat, 3);
    EXPECT_EQ(FSeqGetVFreq(f, 300, 2), 4321);
}

TEST(FSeqRecord, SettersClampAndSplitValues)
{
    TFSeq f = WithFormat(3);
    const std::uint8_t* p = FramePtr(f, 7);

    FSeqSetPitch(f, 7, 20000);
    EXPECT_EQ(p[kFramePitchHigh], 127);
    EXPECT_EQ(p[kFramePitchLow], 127);
    FSeqSetPitch(f, 7, -5);
    EXPECT_EQ(FSeqGetPitch(f, 7), 0);

    FSeqSetVFreq(f, 7, 1, 16200);
    EXPECT_EQ(p[kFrameVFreqHigh + 1], 126);
    EXPECT_EQ(p[kFrameVFreqLow + 1], 0);

    FSeqSetULevel(f, 7, 4, 200);
    EXPECT_EQ(FSeqGetULevel(f, 7, 4), 127);
    FSeqSetULevel(f, 7, 4, -1);
    EXPECT_EQ(FSeqGetULevel(f, 7, 4), 0);
}

TEST(FSeqRecord, OperatorIndexWrapsAtEight)
{
    TFSeq f = WithFormat(3);
    FSeqSetVLevel(f, 0, 1, 42);
    EXPECT_EQ(FSeqGetVLevel(f, 0, 9), 42);
    FSeqSetUFreq(f, 0, 10, 999);
    EXPECT_EQ(FSeqGetUFreq(f, 0, 2), 999);
}

TEST(FSeqRecord, NameIsPaddedCutAndSevenBit)
{
    TFSeq f = WithFormat(3);
    struct Case { std::string in, stored, shown; } cases[] = {
        {"abc", "abc     ", "abc"},
        {"abcdefghij", "abcdefgh", "abcdefgh"},
        {"", "        ", ""},
        {"caf\xe9", "caf?    ", "caf?"},
    };
    for (const auto& c : cases) {
        FSeqSetName(f, c.in);
        EXPECT_EQ(FSeqGetName(f), c.stored);
        EXPECT_EQ(FSeqDisplayName(f), c.shown);
    }
}

TEST(FSeqRecord, HeaderFieldsClampToTheirWidth)
{
    TFSeq f = WithFormat(3);
    FSeqSetHeader(f, HeaderField::LoopEnd, 300);
    EXPECT_EQ(f.Dump[kHeaderPos + 18], 2);
    EXPECT_EQ(f.Dump[kHeaderPos + 19], 44);
    FSeqSetHeader(f, HeaderField::Delay, 300);
    EXPECT_EQ(FSeqGetHeader(f, HeaderField::Delay), 127);
    FSeqSetHeader(f, HeaderField::FrameFormat, 9);
    EXPECT_EQ(FSeqFrameCount(f), 512);
}
