#pragma once

// The sound an FSeq was made from, kept beside it: which file, which stretch
// of it the frames cover, and how the frames spread over that stretch. The
// bulk dump has no room for it, so a saved FSeq keeps it in a small text file
// beside the dump (NAME.syx.vocalith); the dump itself stays byte for byte
// what the synthesizer reads.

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
// Reads that text back. Unknown keys are skipped, so a later version may add
// some. Throws Error naming `name` and the line when a value is damaged or
// the file names no sound.
SourceLink ParseSourceLink(std::string_view text, const std::string& name);

// The sidecar of a dump: nothing when there is none; Error when it is damaged
// or cannot be read.
std::optional<SourceLink> ReadSourceSidecar(const std::filesystem::path& dump);
// Writes the sidecar of a dump (atomically, as every save); an empty link
// removes a sidecar left from an earlier save, so a dump never shows a sound
// it was not made from. Throws Error when it cannot be written or removed.
void WriteSourceSidecar(const std::filesystem::path& dump, const SourceLink& link);

}  // namespace vocalith
