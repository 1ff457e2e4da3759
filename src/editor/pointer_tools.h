#pragma once

// The four pointer tools of the curve area: Select marks frames, LineDraw
// draws a straight line into the selected curves, Freehand paints them by
// dragging, Scratch turns the pointer's position into the synthesizer's
// FSeq position controller. Whatever the tool, the status bar reads out the
// frame and value under the pointer.

#include "editor/curve_render.h"
#include "editor/editor_state.h"

#include <QPoint>
#include <QRgb>
#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vocalith {

class CurveView;

enum class Tool { Select, LineDraw, FreeHand, Scratch };

// The names CurrentTool holds.
const char* ToolName(Tool tool);
// Unknown names count as Select.
Tool ToolFromName(const std::string& name);

// One parameter change a tool button sends.
struct ToolMessage {
    std::uint8_t high, mid, low;
    std::uint16_t value;
};
// What choosing a tool tells the synthesizer, in sending order: Scratch sets
// the performance up for scratching and switches the part's FSeq mode to
// "Scratch"; the other tools switch it back to "FSeq".
std::vector<ToolMessage> ToolParameterChanges(Tool tool);
// The pointer shape over the curve area.
Qt::CursorShape ToolCursor(Tool tool);

// Pointer to frame and to row (0..127 from top to bottom; row r stands for
// the level byte r). Integer divisions truncate toward zero.
int XToFrame(int x, int width, int frameCount);
int YToRow(int y, int height);
// The pitch or frequency value under the pointer: the value the curve area
// draws on that pixel row (FreqValueAtRow), rounded, within 0..16383. What
// the drawing tools write and what the read-out says.
int FreqValueAtY(int y, int height, FreqScale scale = {});

// The pitch value nearest v that sounds an equal-tempered semitone (A4 =
// 440 Hz) once the synthesizer has added the FSeq's Tune (63 adds nothing,
// each step 1/1024 octave). The key and Note Assign move it by whole semitones.
int SnapPitchToSemitone(int v, int tune);

// A drawing point: frame, row (for the levels) and the frequency value
// exactly under the pointer (for the pitch and the frequencies).
struct DrawPoint {
    int frame = 0;
    int row = 0;
    double freq = 0;
    bool operator==(const DrawPoint&) const = default;
};

// The frequency value a frequency curve snaps to at a frame near a value
// (the source's spectral peak there); nothing keeps the drawn value.
using PeakSnap = std::function<std::optional<int>(int frame, double value)>;

// What a drawn line snaps to.
struct LineSnap {
    // The operator frequencies to the source's peaks; may be null.
    const PeakSnap* peaks = nullptr;
    // The pitch to the semitones heard at this Tune.
    std::optional<int> semitonesAtTune;
};

// Writes the line from a to b (a.frame < b.frame; otherwise nothing) into
// every selected curve: frames a.frame .. b.frame - 1, the end frame itself
// left alone, each value clamped by the setters, frames outside the FSeq
// skipped. Levels follow the rows, the pitch and the frequencies the exact
// values from a.freq to b.freq. With peaks, the operator frequency curves
// take at each frame the value the snap finds near the line's own where it
// finds one; with semitones, the pitch takes the nearest semitone.
void WriteLineSegment(TFSeq& fseq, const CurveSelection& curves, DrawPoint a, DrawPoint b, const LineSnap& snap = {});

// The Scratch tool's controller value at x: the frame position divided by 4,
// rounded. Kept within a MIDI data byte.
std::uint8_t ScratchPosition(int x, int width, int frameCount);

// Status-bar texts under the pointer, panels 1 to 5.
struct PointerReadout {
    QString frame, level, freq, selStart, selEnd;
};
// The status-bar texts of the selection ends.
QString SelStartText(int selStart);
QString SelEndText(int selEnd);
// With a frame period the frame's time follows its number ("Frame: 123 0.972 s");
// the frequency gives its value, note and hertz ("Freq: 13455 A 4 (447 Hz)"),
// the value snapped to a semitone when the tune of the snap is given.
PointerReadout ReadPointer(QPoint pos, int width, int height, int frameCount, int selStart, int selEnd,
                           double framePeriodMs = 0, std::optional<int> semitonesAtTune = std::nullopt,
                           FreqScale scale = {});

// The rubber band of the line tool.
constexpr QRgb kRubberBandColor = 0xC0FFFF80;

// Undo names of the drawing tools.
inline constexpr const char* kUndoLineDraw = "LineDraw";
inline constexpr const char* kUndoFreehand = "Freehand Draw";

// Channel messages of the Scratch tool, on MIDI channel 1.
inline constexpr std::uint8_t kScratchNote = 60;
inline constexpr std::uint8_t kScratchVelocity = 105;
inline constexpr std::uint8_t kScratchController = 1;

// What the tools need from the window around them.
struct PointerHooks {
    std::function<Tool()> currentTool;
    std::function<void(const std::string&)> StoreUndo;
    std::function<void()> DrawFSeq;
    // A short message, sent only while an output is configured.
    std::function<void(std::uint8_t, std::uint8_t, std::uint8_t)> sendShort;
    // Status-bar panel 1..5.
    std::function<void(int, const QString&)> showStatus;
    // Where LineDraw and Freehand with the peak modifier held snap the
    // frequency curves; may be empty.
    PeakSnap snapToPeak;
    // The modifier that asks for that snap (Ctrl when empty): desktops may
    // take Alt or Super with a drag for themselves.
    std::function<Qt::KeyboardModifier()> peakModifier;
    // The frame under the Scratch tool, for a sound of the program's own
    // when no synthesizer listens; `press` is true for the press that starts
    // a scratch, false for the drag after it. May be empty.
    std::function<void(int frame, bool press)> scratchSound;
};

// The mouse handlers of the curve area.
class PointerTools {
public:
    PointerTools(EditorState& state, CurveView& view, PointerHooks hooks);

    // With the peak modifier held (Ctrl unless set otherwise), LineDraw (at
    // the release) and Freehand (at each move) snap the frequency curves they
    // draw to the source's spectral peak near the pointer; with Shift held
    // they snap the pitch to semitones.
    void PbFSeqMouseDown(Qt::MouseButton button, QPoint pos);
    void PbFSeqMouseMove(Qt::MouseButtons buttons, QPoint pos, Qt::KeyboardModifiers modifiers = {});
    void PbFSeqMouseUp(Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers modifiers = {});
    // Selects every frame; the press and release that make up the double
    // click change nothing more.
    void PbFSeqDblClick(Qt::MouseButton button);

    static constexpr Qt::KeyboardModifier kSemitoneModifier = Qt::ShiftModifier;

    DrawPoint DrawAnchor() const { return anchor_; }
    DrawPoint DrawEnd() const { return end_; }

private:
    int frameAt(int x) const;
    int rowAt(int y) const;
    DrawPoint pointAt(QPoint pos) const;
    LineSnap snapFor(Qt::KeyboardModifiers modifiers) const;
    void selectPress(QPoint pos);
    void selectDrag(QPoint pos);
    void selectRelease(QPoint pos);
    void linePress(QPoint pos);
    void lineDrag(QPoint pos);
    void lineRelease(Qt::KeyboardModifiers modifiers);
    void freehandPress(QPoint pos);
    void freehandDrag(QPoint pos, Qt::KeyboardModifiers modifiers);
    // Writes the line from anchor_ to end_, snapped as the modifiers ask.
    void writeLine(Qt::KeyboardModifiers modifiers);
    void scratchPress(QPoint pos);
    void scratchDrag(QPoint pos, bool press = false);

    EditorState& state_;
    CurveView& view_;
    PointerHooks hooks_;
    DrawPoint anchor_;
    DrawPoint end_;
    bool lineMoved_ = false;      // a LineDraw drag happened since the press
    bool afterDoubleClick_ = false;
    QPoint trailPoint_;
};

}  // namespace vocalith
