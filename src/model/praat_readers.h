#pragma once

// Readers for the text files the analysis program leaves behind (Praat short
// text files: Formant, Pitch, Intensity, and a one-tier TextGrid of voiced and
// unvoiced stretches), and the hertz conversions they share with the importers.
//
// Every reader parses the whole file into scratch tables before it touches the
// record: a refused or damaged file throws vocalith::Error naming the file (and
// the line, where one is at fault) and leaves the record as it was.

#include "model/fseq.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vocalith {

// A decimal number with "." as the point whatever the locale; blanks around it
// are allowed, anything else is not. Infinities and NaNs are refused.
std::optional<long double> ParseDecimal(std::string_view text);

// Hertz to the synthesizer's frequency value (512 per octave, 220 Hz = 12967),
// kept to 16 bits as the synthesizer's value slots do; the frame stores clamp it.
// The text form throws Error for a text that is not a number or a frequency
// whose logarithm does not exist (zero and below).
std::uint16_t HzToFreqValue(std::string_view hz);
std::uint16_t HzToFreqValue(std::uint16_t hz);

// Hertz to the frame pitch value (100 Hz = 12295, 1000 Hz = 13955), 16 bits.
std::uint16_t HzToPitchValue(std::string_view hz);

// Formant frequencies of operators 1 to 8 (formants past the eighth are
// ignored, operators past a frame's last formant get 0), resampled over all
// frames, into the voiced and/or unvoiced frequencies.
void FSeqReadFormantFile(TFSeq& fseq, const std::filesystem::path& file, bool setVoiced, bool setUnvoiced);

// The frame pitch from a Pitch file: each frame's first candidate, which is the
// one the pitch analysis chose.
void FSeqReadPitchFile(TFSeq& fseq, const std::filesystem::path& file);

// One operator's levels (op 1..8) from an Intensity file: level = 127 - dB
// scaled by preAmpPercent, kept to 0..127.
void FSeqReadAmplitudeFile(TFSeq& fseq, const std::filesystem::path& file, int op, int preAmpPercent,
                           bool setVoiced, bool setUnvoiced);

// Damps operators 1 to 6 by a TextGrid of voiced ("V") and other intervals:
// inside a voiced stretch the unvoiced levels are scaled by unvoicedFactor
// percent, elsewhere the voiced levels by voicedFactor percent.
void FSeqReadVoicingFile(TFSeq& fseq, const std::filesystem::path& file, int voicedFactor, int unvoicedFactor);

}  // namespace vocalith
