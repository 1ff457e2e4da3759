#include "model/source_link.h"

#include "model/error.h"
#include "model/file_io.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace vocalith {
namespace {

namespace fs = std::filesystem;

// A sidecar is a few lines; anything much longer is not one.
constexpr std::size_t kMaxSidecarSize = 64 * 1024;
constexpr const char* kSection = "[Source]";
constexpr const char* kVoiceSection = "[Voice]";

std::string NumberText(double v)
{
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Calls line(lineNumber, key, value) for every key=value line of the section
// named `section` (with "[Source]", also for lines before any section).
// Returns whether the section is there at all.
template <class F>
bool ForEachKey(std::string_view text, std::string_view section, const std::string& name, std::string_view what,
                F&& line)
{
    bool inside = section == kSection;
    bool found = false;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view l = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (l.empty() || l.front() == ';' || l.front() == '#')
            continue;
        if (l.front() == '[') {
            inside = l == section;
            found = found || inside;
            continue;
        }
        if (!inside)
            continue;
        const std::size_t eq = l.find('=');
        if (eq == std::string_view::npos)
            throw Error("The " + std::string(what) + " " + Quoted(name) + " is damaged: line " +
                        std::to_string(lineNumber) + " has no \"=\".");
        line(lineNumber, Trim(l.substr(0, eq)), Trim(l.substr(eq + 1)));
    }
    return found;
}

std::string SidecarText(const std::filesystem::path& sidecar)
{
    const Bytes bytes = ReadFileBytes(sidecar, kMaxSidecarSize);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

double SourceSecondsAt(const SourceLink& link, double frame)
{
    if (link.frames <= 0)
        return link.start;
    return link.start + frame * link.length / link.frames;
}

double SourceFrameAt(const SourceLink& link, double seconds)
{
    if (link.length <= 0)
        return 0;
    return (seconds - link.start) * link.frames / link.length;
}

fs::path SourceSidecarPath(const fs::path& dump)
{
    fs::path sidecar = dump;
    sidecar += ".vocalith";
    return sidecar;
}

std::string SourceLinkText(const SourceLink& link)
{
    if (link.file.find_first_of("\r\n") != std::string::npos)
        throw Error("The source sound " + Quoted(link.file) + " has a line break in its name and cannot be linked.");
    std::string text = std::string(kSection) + "\n";
    text += "file=" + link.file + "\n";
    text += "start=" + NumberText(link.start) + "\n";
    text += "length=" + NumberText(link.length) + "\n";
    text += "frames=" + std::to_string(link.frames) + "\n";
    text += std::string("timing=") + (link.fitted ? "fit" : "spread") + "\n";
    return text;
}

SourceLink ParseSourceLink(std::string_view text, const std::string& name)
{
    SourceLink link;
    ForEachKey(text, kSection, name, "source link", [&](int lineNumber, std::string_view key, std::string_view value) {
        auto fail = [&](const std::string& what) -> Error {
            return Error("The source link " + Quoted(name) + " is damaged: line " + std::to_string(lineNumber) + " " +
                         what);
        };
        auto number = [&](double& out) {
            const auto r = std::from_chars(value.data(), value.data() + value.size(), out);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !std::isfinite(out) || out < 0)
                throw fail("holds no number of seconds.");
        };
        if (key == "file") {
            link.file = std::string(value);
        } else if (key == "start") {
            number(link.start);
        } else if (key == "length") {
            number(link.length);
        } else if (key == "frames") {
            const auto r = std::from_chars(value.data(), value.data() + value.size(), link.frames);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || link.frames < 0)
                throw fail("holds no frame count.");
        } else if (key == "timing") {
            if (value != "fit" && value != "spread")
                throw fail("names no timing (fit or spread).");
            link.fitted = value == "fit";
        }
    });
    if (link.file.empty())
        throw Error("The source link " + Quoted(name) + " names no sound.");
    return link;
}

std::string VoiceShapeText(const VoiceShape& voice)
{
    return std::string(kVoiceSection) + "\nbandwidth=" + std::to_string(voice.bandwidth) +
           "\nskirt=" + std::to_string(voice.skirt) + "\n";
}

std::optional<VoiceShape> ParseVoiceShape(std::string_view text, const std::string& name)
{
    VoiceShape voice;
    bool bandwidth = false, skirt = false;
    const bool found =
        ForEachKey(text, kVoiceSection, name, "voice", [&](int lineNumber, std::string_view key, std::string_view value) {
            auto read = [&](int& out, int top, const char* what) {
                const auto r = std::from_chars(value.data(), value.data() + value.size(), out);
                if (r.ec != std::errc() || r.ptr != value.data() + value.size() || out < 0 || out > top)
                    throw Error("The voice in " + Quoted(name) + " is damaged: line " + std::to_string(lineNumber) +
                                " holds no " + what + " (0 to " + std::to_string(top) + ").");
            };
            if (key == "bandwidth") {
                read(voice.bandwidth, kVoiceBandwidthMax, "bandwidth");
                bandwidth = true;
            } else if (key == "skirt") {
                read(voice.skirt, kVoiceSkirtMax, "skirt");
                skirt = true;
            }
        });
    if (!found)
        return std::nullopt;
    if (!bandwidth || !skirt)
        throw Error("The voice in " + Quoted(name) + " is damaged: it names no " + (bandwidth ? "skirt." : "bandwidth."));
    return voice;
}

std::optional<SourceLink> ReadSourceSidecar(const fs::path& dump)
{
    const fs::path sidecar = SourceSidecarPath(dump);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(sidecar, ec)))
        return std::nullopt;
    const std::string text = SidecarText(sidecar);
    // A sidecar that keeps only a voice links no sound.
    if (!ForEachKey(text, kSection, sidecar.string(), "source link", [](int, std::string_view, std::string_view) {}) &&
        ParseVoiceShape(text, sidecar.string()))
        return std::nullopt;
    return ParseSourceLink(text, sidecar.string());
}

std::optional<VoiceShape> ReadVoiceSidecar(const fs::path& dump)
{
    const fs::path sidecar = SourceSidecarPath(dump);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(sidecar, ec)))
        return std::nullopt;
    return ParseVoiceShape(SidecarText(sidecar), sidecar.string());
}

void WriteSourceSidecar(const fs::path& dump, const SourceLink& link, const std::optional<VoiceShape>& voice)
{
    const fs::path sidecar = SourceSidecarPath(dump);
    if (link.empty() && !voice) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(sidecar, ec)) && !fs::remove(sidecar, ec) && ec)
            throw Error("Cannot remove the old source link " + QuotedName(sidecar) + ": " + ec.message());
        return;
    }
    std::string text = link.empty() ? std::string() : SourceLinkText(link);
    if (voice) {
        if (!text.empty())
            text += '\n';
        text += VoiceShapeText(*voice);
    }
    // A link in the sidecar's place is replaced, never written through: the
    // sidecar is ours, and a planted link must not point the write elsewhere.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(sidecar, ec)) && !fs::remove(sidecar, ec))
        throw Error("Cannot replace the source link " + QuotedName(sidecar) + ": " + ec.message());
    WriteFileAtomic(sidecar, text);
}

}  // namespace vocalith
