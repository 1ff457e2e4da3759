#include "app/playback_controller.h"

#include "editor/curve_view.h"
#include "editor/pointer_tools.h"
#include "model/error.h"
#include "settings/settings_store.h"
#include "ui/messages.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vocalith {

namespace {

// The play cursor moves at about the display's pace.
constexpr int kCursorIntervalMs = 20;
// Frames either side of the pointer that a scrub grain sounds: about 40 ms at
// the usual speed, long enough to hear the formants, short enough to follow the hand.
constexpr int kScrubReach = 2;
// A play that stops where the FSeq still sounds fades out over this long, so it ends without a click.
constexpr double kFadeOutMs = 5.0;
// A looping play goes round the loop for about this long, then to the end point.
constexpr double kLoopSeconds = 120.0;
// The level meter shows the peak of this last stretch of sound.
constexpr double kMeterSeconds = 0.05;

// Passes round the FSeq's loop that fill about kLoopSeconds.
int LoopPasses(const TFSeq& fseq, const RenderOptions& o)
{
    const int loopFrames = FSeqGetHeader(fseq, HeaderField::LoopEnd) - FSeqGetHeader(fseq, HeaderField::LoopStart) + 1;
    const double loopSeconds =
        std::max(1, loopFrames) * FrameSeconds(FSeqGetHeader(fseq, HeaderField::SpeedAdjust), o.speedRatioPercent);
    return std::clamp(static_cast<int>(kLoopSeconds / loopSeconds), 1, 1000);
}

constexpr const char* kAudioWentAway =
    "The audio output went away while the FSeq played (its sound server stopped). Play opens it again.";

}  // namespace

RenderOptions PreviewOptions(const std::optional<VoiceShape>& voice)
{
    RenderOptions o;
    o.bandwidth = voice ? voice->bandwidth : Globals().Bandwidth;
    o.skirt = voice ? voice->skirt : Globals().Skirt;
    return o;
}

PlaybackController::PlaybackController(EditorState& state, CurveView& view, QObject* parent)
    : QObject(parent), state_(state), view_(view), timer_(new QTimer(this))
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
    else if (sourceOnPlay_)
        PlaySourceExecute();
    else
        play();
}

void PlaybackController::PlaySourceExecute()
{
    if (playingSource()) {
        stop();
        return;
    }
    const auto [first, last] = sourceRange();
    playSource(sourceClip_ ? sourceClip_() : nullptr, state_.source, first, last, loop_);
}

void PlaybackController::setSourceOnPlay(bool on)
{
    if (on == sourceOnPlay_)
        return;
    sourceOnPlay_ = on;
    if (!playing() || heldKey_ >= 0 || scrubbing_ || playingSource() == on)
        return;
    const int at = std::max(0, cursorFrame());
    const int last = std::max(at, playLast_);
    if (on) {
        playSource(sourceClip_ ? sourceClip_() : nullptr, state_.source, at, last, loop_);
    } else {
        RenderOptions o = PreviewOptions(state_.voice);
        o.firstFrame = at;
        o.lastFrame = last;
        o.fadeOutMs = kFadeOutMs;
        start(o);
    }
}

void PlaybackController::play()
{
    RenderOptions o = PreviewOptions(state_.voice);
    if (state_.SelStart != state_.SelEnd) {
        o.firstFrame = std::min(state_.SelStart, state_.SelEnd);
        o.lastFrame = std::max(state_.SelStart, state_.SelEnd);
        o.fadeOutMs = kFadeOutMs;
    } else if (loop_) {
        o.loopPasses = LoopPasses(state_.doc, o);
    }
    heldKey_ = -1;
    pendingScrub_ = -1;
    scrubbing_ = false;
    start(o);
}

std::pair<int, int> PlaybackController::sourceRange() const
{
    if (state_.SelStart != state_.SelEnd)
        return {std::min(state_.SelStart, state_.SelEnd), std::max(state_.SelStart, state_.SelEnd)};
    const int frames = FSeqFrameCount(state_.doc);
    const int first = XToFrame(view_.offset(), view_.virtualWidth(), frames);
    const int last = XToFrame(view_.offset() + view_.width(), view_.virtualWidth(), frames);
    return {std::clamp(first, 0, frames - 1), std::clamp(last, 0, frames - 1)};
}

void PlaybackController::playSource(const ClipSamples* clip, const SourceLink& link, int firstFrame, int lastFrame,
                                    bool repeat)
{
    if (!clip || clip->rate <= 0 || clip->mono.empty())
        throw Error(link.empty() ? "The FSeq has no source sound; attach one with File > Attach Source Sound."
                                 : "The source sound " + link.file + " cannot be played: it is missing or unreadable.");
    // The clip holds the linked stretch only: its sample 0 is link.start.
    const double from = SourceSecondsAt(link, firstFrame) - link.start;
    const double to = SourceSecondsAt(link, lastFrame + 1) - link.start;
    const auto size = static_cast<long long>(clip->mono.size());
    const long long a = std::clamp<long long>(std::llround(from * clip->rate), 0, size);
    const long long b = std::clamp<long long>(std::llround(to * clip->rate), a, size);
    if (a == b)
        throw Error("The source sound has nothing under these frames.");
    std::vector<float> stretch(clip->mono.begin() + a, clip->mono.begin() + b);
    if (repeat) {
        const auto passes = static_cast<std::size_t>(
            std::clamp(static_cast<long long>(kLoopSeconds * clip->rate) / (b - a), 1LL, 1000LL));
        stretch.reserve(stretch.size() * passes);
        for (std::size_t p = 1; p < passes; ++p)
            stretch.insert(stretch.end(), clip->mono.begin() + a, clip->mono.begin() + b);
    }
    sourcePass_ = b - a;
    const bool was = playing();
    heldKey_ = -1;
    pendingScrub_ = -1;
    scrubbing_ = false;
    out_.playClip(stretch, clip->rate, Globals().AudioOut);
    clip_ = false;
    sourceLink_ = link;
    sourceStart_ = link.start + static_cast<double>(a) / clip->rate;
    sourceLast_ = lastFrame;
    playLast_ = lastFrame;
    view_.setPlayCursor(cursorFrame());
    timer_->start();
    if (!was)
        emit playingChanged(true);
}

int PlaybackController::cursorFrame() const
{
    if (!playing())
        return -1;
    if (!sourceLink_)
        return out_.frame();
    if (out_.sampleRate() <= 0)
        return -1;
    // A repeated stretch starts over at every pass.
    const long long position = sourcePass_ > 0 ? static_cast<long long>(out_.position()) % sourcePass_ : out_.position();
    const double seconds = sourceStart_ + static_cast<double>(position) / out_.sampleRate();
    return std::clamp(static_cast<int>(SourceFrameAt(*sourceLink_, seconds)), 0, sourceLast_);
}

void PlaybackController::playKey(int key)
{
    RenderOptions o = PreviewOptions(state_.voice);
    o.key = std::clamp(key, 0, 127);
    o.loopPasses = LoopPasses(state_.doc, o);
    pendingScrub_ = -1;
    scrubbing_ = false;
    start(o);
    heldKey_ = o.key;
}

void PlaybackController::releaseKey(int key)
{
    if (heldKey_ >= 0 && heldKey_ == key)
        stop();
}

double PlaybackController::levelDb() const
{
    const float peak = out_.recentPeak(kMeterSeconds);
    return peak > 1e-6f ? 20.0 * std::log10(peak) : -120.0;
}

void PlaybackController::scrub(int frame)
{
    if (scrubbing_ && playing() && !out_.finished()) {
        pendingScrub_ = frame;
        return;
    }
    if (sourceOnPlay_ && sourceClip_ && sourceClip_()) {
        const int last = FSeqFrameCount(state_.doc) - 1;
        playSource(sourceClip_(), state_.source, std::clamp(frame - kScrubReach, 0, last), std::clamp(frame + kScrubReach, 0, last));
        scrubbing_ = true;
        return;
    }
    RenderOptions o = PreviewOptions(state_.voice);
    o.firstFrame = std::max(0, frame - kScrubReach);
    o.lastFrame = frame + kScrubReach;
    o.fadeOutMs = kFadeOutMs;
    pendingScrub_ = -1;
    heldKey_ = -1;
    start(o);
    scrubbing_ = true;
}

void PlaybackController::playClip(const std::vector<short>& samples, int sampleRate)
{
    const bool was = playing();
    std::vector<float> scaled(samples.size());
    std::transform(samples.begin(), samples.end(), scaled.begin(), [](short s) { return static_cast<float>(s) / 32768.0f; });
    out_.playClip(scaled, sampleRate, Globals().AudioOut);
    clip_ = true;
    sourceLink_.reset();
    heldKey_ = -1;
    pendingScrub_ = -1;
    scrubbing_ = false;
    view_.setPlayCursor(-1);
    timer_->start();
    if (!was)
        emit playingChanged(true);
}

void PlaybackController::start(const RenderOptions& options)
{
    const bool was = playing();
    out_.play(state_.doc, options, Globals().AudioOut);
    sourceLink_.reset();
    clip_ = false;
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
    heldKey_ = -1;
    clip_ = false;
    out_.stop();
    sourceLink_.reset();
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
    if (!out_.finished() && !out_.streamRunning()) {
        stop();
        throw Error(kAudioWentAway);
    }
    if (out_.finished())
        stop();
    else
        view_.setPlayCursor(cursorFrame());
}

}  // namespace vocalith
