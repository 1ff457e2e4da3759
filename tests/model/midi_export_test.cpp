#include "model/error.h"
#include "model/midi_export.h"
#include "model/smf_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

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
        for (int frame = 0; frame < FSeqFrameCount(f); ++frame)
            FSeqSetPitch(f, frame, frame % 4 == 0 ? frame * 16 : 16383);
        ExportMidiFile(f, dir / "out.mid", midi);

        ASSERT_EQ(midi.TrackCount(), 9);
        EXPECT_EQ(midi.PPQN(), 180);
        const auto bends = OfKind(midi, 0, 0xE0);
        ASSERT_EQ(static_cast<int>(bends.size()), c.samples) << "format " << c.format;
        for (int s = 0; s < c.samples; ++s) {
            const int g = (4 * s * 16) >> 4;
            EXPECT_EQ(bends[s].bytes, (std::array<std::uint8_t, 3>{0xE0, std::uint8_t(g & 0x7F), std::uint8_t(g >> 7)}));
        }
        EXPECT_EQ(bends.back().tick, static_cast<std::uint32_t>(c.lastTick));
        for (int track = 0; track < 9; ++track) {
            const Event& last = midi.TrackEvents(track).back();
            EXPECT_EQ(last.tick, static_cast<std::uint32_t>(c.lastTick)) << "track " << track;
            EXPECT_EQ(last.bytes[0], 0x80);
            EXPECT_EQ(last.bytes[2], 100);
        }
    }
    // 11.25 per sample, halves to even: 22.5 -> 22.
    TFSeq f = WithFormat(0);
    for (int frame = 0; frame < 128; ++frame)
        FSeqSetPitch(f, frame, frame * 16);
    ExportMidiFile(f, dir / "out.mid", midi);
    const auto bends = OfKind(midi, 0, 0xE0);
    const std::uint32_t firstTicks[] = {0, 11, 22, 34, 45, 56, 68, 79, 90};
    for (std::size_t i = 0; i < std::size(firstTicks); ++i)
        EXPECT_EQ(bends[i].tick, firstTicks[i]);
}

TEST(MidiExport, SendsPitchAndExpressionOnlyWhenTheyChange)
{
    TFSeq f = WithFormat(0);   // pitch 12412 everywhere, all levels 127
    for (int frame = 0; frame < 128; ++frame) {
        FSeqSetVLevel(f, frame, 0, 0);
        FSeqSetVLevel(f, frame, 1, frame < 64 ? 10 : 50);
        // Pitch changes only in its low four bits: the bend stays the same.
        FSeqSetPitch(f, frame, 12412 + frame % 4);
    }
    test::TempDir dir;
    MidiData midi;
    ExportMidiFile(f, dir / "out.mid", midi);

    // 12412 >> 4 = 775 = 6 * 128 + 7.
    EXPECT_EQ(OfKind(midi, 0, 0xE0), (std::vector<Event>{{0, {0xE0, 7, 6}}}));
    EXPECT_EQ(OfKind(midi, 1, 0xB0), (std::vector<Event>{{0, {0xB0, 11, 127}}}));
    EXPECT_EQ(OfKind(midi, 2, 0xB0), (std::vector<Event>{{0, {0xB0, 11, 67}}, {180, {0xB0, 11, 24}}}));
    for (int track = 3; track < 9; ++track)
        EXPECT_EQ(OfKind(midi, track, 0xB0), (std::vector<Event>{{0, {0xB0, 11, 0}}}));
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

TEST(MidiExport, NoteComesFromFrameZeroFrequency)
{
    const struct {
        int freq, note;
    } cases[] = {
        {0, 2}, {64, 4}, {192, 6}, {1000, 25}, {2560, 62}, {5354, 127}, {5355, 127}, {16128, 127},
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
        EXPECT_EQ(events.front(), (Event{0, {0x90, n, 127}})) << "frequency " << cases[k].freq;
        // The closing note-off releases the same note.
        EXPECT_EQ(events.back(), (Event{349, {0x80, n, 100}})) << "frequency " << cases[k].freq;
    }
    EXPECT_EQ(midi.TrackEvents(0).back(), (Event{349, {0x80, 60, 100}}));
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
    const int freqs[8] = {0, 5354, 64, 192, 16128, 1000, 2560, 0};
    for (int k = 0; k < 8; ++k)
        FSeqSetVFreq(f, 0, k, freqs[k]);
    for (int frame = 0; frame < 128; ++frame) {
        FSeqSetPitch(f, frame, frame < 8 ? 12412 : 8192);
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

    std::ostringstream want;
    want << "0, 0, Header, 1, 9, 180\n"
         << "1, 0, Start_track\n"
         << "1, 0, Pitch_bend_c, 0, 775\n"
         << "1, 22, Pitch_bend_c, 0, 512\n"
         << "1, 349, Note_off_c, 0, 60, 100\n"
         << "1, 349, End_track\n";
    const int notes[8] = {2, 127, 4, 6, 127, 25, 62, 2};
    for (int k = 0; k < 8; ++k) {
        const int t = k + 2;
        want << t << ", 0, Start_track\n" << t << ", 0, Note_on_c, 0, " << notes[k] << ", 127\n";
        if (k == 0)
            want << t << ", 0, Control_c, 0, 11, 127\n";
        else if (k == 1)
            want << t << ", 0, Control_c, 0, 11, 67\n" << t << ", 180, Control_c, 0, 11, 24\n";
        else if (k == 2)
            want << t << ", 0, Control_c, 0, 11, 0\n" << t << ", 349, Control_c, 0, 11, 6\n";
        else
            want << t << ", 0, Control_c, 0, 11, 0\n";
        want << t << ", 349, Note_off_c, 0, " << notes[k] << ", 100\n" << t << ", 349, End_track\n";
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
        FSeqSetPitch(f, frame, (frame * 977) % 16384);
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
