#include "synth/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace vocalith {

namespace {

constexpr double kPi = std::numbers::pi;

// A level step is 0.753 dB of attenuation; 127 is the silent value.
constexpr double kLevelStepDb = 0.753;
// The synthesizer glides level changes with a one-pole of about this time constant.
constexpr double kLevelGlideSeconds = 0.0016;
// A grain ends once its window has decayed by 60 dB.
constexpr double kGrainEndNepers = 6.907755278982137;   // ln(1000)
// Grains of one operator sounding at once; at high pitch the oldest (by then
// quieter than -60 dB at the default width) gives way.
constexpr int kMaxGrains = 16;
// Unvoiced filters follow their frequency in steps of this many samples.
constexpr int kNoiseBlock = 32;
// Filtered noise at level 0 has this RMS before the overall gain.
constexpr double kNoiseRms = 0.5;
// Above this fraction of the sample rate an operator would alias: it stays silent.
constexpr double kHighestFraction = 0.45;

double LevelToAmplitude(double level)
{
    if (level >= kMaxLevel)
        return 0.0;
    return std::pow(10.0, -kLevelStepDb * level / 20.0);
}

struct Grain {
    double re, im;   // decaying phasor: window decay and sine phase together
    double cr, ci;   // per-sample rotation and decay
    double attack;   // position in the rise of the window, 0..1
    int remaining;
};

struct VoicedOp {
    std::array<Grain, kMaxGrains> grains{};
    int active = 0;
    double amp = 0.0;
};

struct NoiseOp {
    std::uint32_t rng = 1;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double amp = 0.0;
};

std::uint32_t SeedFor(std::uint32_t seed, int op)
{
    // splitmix32-style scramble so neighbouring seeds give unrelated noise.
    std::uint32_t z = seed * 0x9E3779B9u + static_cast<std::uint32_t>(op + 1) * 0x85EBCA6Bu;
    z = (z ^ (z >> 16)) * 0x7FEB352Du;
    z = (z ^ (z >> 15)) * 0x846CA68Bu;
    z ^= z >> 16;
    return z ? z : 0x12345678u;
}

// Uniform in -1..1.
double NextNoise(std::uint32_t& s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<double>(s) * (2.0 / 4294967296.0) - 1.0;
}

struct Segment {
    const std::uint8_t* from;
    const std::uint8_t* to;
    std::int64_t begin;
    std::int64_t length;
};

// One operator's level (as amplitude) and frequency value at both ends of a segment.
struct OpEnds {
    double la, lb, fa, fb;
};

OpEnds ReadOp(const Segment& seg, CurveKind freqKind, CurveKind levelKind, int op)
{
    const Curve freq = OpCurve(freqKind, op);
    const Curve level = OpCurve(levelKind, op);
    return {LevelToAmplitude(FrameValue(seg.from, level)), LevelToAmplitude(FrameValue(seg.to, level)),
            static_cast<double>(FrameValue(seg.from, freq)), static_cast<double>(FrameValue(seg.to, freq))};
}

// A grain event: the sample where it starts and how far before that sample
// the pitch period actually began.
struct GrainStart {
    int offset;
    double lateBy;
};

class Renderer {
public:
    Renderer(const RenderOptions& o)
        : opt_(o),
          fs_(o.sampleRate),
          decay_(kPi * std::max(1.0, o.voicedBandwidthHz) / fs_),
          grainLife_(static_cast<int>(std::ceil(kGrainEndNepers / decay_))),
          attackStep_(o.attackMs > 0 ? 1000.0 / (o.attackMs * fs_) : 2.0),
          glide_(1.0 - std::exp(-1.0 / (kLevelGlideSeconds * fs_))),
          noiseBw_(std::max(1.0, o.unvoicedBandwidthHz))
    {
        for (int op = 0; op < kOperators; ++op)
            noise_[op].rng = SeedFor(o.seed, op);
        const double sigma = 1.0 / std::sqrt(3.0);
        noiseScale_ = kNoiseRms / (sigma * std::sqrt(kPi * noiseBw_ / fs_));
        starts_.reserve(4096);
    }

    void render(const Segment& seg, float* out)
    {
        collectGrainStarts(seg);
        for (int op = 0; op < kOperators; ++op) {
            renderVoiced(seg, op, out);
            renderNoise(seg, op, out);
        }
    }

private:
    void collectGrainStarts(const Segment& seg)
    {
        starts_.clear();
        const double pa = FrameValue(seg.from, PitchCurve());
        const double pb = FrameValue(seg.to, PitchCurve());
        // The pitch value moves linearly, so the period increment moves by a
        // constant ratio per sample.
        const double hzA = SynthValueToHz(pa);
        const double ratio = std::pow(SynthValueToHz(pb) / hzA, 1.0 / static_cast<double>(seg.length));
        double free = hzA / fs_;
        for (int k = 0; k < seg.length; ++k, free *= ratio) {
            const double inc = std::min(free, 0.5);
            if (phase_ >= 1.0) {
                phase_ -= 1.0;
                starts_.push_back({k, lastInc_ > 0 ? std::min(phase_ / lastInc_, 1.0) : 0.0});
            }
            phase_ += inc;
            lastInc_ = inc;
        }
    }

    void startGrain(VoicedOp& v, double hz, double lateBy)
    {
        const double w = 2.0 * kPi * hz / fs_;
        Grain g;
        const double d0 = std::exp(-decay_ * lateBy);
        g.re = d0 * std::cos(w * lateBy);
        g.im = d0 * std::sin(w * lateBy);
        const double d = std::exp(-decay_);
        g.cr = d * std::cos(w);
        g.ci = d * std::sin(w);
        g.attack = lateBy * attackStep_;
        g.remaining = grainLife_;
        if (v.active < kMaxGrains) {
            v.grains[v.active++] = g;
        } else {
            // The oldest grain has the fewest samples left.
            int oldest = 0;
            for (int i = 1; i < kMaxGrains; ++i)
                if (v.grains[i].remaining < v.grains[oldest].remaining)
                    oldest = i;
            v.grains[oldest] = g;
        }
    }

    void renderVoiced(const Segment& seg, int op, float* out)
    {
        VoicedOp& v = voiced_[op];
        const auto [la, lb, fa, fb] = ReadOp(seg, CurveKind::VFreq, CurveKind::VLevel, op);
        if (la == 0.0 && lb == 0.0 && v.amp < 1e-7) {
            v.amp = 0.0;
            v.active = 0;
            return;
        }
        const double n = static_cast<double>(seg.length);
        const double gain = opt_.gain;
        std::size_t next = 0;
        for (int k = 0; k < seg.length; ++k) {
            while (next < starts_.size() && starts_[next].offset == k) {
                const double hz = SynthValueToHz(fa + (fb - fa) * (k / n));
                if (hz < kHighestFraction * fs_)
                    startGrain(v, hz, starts_[next].lateBy);
                ++next;
            }
            double s = 0.0;
            for (int i = 0; i < v.active;) {
                Grain& g = v.grains[i];
                if (g.attack < 1.0) {
                    s += (0.5 - 0.5 * std::cos(kPi * g.attack)) * g.im;
                    g.attack += attackStep_;
                } else {
                    s += g.im;
                }
                const double re = g.re * g.cr - g.im * g.ci;
                g.im = g.re * g.ci + g.im * g.cr;
                g.re = re;
                if (--g.remaining <= 0)
                    g = v.grains[--v.active];
                else
                    ++i;
            }
            const double target = la + (lb - la) * (k / n);
            v.amp += (target - v.amp) * glide_;
            out[k] += static_cast<float>(gain * v.amp * s);
        }
    }

    void renderNoise(const Segment& seg, int op, float* out)
    {
        NoiseOp& u = noise_[op];
        const auto [la, lb, fa, fb] = ReadOp(seg, CurveKind::UFreq, CurveKind::ULevel, op);
        if (la == 0.0 && lb == 0.0 && u.amp < 1e-7) {
            u.amp = 0.0;
            u.x1 = u.x2 = u.y1 = u.y2 = 0.0;
            return;
        }
        const double n = static_cast<double>(seg.length);
        const double gain = opt_.gain * noiseScale_;
        double b0 = 0, a1 = 0, a2 = 0;
        for (int k = 0; k < seg.length; ++k) {
            if (k % kNoiseBlock == 0) {
                // Band-pass with 0 dB at its centre (the audio cookbook's form).
                const double hz = std::clamp(SynthValueToHz(fa + (fb - fa) * ((k + kNoiseBlock / 2) / n)),
                                             20.0, kHighestFraction * fs_);
                const double w0 = 2.0 * kPi * hz / fs_;
                const double alpha = std::sin(w0) * std::min(noiseBw_ / (2.0 * hz), 4.0);
                const double a0 = 1.0 + alpha;
                b0 = alpha / a0;
                a1 = -2.0 * std::cos(w0) / a0;
                a2 = (1.0 - alpha) / a0;
            }
            const double x = NextNoise(u.rng);
            const double y = b0 * (x - u.x2) - a1 * u.y1 - a2 * u.y2;
            u.x2 = u.x1;
            u.x1 = x;
            u.y2 = u.y1;
            u.y1 = y;
            const double target = la + (lb - la) * (k / n);
            u.amp += (target - u.amp) * glide_;
            out[k] += static_cast<float>(gain * u.amp * y);
        }
    }

    const RenderOptions& opt_;
    const double fs_;
    const double decay_;       // nepers per sample
    const int grainLife_;
    const double attackStep_;
    const double glide_;
    const double noiseBw_;
    double noiseScale_ = 1.0;
    // Pitch phase starts at a period boundary so the first grain sounds at once.
    double phase_ = 1.0;
    double lastInc_ = 0.0;
    std::vector<GrainStart> starts_;
    std::array<VoicedOp, kOperators> voiced_{};
    std::array<NoiseOp, kOperators> noise_{};
};

}  // namespace

double FrameSeconds(int speedAdjust, double speedRatioPercent)
{
    return FramePeriodMs(speedAdjust, speedRatioPercent) / 1000.0;
}

std::vector<int> RenderFramePath(const TFSeq& fseq, const RenderOptions& options)
{
    const int last = FSeqFrameCount(fseq) - 1;
    std::vector<int> path;
    if (options.firstFrame >= 0) {
        const int a = std::min(options.firstFrame, last);
        const int b = std::clamp(options.lastFrame, a, last);
        for (int f = a; f <= b; ++f)
            path.push_back(f);
        return path;
    }
    const int end = std::clamp(FSeqGetHeader(fseq, HeaderField::EndPoint), 0, last);
    const int loopStart = FSeqGetHeader(fseq, HeaderField::LoopStart);
    const int loopEnd = FSeqGetHeader(fseq, HeaderField::LoopEnd);
    const bool round = FSeqGetHeader(fseq, HeaderField::LoopMode) == 1;
    const bool looping = options.loopPasses > 0 && loopStart < loopEnd && loopEnd <= end;
    if (!looping) {
        for (int f = 0; f <= end; ++f)
            path.push_back(f);
        return path;
    }
    for (int f = 0; f <= loopEnd; ++f)
        path.push_back(f);
    int at = loopEnd;
    for (int pass = 0; pass < std::min(options.loopPasses, 1000); ++pass) {
        if (round && at == loopEnd) {
            for (int f = loopEnd - 1; f >= loopStart; --f)
                path.push_back(f);
            at = loopStart;
        } else if (round) {
            for (int f = loopStart + 1; f <= loopEnd; ++f)
                path.push_back(f);
            at = loopEnd;
        } else {
            for (int f = loopStart; f <= loopEnd; ++f)
                path.push_back(f);
        }
    }
    for (int f = at + 1; f <= end; ++f)
        path.push_back(f);
    return path;
}

double SamplesPerFrame(const TFSeq& fseq, const RenderOptions& options)
{
    return FrameSeconds(FSeqGetHeader(fseq, HeaderField::SpeedAdjust), options.speedRatioPercent) *
           options.sampleRate;
}

struct FSeqRendering::State {
    TFSeq fseq;
    RenderOptions options;
    std::vector<int> path;
    double spf;
    std::vector<float> out;
    Renderer renderer;
    std::size_t next = 0;   // path index of the next frame to render
    std::size_t fade = 0;   // samples of the fade at the end

    State(const TFSeq& f, const RenderOptions& o)
        : fseq(f),
          options(o),
          path(RenderFramePath(fseq, options)),
          spf(SamplesPerFrame(fseq, options)),
          out(static_cast<std::size_t>(std::llround(path.size() * spf)), 0.0f),
          renderer(options),
          fade(std::min(out.size(), static_cast<std::size_t>(std::max(0.0, o.fadeOutMs) * o.sampleRate / 1000.0)))
    {
    }
};

FSeqRendering::FSeqRendering(const TFSeq& fseq, RenderOptions options)
{
    options.sampleRate = std::clamp(options.sampleRate, kMinSampleRate, kMaxSampleRate);
    state_ = std::make_unique<State>(fseq, options);
}

FSeqRendering::~FSeqRendering() = default;

int FSeqRendering::sampleRate() const { return state_->options.sampleRate; }
std::size_t FSeqRendering::size() const { return state_->out.size(); }
const float* FSeqRendering::data() const { return state_->out.data(); }
bool FSeqRendering::done() const { return state_->next >= state_->path.size(); }

std::size_t FSeqRendering::renderFrames(int frames)
{
    State& st = *state_;
    for (; frames > 0 && st.next < st.path.size(); --frames, ++st.next) {
        const std::size_t i = st.next;
        const std::int64_t begin = std::llround(i * st.spf);
        const std::int64_t end = std::llround((i + 1) * st.spf);
        if (end <= begin)
            continue;
        // Each frame glides to the next one in the path; the last one holds.
        const int to = i + 1 < st.path.size() ? st.path[i + 1] : st.path[i];
        const Segment seg{FramePtr(st.fseq, st.path[i]), FramePtr(st.fseq, to), begin, end - begin};
        st.renderer.render(seg, st.out.data() + begin);
    }
    if (!done()) {
        // The fade changes the last samples once they exist: hold them back till then.
        const auto rendered = static_cast<std::size_t>(std::llround(st.next * st.spf));
        return std::min(rendered, st.out.size() - st.fade);
    }
    if (st.fade > 0) {
        const std::size_t first = st.out.size() - st.fade;
        for (std::size_t i = 0; i < st.fade; ++i)
            st.out[first + i] *= static_cast<float>(0.5 + 0.5 * std::cos(kPi * (i + 1) / st.fade));
        st.fade = 0;
    }
    return st.out.size();
}

int FSeqRendering::frameAt(std::size_t sample) const
{
    const State& st = *state_;
    if (st.path.empty())
        return -1;
    const auto i = static_cast<std::size_t>(static_cast<double>(sample) / st.spf);
    return st.path[std::min(i, st.path.size() - 1)];
}

std::vector<float> FSeqRendering::take() { return std::move(state_->out); }

std::vector<float> RenderFSeqSound(const TFSeq& fseq, RenderOptions options)
{
    FSeqRendering rendering(fseq, options);
    rendering.renderFrames(std::numeric_limits<int>::max());
    return rendering.take();
}

}  // namespace vocalith
