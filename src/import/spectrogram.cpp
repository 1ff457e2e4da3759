#include "import/spectrogram.h"

#include "import/fftw_memory.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace vocalith {

std::mutex& FftwPlannerLock()
{
    static std::mutex lock;
    return lock;
}

namespace {

int NextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

}  // namespace

float Spectrogram::levelAt(double seconds, double hz) const
{
    if (empty() || hz < 0)
        return 0;
    const long column = std::lround((seconds - firstTime) / timeStep);
    if (column < 0 || column >= columns)
        return 0;
    const double b = hz / binHz;
    const int b0 = static_cast<int>(b);
    if (b0 + 1 >= bins)
        return b0 < bins ? at(static_cast<int>(column), b0) : 0.0f;
    const double t = b - b0;
    return static_cast<float>((1 - t) * at(static_cast<int>(column), b0) + t * at(static_cast<int>(column), b0 + 1));
}

namespace {

// The pre-emphasis the spectrogram adds at a frequency, in decibels.
double PreEmphasisDb(const SpectrogramSettings& s, double hz)
{
    return hz > s.preEmphasisFromHz ? s.preEmphasisDbPerOctave * std::log2(hz / s.preEmphasisFromHz) : 0.0;
}

}  // namespace

namespace {

// The refined peaks of the column nearest `seconds` between lo and hi hertz:
// the nearest to hz, or the loudest.
std::optional<double> PeakBetween(const Spectrogram& sg, double seconds, double hz, double lo, double hi, bool loudest,
                                  double* loudness = nullptr)
{
    if (sg.empty() || hz <= 0 || sg.bins < 3)
        return std::nullopt;
    const long column = std::lround((seconds - sg.firstTime) / sg.timeStep);
    if (column < 0 || column >= sg.columns)
        return std::nullopt;
    // A peak refined by at most half a bin either way can still land in range.
    const int first = std::max(1, static_cast<int>(std::floor(lo / sg.binHz)) - 1);
    const int last = std::min(sg.bins - 2, static_cast<int>(std::ceil(hi / sg.binHz)) + 1);
    const int c = static_cast<int>(column);
    const SpectrogramSettings& s = sg.settings;
    // A cell's decibels as the sound has them, before the pre-emphasis.
    const auto db = [&](int b) { return sg.at(c, b) * s.dynamicRangeDb / 255 - PreEmphasisDb(s, b * sg.binHz); };
    std::optional<double> best;
    double bestDb = 0;
    for (int b = first; b <= last; ++b) {
        if (sg.at(c, b) == 0)   // at or below the floor: no level to compare
            continue;
        const double below = db(b - 1);
        const double here = db(b);
        const double above = db(b + 1);
        if (!(here > below && here >= above))
            continue;
        const double curve = below - 2 * here + above;
        const double shift = curve < 0 ? std::clamp(0.5 * (below - above) / curve, -0.5, 0.5) : 0.0;
        const double peak = (b + shift) * sg.binHz;
        if (peak < lo || peak > hi)
            continue;
        const bool better = !best || (loudest ? here > bestDb
                                              : std::abs(std::log(peak / hz)) < std::abs(std::log(*best / hz)));
        if (better) {
            best = peak;
            bestDb = here;
        }
    }
    if (loudness)
        *loudness = bestDb;
    return best;
}

}  // namespace

std::optional<double> NearestPeakHz(const Spectrogram& sg, double seconds, double hz, double semitones)
{
    const double reach = std::exp2(semitones / 12);
    return PeakBetween(sg, seconds, hz, hz / reach, hz * reach, false);
}

std::optional<double> BandPeakHz(const Spectrogram& sg, double seconds, double hz, double widthHz, double spanSeconds)
{
    const double semitone = hz * (std::exp2(1.0 / 12) - 1);
    const double reach = std::max(widthHz, semitone);
    // The columns within half the span either way: between the glottal
    // pulses of a low voice a column alone can show the band faded.
    std::optional<double> best;
    double bestDb = 0;
    const int halfColumns = sg.timeStep > 0 ? static_cast<int>(spanSeconds / 2 / sg.timeStep) : 0;
    for (int k = -halfColumns; k <= halfColumns; ++k) {
        double db = 0;
        const auto peak = PeakBetween(sg, seconds + k * sg.timeStep, hz, std::max(0.0, hz - reach), hz + reach, true, &db);
        if (peak && (!best || db > bestDb)) {
            best = peak;
            bestDb = db;
        }
    }
    return best;
}

Spectrogram ComputeSpectrogram(const float* samples, std::size_t count, int sampleRate, const SpectrogramSettings& s)
{
    Spectrogram sg;
    if (!samples || count == 0 || sampleRate <= 0)
        return sg;
    const double seconds = static_cast<double>(count) / sampleRate;
    // The physical window is twice the effective length, as the Gaussian's
    // tails carry little weight.
    const int window = std::max(4, static_cast<int>(std::lround(2 * s.windowSeconds * sampleRate)));
    // Twice the window, zero-padded: bins close enough to place a formant
    // within a semitone from the lower formants up.
    const int size = NextPowerOfTwo(2 * window);
    sg.bins = size / 2 + 1;
    sg.binHz = static_cast<double>(sampleRate) / size;
    sg.timeStep = s.timeStep;
    sg.settings = s;
    sg.columns = std::max(1, static_cast<int>(std::floor(seconds / s.timeStep)));
    sg.firstTime = (seconds - (sg.columns - 1) * s.timeStep) / 2;

    // A Gaussian that reaches zero at both ends.
    std::vector<float> shape(static_cast<std::size_t>(window));
    const double edge = std::exp(-12.0);
    for (int i = 0; i < window; ++i) {
        const double x = (i + 0.5) / window - 0.5;
        shape[static_cast<std::size_t>(i)] = static_cast<float>((std::exp(-48.0 * x * x) - edge) / (1 - edge));
    }
    // Pre-emphasis as a power gain per bin.
    std::vector<float> emphasis(static_cast<std::size_t>(sg.bins), 1.0f);
    for (int b = 1; b < sg.bins; ++b)
        emphasis[static_cast<std::size_t>(b)] = static_cast<float>(std::pow(10.0, PreEmphasisDb(s, b * sg.binHz) / 10));

    std::unique_ptr<float, FftwFree> in(static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<std::size_t>(size))));
    std::unique_ptr<fftwf_complex, FftwFree> out(
        static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * static_cast<std::size_t>(sg.bins))));
    FftwPlan plan;
    {
        const std::lock_guard lock(FftwPlannerLock());
        plan.reset(fftwf_plan_dft_r2c_1d(size, in.get(), out.get(), FFTW_ESTIMATE));
    }

    std::vector<float> power(static_cast<std::size_t>(sg.columns) * static_cast<std::size_t>(sg.bins));
    float loudest = 0;
    for (int c = 0; c < sg.columns; ++c) {
        const double centre = (sg.firstTime + c * s.timeStep) * sampleRate;
        const long first = std::lround(centre - window / 2.0);
        std::fill(in.get(), in.get() + size, 0.0f);
        for (int i = 0; i < window; ++i) {
            const long at = first + i;
            if (at >= 0 && static_cast<std::size_t>(at) < count)
                in.get()[i] = samples[at] * shape[static_cast<std::size_t>(i)];
        }
        fftwf_execute(plan.get());
        float* row = power.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(sg.bins);
        for (int b = 0; b < sg.bins; ++b) {
            const float re = out.get()[b][0], im = out.get()[b][1];
            row[b] = (re * re + im * im) * emphasis[static_cast<std::size_t>(b)];
            loudest = std::max(loudest, row[b]);
        }
    }

    sg.level.assign(power.size(), 0);
    if (loudest <= 0)
        return sg;
    // dB below the loudest cell, mapped so the dynamic range spans 255..0.
    const float floor = loudest * static_cast<float>(std::pow(10.0, -s.dynamicRangeDb / 10));
    const float scale = static_cast<float>(255.0 / s.dynamicRangeDb);
    for (std::size_t i = 0; i < power.size(); ++i) {
        if (power[i] <= floor)
            continue;
        const float db = 10.0f * std::log10(power[i] / loudest);
        sg.level[i] = static_cast<std::uint8_t>(std::clamp(255.0f + db * scale, 0.0f, 255.0f));
    }
    return sg;
}

}  // namespace vocalith
