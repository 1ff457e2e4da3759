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

// The voiced operator's bandwidth and skirt: voice settings of the
// synthesizer, not FSeq data, so the preview chooses them. The voice holds a
// bandwidth byte of 0..127, but the synthesizer plays anything above 99 as 99.
constexpr int kMinBandwidth = 0;
constexpr int kMaxBandwidth = 127;
constexpr int kMaxPlayedBandwidth = 99;
constexpr int kMinSkirt = 0;
constexpr int kMaxSkirt = 7;
// A steady vowel's F1 reads where the FSeq puts it with these (see docs/fidelity.md).
// Skirt 0 is the plain sin^2 (Hann) window.
constexpr int kDefaultBandwidth = 40;
constexpr int kDefaultSkirt = 0;

// The levels from which an operator is silent: a voiced one from 119, noise from 126.
constexpr int kVoicedSilentLevel = 119;
constexpr int kUnvoicedSilentLevel = 126;
// The synthesizer's operators sound up to this frequency, whatever the value
// or the key asks for: its frequency word stops at 0x7FFF.
constexpr double kHighestOperatorHz = 23982.0;

// A level-0 voiced operator's grain peaks at this level, in dB of full scale.
constexpr double kGrainPeakDbfs = -12.0;
// The rendering never goes beyond this peak (a limiter holds it there).
constexpr double kCeilingDbfs = -1.0;

struct RenderOptions {
    int sampleRate = 48000;   // kept within kMinSampleRate..kMaxSampleRate
    // A voiced operator's grain window lasts T = 1 / (3.1 Hz x 2^(bandwidth / 8)),
    // at most two pitch periods; its shape is sin^p with p = 2 x sqrt(2)^skirt.
    int bandwidth = kDefaultBandwidth;
    int skirt = kDefaultSkirt;
    // The key played, a MIDI note number; -1 plays at the FSeq's Note Assign.
    int key = -1;
    // Width of the noise band an unvoiced operator sounds.
    double unvoicedBandwidthHz = 400.0;
    // Overall gain: the peak of one level-0 grain.
    double gain = 0.25118864315095796;   // kGrainPeakDbfs
    // The limiter's ceiling, as a sample value.
    double ceiling = 0.89125093813374556;   // kCeilingDbfs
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

// What the pitch value is multiplied by when `key` is played (-1: Note
// Assign) with the FSeq's Tune: 2^((key - Note Assign) / 12) x 2^((Tune - 63) / 1024).
double PitchFactor(const TFSeq& fseq, int key);

// The linear amplitude a frame level (0 loudest) gives an operator: 20 log10(2) / 8
// dB less per step, and nothing from the level where the operator falls silent.
double LevelAmplitude(double level, bool voiced);

// The voiced grain window's length in seconds for a bandwidth value (played within 0..99).
double GrainSeconds(int bandwidth);
// The power p of the sin^p window for a skirt value: 2 x sqrt(2)^skirt.
double SkirtPower(int skirt);
// The -3 dB width in hertz of the group of harmonics one voiced operator
// makes, the same at any pitch while the window is shorter than two periods.
double VoicedGroupWidthHz(int bandwidth, int skirt);
// The bandwidth value whose group is nearest the width, at the skirt.
int BandwidthForGroupWidth(double widthHz, int skirt);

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
