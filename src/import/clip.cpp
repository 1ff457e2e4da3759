#include "import/clip.h"

#include "model/error.h"
#include "model/file_io.h"
#include "model/synth_law.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vocalith {
namespace {

// One frame of a multichannel block mixed to mono.
float MixedFrame(const float* frame, std::size_t channels)
{
    float sum = 0;
    for (std::size_t c = 0; c < channels; ++c)
        sum += frame[c];
    return sum / static_cast<float>(channels);
}

struct CloseSndfile {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, CloseSndfile>;

// The sound library's MPEG decoder writes notes of its own on standard error
// about a damaged stream (the converter promises one line there); the
// refusal that follows says what matters. Standard error goes to /dev/null
// while one of these lives.
class QuietStandardError {
public:
    QuietStandardError()
    {
        std::fflush(stderr);
        saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0)
            ::dup2(null, 2);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStandardError()
    {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

// A named pipe would hold the sound library's open until something writes to
// it, and a device may never end: only regular files are read. Throws Error.
SndfilePtr OpenRead(const std::filesystem::path& sound, SF_INFO& info)
{
    CheckRegularFile(sound);
    info = SF_INFO{};
    return SndfilePtr(sf_open(sound.c_str(), SFM_READ, &info));
}

// Seconds as a user reads them: two decimals.
std::string Seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", s);
    return text;
}

std::uint32_t LittleEndian32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A WAV file whose header announces more sound than the file holds is
// refused: the sound library would quietly read what is there, and the
// import would be of a piece of the sound. A data length of FFFFFFFF is the
// mark of a stream written without knowing its end, and is taken as it is.
void CheckWavDataLength(const std::filesystem::path& sound)
{
    std::ifstream in(sound, std::ios::binary);
    std::array<unsigned char, 12> riff{};
    if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size()) || !std::equal(riff.begin(), riff.begin() + 4, "RIFF") ||
        !std::equal(riff.begin() + 8, riff.end(), "WAVE"))
        return;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(sound, ec);
    if (ec)
        return;
    std::uintmax_t at = 12;
    for (int chunks = 0; chunks < 64 && at + 8 <= size; ++chunks) {
        std::array<unsigned char, 8> head{};
        if (!in.seekg(static_cast<std::streamoff>(at)) || !in.read(reinterpret_cast<char*>(head.data()), head.size()))
            return;
        const std::uint32_t length = LittleEndian32(head.data() + 4);
        if (std::equal(head.begin(), head.begin() + 4, "data")) {
            const std::uintmax_t present = size - at - 8;
            if (length != 0xFFFFFFFFu && length > present)
                throw Error("The sound file " + QuotedName(sound) + " is cut short: its header announces " +
                            std::to_string(length) + " bytes of sound, but only " + std::to_string(present) +
                            " are there.");
            return;
        }
        at += 8 + std::uintmax_t{length} + (length & 1);
    }
}

}  // namespace

std::optional<ClipInfo> ReadClipInfo(const std::filesystem::path& sound)
{
    const QuietStandardError quiet;
    SF_INFO info;
    SndfilePtr file;
    try {
        file = OpenRead(sound, info);
    } catch (const Error&) {
        return std::nullopt;
    }
    if (!file || info.samplerate <= 0 || info.channels <= 0)
        return std::nullopt;
    return ClipInfo{static_cast<double>(info.frames) / info.samplerate, info.samplerate, info.channels};
}

double MaxClipSeconds(int frameFormat)
{
    const int frames = 128 * (std::clamp(frameFormat, 0, 3) + 1);
    return frames * FramePeriodMs(0) / 1000.0;
}

double MaxClipSecondsShown(int frameFormat) { return std::floor(MaxClipSeconds(frameFormat) * 100) / 100; }

double LongestClipSeconds(int frameFormat)
{
    constexpr double kSlowestRatio = 10.0;
    const int frames = 128 * (std::clamp(frameFormat, 0, 3) + 1);
    return frames * FramePeriodMs(0, kSlowestRatio) / 1000.0;
}

std::string ClipTooLongToHoldText(double seconds, int frameFormat)
{
    const int frames = 128 * (std::clamp(frameFormat, 0, 3) + 1);
    return "The clip lasts " + Seconds(seconds) + " s, longer than the " +
           Seconds(std::floor(LongestClipSeconds(frameFormat) * 100) / 100) + " s an FSeq of " +
           std::to_string(frames) + " frames plays at its slowest (Speed Adjust 0, speed ratio 10 %)";
}

int SpeedAdjustForLength(double seconds, int frames)
{
    int best = 0;
    double bestError = INFINITY;
    for (int s = 0; s <= 127; ++s) {
        const double error = std::abs(frames * FramePeriodMs(s) / 1000.0 - seconds);
        if (error < bestError) {
            bestError = error;
            best = s;
        }
    }
    return best;
}

ClipSamples ReadClipSamples(const std::filesystem::path& sound, const ClipStretch& stretch,
                            const std::function<bool(double)>& going)
{
    const QuietStandardError quiet;
    SF_INFO in;
    SndfilePtr source = OpenRead(sound, in);
    if (!source || in.samplerate <= 0 || in.channels <= 0)
        throw Error("Cannot read the sound " + QuotedName(sound) + ": " + sf_strerror(nullptr));
    const double seconds = StretchSeconds(stretch, static_cast<double>(in.frames) / in.samplerate);
    const auto first = static_cast<sf_count_t>(std::llround(stretch.start * in.samplerate));
    const sf_count_t count =
        std::max<sf_count_t>(0, std::min<sf_count_t>(in.frames - first, std::llround(seconds * in.samplerate)));
    if (first > 0 && sf_seek(source.get(), first, SEEK_SET) < 0)
        throw Error("Cannot read the sound " + QuotedName(sound) + ": " + sf_strerror(source.get()));
    ClipSamples clip;
    clip.rate = in.samplerate;
    clip.mono.reserve(static_cast<std::size_t>(count));
    constexpr sf_count_t kBlock = 8192;
    const auto channels = static_cast<std::size_t>(in.channels);
    std::vector<float> block(static_cast<std::size_t>(kBlock) * channels);
    for (sf_count_t done = 0; done < count;) {
        const sf_count_t got = sf_readf_float(source.get(), block.data(), std::min(kBlock, count - done));
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i) {
            const float v = MixedFrame(block.data() + static_cast<std::size_t>(i) * channels, channels);
            clip.mono.push_back(std::isfinite(v) ? v : 0.0f);
        }
        done += got;
        if (going && !going(static_cast<double>(done) / static_cast<double>(count)))
            throw ReadCancelled{};
    }
    return clip;
}

std::string ClipTooLongText(double seconds, int frameFormat)
{
    const int frames = 128 * (std::clamp(frameFormat, 0, 3) + 1);
    return "The clip lasts " + Seconds(seconds) + " s, longer than the " + Seconds(MaxClipSecondsShown(frameFormat)) +
           " s an FSeq of " + std::to_string(frames) + " frames plays at the clip's own length";
}

double StretchSeconds(const ClipStretch& stretch, double clipSeconds)
{
    if (!(stretch.start >= 0) || !(stretch.length >= 0))
        throw Error("The start and length of the stretch to import cannot be negative.");
    if (!(clipSeconds > 0))
        throw Error("The clip is empty: it holds no sound to import.");
    if (stretch.start >= clipSeconds)
        throw Error("The stretch to import starts at " + Seconds(stretch.start) + " s, after the end of the clip (" +
                    Seconds(clipSeconds) + " s).");
    const double rest = clipSeconds - stretch.start;
    return stretch.length > 0 ? std::min(stretch.length, rest) : rest;
}

float CutClip(const std::filesystem::path& sound, const ClipStretch& stretch, const std::filesystem::path& out)
{
    const QuietStandardError quiet;
    SF_INFO in;
    SndfilePtr source = OpenRead(sound, in);
    if (!source || in.samplerate <= 0 || in.channels <= 0)
        throw Error("Cannot read the sound " + QuotedName(sound) + ": " + sf_strerror(nullptr));
    CheckWavDataLength(sound);
    const double clipSeconds = static_cast<double>(in.frames) / in.samplerate;
    const double seconds = StretchSeconds(stretch, clipSeconds);
    const auto first = static_cast<sf_count_t>(std::llround(stretch.start * in.samplerate));
    const sf_count_t count =
        std::min<sf_count_t>(in.frames - first, static_cast<sf_count_t>(std::llround(seconds * in.samplerate)));
    if (first > 0 && sf_seek(source.get(), first, SEEK_SET) < 0)
        throw Error("Cannot read the sound " + QuotedName(sound) + ": " + sf_strerror(source.get()));

    SF_INFO outInfo{};
    outInfo.samplerate = in.samplerate;
    outInfo.channels = 1;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SndfilePtr target(sf_open(out.c_str(), SFM_WRITE, &outInfo));
    if (!target)
        throw Error("Cannot write the working copy of the sound " + QuotedName(out) + ": " + sf_strerror(nullptr));

    constexpr sf_count_t kBlock = 8192;
    const auto channels = static_cast<std::size_t>(in.channels);
    std::vector<float> block(static_cast<std::size_t>(kBlock) * channels);
    std::vector<float> mono(static_cast<std::size_t>(kBlock));
    float peak = 0;
    for (sf_count_t done = 0; done < count;) {
        const sf_count_t want = std::min(kBlock, count - done);
        const sf_count_t got = sf_readf_float(source.get(), block.data(), want);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i) {
            const float v = MixedFrame(block.data() + static_cast<std::size_t>(i) * channels, channels);
            // NaN or infinity in any channel makes the mix so too.
            if (!std::isfinite(v))
                throw Error("The sound file " + QuotedName(sound) +
                            " holds samples that are not numbers (NaN or infinity); it cannot be analysed.");
            mono[static_cast<std::size_t>(i)] = v;
            peak = std::max(peak, std::abs(v));
        }
        if (sf_writef_float(target.get(), mono.data(), got) != got)
            throw Error("Cannot write the working copy of the sound " + QuotedName(out) + ": " +
                        sf_strerror(target.get()));
        done += got;
    }
    return peak;
}

}  // namespace vocalith
