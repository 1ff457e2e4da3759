#include "model/midi_export.h"

#include "model/rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vocalith {

namespace {

constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int kControlChange = 0xB0;
constexpr int kPitchBend = 0xE0;
constexpr int kExpressionController = 11;
constexpr int kPitchTrack = 0;

// The FSeq is sampled every fourth frame; 128 frames last two quarter notes.
constexpr int kFramesPerSample = 4;
constexpr int kQuarterNotesPer128Frames = 2;

// Track 0 has no note of its own; its closing note-off is a plain middle C.
constexpr int kClosingNote = 60;
constexpr int kClosingVelocity = 100;

int SampleTick(int ppqn, int sample)
{
    return static_cast<int>(RoundHalfEven(static_cast<long double>(ppqn) * kQuarterNotesPer128Frames *
                                          kFramesPerSample * sample / 128));
}

// 512 frequency units an octave, so 128 / 3 units a semitone; frequency 0 is note 2.
// Above frequency 5354 the note would not fit a data byte and stays at 127.
int NoteForFrequency(int freq)
{
    const long long note = RoundHalfEven(static_cast<long double>(freq) * 3 / 128) + 2;
    return static_cast<int>(std::clamp<long long>(note, 0, 127));
}

// Level bytes run opposite to loudness: 0 is loudest. The tiny offset keeps
// log10 finite at level 0.
int ExpressionForLevel(int level)
{
    const long double e = 128.0L - 127.0L * std::log10(static_cast<long double>(level) + 1e-11L) /
                                       std::log10(120.0L);
    return static_cast<int>(std::clamp<long long>(RoundHalfEven(e), 0, 127));
}

}  // namespace

void AddTrackEvent(MidiData& midi, int track, int tick, int status, int data1, int data2)
{
    midi.InsertEvent(track, static_cast<std::uint32_t>(tick), static_cast<std::uint8_t>(status),
                     static_cast<std::uint8_t>(data1), static_cast<std::uint8_t>(data2));
}

void ExportMidiFile(const TFSeq& fseq, const std::filesystem::path& file, MidiData& midi)
{
    midi.Reset(kMidiExportTracks, MidiData::kDefaultPPQN);
    const int ppqn = midi.PPQN();

    std::array<int, kOperators> notes{};
    for (int k = 0; k < kOperators; ++k) {
        notes[k] = NoteForFrequency(FSeqGetVFreq(fseq, 0, static_cast<std::uint8_t>(k)));
        AddTrackEvent(midi, 1 + k, 0, kNoteOn, notes[k], 127);
    }

    int lastPitch = -1;   // unset: no bend sent yet
    std::array<int, kOperators> lastExpression;
    lastExpression.fill(-1);

    const int samples = FSeqFrameCount(fseq) / kFramesPerSample;
    for (int s = 0; s < samples; ++s) {
        const auto frame = static_cast<std::uint16_t>(kFramesPerSample * s);
        const int tick = SampleTick(ppqn, s);

        const int bend = FSeqGetPitch(fseq, frame) >> 4;
        if (bend != lastPitch) {
            lastPitch = bend;
            AddTrackEvent(midi, kPitchTrack, tick, kPitchBend, bend & 0x7F, bend >> 7);
        }
        for (int k = 0; k < kOperators; ++k) {
            const int e = ExpressionForLevel(FSeqGetVLevel(fseq, frame, static_cast<std::uint8_t>(k)));
            if (e != lastExpression[k]) {
                lastExpression[k] = e;
                AddTrackEvent(midi, 1 + k, tick, kControlChange, kExpressionController, e);
            }
        }
    }

    // Each operator's note-off names the note it started, so no note is left hanging.
    const int endTick = SampleTick(ppqn, samples - 1);
    AddTrackEvent(midi, kPitchTrack, endTick, kNoteOff, kClosingNote, kClosingVelocity);
    for (int k = 0; k < kOperators; ++k)
        AddTrackEvent(midi, 1 + k, endTick, kNoteOff, notes[k], kClosingVelocity);

    midi.SaveToFile(file);
}

}  // namespace vocalith
