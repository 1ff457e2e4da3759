#pragma once

// The laws one operator's sound is made by, shared by the renderer and by the
// operator spectra the import fits with, so both describe the same sound.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vocalith::grain {

// How steeply a voiced group falls across its width. A voice's harmonics fall
// about 6 dB per octave through each formant; a flat group that is wide
// against its frequency, as F1's is, reads above that frequency in a formant
// analysis (about a semitone for F1 near 300 Hz). With the window's slope
// added in quadrature, win(t) cos(w0 t) - k win'(t) / w0 sin(w0 t), the
// group's spectrum W(f - F) is multiplied by 1 - k (f - F) / F, the
// first-order part of (F / f)^k: a fall of 6k dB per octave at F, the level at
// F as it was, and hardly a change to a group high above its width.
inline constexpr double kGroupSlope = 1.0;

// Above this fraction of the sample rate an operator would alias: it stays silent.
inline constexpr double kHighestFraction = 0.45;

// The window lasts the time the bandwidth sets, at most two pitch periods, and
// at least two samples. Lengths in samples.
inline double WindowLength(double grainSamples, double periodSamples)
{
    return std::max(2.0, std::min(grainSamples, 2.0 * periodSamples));
}

// The weight k of the slope term. The factor 1 - k (f - F) / F reaches zero
// at f = F (1 + 1 / k); k is eased where that would fall inside the group's
// main lobe, whose edge lies (p / 2 + 1) / T from F, so a wide group at a low
// frequency never turns its upper skirt over.
inline double SlopeWeight(double hz, double power, double lengthSeconds)
{
    const double lobe = (0.5 * power + 1.0) / lengthSeconds;
    return std::min(kGroupSlope, hz / lobe);
}

// The noise band is two equal band-passes in a row, each this much wider than
// the band so their -3 dB points stay the band's width apart: 1 / sqrt(sqrt 2 - 1).
// Its skirts fall 12 dB per octave, so a band high up lays no noise over the
// formants far below it.
inline constexpr double kNoiseStageWidth = 1.5537739740300374;
// Filtered noise at level 0 has this RMS before the overall gain.
inline constexpr double kNoiseRms = 0.5;
// The noise source is uniform in -1..1.
inline constexpr double kNoiseSourceRms = 0.57735026918962576;   // 1 / sqrt(3)

// One band-pass stage, 0 dB at its centre (the audio cookbook's form):
// y = b0 (x[n] - x[n-2]) - a1 y[n-1] - a2 y[n-2].
struct BandPass {
    double b0, a1, a2;
};

inline double NoiseCentreHz(double hz, double sampleRate)
{
    return std::clamp(hz, 20.0, kHighestFraction * sampleRate);
}

inline BandPass NoiseStage(double centreHz, double bandHz, double sampleRate)
{
    const double w0 = 2.0 * std::numbers::pi * centreHz / sampleRate;
    const double alpha = std::sin(w0) * std::min(kNoiseStageWidth * bandHz / (2.0 * centreHz), 4.0);
    const double a0 = 1.0 + alpha;
    return {alpha / a0, -2.0 * std::cos(w0) / a0, (1.0 - alpha) / a0};
}

// The source's scale that gives the filtered noise kNoiseRms: two resonances
// in a row pass white noise's power over pi / 4 of the stage width on each
// side of zero frequency.
inline double NoiseScale(double bandHz, double sampleRate)
{
    return kNoiseRms /
           (kNoiseSourceRms * std::sqrt(0.5 * std::numbers::pi * kNoiseStageWidth * bandHz / sampleRate));
}

}  // namespace vocalith::grain
