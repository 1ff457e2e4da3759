#include "synth/render.h"
#include "synth/grain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace vocalith {

namespace {

constexpr double kPi = std::numbers::pi;

// The synthesizer doubles a level onto its 0.376 dB attenuation register, so
// a level step is 20 log10(2) / 8 = 0.7526 dB exactly.
constexpr double kExactLevelStepDb = 0.75257498915995302;
// The same step as a factor's natural logarithm: ln(10) / 20 x kExactLevelStepDb = ln(2) / 8.
constexpr double kNepersPerStep = 0.086643397569993164;
// The synthesizer glides level changes with a one-pole of about this time constant.
constexpr double kLevelGlideSeconds = 0.0016;
// Grains of one operator sounding at once: a window lasts at most two pitch
// periods, so only a sudden rise of the pitch makes more than three overlap;
// then the oldest gives way.
constexpr int kMaxGrains = 16;
// Points of the grain window's shape table over its length.
constexpr int kWindowPoints = 1024;

// sin^p over one window length and its slope, interleaved (value, slope per
// window length), one more point than kWindowPoints so a read between the
// last two needs no wrap.
std::vector<float> WindowTable(double power)
{
    std::vector<float> t(2 * (kWindowPoints + 2));
    for (int i = 0; i <= kWindowPoints + 1; ++i) {
        const double u = kPi * std::min(i, kWindowPoints) / kWindowPoints;
        const double s = std::max(0.0, std::sin(u));
        t[2 * i] = static_cast<float>(std::pow(s, power));
        t[2 * i + 1] = static_cast<float>(power * kPi * std::pow(s, power - 1.0) * std::cos(u));
    }
    return t;
}

struct Grain {
    double re, im;   // carrier phasor
    double cr, ci;   // its rotation per sample
    double at;       // position in the window, 0..1
    double step;     // window advance per sample
    double slope;    // weight of the window's slope in quadrature
};

struct VoicedOp {
    std::array<Grain, kMaxGrains> grains{};
    int active = 0;
    double attenuation = kMaxLevel;   // the gliding level, in level steps
};

struct NoiseOp {
    std::uint32_t rng = 1;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;   // first band-pass
    double z1 = 0, z2 = 0;                   // second, fed by the first
    double attenuation = kMaxLevel;
};

// The gliding level is computed exactly every this many samples and drawn
// straight between in decibels: the one-pole's 1.6 ms are 77 samples at
// 48 kHz, and the chord of a 30 dB jump's first block is 0.04 dB off.
constexpr int kGlideBlock = 8;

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

double OperatorHz(int value) { return std::min(SynthValueToHz(value), kHighestOperatorHz); }

// One frame of sound: the frame's values hold from its first sample on.
struct Segment {
    const std::uint8_t* frame;
    std::int64_t length;
};

// A grain event: the sample where it starts and how far before that sample
// the pitch period actually began.
struct GrainStart {
    int offset;
    double lateBy;
    double period;   // samples, the pitch period the grain starts
};

}  // namespace

double PitchFactor(const TFSeq& fseq, int key)
{
    const int noteAssign = FSeqGetHeader(fseq, HeaderField::NoteAssign);
    const int tune = FSeqGetHeader(fseq, HeaderField::Tune);
    const int played = key < 0 ? noteAssign : std::clamp(key, 0, 127);
    return std::exp2((played - noteAssign) / 12.0) * std::exp2((tune - 63) / 1024.0);
}

double LevelAmplitude(double level, bool voiced)
{
    if (level >= (voiced ? kVoicedSilentLevel : kUnvoicedSilentLevel))
        return 0.0;
    return std::pow(10.0, -kExactLevelStepDb * level / 20.0);
}

double GrainSeconds(int bandwidth)
{
    return 1.0 / (3.1 * std::exp2(std::clamp(bandwidth, kMinBandwidth, kMaxPlayedBandwidth) / 8.0));
}

double SkirtPower(int skirt)
{
    return 2.0 * std::exp2(std::clamp(skirt, kMinSkirt, kMaxSkirt) / 2.0);
}

double VoicedGroupWidthHz(int bandwidth, int skirt)
{
    // Where the spectrum of one sin^p window of length T falls to half its
    // power: found on the window's transform, in units of 1/T.
    const double p = SkirtPower(skirt);
    constexpr int n = 512;
    auto magnitude = [&](double f) {   // f in cycles per window length
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i) {
            const double u = (i + 0.5) / n;
            const double w = std::pow(std::sin(kPi * u), p);
            re += w * std::cos(2.0 * kPi * f * (u - 0.5));
            im += w * std::sin(2.0 * kPi * f * (u - 0.5));
        }
        return std::hypot(re, im);
    };
    const double half = magnitude(0.0) / std::sqrt(2.0);
    double lo = 0.0, hi = 4.0;
    for (int i = 0; i < 40; ++i) {
        const double mid = 0.5 * (lo + hi);
        (magnitude(mid) > half ? lo : hi) = mid;
    }
    return 2.0 * lo / GrainSeconds(bandwidth);
}

int BandwidthForGroupWidth(double widthHz, int skirt)
{
    int best = kMinBandwidth;
    for (int bw = kMinBandwidth; bw <= kMaxPlayedBandwidth; ++bw)
        if (std::abs(std::log(VoicedGroupWidthHz(bw, skirt) / widthHz)) <
            std::abs(std::log(VoicedGroupWidthHz(best, skirt) / widthHz)))
            best = bw;
    return best;
}

namespace {

class Renderer {
public:
    Renderer(const RenderOptions& o, double pitchFactor, bool fixedPitch, double fixedHz)
        : opt_(o),
          fs_(o.sampleRate),
          power_(SkirtPower(o.skirt)),
          window_(WindowTable(power_)),
          grainSamples_(GrainSeconds(o.bandwidth) * fs_),
          keep_(std::exp(-1.0 / (kLevelGlideSeconds * fs_))),
          noiseBw_(std::max(1.0, o.unvoicedBandwidthHz)),
          pitchFactor_(pitchFactor),
          fixedPitch_(fixedPitch),
          fixedHz_(fixedHz)
    {
        for (int op = 0; op < kOperators; ++op)
            noise_[op].rng = SeedFor(o.seed, op);
        noiseScale_ = grain::NoiseScale(noiseBw_, fs_);
        for (int i = 0; i <= kGlideBlock; ++i)
            keepAfter_[i] = std::pow(keep_, i);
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
        const double hz = std::min(fixedPitch_ ? fixedHz_
                                               : SynthValueToHz(FrameValue(seg.frame, PitchCurve())) * pitchFactor_,
                                   kHighestOperatorHz);
        const double inc = std::min(hz / fs_, 0.5);
        for (int k = 0; k < seg.length; ++k) {
            if (phase_ >= 1.0) {
                phase_ -= 1.0;
                starts_.push_back({k, lastInc_ > 0 ? std::min(phase_ / lastInc_, 1.0) : 0.0, 1.0 / inc});
            }
            phase_ += inc;
            lastInc_ = inc;
        }
    }

    void startGrain(VoicedOp& v, double hz, const GrainStart& start)
    {
        const double length = grain::WindowLength(grainSamples_, start.period);
        const double w = 2.0 * kPi * hz / fs_;
        Grain g;
        // The carrier starts afresh with every grain, in cosine phase at the
        // window's centre: each grain is symmetric, so the formants of all
        // operators add in phase between their peaks instead of cutting notches.
        const double phase = w * (start.lateBy - 0.5 * length);
        g.re = std::cos(phase);
        g.im = std::sin(phase);
        g.cr = std::cos(w);
        g.ci = std::sin(w);
        g.step = 1.0 / length;
        const double k = grain::SlopeWeight(hz, power_, length / fs_);
        g.slope = k / (length * w);
        g.at = start.lateBy * g.step;
        if (v.active < kMaxGrains) {
            v.grains[v.active++] = g;
        } else {
            // The oldest grain is the furthest through its window.
            int oldest = 0;
            for (int i = 1; i < kMaxGrains; ++i)
                if (v.grains[i].at > v.grains[oldest].at)
                    oldest = i;
            v.grains[oldest] = g;
        }
    }

    void renderVoiced(const Segment& seg, int op, float* out)
    {
        VoicedOp& v = voiced_[op];
        const int target = FrameValue(seg.frame, OpCurve(CurveKind::VLevel, op));
        // A new frequency takes effect at the operator's next grain.
        const double hz = OperatorHz(FrameValue(seg.frame, OpCurve(CurveKind::VFreq, op)));
        if (!glide(v.attenuation, target, kVoicedSilentLevel, seg.length)) {
            v.active = 0;
            return;
        }
        // Grain by grain between one grain start and the next: the inner loop
        // then runs over one grain's samples without looking at the others.
        sum_.assign(seg.length, 0.0);
        const float* table = window_.data();
        std::size_t next = 0;
        for (int k = 0; k < seg.length;) {
            while (next < starts_.size() && starts_[next].offset == k) {
                if (hz < grain::kHighestFraction * fs_)
                    startGrain(v, hz, starts_[next]);
                ++next;
            }
            const int end = next < starts_.size() ? starts_[next].offset : seg.length;
            for (int i = 0; i < v.active;) {
                Grain& g = v.grains[i];
                // Locals, as the sum's stores could otherwise alias the grain.
                double re = g.re, im = g.im, at = g.at;
                const double cr = g.cr, ci = g.ci, step = g.step, slope = g.slope;
                double* s = sum_.data() + k;
                for (int m = 0; m < end - k; ++m) {
                    const double x = at * kWindowPoints;
                    const int j = static_cast<int>(x);
                    const double f = x - j;
                    const float* t = table + 2 * j;
                    const double value = t[0] + (t[2] - t[0]) * f;
                    const double rise = t[1] + (t[3] - t[1]) * f;
                    s[m] += value * re - slope * rise * im;
                    const double r = re * cr - im * ci;
                    im = re * ci + im * cr;
                    re = r;
                    at += step;
                    if (at >= 1.0)
                        break;
                }
                if (at >= 1.0) {
                    g = v.grains[--v.active];
                } else {
                    g.re = re;
                    g.im = im;
                    g.at = at;
                    ++i;
                }
            }
            k = end;
        }
        const double gain = opt_.gain;
        for (int k = 0; k < seg.length; ++k)
            out[k] += static_cast<float>(gain * amp_[k] * sum_[k]);
    }

    // The level glides in decibels: the synthesizer's attenuation register
    // moves through a one-pole, and the operator is silent while the register
    // stands at or above the silent level. Fills amp_ with the segment's
    // amplitudes, or returns false when the operator is silent throughout.
    bool glide(double& attenuation, int target, int silent, std::int64_t length)
    {
        double at = attenuation;
        if (at >= silent && target >= silent) {
            attenuation = target + (at - target) * std::pow(keep_, static_cast<double>(length));
            return false;
        }
        // exp, not pow: it runs for every block of every sounding operator.
        const auto amplitude = [&](double a) { return a >= silent ? 0.0 : std::exp(-kNepersPerStep * a); };
        amp_.resize(length);
        double a0 = amplitude(at);
        for (std::int64_t k = 0; k < length; k += kGlideBlock) {
            const int n = static_cast<int>(std::min<std::int64_t>(kGlideBlock, length - k));
            double* a = amp_.data() + k;
            if (at == target) {
                std::fill(a, a + n, a0);
                continue;
            }
            const double from = at;
            const double left = (at - target) * keepAfter_[n];
            at = target + left;
            if (std::abs(left) < 1e-6) {
                at = target;
                a0 = amplitude(at);
            }
            if (at >= silent) {
                // Below -89 dB already.
                std::fill(a, a + n, 0.0);
                a0 = 0.0;
                continue;
            }
            // Straight in decibels between the exact points.
            const double ratio = std::exp(-kNepersPerStep * (at - from) / n);
            double x = a0 > 0.0 ? a0 : std::exp(-kNepersPerStep * from);
            for (int i = 0; i < n; ++i)
                a[i] = x *= ratio;
            if (at != target)
                a0 = x;
        }
        attenuation = at;
        return true;
    }

    void renderNoise(const Segment& seg, int op, float* out)
    {
        NoiseOp& u = noise_[op];
        const int target = FrameValue(seg.frame, OpCurve(CurveKind::ULevel, op));
        if (!glide(u.attenuation, target, kUnvoicedSilentLevel, seg.length)) {
            u.x1 = u.x2 = u.y1 = u.y2 = u.z1 = u.z2 = 0.0;
            return;
        }
        const double* amp = amp_.data();
        const double gain = opt_.gain * noiseScale_;
        const double hz = grain::NoiseCentreHz(OperatorHz(FrameValue(seg.frame, OpCurve(CurveKind::UFreq, op))), fs_);
        const auto [b0, a1, a2] = grain::NoiseStage(hz, noiseBw_, fs_);
        // Locals, as the level's loads could otherwise alias the filter's state.
        std::uint32_t rng = u.rng;
        double x1 = u.x1, x2 = u.x2, y1 = u.y1, y2 = u.y2, z1 = u.z1, z2 = u.z2;
        for (int k = 0; k < seg.length; ++k) {
            const double x = NextNoise(rng);
            const double y = b0 * (x - x2) - a1 * y1 - a2 * y2;
            const double z = b0 * (y - y2) - a1 * z1 - a2 * z2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            z2 = z1;
            z1 = z;
            out[k] += static_cast<float>(gain * amp[k] * z);
        }
        u.rng = rng;
        u.x1 = x1;
        u.x2 = x2;
        u.y1 = y1;
        u.y2 = y2;
        u.z1 = z1;
        u.z2 = z2;
    }

    const RenderOptions& opt_;
    const double fs_;
    const double power_;
    const std::vector<float> window_;
    const double grainSamples_;
    const double keep_;   // what is left of a level's way after one sample
    std::array<double, kGlideBlock + 1> keepAfter_{};
    const double noiseBw_;
    const double pitchFactor_;
    const bool fixedPitch_;
    const double fixedHz_;
    double noiseScale_ = 1.0;
    // Pitch phase starts at a period boundary so the first grain sounds at once.
    double phase_ = 1.0;
    double lastInc_ = 0.0;
    std::vector<GrainStart> starts_;
    std::vector<double> sum_;   // one operator's grains over a segment
    std::vector<double> amp_;   // one operator's gliding level over a segment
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

namespace {

// Keeps the rendering below its ceiling: the gain needed by every sample is
// seen a little ahead, held over the neighbourhood, released slowly and
// smoothed, so a peak is met by a gain already lowered and nothing clips.
// The rendering's own level stays untouched where it is below the ceiling.
class Limiter {
public:
    Limiter(double ceiling, int sampleRate)
        : ceiling_(static_cast<float>(ceiling)),
          reach_(std::max(1, static_cast<int>(std::lround(kLimiterReachSeconds * sampleRate)))),
          half_(std::max(1, reach_ / 2)),
          release_(1.0 - std::exp(-1.0 / (kLimiterReleaseSeconds * sampleRate)))
    {
        std::size_t n = 1;
        while (n < static_cast<std::size_t>(2 * reach_ + 2 * half_ + 4))
            n *= 2;
        need_.assign(n, 1.0f);
        held_.assign(n, 1.0f);
        mask_ = n - 1;
    }

    // Finishes the samples of x that the raw samples below `ready` settle
    // (all of them once `ready` is the whole size); returns how many are final.
    std::size_t run(float* x, std::size_t size, std::size_t ready)
    {
        const bool all = ready >= size;
        const auto lead = static_cast<std::size_t>(reach_ + half_);
        for (;; ++out_) {
            if (out_ >= size)
                break;
            if (!all && out_ + lead >= ready)
                break;
            const std::size_t j = out_ + half_;   // the held gain this sample needs last
            for (; heldNext_ <= j; ++heldNext_)
                hold(x, size, heldNext_);
            float g = 1.0f;
            if (lastLow_ != kNone && lastLow_ + half_ >= out_) {
                double sum = 0.0;
                for (std::size_t k = out_ - std::min<std::size_t>(out_, half_); k <= j; ++k)
                    sum += held_[k & mask_];
                // Before the start the gain is 1.
                sum += static_cast<double>(half_ - std::min<std::size_t>(out_, half_));
                g = static_cast<float>(sum / (2 * half_ + 1));
            }
            // The gain meets the ceiling to within rounding; the clamp takes the rest.
            x[out_] = std::clamp(x[out_] * g, -ceiling_, ceiling_);
        }
        return out_;
    }

private:
    static constexpr double kLimiterReachSeconds = 0.001;
    static constexpr double kLimiterReleaseSeconds = 0.05;
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    void need(const float* x, std::size_t size, std::size_t upTo)
    {
        for (; needNext_ <= upTo; ++needNext_) {
            const float a = needNext_ < size ? std::abs(x[needNext_]) : 0.0f;
            const float r = a > ceiling_ ? ceiling_ / a : 1.0f;
            need_[needNext_ & mask_] = r;
            if (r < 1.0f)
                lastHot_ = needNext_;
        }
    }

    // The smallest gain needed within reach of j, released slowly upward.
    void hold(const float* x, std::size_t size, std::size_t j)
    {
        need(x, size, j + reach_);
        float m = 1.0f;
        if (lastHot_ != kNone && lastHot_ + reach_ >= j)
            for (std::size_t k = j - std::min<std::size_t>(j, reach_); k <= j + reach_; ++k)
                m = std::min(m, need_[k & mask_]);
        const double released = prevHeld_ + (1.0 - prevHeld_) * release_;
        const float h = std::min(m, static_cast<float>(released));
        held_[j & mask_] = h;
        prevHeld_ = h;
        if (h < 1.0f)
            lastLow_ = j;
    }

    const float ceiling_;
    const int reach_;
    const int half_;
    const double release_;
    std::vector<float> need_;
    std::vector<float> held_;
    std::size_t mask_ = 0;
    std::size_t needNext_ = 0;
    std::size_t heldNext_ = 0;
    std::size_t out_ = 0;
    std::size_t lastHot_ = kNone;
    std::size_t lastLow_ = kNone;
    double prevHeld_ = 1.0;
};

}  // namespace

struct FSeqRendering::State {
    TFSeq fseq;
    RenderOptions options;
    std::vector<int> path;
    double spf;
    std::vector<float> out;
    Renderer renderer;
    Limiter limiter;
    std::size_t next = 0;   // path index of the next frame to render
    std::size_t fade = 0;   // samples of the fade at the end

    State(const TFSeq& f, const RenderOptions& o)
        : fseq(f),
          options(o),
          path(RenderFramePath(fseq, options)),
          spf(SamplesPerFrame(fseq, options)),
          out(static_cast<std::size_t>(std::llround(path.size() * spf)), 0.0f),
          renderer(options, PitchFactor(fseq, o.key), FSeqGetHeader(fseq, HeaderField::PitchMode) == 1,
                   440.0 * std::exp2(((o.key < 0 ? FSeqGetHeader(fseq, HeaderField::NoteAssign) : o.key) - 69) / 12.0 +
                                     (FSeqGetHeader(fseq, HeaderField::Tune) - 63) / 1024.0)),
          limiter(o.ceiling, o.sampleRate),
          fade(std::min(out.size(), static_cast<std::size_t>(std::max(0.0, o.fadeOutMs) * o.sampleRate / 1000.0)))
    {
    }
};

FSeqRendering::FSeqRendering(const TFSeq& fseq, RenderOptions options)
{
    options.sampleRate = std::clamp(options.sampleRate, kMinSampleRate, kMaxSampleRate);
    options.key = std::clamp(options.key, -1, 127);
    if (!(options.ceiling > 0.0 && options.ceiling <= 1.0))
        options.ceiling = 1.0;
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
        const Segment seg{FramePtr(st.fseq, st.path[i]), end - begin};
        st.renderer.render(seg, st.out.data() + begin);
    }
    const std::size_t rendered =
        done() ? st.out.size() : std::min(st.out.size(), static_cast<std::size_t>(std::llround(st.next * st.spf)));
    const std::size_t limited = st.limiter.run(st.out.data(), st.out.size(), rendered);
    if (!done()) {
        // The fade changes the last samples once they exist: hold them back till then.
        return std::min(limited, st.out.size() - st.fade);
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
