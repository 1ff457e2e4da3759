#include "editor/time_ruler.h"

#include "editor/curve_render.h"
#include "editor/curve_view.h"
#include "editor/editor_state.h"
#include "model/synth_law.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace vocalith {

std::vector<TimeTick> TimeRulerTicks(int offset, int width, int virtualWidth, int frameCount, double framePeriodMs,
                                     bool frames, int minSpacing)
{
    std::vector<TimeTick> ticks;
    if (width <= 0 || virtualWidth <= 0 || frameCount < 2 || framePeriodMs <= 0)
        return ticks;
    // Units (seconds or frames) per pixel of the zoomed width.
    const double unit = frames ? 1.0 : framePeriodMs / 1000.0;
    const double perPixel = (frameCount - 1) * unit / virtualWidth;
    static const double kSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200};
    double step = 0;
    for (double s : kSteps)
        if (s / perPixel >= minSpacing && (!frames || s >= 1)) {
            step = s;
            break;
        }
    if (step == 0)
        return ticks;
    const int decimals = frames ? 0 : std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    const double first = std::ceil(offset * perPixel / step - 1e-9) * step;
    for (double v = first; v <= (offset + width) * perPixel + 1e-9; v += step) {
        const int x = static_cast<int>(std::lround(v / perPixel)) - offset;
        if (x < 0 || x > width)
            continue;
        const QString label = frames ? QString::number(std::lround(v)) : QString::number(v, 'f', decimals) + " s";
        ticks.push_back({x, label});
    }
    return ticks;
}

TimeRulerView::TimeRulerView(CurveView* view, const EditorState* state, QWidget* parent)
    : QWidget(parent), view_(view), state_(state)
{
    setObjectName("pbTime");
    setFixedHeight(16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(view, &CurveView::viewMoved, this, qOverload<>(&QWidget::update));
    connect(view, &CurveView::resized, this, qOverload<>(&QWidget::update));
}

void TimeRulerView::setShowsFrames(bool on)
{
    frames_ = on;
    update();
}

void TimeRulerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(kRulerBackground));
    if (!state_ || !view_)
        return;
    const int frames = FSeqFrameCount(state_->doc);
    const double period = FramePeriodMs(FSeqGetHeader(state_->doc, HeaderField::SpeedAdjust));
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    for (const TimeTick& t : TimeRulerTicks(view_->offset(), view_->width(), view_->virtualWidth(), frames, period, frames_)) {
        p.fillRect(QRect(t.x, 0, 1, 5), QColor::fromRgba(kRulerTickColor));
        p.setPen(QColor::fromRgba(kRulerLabelColor));
        p.drawText(QRect(t.x + 2, 2, 80, height() - 2), Qt::AlignLeft | Qt::AlignTop, t.label);
    }
}

void TimeRulerView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* seconds = menu.addAction("Seconds");
    QAction* frames = menu.addAction("Frames");
    seconds->setCheckable(true);
    frames->setCheckable(true);
    seconds->setChecked(!frames_);
    frames->setChecked(frames_);
    if (QAction* chosen = menu.exec(event->globalPos()))
        setShowsFrames(chosen == frames);
}

}  // namespace vocalith
