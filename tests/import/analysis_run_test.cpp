// The analysis run against the real Debian praat, on speech made by
// espeak-ng and sounds made by Praat itself. Expected values come from
// Praat's own plain analyses of the same sounds, read by a separate script,
// not from the import's output.

#include "import/analysis_run.h"

#include "import/clip.h"
#include "import/import_dispatch.h"
#include "model/error.h"
#include "model/praat_readers.h"
#include "model/synth_law.h"
#include "settings/settings_store.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <fstream>
#include <map>
#include <sstream>

namespace vocalith {
namespace {

namespace fs = std::filesystem;

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "import_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// A program folder of its own: the analysis scripts, and a settings file
// when a test names another analyzer.
class Analysis : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::HaveProgram("praat") || !test::HaveProgram("espeak-ng"))
            GTEST_SKIP() << "praat and espeak-ng are needed";
        EnsureApp();
        for (const char* f : {"analyse.psc", "tofseq.psc", "tofseq2.psc", "vocoder.psc", "analysis_common.praat"})
            fs::copy_file(test::BinDir() / f, program.path() / f);
        SetProgramDir(program.path());
        LoadGlobals();
    }

    // Runs a Praat script given as text, with arguments; returns its output.
    std::string Praat(const std::string& script, std::vector<std::string> args = {})
    {
        const fs::path file = work / ("s" + std::to_string(++scripts) + ".praat");
        test::WriteText(file, script);
        args.insert(args.begin(), {"praat", "--run", "--no-pref-files", file.string()});
        const auto r = test::RunProgram(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    fs::path Speak(const std::string& name, const std::string& text)
    {
        const fs::path file = work / name;
        const auto r = test::RunProgram({"espeak-ng", "-v", "en", "-w", file.string(), text});
        EXPECT_EQ(r.status, 0) << r.err;
        return file;
    }

    // Median of a curve over the middle half of the frames, where a held
    // sound is steady.
    static int MiddleMedian(const TFSeq& f, int (*get)(const TFSeq&, int, int), int op)
    {
        const int n = FSeqFrameCount(f);
        std::vector<int> v;
        for (int b = n / 4; b < 3 * n / 4; ++b)
            v.push_back(get(f, b, op));
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
    static int VFreq(const TFSeq& f, int b, int op) { return FSeqGetVFreq(f, b, op); }
    static int VLevel(const TFSeq& f, int b, int op) { return FSeqGetVLevel(f, b, op); }
    static int ULevel(const TFSeq& f, int b, int op) { return FSeqGetULevel(f, b, op); }
    static int Pitch(const TFSeq& f, int b, int) { return FSeqGetPitch(f, b); }

    TFSeq Import(const fs::path& sound, const ImportSettings& settings = {})
    {
        return AnalysisRun::RunBlocking(sound, settings, test::TemplateFSeq());
    }

    // Runs asynchronously as the editor does; returns ok and the message,
    // and the names of the passes seen.
    struct Outcome {
        bool ok = false;
        QString message;
        QStringList passes;
        TFSeq result;
    };
    Outcome RunAsync(const fs::path& sound, const ImportSettings& settings, int cancelAfterMs = -1)
    {
        AnalysisRun run;
        Outcome o;
        QEventLoop loop;
        QObject::connect(&run, &AnalysisRun::passStarted, [&](const QString& name) { o.passes << name; });
        QObject::connect(&run, &AnalysisRun::finished, [&](bool ok, const QString& message) {
            o.ok = ok;
            o.message = message;
            loop.quit();
        });
        try {
            run.start(sound, settings, test::TemplateFSeq());
        } catch (const Error& e) {
            // Refused before anything ran.
            o.message = QString::fromStdString(e.what());
            return o;
        }
        if (cancelAfterMs >= 0)
            QTimer::singleShot(cancelAfterMs, &run, &AnalysisRun::cancel);
        loop.exec();
        EXPECT_FALSE(run.running());
        o.result = run.result();
        return o;
    }

    test::TempDir program;
    test::TempDir work;
    int scripts = 0;
};

// Independent reading: Praat's standard formant analysis (five formants
// below the ceiling) and pitch, averaged over the middle half of the sound.
struct PraatReading {
    double f1, f2, pitch;
};

// One Praat run reads every file named (separated by spaces), a line each.
constexpr const char* kReadingScript = R"P(form Reading
    sentence files
    real ceiling 5000
endform
files$ = files$ + " "
while files$ <> ""
    space = index (files$, " ")
    file$ = left$ (files$, space - 1)
    files$ = mid$ (files$, space + 1, 100000)
    s = Read from file: file$
    d = Get total duration
    f = To Formant (burg): 0, 5, ceiling, 0.025, 50
    f1 = Get quantile: 1, d / 4, 3 * d / 4, "hertz", 0.5
    f2 = Get quantile: 2, d / 4, 3 * d / 4, "hertz", 0.5
    selectObject: s
    p = To Pitch: 0, 75, 500
    p0 = Get quantile: d / 4, 3 * d / 4, 0.5, "Hertz"
    appendInfoLine: fixed$ (f1, 3), " ", fixed$ (f2, 3), " ", fixed$ (p0, 3)
    removeObject: s, f, p
endwhile
)P";

TEST_F(Analysis, VowelsGiveTheirFormantsPitchAndOrdering)
{
    std::map<std::string, PraatReading> reading;
    std::map<std::string, TFSeq> fseq;
    const std::map<std::string, fs::path> wav{{"a", Speak("a.wav", "aaaaaaaa")}, {"i", Speak("i.wav", "eeeeeeee")}};
    std::istringstream in(Praat(kReadingScript, {wav.at("a").string() + " " + wav.at("i").string(), "5000"}));
    for (const auto& [vowel, file] : wav) {
        PraatReading r{};
        in >> r.f1 >> r.f2 >> r.pitch;
        reading[vowel] = r;
        fseq[vowel] = Import(file);
    }
    // The praat reading itself shows the vowels apart.
    ASSERT_GT(reading["a"].f1, reading["i"].f1 + 200);
    ASSERT_GT(reading["i"].f2, reading["a"].f2 + 500);

    for (const char* vowel : {"a", "i"}) {
        SCOPED_TRACE(vowel);
        const TFSeq& f = fseq[vowel];
        const PraatReading& r = reading[vowel];
        // Within three semitones (128 units; 512 to the octave) of Praat's reading.
        EXPECT_NEAR(MiddleMedian(f, VFreq, 0), HzToFreqValue(std::to_string(r.f1)), 128);
        EXPECT_NEAR(MiddleMedian(f, VFreq, 1), HzToFreqValue(std::to_string(r.f2)), 128);
        // Pitch within 10 per cent (512 log2 1.1 = 70 units).
        EXPECT_NEAR(MiddleMedian(f, Pitch, 0), HzToPitchValue(std::to_string(r.pitch)), 69);
        // A held vowel sounds: its first formant is loud, and normalising
        // brought the loudest level to 0.
        EXPECT_LT(MiddleMedian(f, VLevel, 0), 40);
        int loudest = 127;
        for (int b = 0; b < FSeqFrameCount(f); ++b)
            for (int op = 0; op < 8; ++op)
                loudest = std::min({loudest, FSeqGetVLevel(f, b, op), FSeqGetULevel(f, b, op)});
        EXPECT_EQ(loudest, 0);
    }
    EXPECT_GT(MiddleMedian(fseq["a"], VFreq, 0), MiddleMedian(fseq["i"], VFreq, 0));
    EXPECT_GT(MiddleMedian(fseq["i"], VFreq, 1), MiddleMedian(fseq["a"], VFreq, 1));
}

TEST_F(Analysis, KlattVowelsGiveTheirKnownFormantsAndPitch)
{
    // Vowels synthesised by Praat's KlattGrid with formants and pitch set by
    // hand (Peterson & Barney's averages, rounded): the ground truth is the
    // synthesis, not an analysis.
    struct Vowel {
        const char* name;
        double f1, f2, f0;
    } vowels[] = {{"a", 700, 1220, 120}, {"i", 280, 2250, 220}, {"u", 310, 870, 160}};
    // The three sounds are made in one Praat run.
    std::string make;
    for (const Vowel& v : vowels)
        make += "Create KlattGrid from vowel: \"v\", 0.8, " + std::to_string(v.f0) + ", " + std::to_string(v.f1) +
                ", 80, " + std::to_string(v.f2) + ", 90, 2600, 120, 3500, 0.05, 1000\nTo Sound\nScale peak: 0.5\n" +
                "Save as WAV file: \"" + (work / (std::string("klatt_") + v.name + ".wav")).string() + "\"\n";
    Praat(make);
    for (const Vowel& v : vowels) {
        SCOPED_TRACE(v.name);
        const fs::path wav = work / (std::string("klatt_") + v.name + ".wav");
        const TFSeq f = Import(wav);
        // Within a semitone (43 units) of the synthesised formants, the pitch
        // within 2 per cent (14 units).
        EXPECT_NEAR(MiddleMedian(f, VFreq, 0), HzToFreqValue(std::to_string(v.f1)), 43);
        EXPECT_NEAR(MiddleMedian(f, VFreq, 1), HzToFreqValue(std::to_string(v.f2)), 43);
        EXPECT_NEAR(MiddleMedian(f, Pitch, 0), HzToPitchValue(std::to_string(v.f0)), 14);
    }
}

TEST_F(Analysis, SilenceIsLevel127AndAnSIsLouderUnvoiced)
{
    // /a/, 0.8 s of digital silence, /a/ again.
    const fs::path a = Speak("a.wav", "aaaaaaaa");
    const fs::path gap = work / "gap.wav";
    Praat(R"P(form Gap
    sentence in
    sentence out
endform
a = Read from file: in$
sr = Get sampling frequency
b = Create Sound from formula: "gap", 1, 0, 0.8, sr, "0"
selectObject: a
c = Copy: "again"
selectObject: a, b, c
d = Concatenate
Save as WAV file: out$
)P",
          {a.string(), gap.string()});
    const TFSeq f = Import(gap);
    // The gap covers frames from about a third to two thirds; the middle of
    // it is silent on every operator.
    const int n = FSeqFrameCount(f);
    for (int b = n / 2 - 20; b <= n / 2 + 20; ++b)
        for (int op = 0; op < 8; ++op) {
            ASSERT_EQ(FSeqGetVLevel(f, b, op), 127) << b << " " << op;
            ASSERT_EQ(FSeqGetULevel(f, b, op), 127) << b << " " << op;
        }

    // /s/: noise with the spectrum of a sibilant, 4 to 10 kHz (espeak-ng's
    // spoken "s" is mostly its vowel). Unvoiced throughout: the unvoiced
    // operators carry it, the voiced ones are silent.
    const fs::path sWav = work / "s.wav";
    Praat(R"P(form S
    sentence out
endform
Create Sound from formula: "s", 1, 0, 1, 22050, "randomGauss (0, 0.1)"
Filter (pass Hann band): 4000, 10000, 500
Save as WAV file: out$
)P",
          {sWav.string()});
    const TFSeq s = Import(sWav);
    int voiced = 0, unvoiced = 0;
    for (int op = 0; op < 6; ++op) {
        voiced += 127 - MiddleMedian(s, VLevel, op);
        unvoiced += 127 - MiddleMedian(s, ULevel, op);
    }
    EXPECT_EQ(voiced, 0);
    EXPECT_GT(unvoiced, 0);
    // They reach below the split (5500 Hz), and the loudest of them lies in
    // the band.
    const int middle = FSeqFrameCount(s) / 2;
    EXPECT_LT(FSeqGetUFreq(s, middle, 0), HzToFreqValue(std::uint16_t{5500}));
    int loudest = 0;
    for (int op = 1; op < 6; ++op)
        if (FSeqGetULevel(s, middle, op) < FSeqGetULevel(s, middle, loudest))
            loudest = op;
    const double hz = SynthValueToHz(FSeqGetUFreq(s, middle, loudest));
    EXPECT_GT(hz, 4000);
    EXPECT_LT(hz, 10000);
}

TEST_F(Analysis, LongSoundsAnalyseAlikeAcrossTheirStretches)
{
    // A steady KlattGrid /a/ with a steady hiss above the split: 24 s, which
    // the analysis takes in stretches of 10 s, and 6 s, which it takes whole.
    // The long one's F1 steps from 700 to 500 Hz at 17 s, in its last
    // stretch, which shows where the stretches' times land.
    const auto make = [&](const char* name, int seconds, const char* step) {
        const fs::path wav = work / name;
        Praat(std::string(R"P(form K
    sentence out
    real seconds
endform
Create KlattGrid from vowel: "v", seconds, 120, 700, 80, 1220, 90, 2600, 120, 3500, 0.05, 1000
)P") + step + R"P(
v = To Sound
Scale peak: 0.5
sr = Get sampling frequency
Create Sound from formula: "n", 1, 0, seconds, sr, "randomGauss (0, 0.05)"
hiss = Filter (pass Hann band): 6000, 9000, 500
selectObject: v
Formula: "self + object [hiss, col]"
Save as WAV file: out$
)P",
              {wav.string(), std::to_string(seconds)});
        return wav;
    };
    const fs::path longer = make("long.wav", 24,
                                 "Add oral formant frequency point: 1, 16.99, 700\n"
                                 "Add oral formant frequency point: 1, 17, 500");
    const fs::path shorter = make("short.wav", 6, "");
    struct Road {
        const char* name;
        ImportRoad road;
    };
    for (const Road& r : {Road{"formants", ImportRoad::FormantDetection}, Road{"vocoder", ImportRoad::Vocoder}}) {
        SCOPED_TRACE(r.name);
        ImportSettings settings;
        settings.Road = r.road;
        settings.KeepLength = false;
        const TFSeq whole = Import(shorter, settings);
        const TFSeq stretched = Import(longer, settings);
        const int n = FSeqFrameCount(stretched);
        const int step = static_cast<int>(std::lround(n * 17.0 / 24.0));
        // Every frame but the first and last few and those around the step
        // holds the same sound on either side of the step: no seam between the
        // stretches (at 10 and 20 s) shows, and before the step the long
        // sound reads as the short one does. The hiss's levels wander with
        // the noise.
        struct Check {
            const char* curve;
            int (*get)(const TFSeq&, int, int);
            int op, spread;
        };
        std::vector<Check> checks{{"pitch", Pitch, 0, 2},   {"level 1", VLevel, 0, 2}, {"level 2", VLevel, 1, 2},
                                  {"level 3", VLevel, 2, 2}, {"hiss", ULevel, 5, 8}};
        if (r.road == ImportRoad::FormantDetection) {
            checks.push_back({"F1", VFreq, 0, 5});
            checks.push_back({"F2", VFreq, 1, 5});
            checks.push_back({"hiss below", ULevel, 4, 8});
        }
        for (const Check& c : checks) {
            SCOPED_TRACE(c.curve);
            for (auto [from, to] : {std::pair{n / 20, step - 10}, std::pair{step + 10, n - n / 20}}) {
                std::vector<int> v;
                for (int b = from; b < to; ++b)
                    v.push_back(c.get(stretched, b, c.op));
                std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
                const int median = v[v.size() / 2];
                if (from == n / 20) {
                    EXPECT_NEAR(median, MiddleMedian(whole, c.get, c.op), c.spread / 2 + 1);
                }
                for (int b = from; b < to; ++b)
                    ASSERT_NEAR(c.get(stretched, b, c.op), median, c.spread) << "frame " << b;
            }
        }
        if (r.road == ImportRoad::FormantDetection) {
            // F1 crosses the middle of its step in the frame that holds 17 s.
            const int middle = (HzToFreqValue(std::uint16_t{700}) + HzToFreqValue(std::uint16_t{500})) / 2;
            int crossing = 0;
            while (crossing < n && FSeqGetVFreq(stretched, crossing, 0) > middle)
                ++crossing;
            EXPECT_NEAR(crossing, step, 1);
        }
    }
}

TEST_F(Analysis, StereoFlacAndSampleRatesFrom8To96kHz)
{
    const fs::path a = Speak("a.wav", "aaaaaaaa");
    std::istringstream in(Praat(kReadingScript, {a.string(), "5000"}));
    PraatReading r{};
    in >> r.f1 >> r.f2 >> r.pitch;
    struct Case {
        const char* name;
        const char* make;
    } cases[] = {
        {"8k.wav", "Resample: 8000, 50"},
        {"96k.wav", "Resample: 96000, 50"},
        // One channel the voice, the other silent: the mix keeps the voice.
        {"stereo.wav", "Combine to stereo"},
        {"a.flac", ""},
    };
    // The four files are made in one Praat run.
    std::string make = "form M\n sentence in\nendform\n";
    for (const Case& c : cases) {
        const fs::path out = work / c.name;
        const std::string step = c.make;
        make += "s = Read from file: in$\n" +
                (step == "Combine to stereo"
                     ? "sr = Get sampling frequency\nd = Get total duration\nz = Create Sound from formula: \"z\", 1, 0, d, sr, \"0\"\nplusObject: s\nCombine to stereo\n"
                     : step + "\n") +
                (out.extension() == ".flac" ? "Save as FLAC file: \"" : "Save as WAV file: \"") + out.string() + "\"\n";
    }
    Praat(make, {a.string()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = work / c.name;
        const TFSeq f = Import(out);
        EXPECT_NEAR(MiddleMedian(f, VFreq, 0), HzToFreqValue(std::to_string(r.f1)), 128);
        EXPECT_NEAR(MiddleMedian(f, Pitch, 0), HzToPitchValue(std::to_string(r.pitch)), 69);
    }
}

TEST_F(Analysis, VocoderFillsKeysPitchAndShift)
{
    const fs::path a = Speak("a.wav", "aaaaaaaa");
    ImportSettings s;
    s.Road = ImportRoad::Vocoder;
    const int notes[] = {57, 64, 69};   // A4, E5, A5
    SetVocoderNotes(s, notes, 3);
    s.ExtractPitch = false;
    s.ShiftOct = -1;
    const Outcome o = RunAsync(a, s);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(o.passes, (QStringList{kPassVocoder}));
    const TFSeq& f = o.result;
    const int n = FSeqFrameCount(f);
    for (int b : {0, n / 2, n - 1}) {
        EXPECT_EQ(FSeqGetPitch(f, b), HzToFreqValue("440") - 512);
        EXPECT_EQ(FSeqGetVFreq(f, b, 0), HzToFreqValue("440"));
        EXPECT_EQ(FSeqGetVFreq(f, b, 1), HzToFreqValue(s.OpFreq[1]));
        EXPECT_EQ(FSeqGetVFreq(f, b, 7), 16128);   // no key
    }
    // The band at A4 holds the vowel's first harmonics region; the keyless
    // operators stay silent.
    EXPECT_LT(MiddleMedian(f, VLevel, 0), 127);
    EXPECT_EQ(MiddleMedian(f, VLevel, 5), 127);
}

TEST_F(Analysis, PassesFollowTheVoicingMethod)
{
    const fs::path a = Speak("a.wav", "aaaa");
    ImportSettings s;
    s.VUVMethod = VuvMethod::Yamaha;
    s.VU = 50;
    const Outcome o = RunAsync(a, s);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(o.passes, (QStringList{kPassFormants}));
    // The unvoiced operators copy the voiced frequencies.
    const int mid = FSeqFrameCount(o.result) / 2;
    EXPECT_EQ(FSeqGetUFreq(o.result, mid, 1), FSeqGetVFreq(o.result, mid, 1));

    s.VUVMethod = VuvMethod::Oderic;
    const Outcome oderic = RunAsync(a, s);
    EXPECT_EQ(oderic.passes, (QStringList{kPassFormants}));
    EXPECT_NE(FSeqGetUFreq(oderic.result, mid, 1), FSeqGetVFreq(oderic.result, mid, 1));
}

TEST_F(Analysis, ClearingCoversTheOldLengthOnly)
{
    // A 128-frame FSeq imported as 512 frames: frames 128 to 511 keep what no
    // result writes, such as operators 7 and 8 after formant detection.
    const TFSeq marked = test::MarkedFSeq(0, 5, 6);
    ImportSettings s;
    s.PostNormalise = false;   // it would rescale the kept levels too
    s.KeepLength = false;      // a clip this short would take fewer frames
    const TFSeq f = AnalysisRun::RunBlocking(Speak("a.wav", "aaaa"), s, marked);
    EXPECT_EQ(FSeqFrameCount(f), 512);
    EXPECT_EQ(FSeqGetVLevel(f, 100, 6), 127);   // cleared
    EXPECT_EQ(FSeqGetVLevel(f, 300, 6), 5);     // beyond the old length, untouched
    EXPECT_EQ(FSeqGetULevel(f, 300, 7), 6);
    EXPECT_NE(FSeqGetVFreq(f, 300, 0), 2222);   // written by the formant results
}

// ---- failure roads: one message, nothing half-done --------------------------

class FailingAnalysis : public Analysis {
protected:
    // A stand-in analyzer: a shell script named in Vocalith.ini.
    void UseAnalyzer(const std::string& body)
    {
        const fs::path fake = work / "fake analyzer";
        test::WriteText(fake, "#!/bin/sh\n" + body + "\n");
        fs::permissions(fake, fs::perms::owner_all);
        WriteIniString(kAnalyzerSection, kAnalyzerKey, fake.string());
    }
};

TEST_F(FailingAnalysis, EachFailureGivesOneMessage)
{
    const fs::path a = Speak("a.wav", "aaaa");
    test::WriteText(work / "noise.wav", "this is no sound at all");
    struct Case {
        const char* what;
        std::string analyzer;   // empty: the real praat
        fs::path sound;
        std::string shown;
    } cases[] = {
        {"missing analyzer", "", a, ""},
        {"failing analyzer", "echo 'Error: the analyzer broke down' >&2; echo more >&2; exit 3", a,
         "the analyzer broke down\nmore"},
        {"no result written", "exit 0", a, "ended without writing its results"},
        {"crashing analyzer", "kill -SEGV $$", a, "stopped unexpectedly"},
        {"unreadable sound", "", work / "noise.wav", "noise.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "missing analyzer")
            WriteIniString(kAnalyzerSection, kAnalyzerKey, (work / "no-such-praat").string());
        else if (!c.analyzer.empty())
            UseAnalyzer(c.analyzer);
        else
            DeleteIniKey(kAnalyzerSection, kAnalyzerKey);
        const Outcome o = RunAsync(c.sound, ImportSettings{});
        EXPECT_FALSE(o.ok);
        const std::string message = o.message.toStdString();
        if (std::string(c.what) == "missing analyzer") {
            EXPECT_NE(message.find("no-such-praat"), std::string::npos) << message;
            EXPECT_NE(message.find("apt install praat"), std::string::npos) << message;
        } else {
            EXPECT_NE(message.find(c.shown), std::string::npos) << message;
        }
        EXPECT_EQ(message.find("Script line"), std::string::npos) << message;
    }
}

TEST_F(FailingAnalysis, TooShortAndSilentSoundsAreRefused)
{
    const fs::path shortWav = work / "short.wav";
    const fs::path silentWav = work / "silent.wav";
    const fs::path nearlySilentWav = work / "hiss.wav";   // a tone 66 dB below full scale
    Praat(R"P(form M
    sentence a
    sentence b
    sentence c
endform
Create Sound from formula: "s", 1, 0, 0.03, 22050, "0.5 * sin(2 * pi * 200 * x)"
Save as WAV file: a$
Create Sound from formula: "z", 1, 0, 1, 22050, "0"
Save as WAV file: b$
Create Sound from formula: "q", 1, 0, 1, 22050, "0.0005 * sin(2 * pi * 200 * x)"
Save as WAV file: c$
)P",
          {shortWav.string(), silentWav.string(), nearlySilentWav.string()});
    const Outcome tooShort = RunAsync(shortWav, ImportSettings{});
    EXPECT_FALSE(tooShort.ok);
    EXPECT_NE(tooShort.message.indexOf("too short"), -1) << tooShort.message.toStdString();
    for (const fs::path& quiet : {silentWav, nearlySilentWav}) {
        const Outcome silent = RunAsync(quiet, ImportSettings{});
        EXPECT_FALSE(silent.ok);
        EXPECT_EQ(silent.message.toStdString(), kSilentText);
        EXPECT_TRUE(silent.passes.isEmpty());   // refused before Praat starts
    }
}

TEST_F(FailingAnalysis, CancelEndsTheProgramAndOneRunAtATime)
{
    UseAnalyzer("exec sleep 30");
    const fs::path a = work / "a.wav";
    test::WriteText(a, "any");
    AnalysisRun first;
    first.start(a, ImportSettings{}, test::TemplateFSeq());
    EXPECT_TRUE(first.running());
    AnalysisRun second;
    EXPECT_THROW(second.start(a, ImportSettings{}, test::TemplateFSeq()), Error);
    EXPECT_THROW(AnalysisRun::RunBlocking(a, ImportSettings{}, test::TemplateFSeq()), Error);
    first.cancel();
    QEventLoop loop;
    bool ok = true;
    QString message;
    QObject::connect(&first, &AnalysisRun::finished, [&](bool success, const QString& text) {
        ok = success;
        message = text;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, kCancelledText);
    EXPECT_FALSE(first.running());
    // The next analysis may start.
    DeleteIniKey(kAnalyzerSection, kAnalyzerKey);
    EXPECT_NO_THROW(second.start(Speak("b.wav", "aa"), ImportSettings{}, test::TemplateFSeq()));
    second.cancel();
    QObject::connect(&second, &AnalysisRun::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

// A WAV file: the header of one data chunk that announces `announced` bytes,
// then the samples given (16-bit PCM, or 32-bit float when `floats`).
std::string Wav(std::uint32_t announced, const std::vector<float>& samples, bool floats)
{
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const int width = floats ? 4 : 2;
    std::string w = "RIFF";
    le(w, 36 + announced, 4);
    w += "WAVEfmt ";
    le(w, 16, 4);
    le(w, floats ? 3 : 1, 2);
    le(w, 1, 2);
    le(w, 22050, 4);
    le(w, 22050 * width, 4);
    le(w, width, 2);
    le(w, 8 * width, 2);
    w += "data";
    le(w, announced, 4);
    for (float x : samples) {
        if (floats) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &x, 4);
            le(w, bits, 4);
        } else {
            le(w, static_cast<std::uint32_t>(static_cast<std::int16_t>(x * 32767)), 2);
        }
    }
    return w;
}

TEST_F(FailingAnalysis, SoundsThatLieAboutThemselvesAreRefusedBeforeTheAnalyzerRuns)
{
    // The analyzer must not be reached: it would say so.
    UseAnalyzer("echo 'Error: the analyzer was reached' >&2; exit 3");
    std::vector<float> tone(1000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) / 5));
    std::vector<float> withNan = tone;
    withNan[500] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withInf = tone;
    withInf[10] = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"cut.wav", Wav(10'000'000, tone, false), "is cut short: its header announces 10000000 bytes of sound, but only 2000"},
        {"nan.wav", Wav(4000, withNan, true), "not numbers"},
        {"inf.wav", Wav(4000, withInf, true), "not numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteText(work / c.name, c.bytes);
        AnalysisRun run;
        try {
            run.start(work / c.name, ImportSettings{}, test::TemplateFSeq());
            ADD_FAILURE() << "started";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.shown), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
        EXPECT_FALSE(run.running());
    }
}

TEST_F(Analysis, ANameThatIsNoTextImportsAsItsBytes)
{
    const fs::path odd = work / "caf\xe9 \xff.wav";
    fs::copy_file(Speak("plain.wav", "aaaa"), odd);
    const TFSeq f = Import(odd);
    EXPECT_GT(MiddleMedian(f, Pitch, 0), 0);
}

// A sound the sound library cannot read goes to the analyzer whole; a name
// that is no text reaches it through a link of a plain name.
TEST_F(FailingAnalysis, ASoundGoingWholeToTheAnalyzerIsFoundUnderANameThatIsNoText)
{
    UseAnalyzer("if [ -f \"$4$5\" ]; then echo \"Error: read $5\" >&2; fi; exit 3");
    const fs::path odd = work / "caf\xe9 \xff.wav";
    test::WriteText(odd, "no sound the sound library reads");
    const Outcome o = RunAsync(odd, ImportSettings{});
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.message.toStdString().find("read sound.wav"), std::string::npos) << o.message.toStdString();
}

TEST_F(FailingAnalysis, MissingSoundIsRefusedBeforeAnythingRuns)
{
    AnalysisRun run;
    EXPECT_THROW(run.start(work / "nothing.wav", ImportSettings{}, test::TemplateFSeq()), Error);
    EXPECT_FALSE(run.running());
}

// ---- the dispatch -------------------------------------------------------------

TEST_F(Analysis, DispatchPicksTheRoadByExtension)
{
    const fs::path a = Speak("a.wav", "aaaa");
    const fs::path upper = work / "VOICE.WAV";
    fs::copy_file(a, upper);
    TFSeq f = test::TemplateFSeq();
    EXPECT_EQ(ImportFile(f, upper, ImportSettings{}), OpenKind::Sound);
    EXPECT_NE(f, test::TemplateFSeq());

    test::WriteText(work / "mod.song", "x");
    TFSeq g = test::TemplateFSeq();
    EXPECT_EQ(ImportFile(g, work / "mod.song", ImportSettings{}), OpenKind::Unknown);
    EXPECT_EQ(g, test::TemplateFSeq());
    EXPECT_EQ(OpenKindFor("take.FLAC"), OpenKind::Sound);
    EXPECT_EQ(OpenKindFor("take.mp3"), OpenKind::Sound);
}

}  // namespace
}  // namespace vocalith
