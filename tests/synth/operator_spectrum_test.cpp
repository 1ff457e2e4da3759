#include "synth/operator_spectrum.h"
#include "synth/render.h"
#include "test_support.h"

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

// The synthesizer's scale, inverted here on its own.
int HzToValue(double hz)
{
    return static_cast<int>(std::lround((1024.0 * std::log2(hz / 440.0) + 26861.0) / 2.0));
}

// 512 identical frames with one operator sounding.
TFSeq OneOperator(int pitch, const std::function<void(TFSeq&, int)>& setup)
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

// Amplitudes of sinusoids read off one FFT through a flat-top window, whose
// peak bin holds a sinusoid's amplitude to a few hundredths of a decibel
// wherever between bins it lies.
std::vector<double> MeasuredHarmonics(const std::vector<float>& x, double f0, int count)
{
    constexpr std::size_t n = 1 << 17;
    constexpr std::size_t first = 20000;
    std::vector<double> in(n);
    std::vector<fftw_complex> out(n / 2 + 1);
    double windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * i / (n - 1);
        const double w = 0.21557895 - 0.41663158 * std::cos(t) + 0.277263158 * std::cos(2 * t) -
                         0.083578947 * std::cos(3 * t) + 0.006947368 * std::cos(4 * t);
        in[i] = w * x[first + i];
        windowSum += w;
    }
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    const double binHz = kRate / n;
    std::vector<double> a;
    for (int h = 1; h <= count; ++h) {
        const auto k = static_cast<std::size_t>(std::lround(h * f0 / binHz));
        double best = 0.0;
        for (std::size_t j = k - 2; j <= k + 2; ++j)
            best = std::max(best, std::hypot(out[j][0], out[j][1]));
        a.push_back(2.0 * best / windowSum);
    }
    return a;
}

struct VoicedCase {
    double pitchHz;
    double formantHz;
    int bandwidth;
    int skirt;
};
void PrintTo(const VoicedCase& c, std::ostream* os)
{
    *os << "pitch " << c.pitchHz << " Hz, formant " << c.formantHz << " Hz, bandwidth " << c.bandwidth << ", skirt "
        << c.skirt;
}

class VoicedModel : public ::testing::TestWithParam<VoicedCase> {};

// The model's harmonics are the rendered operator's, to within 1 dB over the
// 20 dB below its strongest harmonic.
TEST_P(VoicedModel, EqualsTheRenderedOperator)
{
    const VoicedCase c = GetParam();
    const int pitch = HzToValue(c.pitchHz);
    const int freq = HzToValue(c.formantHz);
    const TFSeq fseq = OneOperator(pitch, [&](TFSeq& f, int fr) {
        FSeqSetVFreq(f, fr, 4, freq);
        FSeqSetVLevel(f, fr, 4, 0);
    });
    RenderOptions o;
    o.bandwidth = c.bandwidth;
    o.skirt = c.skirt;
    const double f0 = SynthValueToHz(pitch) * PitchFactor(fseq, -1);
    const double formant = SynthValueToHz(freq);
    const VoicedOperatorModel model(c.bandwidth, c.skirt);
    const std::vector<double> predicted = model.harmonics(f0, formant, 6000.0);
    const std::vector<double> measured =
        MeasuredHarmonics(RenderFSeqSound(fseq, o), f0, static_cast<int>(predicted.size()));

    const double top = *std::max_element(predicted.begin(), predicted.end());
    int compared = 0;
    for (std::size_t h = 0; h < predicted.size(); ++h) {
        if (predicted[h] < top * 0.1)
            continue;
        ++compared;
        EXPECT_NEAR(20 * std::log10(measured[h] / o.gain), 20 * std::log10(predicted[h]), 1.0)
            << "harmonic " << h + 1;
    }
    EXPECT_GE(compared, 2);
    // The function form gives the same.
    EXPECT_EQ(VoicedOperatorHarmonics(f0, formant, c.bandwidth, c.skirt, 6000.0), predicted);
}

// Two pitches and two bandwidths; the last grain is cut to two periods, and
// a higher skirt narrows the window.
INSTANTIATE_TEST_SUITE_P(Cases, VoicedModel,
                         ::testing::Values(VoicedCase{110, 730, 40, 0}, VoicedCase{110, 2450, 64, 0},
                                           VoicedCase{210, 730, 64, 0}, VoicedCase{210, 1995, 40, 0},
                                           VoicedCase{100, 320, 40, 3}, VoicedCase{160, 1240, 20, 0}));

TEST(VoicedModel, SilentWhereTheRendererIs)
{
    const VoicedOperatorModel model(40, 0);
    EXPECT_TRUE(model.harmonics(100.0, 0.0, 1000.0) == std::vector<double>(10, 0.0));
    EXPECT_TRUE(model.harmonics(100.0, 22000.0, 1000.0) == std::vector<double>(10, 0.0));
    EXPECT_TRUE(model.harmonics(0.0, 500.0, 1000.0).empty());
    // The window stops at two periods: a low pitch keeps the bandwidth's time.
    EXPECT_NEAR(model.windowSeconds(100.0), GrainSeconds(40), 1e-12);
    EXPECT_NEAR(model.windowSeconds(1000.0), 0.002, 1e-12);
}

// The unvoiced operator's density, summed over the band, is the rendered
// noise's power there, within 1 dB in each band of 200 Hz that lies within
// 20 dB of the peak.
TEST(UnvoicedModel, EqualsTheRenderedNoiseBand)
{
    for (double hz : {700.0, 3500.0}) {
        SCOPED_TRACE(hz);
        const int value = HzToValue(hz);
        const std::vector<float> x = RenderFSeqSound(OneOperator(HzToValue(120), [&](TFSeq& f, int fr) {
            FSeqSetUFreq(f, fr, 6, value);
            FSeqSetULevel(f, fr, 6, 0);
        }));
        // Welch's average over Hann-windowed pieces, as a one-sided density per hertz.
        constexpr std::size_t size = 4096;
        std::vector<double> in(size), power(size / 2 + 1, 0.0), window(size);
        std::vector<fftw_complex> out(size / 2 + 1);
        for (std::size_t i = 0; i < size; ++i)
            window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / size);
        const double windowPower = std::inner_product(window.begin(), window.end(), window.begin(), 0.0);
        fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(size), in.data(), out.data(), FFTW_ESTIMATE);
        int pieces = 0;
        for (std::size_t at = 10000; at + size <= 190000; at += size / 2, ++pieces) {
            for (std::size_t i = 0; i < size; ++i)
                in[i] = window[i] * x[at + i] / RenderOptions{}.gain;
            fftw_execute(plan);
            for (std::size_t k = 0; k < power.size(); ++k)
                power[k] += 2.0 * (out[k][0] * out[k][0] + out[k][1] * out[k][1]) / (kRate * windowPower);
        }
        fftw_destroy_plan(plan);
        const double binHz = kRate / size;
        std::vector<double> grid(power.size());
        for (std::size_t k = 0; k < grid.size(); ++k)
            grid[k] = k * binHz;
        const std::vector<double> model = UnvoicedOperatorModel().power(SynthValueToHz(value), grid);
        // Over all frequencies it holds the operator's mean square.
        EXPECT_NEAR(std::accumulate(model.begin(), model.end(), 0.0) * binHz, 0.25, 0.01);

        const double peak = *std::max_element(model.begin(), model.end());
        constexpr std::size_t band = 17;   // bins, about 200 Hz
        int compared = 0;
        for (std::size_t k = 0; k + band < grid.size(); k += band) {
            const double m = std::accumulate(model.begin() + k, model.begin() + k + band, 0.0);
            if (m < 0.01 * band * peak)
                continue;
            ++compared;
            const double r = std::accumulate(power.begin() + k, power.begin() + k + band, 0.0) / pieces;
            EXPECT_NEAR(10 * std::log10(r / m), 0.0, 1.0) << grid[k] << " Hz";
        }
        EXPECT_GE(compared, 3);
    }
}

}  // namespace
