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
    int lineNumber = 0;
    auto fail = [&](const std::string& what) -> Error {
        return Error("The source link " + Quoted(name) + " is damaged: line " + std::to_string(lineNumber) + " " + what);
    };
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[')
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            throw fail("has no \"=\".");
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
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
    }
    if (link.file.empty())
        throw Error("The source link " + Quoted(name) + " names no sound.");
    return link;
}

std::optional<SourceLink> ReadSourceSidecar(const fs::path& dump)
{
    const fs::path sidecar = SourceSidecarPath(dump);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(sidecar, ec)))
        return std::nullopt;
    const Bytes bytes = ReadFileBytes(sidecar, kMaxSidecarSize);
    return ParseSourceLink(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                           sidecar.string());
}

void WriteSourceSidecar(const fs::path& dump, const SourceLink& link)
{
    const fs::path sidecar = SourceSidecarPath(dump);
    if (link.empty()) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(sidecar, ec)) && !fs::remove(sidecar, ec) && ec)
            throw Error("Cannot remove the old source link " + QuotedName(sidecar) + ": " + ec.message());
        return;
    }
    const std::string text = SourceLinkText(link);
    // A link in the sidecar's place is replaced, never written through: the
    // sidecar is ours, and a planted link must not point the write elsewhere.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(sidecar, ec)) && !fs::remove(sidecar, ec))
        throw Error("Cannot replace the source link " + QuotedName(sidecar) + ": " + ec.message());
    WriteFileAtomic(sidecar, text);
}

}  // namespace vocalith
