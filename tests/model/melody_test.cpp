// Melodies from note text and from MIDI files, and the pitch curve they set.

#include "model/error.h"
#include "model/file_io.h"
#include "model/fseq.h"
#include "model/melody.h"
#include "model/synth_law.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vocalith {
namespace {

namespace fs = std::filesystem;

// (note, seconds) with -100 for a rest, to compare whole melodies at once.
using Flat = std::vector<std::pair<int, double>>;
constexpr int R = -100;

Flat Flatten(const Melody& m)
{
    Flat flat;
    for (const MelodyNote& n : m)
        flat.emplace_back(n.note.value_or(R), n.seconds);
    return flat;
}

void ExpectMelody(const Melody& got, const Flat& want)
{
    const Flat flat = Flatten(got);
    ASSERT_EQ(flat.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(flat[i].first, want[i].first) << "at " << i;
        EXPECT_NEAR(flat[i].second, want[i].second, 1e-9) << "at " << i;
    }
}

TEST(Melody, NoteText)
{
    // C4 is middle C (the program's note 48), A4 note 57 at 440 Hz.
    ExpectMelody(ParseMelody("C4:0.5 E4:0.5 G4:1"), {{48, 0.5}, {52, 0.5}, {55, 1}});
    ExpectMelody(ParseMelody("  a4:0.25\tC#4:1\nEb4:.5 r:2 R:1 B#3:1 Cb4:1 C-1:1 G9:3600 "),
                 {{57, 0.25}, {49, 1}, {51, 0.5}, {R, 2}, {R, 1}, {48, 1}, {47, 1}, {-12, 1}, {115, 3600}});
    struct Bad {
        const char* text;
        const char* says;
    } bad[] = {
        {"C4:1 H4:1", "\"H4:1\" does not name a note"},
        {"C4", "\"C4\" lacks its length"},
        {"C 4:1", "\"C\" lacks its length"},
        {"C#b4:1", "\"C#b4:1\" does not name a note"},
        {"C10:1", "\"C10:1\" does not name a note"},
        {"C4.5:1", "\"C4.5:1\" does not name a note"},
        {":1", "\":1\" does not name a note"},
        {"G#9:1", "\"G#9:1\" lies outside the notes C-1 to G9"},
        {"Cb-1:1", "\"Cb-1:1\" lies outside"},
        {"C4:", "\"C4:\" does not give its length"},
        {"C4:0", "\"C4:0\" does not give its length"},
        {"C4:-1", "\"C4:-1\" does not give its length"},
        {"C4:1,", "\"C4:1,\" does not give its length"},
        {"C4:nan", "\"C4:nan\" does not give its length"},
        {"C4:3601", "\"C4:3601\" does not give its length"},
        {"", "the melody has no notes"},
        {"R:1 r:2", "the melody has no notes"},
    };
    for (const Bad& b : bad) {
        try {
            ParseMelody(b.text);
            ADD_FAILURE() << b.text << ": no error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
    }
}

// Each frame plays the note at its middle; a rest holds the note before it,
// the first note before any.
TEST(Melody, PitchCurveFollowsTheNotes)
{
    TFSeq f = test::TemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 0);
    const TFSeq before = f;
    FSeqSetMelodyPitch(f, ParseMelody("R:1 C4:1 R:0.5 Eb4:0.5 A4:1"));
    ASSERT_EQ(FSeqFrameCount(f), 128);
    for (int i = 0; i < 128; ++i) {
        const double hz = i < 80 ? 261.6256 : i < 96 ? 311.127 : 440;
        EXPECT_NEAR(1200 * std::log2(SynthValueToHz(FSeqGetPitch(f, i)) / hz), 0, 1.2) << "frame " << i;
    }
    for (int i = 0; i < 128; ++i)   // nothing else moved
        FSeqSetPitch(f, i, FSeqGetPitch(before, i));
    EXPECT_EQ(f, before);
}

// A Standard MIDI File built by hand, chunk by chunk.
Bytes Chunk(const char* kind, const Bytes& body)
{
    const auto n = static_cast<std::uint32_t>(body.size());
    Bytes out{std::uint8_t(kind[0]), std::uint8_t(kind[1]), std::uint8_t(kind[2]), std::uint8_t(kind[3]),
              std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)};
    for (std::uint8_t byte : body)
        out.push_back(byte);
    return out;
}

Bytes Smf(int format, std::uint16_t division, const std::vector<Bytes>& tracks, int count = -1)
{
    if (count < 0)
        count = static_cast<int>(tracks.size());
    Bytes out = Chunk("MThd", {0, std::uint8_t(format), 0, std::uint8_t(count), std::uint8_t(division >> 8),
                               std::uint8_t(division)});
    for (const Bytes& t : tracks) {
        const Bytes c = Chunk("MTrk", t);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Tempo map, running status, a note-on of velocity 0 as note-off, overlaps
// (the latest started sounds, and the one still held comes back), a rest, a
// note that rings to the end of the track, silence before the first note
// left out; then a time-code division.
TEST(Melody, MidiFileNotes)
{
    test::TempDir dir;
    const fs::path file = dir / "m.mid";
    // 480 ticks a quarter; 0.5 s a quarter, then 0.25 s from tick 960.
    const Bytes tempo = Join({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, {0x87, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90},
                              kEnd});
    const Bytes controls = Join({{0x00, 0xC0, 0x05}, kEnd});
    const Bytes notes = Join({
        {0x83, 0x60, 0x90, 60, 100},   // 480: C on
        {0x83, 0x60, 60, 0},           // 960: C off (running status)
        {0x00, 64, 100},               // 960: E on
        {0x81, 0x70, 0x91, 67, 90},    // 1200: G on, another channel
        {0x81, 0x70, 0x81, 67, 0},     // 1440: G off, E sounds again
        {0x83, 0x60, 0x80, 64, 0},     // 1920: E off
        {0x83, 0x60, 0x90, 69, 100},   // 2400: A on, never off
        {0x83, 0x60, 0xFF, 0x2F, 0x00} // 2880: end of track
    });
    WriteFileAtomic(file, Smf(1, 480, {tempo, controls, notes}));
    ExpectMelody(ReadMelodyFile(file), {{48, 0.5}, {52, 0.125}, {55, 0.125}, {52, 0.25}, {R, 0.25}, {57, 0.25}});

    // 25 frames a second of 40 ticks: 1000 ticks a second; no tempo applies.
    const Bytes smpte = Smf(0, 0xE728, {Join({{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, {0x00, 0x90, 72, 1},
                                               {0x83, 0x74, 0x90, 72, 0}, kEnd})});
    WriteFileAtomic(file, smpte);
    ExpectMelody(ReadMelodyFile(file), {{60, 0.5}});
}

// Every damaged or foreign file is one line naming the file and the fault.
TEST(Melody, DamagedMidiFilesAreRefused)
{
    test::TempDir dir;
    const fs::path file = dir / "bad.mid";
    const Bytes note = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};
    const Bytes good = Join({note, kEnd});
    Bytes longHeader = Smf(0, 96, {good});
    longHeader[7] = 200;
    Bytes cut = Smf(0, 96, {good});
    cut.resize(cut.size() - 3);
    struct Case {
        Bytes bytes;
        const char* says;
    } cases[] = {
        {{}, "not a Standard MIDI File"},
        {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E', 0, 0}, "not a Standard MIDI File"},
        {Chunk("MThd", {0, 0, 0, 1, 0}), "not a Standard MIDI File"},
        {Join({Chunk("MThd", {0, 0, 0, 1, 0}), Chunk("MTrk", good)}), "the file header is damaged"},
        {longHeader, "the file header is damaged"},
        {Smf(2, 96, {good}), "format 2"},
        {Smf(3, 96, {good}), "unknown MIDI file format 3"},
        {Smf(0, 96, {good, good}), "format 0 with 2 tracks"},
        {Smf(1, 96, {}), "format 1 with 0 tracks"},
        {Smf(0, 0, {good}), "0 ticks per quarter note"},
        {Smf(0, 0xE500, {good}), "unknown time-code division"},
        {Smf(0, 0xE700, {good}), "unknown time-code division"},
        {Smf(1, 96, {good}, 2), "announces 2 tracks but holds 1"},
        {cut, "track 1 is cut short"},
        {Smf(0, 96, {{0x00, 0x90, 60}}), "track 1 is cut short"},
        {Smf(0, 96, {{0x00, 0xFF, 0x01, 0x05, 'a'}}), "track 1 is cut short"},
        {Smf(0, 96, {{0x80, 0x80}}), "track 1 is cut short"},
        {Smf(0, 96, {Join({{0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 1}, kEnd})}), "longer than four bytes"},
        {Smf(0, 96, {Join({{0x00, 60, 100}, kEnd})}), "a data byte without a status"},
        {Smf(0, 96, {Join({{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}, good})}), "a tempo of 2 bytes"},
        {Smf(0, 96, {Join({{0x00, 0xFF, 0x51, 0x03, 0, 0, 0}, good})}), "a tempo of 0"},
        {Smf(0, 96, {Join({{0x00, 0xF4}, good})}), "the status byte 0xF4"},
        {Smf(0, 96, {Join({{0x00, 0x90, 60, 0x90}, kEnd})}), "a data byte above 127"},
        {Smf(0, 96, {Join({{0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0x60, 0x00}, kEnd})}), "a data byte without a status"},
        {Smf(1, 96, {Join({{0x00, 0xC0, 0x05}, kEnd}), Join({{0x00, 0x80, 60, 0}, kEnd})}), "no track holds notes"},
        {Smf(0, 96, {Join({{0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0}, kEnd})}), "no track holds notes that last"},
        {Join({Chunk("MThd", {0, 0, 0, 1, 0, 96}), Bytes{'M', 'T', 'r', 'k', 0, 0}}), "announces 1 track but holds 0"},
        {Join({Chunk("MThd", {0, 0, 0, 1, 0, 96}), Chunk("XFih", {1, 2}), Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 9, 0}}),
         "track 1 is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        WriteFileAtomic(file, c.bytes);
        try {
            ReadMelodyFile(file);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind(QuotedName(file) + ": ", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
            EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
        }
    }
    // A chunk of another kind between the tracks is passed over.
    WriteFileAtomic(file, Join({Chunk("MThd", {0, 0, 0, 1, 0, 96}), Chunk("XFih", {1, 2}), Chunk("MTrk", good)}));
    ExpectMelody(ReadMelodyFile(file), {{48, 0.5}});
}

}  // namespace
}  // namespace vocalith
