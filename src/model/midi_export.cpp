#include "model/midi_export.h"

#include "model/note_text.h"
#include "model/rounding.h"
#include "model/synth_law.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace vocalith {

namespace {

constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int kControlChange = 0xB0;
constexpr int kPitchBend = 0xE0;
constexpr int kExpressionController = 11;
constexpr int kPitchTrack = 0;

// The pitch plays on channel 1, operator k on channel 2 + k, so the bends of
// the pitch never move a formant (and channel 10, the drums of General MIDI,
// stays unused).
constexpr int kPitchChannel = 0;
int OperatorChannel(int op) { return 1 + op; }

// The bend wheel spans 24 semitones either way, set on the pitch channel by
// registered parameter 0 (pitch-bend sensitivity) before anything plays.
constexpr int kBendRangeSemitones = 24;
constexpr int kBendCentre = 8192;
constexpr int kBendMax = 16383;
constexpr int kRpnMsb = 101, kRpnLsb = 100, kDataEntryMsb = 6, kDataEntryLsb = 38;
constexpr int kRpnNull = 127;

// The FSeq is sampled every fourth frame; 128 frames last two quarter notes.
constexpr int kFramesPerSample = 4;
constexpr int kQuarterNotesPer128Frames = 2;

constexpr int kNoteVelocity = 127;
constexpr int kClosingVelocity = 100;

int SampleTick(int ppqn, int sample)
{
    return static_cast<int>(RoundHalfEven(static_cast<long double>(ppqn) * kQuarterNotesPer128Frames *
                                          kFramesPerSample * sample / 128));
}

// The MIDI note nearest to the pitch a frequency value plays, within 0..127.
int MidiNoteForValue(int value)
{
    return static_cast<int>(std::clamp<long long>(FreqToNote(value) + kMidiNoteOffset, 0, 127));
}

// The bend that moves `note` to the pitch the value plays: the synthesizer's
// scale has 128/3 values a semitone, so 8 bend units a value at 24 semitones.
int BendForValue(int value, int note)
{
    const long double noteValue = HzToSynthValue(NoteToHz(note - kMidiNoteOffset));
    const long double perValue = static_cast<long double>(kBendCentre) / (kBendRangeSemitones * 128.0L / 3);
    const long long bend = RoundHalfEven(kBendCentre + (value - noteValue) * perValue);
    return static_cast<int>(std::clamp<long long>(bend, 0, kBendMax));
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

    const int pitchControl = kControlChange | kPitchChannel;
    for (const auto& [controller, value] : {std::pair{kRpnMsb, 0}, {kRpnLsb, 0}, {kDataEntryMsb, kBendRangeSemitones},
                                            {kDataEntryLsb, 0}, {kRpnMsb, kRpnNull}, {kRpnLsb, kRpnNull}})
        AddTrackEvent(midi, kPitchTrack, 0, pitchControl, controller, value);

    const int pitchNote = MidiNoteForValue(FSeqGetPitch(fseq, 0));
    std::array<int, kOperators> notes{};
    for (int k = 0; k < kOperators; ++k) {
        notes[k] = MidiNoteForValue(FSeqGetVFreq(fseq, 0, static_cast<std::uint8_t>(k)));
        AddTrackEvent(midi, 1 + k, 0, kNoteOn | OperatorChannel(k), notes[k], kNoteVelocity);
    }

    int lastBend = -1;   // unset: no bend sent yet
    std::array<int, kOperators> lastExpression;
    lastExpression.fill(-1);

    const int samples = FSeqFrameCount(fseq) / kFramesPerSample;
    for (int s = 0; s < samples; ++s) {
        const auto frame = static_cast<std::uint16_t>(kFramesPerSample * s);
        const int tick = SampleTick(ppqn, s);

        const int bend = BendForValue(FSeqGetPitch(fseq, frame), pitchNote);
        if (bend != lastBend) {
            lastBend = bend;
            AddTrackEvent(midi, kPitchTrack, tick, kPitchBend | kPitchChannel, bend & 0x7F, bend >> 7);
        }
        for (int k = 0; k < kOperators; ++k) {
            const int e = ExpressionForLevel(FSeqGetVLevel(fseq, frame, static_cast<std::uint8_t>(k)));
            if (e != lastExpression[k]) {
                lastExpression[k] = e;
                AddTrackEvent(midi, 1 + k, tick, kControlChange | OperatorChannel(k), kExpressionController, e);
            }
        }
    }
    // The pitch note starts after its first bend, so it never sounds unbent.
    AddTrackEvent(midi, kPitchTrack, 0, kNoteOn | kPitchChannel, pitchNote, kNoteVelocity);

    // Each note-off names the note it started, so no note is left hanging.
    const int endTick = SampleTick(ppqn, samples - 1);
    AddTrackEvent(midi, kPitchTrack, endTick, kNoteOff | kPitchChannel, pitchNote, kClosingVelocity);
    for (int k = 0; k < kOperators; ++k)
        AddTrackEvent(midi, 1 + k, endTick, kNoteOff | OperatorChannel(k), notes[k], kClosingVelocity);

    midi.SaveToFile(file);
}

}  // namespace vocalith
