#pragma once

// The rendering stored as a .wav file: mono, 16-bit PCM, which every sound
// program and the analysis reads.

#include "model/fseq.h"
#include "synth/render.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace vocalith {

// Scales the samples down so the loudest one stays below full scale; quieter
// renderings keep their level, so the level curves still mean what they say.
void FitToFullScale(std::vector<float>& samples);

// A saved rendering is scaled so its peak sits here unless the user says otherwise.
constexpr double kDefaultNormalisePeakDb = -1.0;
constexpr double kMinNormalisePeakDb = -60.0;

// Scales the samples, up or down, so the loudest one peaks at peakDb dB of
// full scale (kept within kMinNormalisePeakDb..0). Silence stays silence.
void NormalisePeak(std::vector<float>& samples, double peakDb);

// Writes the samples through a temporary file renamed over the target, so a
// failed save leaves the old file whole. Throws Error naming the file.
void SaveWav(const std::filesystem::path& file, const std::vector<float>& samples, int sampleRate);

// Renders the FSeq and saves it as sound, its peak normalised to
// normalisePeakDb, or at the rendering's own level without it (the level Play has).
void FSeqSaveWav(const TFSeq& fseq, const std::filesystem::path& file, const RenderOptions& options = {},
                 std::optional<double> normalisePeakDb = kDefaultNormalisePeakDb);

}  // namespace vocalith
