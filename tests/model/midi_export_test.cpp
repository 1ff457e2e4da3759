#include "model/error.h"
#include "model/midi_export.h"
#include "model/smf_writer.h"
#include "model/synth_law.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace vocalith;
using Event = MidiData::Event;

namespace {

TFSeq WithFormat(int format)
{
    TFSeq f = test::TemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, format);
    return f;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Events of one kind (status high nibble) on a track.
std::vector<Event> OfKind(const MidiData& midi, int track, int kind)
{
    std::vector<Event> out;
    for (const Event& e : midi.TrackEvents(track))
        if ((e.bytes[0] & 0xF0) == kind)
            out.push_back(e);
    return out;
}

// Runs a program with the given arguments (no shell quoting needed for our
// temporary paths) and returns its standard output.
std::string Capture(const std::string& command, bool& ok)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    ok = p != nullptr;
    if (!p)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ok = ::pclose(p) == 0;
    return out;
}

bool HaveProgram(const std::string& name)
{
    bool ok = false;
    Capture("command -v " + name + " >/dev/null 2>&1", ok);
    return ok;
}

}  // namespace

// ---- writer ----------------------------------------------------------------

TEST(SmfWriter, SerializesHeaderTracksAndEqualTickOrder)
{
    MidiData midi;
    midi.Reset(3, 96);
    midi.InsertEvent(0, 200, 0x90, 60, 100);
    midi.InsertEvent(0, 0, 0xB0, 7, 90);
    midi.InsertEvent(0, 200, 0x80, 60, 0);   // same tick: stays after the note-on
    midi.InsertEvent(2, 5, 0xE1, 0, 64);

    const Bytes expected = Concat({
        {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0, 96},
        {'M', 'T', 'r', 'k', 0, 0, 0, 17},
        {0x00, 0xB0, 7, 90},
        {0x81, 0x48, 0x90, 60, 100},   // delta 200
        {0x00, 0x80, 60, 0},
        {0x00, 0xFF, 0x2F, 0x00},
        {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00},
        {'M', 'T', 'r', 'k', 0, 0, 0, 8, 0x05, 0xE1, 0, 64, 0x00, 0xFF, 0x2F, 0x00},
    });
    EXPECT_EQ(midi.Serialize(), expected);

    // A fresh start forgets everything.
    midi.Reset(1, 180);
    EXPECT_EQ(midi.Serialize(),
              Concat({{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 180},
                      {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00}}));
}

TEST(SmfWriter, DeltaTimesUseVariableLengthNumbers)
{
    const struct {
        std::uint32_t tick;
        Bytes delta;
    } cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {MidiData::kMaxTick, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        MidiData midi;
        midi.Reset(1);
        midi.InsertEvent(0, c.tick, 0x90, 1, 2);
        const Bytes file = midi.Serialize();
        const Bytes body(file.begin() + 22, file.end());
        EXPECT_EQ(body, Concat({c.delta, {0x90, 1, 2, 0x00, 0xFF, 0x2F, 0x00}})) << "tick " << c.tick;
        EXPECT_EQ(file[21], body.size()) << "tick " << c.tick;
    }
}

TEST(SmfWriter, RefusesEventsThatWouldBreakTheFile)
{
    MidiData midi;
    midi.Reset(2);
    EXPECT_THROW(midi.InsertEvent(2, 0, 0x90, 1, 1), std::out_of_range);
    EXPECT_THROW(midi.InsertEvent(-1, 0, 0x90, 1, 1), std::out_of_range);
    EXPECT_THROW(midi.InsertEvent(0, MidiData::kMaxTick + 1, 0x90, 1, 1), std::invalid_argument);
    EXPECT_THROW(midi.InsertEvent(0, 0, 0x40, 1, 1), std::invalid_argument);
    EXPECT_THROW(midi.InsertEvent(0, 0, 0x90, 128, 1), std::invalid_argument);
    EXPECT_THROW(midi.InsertEvent(0, 0, 0x90, 1, 200), std::invalid_argument);
    EXPECT_THROW(midi.Reset(1, 0), std::invalid_argument);
    EXPECT_THROW(midi.Reset(1, 0x8000), std::invalid_argument);
    EXPECT_TRUE(midi.TrackEvents(0).empty());
}

// ---- export ----------------------------------------------------------------

TEST(MidiExport, SamplesEveryFourthFrameAtRoundedTicks)
{
    const struct {
        int format, samples, lastTick;
    } cases[] = {{0, 32, 349}, {1, 64, 709}, {2, 96, 1069}, {3, 128, 1429}};
    test::TempDir dir;
    MidiData midi;
    for (const auto& c : cases) {
        TFSeq f = WithFormat(c.format);
        // A new pitch on every sampled frame; the frames between are never read.
        // 13430 is half a value (8 bend units) below the A4 of the pitch note.
        for (int frame = 0; frame < FSeqFrameCount(f); ++frame)
            FSeqSetPitch(f, frame, frame % 4 == 0 ? 13430 + frame / 4 : 16383);
        ExportMidiFile(f, dir / "out.mid", midi);

        ASSERT_EQ(midi.TrackCount(), 9);
        EXPECT_EQ(midi.PPQN(), 180);
        const auto bends = OfKind(midi, 0, 0xE0);
        ASSERT_EQ(static_cast<int>(bends.size()), c.samples) << "format " << c.format;
        for (int s = 0; s < c.samples; ++s) {
            const int g = 8188 + 8 * s;
            EXPECT_EQ(bends[s].bytes, (std::array<std::uint8_t, 3>{0xE0, std::uint8_t(g & 0x7F), std::uint8_t(g >> 7)}));
        }
        EXPECT_EQ(bends.back().tick, static_cast<std::uint32_t>(c.lastTick));
        for (int track = 0; track < 9; ++track) {
            const Event& last = midi.TrackEvents(track).back();
            EXPECT_EQ(last.tick, static_cast<std::uint32_t>(c.lastTick)) << "track " << track;
            EXPECT_EQ(last.bytes[0] & 0xF0, 0x80);
            EXPECT_EQ(last.bytes[2], 100);
        }
    }
    // 11.25 per sample, halves to even: 22.5 -> 22.
    TFSeq f = WithFormat(0);
    for (int frame = 0; frame < 128; ++frame)
        FSeqSetPitch(f, frame, 13000 + frame);
    ExportMidiFile(f, dir / "out.mid", midi);
    const auto bends = OfKind(midi, 0, 0xE0);
    const std::uint32_t firstTicks[] = {0, 11, 22, 34, 45, 56, 68, 79, 90};
    for (std::size_t i = 0; i < std::size(firstTicks); ++i)
        EXPECT_EQ(bends[i].tick, firstTicks[i]);
}

TEST(MidiExport, PitchIsANoteBentUnderA24SemitoneRange)
{
    TFSeq f = WithFormat(0);
    const int pitches[] = {13430, 13430 + 512, 13430 - 512, 13430 + 1100, 13430 - 1100, 13431};
    for (int frame = 0; frame < 128; ++frame)
        FSeqSetPitch(f, frame, pitches[std::min(frame / 4, 5)]);
    test::TempDir dir;
    MidiData midi;
    ExportMidiFile(f, dir / "out.mid", midi);

    // Tick 0: the bend range by registered parameter 0 (24 semitones), the
    // parameter closed again, the first bend and then the note, A4 (MIDI 69).
    const auto& track = midi.TrackEvents(0);
    const std::vector<Event> head{{0, {0xB0, 101, 0}},  {0, {0xB0, 100, 0}},   {0, {0xB0, 6, 24}},
                                  {0, {0xB0, 38, 0}},   {0, {0xB0, 101, 127}}, {0, {0xB0, 100, 127}},
                                  {0, {0xE0, 124, 63}}, {0, {0x90, 69, 127}},  {11, {0xE0, 124, 95}},
                                  {22, {0xE0, 124, 31}},
                                  {34, {0xE0, 127, 127}}, {45, {0xE0, 0, 0}},  {56, {0xE0, 4, 64}}};
    ASSERT_GE(track.size(), head.size() + 1);
    EXPECT_EQ(std::vector<Event>(track.begin(), track.begin() + static_cast<long>(head.size())), head);
    EXPECT_EQ(track.back(), (Event{349, {0x80, 69, 100}}));
    // Nothing else is on the pitch track, and no operator is bent.
    EXPECT_EQ(track.size(), 6u + 6u + 2u);
    for (int t = 1; t < 9; ++t)
        EXPECT_TRUE(OfKind(midi, t, 0xE0).empty());
}

TEST(MidiExport, EachOperatorHasItsChannelAndSendsExpressionOnChange)
{
    TFSeq f = WithFormat(0);   // all levels 127
    for (int frame = 0; frame < 128; ++frame) {
        FSeqSetVLevel(f, frame, 0, 0);
        FSeqSetVLevel(f, frame, 1, frame < 64 ? 10 : 50);
        FSeqSetPitch(f, frame, 12412);
    }
    test::TempDir dir;
    MidiData midi;
    ExportMidiFile(f, dir / "out.mid", midi);

    EXPECT_EQ(OfKind(midi, 0, 0xE0).size(), 1u);   // a constant pitch: one bend
    EXPECT_EQ(OfKind(midi, 1, 0xB0), (std::vector<Event>{{0, {0xB1, 11, 127}}}));
    EXPECT_EQ(OfKind(midi, 2, 0xB0), (std::vector<Event>{{0, {0xB2, 11, 67}}, {180, {0xB2, 11, 24}}}));
    for (int track = 3; track < 9; ++track) {
        const auto channel = static_cast<std::uint8_t>(track);
        EXPECT_EQ(OfKind(midi, track, 0xB0), (std::vector<Event>{{0, {std::uint8_t(0xB0 | channel), 11, 0}}}));
        for (const Event& e : midi.TrackEvents(track))
            EXPECT_EQ(e.bytes[0] & 0x0F, channel) << "track " << track;
    }
}

TEST(MidiExport, ExpressionFollowsLevel)
{
    const struct {
        int level, expression;
    } cases[] = {{0, 127},  {1, 127},  {2, 110}, {10, 67}, {50, 24}, {100, 6},
                 {110, 3},  {120, 1},  {121, 1}, {122, 1}, {123, 0}, {127, 0}};
    test::TempDir dir;
    MidiData midi;
    for (const auto& c : cases) {
        TFSeq f = WithFormat(0);
        FSeqSetVLevel(f, 0, 3, c.level);
        ExportMidiFile(f, dir / "out.mid", midi);
        EXPECT_EQ(OfKind(midi, 4, 0xB0).front().bytes[2], c.expression) << "level " << c.level;
    }
}

TEST(MidiExport, NoteIsTheNearestToFrameZerosFrequency)
{
    // MIDI notes count A4 = 440 Hz as 69; the synthesizer plays 440 Hz at 13430.5.
    const struct {
        int freq, note;
    } cases[] = {
        {13430, 69}, {13431, 69}, {12918, 57}, {13558, 72}, {13409, 68}, {0, 0}, {10000, 0}, {16128, 127},
    };
    TFSeq f = WithFormat(0);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        FSeqSetVFreq(f, 0, static_cast<int>(k), cases[k].freq);
        FSeqSetVFreq(f, 4, static_cast<int>(k), 3000);   // later frames play no part
    }
    test::TempDir dir;
    MidiData midi;
    ExportMidiFile(f, dir / "out.mid", midi);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& events = midi.TrackEvents(1 + static_cast<int>(k));
        const auto n = static_cast<std::uint8_t>(cases[k].note);
        const auto channel = static_cast<std::uint8_t>(1 + k);
        EXPECT_EQ(events.front(), (Event{0, {std::uint8_t(0x90 | channel), n, 127}})) << "frequency " << cases[k].freq;
        // The closing note-off releases the same note.
        EXPECT_EQ(events.back(), (Event{349, {std::uint8_t(0x80 | channel), n, 100}})) << "frequency " << cases[k].freq;
    }
}

TEST(MidiExport, EachExportStartsAfresh)
{
    TFSeq a = WithFormat(3);
    for (int frame = 0; frame < 512; ++frame) {
        FSeqSetPitch(a, frame, (frame * 37) % 16384);
        for (int k = 0; k < 8; ++k)
            FSeqSetVLevel(a, frame, k, (frame * (k + 3)) % 128);
    }
    TFSeq b = WithFormat(1);
    FSeqSetVFreq(b, 0, 2, 4000);

    test::TempDir dir;
    MidiData midi;
    ExportMidiFile(a, dir / "a1.mid", midi);
    ExportMidiFile(a, dir / "a2.mid", midi);
    ExportMidiFile(b, dir / "b.mid", midi);
    ExportMidiFile(a, dir / "a3.mid", midi);
    const std::string a1 = test::ReadText(dir / "a1.mid");
    EXPECT_EQ(test::ReadText(dir / "a2.mid"), a1);
    EXPECT_EQ(test::ReadText(dir / "a3.mid"), a1);
    EXPECT_NE(test::ReadText(dir / "b.mid"), a1);

    // Exporting over an existing file replaces it.
    ExportMidiFile(b, dir / "a1.mid", midi);
    EXPECT_EQ(test::ReadText(dir / "a1.mid"), test::ReadText(dir / "b.mid"));
}

TEST(MidiExport, UnwritableTargetReportsAndWritesNothing)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir / "taken.mid");
    const std::filesystem::path targets[] = {dir / "missing" / "out.mid", dir / "taken.mid"};
    MidiData midi;
    for (const auto& target : targets) {
        try {
            ExportMidiFile(WithFormat(0), target, midi);
            ADD_FAILURE() << "no error for " << target;
        } catch (const Error& e) {
            const std::string prefix = "Cannot create file " + QuotedName(target);
            EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.mid"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "taken.mid"));
    // No temporary file is left beside the target.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// ---- independent readers -----------------------------------------------------

TEST(MidiExport, MidicsvReadsTheExpectedEvents)
{
    if (!HaveProgram("midicsv"))
        GTEST_SKIP() << "midicsv is not installed";

    TFSeq f = WithFormat(0);
    const int freqs[8] = {13430, 12918, 13558, 16128, 0, 14454, 13942, 12406};
    for (int k = 0; k < 8; ++k)
        FSeqSetVFreq(f, 0, k, freqs[k]);
    for (int frame = 0; frame < 128; ++frame) {
        FSeqSetPitch(f, frame, frame < 8 ? 12406 : 12918);   // A2 (110 Hz), then an octave up
        FSeqSetVLevel(f, frame, 0, 0);
        FSeqSetVLevel(f, frame, 1, frame < 64 ? 10 : 50);
    }
    FSeqSetPitch(f, 5, 0);          // not a sampled frame
    FSeqSetVLevel(f, 124, 2, 100);  // the last sample

    test::TempDir dir;
    MidiData midi;
    ExportMidiFile(f, dir / "out.mid", midi);
    bool ok = false;
    const std::string csv = Capture("midicsv " + (dir / "out.mid").string(), ok);
    ASSERT_TRUE(ok) << csv;

    // Channels as midicsv numbers them, from 0: the pitch on 0, operator k on k + 1.
    std::ostringstream want;
    want << "0, 0, Header, 1, 9, 180\n"
         << "1, 0, Start_track\n"
         << "1, 0, Control_c, 0, 101, 0\n"
         << "1, 0, Control_c, 0, 100, 0\n"
         << "1, 0, Control_c, 0, 6, 24\n"
         << "1, 0, Control_c, 0, 38, 0\n"
         << "1, 0, Control_c, 0, 101, 127\n"
         << "1, 0, Control_c, 0, 100, 127\n"
         << "1, 0, Pitch_bend_c, 0, 8188\n"   // 12406 is half a value below A2, note 45
         << "1, 0, Note_on_c, 0, 45, 127\n"
         << "1, 22, Pitch_bend_c, 0, 12284\n"  // an octave up: half the range
         << "1, 349, Note_off_c, 0, 45, 100\n"
         << "1, 349, End_track\n";
    const int notes[8] = {69, 57, 72, 127, 0, 93, 81, 45};
    for (int k = 0; k < 8; ++k) {
        const int t = k + 2;
        const int c = k + 1;
        want << t << ", 0, Start_track\n" << t << ", 0, Note_on_c, " << c << ", " << notes[k] << ", 127\n";
        if (k == 0)
            want << t << ", 0, Control_c, " << c << ", 11, 127\n";
        else if (k == 1)
            want << t << ", 0, Control_c, " << c << ", 11, 67\n" << t << ", 180, Control_c, " << c << ", 11, 24\n";
        else if (k == 2)
            want << t << ", 0, Control_c, " << c << ", 11, 0\n" << t << ", 349, Control_c, " << c << ", 11, 6\n";
        else
            want << t << ", 0, Control_c, " << c << ", 11, 0\n";
        want << t << ", 349, Note_off_c, " << c << ", " << notes[k] << ", 100\n" << t << ", 349, End_track\n";
    }
    want << "0, 0, End_of_file\n";
    EXPECT_EQ(csv, want.str());
}

TEST(MidiExport, MidoReadsTheSameEventsAsCollected)
{
    const std::string python = "/usr/bin/python3";
    bool ok = false;
    Capture(python + " -c 'import mido' 2>/dev/null", ok);
    if (!ok)
        GTEST_SKIP() << "python3-mido is not installed";

    // A busy 512-frame FSeq: many bends and expression changes on every track.
    TFSeq f = WithFormat(3);
    for (int frame = 0; frame < 512; ++frame) {
        FSeqSetPitch(f, frame, 12400 + (frame * 977) % 1000);   // within the bend range
        for (int k = 0; k < 8; ++k)
            FSeqSetVLevel(f, frame, k, (frame * (k + 5) / 3) % 128);
    }
    for (int k = 0; k < 8; ++k)
        FSeqSetVFreq(f, 0, k, 600 * k);

    test::TempDir dir;
    MidiData midi;
    ExportMidiFile(f, dir / "out.mid", midi);

    const std::string script =
        "import sys, mido\n"
        "m = mido.MidiFile(sys.argv[1])\n"
        "print(m.type, len(m.tracks), m.ticks_per_beat)\n"
        "for i, tr in enumerate(m.tracks):\n"
        "    t = 0\n"
        "    for msg in tr:\n"
        "        t += msg.time\n"
        "        if msg.is_meta:\n"
        "            print(i, t, msg.type)\n"
        "        else:\n"
        "            print(i, t, *msg.bytes())\n";
    test::WriteText(dir / "read.py", script);
    const std::string out = Capture(python + " " + (dir / "read.py").string() + " " + (dir / "out.mid").string(), ok);
    ASSERT_TRUE(ok) << out;

    std::ostringstream want;
    want << "1 9 180\n";
    for (int track = 0; track < 9; ++track) {
        for (const Event& e : midi.TrackEvents(track))
            want << track << ' ' << e.tick << ' ' << int(e.bytes[0]) << ' ' << int(e.bytes[1]) << ' '
                 << int(e.bytes[2]) << '\n';
        want << track << ' ' << midi.TrackEvents(track).back().tick << " end_of_track\n";
    }
    EXPECT_EQ(out, want.str());
    // Sanity: the busy FSeq really made many events of each kind.
    EXPECT_GT(OfKind(midi, 0, 0xE0).size(), 100u);
    EXPECT_GT(OfKind(midi, 8, 0xB0).size(), 50u);
}

TEST(MidiExport, MidoHearsThePitchTheSynthesizerPlays)
{
    const std::string python = "/usr/bin/python3";
    bool ok = false;
    Capture(python + " -c 'import mido' 2>/dev/null", ok);
    if (!ok)
        GTEST_SKIP() << "python3-mido is not installed";

    // A glide over an octave and a half around 196 Hz, within the bend range.
    TFSeq f = WithFormat(1);
    for (int frame = 0; frame < 256; ++frame)
        FSeqSetPitch(f, frame, 12600 + (frame * 37) % 760 - 200);
    test::TempDir dir;
    MidiData midi;
    ExportMidiFile(f, dir / "out.mid", midi);

    // The reader's own sum: the note, the bend range from the registered
    // parameter, and each bend give the hertz a sequencer plays.
    const std::string script =
        "import sys, mido\n"
        "m = mido.MidiFile(sys.argv[1])\n"
        "t = 0; rpn = {}; note = None; bends = []\n"
        "for msg in m.tracks[0]:\n"
        "    t += msg.time\n"
        "    if msg.type == 'control_change':\n"
        "        rpn[msg.control] = msg.value\n"
        "        if msg.control == 6 and rpn.get(101) == 0 and rpn.get(100) == 0: semis = msg.value\n"
        "    elif msg.type == 'pitchwheel': bends.append((t, msg.pitch))\n"
        "    elif msg.type == 'note_on': note = msg.note\n"
        "for t, b in bends:\n"
        "    print(t, 440 * 2 ** ((note - 69 + b / 8192 * semis) / 12))\n";
    test::WriteText(dir / "hear.py", script);
    const std::string out = Capture(python + " " + (dir / "hear.py").string() + " " + (dir / "out.mid").string(), ok);
    ASSERT_TRUE(ok) << out;

    std::istringstream lines(out);
    int tick = 0;
    double hz = 0;
    int heard = 0;
    int sample = 0;
    while (lines >> tick >> hz) {
        while (static_cast<int>(std::nearbyint(11.25 * sample)) != tick && sample < 64)
            ++sample;
        ASSERT_LT(sample, 64) << "tick " << tick;
        const double want = SynthValueToHz(FSeqGetPitch(f, static_cast<std::uint16_t>(4 * sample)));
        EXPECT_NEAR(1200 * std::log2(hz / want), 0, 0.5) << "tick " << tick;
        ++heard;
    }
    EXPECT_GT(heard, 30);
}

