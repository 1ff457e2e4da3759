#pragma once

// The stretch of a sound that an import analyses, and how long its FSeq
// plays. The stretch is cut out (and mixed to mono) before the analyzer sees
// the sound, so that a long recording costs no more than the part imported.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vocalith {

struct ClipInfo {
    double seconds = 0;
    int sampleRate = 0;
    int channels = 0;
};

// Length and format of a sound file, or nothing when the sound library cannot
// read it (the analyzer may still: it then gets the whole file) or it is no
// regular file.
std::optional<ClipInfo> ReadClipInfo(const std::filesystem::path& sound);

// The longest clip a FSeq of frameFormat (0..3: 128..512 frames) can play at
// its own length: every frame at the slowest Speed Adjust, at 100 %.
double MaxClipSeconds(int frameFormat);

// The same rounded down to hundredths, as messages name it: a stretch of
// that length always fits.
double MaxClipSecondsShown(int frameFormat);

// The longest a FSeq of frameFormat plays at all: every frame at the slowest
// Speed Adjust and the slowest speed ratio (10 %). A longer clip cannot be
// imported even when its length is not kept: a frame would stand for more
// than the synthesizer can stretch it to.
double LongestClipSeconds(int frameFormat);

// "The clip lasts 3600.00 s, longer than the 127.00 s an FSeq of 512 frames
// plays at its slowest (Speed Adjust 0, speed ratio 10 %)" (no full stop).
std::string ClipTooLongToHoldText(double seconds, int frameFormat);

// The Speed Adjust (0..127) whose frame period, at 100 %, makes frames last
// closest to seconds.
int SpeedAdjustForLength(double seconds, int frames);

// A stretch of a clip: start and length in seconds; length 0 means to the end.
struct ClipStretch {
    double start = 0;
    double length = 0;
};

// The stretch as it lies within a clip of clipSeconds: its length, or throws
// Error when it starts at or after the end, or has a negative start or length.
double StretchSeconds(const ClipStretch& stretch, double clipSeconds);

// Writes the stretch of sound to out as a mono 32-bit float WAV file (the
// channels averaged) and returns its loudest sample's magnitude. Throws Error
// when the sound cannot be read, is a WAV file whose header announces more
// sound than it holds, has samples that are NaN or infinite, or when out
// cannot be written.
float CutClip(const std::filesystem::path& sound, const ClipStretch& stretch, const std::filesystem::path& out);

// The samples of a stretch of a sound, mixed to mono, at the sound's rate.
struct ClipSamples {
    std::vector<float> mono;
    int rate = 0;
    double seconds() const { return rate > 0 ? static_cast<double>(mono.size()) / rate : 0; }
};

// Thrown when a read is told to stop.
struct ReadCancelled {};

// Reads the stretch of sound (a length of 0 to its end). Throws Error when
// the sound cannot be read or the stretch lies outside it; samples that are
// not numbers read as silence. going(fraction done), when given, is asked
// between blocks; false stops the read with ReadCancelled.
ClipSamples ReadClipSamples(const std::filesystem::path& sound, const ClipStretch& stretch,
                            const std::function<bool(double)>& going = {});

// "The clip lasts 19.71 s, longer than the 14.22 s an FSeq of 512 frames
// plays at the clip's own length" (no full stop: callers say what to do).
std::string ClipTooLongText(double seconds, int frameFormat);

// The refusal of a silent or nearly silent sound.
inline constexpr const char* kSilentText =
    "The sound is silent or nearly so (its loudest sample lies 60 dB or more below full scale): there is nothing "
    "to analyse.";

// The loudest sample below which a sound counts as silent: 60 dB below full
// scale, quieter than the noise floor of most recordings.
inline constexpr float kSilentPeak = 0.001f;

}  // namespace vocalith
