#include "editor/curve_view.h"

#include "ui/hint.h"
#include "ui/messages.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace vocalith {

namespace {

constexpr int kMaxZoomFactor = 16;
constexpr int kMaxVirtualWidth = 16384;

QPoint EventPos(const QMouseEvent* event)
{
    return event->position().toPoint();
}

}  // namespace

// ---- CurveView -------------------------------------------------------------------

CurveView::CurveView(QWidget* parent) : QWidget(parent)
{
    setObjectName("PbFSeq");
    SetHint(this, "FSeq Data");
    setMinimumHeight(16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The bitmap covers every pixel; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pointer read-out follows the mouse with no button held.
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
}

CurveScene CurveView::scene() const
{
    CurveScene scene;
    if (state_) {
        scene.doc = &state_->doc;
        scene.SelStart = state_->SelStart;
        scene.SelEnd = state_->SelEnd;
        scene.curves = state_->curves;
    }
    scene.HighQualityDisplay = highQuality_;
    scene.freqScale = freqScale();
    scene.trackerPattern = trackerPattern_;
    if (backdropMaker_ && state_ && !backdrop_.isNull())
        scene.backdrop = &backdrop_;
    return scene;
}

bool CurveView::backdropCurrent() const
{
    return !backdropMaker_ || !state_ ||
           (backdropSize_ == image_.size() && backdropFrames_ == FSeqFrameCount(state_->doc) &&
            backdropScale_ == freqScale());
}

void CurveView::DrawFSeq()
{
    // A shrunk window may leave the zoom or the scroll position too far out.
    zoom_ = std::clamp(zoom_, 1, maxZoom());
    offset_ = std::clamp(offset_, 0, virtualWidth() - width());
    const QSize virtualSize(virtualWidth(), height());
    if (image_.size() != virtualSize)
        image_ = QImage(virtualSize, QImage::Format_ARGB32_Premultiplied);
    trail_.clear();
    bandRects_.clear();
    bandPixels_.clear();
    if (state_)
        state_->ClampSelection();
    if (!backdropCurrent()) {
        backdrop_ = backdropMaker_(virtualSize, freqScale());
        backdropSize_ = virtualSize;
        backdropScale_ = freqScale();
        backdropFrames_ = FSeqFrameCount(state_->doc);
    }
    RenderFSeqCurves(image_, scene());
    drawn_ = state_ != nullptr;
    if (state_) {
        drawnSelStart_ = state_->SelStart;
        drawnSelEnd_ = state_->SelEnd;
    }
    update();
}

void CurveView::DrawSelection()
{
    if (!state_ || !drawn_ || !bandRects_.empty() || zoom_ != std::clamp(zoom_, 1, maxZoom()) ||
        image_.size() != QSize(virtualWidth(), height()) || !backdropCurrent()) {
        DrawFSeq();
        return;
    }
    state_->ClampSelection();
    const int W = image_.width();
    const int frames = FSeqFrameCount(state_->doc);
    const auto X = [&](int frame) { return FrameToX(frame, W, frames); };
    const int oldLo = X(std::min(drawnSelStart_, drawnSelEnd_));
    const int oldHi = X(std::max(drawnSelStart_, drawnSelEnd_));
    const int newLo = X(std::min(state_->SelStart, state_->SelEnd));
    const int newHi = X(std::max(state_->SelStart, state_->SelEnd));
    drawnSelStart_ = state_->SelStart;
    drawnSelEnd_ = state_->SelEnd;
    // The band covers [lo, hi) and its left edge line the column lo: only
    // the columns between the old and the new ends change.
    std::pair<int, int> changed[2] = {{std::min(oldLo, newLo), oldLo == newLo ? oldLo : std::max(oldLo, newLo) + 1},
                                      {std::min(oldHi, newHi), std::max(oldHi, newHi)}};
    if (changed[0].second >= changed[1].first && changed[1].second >= changed[0].first) {
        changed[0] = {std::min(changed[0].first, changed[1].first), std::max(changed[0].second, changed[1].second)};
        changed[1] = {0, 0};
    }
    const CurveScene s = scene();
    for (const auto& [x0, x1] : changed) {
        if (x0 >= x1)
            continue;
        RenderFSeqCurveColumns(image_, s, x0, x1);
        update(QRect(x0 - offset_, 0, x1 - x0, height()) & rect());
    }
}

void CurveView::setRubberBand(QPoint from, QPoint to, QRgb argb)
{
    const int stride = image_.bytesPerLine() / 4;
    auto* bits = reinterpret_cast<QRgb*>(image_.bits());
    const QRect visible(offset_, 0, width(), height());
    // Put back what the old band covered, then keep what the new one will.
    const QRgb* saved = bandPixels_.data();
    for (const QRect& r : bandRects_) {
        for (int y = r.top(); y <= r.bottom(); ++y, saved += r.width())
            std::copy(saved, saved + r.width(), bits + static_cast<std::ptrdiff_t>(y) * stride + r.left());
        update((r & visible).translated(-offset_, 0));
    }
    bandRects_.clear();
    bandPixels_.clear();
    for (const QRect& piece : LineCover(from, to)) {
        const QRect r = piece & image_.rect();
        if (r.isEmpty())
            continue;
        bandRects_.push_back(r);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb* row = bits + static_cast<std::ptrdiff_t>(y) * stride + r.left();
            bandPixels_.insert(bandPixels_.end(), row, row + r.width());
        }
        update((r & visible).translated(-offset_, 0));
    }
    DrawLineAA(image_, from, to, argb);
}

void CurveView::setBackdropMaker(BackdropMaker maker)
{
    backdropMaker_ = std::move(maker);
    invalidateBackdrop();
}

void CurveView::addTrailSegment(QPoint from, QPoint to)
{
    trail_.emplace_back(from, to);
    update(QRect(from, to).normalized().adjusted(-1, -1, 1, 1));
}

void CurveView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Piece by piece: a drag repaints a few narrow pieces far apart.
    for (const QRect& r : event->region())
        p.drawImage(r, image_, r.translated(offset_, 0));
    if (!trail_.empty()) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(Qt::white);
        p.drawLines(trail_.data(), static_cast<int>(trail_.size()));
    }
    if (const int x = playCursorX(); x >= 0) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(QColor(255, 220, 0));
        p.drawLine(x, 0, x, height() - 1);
    }
    if (!emptyHint_.isEmpty()) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(QColor(230, 230, 230));
        p.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, emptyHint_);
    }
}

void CurveView::keyPressEvent(QKeyEvent* event)
{
    if (!state_ || !(event->modifiers() & Qt::ShiftModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int last = FSeqFrameCount(state_->doc) - 1;
    int end = state_->SelEnd;
    switch (event->key()) {
    case Qt::Key_Left: --end; break;
    case Qt::Key_Right: ++end; break;
    case Qt::Key_Home: end = 0; break;
    case Qt::Key_End: end = last; break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    state_->SelEnd = std::clamp(end, 0, std::max(0, last));
    event->accept();
    emit selectionChangedByKeys();
}

void CurveView::setEmptyHint(const QString& text)
{
    if (text == emptyHint_)
        return;
    emptyHint_ = text;
    update();
}

int CurveView::playCursorX() const
{
    if (playCursor_ < 0 || !state_)
        return -1;
    const int x = FrameToX(playCursor_, virtualWidth(), FSeqFrameCount(state_->doc)) - offset_;
    return x >= 0 && x <= width() ? x : -1;
}

// The virtual bitmap stays below kMaxVirtualWidth pixels.
int CurveView::maxZoom() const
{
    return std::clamp(kMaxVirtualWidth / std::max(1, width()), 1, kMaxZoomFactor);
}

void CurveView::setZoom(int zoom, int anchorX)
{
    zoom = std::clamp(zoom, 1, maxZoom());
    if (zoom == zoom_)
        return;
    // The virtual position under the anchor scales with the zoom.
    const long long anchored = static_cast<long long>(virtualX(anchorX)) * zoom / zoom_;
    zoom_ = zoom;
    offset_ = static_cast<int>(std::clamp<long long>(anchored - anchorX, 0, virtualWidth() - width()));
    Guarded([&] { DrawFSeq(); });
    emit viewMoved();
}

void CurveView::setOffset(int offset)
{
    offset = std::clamp(offset, 0, virtualWidth() - width());
    if (offset == offset_)
        return;
    offset_ = offset;
    update();
    emit viewMoved();
}

void CurveView::setFreqZoom(int zoom, int anchorY)
{
    zoom = std::clamp(zoom, 1, kMaxFreqZoom);
    if (zoom == freqZoom_)
        return;
    const double anchored = FreqValueAtRow(anchorY, height(), freqScale());
    freqZoom_ = zoom;
    const FreqScale s = freqScale();
    const double bottom = anchored - (height() - anchorY + 0.5) * s.span / std::max(1, height());
    freqBottom_ = std::clamp(static_cast<int>(std::lround(bottom)), kFreqScaleTop / 2, kFreqScaleTop - s.span);
    Guarded([&] { DrawFSeq(); });
    emit viewMoved();
}

void CurveView::scrollFreq(int steps)
{
    const FreqScale s = freqScale();
    const int bottom = std::clamp(freqBottom_ + steps * s.span / 8, kFreqScaleTop / 2, kFreqScaleTop - s.span);
    if (bottom == freqBottom_)
        return;
    freqBottom_ = bottom;
    Guarded([&] { DrawFSeq(); });
    emit viewMoved();
}

void CurveView::wheelEvent(QWheelEvent* event)
{
    // Some systems turn a wheel with Shift into a sideways one.
    const QPoint delta = event->angleDelta();
    const int steps = (delta.y() != 0 ? delta.y() : delta.x()) / 120;
    if (steps == 0) {
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        if (event->modifiers() & Qt::ControlModifier)
            setFreqZoom(steps > 0 ? freqZoom_ << std::min(std::abs(steps), 4) : freqZoom_ >> std::min(std::abs(steps), 4),
                        event->position().toPoint().y());
        else
            scrollFreq(steps);
    } else if (event->modifiers() & Qt::ControlModifier) {
        int zoom = zoom_;
        for (int i = 0; i < std::abs(steps); ++i)
            zoom = steps > 0 ? zoom * 2 : zoom / 2;
        setZoom(std::max(zoom, 1), event->position().toPoint().x());
    } else {
        // One notch moves an eighth of the visible width; up goes back in time.
        setOffset(offset_ - steps * std::max(1, width() / 8));
    }
    event->accept();
}

void CurveView::setPlayCursor(int frame)
{
    if (frame == playCursor_)
        return;
    // Repaint only the columns the line leaves and enters.
    const int before = playCursorX();
    playCursor_ = frame;
    const int after = playCursorX();
    for (int x : {before, after})
        if (x >= 0)
            update(x - 1, 0, 3, height());
}

void CurveView::resizeEvent(QResizeEvent*)
{
    Guarded([&] { DrawFSeq(); });
    emit resized();
}

void CurveView::mousePressEvent(QMouseEvent* event)
{
    emit mousePressed(EventPos(event), event->button(), event->buttons(), event->modifiers());
}

void CurveView::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(EventPos(event), event->buttons(), event->modifiers());
}

void CurveView::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseReleased(EventPos(event), event->button(), event->buttons(), event->modifiers());
}

void CurveView::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit mouseDoubleClicked(EventPos(event), event->button(), event->buttons(), event->modifiers());
}

// ---- RulerView --------------------------------------------------------------------

RulerView::RulerView(QWidget* parent) : QWidget(parent)
{
    setObjectName("pbVert");
    setFixedWidth(kRulerWidth);
    setMinimumHeight(16);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RulerView::setCurveView(CurveView* view)
{
    curveView_ = view;
    if (view) {
        connect(view, &CurveView::resized, this, &RulerView::pbVertResize);
        connect(view, &CurveView::viewMoved, this, [this] { Guarded([&] { pbVertResize(); }); });
    }
}

void RulerView::pbVertResize()
{
    if (image_.size() != size())
        image_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    RenderRuler(image_, curveView_ ? curveView_->height() : height(), units_,
                curveView_ ? curveView_->freqScale() : FreqScale{});
    update();
}

void RulerView::setUnits(RulerUnits units)
{
    units_ = units;
    pbVertResize();
}

void RulerView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* hertz = menu.addAction("Hertz");
    QAction* notes = menu.addAction("Note Names");
    hertz->setCheckable(true);
    notes->setCheckable(true);
    hertz->setChecked(units_ == RulerUnits::Hertz);
    notes->setChecked(units_ == RulerUnits::Notes);
    if (QAction* chosen = menu.exec(event->globalPos()))
        setUnits(chosen == notes ? RulerUnits::Notes : RulerUnits::Hertz);
}

void RulerView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(event->rect(), image_, event->rect());
}

void RulerView::resizeEvent(QResizeEvent*)
{
    Guarded([&] { pbVertResize(); });
}

}  // namespace vocalith
