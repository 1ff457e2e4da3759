#pragma once

// Fits an FSeq's voiced operators to the voice they come from.
//
// A voiced operator is no resonance: it is a group of the pitch's harmonics
// under a grain window, and the groups of neighbouring operators add. So the
// levels a formant analysis reads at each formant's peak make a spectrum that
// is not the voice's. The fit takes the clip's harmonics frame by frame and
// chooses the voiced operators' levels (and the frequencies of the two
// operators the formant tracks leave free) whose sum of groups, as the
// renderer makes them at the voice's bandwidth and skirt, comes nearest the
// voice in decibels. Operators 1 to 6 stay on the formant tracks; operator 7
// takes the voice's lowest harmonics, operator 8 the strongest part of the
// spectrum the others leave out, moving smoothly from frame to frame.

#include "import/clip.h"
#include "model/fseq.h"

#include <vector>

namespace vocalith {

struct VoiceFitOptions {
    int bandwidth = 40;     // the voice's bandwidth and skirt the FSeq will play with
    int skirt = 0;
    double topHz = 5500;    // harmonics above this are left to the unvoiced operators
    double gain = 1.0;      // on the clip's amplitude before levels are taken
};

// One frame's problem: the clip's harmonics at the frame's pitch.
struct VoiceFrameTarget {
    double f0 = 0;
    std::vector<double> x;   // harmonic amplitudes of the clip
    double floor = 0;        // the quietest amplitude a harmonic counts with
};

// What the clip holds at the frames the fit takes: read once, it can be
// fitted with any voice.
struct VoiceTargets {
    std::vector<int> frames;
    std::vector<VoiceFrameTarget> targets;
    double topHz = 0;
};

// What the fit changed, for the import's own figures.
struct VoiceFitReport {
    int framesFitted = 0;
    double meanErrorDb = 0;   // rms log-spectral error over the fitted harmonics, before rounding
};

// Fits every frame whose voiced operators sound (a level below the
// synthesizer's silent 119 on any of them). frameSeconds gives each frame's
// time in the clip. Unvoiced operators, pitch and silent frames are left as
// they are. Levels come out on the synthesizer's scale against the clip's
// own sample values (a full-scale harmonic group is near level 0).
VoiceFitReport FitVoicedOperators(TFSeq& fseq, const ClipSamples& clip, const std::vector<double>& frameSeconds,
                                  const VoiceFitOptions& options);
// The clip's harmonics at every stride-th frame whose voiced operators
// sound, up to topHz (and 0.45 of the clip's rate).
VoiceTargets ReadVoiceTargets(const TFSeq& fseq, const ClipSamples& clip, const std::vector<double>& frameSeconds,
                              double topHz, int stride = 1);
// The fit on harmonics already read from the clip.
VoiceFitReport FitVoicedOperators(TFSeq& fseq, const VoiceTargets& targets, const VoiceFitOptions& options);

// Non-negative least squares: x >= 0 minimising |A x - b|, given the normal
// equations' G = A'A (n x n, row-major) and c = A'b.
std::vector<double> SolveNonNegative(const std::vector<double>& G, const std::vector<double>& c, int n);

}  // namespace vocalith
