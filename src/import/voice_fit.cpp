#include "import/voice_fit.h"

#include "import/fftw_memory.h"

#include "model/synth_law.h"
#include "synth/operator_spectrum.h"
#include "synth/render.h"


#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

namespace vocalith {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kVoicedOps = 8;
constexpr int kLowOp = 6;     // operator 7: the lowest harmonics
constexpr int kFreeOp = 7;    // operator 8: where the others leave most out
constexpr int kTrackOps = 6;  // operators 1..6 follow the formant tracks

// Harmonics more than this far below the frame's loudest weigh as if they
// were this loud: below it lie the analysis's own leakage and noise.
constexpr double kFloorDb = 50.0;

// Operator 8 keeps this far from F1..F3 (operators 1..3).
constexpr int kPeakOps = 3;
constexpr double kKeepClearOctaves = 0.25;

// Where operator 8 may go: candidates a sixth of an octave apart. Moving
// costs this much per octave in the fit's error (relative, squared, summed
// over harmonics), so it follows a part of the spectrum rather than hopping
// between parts that are nearly as good.
constexpr double kFreeLowestHz = 150.0;
constexpr int kFreeStepsPerOctave = 6;
constexpr double kMovePerOctave = 1.5;
// Golden-section steps that place operator 8 within its semitone: six narrow
// a semitone to about a twentieth.
constexpr int kRefineSteps = 6;

// The clip's window in periods of the pitch: enough that each harmonic stands
// clear of its neighbours' leakage, few enough to follow the voice.
constexpr double kPeriodsPerWindow = 3.5;


// The clip's harmonics at one time: a Hann window three and a half periods long
// (20..50 ms) resolves them, and each is read at the peak within a third
// of the pitch of where it should be.
class HarmonicReader {
public:
    explicit HarmonicReader(const ClipSamples& clip) : clip_(clip) {}

    std::vector<double> read(double seconds, double f0, double topHz)
    {
        const int rate = clip_.rate;
        const int length = std::clamp(static_cast<int>(std::lround(kPeriodsPerWindow * rate / f0)), static_cast<int>(0.02 * rate),
                                      static_cast<int>(0.05 * rate));
        int size = 256;
        while (size < 2 * length)
            size *= 2;
        prepare(size);
        float* in = in_.get();
        std::fill(in, in + size, 0.0f);
        const long first = std::lround(seconds * rate) - length / 2;
        double windowSum = 0;
        for (int i = 0; i < length; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / length);
            windowSum += w;
            const long at = first + i;
            if (at >= 0 && at < static_cast<long>(clip_.mono.size()))
                in[i] = static_cast<float>(w * clip_.mono[static_cast<std::size_t>(at)]);
        }
        fftwf_execute(plan_.get());
        const fftwf_complex* out = out_.get();
        const int bins = size / 2;
        magnitude_.resize(static_cast<std::size_t>(bins) + 1);
        for (int k = 0; k <= bins; ++k)
            magnitude_[static_cast<std::size_t>(k)] = std::hypot(out[k][0], out[k][1]);
        const double binHz = static_cast<double>(rate) / size;
        std::vector<double> harmonics;
        for (int h = 1; h * f0 <= topHz; ++h) {
            const int lo = std::max(1, static_cast<int>(std::ceil((h - 1.0 / 3) * f0 / binHz)));
            const int hi = std::min(bins - 1, static_cast<int>(std::floor((h + 1.0 / 3) * f0 / binHz)));
            double peak = 0;
            for (int k = lo; k <= hi; ++k) {
                const double m = magnitude_[static_cast<std::size_t>(k)];
                if (m > peak) {
                    // Between bins: a parabola through the three magnitudes' logs.
                    const double a = std::log(std::max(1e-20, magnitude_[static_cast<std::size_t>(k - 1)]));
                    const double b = std::log(std::max(1e-20, m));
                    const double c = std::log(std::max(1e-20, magnitude_[static_cast<std::size_t>(k + 1)]));
                    const double d = a - 2 * b + c;
                    const double shift = d < 0 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
                    peak = std::max(m, std::exp(b - 0.25 * (a - c) * shift));
                }
            }
            harmonics.push_back(2.0 * peak / windowSum);
        }
        return harmonics;
    }

private:
    void prepare(int size)
    {
        if (size == size_)
            return;
        plan_.reset();
        in_.reset(static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<std::size_t>(size))));
        out_.reset(static_cast<fftwf_complex*>(
            fftwf_malloc(sizeof(fftwf_complex) * (static_cast<std::size_t>(size) / 2 + 1))));
        const std::lock_guard lock(FftwPlannerLock());
        plan_.reset(fftwf_plan_dft_r2c_1d(size, in_.get(), out_.get(), FFTW_ESTIMATE));
        size_ = size;
    }

    const ClipSamples& clip_;
    int size_ = 0;
    std::unique_ptr<float, FftwFree> in_;
    std::unique_ptr<fftwf_complex, FftwFree> out_;
    FftwPlan plan_;
    std::vector<double> magnitude_;
};

using FrameTarget = VoiceFrameTarget;

// Weighted least squares of the operators' groups against the target, the
// weights those of the error in decibels (iteratively reweighted by the
// model's own amplitudes, so neither the peaks nor the valleys rule).
std::vector<double> FreeGains(const FrameTarget& t, const std::vector<std::vector<double>>& columns)
{
    const int n = static_cast<int>(columns.size());
    const std::size_t rows = t.x.size();
    std::vector<double> gains(static_cast<std::size_t>(n), 0.0);
    std::vector<double> model(rows, 0.0);
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<double> G(static_cast<std::size_t>(n * n), 0.0), c(static_cast<std::size_t>(n), 0.0);
        for (std::size_t h = 0; h < rows; ++h) {
            const double x = std::max(t.x[h], t.floor);
            const double m = pass == 0 ? x : std::max(model[h], t.floor);
            const double w2 = 1.0 / (x * m);
            for (int i = 0; i < n; ++i) {
                const double ai = columns[static_cast<std::size_t>(i)][h];
                if (ai == 0)
                    continue;
                c[static_cast<std::size_t>(i)] += w2 * ai * t.x[h];
                for (int j = i; j < n; ++j)
                    G[static_cast<std::size_t>(i * n + j)] += w2 * ai * columns[static_cast<std::size_t>(j)][h];
            }
        }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j)
                G[static_cast<std::size_t>(i * n + j)] = G[static_cast<std::size_t>(j * n + i)];
        gains = SolveNonNegative(G, c, n);
        for (std::size_t h = 0; h < rows; ++h) {
            double sum = 0;
            for (int i = 0; i < n; ++i)
                sum += gains[static_cast<std::size_t>(i)] * columns[static_cast<std::size_t>(i)][h];
            model[h] = std::abs(sum);
        }
    }
    return gains;
}

// The gains, with operator 7 (the lowest harmonics) never louder than
// operator 1 (F1): a low group that stands above F1 reads as a formant of its
// own, and a formant analysis of the rendering then finds F1 among the first
// harmonics. Where the free fit breaks that, the best fit with the two equal
// is the best that keeps it.
std::vector<double> FitGains(const FrameTarget& t, std::vector<std::vector<double>> columns)
{
    std::vector<double> g = FreeGains(t, columns);
    if (columns.size() <= static_cast<std::size_t>(kLowOp) || g[kLowOp] <= g[0])
        return g;
    for (std::size_t h = 0; h < columns[0].size(); ++h)
        columns[0][h] += columns[kLowOp][h];
    std::fill(columns[kLowOp].begin(), columns[kLowOp].end(), 0.0);
    g = FreeGains(t, columns);
    g[kLowOp] = g[0];
    return g;
}

double LogError(const FrameTarget& t, const std::vector<std::vector<double>>& columns, const std::vector<double>& g)
{
    double sum = 0;
    for (std::size_t h = 0; h < t.x.size(); ++h) {
        double m = 0;
        for (std::size_t i = 0; i < columns.size(); ++i)
            m += g[i] * columns[i][h];
        const double e = 20 * std::log10(std::max(std::abs(m), t.floor) / std::max(t.x[h], t.floor));
        sum += e * e;
    }
    return sum;
}

}  // namespace

// ---- non-negative least squares ---------------------------------------------

std::vector<double> SolveNonNegative(const std::vector<double>& G, const std::vector<double>& c, int n)
{
    // Lawson and Hanson's active set on the normal equations: a handful of
    // unknowns, so each step solves its passive set afresh by Cholesky.
    const auto N = static_cast<std::size_t>(n);
    std::vector<double> x(N, 0.0);
    std::vector<bool> passive(N, false);
    auto gradient = [&](std::size_t i) {
        double g = c[i];
        for (std::size_t j = 0; j < N; ++j)
            g -= G[i * N + j] * x[j];
        return g;
    };
    auto solvePassive = [&](std::vector<double>& z) {
        std::vector<std::size_t> idx;
        for (std::size_t i = 0; i < N; ++i)
            if (passive[i])
                idx.push_back(i);
        const std::size_t m = idx.size();
        std::vector<double> L(m * m, 0.0), y(m, 0.0);
        for (std::size_t a = 0; a < m; ++a) {
            for (std::size_t b = 0; b <= a; ++b) {
                double s = G[idx[a] * N + idx[b]];
                for (std::size_t k = 0; k < b; ++k)
                    s -= L[a * m + k] * L[b * m + k];
                if (a == b)
                    L[a * m + a] = std::sqrt(std::max(s, 1e-300 + 1e-12 * G[idx[a] * N + idx[a]]));
                else
                    L[a * m + b] = s / L[b * m + b];
            }
        }
        for (std::size_t a = 0; a < m; ++a) {
            double s = c[idx[a]];
            for (std::size_t k = 0; k < a; ++k)
                s -= L[a * m + k] * y[k];
            y[a] = s / L[a * m + a];
        }
        for (std::size_t a = m; a-- > 0;) {
            double s = y[a];
            for (std::size_t k = a + 1; k < m; ++k)
                s -= L[k * m + a] * y[k];
            y[a] = s / L[a * m + a];
        }
        std::fill(z.begin(), z.end(), 0.0);
        for (std::size_t a = 0; a < m; ++a)
            z[idx[a]] = y[a];
    };
    double scale = 0;
    for (std::size_t i = 0; i < N; ++i)
        scale = std::max(scale, std::abs(c[i]));
    const double tolerance = 1e-12 * std::max(scale, 1e-300);
    std::vector<double> z(N);
    for (int outer = 0; outer < 3 * n; ++outer) {
        std::size_t best = N;
        double bestGradient = tolerance;
        for (std::size_t i = 0; i < N; ++i) {
            if (passive[i] || G[i * N + i] <= 0)
                continue;
            const double g = gradient(i);
            if (g > bestGradient) {
                bestGradient = g;
                best = i;
            }
        }
        if (best == N)
            break;
        passive[best] = true;
        for (int inner = 0; inner < 3 * n; ++inner) {
            solvePassive(z);
            bool feasible = true;
            for (std::size_t i = 0; i < N; ++i)
                if (passive[i] && z[i] <= 0)
                    feasible = false;
            if (feasible) {
                x = z;
                break;
            }
            double alpha = 1.0;
            for (std::size_t i = 0; i < N; ++i)
                if (passive[i] && z[i] <= 0)
                    alpha = std::min(alpha, x[i] / (x[i] - z[i]));
            for (std::size_t i = 0; i < N; ++i) {
                x[i] += alpha * (z[i] - x[i]);
                if (passive[i] && x[i] <= 1e-15 * std::max(1.0, scale)) {
                    passive[i] = false;
                    x[i] = 0;
                }
            }
        }
    }
    return x;
}

// ---- the fit ---------------------------------------------------------------

VoiceTargets ReadVoiceTargets(const TFSeq& fseq, const ClipSamples& clip, const std::vector<double>& frameSeconds,
                              double topHz, int stride)
{
    VoiceTargets read;
    const int frames = std::min(FSeqFrameCount(fseq), static_cast<int>(frameSeconds.size()));
    if (clip.rate <= 0 || clip.mono.empty() || frames <= 0)
        return read;
    read.topHz = std::min(topHz, 0.45 * clip.rate);
    HarmonicReader reader(clip);
    for (int f = 0; f < frames; f += std::max(1, stride)) {
        bool sounds = false;
        for (int op = 0; op < kVoicedOps; ++op)
            sounds = sounds || FSeqGetVLevel(fseq, static_cast<std::uint16_t>(f), static_cast<std::uint8_t>(op)) <
                                   kVoicedSilentLevel;
        const double f0 = SynthValueToHz(FSeqGetPitch(fseq, static_cast<std::uint16_t>(f)));
        if (!sounds || !(f0 > 20) || f0 > read.topHz / 2)
            continue;
        FrameTarget t;
        t.f0 = f0;
        t.x = reader.read(frameSeconds[static_cast<std::size_t>(f)], f0, read.topHz);
        const double loudest = t.x.empty() ? 0.0 : *std::max_element(t.x.begin(), t.x.end());
        if (!(loudest > 0))
            continue;
        t.floor = loudest * std::pow(10.0, -kFloorDb / 20);
        read.frames.push_back(f);
        read.targets.push_back(std::move(t));
    }
    return read;
}

VoiceFitReport FitVoicedOperators(TFSeq& fseq, const ClipSamples& clip, const std::vector<double>& frameSeconds,
                                  const VoiceFitOptions& options)
{
    return FitVoicedOperators(fseq, ReadVoiceTargets(fseq, clip, frameSeconds, options.topHz), options);
}

VoiceFitReport FitVoicedOperators(TFSeq& fseq, const VoiceTargets& read, const VoiceFitOptions& options)
{
    VoiceFitReport report;
    const std::vector<int>& fitted = read.frames;
    const std::vector<FrameTarget>& targets = read.targets;
    if (fitted.empty())
        return report;
    const VoicedOperatorModel model(options.bandwidth, options.skirt);
    const double topHz = read.topHz;

    auto trackColumns = [&](int f, const FrameTarget& t) {
        std::vector<std::vector<double>> columns;
        for (int op = 0; op < kTrackOps; ++op)
            columns.push_back(model.harmonics(
                t.f0, SynthValueToHz(FSeqGetVFreq(fseq, static_cast<std::uint16_t>(f), static_cast<std::uint8_t>(op))),
                topHz));
        columns.push_back(model.harmonics(t.f0, t.f0, topHz));
        return columns;
    };

    // Operator 8 keeps clear of F1..F3, which are operators 1..3's own: shared,
    // a formant's peak would move where a formant analysis reads it.
    auto nearPeak = [&](int f, double hz) {
        for (int op = 0; op < kPeakOps; ++op) {
            const double F =
                SynthValueToHz(FSeqGetVFreq(fseq, static_cast<std::uint16_t>(f), static_cast<std::uint8_t>(op)));
            if (std::abs(std::log2(hz / F)) < kKeepClearOctaves)
                return true;
        }
        return false;
    };
    // Operator 8's candidates, and how much each would take off each frame's
    // error once operators 1..7 have theirs.
    std::vector<double> candidates;
    for (double hz = kFreeLowestHz; hz <= topHz; hz *= std::exp2(1.0 / kFreeStepsPerOctave))
        candidates.push_back(hz);
    const std::size_t C = candidates.size();
    std::vector<std::vector<double>> gain(fitted.size(), std::vector<double>(C, 0.0));
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        const FrameTarget& t = targets[i];
        const auto columns = trackColumns(fitted[i], t);
        const auto g = FitGains(t, columns);
        std::vector<double> residual(t.x.size()), w2(t.x.size());
        for (std::size_t h = 0; h < t.x.size(); ++h) {
            double m = 0;
            for (std::size_t k = 0; k < columns.size(); ++k)
                m += g[k] * columns[k][h];
            residual[h] = t.x[h] - m;
            const double x = std::max(t.x[h], t.floor);
            w2[h] = 1.0 / (x * std::max(std::abs(m), t.floor));
        }
        for (std::size_t c = 0; c < C; ++c) {
            if (nearPeak(fitted[i], candidates[c]))
                continue;
            double ra = 0, aa = 0;
            for (std::size_t h = 0; h < t.x.size(); ++h) {
                const double a = model.amplitudeAt(t.f0, candidates[c], (h + 1) * t.f0);
                ra += w2[h] * residual[h] * a;
                aa += w2[h] * a * a;
            }
            gain[i][c] = ra > 0 && aa > 0 ? ra * ra / aa : 0.0;
        }
    }
    // The path through the candidates that takes off the most error, less what
    // its moves cost; frames far apart in time (a silence between) move freely.
    std::vector<std::vector<double>> score(fitted.size(), std::vector<double>(C, 0.0));
    std::vector<std::vector<std::size_t>> from(fitted.size(), std::vector<std::size_t>(C, 0));
    const double stepCost = kMovePerOctave / kFreeStepsPerOctave;
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        const bool joined = i > 0 && fitted[i] == fitted[i - 1] + 1;
        for (std::size_t c = 0; c < C; ++c) {
            double best = 0;
            std::size_t arg = c;
            if (i > 0) {
                best = -std::numeric_limits<double>::infinity();
                for (std::size_t p = 0; p < C; ++p) {
                    const double move = joined ? stepCost * std::abs(static_cast<double>(p) - static_cast<double>(c)) : 0.0;
                    const double s = score[i - 1][p] - move;
                    if (s > best) {
                        best = s;
                        arg = p;
                    }
                }
            }
            score[i][c] = best + gain[i][c];
            from[i][c] = arg;
        }
    }
    std::vector<std::size_t> path(fitted.size());
    path.back() = static_cast<std::size_t>(
        std::max_element(score.back().begin(), score.back().end()) - score.back().begin());
    for (std::size_t i = fitted.size() - 1; i > 0; --i)
        path[i - 1] = from[i][path[i]];

    // The final fit of all eight, written as levels against the rendering's
    // gain.
    const double grainPeak = RenderOptions{}.gain;
    double errorSum = 0;
    std::size_t harmonicCount = 0;
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        const int f = fitted[i];
        const FrameTarget& t = targets[i];
        auto columns = trackColumns(f, t);
        // Between candidates: the vertex of a parabola through the gains of
        // the chosen one and its neighbours.
        const std::size_t c = path[i];
        double shift = 0;
        if (c > 0 && c + 1 < C) {
            const double a = gain[i][c - 1], b = gain[i][c], d = gain[i][c + 1];
            const double curve = a - 2 * b + d;
            if (curve < 0)
                shift = std::clamp(0.5 * (a - d) / curve, -0.5, 0.5);
        }
        double freeHz = candidates[c] * std::exp2(shift / kFreeStepsPerOctave);
        // Then where, within a semitone, the whole fit comes nearest: a golden
        // section on the error in decibels.
        auto errorAt = [&](double hz) {
            columns.push_back(model.harmonics(t.f0, hz, topHz));
            const double e = LogError(t, columns, FitGains(t, columns));
            columns.pop_back();
            return e;
        };
        {
            constexpr double golden = 0.6180339887498949;
            double lo = std::log2(freeHz) - 1.0 / 12, hi = std::log2(freeHz) + 1.0 / 12;
            double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
            double ea = errorAt(std::exp2(a)), eb = errorAt(std::exp2(b));
            for (int step = 0; step < kRefineSteps; ++step) {
                if (ea < eb) {
                    hi = b;
                    b = a;
                    eb = ea;
                    a = hi - golden * (hi - lo);
                    ea = errorAt(std::exp2(a));
                } else {
                    lo = a;
                    a = b;
                    ea = eb;
                    b = lo + golden * (hi - lo);
                    eb = errorAt(std::exp2(b));
                }
            }
            freeHz = std::exp2(0.5 * (lo + hi));
        }
        columns.push_back(model.harmonics(t.f0, freeHz, topHz));
        const auto g = FitGains(t, columns);
        errorSum += LogError(t, columns, g);
        harmonicCount += t.x.size();
        FSeqSetVFreq(fseq, f, kLowOp, HzToSynthValueClamped(t.f0, CurveMax(OpCurve(CurveKind::VFreq, kLowOp))));
        FSeqSetVFreq(fseq, f, kFreeOp, HzToSynthValueClamped(freeHz, CurveMax(OpCurve(CurveKind::VFreq, kFreeOp))));
        for (int op = 0; op < kVoicedOps; ++op) {
            const double a = options.gain * g[static_cast<std::size_t>(op)] / grainPeak;
            int level = kMaxLevel;
            if (a > 0) {
                // Each level step halves the amplitude every eight steps.
                const double steps = -8 * std::log2(a);
                level = static_cast<int>(std::clamp(std::nearbyint(steps), 0.0, static_cast<double>(kMaxLevel)));
            }
            FSeqSetVLevel(fseq, f, op, level);
        }
    }
    report.framesFitted = static_cast<int>(fitted.size());
    report.meanErrorDb = harmonicCount > 0 ? std::sqrt(errorSum / static_cast<double>(harmonicCount)) : 0.0;
    return report;
}

}  // namespace vocalith
