#pragma once

// The spectra one operator makes as the renderer plays it, computed from the
// renderer's own grain and noise band rather than measured: for fitting an
// FSeq's operators to a voice, where every frame asks for many of them.
//
// Amplitudes are per unit gain at level 0: multiply by RenderOptions::gain for
// sample values and by LevelAmplitude for a level.

#include <memory>
#include <vector>

namespace vocalith {

// A voiced operator at one bandwidth and skirt. The steady grain train of a
// pitch f0 is periodic, so its sound is harmonics of f0; harmonic h of a
// window w(t) of length T (at most two periods) around a carrier at F is
// 2 f0 |G(h f0)|, with G the grain's transform. Building one reads the
// window's transform into a table once (shared by all models of one skirt);
// each harmonic is then two table reads.
class VoicedOperatorModel {
public:
    VoicedOperatorModel(int bandwidth, int skirt, int sampleRate = 48000);

    int bandwidth() const { return bandwidth_; }
    int skirt() const { return skirt_; }
    // The grain window's length at a pitch: the bandwidth's time, at most two periods.
    double windowSeconds(double f0Hz) const;
    // Linear amplitude of harmonics 1..count of f0 into out[0..count-1]. An
    // operator the renderer keeps silent (too high for the sample rate) gives zeros.
    void harmonics(double f0Hz, double formantHz, int count, double* out) const;
    // Harmonics 1.. up to maxHz.
    std::vector<double> harmonics(double f0Hz, double formantHz, double maxHz) const;
    // The amplitude at any frequency of the same train's envelope: the
    // harmonic's value when hz is h f0.
    double amplitudeAt(double f0Hz, double formantHz, double hz) const;

private:
    struct Table;
    int bandwidth_;
    int skirt_;
    double sampleRate_;
    double grainSeconds_;
    double power_;
    std::shared_ptr<const Table> table_;
};

// The harmonics of one voiced operator, 1.. up to maxHz, at 48 kHz; a model
// built for the call (keep a VoicedOperatorModel to call it often).
std::vector<double> VoicedOperatorHarmonics(double f0Hz, double formantHz, int bandwidth, int skirt, double maxHz);

// An unvoiced operator: band noise of a fixed width around its frequency.
class UnvoicedOperatorModel {
public:
    // bandHz as RenderOptions::unvoicedBandwidthHz.
    explicit UnvoicedOperatorModel(double bandHz = 400.0, int sampleRate = 48000);
    // One-sided power spectral density, per hertz, of the level-0 operator at
    // centreHz, at each frequency of the grid: over 0..sampleRate/2 it sums to
    // the operator's mean square (0.25 at unit gain).
    void power(double centreHz, const double* gridHz, int count, double* out) const;
    std::vector<double> power(double centreHz, const std::vector<double>& gridHz) const;

private:
    double bandHz_;
    double sampleRate_;
    double scale_;
};

}  // namespace vocalith
