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
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace vocalith {

// A decimal number with "." as the point whatever the locale; blanks around it
// are allowed, anything else is not. Infinities and NaNs are refused.
std::optional<long double> ParseDecimal(std::string_view text);

// Hertz to the synthesizer's frequency or pitch value by the law it plays
// them with (SynthValueToHz), rounded, kept to 16 bits; the frame stores
// clamp it. 0 Hz gives 0xFFFF, above every store's limit, so it stores as the
// top value. The text form throws Error for a text that is not a number or a
// frequency below zero.
std::uint16_t HzToFreqValue(std::string_view hz);
std::uint16_t HzToFreqValue(std::uint16_t hz);
// The pitch follows the same law as the operator frequencies.
std::uint16_t HzToPitchValue(std::string_view hz);

// Pitch values for the frames an analysis left without one (nullopt): a
// straight line between the voiced neighbours on the synthesizer's scale,
// held from the first voiced frame back to the start and from the last one on
// to the end. nullopt when no frame is voiced.
std::optional<std::vector<std::uint16_t>> BridgeUnvoiced(const std::vector<std::optional<std::uint16_t>>& values);

// Formant frequencies of operators 1 to 8 (formants past the eighth are
// ignored, operators past a frame's last formant get 0), resampled over all
// frames, into the voiced and/or unvoiced frequencies.
void FSeqReadFormantFile(TFSeq& fseq, const std::filesystem::path& file, bool setVoiced, bool setUnvoiced);

// The frame pitch from a Pitch file: each frame's first candidate, which is the
// one the pitch analysis chose; unvoiced frames (0 Hz or no candidate) are
// bridged from their voiced neighbours. Throws Error when no frame is voiced.
void FSeqReadPitchFile(TFSeq& fseq, const std::filesystem::path& file);

// One operator's levels (op 1..8) from an Intensity file of decibels (re
// 20 uPa, 0 for silence): level = 127 - dB / 0.753, the synthesizer's step,
// after a gain of preAmpPercent on the amplitude (100 leaves it, 0 silences),
// kept to 0..127.
void FSeqReadAmplitudeFile(TFSeq& fseq, const std::filesystem::path& file, int op, int preAmpPercent,
                           bool setVoiced, bool setUnvoiced);

// Damps operators 1 to 6 by a TextGrid of voiced ("V") and other intervals:
// inside a voiced stretch the unvoiced levels are scaled by unvoicedFactor
// percent (only those of operators whose frequency there lies below
// unvoicedBelowHz, when given), elsewhere the voiced levels by voicedFactor
// percent.
void FSeqReadVoicingFile(TFSeq& fseq, const std::filesystem::path& file, int voicedFactor, int unvoicedFactor,
                         double unvoicedBelowHz = std::numeric_limits<double>::infinity());

// The time in seconds of the analysis frame each FSeq frame takes its values
// from, read from the grid of a Formant result file (its frame step and the
// time of its first frame) by the same mapping the readers above use.
std::vector<double> FSeqFrameSeconds(const TFSeq& fseq, const std::filesystem::path& formantFile);

}  // namespace vocalith
