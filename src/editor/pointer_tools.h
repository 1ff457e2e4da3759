#pragma once

// The four pointer tools of the curve area: Select marks frames, LineDraw
// draws a straight line into the selected curves, Freehand paints them by
// dragging, Scratch turns the pointer's position into the synthesizer's
// FSeq position controller. Whatever the tool, the status bar reads out the
// frame and value under the pointer.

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
// the level byte r and the pitch or frequency value 16383 - 64r). Integer
// divisions truncate toward zero.
int XToFrame(int x, int width, int frameCount);
int YToRow(int y, int height);

// A drawing point: frame and row.
struct DrawPoint {
    int frame = 0;
    int row = 0;
    bool operator==(const DrawPoint&) const = default;
};

// The frequency value a frequency curve snaps to at a frame near a value
// (the source's spectral peak there); nothing keeps the drawn value.
using PeakSnap = std::function<std::optional<int>(int frame, double value)>;

// Snapping along a line: the frequency values exactly under the pointer at
// its two ends, finer than a row.
struct LineSnap {
    const PeakSnap& snap;
    double freqA = 0;
    double freqB = 0;
};

// Writes the line from a to b (a.frame < b.frame; otherwise nothing) into
// every selected curve: frames a.frame .. b.frame - 1, the end frame itself
// left alone, each value clamped by the setters, frames outside the FSeq
// skipped. With a snap, the operator frequency curves take at each frame the
// value it finds near the line's own (from freqA to freqB) where it finds
// one, and the row's value where not; the pitch and the levels keep the rows.
void WriteLineSegment(TFSeq& fseq, const CurveSelection& curves, DrawPoint a, DrawPoint b,
                      const LineSnap* snap = nullptr);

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
// the frequency gives its value, note and hertz ("Freq: 13434 A 4 (442 Hz)").
PointerReadout ReadPointer(QPoint pos, int width, int height, int frameCount, int selStart, int selEnd,
                           double framePeriodMs = 0);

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
    // Where LineDraw and Freehand with Alt held snap the frequency curves;
    // may be empty.
    PeakSnap snapToPeak;
    // The frame under the Scratch tool, for a sound of the program's own
    // when no synthesizer listens; `press` is true for the press that starts
    // a scratch, false for the drag after it. May be empty.
    std::function<void(int frame, bool press)> scratchSound;
};

// The mouse handlers of the curve area.
class PointerTools {
public:
    PointerTools(EditorState& state, CurveView& view, PointerHooks hooks);

    // With Alt held, LineDraw (at the release) and Freehand (at each move)
    // snap the frequency curves they draw to the spectral peak nearest the
    // pointer within a semitone.
    void PbFSeqMouseDown(Qt::MouseButton button, QPoint pos);
    void PbFSeqMouseMove(Qt::MouseButtons buttons, QPoint pos, Qt::KeyboardModifiers modifiers = {});
    void PbFSeqMouseUp(Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers modifiers = {});
    // Selects every frame; the press and release that make up the double
    // click change nothing more.
    void PbFSeqDblClick(Qt::MouseButton button);

    DrawPoint DrawAnchor() const { return anchor_; }
    DrawPoint DrawEnd() const { return end_; }

private:
    int frameAt(int x) const;
    int rowAt(int y) const;
    void selectPress(QPoint pos);
    void selectDrag(QPoint pos);
    void selectRelease(QPoint pos);
    void linePress(QPoint pos);
    void lineDrag(QPoint pos);
    void lineRelease(bool snap);
    void freehandPress(QPoint pos);
    void freehandDrag(QPoint pos, bool snap);
    // Writes the line from anchor_ to end_, its frequencies snapped to the
    // source's peaks when asked and a hook is there.
    void writeLine(bool snap);
    void scratchPress(QPoint pos);
    void scratchDrag(QPoint pos, bool press = false);

    EditorState& state_;
    CurveView& view_;
    PointerHooks hooks_;
    DrawPoint anchor_;
    DrawPoint end_;
    double anchorFreq_ = 0;   // the frequency values exactly under the pointer
    double endFreq_ = 0;
    bool lineMoved_ = false;      // a LineDraw drag happened since the press
    bool afterDoubleClick_ = false;
    QPoint trailPoint_;
};

}  // namespace vocalith
