#include "editor/pointer_tools.h"

#include "editor/curve_render.h"
#include "editor/curve_view.h"
#include "editor/edit_commands.h"
#include "model/fs1r_addresses.h"
#include "model/note_text.h"
#include "model/parameter_change.h"
#include "model/rounding.h"
#include "model/synth_law.h"

#include <algorithm>
#include <utility>

namespace vocalith {

namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kControlChange = 0xB0;

constexpr int kRows = 128;   // the level scale of YToRow

// The operator frequencies follow formants, which the spectrogram shows as
// bands; the pitch is the voice's fundamental, which a broadband spectrogram
// does not resolve.
bool SnapsToPeaks(Curve c)
{
    return c.kind == CurveKind::VFreq || c.kind == CurveKind::UFreq;
}

}  // namespace

const char* ToolName(Tool tool)
{
    switch (tool) {
    case Tool::LineDraw: return "LineDraw";
    case Tool::FreeHand: return "FreeHand";
    case Tool::Scratch: return "Scratch";
    case Tool::Select: break;
    }
    return "Select";
}

Tool ToolFromName(const std::string& name)
{
    for (Tool t : {Tool::LineDraw, Tool::FreeHand, Tool::Scratch})
        if (name == ToolName(t))
            return t;
    return Tool::Select;
}

// The Scratch tool sets controller 1 of the performance to move the FSeq
// position, then puts the performance into scratch mode; every other tool
// puts it back to playing the FSeq.
std::vector<ToolMessage> ToolParameterChanges(Tool tool)
{
    using S = PerformanceSetting;
    const auto change = [](S setting, std::uint16_t value) {
        return ToolMessage{kPerformanceBlock, kPerformanceCommon, PerformanceAddress(setting), value};
    };
    if (tool != Tool::Scratch)
        return {change(S::FSeqMode, kFSeqModeFSeq)};
    return {
        change(S::Ctrl1SourceSwitch, 4106),
        change(S::Ctrl1Destination, 47),
        change(S::Ctrl1Destination, 88),
        change(S::Ctrl1Depth, 95),
        change(S::FSeqMode, kFSeqModeScratch),
    };
}

Qt::CursorShape ToolCursor(Tool tool)
{
    switch (tool) {
    case Tool::LineDraw:
    case Tool::FreeHand: return Qt::CrossCursor;
    case Tool::Scratch: return Qt::SizeHorCursor;
    case Tool::Select: break;
    }
    return Qt::IBeamCursor;
}

int XToFrame(int x, int width, int frameCount)
{
    return width > 0 ? x * frameCount / width : 0;
}

int YToRow(int y, int height)
{
    return height > 0 ? y * kRows / height : 0;
}

int FreqValueAtY(int y, int height, FreqScale scale)
{
    return static_cast<int>(std::clamp<long long>(RoundHalfEven(FreqValueAtRow(y, height, scale)), 0, kMaxPitch));
}

int SnapPitchToSemitone(int v, int tune)
{
    // Tune adds (tune - 63) / 1024 octave, half a value a step.
    const double heard = v + (tune - kTuneCentre) / 2.0;
    const long long note = FreqToNote(static_cast<int>(RoundHalfEven(heard)));
    const long double snapped = HzToSynthValue(NoteToHz(static_cast<int>(note))) - (tune - kTuneCentre) / 2.0L;
    return static_cast<int>(std::clamp<long long>(RoundHalfEven(snapped), 0, kMaxPitch));
}

void WriteLineSegment(TFSeq& fseq, const CurveSelection& curves, DrawPoint a, DrawPoint b, const LineSnap& snap)
{
    if (b.frame <= a.frame)
        return;
    const int span = b.frame - a.frame;
    const int frameCount = FSeqFrameCount(fseq);
    const int from = std::max(a.frame, 0);
    const int to = std::min(b.frame, frameCount);   // exclusive
    bool snapsSome = false;
    if (snap.peaks && *snap.peaks)
        for (int n : kCurveOrder)
            snapsSome |= curves.test(static_cast<std::size_t>(n)) && SnapsToPeaks(CurveFromNumber(n));
    for (int f = from; f < to; ++f) {
        const double t = static_cast<double>(f - a.frame) / span;
        const int level = static_cast<int>(RoundHalfEven(t * (b.row - a.row) + a.row));
        const double exact = t * (b.freq - a.freq) + a.freq;
        const int freq = static_cast<int>(std::clamp<long long>(RoundHalfEven(exact), 0, kMaxPitch));
        const int pitch = snap.semitonesAtTune ? SnapPitchToSemitone(freq, *snap.semitonesAtTune) : freq;
        std::optional<int> snapped;
        if (snapsSome)
            snapped = (*snap.peaks)(f, exact);
        for (int n : kCurveOrder)
            if (curves.test(static_cast<std::size_t>(n))) {
                const Curve c = CurveFromNumber(n);
                const int value = IsLevel(c)                   ? level
                                  : c.kind == CurveKind::Pitch ? pitch
                                  : snapped && SnapsToPeaks(c) ? *snapped
                                                               : freq;
                SetCurveValue(fseq, c, f, value);
            }
    }
}

std::uint8_t ScratchPosition(int x, int width, int frameCount)
{
    if (width <= 0)
        return 0;
    const double p = static_cast<double>(x * frameCount) / 4 / width;
    return static_cast<std::uint8_t>(std::clamp<long long>(RoundHalfEven(p), 0, 127));
}

// The hertz a frequency value plays, one decimal below 100 Hz.
QString HzText(int value)
{
    const double hz = SynthValueToHz(value);
    return QString("(%1 Hz)").arg(hz, 0, 'f', hz < 100 ? 1 : 0);
}

QString SelStartText(int selStart) { return QString("SelStart: %1").arg(selStart); }
QString SelEndText(int selEnd) { return QString("SelEnd: %1").arg(selEnd); }

PointerReadout ReadPointer(QPoint pos, int width, int height, int frameCount, int selStart, int selEnd,
                           double framePeriodMs, std::optional<int> semitonesAtTune, FreqScale scale)
{
    const double h = height > 0 ? height : 1;
    const double y = pos.y();
    const std::uint16_t level = Wrap16(RoundHalfEven((h - y) / h * kMaxPitch));
    int freq = FreqValueAtY(pos.y(), height, scale);
    if (semitonesAtTune)
        freq = SnapPitchToSemitone(freq, *semitonesAtTune);
    PointerReadout r;
    const int frame = XToFrame(pos.x(), width, frameCount);
    r.frame = QString("Frame: %1").arg(frame);
    if (framePeriodMs > 0)
        r.frame += QString(" %1 s").arg(frame * framePeriodMs / 1000.0, 0, 'f', 3);
    r.level = QString("Level: %1").arg(level / 128);
    r.freq = QString("Freq: %1 ").arg(freq) + QString::fromStdString(FreqToNoteText(freq)) + " " + HzText(freq);
    r.selStart = SelStartText(selStart);
    r.selEnd = SelEndText(selEnd);
    return r;
}

// ---- the handlers ------------------------------------------------------------

PointerTools::PointerTools(EditorState& state, CurveView& view, PointerHooks hooks)
    : state_(state), view_(view), hooks_(std::move(hooks))
{
}

// Positions count in the zoomed width, from the first frame on.
int PointerTools::frameAt(int x) const { return XToFrame(view_.virtualX(x), view_.virtualWidth(), FSeqFrameCount(state_.doc)); }
int PointerTools::rowAt(int y) const { return YToRow(y, view_.height()); }

DrawPoint PointerTools::pointAt(QPoint pos) const
{
    return {frameAt(pos.x()), rowAt(pos.y()), FreqValueAtRow(pos.y(), view_.height(), view_.freqScale())};
}

LineSnap PointerTools::snapFor(Qt::KeyboardModifiers modifiers) const
{
    LineSnap snap;
    const Qt::KeyboardModifier peak = hooks_.peakModifier ? hooks_.peakModifier() : Qt::ControlModifier;
    if (modifiers & peak && hooks_.snapToPeak)
        snap.peaks = &hooks_.snapToPeak;
    if (modifiers & kSemitoneModifier)
        snap.semitonesAtTune = FSeqGetHeader(state_.doc, HeaderField::Tune);
    return snap;
}

void PointerTools::PbFSeqMouseDown(Qt::MouseButton button, QPoint pos)
{
    if (button != Qt::LeftButton)
        return;
    afterDoubleClick_ = false;
    switch (hooks_.currentTool()) {
    case Tool::Select: selectPress(pos); break;
    case Tool::LineDraw: linePress(pos); break;
    case Tool::FreeHand: freehandPress(pos); break;
    case Tool::Scratch: scratchPress(pos); break;
    }
}

void PointerTools::PbFSeqMouseMove(Qt::MouseButtons buttons, QPoint pos, Qt::KeyboardModifiers modifiers)
{
    const PointerReadout r = ReadPointer({view_.virtualX(pos.x()), pos.y()}, view_.virtualWidth(), view_.height(), FSeqFrameCount(state_.doc),
                                         state_.SelStart, state_.SelEnd,
                                         FramePeriodMs(FSeqGetHeader(state_.doc, HeaderField::SpeedAdjust)),
                                         snapFor(modifiers).semitonesAtTune, view_.freqScale());
    hooks_.showStatus(1, r.frame);
    hooks_.showStatus(2, r.level);
    hooks_.showStatus(3, r.freq);
    if (buttons & Qt::LeftButton && !afterDoubleClick_) {
        switch (hooks_.currentTool()) {
        case Tool::Select: selectDrag(pos); break;
        case Tool::LineDraw: lineDrag(pos); break;
        case Tool::FreeHand: freehandDrag(pos, modifiers); break;
        case Tool::Scratch: scratchDrag(pos); break;
        }
    }
    // The selection as this move left it, not as the previous one did.
    hooks_.showStatus(4, SelStartText(state_.SelStart));
    hooks_.showStatus(5, SelEndText(state_.SelEnd));
}

void PointerTools::PbFSeqMouseUp(Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers modifiers)
{
    if (button != Qt::LeftButton)
        return;
    if (std::exchange(afterDoubleClick_, false))
        return;
    switch (hooks_.currentTool()) {
    case Tool::Select: selectRelease(pos); break;
    case Tool::LineDraw: lineRelease(modifiers); break;
    case Tool::FreeHand: hooks_.DrawFSeq(); break;
    case Tool::Scratch: hooks_.sendShort(kNoteOff, kScratchNote, 0); break;
    }
}

// The second press of a double click arrives as the double click itself; its
// release must not shrink the selection it makes.
void PointerTools::PbFSeqDblClick(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    afterDoubleClick_ = true;
    state_.SelStart = 0;
    state_.SelEnd = FSeqFrameCount(state_.doc) - 1;
    hooks_.DrawFSeq();
}

void PointerTools::selectPress(QPoint pos)
{
    state_.SelStart = state_.SelEnd = frameAt(pos.x());
    hooks_.DrawFSeq();
}

// A drag moves only the selection's free end: the view repaints the columns
// it passed, not the whole curve area.
void PointerTools::selectDrag(QPoint pos)
{
    if (pos.x() >= 0 && pos.x() < view_.width())
        state_.SelEnd = frameAt(pos.x());
    view_.DrawSelection();
}

void PointerTools::selectRelease(QPoint pos)
{
    if (pos.x() >= 0 && pos.x() < view_.width())
        state_.SelEnd = frameAt(pos.x());
    if (state_.SelEnd < state_.SelStart)
        std::swap(state_.SelStart, state_.SelEnd);
    hooks_.DrawFSeq();
}

void PointerTools::writeLine(Qt::KeyboardModifiers modifiers)
{
    WriteLineSegment(state_.doc, state_.curves, anchor_, end_, snapFor(modifiers));
}

void PointerTools::linePress(QPoint pos)
{
    anchor_ = pointAt(pos);
    lineMoved_ = false;
}

void PointerTools::lineDrag(QPoint pos)
{
    end_ = pointAt(pos);
    lineMoved_ = true;
    // The bitmap spans the zoomed width: both ends in its coordinates.
    const int w = view_.virtualWidth();
    const int h = view_.height();
    const QPoint from(w * anchor_.frame / FSeqFrameCount(state_.doc), h * anchor_.row / kRows);
    view_.setRubberBand(from, {view_.virtualX(pos.x()), pos.y()}, kRubberBandColor);
}

// A click without a drag draws nothing: the end point of an earlier stroke
// belongs to that stroke.
void PointerTools::lineRelease(Qt::KeyboardModifiers modifiers)
{
    hooks_.StoreUndo(kUndoLineDraw);
    if (lineMoved_) {
        if (end_.frame < anchor_.frame)
            std::swap(anchor_, end_);
        if (anchor_.frame >= 0 && anchor_.frame < FSeqFrameCount(state_.doc) && end_.frame > anchor_.frame)
            writeLine(modifiers);
    }
    lineMoved_ = false;
    hooks_.DrawFSeq();
}

void PointerTools::freehandPress(QPoint pos)
{
    hooks_.StoreUndo(kUndoFreehand);
    anchor_ = pointAt(pos);
    trailPoint_ = pos;
}

// Only the trail is drawn while painting; the release redraws the curves.
void PointerTools::freehandDrag(QPoint pos, Qt::KeyboardModifiers modifiers)
{
    const DrawPoint current = pointAt(pos);
    end_ = current;
    if (end_.frame < anchor_.frame)
        std::swap(anchor_, end_);
    if (anchor_.frame != end_.frame)
        writeLine(modifiers);
    anchor_ = current;
    view_.addTrailSegment(trailPoint_, pos);
    trailPoint_ = pos;
}

void PointerTools::scratchPress(QPoint pos)
{
    if (pos.x() <= 0 || pos.x() >= view_.width())
        return;
    hooks_.sendShort(kNoteOff, kScratchNote, 0);
    hooks_.sendShort(kNoteOn, kScratchNote, kScratchVelocity);
    scratchDrag(pos, true);
}

void PointerTools::scratchDrag(QPoint pos, bool press)
{
    if (pos.x() <= 0 || pos.x() >= view_.width())
        return;
    hooks_.sendShort(kControlChange, kScratchController,
                     ScratchPosition(view_.virtualX(pos.x()), view_.virtualWidth(), FSeqFrameCount(state_.doc)));
    if (hooks_.scratchSound)
        hooks_.scratchSound(frameAt(pos.x()), press);
}

}  // namespace vocalith
