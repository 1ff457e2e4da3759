#pragma once

// Speech from text, spoken by the espeak-ng library in this process, as a
// sound for the import: the samples are collected in memory and written as
// a WAV file that then takes the road of a recorded clip.

#include "model/fseq.h"
#include "model/melody.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vocalith {

inline constexpr int kMinSpeechWpm = 80;    // the speech library's slowest rate
inline constexpr int kMaxSpeechWpm = 450;   // and its fastest
inline constexpr int kDefaultSpeechWpm = 175;
inline constexpr int kDefaultSpeechPitch = 50;   // 0..100
inline constexpr int kDefaultSpeechRange = 50;   // 0..100
inline constexpr const char* kDefaultSpeechVoice = "en";
// Longer texts are refused before they are spoken: no FSeq could hold them.
inline constexpr std::size_t kMaxSpeechTextBytes = 4000;

struct SpeechSettings {
    std::string text;
    std::string voice = kDefaultSpeechVoice;   // a voice's name or its language
    int wpm = kDefaultSpeechWpm;
    int pitch = kDefaultSpeechPitch;
    int range = kDefaultSpeechRange;
};

struct SpeechVoice {
    std::string name;       // e.g. "English (America)"
    std::string language;   // its first language, e.g. "en-us"
    // Every language it speaks with its priority (lower: the better match).
    std::vector<std::pair<int, std::string>> languages;
};

struct SpokenClip {
    std::vector<short> samples;   // mono
    int sampleRate = 0;
    double seconds() const { return sampleRate ? double(samples.size()) / sampleRate : 0.0; }
};

// The installed voices, by name. Throws Error when the speech library cannot
// start (its data missing).
std::vector<SpeechVoice> SpeechVoices();

// Speaks settings.text. Throws Error for an empty text, a text too long to
// speak, an unknown voice, or a library that fails.
SpokenClip Speak(const SpeechSettings& settings);

// Writes the clip as a 16-bit mono WAV file; throws Error when it cannot.
void WriteSpokenClip(const SpokenClip& clip, const std::filesystem::path& file);

// A spoken clip written as "speech.wav" into a private folder of its own,
// removed with this object. Throws Error when it cannot be written.
class SpokenClipFile {
public:
    explicit SpokenClipFile(const SpokenClip& clip);
    ~SpokenClipFile();
    SpokenClipFile(const SpokenClipFile&) = delete;
    SpokenClipFile& operator=(const SpokenClipFile&) = delete;
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path folder_, file_;
};

// A melody sung: the FSeq, played at 100 %, lasts as long as the melody
// (Speed Adjust chosen as for a clip of that length, the spoken words
// stretched over it), and its pitch curve follows the notes.
void FSeqFitMelody(TFSeq& fseq, const Melody& melody);

// Throws Error when no Speed Adjust lets an FSeq of frameFormat (0..3: 128 to
// 512 frames) last about as long as a melody of these seconds at 100 %.
void CheckMelodyLength(double seconds, int frameFormat);

// The FSeq's name for a text: its first word, at most eight characters, its
// letters beyond ASCII left out; "Speech" when nothing is left.
std::string SpeechName(const std::string& text);

}  // namespace vocalith
