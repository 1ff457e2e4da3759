// The converter on sounds: the same analysis as the editor, headless, with
// the real praat. The converter is copied into a program folder of its own
// where a test needs its own settings file.

#include "model/fseq.h"
#include "model/praat_readers.h"
#include "model/synth_law.h"
#include "model/sysex.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace vocalith {
namespace {

namespace fs = std::filesystem;

class ConvertSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::HaveProgram("praat") || !test::HaveProgram("espeak-ng"))
            GTEST_SKIP() << "praat and espeak-ng are needed";
        const auto r = test::RunProgram({"espeak-ng", "-v", "en", "-s", "80", "-w", (dir / "a.wav").string(), "aaaaaaaaaaaa"});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // A program folder holding the converter, its data and a settings file.
    fs::path OwnProgram(const std::string& ini)
    {
        const fs::path bin = dir / "program";
        fs::create_directory(bin);
        for (const char* f : {"vocalith-convert", "EMPTY.SYX", "PRESET.ini", "analyse.psc", "tofseq.psc", "tofseq2.psc",
                              "vocoder.psc", "analysis_common.praat"})
            fs::copy_file(test::BinDir() / f, bin / f);
        test::WriteText(bin / "Vocalith.ini", ini);
        return bin / "vocalith-convert";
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

TEST_F(ConvertSound, PathWithSpaceQuoteAmpersandDollarAndAccentImports)
{
    const fs::path odd = dir / "take 1 'n\" & $HOME été";
    fs::create_directory(odd);
    const fs::path wav = odd / "v\"o'i & $x ç.wav";
    fs::copy_file(dir / "a.wav", wav);
    const fs::path out = odd / "out $1 & é.syx";
    const auto r = test::RunProgram({Convert(), wav.string(), out.string(), "--name", "Vowel"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    const TFSeq f = Load(out);
    EXPECT_EQ(FSeqGetName(f), "Vowel   ");
    EXPECT_EQ(FSeqFrameCount(f), 512);
    EXPECT_EQ(FSeqGetHeader(f, HeaderField::EndPoint), 511);
    // The vowel sounds: operator 1 is loud in the middle.
    EXPECT_LT(FSeqGetVLevel(f, 256, 0), 60);
}

TEST_F(ConvertSound, OptionsReachTheAnalysis)
{
    const fs::path out = dir / "v.syx";
    auto r = test::RunProgram({Convert(), (dir / "a.wav").string(), out.string(), "--vocoder", "81,69", "--no-pitch",
                               "--shift-oct", "2", "--frames", "256", "--no-normalise"});
    ASSERT_EQ(r.status, 0) << r.err;
    TFSeq f = Load(out);
    EXPECT_EQ(FSeqFrameCount(f), 256);
    // Keys in keyboard order whatever the order given; pitch from the lowest
    // (A4 = 440 Hz) two octaves up.
    EXPECT_EQ(FSeqGetVFreq(f, 100, 0), HzToFreqValue("440"));
    EXPECT_EQ(FSeqGetVFreq(f, 100, 1), HzToFreqValue("880"));
    EXPECT_EQ(FSeqGetVFreq(f, 100, 2), 16128);
    EXPECT_EQ(FSeqGetPitch(f, 100), HzToFreqValue("440") + 1024);

    r = test::RunProgram({Convert(), (dir / "a.wav").string(), out.string(), "--preset", "Child", "--set",
                          "MaxFP=600", "--set", "vuvmethod=Yamaha"});
    ASSERT_EQ(r.status, 0) << r.err;
    f = Load(out);
    // Yamaha: the unvoiced frequencies copy the voiced ones.
    EXPECT_EQ(FSeqGetUFreq(f, 256, 1), FSeqGetVFreq(f, 256, 1));
}

// The FSeq plays as long as the clip; a clip longer than it can play is
// refused unless a stretch of it is chosen, or the tempo left alone.
TEST_F(ConvertSound, TempoFollowsTheClipAndLongClipsNeedAStretch)
{
    const fs::path speech = dir / "speech.wav";
    auto r = test::RunProgram({"espeak-ng", "-v", "en", "-s", "120", "-w", speech.string(),
                               "The north wind and the sun were disputing which was the stronger"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path out = dir / "t.syx";
    test::WriteText(out, "old contents");

    r = test::RunProgram({Convert(), speech.string(), out.string(), "--frames", "128"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("longer than the 3.55 s an FSeq of 128 frames plays"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--start and --length"), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadText(out), "old contents");

    // A stretch of 3 s: Speed Adjust within one step of lasting 3 s at 100 %.
    struct Case {
        std::vector<std::string> extra;
        double seconds;   // 0: the tempo is left as the template has it
    } cases[] = {
        {{"--start", "0.5", "--length", "3"}, 3.0},
        {{"--length", "1.25", "--keep-length"}, 1.25},
        {{"--no-keep-length"}, 0},
    };
    const int templateSpeed = FSeqGetHeader(test::TemplateFSeq(), HeaderField::SpeedAdjust);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        std::vector<std::string> args{Convert(), speech.string(), out.string(), "--frames", "128"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        r = test::RunProgram(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const TFSeq f = Load(out);
        const int speed = FSeqGetHeader(f, HeaderField::SpeedAdjust);
        if (c.seconds == 0) {
            EXPECT_EQ(speed, templateSpeed);
            continue;
        }
        const double lasts = 128 * FramePeriodMs(speed) / 1000;
        const double step = 128 * (FramePeriodMs(std::max(0, speed - 1)) - FramePeriodMs(std::min(127, speed + 1))) / 2000;
        EXPECT_LE(std::abs(lasts - c.seconds), step) << speed;
    }

    // A value no clip takes is a wrong command line (2); a stretch beyond
    // this clip's end is not (1).
    for (const auto& [bad, status] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"--start", "-1"}, 2}, {{"--length", "0"}, 2}, {{"--length", "abc"}, 2}, {{"--start", "99", "--length", "1"}, 1}}) {
        std::vector<std::string> args{Convert(), speech.string(), out.string()};
        args.insert(args.end(), bad.begin(), bad.end());
        r = test::RunProgram(args);
        EXPECT_EQ(r.status, status) << bad[0];
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// Fitted to the voice, a vowel whose first harmonics are strong gets an
// operator at its pitch that sounds, and the formant tracks keep theirs.
TEST_F(ConvertSound, TheFitGivesTheLowHarmonicsAnOperator)
{
    const fs::path out = dir / "fit.syx";
    const auto r = test::RunProgram({Convert(), "--method", "fit", (dir / "a.wav").string(), out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const TFSeq f = Load(out);
    int voiced = 0, low = 0;
    for (int fr = 0; fr < FSeqFrameCount(f); ++fr) {
        if (FSeqGetVLevel(f, static_cast<std::uint16_t>(fr), 0) >= 100)
            continue;
        ++voiced;
        const double pitch = SynthValueToHz(FSeqGetPitch(f, static_cast<std::uint16_t>(fr)));
        const double op7 = SynthValueToHz(FSeqGetVFreq(f, static_cast<std::uint16_t>(fr), 6));
        if (std::abs(12 * std::log2(op7 / pitch)) < 0.5 && FSeqGetVLevel(f, static_cast<std::uint16_t>(fr), 6) < 60)
            ++low;
    }
    EXPECT_GT(voiced, 40);
    EXPECT_GE(low, voiced * 9 / 10) << low << " of " << voiced;
    EXPECT_NE(test::RunProgram({Convert(), "--method", "formants", (dir / "a.wav").string(), out.string()}).status, 0);
}

// A stretch shorter than 512 frames can play at their fastest (1.69 s) takes
// the largest frame count that holds it, says so, and keeps its length.
TEST_F(ConvertSound, ShortClipsTakeTheFramesThatKeepTheirLength)
{
    const fs::path speech = dir / "speech.wav";
    auto r = test::RunProgram({"espeak-ng", "-v", "en", "-s", "140", "-w", speech.string(),
                               "The north wind and the sun were disputing"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path out = dir / "s.syx";
    struct Case {
        std::vector<std::string> extra;
        int frames;
        double seconds;   // how long the FSeq plays at 100 %; 0: not looked at
    } cases[] = {
        {{"--length", "3"}, 512, 3.0},
        {{"--length", "1.5"}, 384, 1.5},
        {{"--length", "1"}, 256, 1.0},
        {{"--length", "1", "--no-keep-length"}, 512, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra[1] + " s");
        std::vector<std::string> args{Convert(), speech.string(), out.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        r = test::RunProgram(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const TFSeq f = Load(out);
        EXPECT_EQ(FSeqFrameCount(f), c.frames);
        const bool told = r.err.find("imported into " + std::to_string(c.frames) + " frames") != std::string::npos;
        EXPECT_EQ(told, c.frames != 512) << r.err;
        if (c.seconds > 0) {
            const int speed = FSeqGetHeader(f, HeaderField::SpeedAdjust);
            const double lasts = c.frames * FramePeriodMs(speed) / 1000;
            EXPECT_NEAR(lasts, c.seconds, 0.02 * c.seconds) << "Speed Adjust " << speed;
        }
    }
}

// Sounds whose pitch, formants and loudness are known because Praat made
// them: what the converter writes plays them back, by the synthesizer's law.
TEST_F(ConvertSound, PitchFormantsAndLevelsPlayAsTheSoundWas)
{
    auto praat = [&](const std::string& script, const std::vector<std::string>& args) {
        test::WriteText(dir / "make.praat", script);
        std::vector<std::string> command{"praat", "--run", "--no-pref-files", (dir / "make.praat").string()};
        command.insert(command.end(), args.begin(), args.end());
        const auto r = test::RunProgram(command);
        ASSERT_EQ(r.status, 0) << r.err;
    };
    auto convert = [&](const fs::path& wav, std::vector<std::string> extra) {
        std::vector<std::string> command{Convert(), wav.string(), (dir / "out.syx").string()};
        command.insert(command.end(), extra.begin(), extra.end());
        const auto r = test::RunProgram(command);
        EXPECT_EQ(r.status, 0) << r.err;
        return Load(dir / "out.syx");
    };
    // Median over a stretch of the frames (the middle half unless told),
    // where the sound is steady.
    auto middle = [](const TFSeq& f, auto get, double from = 0.25, double to = 0.75) {
        const int n = FSeqFrameCount(f);
        std::vector<int> v;
        for (int b = static_cast<int>(from * n); b < static_cast<int>(to * n); ++b)
            v.push_back(get(f, b));
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    auto cents = [](int value, double hz) { return 1200 * std::log2(SynthValueToHz(value) / hz); };

    for (double hz : {220.0, 440.0, 880.0}) {
        SCOPED_TRACE(hz);
        praat("form S\n real hz\n sentence out\nendform\n"
              "Create Sound from formula: \"s\", 1, 0, 1.5, 44100, \"0.3 * sin (2 * pi * hz * x)\"\n"
              "Save as WAV file: out$\n",
              {std::to_string(hz), (dir / "sine.wav").string()});
        const TFSeq f = convert(dir / "sine.wav", {"--set", "MinFP=100", "--set", "MaxFP=1000"});
        EXPECT_NEAR(cents(middle(f, [](const TFSeq& g, int b) { return int(FSeqGetPitch(g, b)); }), hz), 0, 5);
    }

    // A vowel made by a KlattGrid: its pitch, and formants that lie on no
    // harmonic, so the analysis can find them where they were made. The
    // formant analysis itself reads F1 and F2 of this vowel about a quarter
    // of a semitone low; the conversion adds less than 1.2 cents to that.
    praat("form K\n sentence out\nendform\n"
          "Create KlattGrid from vowel: \"v\", 1.5, 130, 710, 60, 1190, 80, 2590, 120, 3500, 0.05, 1000\n"
          "To Sound\nScale peak: 0.5\nSave as WAV file: out$\n",
          {(dir / "vowel.wav").string()});
    const TFSeq v = convert(dir / "vowel.wav", {});
    EXPECT_NEAR(cents(middle(v, [](const TFSeq& g, int b) { return int(FSeqGetPitch(g, b)); }), 130), 0, 5);
    const double formants[] = {710, 1190, 2590};
    for (int op = 0; op < 3; ++op) {
        const int value = middle(v, [op](const TFSeq& g, int b) { return int(FSeqGetVFreq(g, b, op)); });
        EXPECT_NEAR(cents(value, formants[op]), 0, 30) << "operator " << op + 1;
    }

    // 20 dB louder half way: 26 to 27 level steps of 0.753 dB.
    praat("form S\n sentence out\nendform\n"
          "Create Sound from formula: \"s\", 1, 0, 3, 44100, "
          "\"(if x < 1.5 then 0.03 else 0.3 fi) * sin (2 * pi * 440 * x)\"\n"
          "Save as WAV file: out$\n",
          {(dir / "step.wav").string()});
    const TFSeq step = convert(dir / "step.wav", {"--set", "MinFP=100", "--set", "MaxFP=1000"});
    auto level = [](const TFSeq& g, int b) { return int(FSeqGetVLevel(g, b, 0)); };
    // The middle half of each half.
    const int quiet = middle(step, level, 0.125, 0.375);
    const int loud = middle(step, level, 0.625, 0.875);
    EXPECT_GE(quiet - loud, 26);
    EXPECT_LE(quiet - loud, 27);
}

// Fricatives: noise in the band of /sh/ (2 to 6 kHz) and of /s/ (4 to 10 kHz),
// imported and rendered, keeps its spectral centre of gravity within 10 %.
TEST_F(ConvertSound, FricativesPlayInTheirOwnBand)
{
    const std::string make = (dir / "make.praat").string();
    test::WriteText(make, "form F\n sentence folder\nendform\n"
                          "Create Sound from formula: \"sh\", 1, 0, 1, 44100, \"randomGauss (0, 0.1)\"\n"
                          "Filter (pass Hann band): 2000, 6000, 500\n"
                          "Save as WAV file: folder$ + \"sh.wav\"\n"
                          "Create Sound from formula: \"s\", 1, 0, 1, 44100, \"randomGauss (0, 0.1)\"\n"
                          "Filter (pass Hann band): 4000, 10000, 500\n"
                          "Save as WAV file: folder$ + \"s.wav\"\n");
    const std::string folder = dir.path().string() + "/";
    auto r = test::RunProgram({"praat", "--run", "--no-pref-files", make, folder});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"sh", "s"}) {
        r = test::RunProgram({Convert(), folder + name + ".wav", folder + name + "-played.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The middle half of each, the rendering at the clip's sampling rate.
    const std::string measure = (dir / "measure.praat").string();
    test::WriteText(measure, "form M\n sentence folder\nendform\n"
                             "for i to 2\n"
                             "  name$ = if i = 1 then \"sh\" else \"s\" fi\n"
                             "  for j to 2\n"
                             "    file$ = if j = 1 then name$ + \".wav\" else name$ + \"-played.wav\" fi\n"
                             "    Read from file: folder$ + file$\n"
                             "    Resample: 44100, 50\n"
                             "    d = Get total duration\n"
                             "    Extract part: d / 4, 3 * d / 4, \"rectangular\", 1, \"no\"\n"
                             "    To Spectrum: \"yes\"\n"
                             "    c = Get centre of gravity: 2\n"
                             "    appendInfoLine: c\n"
                             "  endfor\n"
                             "endfor\n");
    r = test::RunProgram({"praat", "--run", "--no-pref-files", measure, folder});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    for (const char* name : {"sh", "s"}) {
        double clip = 0, played = 0;
        in >> clip >> played;
        EXPECT_NEAR(played / clip, 1.0, 0.1) << name << ": clip " << clip << " Hz, played " << played << " Hz";
    }
}

TEST_F(ConvertSound, RefusalsAreOneLineAndWriteNothing)
{
    const fs::path out = dir / "keep.syx";
    test::WriteText(out, "old contents");
    const std::string wav = (dir / "a.wav").string();
    const fs::path noAnalyzer = OwnProgram("[Import]\nAnalyzer=/nonexistent/praat-7\n");
    test::WriteText(dir / "noise.wav", "no sound here");
    // Mono 16-bit WAV files at 8 kHz: one of no samples, one of 40 s of silence.
    const auto silence = [&](const char* name, std::uint32_t samples) {
        std::string w = "RIFF";
        const auto le = [&w](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                w += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        le(36 + 2 * samples, 4);
        w += "WAVEfmt ";
        for (const auto& [v, n] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {8000u, 4}, {16000u, 4}, {2u, 2}, {16u, 2}})
            le(v, n);
        w += "data";
        le(2 * samples, 4);
        test::WriteText(dir / name, w + std::string(2 * samples, '\0'));
        return (dir / name).string();
    };
    const std::string empty = silence("empty.wav", 0);
    const std::string fortySeconds = silence("forty.wav", 40 * 8000);
    struct Case {
        std::vector<std::string> args;
        std::string shown;
        int status = 1;   // 2 for a wrong command line
    } cases[] = {
        {{noAnalyzer.string(), wav, out.string()}, "/nonexistent/praat-7"},
        {{Convert(), (dir / "noise.wav").string(), out.string()}, "noise.wav"},
        {{Convert(), wav, out.string(), "--preset", "Nobody"}, "Nobody"},
        {{Convert(), wav, out.string(), "--set", "MinFP=-3"}, "MinFP", 2},
        {{Convert(), wav, out.string(), "--set", "Colour=3"}, "Colour", 2},
        {{Convert(), wav, out.string(), "--set", "VUVMethod=Both"}, "Both", 2},
        {{Convert(), wav, out.string(), "--vocoder", "1,2,3,4,5,6,7,8,9"}, "eight", 2},
        {{Convert(), wav, out.string(), "--vocoder", "60,x"}, "\"x\"", 2},
        {{Convert(), wav, out.string(), "--shift-oct", "9", "--vocoder", "60"}, "--shift-oct", 2},
        {{Convert(), wav, out.string(), "--no-pitch"}, "--vocoder", 2},
        {{Convert(), empty, out.string()}, "The clip is empty"},
        {{Convert(), empty, out.string(), "--no-keep-length"}, "The clip is empty"},
        {{Convert(), fortySeconds, out.string(), "--frames", "128", "--no-keep-length"},
         "forty.wav\": The clip lasts 40.00 s, longer than the 31.75 s an FSeq of 128 frames plays at its slowest"},
        {{Convert(), (test::FixturePath("") / "..").string() + "/nothing.syx", out.string(), "--preset", "Male"},
         "nothing.syx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.shown);
        const auto r = test::RunProgram(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
        EXPECT_EQ(test::ReadText(out), "old contents");
    }
}

}  // namespace
}  // namespace vocalith
