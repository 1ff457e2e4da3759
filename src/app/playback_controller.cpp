#include "app/playback_controller.h"

#include "editor/curve_view.h"
#include "settings/settings_store.h"
#include "ui/messages.h"

#include <QTimer>

#include <algorithm>

namespace vocalith {

namespace {

// The play cursor moves at about the display's pace.
constexpr int kCursorIntervalMs = 20;
// Frames either side of the pointer that a scrub grain sounds: about 40 ms at
// the usual speed, long enough to hear the formants, short enough to follow the hand.
constexpr int kScrubReach = 2;
// A play that stops where the FSeq still sounds fades out over this long, so it ends without a click.
constexpr double kFadeOutMs = 5.0;

}  // namespace

RenderOptions PreviewOptions()
{
    RenderOptions o;
    o.bandwidth = Globals().Bandwidth;
    o.skirt = Globals().Skirt;
    return o;
}

PlaybackController::PlaybackController(EditorState& state, CurveView& view, std::function<void()> updateFSeq,
                                       QObject* parent)
    : QObject(parent), state_(state), view_(view), updateFSeq_(std::move(updateFSeq)), timer_(new QTimer(this))
{
    timer_->setObjectName("PlayCursorTimer");
    timer_->setInterval(kCursorIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { Guarded([this] { tick(); }); });
}

PlaybackController::~PlaybackController() = default;

void PlaybackController::PlayExecute()
{
    if (playing())
        stop();
    else
        play();
}

void PlaybackController::play()
{
    if (updateFSeq_)
        updateFSeq_();
    RenderOptions o = PreviewOptions();
    if (state_.SelStart != state_.SelEnd) {
        o.firstFrame = std::min(state_.SelStart, state_.SelEnd);
        o.lastFrame = std::max(state_.SelStart, state_.SelEnd);
        o.fadeOutMs = kFadeOutMs;
    }
    pendingScrub_ = -1;
    scrubbing_ = false;
    start(o);
}

void PlaybackController::scrub(int frame)
{
    if (scrubbing_ && playing() && !out_.finished()) {
        pendingScrub_ = frame;
        return;
    }
    RenderOptions o = PreviewOptions();
    o.firstFrame = std::max(0, frame - kScrubReach);
    o.lastFrame = frame + kScrubReach;
    o.fadeOutMs = kFadeOutMs;
    pendingScrub_ = -1;
    start(o);
    scrubbing_ = true;
}

void PlaybackController::start(const RenderOptions& options)
{
    const bool was = playing();
    out_.play(state_.doc, options, Globals().AudioOut);
    view_.setPlayCursor(out_.frame());
    timer_->start();
    if (!was)
        emit playingChanged(true);
}

void PlaybackController::stop()
{
    const bool was = playing();
    pendingScrub_ = -1;
    scrubbing_ = false;
    out_.stop();
    timer_->stop();
    view_.setPlayCursor(-1);
    if (was)
        emit playingChanged(false);
}

void PlaybackController::tick()
{
    // The end of the sound, or an output that went away while it played.
    if (out_.finished() && pendingScrub_ >= 0 && out_.streamRunning()) {
        scrub(pendingScrub_);
        return;
    }
    if (out_.finished() || !out_.streamRunning())
        stop();
    else
        view_.setPlayCursor(out_.frame());
}

}  // namespace vocalith
