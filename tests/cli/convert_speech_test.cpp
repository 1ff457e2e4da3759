// The converter speaking a text through the speech library and importing it
// with the real praat, as a recorded clip is.

#include "import/clip.h"
#include "import/speech.h"
#include "model/fseq.h"
#include "model/synth_law.h"
#include "model/sysex.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace vocalith {
namespace {

namespace fs = std::filesystem;

class ConvertSpeech : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::HaveProgram("praat"))
            GTEST_SKIP() << "praat is needed";
    }

    static std::string Convert() { return (test::BinDir() / "vocalith-convert").string(); }

    static TFSeq Load(const fs::path& file)
    {
        TFSeq f;
        EXPECT_TRUE(FSeqLoadSysex(f, file)) << file;
        return f;
    }

    test::TempDir dir;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// An open vowel: operators 1 and 2 take its first two formants, on the loud
// frames (within 12 dB of the loudest), for two voices.
TEST_F(ConvertSpeech, OpenVowelGivesItsFormants)
{
    for (const char* voice : {"en-us", "English_(Great_Britain)"}) {
        SCOPED_TRACE(voice);
        const fs::path out = dir / "a.syx";
        const auto r = test::RunProgram({Convert(), "--text", "ah", "--voice", voice, "--wpm", "80", out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        // A spoken "ah" is shorter than 512 frames can play: the only word is that.
        EXPECT_TRUE(r.err.empty() || r.err.find("which keep its length.\n") == r.err.size() - 23) << r.err;
        const TFSeq f = Load(out);
        EXPECT_EQ(FSeqGetName(f), "ah      ");
        const int frames = FSeqFrameCount(f);
        int loudest = 127;
        for (int i = 0; i < frames; ++i)
            loudest = std::min(loudest, FSeqGetVLevel(f, i, 0));
        std::vector<double> f1, f2;
        for (int i = 0; i < frames; ++i)
            if (FSeqGetVLevel(f, i, 0) <= loudest + 16) {
                f1.push_back(SynthValueToHz(FSeqGetVFreq(f, i, 0)));
                f2.push_back(SynthValueToHz(FSeqGetVFreq(f, i, 1)));
            }
        ASSERT_GE(f1.size(), 20u);
        EXPECT_GE(Median(f1), 550);
        EXPECT_LE(Median(f1), 900);
        EXPECT_GE(Median(f2), 1000);
        EXPECT_LE(Median(f2), 1500);
    }
}

// The FSeq, played at 100 %, lasts as long as the spoken clip; its rendering
// too. The .mid output takes the same road.
TEST_F(ConvertSpeech, FSeqLastsAsLongAsTheSpokenClip)
{
    const std::string text = "The north wind and the sun";
    SpeechSettings speech;
    speech.text = text;
    speech.voice = "en-us";
    speech.wpm = 140;
    const double spoken = Speak(speech).seconds();
    ASSERT_GT(spoken, 1.0);
    for (const char* frames : {"128", "512"}) {
        SCOPED_TRACE(frames);
        const fs::path syx = dir / "n.syx", wav = dir / "n.wav";
        for (const fs::path& out : {syx, wav}) {
            const auto r = test::RunProgram({Convert(), "--text", text, "--voice", "en-us", "--wpm", "140", "--frames",
                                             frames, out.string()});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        const TFSeq f = Load(syx);
        EXPECT_EQ(FSeqGetName(f), "The     ");
        const double lasts = FSeqFrameCount(f) * FramePeriodMs(FSeqGetHeader(f, HeaderField::SpeedAdjust)) / 1000;
        EXPECT_NEAR(lasts, spoken, 0.02 * spoken);
        const auto rendered = ReadClipInfo(wav);
        ASSERT_TRUE(rendered);
        EXPECT_NEAR(rendered->seconds, spoken, 0.02 * spoken);
    }
    const fs::path mid = dir / "n.mid";
    const auto r = test::RunProgram({Convert(), "--text", text, "--name", "Wind", mid.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(fs::file_size(mid), 100u);
}

// The notes of a melody with their hertz and seconds; rests hold the note
// before them.
struct Sung {
    double hz, seconds;
};
constexpr const char* kTune = "C4:0.5 E4:0.5 G4:1 R:0.25 C5:0.75";
const std::vector<Sung> kTuneNotes = {{261.626, 0.5}, {329.628, 0.5}, {391.995, 1}, {391.995, 0.25}, {523.251, 0.75}};

// Sung to notes, the FSeq lasts as long as the melody (its rendering too) and
// every frame away from a note's edges plays that note within 10 cents.
TEST_F(ConvertSpeech, SingsTheNotes)
{
    const fs::path syx = dir / "s.syx", wav = dir / "s.wav";
    for (const fs::path& out : {syx, wav}) {
        const auto r = test::RunProgram({Convert(), "--text", "la la la la la", "--notes", kTune, out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const TFSeq f = Load(syx);
    const int frames = FSeqFrameCount(f);
    const double total = 3.0;
    const double lasts = frames * FramePeriodMs(FSeqGetHeader(f, HeaderField::SpeedAdjust)) / 1000;
    EXPECT_NEAR(lasts, total, 0.02 * total);
    const auto rendered = ReadClipInfo(wav);
    ASSERT_TRUE(rendered);
    EXPECT_NEAR(rendered->seconds, total, 0.02 * total);
    int checked = 0;
    double from = 0;
    for (const Sung& note : kTuneNotes) {
        const double to = from + note.seconds;
        for (int i = 0; i < frames; ++i) {
            const double t = (i + 0.5) * total / frames, frame = total / frames;
            if (t > from + frame && t < to - frame) {
                EXPECT_NEAR(1200 * std::log2(SynthValueToHz(FSeqGetPitch(f, i)) / note.hz), 0, 10) << "frame " << i;
                ++checked;
            }
        }
        from = to;
    }
    EXPECT_GT(checked, frames * 9 / 10);
}

// A MIDI file written by an independent tool, with a change of tempo and a
// rest, sings as the same notes given as text.
TEST_F(ConvertSpeech, MidiMelodySingsAsItsNotes)
{
    if (!test::HaveProgram("csvmidi"))
        GTEST_SKIP() << "csvmidi is needed";
    const fs::path csv = dir / "m.csv", mid = dir / "m.mid", fromMidi = dir / "m.syx", fromText = dir / "t.syx";
    test::WriteText(csv, "0, 0, Header, 1, 2, 480\n"
                         "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 960, Tempo, 1000000\n1, 960, End_track\n"
                         "2, 0, Start_track\n"
                         "2, 0, Note_on_c, 0, 60, 100\n2, 480, Note_off_c, 0, 60, 0\n"
                         "2, 480, Note_on_c, 0, 64, 100\n2, 960, Note_on_c, 0, 64, 0\n"
                         "2, 960, Note_on_c, 0, 67, 100\n2, 1440, Note_off_c, 0, 67, 0\n"
                         "2, 1560, Note_on_c, 0, 72, 100\n2, 1920, Note_off_c, 0, 72, 0\n"
                         "2, 1920, End_track\n0, 0, End_of_file\n");
    ASSERT_EQ(test::RunProgram({"csvmidi", csv.string(), mid.string()}).status, 0);
    for (const auto& [option, value, out] : {std::tuple{"--melody", mid.string(), fromMidi},
                                             std::tuple{"--notes", std::string(kTune), fromText}}) {
        const auto r = test::RunProgram({Convert(), "--text", "la la la la la", option, value, out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const TFSeq a = Load(fromMidi), b = Load(fromText);
    EXPECT_EQ(FSeqGetHeader(a, HeaderField::SpeedAdjust), FSeqGetHeader(b, HeaderField::SpeedAdjust));
    for (int i = 0; i < FSeqFrameCount(a); ++i)
        ASSERT_EQ(FSeqGetPitch(a, i), FSeqGetPitch(b, i)) << "frame " << i;
}

TEST(Speech, VoicesAndNames)
{
    const std::vector<SpeechVoice> voices = SpeechVoices();
    const auto american = std::find_if(voices.begin(), voices.end(),
                                       [](const SpeechVoice& v) { return v.name == "English (America)"; });
    ASSERT_NE(american, voices.end());
    EXPECT_EQ(american->language, "en-us");
    for (const auto& [text, name] : std::vector<std::pair<std::string, std::string>>{
             {"hello world", "hello"}, {"  \"Bonjour!\" dit-il", "Bonjour"}, {"extraordinary", "extraord"},
             {"don't stop", "don't"}, {"été bien", "t"}, {"...", "Speech"}})
        EXPECT_EQ(SpeechName(text), name) << text;
}

// What cannot be spoken is one line, exit 1, and the old output stays whole;
// a wrong value is a wrong command line.
TEST_F(ConvertSpeech, RefusalsLeaveNoOutput)
{
    const fs::path out = dir / "t.syx";
    std::string longText;   // 2100 characters of two bytes each
    for (int i = 0; i < 2100; ++i)
        longText += "\xC3\xA9";
    std::string sentence;
    for (int i = 0; i < 8; ++i)
        sentence += "The north wind and the sun were disputing which was the stronger. ";
    const fs::path cut = dir / "cut.mid", silent = dir / "silent.mid", missing = dir / "missing.mid";
    test::WriteText(cut, std::string("MThd\0\0\0\6\0\0\0\1\1\xe0MTrk\0\0\0\x20\0\x90\x3c", 25));
    test::WriteText(silent, std::string("MThd\0\0\0\6\0\0\0\1\1\xe0MTrk\0\0\0\4\0\xff\x2f\0", 26));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--text", ""}, 1, "empty"},
        {{"--text", " \t "}, 1, "empty"},
        {{"--text", longText}, 1, "The text takes 4200 bytes in UTF-8; at most 4000 bytes fit"},
        {{"--text", "hello", "--voice", "no-such-voice"}, 1, "no-such-voice"},
        {{"--text", sentence, "--frames", "128"}, 1, "longer than the 3.55 s an FSeq of 128 frames plays"},
        {{"--text", sentence}, 1, "longer than the 14.22 s an FSeq of 512 frames plays"},
        {{"--text", "hi", "--wpm", "79"}, 2, "--wpm takes an integer from 80 to 450"},
        {{"--text", "hi", "--pitch", "101"}, 2, "--pitch takes an integer from 0 to 100"},
        {{"--text", "hi", "--range", "x"}, 2, "--range"},
        {{"--text", "hi", "extra.wav"}, 2, "OUTPUT alone"},
        {{"--voice", "en", "in.wav"}, 2, "go with --text"},
        {{"--notes", "C4:1", "in.wav"}, 2, "--notes and --melody go with --text"},
        {{"--text", "hi", "--notes", "C4:1 H4:1"}, 2, "--notes: the note \"H4:1\" does not name a note"},
        {{"--text", "hi", "--notes", "C4:1 E4"}, 2, "the note \"E4\" lacks its length"},
        {{"--text", "hi", "--notes", "C4:x"}, 2, "the note \"C4:x\" does not give its length"},
        {{"--text", "hi", "--notes", "R:2"}, 2, "the melody has no notes"},
        {{"--text", "hi", "--notes", "C4:2", "--melody", cut.string()}, 2, "not both"},
        {{"--text", "hi", "--notes", "C4:0.5"}, 1, "shorter than the 1.69 s an FSeq of 512 frames plays"},
        {{"--text", "hi", "--notes", "C4:15", "--frames", "512"}, 1, "longer than the 14.22 s"},
        {{"--text", "hi", "--melody", cut.string()}, 1, "cut.mid\": track 1 is cut short"},
        {{"--text", "hi", "--melody", silent.string()}, 1, "silent.mid\": no track holds notes"},
        {{"--text", "hi", "--melody", missing.string()}, 1, "missing.mid\": no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        test::WriteText(out, "old contents");
        std::vector<std::string> args{Convert()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(out.string());
        const auto r = test::RunProgram(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(test::ReadText(out), "old contents");
    }
}

}  // namespace
}  // namespace vocalith
