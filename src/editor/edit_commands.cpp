#include "editor/edit_commands.h"

#include "model/transforms.h"

#include <algorithm>
#include <cstring>

namespace vocalith {

EditCommands::EditCommands(EditorState& state, EditHooks hooks) : state_(state), hooks_(std::move(hooks)) {}

void EditCommands::saveSelection()
{
    savedSelStart_ = state_.SelStart;
    savedSelEnd_ = state_.SelEnd;
}

void EditCommands::restoreSelection()
{
    state_.SelStart = savedSelStart_;
    state_.SelEnd = savedSelEnd_;
}

void EditCommands::selectAllQuietly()
{
    state_.SelStart = 0;
    state_.SelEnd = FSeqFrameCount(state_.doc) - 1;
}

void EditCommands::EditSelectAll1Execute()
{
    selectAllQuietly();
    hooks_.DrawFSeq();
}

void EditCommands::ForSelectedCurves(const std::function<void(Curve)>& routine)
{
    for (int n : kCurveOrder)
        if (state_.curves.test(static_cast<std::size_t>(n)))
            routine(CurveFromNumber(n));
}

// The selection put back at the end is the one saved here, so an empty
// selection stays empty; the whole-FSeq range exists only while the routine runs.
// The routine runs first; the snapshot is taken of the document as it was,
// and only when something changed.
void EditCommands::RangeCommand(const char* undoName, const std::function<void(int, int)>& routine)
{
    TFSeq before = state_.doc;
    saveSelection();
    if (state_.SelStart == state_.SelEnd)
        selectAllQuietly();
    routine(state_.SelStart, state_.SelEnd);
    restoreSelection();
    if (state_.doc == before) {
        if (hooks_.tell)
            hooks_.tell(std::string(undoName) + ": nothing to change");
    } else {
        std::swap(state_.doc, before);
        hooks_.StoreUndo(undoName);
        state_.doc = std::move(before);
    }
    hooks_.DrawFSeq();
}

void EditCommands::EditDelete1Execute()
{
    RangeCommand(kUndoDelete, [this](int first, int last) {
        ForSelectedCurves([&](Curve c) {
            FillCurve(state_.doc, c, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last), CurveClearValue(c));
        });
    });
}

void EditCommands::EditSmoothExecute()
{
    RangeCommand(kUndoSmooth, [this](int first, int last) {
        const auto f = static_cast<std::uint16_t>(first), l = static_cast<std::uint16_t>(last);
        ForSelectedCurves([&](Curve c) {
            switch (c.kind) {
            case CurveKind::Pitch: FSeqSmoothPitch(state_.doc, f, l, smoothWidth_); break;
            case CurveKind::VFreq: FSeqSmoothVFreq(state_.doc, c.op, f, l, smoothWidth_); break;
            case CurveKind::VLevel: FSeqSmoothVLevel(state_.doc, c.op, f, l, smoothWidth_); break;
            case CurveKind::UFreq: FSeqSmoothUFreq(state_.doc, c.op, f, l, smoothWidth_); break;
            case CurveKind::ULevel: FSeqSmoothULevel(state_.doc, c.op, f, l, smoothWidth_); break;
            }
        });
    });
}

void EditCommands::EditReverseExecute()
{
    RangeCommand(kUndoReverse, [this](int first, int last) {
        const auto f = static_cast<std::uint16_t>(first), l = static_cast<std::uint16_t>(last);
        ForSelectedCurves([&](Curve c) {
            switch (c.kind) {
            case CurveKind::Pitch: FSeqReversePitch(state_.doc, f, l); break;
            case CurveKind::VFreq: FSeqReverseVFreq(state_.doc, c.op, f, l); break;
            case CurveKind::VLevel: FSeqReverseVLevel(state_.doc, c.op, f, l); break;
            case CurveKind::UFreq: FSeqReverseUFreq(state_.doc, c.op, f, l); break;
            case CurveKind::ULevel: FSeqReverseULevel(state_.doc, c.op, f, l); break;
            }
        });
    });
}

void EditCommands::EditNormaliseExecute()
{
    RangeCommand(kUndoNormalise, [this](int first, int last) {
        FSeqNormalise(state_.doc, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last));
    });
}

void EditCommands::btnMakeFixedClick()
{
    RangeCommand(kUndoMakeFixed, [this](int first, int last) {
        FSeqMakeFixed(state_.doc, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last));
    });
}

void EditCommands::FSeqMove(int dir, const MoveSettings& settings)
{
    if (settings.move) {
        RangeCommand(kUndoMove, [&](int first, int last) {
            ForSelectedCurves([&](Curve c) { MoveCurve(state_.doc, c, dir, settings.step, first, last); });
        });
    } else if (settings.scale) {
        RangeCommand(kUndoScale, [&](int first, int last) {
            ForSelectedCurves([&](Curve c) { ScaleCurve(state_.doc, c, dir, first, last, settings.factor); });
        });
    }
}

void EditCommands::EditCopy1Execute()
{
    for (int k = 0; k < kCurveCount; ++k)
        clipboard_.Curves[static_cast<std::size_t>(k)] = state_.curves.test(static_cast<std::size_t>(k));
    saveSelection();
    if (state_.SelStart == state_.SelEnd)
        selectAllQuietly();
    // A selection still being dragged can run backwards; the clipboard holds
    // at most the 512 frames of the record either way.
    const int frameCount = FSeqFrameCount(state_.doc);
    const int first = std::clamp(std::min(state_.SelStart, state_.SelEnd), 0, frameCount - 1);
    const int last = std::clamp(std::max(state_.SelStart, state_.SelEnd), first, frameCount - 1);
    clipboard_.Span = static_cast<std::uint16_t>(last - first);
    for (int f = first; f <= last; ++f)
        std::memcpy(clipboard_.Frames[static_cast<std::size_t>(f - first)].data(), FramePtr(state_.doc, f), kFrameSize);
    restoreSelection();
}

void EditCommands::EditPaste1Execute()
{
    hooks_.StoreUndo(kUndoPaste);
    const int frameCount = FSeqFrameCount(state_.doc);
    for (int i = 0; i <= clipboard_.Span; ++i) {
        const int target = state_.SelStart + i;
        if (target < 0 || target >= frameCount)
            continue;
        const auto& frame = clipboard_.Frames[static_cast<std::size_t>(i)];
        for (int n : kCurveOrder)
            if (clipboard_.Curves[static_cast<std::size_t>(n)]) {
                const Curve c = CurveFromNumber(n);
                SetCurveValue(state_.doc, c, target, FrameValue(frame.data(), c));
            }
    }
    state_.SelEnd = state_.SelStart + clipboard_.Span;
    hooks_.DrawFSeq();
}

void EditCommands::EditCut1Execute()
{
    EditCopy1Execute();
    EditDelete1Execute();
    hooks_.DrawFSeq();
}

}  // namespace vocalith
