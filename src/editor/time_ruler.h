#pragma once

// The time ruler under the curve area: seconds at the FSeq's frame period
// (Speed Adjust at 100 %), or frame numbers on request, following the curve
// area's zoom and scroll. Its context menu switches between the two.

#include <QString>
#include <QWidget>

#include <vector>

namespace vocalith {

class CurveView;
struct EditorState;

struct TimeTick {
    int x;          // column in the curve area's visible part
    QString label;
};

// The labelled ticks for a visible width starting at offset within a zoomed
// width showing frameCount frames of framePeriodMs each: a round step in
// seconds (or frames) leaving at least minSpacing pixels between labels.
std::vector<TimeTick> TimeRulerTicks(int offset, int width, int virtualWidth, int frameCount, double framePeriodMs,
                                     bool frames, int minSpacing = 56);

class TimeRulerView : public QWidget {
    Q_OBJECT
public:
    TimeRulerView(CurveView* view, const EditorState* state, QWidget* parent = nullptr);

    bool showsFrames() const { return frames_; }
    void setShowsFrames(bool on);

    QSize sizeHint() const override { return {600, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CurveView* view_;
    const EditorState* state_;
    bool frames_ = false;
};

}  // namespace vocalith
