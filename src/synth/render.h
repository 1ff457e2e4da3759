#pragma once

// The formant renderer: an FSeq turned into sound the way the synthesizer's
// formant operators make it, close enough to judge an import or an edit by ear.
// Deterministic: the same FSeq and options give the same samples.

#include "model/fseq.h"
#include "model/synth_law.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vocalith {

constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 192000;

struct RenderOptions {
    int sampleRate = 48000;   // kept within kMinSampleRate..kMaxSampleRate
    // Width of a voiced formant: the decay of each grain's window.
    double voicedBandwidthHz = 120.0;
    // Rise of each grain's window; a longer rise gives steeper formant skirts.
    double attackMs = 1.0;
    // Width of the noise band an unvoiced operator sounds.
    double unvoicedBandwidthHz = 400.0;
    // Overall gain; one voiced operator at level 0 peaks near this value.
    double gain = 0.25;
    std::uint32_t seed = 1;
    // The performance's speed ratio in percent (10..500); it scales the frame clock.
    double speedRatioPercent = 100.0;
    // Frames to play, inclusive. firstFrame < 0 plays the sequence's own
    // course: frame 0 to the end point, going round the loop loopPasses times.
    int firstFrame = -1;
    int lastFrame = -1;
    int loopPasses = 0;
    // A fade to silence over the last milliseconds, for a rendering that
    // stops where the FSeq still sounds (a selection, a scrub grain).
    double fadeOutMs = 0.0;
};

// Length of one frame in seconds: the synthesizer's measured frame period for
// a Speed Adjust value (0..127) at the performance's speed ratio (10..500 %).
double FrameSeconds(int speedAdjust, double speedRatioPercent = 100.0);

// The frames the rendering passes through, one entry per frame of sound.
std::vector<int> RenderFramePath(const TFSeq& fseq, const RenderOptions& options);

// Samples one frame of sound lasts in the rendering.
double SamplesPerFrame(const TFSeq& fseq, const RenderOptions& options);

// Mono samples, nominally within -1..1 (not clipped).
std::vector<float> RenderFSeqSound(const TFSeq& fseq, RenderOptions options = {});

// The same rendering a few frames at a time into one buffer sized up front,
// so playback can start on the first frames while a worker renders the rest.
// It keeps its own copy of the FSeq. The buffer never moves: samples below the
// count renderFrames returned are final and may be read from another thread.
class FSeqRendering {
public:
    FSeqRendering(const TFSeq& fseq, RenderOptions options);
    ~FSeqRendering();
    FSeqRendering(const FSeqRendering&) = delete;
    FSeqRendering& operator=(const FSeqRendering&) = delete;

    int sampleRate() const;
    std::size_t size() const;   // samples of the whole rendering
    const float* data() const;
    // Renders up to `frames` more frames; returns how many samples are final.
    std::size_t renderFrames(int frames);
    bool done() const;
    // The FSeq frame sounding at a sample (-1 when the rendering is empty).
    int frameAt(std::size_t sample) const;
    // Moves the samples out; the rendering is spent.
    std::vector<float> take();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vocalith
