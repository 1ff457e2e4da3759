#pragma once

// What the synthesizer does with the numbers of an FSeq: the one law that turns
// a 14-bit frequency or pitch value into hertz (and back), and the frame clock.
// The import, the note texts, the renderer and the MIDI file export all use
// these functions, so what the editor names, writes and plays is what the
// synthesizer plays.

namespace vocalith {

// f = 440 × 2^((2v − 26861) / 1024): 512 values per octave, 440 Hz at 13430.5.
// For operator frequencies (voiced and unvoiced) and for the pitch value, the
// pitch as heard when the key played equals Note Assign and Tune is centred.
double SynthValueToHz(double value);

// The exact inverse of SynthValueToHz, unrounded and unclamped; hz > 0.
double HzToSynthValue(double hz);

// HzToSynthValue rounded to the nearest value and kept within 0..maxValue.
// 0 Hz or less gives 0.
int HzToSynthValueClamped(double hz, int maxValue);

// A frame level is an attenuation: each step below 0 (loudest) is this many
// decibels quieter, 127 about 95.6 dB down.
inline constexpr double kLevelStepDb = 0.753;

// The synthesizer's frame period in milliseconds for a Speed Adjust value
// (0..127) and the performance's speed ratio in percent (10..500), from its
// measured weight table: 27.776 ms at 0, 7.904 ms at 64, 3.296 ms at 127.
double FramePeriodMs(int speedAdjust, double speedRatioPercent = 100.0);

}  // namespace vocalith
