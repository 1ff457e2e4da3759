#include "synth/operator_spectrum.h"

#include "synth/grain.h"
#include "synth/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <mutex>
#include <numbers>

namespace vocalith {

namespace {

constexpr double kPi = std::numbers::pi;
// The window's transform is read in cycles per window length. Beyond this the
// sin^p window (p >= 2) lies more than 120 dB below its centre.
constexpr double kMaxNu = 64.0;
constexpr int kStepsPerCycle = 32;
constexpr int kTablePoints = static_cast<int>(kMaxNu) * kStepsPerCycle + 1;
// Points over half the window for the transform's integral: far finer than
// the fastest cosine read, so the table holds the window's own transform.
constexpr int kHalfPoints = 2048;

}  // namespace

// W(nu) = integral over 0..1 of sin^p(pi u) cos(2 pi nu (u - 1/2)) du: the
// transform of a window of unit length centred on zero, real as it is even.
struct VoicedOperatorModel::Table {
    std::array<double, kTablePoints + 3> w{};   // one point before 0 and two beyond the end

    explicit Table(double power)
    {
        std::vector<double> shape(kHalfPoints);
        for (int i = 0; i < kHalfPoints; ++i) {
            const double u = (i + 0.5) / (2.0 * kHalfPoints);   // 0..1/2, midpoints
            shape[i] = std::pow(std::sin(kPi * u), power);
        }
        for (int j = 0; j < kTablePoints + 2; ++j) {
            const double nu = static_cast<double>(j) / kStepsPerCycle;
            // cos(2 pi nu (u - 1/2)) at the midpoints, by rotation.
            const double d = 2.0 * kPi * nu / (2.0 * kHalfPoints);
            std::complex<double> c = std::polar(1.0, 2.0 * kPi * nu * (0.5 / (2.0 * kHalfPoints) - 0.5));
            const std::complex<double> r = std::polar(1.0, d);
            double sum = 0.0;
            for (int i = 0; i < kHalfPoints; ++i) {
                sum += shape[i] * c.real();
                c *= r;
            }
            // Both halves, each point 1 / (2 kHalfPoints) wide.
            w[j + 1] = sum / kHalfPoints;
        }
        w[0] = w[2];   // even
    }

    // Cubic (Catmull-Rom) between the table's points; zero beyond it.
    double at(double nu) const
    {
        nu = std::abs(nu) * kStepsPerCycle;
        if (nu >= kTablePoints - 1)
            return 0.0;
        const int j = static_cast<int>(nu);
        const double t = nu - j;
        const double* p = w.data() + j;   // p[1] is point j
        return p[1] + 0.5 * t *
                          (p[2] - p[0] +
                           t * (2.0 * p[0] - 5.0 * p[1] + 4.0 * p[2] - p[3] + t * (3.0 * (p[1] - p[2]) + p[3] - p[0])));
    }
};

VoicedOperatorModel::VoicedOperatorModel(int bandwidth, int skirt, int sampleRate)
    : bandwidth_(std::clamp(bandwidth, kMinBandwidth, kMaxPlayedBandwidth)),
      skirt_(std::clamp(skirt, kMinSkirt, kMaxSkirt)),
      sampleRate_(std::clamp(sampleRate, kMinSampleRate, kMaxSampleRate)),
      grainSeconds_(GrainSeconds(bandwidth_)),
      power_(SkirtPower(skirt_))
{
    static std::mutex lock;
    static std::array<std::shared_ptr<const Table>, kMaxSkirt + 1> tables;
    const std::lock_guard guard(lock);
    auto& t = tables[skirt_];
    if (!t)
        t = std::make_shared<const Table>(power_);
    table_ = t;
}

double VoicedOperatorModel::windowSeconds(double f0Hz) const
{
    const double period = f0Hz > 0.0 ? sampleRate_ / std::min(f0Hz, 0.5 * sampleRate_) : 1e300;
    return grain::WindowLength(grainSeconds_ * sampleRate_, period) / sampleRate_;
}

double VoicedOperatorModel::amplitudeAt(double f0Hz, double formantHz, double hz) const
{
    if (!(formantHz > 0.0) || formantHz >= grain::kHighestFraction * sampleRate_ || !(f0Hz > 0.0))
        return 0.0;
    const double length = windowSeconds(f0Hz);
    const double k = grain::SlopeWeight(formantHz, power_, length);
    // The carrier's two sides, each with the slope term's factor.
    const double below = hz - formantHz, above = hz + formantHz;
    const double g = 0.5 * length *
                     (table_->at(below * length) * (1.0 - k * below / formantHz) +
                      table_->at(above * length) * (1.0 + k * above / formantHz));
    return 2.0 * std::min(f0Hz, 0.5 * sampleRate_) * std::abs(g);
}

void VoicedOperatorModel::harmonics(double f0Hz, double formantHz, int count, double* out) const
{
    for (int h = 1; h <= count; ++h)
        out[h - 1] = amplitudeAt(f0Hz, formantHz, h * f0Hz);
}

std::vector<double> VoicedOperatorModel::harmonics(double f0Hz, double formantHz, double maxHz) const
{
    const int count = f0Hz > 0.0 ? static_cast<int>(std::floor(maxHz / f0Hz + 1e-9)) : 0;
    std::vector<double> out(std::max(0, count));
    harmonics(f0Hz, formantHz, count, out.data());
    return out;
}

std::vector<double> VoicedOperatorHarmonics(double f0Hz, double formantHz, int bandwidth, int skirt, double maxHz)
{
    return VoicedOperatorModel(bandwidth, skirt).harmonics(f0Hz, formantHz, maxHz);
}

UnvoicedOperatorModel::UnvoicedOperatorModel(double bandHz, int sampleRate)
    : bandHz_(std::max(1.0, bandHz)),
      sampleRate_(std::clamp(sampleRate, kMinSampleRate, kMaxSampleRate)),
      scale_(grain::NoiseScale(bandHz_, sampleRate_))
{
}

void UnvoicedOperatorModel::power(double centreHz, const double* gridHz, int count, double* out) const
{
    const auto [b0, a1, a2] = grain::NoiseStage(grain::NoiseCentreHz(centreHz, sampleRate_), bandHz_, sampleRate_);
    // White noise of variance s^2 has the one-sided density 2 s^2 / fs; each
    // of the two stages passes |H|^2 of it.
    const double white = 2.0 * scale_ * scale_ * grain::kNoiseSourceRms * grain::kNoiseSourceRms / sampleRate_;
    for (int i = 0; i < count; ++i) {
        const double w = 2.0 * kPi * gridHz[i] / sampleRate_;
        const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
        const double h2 = std::norm(b0 * (1.0 - z2) / (1.0 + a1 * z1 + a2 * z2));
        out[i] = white * h2 * h2;
    }
}

std::vector<double> UnvoicedOperatorModel::power(double centreHz, const std::vector<double>& gridHz) const
{
    std::vector<double> out(gridHz.size());
    power(centreHz, gridHz.data(), static_cast<int>(gridHz.size()), out.data());
    return out;
}

}  // namespace vocalith
