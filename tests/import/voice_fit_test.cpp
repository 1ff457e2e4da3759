#include "import/voice_fit.h"

#include "model/synth_law.h"
#include "synth/render.h"
#include "test_support.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace vocalith;

namespace {

constexpr int kRate = 48000;

int Value(double hz) { return HzToSynthValueClamped(hz, 16383); }

// Every frame alike; every operator silent unless `setup` sounds one.
TFSeq SteadyFSeq(double pitchHz, const std::function<void(TFSeq&, int)>& setup)
{
    TFSeq f = test::TemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 3);
    FSeqSetHeader(f, HeaderField::EndPoint, 511);
    FSeqSetHeader(f, HeaderField::SpeedAdjust, 64);
    for (int fr = 0; fr < FSeqFrameCount(f); ++fr) {
        FSeqSetPitch(f, fr, Value(pitchHz));
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVLevel(f, fr, op, kMaxLevel);
            FSeqSetULevel(f, fr, op, kMaxLevel);
        }
        setup(f, fr);
    }
    return f;
}

// Each harmonic's amplitude in a long steady stretch of the rendering: the
// peak of a Hann-windowed transform, as a sinusoid's amplitude.
std::vector<double> MeasuredHarmonics(const std::vector<float>& x, double f0, double maxHz)
{
    constexpr std::size_t n = 65536;
    constexpr std::size_t first = 24000;
    std::vector<double> in(n);
    std::vector<fftw_complex> out(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), out.data(), FFTW_ESTIMATE);
    double windowSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / n);
        windowSum += w;
        in[i] = x[first + i] * w;
    }
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    const double binHz = static_cast<double>(kRate) / n;
    std::vector<double> a;
    for (int h = 1; h * f0 <= maxHz; ++h) {
        const auto k = static_cast<std::size_t>(std::lround(h * f0 / binHz));
        double peak = 0;
        for (std::size_t j = k - 2; j <= k + 2; ++j)
            peak = std::max(peak, std::hypot(out[j][0], out[j][1]));
        a.push_back(2 * peak / windowSum);
    }
    return a;
}

struct GroupCase {
    double pitchHz;
    int bandwidth;
    double formantHz;
};

}  // namespace

// The fit's picture of one operator is the renderer's: the group it plays, at
// two pitches and two bandwidths, harmonic by harmonic over the group's top
// 20 dB (and the low group the fit gives the first harmonics).
TEST(VoiceFit, OperatorGroupIsTheRenderedOne)
{
    const GroupCase cases[] = {
        {110, 40, 1000}, {220, 40, 1000}, {110, 56, 1500}, {220, 56, 1500}, {110, 40, 110}, {220, 48, 220},
    };
    for (const GroupCase& c : cases) {
        const double f0 = SynthValueToHz(Value(c.pitchHz));
        const double formant = SynthValueToHz(Value(c.formantHz));
        const TFSeq fseq = SteadyFSeq(c.pitchHz, [&](TFSeq& f, int fr) {
            FSeqSetVFreq(f, fr, 3, Value(c.formantHz));
            FSeqSetVLevel(f, fr, 3, 0);
        });
        RenderOptions options;
        options.sampleRate = kRate;
        options.bandwidth = c.bandwidth;
        const std::vector<float> x = RenderFSeqSound(fseq, options);
        const std::vector<double> measured = MeasuredHarmonics(x, f0, 6000);
        const VoicedGroupModel model(c.bandwidth, options.skirt);
        const double top = *std::max_element(measured.begin(), measured.end());
        int compared = 0;
        for (std::size_t h = 0; h < measured.size(); ++h) {
            if (measured[h] < top * 0.1)
                continue;
            const double predicted = options.gain * model.amplitude(f0, formant, (h + 1) * f0);
            EXPECT_NEAR(20 * std::log10(predicted / measured[h]), 0.0, 1.0)
                << "pitch " << f0 << " Hz, bandwidth " << c.bandwidth << ", formant " << formant << " Hz, harmonic "
                << h + 1;
            ++compared;
        }
        EXPECT_GE(compared, 2) << "pitch " << f0 << " bandwidth " << c.bandwidth;
    }
}

// Rendered, then fitted back from the sound alone: the fit recovers the
// levels of the loud operators and where the free operator stood.
TEST(VoiceFit, FitInvertsTheRenderer)
{
    const double pitchHz = 120;
    const double f0 = SynthValueToHz(Value(pitchHz));
    const double formants[] = {650, 1100, 2450, 3300, 3900, 4700};
    const int levels[8] = {4, 10, 18, 26, 30, 34, 8, 14};
    const double freeHz = 1700;
    const TFSeq truth = SteadyFSeq(pitchHz, [&](TFSeq& f, int fr) {
        for (int op = 0; op < 6; ++op)
            FSeqSetVFreq(f, fr, op, Value(formants[op]));
        FSeqSetVFreq(f, fr, 6, Value(f0));
        FSeqSetVFreq(f, fr, 7, Value(freeHz));
        for (int op = 0; op < 8; ++op)
            FSeqSetVLevel(f, fr, op, levels[op]);
    });
    RenderOptions options;
    options.sampleRate = kRate;
    ClipSamples clip;
    clip.rate = kRate;
    clip.mono = RenderFSeqSound(truth, options);
    const double frameSeconds = SamplesPerFrame(truth, options) / kRate;
    std::vector<double> times;
    for (int fr = 0; fr < FSeqFrameCount(truth); ++fr)
        times.push_back((fr + 0.5) * frameSeconds);

    // The fit starts from the formant tracks alone: operators 7 and 8 unknown,
    // every level a guess.
    TFSeq fitted = truth;
    for (int fr = 0; fr < FSeqFrameCount(fitted); ++fr) {
        for (int op = 0; op < 8; ++op)
            FSeqSetVLevel(fitted, fr, op, 60);
        FSeqSetVFreq(fitted, fr, 6, 0);
        FSeqSetVFreq(fitted, fr, 7, 0);
    }
    VoiceFitOptions fit;
    fit.bandwidth = options.bandwidth;
    fit.skirt = options.skirt;
    fit.topHz = 5500;
    const VoiceFitReport report = FitVoicedOperators(fitted, clip, times, fit);
    EXPECT_GT(report.framesFitted, 100);

    // The steady middle, away from the rendering's start and end.
    for (int fr = 40; fr < 480; fr += 37) {
        for (int op = 0; op < 8; ++op)
            EXPECT_NEAR(FSeqGetVLevel(fitted, fr, op), levels[op], 2) << "frame " << fr << ", operator " << op + 1;
        EXPECT_NEAR(12 * std::log2(SynthValueToHz(FSeqGetVFreq(fitted, fr, 7)) / freeHz), 0.0, 0.3)
            << "frame " << fr;
        EXPECT_NEAR(12 * std::log2(SynthValueToHz(FSeqGetVFreq(fitted, fr, 6)) / f0), 0.0, 0.3) << "frame " << fr;
    }
}

TEST(VoiceFit, NonNegativeLeastSquaresKeepsToThePositiveSide)
{
    // A = [[1, 0], [0, 1], [1, 1]], b = [2, -1, 1]: unconstrained x = (2, -1) + ...
    // with x2 >= 0 the answer is x = (1.5, 0).
    const std::vector<double> G = {2, 1, 1, 2};
    const std::vector<double> c = {3, 0};
    const auto x = SolveNonNegative(G, c, 2);
    EXPECT_NEAR(x[0], 1.5, 1e-9);
    EXPECT_NEAR(x[1], 0.0, 1e-12);
    // An interior answer is the least-squares one.
    const auto y = SolveNonNegative({2, 1, 1, 2}, {4, 5}, 2);
    EXPECT_NEAR(y[0], 1.0, 1e-9);
    EXPECT_NEAR(y[1], 2.0, 1e-9);
}
