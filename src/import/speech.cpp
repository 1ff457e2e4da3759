#include "import/speech.h"

#include "import/clip.h"
#include "model/error.h"
#include "model/file_io.h"
#include "model/synth_law.h"

#include <espeak-ng/speak_lib.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace vocalith {
namespace {

// The speech library keeps global state: one caller at a time, started once.
std::mutex speechMutex;
int speechRate = 0;                              // samples per second, once started
std::vector<short>* collecting = nullptr;        // where the callback puts samples

int Collect(short* wav, int count, espeak_EVENT*)
{
    if (collecting && wav && count > 0)
        collecting->insert(collecting->end(), wav, wav + count);
    return 0;
}

// Under speechMutex.
void StartLibrary()
{
    if (speechRate > 0)
        return;
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, 0);
    if (rate <= 0)
        throw Error("The speech synthesizer (espeak-ng) could not start: its voice data may be missing.");
    espeak_SetSynthCallback(Collect);
    speechRate = rate;
}

std::string Folded(std::string s)
{
    for (char& c : s)
        c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Under speechMutex.
std::vector<SpeechVoice> ListVoices()
{
    StartLibrary();
    std::vector<SpeechVoice> voices;
    for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v && *v; ++v) {
        SpeechVoice voice;
        voice.name = (*v)->name ? (*v)->name : "";
        // The languages: a priority byte, then the name, for each.
        for (const char* l = (*v)->languages; l && l[0] && l[1]; l += std::char_traits<char>::length(l + 1) + 2)
            voice.languages.emplace_back(static_cast<unsigned char>(l[0]), l + 1);
        if (!voice.languages.empty())
            voice.language = voice.languages.front().second;
        if (!voice.name.empty())
            voices.push_back(voice);
    }
    std::sort(voices.begin(), voices.end(), [](const SpeechVoice& a, const SpeechVoice& b) { return a.name < b.name; });
    return voices;
}

}  // namespace

std::vector<SpeechVoice> SpeechVoices()
{
    std::lock_guard lock(speechMutex);
    return ListVoices();
}

SpokenClip Speak(const SpeechSettings& settings)
{
    const bool blank = std::all_of(settings.text.begin(), settings.text.end(),
                                   [](unsigned char c) { return std::isspace(c) || std::iscntrl(c); });
    if (blank)
        throw Error("The text is empty: there is nothing to speak.");
    if (settings.text.size() > kMaxSpeechTextBytes)
        throw Error("The text takes " + std::to_string(settings.text.size()) + " bytes in UTF-8; at most " +
                    std::to_string(kMaxSpeechTextBytes) + " bytes fit in the longest FSeq.");
    std::lock_guard lock(speechMutex);
    const std::vector<SpeechVoice> voices = ListVoices();
    const std::string wanted = Folded(settings.voice);
    auto found = std::find_if(voices.begin(), voices.end(), [&](const SpeechVoice& v) { return Folded(v.name) == wanted; });
    // By language: the voice that names it with the best priority.
    int best = 1 << 30;
    if (found == voices.end())
        for (auto v = voices.begin(); v != voices.end(); ++v)
            for (const auto& [priority, language] : v->languages)
                if (Folded(language) == wanted && priority < best) {
                    best = priority;
                    found = v;
                }
    if (found == voices.end())
        throw Error("No speech voice " + Quoted(settings.voice) +
                    " is installed (the voices are listed by name, e.g. English_(America), or by language, e.g. en-us).");
    if (espeak_SetVoiceByName(found->name.c_str()) != EE_OK)
        throw Error("The speech voice " + Quoted(found->name) + " could not be loaded.");
    espeak_SetParameter(espeakRATE, std::clamp(settings.wpm, kMinSpeechWpm, kMaxSpeechWpm), 0);
    espeak_SetParameter(espeakPITCH, std::clamp(settings.pitch, 0, 100), 0);
    espeak_SetParameter(espeakRANGE, std::clamp(settings.range, 0, 100), 0);

    SpokenClip clip;
    clip.sampleRate = speechRate;
    collecting = &clip.samples;
    const espeak_ERROR result = espeak_Synth(settings.text.c_str(), settings.text.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    collecting = nullptr;
    if (result != EE_OK)
        throw Error("The speech synthesizer (espeak-ng) failed to speak the text.");
    if (clip.samples.empty())
        throw Error("The text gave no sound to import.");
    return clip;
}

void WriteSpokenClip(const SpokenClip& clip, const std::filesystem::path& file)
{
    SF_INFO info{};
    info.samplerate = clip.sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out)
        throw Error(QuotedName(file) + ": cannot be written: " + sf_strerror(nullptr));
    const auto count = static_cast<sf_count_t>(clip.samples.size());
    const sf_count_t written = sf_write_short(out, clip.samples.data(), count);
    const int closed = sf_close(out);
    if (written != count || closed != 0)
        throw Error(QuotedName(file) + ": cannot be written in full.");
}

SpokenClipFile::SpokenClipFile(const SpokenClip& clip)
{
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "vocalith-speech-XXXXXX").string();
    if (ec || !::mkdtemp(pattern.data()))
        throw Error("No private folder for the spoken clip could be made in the temporary folder.");
    folder_ = pattern;
    file_ = folder_ / "speech.wav";
    try {
        WriteSpokenClip(clip, file_);
    } catch (...) {
        std::filesystem::remove_all(folder_, ec);
        throw;
    }
}

SpokenClipFile::~SpokenClipFile()
{
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void FSeqFitMelody(TFSeq& fseq, const Melody& melody)
{
    FSeqSetHeader(fseq, HeaderField::SpeedAdjust, SpeedAdjustForLength(MelodySeconds(melody), FSeqFrameCount(fseq)));
    FSeqSetMelodyPitch(fseq, melody);
}

void CheckMelodyLength(double seconds, int frameFormat)
{
    const int frames = 128 * (std::clamp(frameFormat, 0, 3) + 1);
    const double shortest = frames * FramePeriodMs(127) / 1000.0;
    char text[160];
    if (seconds > MaxClipSeconds(frameFormat) + 1e-9) {
        std::snprintf(text, sizeof text, "The melody lasts %.2f s, longer than the %.2f s an FSeq of %d frames plays at its slowest",
                      seconds, MaxClipSecondsShown(frameFormat), frames);
        throw Error(text);
    }
    if (seconds < shortest - 1e-9) {
        std::snprintf(text, sizeof text,
                      "The melody lasts %.2f s, shorter than the %.2f s an FSeq of %d frames plays at its fastest; "
                      "choose fewer frames",
                      seconds, std::ceil(shortest * 100) / 100, frames);
        throw Error(text);
    }
}

std::string SpeechName(const std::string& text)
{
    std::string name;
    auto c = text.begin();
    while (c != text.end() && static_cast<unsigned char>(*c) < 0x80 && !std::isalnum(static_cast<unsigned char>(*c)))
        ++c;
    for (; c != text.end() && name.size() < 8; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (std::isspace(u) || (std::ispunct(u) && u != '\'' && u != '-'))
            break;
        if (u < 0x80)   // the synthesizer's names are ASCII
            name += static_cast<char>(u);
    }
    return name.empty() ? "Speech" : name;
}

}  // namespace vocalith
