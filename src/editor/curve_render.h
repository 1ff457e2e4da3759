#pragma once

// Drawing of the curve area and its ruler into 32-bit bitmaps. No widgets:
// the view owns the bitmap and shows it; tests and the benchmark render
// straight into a QImage.

#include "editor/editor_state.h"
#include "model/fseq.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QString>

#include <optional>
#include <vector>

namespace vocalith {

// ---- coordinates ------------------------------------------------------------
// Integer divisions truncate toward zero. The last frame lands on x = width,
// one pixel right of the last column.
int FrameToX(int frame, int width, int frameCount);

// The band of pitch and frequency values the curve area spans, from its
// bottom edge up: the upper half of the value range unless zoomed in on a band.
struct FreqScale {
    int bottom = 8192;
    int span = 8192;
    bool operator==(const FreqScale&) const = default;
};
inline constexpr int kFreqScaleTop = 16384;

// bottom + span would be the top edge, bottom the bottom; lower values sit
// on the bottom row, higher ones above the top.
int FreqToY(int value, int height, FreqScale scale = {});
// Level 0 is the top edge; 127 is just above the bottom.
int LevelToY(int level, int height);
// The frequency value at the centre of a row: FreqToY of it gives the row
// back (above the bottom row, where the lower values gather). For what is
// drawn behind the frequency curves, so it lies where they would.
double FreqValueAtRow(int row, int height, FreqScale scale = {});

// ---- colours ----------------------------------------------------------------
// The bitmap stays opaque: plain fills store alpha 255, since an alpha byte
// in a premultiplied image would otherwise change what the screen shows.
constexpr QRgb kBackgroundColor = 0xFF000000;
constexpr QRgb kLoopBandColor = 0xFF000066;         // LoopStart < LoopEnd
constexpr QRgb kReversedLoopBandColor = 0xFF660000; // otherwise
constexpr QRgb kSelectionBandColor = 0x80A0A0A0;    // blended
constexpr QRgb kSelectionLineColor = 0xFFFFFFFF;
constexpr QRgb kTrackerColor = 0xFF808040;
constexpr int kSelectedCurveAlpha = 208;
constexpr int kGhostCurveAlpha = 16;
constexpr int kRampMasterAlpha = 96;
constexpr QRgb kRulerBackground = 0xFFA09683;
constexpr QRgb kRulerTickColor = 0xFFEEEEEE;
constexpr QRgb kRulerLabelColor = 0xFFFFFFFF;
constexpr int kRulerWidth = 28;

// The curve's colour, alpha byte 0 (curve numbers as the curve list has them).
QRgb CurveColor(int curve);
// The curve's value at a frame (curve numbers as the curve list has them).
int CurveValue(const TFSeq& fseq, int curve, int frame);
// The curve's row for a value: the frequency scale for pitch and
// frequencies, the level scale for levels.
int CurveValueToY(int curve, int value, int height, FreqScale scale = {});

// The 1 x 256 opaque background picture: black at the top to blue (0, 0, 254).
QImage MakeBackgroundRamp();

// ---- the curve area -------------------------------------------------------

// Everything one redraw reads. The selection ends are taken as given: the
// owner clamps them (EditorState::ClampSelection) before it renders.
struct CurveScene {
    const TFSeq* doc = nullptr;
    int SelStart = 0;
    int SelEnd = 0;
    CurveSelection curves;
    bool HighQualityDisplay = true;
    std::optional<int> trackerPattern;   // 1-based, only while the tracker is visible
    // A premultiplied picture of the image's size blended over the bands and
    // under the curves (the source's spectrogram); null for none.
    const QImage* backdrop = nullptr;
    FreqScale freqScale;   // the pitch and the frequencies; levels always fill the height
};

// Redraws the whole image (Format_ARGB32_Premultiplied; another format is
// replaced by one of the same size): background, loop band, selection, tracker
// pattern, background ramp, backdrop, curves. Everything is clipped to the image.
void RenderFSeqCurves(QImage& image, const CurveScene& scene);
// Redraws only the columns x0 .. x1 - 1 (clipped to the image) and leaves
// the others alone; they come out exactly as a whole redraw draws them. For
// a change that moves only a few columns, such as a selection end.
void RenderFSeqCurveColumns(QImage& image, const CurveScene& scene, int x0, int x1);

// An antialiased, alpha-blended, 1-pixel line between pixel centres, clipped
// to the image; both end pixels are covered. For the rubber band of the line tool.
void DrawLineAA(QImage& image, QPoint from, QPoint to, QRgb argb);
// Rectangles that together hold every pixel DrawLineAA(from, to) can touch,
// not overlapping, at most 16 along the line: far less than its bounding
// box when the line is long and slanted. Not clipped to any image.
std::vector<QRect> LineCover(QPoint from, QPoint to);

// ---- the ruler --------------------------------------------------------------

struct RulerTick {
    int y;       // row of the tick in the ruler
    int label;   // the number written beside it
};
// The ticks of a ruler of the given height beside a curve area of curveHeight:
// height div 16 positions, those too near either end left out.
std::vector<RulerTick> RulerTicks(int rulerHeight, int curveHeight);

// What the ruler's labels say: Plain numbers 0..90 down the ruler, the
// Hertz of the frequency scale at round values, or the Notes C of each octave.
enum class RulerUnits { Plain, Hertz, Notes };

struct FreqRulerTick {
    int y;
    QString label;
};
// The ticks of the Hertz or Notes ruler: each at the row where the curve
// area draws that frequency, those too near either end or the tick above left out.
std::vector<FreqRulerTick> FreqRulerTicks(int rulerHeight, int curveHeight, RulerUnits units, FreqScale scale = {});

// Redraws the ruler image; tick positions follow the curve area's height.
void RenderRuler(QImage& image, int curveHeight, RulerUnits units = RulerUnits::Plain, FreqScale scale = {});

}  // namespace vocalith
