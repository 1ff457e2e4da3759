#pragma once

// The edit commands: the curve transforms applied to the selected curves over
// the selected frames, and Cut, Copy and Paste through a clipboard of the
// program's own (the system clipboard never sees frame data). No widgets: the
// window hands in how to take an undo snapshot and how to redraw.

#include "editor/editor_state.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vocalith {

// Frames copied with the curve flags of the moment of copying. All zero at
// start: no curve flagged, one frame (Span 0) of zeros.
struct TCurveClipboard {
    std::array<bool, kCurveCount> Curves{};
    std::array<std::array<std::uint8_t, kFrameSize>, kMaxFrames> Frames{};
    std::uint16_t Span = 0;   // last copied frame minus first
};

// What the commands need from the window around them.
struct EditHooks {
    std::function<void(const std::string&)> StoreUndo;   // snapshot before a change
    std::function<void()> DrawFSeq;                       // redraw after one
    // The status bar's message panel, for a command that found nothing to
    // change; may be empty.
    std::function<void(const std::string&)> tell;
};

// Undo names the commands use.
inline constexpr const char* kUndoDelete = "Delete";
inline constexpr const char* kUndoPaste = "Paste";
inline constexpr const char* kUndoSmooth = "Smooth";
inline constexpr const char* kUndoReverse = "Reverse";
inline constexpr const char* kUndoNormalise = "Normalise";
inline constexpr const char* kUndoMakeFixed = "Make Fixed";
inline constexpr const char* kUndoMove = "Move";
inline constexpr const char* kUndoScale = "Scale";

// The arrow buttons' settings at the moment of a click.
struct MoveSettings {
    bool move = true;             // rdMove checked
    bool scale = false;           // rdScale checked
    int step = 4;                 // spStepSize
    long double factor = 1.1L;    // spStepSizeFloat
};

class EditCommands {
public:
    EditCommands(EditorState& state, EditHooks hooks);

    // Selection 0 .. frame count - 1, then a redraw.
    void EditSelectAll1Execute();

    void EditCopy1Execute();    // no snapshot
    void EditPaste1Execute();   // "Paste", always at SelStart
    void EditCut1Execute();     // Copy, then Delete

    // Range commands: an empty selection means the whole FSeq and stays empty.
    // One that changes nothing takes no undo step and leaves the file unchanged.
    void EditDelete1Execute();
    // Smooth draws on smoothWidth() frames either side (SmoothCurve).
    void EditSmoothExecute();
    void setSmoothWidth(int width) { smoothWidth_ = width; }
    int smoothWidth() const { return smoothWidth_; }
    void EditReverseExecute();
    void EditNormaliseExecute();   // all 16 level curves, whatever is checked
    void btnMakeFixedClick();      // all 8 voiced frequencies, whatever is checked
    // An arrow button: dir is its Tag (kDirLeft .. kDirDown). Slides in Move
    // mode, scales in Scale mode (up multiplies, down divides).
    void FSeqMove(int dir, const MoveSettings& settings);

    const TCurveClipboard& CurveClipboard() const { return clipboard_; }
    int SavedSelStart() const { return savedSelStart_; }

private:
    // Snapshot, whole FSeq for an empty selection, the routine on first..last,
    // selection back, redraw.
    void RangeCommand(const char* undoName, const std::function<void(int first, int last)>& routine);
    // The routine once per selected curve, in kCurveOrder.
    void ForSelectedCurves(const std::function<void(Curve)>& routine);
    void saveSelection();
    void restoreSelection();
    void selectAllQuietly();

    EditorState& state_;
    EditHooks hooks_;
    TCurveClipboard clipboard_;
    int savedSelStart_ = 0;
    int savedSelEnd_ = 0;
    int smoothWidth_ = 1;
};

}  // namespace vocalith
