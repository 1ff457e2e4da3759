#include "import/source_view.h"

#include "model/error.h"
#include "model/file_io.h"

#include <algorithm>
#include <cmath>

namespace vocalith {

namespace {

// The frame format (0..3) of a frame count, as a link keeps it.
int FrameFormatOf(int frames) { return std::clamp(frames / 128 - 1, 0, 3); }

}  // namespace

double SourceStretchSeconds(const SourceLink& link)
{
    CheckRegularFile(link.file);
    const auto info = ReadClipInfo(link.file);
    if (!info)
        throw Error("Cannot read the sound " + Quoted(link.file) + ".");
    return StretchSeconds({link.start, link.length}, info->seconds);
}

std::string SourceTooLongText(const std::string& file, double seconds, int frames)
{
    if (seconds <= LongestClipSeconds(FrameFormatOf(frames)) + 1e-9)
        return {};
    return "The source sound " + Quoted(file) + " is not shown under the curves. " +
           ClipTooLongToHoldText(seconds, FrameFormatOf(frames)) + ".";
}

SourceView ReadSourceView(const SourceLink& link, const std::function<bool(double)>& going)
{
    SourceView view;
    // The reading is most of the work; the spectrogram is the last tenth.
    view.clip = ReadClipSamples(link.file, {link.start, link.length},
                                [&](double done) { return !going || going(0.9 * done); });
    if (going && !going(0.9))
        throw ReadCancelled{};
    SpectrogramSettings settings;
    settings.timeStep = std::max(settings.timeStep, view.clip.seconds() / kMaxSpectrogramColumns);
    view.spectrogram = ComputeSpectrogram(view.clip.mono.data(), view.clip.mono.size(), view.clip.rate, settings);
    return view;
}

}  // namespace vocalith
