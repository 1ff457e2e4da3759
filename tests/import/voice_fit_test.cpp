#include "import/voice_fit.h"

#include "model/synth_law.h"
#include "synth/render.h"
#include "test_support.h"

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

}  // namespace

// Rendered, then fitted back from the sound alone: the fit recovers the
// levels of the loud operators and where the free operator stood.
TEST(VoiceFit, FitInvertsTheRenderer)
{
    const double pitchHz = 120;
    const double f0 = SynthValueToHz(Value(pitchHz));
    const double formants[] = {650, 1100, 2450, 3300, 3900, 4700};
    const int levels[8] = {16, 22, 30, 38, 42, 46, 20, 26};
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
            // Operator 8's level rides on its fitted frequency as well: one step more.
            EXPECT_NEAR(FSeqGetVLevel(fitted, fr, op), levels[op], op == 7 ? 3 : 2)
                << "frame " << fr << ", operator " << op + 1;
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
