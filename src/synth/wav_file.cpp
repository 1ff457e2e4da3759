#include "synth/wav_file.h"

#include "model/error.h"
#include "model/file_io.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace vocalith {

namespace {

constexpr float kFullScale = 0.99f;

// libsndfile writes into memory through its virtual I/O; the bytes then go to
// disk in one atomic write like every other save.
struct MemoryFile {
    Bytes bytes;
    sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t MemSeek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? MemLength(user) : 0;
    m->pos = std::max<sf_count_t>(0, base + offset);
    return m->pos;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(MemLength(user) - m->pos, 0, count);
    if (n > 0)
        std::memcpy(ptr, m->bytes.data() + m->pos, static_cast<std::size_t>(n));
    m->pos += n;
    return n;
}

sf_count_t MemWrite(const void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    const auto end = static_cast<std::size_t>(m->pos + count);
    if (end > m->bytes.size())
        m->bytes.resize(end);
    std::memcpy(m->bytes.data() + m->pos, ptr, static_cast<std::size_t>(count));
    m->pos += count;
    return count;
}

sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

}  // namespace

void FitToFullScale(std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    if (peak > kFullScale) {
        const float scale = kFullScale / peak;
        for (float& s : samples)
            s *= scale;
    }
}

void NormalisePeak(std::vector<float>& samples, double peakDb)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    if (!(peak > 0.0f) || !std::isfinite(peak))
        return;
    const double target = std::pow(10.0, std::clamp(peakDb, kMinNormalisePeakDb, 0.0) / 20.0);
    const auto scale = static_cast<float>(std::min(target, double(kFullScale)) / peak);
    for (float& s : samples)
        s *= scale;
}

void SaveWav(const std::filesystem::path& file, const std::vector<float>& samples, int sampleRate)
{
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    MemoryFile mem;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> sf(sf_open_virtual(&io, SFM_WRITE, &info, &mem), sf_close);
    if (!sf)
        throw Error("Cannot create file " + QuotedName(file) + ". " + sf_strerror(nullptr));
    // Samples beyond full scale clip instead of wrapping round.
    sf_command(sf.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const auto count = static_cast<sf_count_t>(samples.size());
    if (sf_writef_float(sf.get(), samples.data(), count) != count)
        throw Error("Cannot create file " + QuotedName(file) + ". " + sf_strerror(sf.get()));
    sf.reset();   // closing writes the final chunk sizes
    WriteFileAtomic(file, mem.bytes);
}

void FSeqSaveWav(const TFSeq& fseq, const std::filesystem::path& file, const RenderOptions& options,
                 std::optional<double> normalisePeakDb)
{
    std::vector<float> samples = RenderFSeqSound(fseq, options);
    if (normalisePeakDb)
        NormalisePeak(samples, *normalisePeakDb);
    FitToFullScale(samples);
    SaveWav(file, samples, std::clamp(options.sampleRate, kMinSampleRate, kMaxSampleRate));
}

}  // namespace vocalith
