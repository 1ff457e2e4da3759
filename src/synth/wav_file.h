#pragma once

// The rendering stored as a .wav file: mono, 16-bit PCM, which every sound
// program and the analysis reads.

#include "model/fseq.h"
#include "synth/render.h"

#include <filesystem>
#include <vector>

namespace vocalith {

// Scales the samples down so the loudest one stays below full scale; quieter
// renderings keep their level, so the level curves still mean what they say.
void FitToFullScale(std::vector<float>& samples);

// Writes the samples through a temporary file renamed over the target, so a
// failed save leaves the old file whole. Throws Error naming the file.
void SaveWav(const std::filesystem::path& file, const std::vector<float>& samples, int sampleRate);

// Renders the FSeq and saves it as sound.
void FSeqSaveWav(const TFSeq& fseq, const std::filesystem::path& file, const RenderOptions& options = {});

}  // namespace vocalith
