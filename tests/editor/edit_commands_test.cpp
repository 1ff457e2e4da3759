// The edit commands and their clipboard, without widgets.

#include "editor/edit_commands.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

namespace vocalith {
namespace {

// A document whose every curve holds a value of its own at every frame.
TFSeq PatternFSeq()
{
    TFSeq f = test::TemplateFSeq();
    for (int n = 0; n < kCurveCount; ++n) {
        const Curve c = CurveFromNumber(n);
        for (int frame = 0; frame < kMaxFrames; ++frame)
            SetCurveValue(f, c, frame, IsLevel(c) ? 20 + (frame * 7 + n) % 100 : 4000 + frame * 13 + n * 101);
    }
    return f;
}

class EditCommandsTest : public ::testing::Test {
protected:
    EditCommandsTest()
        : commands(state, EditHooks{[this](const std::string& name) {
                                        state.StoreUndo(name);
                                        undoNames.push_back(name);
                                    },
                                    [this] {
                                        state.ClampSelection();
                                        ++redraws;
                                    }})
    {
        state.doc = PatternFSeq();
    }

    void Select(int start, int end)
    {
        state.SelStart = start;
        state.SelEnd = end;
    }
    void Curves(std::initializer_list<int> curves)
    {
        state.curves.reset();
        for (int c : curves)
            state.curves.set(static_cast<std::size_t>(c));
    }
    int Value(int curve, int frame) const { return GetCurveValue(state.doc, CurveFromNumber(curve), frame); }

    EditorState state;
    std::vector<std::string> undoNames;
    int redraws = 0;
    EditCommands commands;
};

TEST_F(EditCommandsTest, CopyWithAnEmptySelectionTakesTheWholeFSeqAndNoSnapshot)
{
    Curves({3, 32});
    Select(40, 40);
    commands.EditCopy1Execute();
    const TCurveClipboard& clip = commands.CurveClipboard();
    EXPECT_EQ(clip.Span, 511);
    EXPECT_EQ(state.SelStart, 40);
    EXPECT_EQ(state.SelEnd, 40);
    EXPECT_TRUE(clip.Curves[3] && clip.Curves[32]);
    EXPECT_FALSE(clip.Curves[4]);
    EXPECT_EQ(0, std::memcmp(clip.Frames[511].data(), FramePtr(state.doc, 511), kFrameSize));
    EXPECT_TRUE(undoNames.empty());
    EXPECT_FALSE(state.undo.Valid);
}

TEST_F(EditCommandsTest, CopyStopsAtTheLastFrameAndTakesABackwardSelectionInOrder)
{
    FSeqSetHeader(state.doc, HeaderField::FrameFormat, 0);
    Select(100, 300);
    commands.EditCopy1Execute();
    EXPECT_EQ(commands.CurveClipboard().Span, 27);
    EXPECT_EQ(state.SelEnd, 300) << "the selection itself is left alone";

    // A selection still being dragged can run backwards.
    Select(60, 20);
    commands.EditCopy1Execute();
    EXPECT_EQ(commands.CurveClipboard().Span, 40);
    EXPECT_EQ(0, std::memcmp(commands.CurveClipboard().Frames[0].data(), FramePtr(state.doc, 20), kFrameSize));
}

TEST_F(EditCommandsTest, PasteNearTheEndSkipsMissingFramesAndCoversThePastedOnes)
{
    Curves({0, 8, 32});
    Select(100, 199);
    commands.EditCopy1Execute();
    const TFSeq before = state.doc;
    Select(450, 450);
    commands.EditPaste1Execute();
    EXPECT_EQ(undoNames, std::vector<std::string>{"Paste"});
    for (int i = 0; i <= 61; ++i)
        for (int c : {0, 8, 32})
            EXPECT_EQ(Value(c, 450 + i), GetCurveValue(before, CurveFromNumber(c), 100 + i)) << c << " " << i;
    EXPECT_EQ(Value(1, 460), GetCurveValue(before, CurveFromNumber(1), 460)) << "unflagged curve";
    EXPECT_EQ(Value(0, 449), GetCurveValue(before, CurveFromNumber(0), 449));
    // SelEnd becomes 549; the redraw lowers it to the last frame.
    EXPECT_EQ(state.SelStart, 450);
    EXPECT_EQ(state.SelEnd, 511);
    EXPECT_EQ(redraws, 1);
}

TEST_F(EditCommandsTest, PasteUsesTheCurveFlagsOfTheCopy)
{
    Curves({32});
    Select(10, 19);
    commands.EditCopy1Execute();
    const TFSeq before = state.doc;
    state.curves.set();
    Select(300, 300);
    commands.EditPaste1Execute();
    for (int c = 0; c < kCurveCount; ++c)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(Value(c, 300 + i), GetCurveValue(before, CurveFromNumber(c), c == 32 ? 10 + i : 300 + i)) << c;
    EXPECT_EQ(state.SelEnd, 309);
}

TEST_F(EditCommandsTest, PasteBeforeAnyCopyWritesNothingButTakesTheSnapshot)
{
    state.curves.set();
    const TFSeq before = state.doc;
    Select(200, 260);
    commands.EditPaste1Execute();
    EXPECT_EQ(state.doc, before);
    EXPECT_EQ(state.SelEnd, 200);
    EXPECT_EQ(undoNames, std::vector<std::string>{"Paste"});
}

TEST_F(EditCommandsTest, DeleteClearsTheSelectedCurvesOfTheSelectedFrames)
{
    Curves({0, 8, 32});
    Select(10, 20);
    const TFSeq before = state.doc;
    commands.EditDelete1Execute();
    for (int f = 0; f < kMaxFrames; ++f)
        for (int c = 0; c < kCurveCount; ++c) {
            const bool cleared = f >= 10 && f <= 20 && (c == 0 || c == 8 || c == 32);
            const int expected = cleared ? CurveClearValue(CurveFromNumber(c)) : GetCurveValue(before, CurveFromNumber(c), f);
            ASSERT_EQ(Value(c, f), expected) << "curve " << c << " frame " << f;
        }
    EXPECT_EQ(Value(32, 10), 12412);
    EXPECT_EQ(Value(0, 10), 0);
    EXPECT_EQ(Value(8, 10), 127);
    EXPECT_EQ(state.SelStart, 10);
    EXPECT_EQ(state.SelEnd, 20);
}

TEST_F(EditCommandsTest, SmoothWithAnEmptySelectionSmoothsTheWholeFSeqAndKeepsItEmpty)
{
    Curves({5});
    Select(77, 77);
    const TFSeq before = state.doc;
    FSeqSetVFreq(state.doc, 200, 5, 9000);   // a spike the smoothing flattens
    commands.EditSmoothExecute();
    EXPECT_EQ(state.SelStart, 77);
    EXPECT_EQ(state.SelEnd, 77);
    EXPECT_EQ(commands.SavedSelStart(), 77);
    EXPECT_EQ(Value(5, 0), GetCurveValue(before, CurveFromNumber(5), 0)) << "end frames keep their values";
    EXPECT_EQ(Value(5, 511), GetCurveValue(before, CurveFromNumber(5), 511));
    const int left = GetCurveValue(before, CurveFromNumber(5), 199);
    const int right = GetCurveValue(before, CurveFromNumber(5), 201);
    EXPECT_EQ(Value(5, 200), (left + 2 * 9000 + right) / 4);
    EXPECT_EQ(Value(6, 200), GetCurveValue(before, CurveFromNumber(6), 200));
    EXPECT_EQ(undoNames, std::vector<std::string>{"Smooth"});
}

TEST_F(EditCommandsTest, NormaliseAndMakeFixedIgnoreTheCurveSelection)
{
    state.curves.reset();
    Select(0, 0);
    commands.EditNormaliseExecute();
    int strongest = 127;
    for (int c = 8; c < 32; ++c)
        if (IsLevel(CurveFromNumber(c)))
            for (int f = 0; f < 512; ++f)
                strongest = std::min(strongest, Value(c, f));
    EXPECT_EQ(strongest, 0) << "the strongest level was 20";
    EXPECT_EQ(Value(9, 10), 94) << "99 becomes 127 - 28 x 127 / 107";
    EXPECT_EQ(Value(0, 10), GetCurveValue(PatternFSeq(), CurveFromNumber(0), 10));

    const TFSeq before = state.doc;
    Select(5, 6);
    commands.btnMakeFixedClick();
    const int p = FSeqGetPitch(before, 5);
    EXPECT_EQ(Value(2, 5), std::clamp(GetCurveValue(before, CurveFromNumber(2), 5) - p + 12924, 0, 16128));
    EXPECT_EQ(Value(2, 7), GetCurveValue(before, CurveFromNumber(2), 7));
    EXPECT_EQ(undoNames, (std::vector<std::string>{"Normalise", "Make Fixed"}));
}

TEST_F(EditCommandsTest, ArrowsSlideInMoveModeAndScaleInScaleMode)
{
    Curves({0});
    FSeqSetVFreq(state.doc, 30, 0, 500);
    Select(30, 30);
    MoveSettings scale{false, true, 4, 1.1L};
    scale.factor = static_cast<long double>(1.1);   // as the spin box hands it over
    commands.FSeqMove(kDirUp, scale);
    EXPECT_EQ(Value(0, 30), 550);
    FSeqSetVFreq(state.doc, 30, 0, 500);
    commands.FSeqMove(kDirDown, scale);
    EXPECT_EQ(Value(0, 30), 455);
    EXPECT_EQ(state.undo.ActionName, "Scale");

    FSeqSetVFreq(state.doc, 30, 0, 500);
    commands.FSeqMove(kDirUp, MoveSettings{true, false, 4, 1.1L});
    EXPECT_EQ(Value(0, 30), 500 + 4 * 128);
    EXPECT_EQ(state.undo.ActionName, "Move");

    // Neither mode checked: nothing at all.
    const TFSeq before = state.doc;
    undoNames.clear();
    commands.FSeqMove(kDirUp, MoveSettings{false, false, 4, 1.1L});
    EXPECT_EQ(state.doc, before);
    EXPECT_TRUE(undoNames.empty());
}

TEST_F(EditCommandsTest, EveryCommandNamesItsSnapshot)
{
    struct Case {
        void (EditCommands::*run)();
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {&EditCommands::EditCut1Execute, {"Delete"}},
        {&EditCommands::EditCopy1Execute, {}},
        {&EditCommands::EditPaste1Execute, {"Paste"}},
        {&EditCommands::EditDelete1Execute, {"Delete"}},
        {&EditCommands::EditSmoothExecute, {"Smooth"}},
        {&EditCommands::EditReverseExecute, {"Reverse"}},
        {&EditCommands::EditNormaliseExecute, {"Normalise"}},
        {&EditCommands::btnMakeFixedClick, {"Make Fixed"}},
        {&EditCommands::EditSelectAll1Execute, {}},
    };
    Curves({0, 8, 32});
    for (const Case& c : cases) {
        state.doc = PatternFSeq();
        undoNames.clear();
        (commands.*c.run)();
        EXPECT_EQ(undoNames, c.names);
    }
}

// A range command that changes nothing takes no snapshot and says so.
TEST_F(EditCommandsTest, NothingToChangeTakesNoSnapshot)
{
    std::vector<std::string> told;
    EditCommands quiet(state, EditHooks{[this](const std::string& name) { undoNames.push_back(name); }, [] {},
                                        [&](const std::string& text) { told.push_back(text); }});
    Curves({});
    quiet.EditSmoothExecute();
    state.doc = test::TemplateFSeq();   // silent: nothing to normalise
    quiet.EditNormaliseExecute();
    EXPECT_TRUE(undoNames.empty());
    EXPECT_EQ(told, (std::vector<std::string>{"Smooth: nothing to change", "Normalise: nothing to change"}));
    EXPECT_EQ(state.doc, test::TemplateFSeq());
}

TEST_F(EditCommandsTest, CutCopiesThenClears)
{
    Curves({24});
    Select(0, 9);
    const TFSeq before = state.doc;
    commands.EditCut1Execute();
    EXPECT_EQ(commands.CurveClipboard().Span, 9);
    EXPECT_EQ(commands.CurveClipboard().Frames[3][kFrameULevel], before.Dump[kFramesPos + 3 * kFrameSize + kFrameULevel]);
    EXPECT_EQ(Value(24, 3), 127);
    EXPECT_EQ(state.undo.Snapshot, before);
}

TEST_F(EditCommandsTest, ReverseRunsOverThePitchFirstThenEachKind)
{
    Curves({32, 16});
    Select(0, 3);
    const TFSeq before = state.doc;
    commands.EditReverseExecute();
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(Value(32, f), GetCurveValue(before, CurveFromNumber(32), 3 - f));
        EXPECT_EQ(Value(16, f), GetCurveValue(before, CurveFromNumber(16), 3 - f));
    }
    EXPECT_EQ(Value(17, 0), GetCurveValue(before, CurveFromNumber(17), 0));
}

TEST(EditSelectAll, SelectsEveryFrameAndRedraws)
{
    EditorState state;
    state.doc = test::TemplateFSeq();
    FSeqSetHeader(state.doc, HeaderField::FrameFormat, 1);
    int redraws = 0;
    EditCommands commands(state, EditHooks{[](const std::string&) {}, [&] { ++redraws; }});
    commands.EditSelectAll1Execute();
    EXPECT_EQ(state.SelStart, 0);
    EXPECT_EQ(state.SelEnd, 255);
    EXPECT_EQ(redraws, 1);
}

}  // namespace
}  // namespace vocalith
