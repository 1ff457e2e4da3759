#pragma once

// The sound an FSeq was made from, kept beside it: which file, which stretch
// of it the frames cover, and how the frames spread over that stretch. The
// bulk dump has no room for it, so a saved FSeq keeps it in a small text file
// beside the dump (NAME.syx.vocalith); the dump itself stays byte for byte
// what the synthesizer reads. The same file keeps the voice the FSeq is to be
// played with, when one was chosen for it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vocalith {

struct SourceLink {
    std::string file;     // the sound, an absolute path
    double start = 0;     // seconds into the sound where frame 0 begins
    double length = 0;    // seconds the frames cover; 0: to the end of the sound
    int frames = 0;       // frames the stretch is spread over
    // The import chose Speed Adjust so that the FSeq plays as long as the
    // stretch lasts; otherwise the stretch was spread over the frames as they are.
    bool fitted = false;

    bool empty() const { return file.empty(); }
    bool operator==(const SourceLink&) const = default;
};

// The voiced operators' bandwidth and skirt a document is to be played with:
// the synthesizer's voice settings, not FSeq data. A document without one
// plays with the preview's settings.
struct VoiceShape {
    int bandwidth = 40;   // the voice's bandwidth byte, 0..127 (the synthesizer plays 99 above 99)
    int skirt = 0;        // as the synthesizer's voice editor counts it, 0..7

    bool operator==(const VoiceShape&) const = default;
};
inline constexpr int kVoiceBandwidthMax = 127;
inline constexpr int kVoiceSkirtMax = 7;

// Seconds into the sound at a (fractional) frame, and the frame at a time:
// the stretch spread evenly over the frames, frame 0 at its start.
double SourceSecondsAt(const SourceLink& link, double frame);
double SourceFrameAt(const SourceLink& link, double seconds);

// The file beside a saved dump that keeps its link: the dump's name plus ".vocalith".
std::filesystem::path SourceSidecarPath(const std::filesystem::path& dump);

// The link as the sidecar holds it: a "[Source]" section of key=value lines,
// numbers with "." as the point. Throws Error when the file name holds a line
// break, which the format cannot keep.
std::string SourceLinkText(const SourceLink& link);
// Reads that text back from its "[Source]" section (lines before any section
// count as its own). Unknown keys and sections are skipped, so a later
// version may add some. Throws Error naming `name` and the line when a value
// is damaged or the file names no sound.
SourceLink ParseSourceLink(std::string_view text, const std::string& name);

// The voice as the sidecar holds it: a "[Voice]" section with bandwidth= and
// skirt=. Reading gives nothing for a text without that section, and throws
// Error naming `name` and the line when a value is missing or out of range.
std::string VoiceShapeText(const VoiceShape& voice);
std::optional<VoiceShape> ParseVoiceShape(std::string_view text, const std::string& name);

// The link and the voice a dump's sidecar holds: nothing when there is no
// sidecar or it holds no such section; Error when it is damaged or cannot be read.
std::optional<SourceLink> ReadSourceSidecar(const std::filesystem::path& dump);
std::optional<VoiceShape> ReadVoiceSidecar(const std::filesystem::path& dump);
// Writes the sidecar of a dump (atomically, as every save) with the link and
// the voice; with neither it removes a sidecar left from an earlier save, so a
// dump never shows a sound it was not made from. Throws Error when it cannot
// be written or removed.
void WriteSourceSidecar(const std::filesystem::path& dump, const SourceLink& link,
                        const std::optional<VoiceShape>& voice);

}  // namespace vocalith
