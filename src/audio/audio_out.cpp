#include "audio/audio_out.h"

#include "model/error.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

namespace vocalith {

namespace {

// Frames rendered before the play is handed over: enough sound to cover the
// worker's start, little enough that Play answers at once.
constexpr int kFirstFrames = 6;
// Frames the worker renders between two updates of what is ready.
constexpr int kWorkerFrames = 8;
constexpr unsigned int kPreferredRate = 48000;
constexpr unsigned int kBufferFrames = 256;

constexpr const char* kNoOutput = "No audio output is available, so the FSeq cannot be played here.";

std::vector<RtAudio::Api> Apis()
{
    // JACK first: when its server runs, it owns the sound card.
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    std::stable_partition(apis.begin(), apis.end(), [](RtAudio::Api a) { return a == RtAudio::UNIX_JACK; });
    return apis;
}

std::unique_ptr<RtAudio> OpenApi(RtAudio::Api api)
{
    try {
        auto dac = std::make_unique<RtAudio>(api);
        dac->showWarnings(false);
        return dac;
    } catch (const RtAudioError&) {
        return nullptr;
    }
}

std::string Label(RtAudio::Api api, const RtAudio::DeviceInfo& info)
{
    return RtAudio::getApiDisplayName(api) + ": " + info.name;
}

std::optional<RtAudio::DeviceInfo> OutputInfo(RtAudio& dac, unsigned int device)
{
    try {
        RtAudio::DeviceInfo info = dac.getDeviceInfo(device);
        if (info.probed && info.outputChannels > 0)
            return info;
    } catch (const RtAudioError&) {
    }
    return std::nullopt;
}

unsigned int DeviceCount(RtAudio& dac)
{
    try {
        return dac.getDeviceCount();
    } catch (const RtAudioError&) {
        return 0;
    }
}

struct Chosen {
    std::unique_ptr<RtAudio> dac;
    unsigned int device = 0;
    RtAudio::DeviceInfo info;
};

// The named output, or with no name the default output of the first system that has one.
Chosen Choose(const std::string& name)
{
    for (RtAudio::Api api : Apis()) {
        auto dac = OpenApi(api);
        if (!dac)
            continue;
        const unsigned int count = DeviceCount(*dac);
        if (name.empty() && count > 0) {
            unsigned int preferred = 0;
            try {
                preferred = dac->getDefaultOutputDevice();
            } catch (const RtAudioError&) {
            }
            for (unsigned int i = 0; i < count; ++i) {
                const unsigned int d = (preferred + i) % count;
                if (auto info = OutputInfo(*dac, d))
                    return {std::move(dac), d, *info};
            }
        }
        for (unsigned int d = 0; !name.empty() && d < count; ++d)
            if (auto info = OutputInfo(*dac, d); info && Label(api, *info) == name)
                return {std::move(dac), d, *info};
    }
    if (name.empty())
        throw Error(kNoOutput);
    throw Error("The audio output \"" + name +
                "\" is not available. Choose another one under Audio Out in the configuration.");
}

unsigned int RateFor(const RtAudio::DeviceInfo& info)
{
    const auto& rates = info.sampleRates;
    if (rates.empty() || std::find(rates.begin(), rates.end(), kPreferredRate) != rates.end())
        return kPreferredRate;
    if (info.preferredSampleRate >= static_cast<unsigned int>(kMinSampleRate) &&
        info.preferredSampleRate <= static_cast<unsigned int>(kMaxSampleRate))
        return info.preferredSampleRate;
    return std::clamp<unsigned int>(rates.back(), kMinSampleRate, kMaxSampleRate);
}

// Errors while the stream runs arrive on the audio thread, where nothing may
// be shown; a lost output shows as a play that ends.
void IgnoreStreamError(RtAudioError::Type, const std::string&) {}

}  // namespace

std::vector<std::string> AudioOutputNames()
{
    std::vector<std::string> names;
    for (RtAudio::Api api : Apis()) {
        auto dac = OpenApi(api);
        if (!dac)
            continue;
        const unsigned int count = DeviceCount(*dac);
        for (unsigned int d = 0; d < count; ++d)
            if (auto info = OutputInfo(*dac, d))
                names.push_back(Label(api, *info));
    }
    return names;
}

// One play: a rendering and the worker that finishes it, or a clip ready in
// full, and how far the callback has got.
struct AudioOut::Voice {
    std::unique_ptr<FSeqRendering> rendering;
    std::vector<float> clip;
    std::atomic<bool> cancel{false};
    std::atomic<std::size_t> ready{0};      // samples the worker has finished
    std::atomic<std::size_t> position{0};   // samples the callback has played
    std::thread worker;

    Voice(const TFSeq& fseq, const RenderOptions& options)
        : rendering(std::make_unique<FSeqRendering>(fseq, options))
    {
        ready.store(rendering->renderFrames(kFirstFrames), std::memory_order_release);
        worker = std::thread([this] {
            while (!cancel.load(std::memory_order_relaxed) && !rendering->done())
                ready.store(rendering->renderFrames(kWorkerFrames), std::memory_order_release);
        });
    }
    explicit Voice(std::vector<float> samples) : clip(std::move(samples)) { ready.store(clip.size()); }
    ~Voice()
    {
        cancel.store(true);
        if (worker.joinable())
            worker.join();
    }

    const float* data() const { return rendering ? rendering->data() : clip.data(); }
    std::size_t size() const { return rendering ? rendering->size() : clip.size(); }
    int frameAt(std::size_t sample) const { return rendering ? rendering->frameAt(sample) : -1; }
};

namespace {
// Linear interpolation is plenty for listening to a clip; the rates met in
// practice (16–48 kHz to 44.1/48 kHz) are close enough for it not to alias audibly.
std::vector<float> Resampled(const std::vector<float>& samples, int from, int to)
{
    if (from == to || samples.empty())
        return samples;
    const double step = static_cast<double>(from) / to;
    const auto count = static_cast<std::size_t>(std::ceil(samples.size() / step));
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double at = i * step;
        const auto k = static_cast<std::size_t>(at);
        const float a = samples[std::min(k, samples.size() - 1)];
        const float b = samples[std::min(k + 1, samples.size() - 1)];
        out[i] = a + static_cast<float>(at - k) * (b - a);
    }
    return out;
}
}  // namespace

namespace {
// Handed over in place of a voice: play nothing.
char gSilenceMark;
AudioOut::Voice* const kSilence = reinterpret_cast<AudioOut::Voice*>(&gSilenceMark);
}  // namespace

AudioOut::AudioOut() = default;

AudioOut::~AudioOut() { close(); }

void AudioOut::prepare(const std::string& device)
{
    // One opening at a time; an output already open on that name stays.
    awaitPrepared();
    if (dac_ && device == device_)
        return;
    opener_ = std::thread([this, device] {
        try {
            open(device);
        } catch (const Error&) {
            // Play tries again and tells the user.
        }
    });
}

void AudioOut::awaitPrepared() const
{
    // The opener itself goes through open and close: it does not wait for itself.
    if (opener_.joinable() && std::this_thread::get_id() != opener_.get_id())
        opener_.join();
}

void AudioOut::open(const std::string& device)
{
    awaitPrepared();
    // An output whose stream has stopped on its own (its sound server went
    // away) is opened afresh.
    if (streamRunning() && device == device_)
        return;
    close();
    // A sound server now and then refuses a client for a moment (a JACK
    // server busy with another client's start); a second and third try settle it.
    constexpr int kTries = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            openOnce(device);
            return;
        } catch (const Error&) {
            if (attempt == kTries)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

void AudioOut::openOnce(const std::string& device)
{
    Chosen chosen = Choose(device);
    const unsigned int rate = RateFor(chosen.info);
    RtAudio::StreamParameters params;
    params.deviceId = chosen.device;
    params.nChannels = std::min(2u, chosen.info.outputChannels);
    params.firstChannel = 0;
    RtAudio::StreamOptions streamOptions;
    streamOptions.streamName = "Vocalith";
    unsigned int bufferFrames = kBufferFrames;
    channels_ = static_cast<int>(params.nChannels);
    rate_ = static_cast<int>(rate);
    const std::string label = Label(chosen.dac->getCurrentApi(), chosen.info);
    try {
        chosen.dac->openStream(&params, nullptr, RTAUDIO_FLOAT32, rate, &bufferFrames, &AudioOut::callback, this,
                               &streamOptions, &IgnoreStreamError);
        chosen.dac->startStream();
    } catch (const RtAudioError& e) {
        try {
            if (chosen.dac->isStreamOpen())
                chosen.dac->closeStream();
        } catch (const RtAudioError&) {
        }
        throw Error("The audio output \"" + label + "\" could not be opened: " + e.getMessage());
    }
    dac_ = std::move(chosen.dac);
    device_ = device;
}

void AudioOut::collect()
{
    delete retired_.exchange(nullptr, std::memory_order_acquire);
}

void AudioOut::publish(Voice* voice)
{
    collect();
    // A voice the callback has not taken yet never sounded: it goes at once.
    Voice* stale = next_.exchange(voice, std::memory_order_acq_rel);
    if (stale != kSilence)
        delete stale;
    playing_ = voice == kSilence ? nullptr : voice;
}

void AudioOut::play(const TFSeq& fseq, RenderOptions options, const std::string& device)
{
    open(device);
    options.sampleRate = rate_;
    publish(new Voice(fseq, options));
}

void AudioOut::playClip(const std::vector<float>& samples, int sampleRate, const std::string& device)
{
    if (sampleRate <= 0)
        throw Error("The sound has no sample rate, so it cannot be played.");
    open(device);
    publish(new Voice(Resampled(samples, sampleRate, rate_)));
}

void AudioOut::stop()
{
    awaitPrepared();
    if (dac_)
        publish(kSilence);
    collect();
}

void AudioOut::close()
{
    awaitPrepared();
    if (dac_) {
        try {
            if (dac_->isStreamRunning())
                dac_->abortStream();
            if (dac_->isStreamOpen())
                dac_->closeStream();
        } catch (const RtAudioError&) {
        }
        dac_.reset();
    }
    // The callback has stopped: every voice is this thread's now.
    collect();
    Voice* pending = next_.exchange(nullptr);
    if (pending != kSilence)
        delete pending;
    delete current_;
    current_ = nullptr;
    playing_ = nullptr;
    device_.clear();
}

bool AudioOut::streamRunning() const
{
    awaitPrepared();
    try {
        return dac_ && dac_->isStreamRunning();
    } catch (const RtAudioError&) {
        return false;
    }
}

bool AudioOut::finished() const
{
    return playing_ && playing_->position.load(std::memory_order_relaxed) >= playing_->size();
}

int AudioOut::frame() const
{
    return playing_ ? playing_->frameAt(playing_->position.load(std::memory_order_relaxed)) : -1;
}

float AudioOut::recentPeak(double seconds) const
{
    if (!playing_ || rate_ <= 0)
        return 0.0f;
    // Samples below the position have been played, so they are final.
    const std::size_t end = std::min(playing_->position.load(std::memory_order_relaxed), playing_->size());
    const auto span = static_cast<std::size_t>(std::max(0.0, seconds) * rate_);
    const float* data = playing_->data();
    float peak = 0.0f;
    for (std::size_t i = end - std::min(end, span); i < end; ++i)
        peak = std::max(peak, std::abs(data[i]));
    return peak;
}

std::size_t AudioOut::position() const
{
    return playing_ ? playing_->position.load(std::memory_order_relaxed) : 0;
}

int AudioOut::callback(void* output, void*, unsigned int frames, double, unsigned int, void* self)
{
    static_cast<AudioOut*>(self)->fill(static_cast<float*>(output), frames);
    return 0;
}

void AudioOut::fill(float* out, unsigned int frames)
{
    if (next_.load(std::memory_order_acquire) && !retired_.load(std::memory_order_acquire)) {
        if (Voice* taken = next_.exchange(nullptr, std::memory_order_acq_rel)) {
            if (current_)
                retired_.store(current_, std::memory_order_release);
            current_ = taken == kSilence ? nullptr : taken;
        }
    }
    std::size_t n = 0;
    if (Voice* v = current_) {
        const std::size_t ready = v->ready.load(std::memory_order_acquire);
        const std::size_t pos = v->position.load(std::memory_order_relaxed);
        n = std::min<std::size_t>(frames, ready > pos ? ready - pos : 0);
        const float* samples = v->data() + pos;
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels_; ++c)
                *out++ = samples[i];
        v->position.store(pos + n, std::memory_order_relaxed);
    }
    // Past the end, with nothing to play, or (should the worker fall behind)
    // past what is ready: silence.
    std::fill(out, out + (frames - n) * channels_, 0.0f);
}

}  // namespace vocalith
