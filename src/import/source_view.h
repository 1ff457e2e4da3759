#pragma once

// What the curve view shows of a source sound, and A/B plays: the samples of
// the stretch its link covers and their spectrogram at screen resolution.
// A stretch longer than an FSeq can play at all is not read: its frames would
// stand for more than the synthesizer stretches them to, and a recording of
// hours would fill the memory.

#include "import/clip.h"
#include "import/spectrogram.h"
#include "model/source_link.h"

#include <functional>
#include <string>

namespace vocalith {

struct SourceView {
    ClipSamples clip;
    Spectrogram spectrogram;
};

// Spectrogram columns at most, however long the stretch: more than any zoom
// of the curve area draws.
inline constexpr int kMaxSpectrogramColumns = 16384;

// The stretch of the link in seconds, from the sound's header; Error when the
// sound is no regular file or cannot be read, or the stretch lies outside it.
double SourceStretchSeconds(const SourceLink& link);

// Why a stretch of this length over this many frames cannot be shown; empty
// when it can.
std::string SourceTooLongText(const std::string& file, double seconds, int frames);

// Reads the stretch and computes its spectrogram. going(fraction done) is
// asked between blocks; when it says false the read stops and ReadCancelled
// is thrown. Throws Error when the sound cannot be read.
SourceView ReadSourceView(const SourceLink& link, const std::function<bool(double)>& going = {});

}  // namespace vocalith
