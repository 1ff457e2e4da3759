#pragma once

// The spectrogram of a clip, as a phonetician's editor shows it behind
// formant tracks: a broadband view (a Gaussian window 5 ms long in effect,
// 10 ms from end to end) every 2 ms, the spectrum raised 6 dB per octave
// above 50 Hz so the upper formants show as well as the first, and the
// loudest 50 dB kept. No Qt: the editor draws it, a benchmark times it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vocalith {

struct SpectrogramSettings {
    double windowSeconds = 0.005;     // effective length; the window spans twice this
    double timeStep = 0.002;          // seconds between columns
    double dynamicRangeDb = 50;       // this far below the loudest cell is black
    double preEmphasisDbPerOctave = 6;
    double preEmphasisFromHz = 50;
};

struct Spectrogram {
    int columns = 0;         // time slices
    int bins = 0;            // frequency bins from 0 Hz to half the sample rate
    double timeStep = 0;     // seconds from one column to the next
    double firstTime = 0;    // seconds from the clip's start to column 0's centre
    double binHz = 0;        // hertz from one bin to the next
    SpectrogramSettings settings;   // what it was computed with
    // Column after column, bins from low to high: 255 for the loudest cell,
    // 0 for the dynamic range below it or quieter.
    std::vector<std::uint8_t> level;

    bool empty() const { return columns <= 0 || bins <= 0; }
    std::uint8_t at(int column, int bin) const
    {
        return level[static_cast<std::size_t>(column) * static_cast<std::size_t>(bins) + static_cast<std::size_t>(bin)];
    }
    // The level at a time (seconds from the clip's start) and a frequency,
    // from the nearest column and between the two nearest bins; 0 outside.
    float levelAt(double seconds, double hz) const;
};

// The spectral peak nearest `hz` within `semitones` either side of it, in
// the column nearest `seconds` (from the clip's start): a bin louder than the
// one below it and at least as loud as the one above, its frequency refined
// between its neighbours (in decibels, where a parabola fits a peak of the
// Gaussian window). The pre-emphasis is taken out first: over the broad
// window it would move a peak at 700 Hz most of a semitone up. Nothing when
// no peak lies that near, or outside the clip.
std::optional<double> NearestPeakHz(const Spectrogram& spectrogram, double seconds, double hz, double semitones = 1.0);
// The band the spectrogram shows near `hz`: its loudest peak no further than
// widthHz (at least a semitone) from hz in the columns within spanSeconds
// around `seconds`, found and refined as above. With the width of the group
// a voiced operator sounds, a pointer anywhere on a formant band drawn as
// wide as the operator plays it lands on its peak.
std::optional<double> BandPeakHz(const Spectrogram& spectrogram, double seconds, double hz, double widthHz,
                                 double spanSeconds = 0.010);

Spectrogram ComputeSpectrogram(const float* samples, std::size_t count, int sampleRate,
                               const SpectrogramSettings& settings = {});

}  // namespace vocalith
