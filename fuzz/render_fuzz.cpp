// The renderer and the .wav writer on any loaded dump: every sample finite and
// within the limiter's ceiling, the length bounded by the frames and the
// slowest frame period, and the file written whole.
#include "dump_overlay.h"
#include "synth/render.h"
#include "synth/wav_file.h"

#include <algorithm>
#include <cmath>

using namespace vocalith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TFSeq doc = fuzz::OverlaidRecord(data, size);
    RenderOptions options;
    options.sampleRate = kMinSampleRate;
    std::vector<float> samples = RenderFSeqSound(doc, options);
    const double longest = std::max(FrameSeconds(127), FrameSeconds(0));
    const double bound = (FSeqFrameCount(doc) + 1) * longest * options.sampleRate + options.sampleRate;
    fuzz::Check(static_cast<double>(samples.size()) <= bound, "the rendering is longer than the frames allow");
    for (float s : samples)
        fuzz::Check(std::isfinite(s) && std::fabs(s) <= options.ceiling + 1e-6,
                    "the rendering holds a sample that is not finite or lies beyond the ceiling");
    NormalisePeak(samples, kDefaultNormalisePeakDb);
    for (float s : samples)
        fuzz::Check(std::isfinite(s) && std::fabs(s) <= 1.0f, "a scaled sample lies beyond full scale");
    const auto file = fuzz::WorkDir() / "out.wav";
    SaveWav(file, samples, options.sampleRate);
    fuzz::Check(std::filesystem::file_size(file) >= 44 + 2 * samples.size(), "the .wav file is short");
    return 0;
}
