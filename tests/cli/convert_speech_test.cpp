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
        EXPECT_TRUE(r.err.empty()) << r.err;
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
    const std::string longText(40, 'x');
    std::string sentence;
    for (int i = 0; i < 8; ++i)
        sentence += "The north wind and the sun were disputing which was the stronger. ";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--text", ""}, 1, "empty"},
        {{"--text", " \t "}, 1, "empty"},
        {{"--text", "hello", "--voice", "no-such-voice"}, 1, "no-such-voice"},
        {{"--text", sentence, "--frames", "128"}, 1, "longer than the 3.55 s an FSeq of 128 frames plays"},
        {{"--text", sentence}, 1, "longer than the 14.22 s an FSeq of 512 frames plays"},
        {{"--text", "hi", "--wpm", "79"}, 2, "--wpm takes an integer from 80 to 450"},
        {{"--text", "hi", "--pitch", "101"}, 2, "--pitch takes an integer from 0 to 100"},
        {{"--text", "hi", "--range", "x"}, 2, "--range"},
        {{"--text", "hi", "extra.wav"}, 2, "OUTPUT alone"},
        {{"--voice", "en", "in.wav"}, 2, "go with --text"},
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
