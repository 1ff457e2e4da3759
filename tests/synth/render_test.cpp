#include "synth/render.h"
#include "model/transforms.h"
#include "test_support.h"
#include "wandering_curves.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <ostream>
#include <vector>

using namespace vocalith;

namespace {

constexpr double kRate = 48000.0;

// The synthesizer's scale, inverted here on its own so the test does not lean
// on the renderer's conversion: f = 440 * 2^((2v - 26861) / 1024).
int HzToValue(double hz)
{
    return static_cast<int>(std::lround((1024.0 * std::log2(hz / 440.0) + 26861.0) / 2.0));
}
double ValueHz(int v)
{
    return 440.0 * std::pow(2.0, (2.0 * v - 26861.0) / 1024.0);
}

// 512 identical frames; every operator silent unless `setup` sounds one.
TFSeq SteadyFSeq(int pitch, const std::function<void(TFSeq&, int)>& setup)
{
    TFSeq f = test::TemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 3);
    FSeqSetHeader(f, HeaderField::EndPoint, 511);
    FSeqSetHeader(f, HeaderField::SpeedAdjust, 64);
    for (int fr = 0; fr < kMaxFrames; ++fr) {
        FSeqSetPitch(f, fr, pitch);
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVLevel(f, fr, op, 127);
            FSeqSetULevel(f, fr, op, 127);
        }
        setup(f, fr);
    }
    return f;
}

// Power spectrum of `count` samples from `first`, Hann-windowed, averaged over
// half-overlapping pieces of `size` samples (one piece when size == count).
std::vector<double> PowerSpectrum(const std::vector<float>& x, std::size_t first, std::size_t count,
                                  std::size_t size)
{
    std::vector<double> in(size);
    std::vector<fftw_complex> out(size / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(size), in.data(), out.data(), FFTW_ESTIMATE);
    std::vector<double> power(size / 2 + 1, 0.0);
    int pieces = 0;
    for (std::size_t at = first; at + size <= first + count; at += size / 2) {
        for (std::size_t i = 0; i < size; ++i)
            in[i] = x[at + i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / size));
        fftw_execute(plan);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] += out[k][0] * out[k][0] + out[k][1] * out[k][1];
        ++pieces;
    }
    fftw_destroy_plan(plan);
    for (double& p : power)
        p /= pieces;
    return power;
}

double Rms(const std::vector<float>& x, std::size_t first, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = first; i < first + count; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / count);
}

double Db(double ratio) { return 20.0 * std::log10(ratio); }

struct VoicedCase {
    double pitchHz;
    double formantHz;
};
void PrintTo(const VoicedCase& c, std::ostream* os)
{
    *os << "pitch " << c.pitchHz << " Hz, formant " << c.formantHz << " Hz";
}

class VoicedSpectrum : public ::testing::TestWithParam<VoicedCase> {};

TEST_P(VoicedSpectrum, PeakAtNearestHarmonicAndHarmonicsAtPitchSpacing)
{
    const VoicedCase c = GetParam();
    const int pitch = HzToValue(c.pitchHz);
    const int freq = HzToValue(c.formantHz);
    const double f0 = ValueHz(pitch);
    const double formant = ValueHz(freq);
    const TFSeq fseq = SteadyFSeq(pitch, [&](TFSeq& f, int fr) {
        FSeqSetVFreq(f, fr, 2, freq);
        FSeqSetVLevel(f, fr, 2, 0);
    });
    const std::vector<float> x = RenderFSeqSound(fseq);
    constexpr std::size_t n = 65536;
    const std::vector<double> p = PowerSpectrum(x, 40000, n, n);
    const double binHz = kRate / n;
    auto level = [&](double hz) {   // strongest bin within 4 Hz
        const auto k = static_cast<std::size_t>(std::lround(hz / binHz));
        double best = 0.0;
        for (std::size_t j = k - 3; j <= k + 3; ++j)
            best = std::max(best, p[j]);
        return 10.0 * std::log10(best + 1e-30);
    };

    const auto peak = std::max_element(p.begin() + 1, p.end()) - p.begin();
    const double nearest = f0 * std::round(formant / f0);
    EXPECT_NEAR(peak * binHz, nearest, 3.0) << "f0 " << f0 << " formant " << formant;

    // Every harmonic around the formant stands well clear of the valley beside it.
    const int h = static_cast<int>(std::round(formant / f0));
    for (int k = std::max(1, h - 2); k <= h + 2; ++k) {
        EXPECT_GT(level(k * f0) - level((k + 0.5) * f0), 20.0) << "harmonic " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VoicedSpectrum,
                         ::testing::Values(VoicedCase{110, 790}, VoicedCase{200, 1420},
                                           VoicedCase{130, 2600}, VoicedCase{240, 500}));

TEST(Render, Level127EverywhereIsSilence)
{
    TFSeq busy = test::TemplateFSeq();
    FSeqSetHeader(busy, HeaderField::FrameFormat, 3);
    test::FillWanderingCurves(busy, 7, true);
    for (int fr = 0; fr < kMaxFrames; ++fr)
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVLevel(busy, fr, op, 127);
            FSeqSetULevel(busy, fr, op, 127);
        }
    const std::vector<float> x = RenderFSeqSound(busy);
    ASSERT_FALSE(x.empty());
    EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float s) { return s == 0.0f; }));
}

TEST(Render, LevelStepOfEightIsSixDecibels)
{
    struct Case {
        bool voiced;
        int level;
    };
    for (const Case c : {Case{true, 0}, Case{true, 40}, Case{false, 0}, Case{false, 60}}) {
        auto render = [&](int level) {
            return RenderFSeqSound(SteadyFSeq(HzToValue(150), [&](TFSeq& f, int fr) {
                if (c.voiced) {
                    FSeqSetVFreq(f, fr, 0, HzToValue(700));
                    FSeqSetVLevel(f, fr, 0, level);
                } else {
                    FSeqSetUFreq(f, fr, 5, HzToValue(3000));
                    FSeqSetULevel(f, fr, 5, level);
                }
            }));
        };
        const auto loud = render(c.level);
        const auto soft = render(c.level + 8);
        const double step = Db(Rms(loud, 20000, 100000) / Rms(soft, 20000, 100000));
        EXPECT_NEAR(step, 8 * 0.753, 0.1) << (c.voiced ? "voiced " : "unvoiced ") << c.level;
    }
}

TEST(Render, UnvoicedOperatorIsNoiseAroundItsFrequency)
{
    for (double hz : {600.0, 2000.0, 6000.0}) {
        const int value = HzToValue(hz);
        const TFSeq fseq = SteadyFSeq(HzToValue(120), [&](TFSeq& f, int fr) {
            FSeqSetUFreq(f, fr, 1, value);
            FSeqSetULevel(f, fr, 1, 0);
        });
        const std::vector<float> x = RenderFSeqSound(fseq);
        constexpr std::size_t size = 4096;
        const std::vector<double> p = PowerSpectrum(x, 10000, 180000, size);
        const double binHz = kRate / size;
        const double centre = ValueHz(value);

        // The smoothed spectrum peaks at the operator's frequency.
        std::vector<double> smooth(p.size(), 0.0);
        for (std::size_t k = 8; k + 8 < p.size(); ++k)
            smooth[k] = std::accumulate(p.begin() + k - 8, p.begin() + k + 9, 0.0);
        const auto peak = std::max_element(smooth.begin(), smooth.end()) - smooth.begin();
        EXPECT_NEAR(peak * binHz, centre, 60.0) << hz;

        // Most of the power lies within one band width either side of it.
        const auto lo = static_cast<std::size_t>((centre - 400) / binHz);
        const auto hi = static_cast<std::size_t>((centre + 400) / binHz);
        const double band = std::accumulate(p.begin() + lo, p.begin() + hi + 1, 0.0);
        const double all = std::accumulate(p.begin(), p.end(), 0.0);
        EXPECT_GT(band / all, 0.6) << hz;

        // No tone stands out of the band: noise, not harmonics.
        std::vector<double> inBand(p.begin() + lo, p.begin() + hi + 1);
        std::nth_element(inBand.begin(), inBand.begin() + inBand.size() / 2, inBand.end());
        const double median = inBand[inBand.size() / 2];
        EXPECT_LT(*std::max_element(p.begin() + lo, p.begin() + hi + 1), 8.0 * median) << hz;

        // A level-0 band has the same loudness wherever it lies: RMS 0.5 of the
        // grain's peak.
        EXPECT_NEAR(Db(Rms(x, 10000, 180000) / RenderOptions{}.gain), Db(0.5), 0.5) << hz;

        // The skirts fall steeply: an octave either side the band is 40 dB down,
        // so a band high above the formants leaves them alone.
        if (hz > 4000) {
            const double octave = smooth[static_cast<std::size_t>(std::lround(centre / 2 / binHz))];
            EXPECT_LT(10.0 * std::log10(octave / smooth[peak]), -40.0) << hz;
            const double above = smooth[static_cast<std::size_t>(std::lround(std::min(2 * centre, 23000.0) / binHz))];
            EXPECT_LT(10.0 * std::log10(above / smooth[peak]), -30.0) << hz;
        }
    }
}

TEST(Render, SameSeedSameSoundOtherSeedOtherNoise)
{
    TFSeq busy = test::TemplateFSeq();
    FSeqSetHeader(busy, HeaderField::FrameFormat, 3);
    FSeqSetHeader(busy, HeaderField::EndPoint, 100);
    test::FillWanderingCurves(busy, 11, true);
    const auto a = RenderFSeqSound(busy);
    EXPECT_EQ(a, RenderFSeqSound(busy));
    RenderOptions other;
    other.seed = 2;
    EXPECT_NE(a, RenderFSeqSound(busy, other));
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](float s) { return std::isfinite(s); }));
}

TEST(Render, LengthFollowsTheSynthesizersFrameClockEndPointAndRate)
{
    // Frame periods measured on the synthesizer.
    struct Case {
        int speedAdjust;
        double ratio;
        double frameMs;
    };
    for (const Case c : {Case{0, 100, 27.776}, Case{1, 100, 21.728}, Case{26, 100, 12.8}, Case{63, 100, 8.0},
                         Case{64, 100, 7.904}, Case{127, 100, 3.296}, Case{64, 200, 5.6}})
        for (int endPoint : {511, 99, 0})
            for (int rate : {48000, 44100}) {
                TFSeq f = test::TemplateFSeq();
                FSeqSetHeader(f, HeaderField::FrameFormat, 3);
                FSeqSetHeader(f, HeaderField::SpeedAdjust, c.speedAdjust);
                FSeqSetHeader(f, HeaderField::EndPoint, endPoint);
                RenderOptions o;
                o.sampleRate = rate;
                o.speedRatioPercent = c.ratio;
                const double expected = (endPoint + 1) * c.frameMs / 1000.0 * rate;
                EXPECT_NEAR(double(RenderFSeqSound(f, o).size()), expected, std::max(1.0, expected * 0.001))
                    << c.speedAdjust << " " << c.ratio << " " << endPoint << " " << rate;
            }

    // The frame shortens as the speed rises, never lengthens.
    double previous = 1.0;
    for (int s = 0; s <= 127; ++s) {
        EXPECT_LE(FrameSeconds(s), previous) << s;
        previous = FrameSeconds(s);
    }
}

TEST(Render, FramePathHonoursEndPointLoopAndSelection)
{
    TFSeq f = test::TemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 0);   // 128 frames
    FSeqSetHeader(f, HeaderField::EndPoint, 12);
    FSeqSetHeader(f, HeaderField::LoopStart, 4);
    FSeqSetHeader(f, HeaderField::LoopEnd, 7);
    auto range = [](int a, int b) {
        std::vector<int> v;
        if (a <= b)
            for (int i = a; i <= b; ++i) v.push_back(i);
        else
            for (int i = a; i >= b; --i) v.push_back(i);
        return v;
    };
    auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> v;
        for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    RenderOptions o;
    EXPECT_EQ(RenderFramePath(f, o), range(0, 12));

    o.loopPasses = 2;
    EXPECT_EQ(RenderFramePath(f, o), join({range(0, 7), range(4, 7), range(4, 7), range(8, 12)}));
    FSeqSetHeader(f, HeaderField::LoopMode, 1);   // round: back and forth
    EXPECT_EQ(RenderFramePath(f, o), join({range(0, 7), range(6, 4), range(5, 7), range(8, 12)}));

    // An end point beyond the frames stops at the last frame.
    FSeqSetHeader(f, HeaderField::EndPoint, 300);
    o.loopPasses = 0;
    EXPECT_EQ(RenderFramePath(f, o).size(), 128u);

    o.firstFrame = 20;
    o.lastFrame = 30;
    EXPECT_EQ(RenderFramePath(f, o), range(20, 30));
    o.lastFrame = 500;
    EXPECT_EQ(RenderFramePath(f, o), range(20, 127));
}

TEST(Render, LevelChangesGlideWithoutClicks)
{
    // A level that jumps by 18 dB at every frame edge moves the waveform no
    // faster than a steady loudest level does.
    auto render = [](bool jumping) {
        return RenderFSeqSound(SteadyFSeq(HzToValue(140), [&](TFSeq& f, int fr) {
            FSeqSetVFreq(f, fr, 0, HzToValue(900));
            FSeqSetVLevel(f, fr, 0, jumping && fr % 2 ? 24 : 0);
        }));
    };
    auto largestStep = [](const std::vector<float>& x) {
        double m = 0.0;
        for (std::size_t i = 1; i < x.size(); ++i)
            m = std::max(m, double(std::abs(x[i] - x[i - 1])));
        return m;
    };
    const double steady = largestStep(render(false));
    EXPECT_GT(steady, 0.0);
    EXPECT_LE(largestStep(render(true)), steady * 1.05);
}

}  // namespace

namespace {

TEST(Render, PiecewiseRenderingMatchesTheWholeAndTellsTheFrame)
{
    TFSeq busy = test::TemplateFSeq();
    FSeqSetHeader(busy, HeaderField::FrameFormat, 3);
    FSeqSetHeader(busy, HeaderField::EndPoint, 200);
    test::FillWanderingCurves(busy, 3, true);
    RenderOptions o;
    o.firstFrame = 50;
    o.lastFrame = 150;
    const std::vector<float> unfaded = RenderFSeqSound(busy, o);
    o.fadeOutMs = 5.0;
    const std::vector<float> whole = RenderFSeqSound(busy, o);

    // The fade touches the last 5 ms only and ends in silence.
    const std::size_t fade = 240;
    ASSERT_EQ(whole.size(), unfaded.size());
    EXPECT_TRUE(std::equal(whole.begin(), whole.end() - fade, unfaded.begin()));
    EXPECT_EQ(whole.back(), 0.0f);
    EXPECT_NE(whole[whole.size() - fade - 1], 0.0f);
    EXPECT_LT(std::abs(whole[whole.size() - fade / 2]), std::abs(unfaded[unfaded.size() - fade / 2]));

    FSeqRendering pieces(busy, o);
    EXPECT_EQ(pieces.size(), whole.size());
    std::size_t ready = 0;
    while (!pieces.done()) {
        const std::size_t now = pieces.renderFrames(7);
        EXPECT_GT(now, ready);
        // What is final already equals the whole rendering.
        EXPECT_TRUE(std::equal(pieces.data() + ready, pieces.data() + now, whole.begin() + ready));
        ready = now;
    }
    EXPECT_EQ(ready, whole.size());
    const double spf = SamplesPerFrame(busy, o);
    EXPECT_EQ(pieces.frameAt(0), 50);
    EXPECT_EQ(pieces.frameAt(static_cast<std::size_t>(10.5 * spf)), 60);
    EXPECT_EQ(pieces.frameAt(whole.size() - 1), 150);
}

}  // namespace

namespace {

TEST(Render, KeyAndTuneMovePitchFromNoteAssign)
{
    struct Case {
        int keyFromNoteAssign;   // -1000: the default key
        int tune;
        double ratio;            // heard f0 over the pitch value's
    };
    const int pitch = HzToValue(110);
    TFSeq f = SteadyFSeq(pitch, [&](TFSeq& s, int fr) {
        FSeqSetVFreq(s, fr, 0, HzToValue(800));
        FSeqSetVLevel(s, fr, 0, 0);
    });
    FSeqSetHeader(f, HeaderField::NoteAssign, 60);
    for (const Case c : {Case{-1000, 63, 1.0}, Case{0, 63, 1.0}, Case{12, 63, 2.0}, Case{-12, 63, 0.5},
                         Case{7, 63, std::exp2(7 / 12.0)}, Case{-1000, 126, std::exp2(63 / 1024.0)},
                         Case{12, 0, 2.0 * std::exp2(-63 / 1024.0)}}) {
        FSeqSetHeader(f, HeaderField::Tune, c.tune);
        RenderOptions o;
        o.key = c.keyFromNoteAssign == -1000 ? -1 : 60 + c.keyFromNoteAssign;
        const std::vector<float> x = RenderFSeqSound(f, o);
        const double expected = kRate / (ValueHz(pitch) * c.ratio);
        const double heard = kRate / test::PeriodSamples(x, 20000, 48000, int(0.75 * expected), int(1.3 * expected));
        EXPECT_NEAR(heard / ValueHz(pitch), c.ratio, c.ratio * 0.002) << c.keyFromNoteAssign << " " << c.tune;
    }
}

TEST(Render, FrameValuesTakeEffectAtTheFrameEdge)
{
    constexpr int edgeFrame = 100;
    const int pitch = HzToValue(100);
    auto render = [&](int laterLevel, int laterFreq) {
        return RenderFSeqSound(SteadyFSeq(pitch, [&](TFSeq& f, int fr) {
            FSeqSetVFreq(f, fr, 0, fr < edgeFrame ? HzToValue(700) : laterFreq);
            FSeqSetVLevel(f, fr, 0, fr < edgeFrame ? 0 : laterLevel);
        }));
    };
    const auto steady = render(0, HzToValue(700));
    const std::size_t edge = static_cast<std::size_t>(std::llround(edgeFrame * FrameSeconds(64) * kRate));

    // The level: unchanged up to the edge (the glide is its own test below).
    const auto softer = render(24, HzToValue(700));
    for (std::size_t i = 0; i < edge; ++i)
        ASSERT_EQ(softer[i], steady[i]) << i;
    EXPECT_NE(softer[edge + 100], steady[edge + 100]);

    // The frequency: grains that started before the edge sound on unchanged;
    // the first grain after the edge has the new one.
    const auto higher = render(0, HzToValue(1400));
    std::size_t differs = 0;
    while (differs < higher.size() && higher[differs] == steady[differs])
        ++differs;
    const double period = kRate / ValueHz(pitch);
    const double nextGrain = std::ceil(edge / period) * period;
    EXPECT_GT(differs, edge);
    EXPECT_NEAR(double(differs), nextGrain, 2.0);
}

// A level change glides through a one-pole of 1.6 ms in decibels, not in
// linear amplitude, for voiced and unvoiced operators alike; the level step
// is 20 log10(2) / 8 dB. Same grains and same noise, so the ratio of two
// renderings sample by sample is the level.
TEST(Render, LevelGlidesInDecibels)
{
    constexpr int edgeFrame = 100;
    constexpr double tau = 0.0016 * kRate;
    constexpr double stepDb = 0.75257498915995302;
    struct Case {
        bool voiced;
        int from, to;
    };
    for (const Case c : {Case{true, 0, 40}, Case{true, 50, 10}, Case{false, 0, 40}, Case{false, 60, 20}}) {
        SCOPED_TRACE(testing::Message() << (c.voiced ? "voiced " : "unvoiced ") << c.from << " to " << c.to);
        auto render = [&](bool change) {
            return RenderFSeqSound(SteadyFSeq(HzToValue(100), [&](TFSeq& f, int fr) {
                const int level = change && fr >= edgeFrame ? c.to : c.from;
                if (c.voiced) {
                    FSeqSetVFreq(f, fr, 0, HzToValue(700));
                    FSeqSetVLevel(f, fr, 0, level);
                } else {
                    FSeqSetUFreq(f, fr, 3, HzToValue(2000));
                    FSeqSetULevel(f, fr, 3, level);
                }
            }));
        };
        const auto steady = render(false);
        const auto changed = render(true);
        const std::size_t edge = static_cast<std::size_t>(std::llround(edgeFrame * FrameSeconds(64) * kRate));
        for (double ms : {0.3, 0.8, 1.6, 3.2, 8.0}) {
            // The sample nearby where the steady sound is strongest.
            const std::size_t at = edge + static_cast<std::size_t>(ms / 1000 * kRate);
            std::size_t best = at;
            for (std::size_t j = at; j < at + 20; ++j)
                if (std::abs(steady[j]) > std::abs(steady[best]))
                    best = j;
            const double t = double(best - edge + 1);
            const double db = -stepDb * (c.to - c.from) * (1.0 - std::exp(-t / tau));
            EXPECT_NEAR(Db(double(changed[best]) / steady[best]), db, 0.1) << ms << " ms";
        }
    }
}

// The levels where an operator falls silent, and the values and settings
// that play as others: the skirt's law, the bandwidth's top, the highest frequency.
TEST(Render, OperatorLaws)
{
    struct Level {
        bool voiced;
        int level;
        bool sounds;
    };
    for (const Level c : {Level{true, 118, true}, Level{true, 119, false}, Level{true, 126, false},
                          Level{false, 125, true}, Level{false, 126, false}}) {
        const auto x = RenderFSeqSound(SteadyFSeq(HzToValue(150), [&](TFSeq& f, int fr) {
            FSeqSetVFreq(f, fr, 1, HzToValue(900));
            FSeqSetUFreq(f, fr, 1, HzToValue(3000));
            if (c.voiced)
                FSeqSetVLevel(f, fr, 1, c.level);
            else
                FSeqSetULevel(f, fr, 1, c.level);
        }));
        EXPECT_EQ(std::any_of(x.begin(), x.end(), [](float s) { return s != 0.0f; }), c.sounds)
            << (c.voiced ? "voiced " : "unvoiced ") << c.level;
        EXPECT_EQ(LevelAmplitude(c.level, c.voiced) > 0.0, c.sounds);
    }
    EXPECT_NEAR(Db(LevelAmplitude(8, true)), -20 * std::log10(2.0), 1e-9);

    // p = 2 x sqrt(2)^skirt; what an earlier count called skirt s + 2.
    for (int skirt = 0; skirt <= 7; ++skirt) {
        EXPECT_NEAR(SkirtPower(skirt), 2.0 * std::pow(std::sqrt(2.0), skirt), 1e-12) << skirt;
        EXPECT_NEAR(SkirtPower(skirt), std::exp2((skirt + 2) / 2.0), 1e-12) << skirt;
    }

    // The synthesizer plays bandwidths above 99 as 99.
    EXPECT_EQ(GrainSeconds(120), GrainSeconds(99));
    EXPECT_GT(GrainSeconds(98), GrainSeconds(99));
    const TFSeq one = SteadyFSeq(HzToValue(120), [&](TFSeq& f, int fr) {
        FSeqSetVFreq(f, fr, 2, HzToValue(1500));
        FSeqSetVLevel(f, fr, 2, 0);
    });
    RenderOptions wide, widest;
    wide.bandwidth = 99;
    widest.bandwidth = 127;
    EXPECT_EQ(RenderFSeqSound(one, wide), RenderFSeqSound(one, widest));

    // The pitch, raised two octaves by the key from the top value, stops at
    // the synthesizer's highest frequency instead of running on to 96 kHz.
    TFSeq top = SteadyFSeq(16383, [&](TFSeq& f, int fr) {
        FSeqSetVFreq(f, fr, 0, 16383);
        FSeqSetVLevel(f, fr, 0, 0);
    });
    FSeqSetHeader(top, HeaderField::EndPoint, 60);
    FSeqSetHeader(top, HeaderField::NoteAssign, 60);
    FSeqSetHeader(top, HeaderField::Tune, 63);
    RenderOptions fast;
    fast.sampleRate = 192000;
    fast.key = 84;
    const auto x = RenderFSeqSound(top, fast);
    const double period = 192000.0 / kHighestOperatorHz;   // 8.006 samples
    const double heard = test::PeriodSamples(x, 10000, 40000, 6, 12);
    EXPECT_NEAR(heard, period, 0.05);
}

// The level of the strongest bin within a few hertz of each harmonic.
std::vector<double> HarmonicLevels(const std::vector<float>& x, double f0, int count)
{
    constexpr std::size_t n = 65536;
    const std::vector<double> p = PowerSpectrum(x, 30000, n, n);
    const double binHz = kRate / n;
    std::vector<double> levels;
    for (int h = 1; h <= count; ++h) {
        const auto k = static_cast<std::size_t>(std::lround(h * f0 / binHz));
        double best = 0.0;
        for (std::size_t j = k - 3; j <= k + 3; ++j)
            best = std::max(best, p[j]);
        levels.push_back(std::sqrt(best));
    }
    return levels;
}

// The -3 dB width of the harmonic group around its strongest harmonic, the
// crossings found between harmonics on the amplitude in dB.
double GroupWidthHz(const std::vector<double>& a, double f0)
{
    const auto peak = std::max_element(a.begin(), a.end()) - a.begin();
    const double edge = Db(a[peak]) - 3.0;
    auto crossing = [&](int dir) {
        for (auto h = peak; h + dir >= 0 && h + dir < static_cast<long>(a.size()); h += dir) {
            const double l0 = Db(a[h]), l1 = Db(a[h + dir]);
            if (l1 < edge)
                return (h + 1 + dir * (l0 - edge) / (l0 - l1)) * f0;
        }
        return 0.0;
    };
    return crossing(1) - crossing(-1);
}

TEST(Render, VoicedGroupWidthFollowsTheBandwidthAtAnyPitch)
{
    // A window of T = 1 / (3.1 Hz x 2^(56 / 8)) = 2.52 ms in the Hann shape
    // (skirt 0) makes a group 1.44 / T wide: 571 Hz.
    const double law = 1.44 * 3.1 * std::exp2(56 / 8.0);
    EXPECT_NEAR(VoicedGroupWidthHz(56, 0), law, law * 0.01);
    std::vector<double> widths;
    for (double pitchHz : {100.0, 150.0}) {
        const int pitch = HzToValue(pitchHz);
        const double f0 = ValueHz(pitch);
        const int freq = HzToValue(f0 * 16);   // the formant on a harmonic
        RenderOptions o;
        o.bandwidth = 56;
        o.skirt = 0;
        const auto x = RenderFSeqSound(SteadyFSeq(pitch, [&](TFSeq& f, int fr) {
                                      FSeqSetVFreq(f, fr, 3, freq);
                                      FSeqSetVLevel(f, fr, 3, 0);
                                  }),
                                  o);
        widths.push_back(GroupWidthHz(HarmonicLevels(x, f0, 40), f0));
        EXPECT_NEAR(widths.back(), law, law * 0.12) << pitchHz;
    }
    EXPECT_NEAR(widths[0] / widths[1], 1.0, 0.1);

    // A wider bandwidth makes the group wider, a larger skirt too.
    EXPECT_GT(VoicedGroupWidthHz(64, 0), 1.9 * VoicedGroupWidthHz(56, 0));
    EXPECT_GT(VoicedGroupWidthHz(56, 2), VoicedGroupWidthHz(56, 0));
}

// A voiced group falls across its width as a voice's harmonics fall around a
// formant, 6 dB per octave: the harmonic below the formant stands above the
// one above it by 20 log10((F + f0) / (F - f0)), and the group's top stays on
// the formant. A group wider than its frequency falls more gently and never
// rises again above it.
TEST(Render, VoicedGroupFallsAcrossItsWidth)
{
    struct Case {
        int bandwidth;
        int harmonic;   // the formant on this harmonic of 100 Hz
        double fallDb;  // lower neighbour over upper neighbour; NaN: not measured
    } cases[] = {
        {40, 3, 6.02},   // 300 Hz
        {40, 5, 3.52},   // 500 Hz
        {40, 20, 0.87},  // 2 kHz: the group all but symmetric
        {64, 3, NAN},    // a 1.1 kHz wide group at 300 Hz
    };
    const int pitch = HzToValue(100);
    const double f0 = ValueHz(pitch);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bandwidth " << c.bandwidth << ", harmonic " << c.harmonic);
        const int freq = HzToValue(f0 * c.harmonic);
        RenderOptions o;
        o.bandwidth = c.bandwidth;
        const auto x = RenderFSeqSound(SteadyFSeq(pitch, [&](TFSeq& f, int fr) {
                                      FSeqSetVFreq(f, fr, 0, freq);
                                      FSeqSetVLevel(f, fr, 0, 0);
                                  }),
                                  o);
        const std::vector<double> a = HarmonicLevels(x, f0, 40);
        const int h = c.harmonic - 1;   // index of the formant's harmonic
        if (!std::isnan(c.fallDb)) {
            EXPECT_NEAR(Db(a[h - 1] / a[h + 1]), c.fallDb, 0.4);
            EXPECT_EQ(std::max_element(a.begin(), a.end()) - a.begin(), h);
        }
        // From two harmonics above the formant each harmonic is below the one before, to 1.5 kHz.
        for (int k = h + 2; k < 15; ++k)
            EXPECT_LT(a[k], a[k - 1]) << "harmonic " << k + 1;
    }
}

TEST(Render, NothingGoesBeyondTheCeilingAndALoneOperatorKeepsItsLevel)
{
    // Six voiced operators at level 0 on the same frequency sum far above full scale.
    const auto loud = RenderFSeqSound(SteadyFSeq(HzToValue(200), [&](TFSeq& f, int fr) {
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVFreq(f, fr, op, HzToValue(600));
            FSeqSetVLevel(f, fr, op, 0);
        }
    }));
    const float ceiling = static_cast<float>(std::pow(10.0, kCeilingDbfs / 20));
    double peak = 0.0;
    for (float s : loud)
        peak = std::max(peak, double(std::abs(s)));
    EXPECT_LE(peak, ceiling);
    EXPECT_GT(peak, 0.8 * ceiling);

    // One level-0 operator whose grains do not overlap peaks at the grain's level.
    RenderOptions o;
    o.bandwidth = 64;
    const auto one = RenderFSeqSound(SteadyFSeq(HzToValue(100), [&](TFSeq& f, int fr) {
                                    FSeqSetVFreq(f, fr, 0, HzToValue(1000));
                                    FSeqSetVLevel(f, fr, 0, 0);
                                }),
                                o);
    peak = 0.0;
    for (std::size_t i = 10000; i < one.size(); ++i)
        peak = std::max(peak, double(std::abs(one[i])));
    EXPECT_NEAR(Db(peak), kGrainPeakDbfs, 0.1);
}

}  // namespace
