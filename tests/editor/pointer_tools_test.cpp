// The pointer tools' mappings and the line they write, without widgets.

#include "editor/pointer_tools.h"
#include "model/parameter_change.h"
#include "model/synth_law.h"
#include "editor/curve_render.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vocalith {
namespace {

TEST(PointerMapping, XToFrameAndYToRow)
{
    struct Case {
        int pos, size, frames, frame;
    };
    for (const Case& c : {Case{621, 622, 512, 511}, Case{0, 622, 512, 0}, Case{311, 622, 512, 256},
                          Case{634, 635, 128, 127}, Case{-1, 622, 512, 0}})
        EXPECT_EQ(XToFrame(c.pos, c.size, c.frames), c.frame) << c.pos << " of " << c.size;
    for (const auto& [y, h, row] : {std::tuple{0, 269, 0}, std::tuple{268, 269, 127}, std::tuple{134, 269, 63},
                                    std::tuple{2, 269, 0}, std::tuple{3, 269, 1}})
        EXPECT_EQ(YToRow(y, h), row) << y;
}

TEST(PointerLine, WritesFromTheStartUpToButNotIncludingTheEndFrame)
{
    TFSeq f = test::TemplateFSeq();
    const TFSeq before = f;
    CurveSelection curves;
    for (int c : {32, 0, 8})
        curves.set(static_cast<std::size_t>(c));
    WriteLineSegment(f, curves, {10, 0, 16383}, {20, 127, 16383 - 127 * 64});
    EXPECT_EQ(FSeqGetPitch(f, 10), 16383);
    EXPECT_EQ(FSeqGetPitch(f, 19), 16383 - 7315);   // Round(114.3 x 64)
    EXPECT_EQ(FSeqGetVFreq(f, 10, 0), 16128) << "the frequency limit";
    EXPECT_EQ(FSeqGetVLevel(f, 10, 0), 0);
    EXPECT_EQ(FSeqGetVLevel(f, 19, 0), 114);
    EXPECT_EQ(FSeqGetVLevel(f, 15, 0), 64) << "63.5 rounds to even";
    for (int c : {32, 0, 8}) {
        EXPECT_EQ(GetCurveValue(f, CurveFromNumber(c), 20), GetCurveValue(before, CurveFromNumber(c), 20)) << c;
        EXPECT_EQ(GetCurveValue(f, CurveFromNumber(c), 9), GetCurveValue(before, CurveFromNumber(c), 9)) << c;
    }
    EXPECT_EQ(FSeqGetVFreq(f, 15, 1), FSeqGetVFreq(before, 15, 1)) << "unselected curve";

    // Backwards or empty segments write nothing; frames outside the FSeq are skipped.
    TFSeq g = before;
    WriteLineSegment(g, curves, {20, 0, 16383}, {10, 127, 8255});
    WriteLineSegment(g, curves, {7, 0, 16383}, {7, 127, 8255});
    EXPECT_EQ(g, before);
    FSeqSetHeader(g, HeaderField::FrameFormat, 0);
    WriteLineSegment(g, curves, {-5, 0, 16383}, {200, 0, 16383});
    EXPECT_EQ(FSeqGetPitch(g, 0), 16383);
    EXPECT_EQ(FSeqGetPitch(g, 127), 16383);
    EXPECT_EQ(0, std::memcmp(g.Dump.data() + kFramesPos + 128 * kFrameSize, before.Dump.data() + kFramesPos + 128 * kFrameSize,
                             384 * kFrameSize));
}

// Snapped to a semitone, the pitch sounds an equal-tempered note once the
// synthesizer adds the Tune, for every Tune and across the range.
TEST(PointerLine, SemitoneSnapLandsOnTheNoteTheTuneMakesHeard)
{
    for (int tune : {1, 40, 63, 64, 100, 126})
        for (int v = 7000; v < 16000; v += 97) {
            const int snapped = SnapPitchToSemitone(v, tune);
            const double heard = SynthValueToHz(snapped + (tune - 63) / 2.0);
            const double semitones = 12 * std::log2(heard / 440.0);
            EXPECT_NEAR(semitones, std::round(semitones), 0.0118) << v << " at tune " << tune << ": within half a value";
            EXPECT_LE(std::abs(snapped - v), 128.0 / 6 + 1) << "the nearest note";
        }
    // Through a line: Shift's snap moves the pitch only.
    TFSeq f = test::TemplateFSeq();
    CurveSelection curves;
    curves.set(32);
    curves.set(0);
    WriteLineSegment(f, curves, {0, 0, 13440}, {4, 0, 13440}, LineSnap{nullptr, 63});
    EXPECT_EQ(FSeqGetPitch(f, 2), 13430);
    EXPECT_EQ(FSeqGetVFreq(f, 2, 0), 13440);
}

TEST(PointerScratch, PositionIsTheFrameOverFourAndStaysADataByte)
{
    EXPECT_EQ(ScratchPosition(311, 622, 512), 64);
    EXPECT_EQ(ScratchPosition(1, 622, 512), 0);
    EXPECT_EQ(ScratchPosition(619, 622, 512), 127);
    EXPECT_EQ(ScratchPosition(621, 622, 512), 127) << "128 does not fit a data byte";
    EXPECT_EQ(ScratchPosition(300, 600, 128), 16);
}

TEST(PointerReadout, StatusTextsUnderThePointer)
{
    const PointerReadout top = ReadPointer({0, 0}, 622, 200, 512, 3, 9);
    EXPECT_EQ(top.frame, "Frame: 0");
    EXPECT_EQ(top.level, "Level: 127");
    EXPECT_EQ(top.freq, "Freq: 16383 F#10 (23954 Hz)");    // 16383
    EXPECT_EQ(top.selStart, "SelStart: 3");
    EXPECT_EQ(top.selEnd, "SelEnd: 9");
    const PointerReadout bottom = ReadPointer({621, 200}, 622, 200, 512, 0, 0);
    EXPECT_EQ(bottom.frame, "Frame: 511");
    EXPECT_EQ(bottom.level, "Level: 0");
    // The values the curve area draws on those rows: near 8192 at the bottom.
    EXPECT_EQ(bottom.freq, "Freq: 8212 G -6 (0.4 Hz)");
    EXPECT_EQ(ReadPointer({0, 72}, 622, 200, 512, 0, 0).freq, "Freq: 13455 A#4 (455 Hz)");
    for (int y : {1, 72, 150, 199})
        EXPECT_EQ(FreqToY(FreqValueAtY(y, 200), 200), y) << "the value drawn on the pointer's row";
    // Snapped, the read-out gives the value that sounds the nearest semitone:
    // at Tune 63 A#4's own value, at Tune 73 five values (ten 1/1024 octaves) below it.
    EXPECT_EQ(ReadPointer({0, 72}, 622, 200, 512, 0, 0, 0, 63).freq, "Freq: 13473 A#4 (466 Hz)");
    EXPECT_EQ(ReadPointer({0, 72}, 622, 200, 512, 0, 0, 0, 73).freq, "Freq: 13468 A#4 (463 Hz)");
    // With the frame period, the frame's time: frame 299 at 7.904 ms.
    EXPECT_EQ(ReadPointer({364, 0}, 622, 200, 512, 0, 0, 7.904).frame, "Frame: 299 2.363 s");
    // Above the box while the button is held: the value wraps as a 16-bit number.
    EXPECT_EQ(ReadPointer({10, -100}, 622, 200, 512, 0, 0).level, "Level: 191");
}

TEST(ToolButtons, MessagesCursorsAndNames)
{
    auto bytes = [](Tool t) {
        std::vector<ParameterMessage> out;
        for (const ToolMessage& m : ToolParameterChanges(t))
            out.push_back(BuildParameterChange(m.high, m.mid, m.low, m.value));
        return out;
    };
    const std::vector<ParameterMessage> fseq = {{0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x21, 0x00, 0x02, 0xF7}};
    for (Tool t : {Tool::Select, Tool::LineDraw, Tool::FreeHand})
        EXPECT_EQ(bytes(t), fseq) << ToolName(t);
    const std::vector<ParameterMessage> scratch = {
        {0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x30, 0x20, 0x0A, 0xF7},
        {0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x40, 0x00, 0x2F, 0xF7},
        {0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x40, 0x00, 0x58, 0xF7},
        {0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x48, 0x00, 0x5F, 0xF7},
        {0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x21, 0x00, 0x01, 0xF7},
    };
    EXPECT_EQ(bytes(Tool::Scratch), scratch);

    EXPECT_EQ(ToolCursor(Tool::Select), Qt::IBeamCursor);
    EXPECT_EQ(ToolCursor(Tool::LineDraw), Qt::CrossCursor);
    EXPECT_EQ(ToolCursor(Tool::FreeHand), Qt::CrossCursor);
    EXPECT_EQ(ToolCursor(Tool::Scratch), Qt::SizeHorCursor);
    for (Tool t : {Tool::Select, Tool::LineDraw, Tool::FreeHand, Tool::Scratch})
        EXPECT_EQ(ToolFromName(ToolName(t)), t);
    EXPECT_STREQ(ToolName(Tool::FreeHand), "FreeHand");
    EXPECT_EQ(ToolFromName("Lasso"), Tool::Select);
}

}  // namespace
}  // namespace vocalith
