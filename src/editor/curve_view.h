#pragma once

// The curve area `PbFSeq` and its ruler `pbVert`. Each owns an off-screen
// bitmap that it draws into and copies to the screen when repainted.

#include "editor/curve_render.h"
#include "editor/editor_state.h"

#include <QImage>
#include <QLine>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace vocalith {

class CurveView : public QWidget {
    Q_OBJECT
public:
    explicit CurveView(QWidget* parent = nullptr);

    // The state whose document, selection and curve selection are shown.
    void setEditorState(EditorState* state) { state_ = state; }

    void setHighQualityDisplay(bool on) { highQuality_ = on; }
    bool highQualityDisplay() const { return highQuality_; }

    // The tracker's current pattern (1-based) while it is visible, else none.
    void setTrackerPattern(std::optional<int> pattern) { trackerPattern_ = pattern; }
    std::optional<int> trackerPattern() const { return trackerPattern_; }
    // A line over the curves that says what to do first; empty for none.
    void setEmptyHint(const QString& text);
    QString emptyHint() const { return emptyHint_; }

    // Rebuilds the whole bitmap from the state (clamping the selection first)
    // and schedules one repaint.
    void DrawFSeq();

    // Redraws only the columns where the selection band moved since the last
    // drawing (clamping the selection first), for a selection changing under
    // the pointer; the rest of the picture must be as the last DrawFSeq left
    // it. Anything else that changed the bitmap's size or backdrop makes it
    // a whole DrawFSeq.
    void DrawSelection();

    // The line tool's rubber band from `from` to `to` (bitmap coordinates),
    // drawn into the bitmap over the curves. A new band replaces the one
    // before: only the pixels the two cover are put back and repainted. The
    // next DrawFSeq removes it.
    void setRubberBand(QPoint from, QPoint to, QRgb argb);

    // The bitmap, for drawing over the curves; call update() afterwards.
    QImage& bitmap() { return image_; }
    const QImage& bitmap() const { return image_; }

    // A line drawn over the bitmap on screen only (the freehand trail);
    // the next DrawFSeq removes it.
    void addTrailSegment(QPoint from, QPoint to);

    // The frame the sound has reached while the FSeq plays, drawn as a line
    // over the curves on screen only; -1 draws none.
    void setPlayCursor(int frame);
    int playCursor() const { return playCursor_; }
    // Where the play cursor stands, -1 for none.
    int playCursorX() const;

    // What is drawn behind the curves, made for the bitmap's size: the maker
    // is called again when that size or the frame count changes, or after
    // invalidateBackdrop. An empty maker draws nothing behind the curves.
    // It gets the frequency band the rows stand for.
    using BackdropMaker = std::function<QImage(QSize, FreqScale)>;
    void setBackdropMaker(BackdropMaker maker);
    void invalidateBackdrop() { backdrop_ = QImage(); backdropFrames_ = -1; backdropSize_ = {}; }
    const QImage& backdrop() const { return backdrop_; }

    QSize sizeHint() const override { return {600, 300}; }

    // ---- zoom and scroll in time ---------------------------------------
    // Zoomed, the whole FSeq is drawn across a virtual width of zoom times
    // the widget's width; the widget shows the part from offset() on. Every
    // pointer position maps into that virtual width (virtualX()).
    int zoom() const { return zoom_; }
    int maxZoom() const;
    int offset() const { return offset_; }
    int virtualWidth() const { return width() * zoom_; }
    int virtualX(int x) const { return x + offset_; }
    // Zooms so the frame under anchorX stays under it.
    void setZoom(int zoom, int anchorX);
    void setOffset(int offset);

    // ---- zoom and scroll in frequency ----------------------------------
    // Zoomed, the pitch and the frequency curves span 1/freqZoom of the
    // value range over the whole height (levels keep the whole height).
    int freqZoom() const { return freqZoom_; }
    FreqScale freqScale() const { return {freqBottom_, kFreqScaleTop / 2 / freqZoom_}; }
    // Zooms so the value on row anchorY stays on it; 1 to kMaxFreqZoom.
    void setFreqZoom(int zoom, int anchorY);
    // Moves the band up (steps > 0) or down by an eighth of its span a step.
    void scrollFreq(int steps);
    static constexpr int kMaxFreqZoom = 16;

signals:
    // Zoom or scroll position changed.
    void viewMoved();
    void mousePressed(QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    // Shift with an arrow key moved the selection's free end.
    void selectionChangedByKeys();
    void mouseMoved(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void mouseReleased(QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void mouseDoubleClicked(QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void resized();

protected:
    // Shift+Left/Right move the selection's free end a frame (Shift+Home/End
    // to the first or last frame), as Shift with the arrows does in text.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Ctrl+wheel zooms around the pointer; the plain wheel moves along the
    // frames. With Shift they zoom and move in frequency instead.
    void wheelEvent(QWheelEvent* event) override;

private:
    CurveScene scene() const;
    // The backdrop is made for the bitmap as it is now.
    bool backdropCurrent() const;

    int zoom_ = 1;
    int offset_ = 0;
    int freqZoom_ = 1;
    int freqBottom_ = kFreqScaleTop / 2;
    EditorState* state_ = nullptr;
    bool highQuality_ = true;
    std::optional<int> trackerPattern_;
    QString emptyHint_;
    QImage image_;
    std::vector<QLine> trail_;
    int playCursor_ = -1;
    BackdropMaker backdropMaker_;
    QImage backdrop_;
    int backdropFrames_ = -1;   // the frame count backdrop_ was made for
    QSize backdropSize_;        // and the bitmap size
    FreqScale backdropScale_;   // and the frequency band
    bool drawn_ = false;        // the bitmap shows the state as of drawnSel_
    int drawnSelStart_ = 0;
    int drawnSelEnd_ = 0;
    // The rubber band's pieces of the bitmap and the pixels under them, row
    // after row, piece after piece.
    std::vector<QRect> bandRects_;
    std::vector<QRgb> bandPixels_;
};

class RulerView : public QWidget {
    Q_OBJECT
public:
    explicit RulerView(QWidget* parent = nullptr);

    // The curve area whose height places the ticks; the ruler also redraws
    // when that area changes size.
    void setCurveView(CurveView* view);

    // Draws the ruler for the current sizes (run on every resize).
    void pbVertResize();

    const QImage& bitmap() const { return image_; }

    // Hertz unless asked otherwise; the context menu offers note names.
    RulerUnits units() const { return units_; }
    void setUnits(RulerUnits units);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    RulerUnits units_ = RulerUnits::Hertz;
    CurveView* curveView_ = nullptr;
    QImage image_;
};

}  // namespace vocalith
