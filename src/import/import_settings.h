#pragma once

// Every setting of a sound import: what the import dialog collects and the
// converter's options set. The defaults are the dialog's initial values, so a
// default-constructed ImportSettings imports as the dialog does untouched.

#include <array>
#include <string>

namespace vocalith {

// How the voiced and unvoiced operators share the sound.
//  Yamaha: the unvoiced operators copy the voiced analysis, and a voicing map
//          damps the voiced levels in unvoiced stretches (VV) and the unvoiced
//          levels in voiced ones (VU).
//  Oderic: the voiced operators take the sound below SplitFreq, the unvoiced
//          ones a second pass above it.
//  None:   a preset named neither; the voicing map damps as for Yamaha but the
//          unvoiced operators keep the values clearing gave them.
enum class VuvMethod { None, Yamaha, Oderic };

// Which analysis the sound takes (the dialog's page).
enum class ImportRoad { FormantDetection, Vocoder };

// How formant detection sets the voiced operators: on the formant tracks with
// each level read at its formant's peak, or fitted to the voice's harmonics
// through the operators' own spectra at the voice's bandwidth and skirt.
enum class FormantMethod { Tracks, Fit };

inline constexpr int kVocoderOperators = 8;

struct ImportSettings {
    // Stored in presets (keys of the same names).
    int FrameCount = 3;        // frame-count choice 0..3: 128, 256, 384, 512 frames
    int PreAmp = 115;          // percent, 0..200: a gain on the amplitude before levels are taken
    int LPA = 50;              // hertz, 1..800: low-pass of the level curves
    int LPF = 20;              // hertz, 1..800: low-pass of the formant frequency curves
    int MinFP = 75;            // hertz, 0..24000: pitch floor
    int MaxFP = 500;           // hertz, 0..24000: pitch ceiling
    int MaxFF = 5000;          // hertz, 0..24000: formant ceiling
    VuvMethod VUVMethod = VuvMethod::Oderic;
    int SplitFreq = 5500;      // hertz, 1..24000: voiced below, unvoiced above
    int VV = 100;              // percent, 0..200: voiced level inside unvoiced stretches
    int VU = 0;                // percent, 0..200: unvoiced level inside voiced stretches
    bool KeepLength = true;    // Speed Adjust chosen so that the FSeq at 100 % lasts as long as the clip

    // Not stored in presets.
    bool PostNormalise = true;
    double Start = 0;          // seconds: where the stretch to import starts
    double Length = 0;         // seconds: how long it is; 0 to the end of the clip
    ImportRoad Road = ImportRoad::FormantDetection;
    int HighPass = 3500;       // hertz, 0..10000: vocoder road's crossover to the unvoiced pass
    bool ExtractPitch = true;  // vocoder road: pitch from the sound, else the first key's note
    int ShiftOct = 0;          // vocoder road: octaves added to the pitch, -8..8
    FormantMethod Method = FormantMethod::Tracks;
    // The voice the fit plays the FSeq with; -1 takes the preview's.
    int VoiceBandwidth = -1;
    int VoiceSkirt = -1;
    // The fit also chooses the voice's bandwidth and skirt that suit the clip best.
    bool ChooseVoice = false;

    // Vocoder operators 1..8: frequency text in hertz as the keyboard writes
    // it ("440", "659.25511382574"; "0" for an operator without a key), and
    // the bandwidth labels' values in hertz (the analysis gets half of each).
    // The defaults are the keyboard's initial keys, A4 E5 A5 E6 A6 E7 A7 E8.
    std::array<std::string, kVocoderOperators> OpFreq{
        "440", "659.25511382574", "880", "1318.51022765148",
        "1760", "2637.02045530296", "3520", "5274.04091060592"};
    std::array<int, kVocoderOperators> Bandwidth{219, 219, 221, 439, 441, 877, 883, 1754};
};

// The integer settings that presets and the converter's --set take, with
// the ranges the dialog's fields allow: one table for all three, so a value
// the dialog would refuse reaches the analysis on no road.
struct SettingRange {
    const char* key;
    int ImportSettings::*field;
    int min;
    int max;
};
inline constexpr SettingRange kSettingRanges[] = {
    {"MinFP", &ImportSettings::MinFP, 0, 24000},
    {"MaxFP", &ImportSettings::MaxFP, 0, 24000},
    {"MaxFF", &ImportSettings::MaxFF, 0, 24000},
    {"PreAmp", &ImportSettings::PreAmp, 0, 200},
    {"LPA", &ImportSettings::LPA, 1, 800},
    {"LPF", &ImportSettings::LPF, 1, 800},
    {"SplitFreq", &ImportSettings::SplitFreq, 1, 24000},
    {"VV", &ImportSettings::VV, 0, 200},
    {"VU", &ImportSettings::VU, 0, 200},
    {"FrameCount", &ImportSettings::FrameCount, 0, 3},
    {"HighPass", &ImportSettings::HighPass, 0, 10000},
};

// The entry of a key, without regard to case; null for none.
const SettingRange* FindSettingRange(const std::string& key);
// The entry of a key as the table spells it; the key must be there.
const SettingRange& SettingRangeOf(const char* key);
// "PreAmp takes an integer from 0 to 200".
std::string SettingRangeText(const SettingRange& range);

// One setting given as text (the converter's --set KEY=VALUE): a key of the
// table with an integer in its range, or VUVMethod Yamaha or Oderic. Throws
// Error naming the key and what it takes; the settings stay as they were.
void ApplySetting(ImportSettings& settings, const std::string& key, const std::string& value);

// The keyboard's choice: up to eight notes (the program's note numbers, as
// NoteToHz counts them: 57 = 440 Hz) give the operator texts, shortest
// decimal text of at most 15 significant digits, and the bandwidths as the
// keyboard computes them: b1 = op2 - op1, bk = op k - op k-1, rounded, the
// texts of unused operators counting as 0.
void SetVocoderNotes(ImportSettings& settings, const int* notes, int count);

// A frequency as the keyboard writes it: shortest text of at most 15
// significant digits, "." as the point.
std::string VocoderFreqText(double hz);

}  // namespace vocalith
