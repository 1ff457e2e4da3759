#include "model/error.h"
#include "model/praat_readers.h"
#include "damaged_input.h"
#include "model/synth_law.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vocalith;

namespace {

const std::string kShortHeader = "File type = \"ooTextFile short\"";
const std::string kCurrentHeader = "File type = \"ooTextFile\"";

TFSeq Marked(int format) { return test::MarkedFSeq(format, 27, 27); }

std::string Join(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

// A short-text Formant: each frame lists its formant frequencies (bandwidths made up).
std::string FormantText(const std::vector<std::vector<std::string>>& frames, const std::string& header = kShortHeader,
                        const std::string& objectClass = "\"Formant\"")
{
    std::vector<std::string> l{header, objectClass, "", "0", "1", std::to_string(frames.size()), "0.01", "0.005", "5"};
    for (const auto& fr : frames) {
        l.push_back("0.0031");
        l.push_back(std::to_string(fr.size()));
        for (const auto& hz : fr) {
            l.push_back(hz);
            l.push_back("120.5");
        }
    }
    return Join(l);
}

std::string PitchText(const std::vector<std::vector<std::string>>& frames)
{
    std::vector<std::string> l{kCurrentHeader, "Object class = \"Pitch 1\"", "", "0", "1",
                               std::to_string(frames.size()), "0.01", "0.02", "600", "15"};
    for (const auto& fr : frames) {
        l.push_back("0.5");
        l.push_back(std::to_string(fr.size()));
        for (const auto& hz : fr) {
            l.push_back(hz);
            l.push_back("0.9");
        }
    }
    return Join(l);
}

std::string IntensityText(const std::vector<std::string>& values)
{
    std::vector<std::string> l{kCurrentHeader, "Object class = \"Intensity 2\"", "", "0", "1",
                               std::to_string(values.size()), "0.01", "0.02", "1", "1", "1", "1", "1"};
    l.insert(l.end(), values.begin(), values.end());
    return Join(l);
}

struct Interval {
    std::string start, end, label;
};

std::string TextGridText(const std::string& duration, const std::vector<Interval>& intervals)
{
    std::vector<std::string> l{kCurrentHeader, "Object class = \"TextGrid\"", "", "0", duration, "<exists>", "1",
                               "\"IntervalTier\"", "\"vuv\"", "0", duration, std::to_string(intervals.size())};
    for (const auto& iv : intervals) {
        l.push_back(iv.start);
        l.push_back(iv.end);
        l.push_back(iv.label);
    }
    return Join(l);
}

// The text with line `number` (from 1) replaced.
std::string WithLine(const std::string& text, int number, const std::string& line)
{
    std::size_t start = 0;
    for (int i = 1; i < number; ++i)
        start = text.find('\n', start) + 1;
    return text.substr(0, start) + line + text.substr(text.find('\n', start));
}

enum class Encoding { Lf, CrLf, Cr, Utf8Bom, Utf16LeBom, Utf16BeBom, Utf16LeBare };

// Re-encodes ASCII text written with LF line ends.
std::string Encode(const std::string& text, Encoding e)
{
    std::string lines;
    const char* end = e == Encoding::CrLf ? "\r\n" : (e == Encoding::Cr ? "\r" : "\n");
    for (char c : text)
        lines += c == '\n' ? std::string(end) : std::string(1, c);
    auto utf16 = [&](bool big, bool bom) {
        std::string out = bom ? (big ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) : std::string();
        for (char c : lines) {
            out += big ? std::string(1, '\0') + c : std::string(1, c) + '\0';
        }
        return out;
    };
    switch (e) {
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + lines;
    case Encoding::Utf16LeBom: return utf16(false, true);
    case Encoding::Utf16BeBom: return utf16(true, true);
    case Encoding::Utf16LeBare: return utf16(false, false);
    default: return lines;
    }
}


}  // namespace

// ---- conversions ---------------------------------------------------------------

TEST(HzToValue, FollowsTheSynthesizersLaw)
{
    // 440 Hz lies at 13430.5 (halves to even), an octave is 512 values.
    EXPECT_EQ(HzToFreqValue("440"), 13430);
    EXPECT_EQ(HzToFreqValue(" 880 "), 13942);
    EXPECT_EQ(HzToFreqValue(std::uint16_t{220}), 12918);
    EXPECT_EQ(HzToPitchValue("110"), 12406);
    // Every value the conversion gives plays within half a value (1.2 cents) of its hertz.
    for (double hz = 20; hz < 23000; hz *= 1.037) {
        const std::string text = std::to_string(hz);
        for (int v : {int(HzToFreqValue(text)), int(HzToPitchValue(text))})
            EXPECT_NEAR(1200 * std::log2(SynthValueToHz(v) / hz), 0, 1.18) << hz << " Hz";
    }
    // 0 Hz is no frequency: above every store's limit, so it stores as the top value.
    EXPECT_EQ(HzToFreqValue("0"), 0xFFFF);
    EXPECT_EQ(HzToFreqValue(std::uint16_t{0}), 0xFFFF);
    EXPECT_GT(HzToFreqValue("1e9"), kMaxPitch);
}

TEST(HzToValue, RefusesTextThatIsNoFrequency)
{
    for (const char* text : {"", "abc", "220,5", "1e", "inf", "nan", "0x10", "-5", "12 Hz"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(HzToFreqValue(text), Error);
        EXPECT_THROW(HzToPitchValue(text), Error);
    }
}

// ---- table readers ---------------------------------------------------------------

TEST(PraatReaders, FormantFramesResampleOntoOperators)
{
    // Two source frames over 128 frames: 64 FSeq frames per source frame.
    const std::string text =
        FormantText({{"500", "1500", "2500"}, {"300", "600", "900", "1200", "1500", "1800", "2100", "2400", "2700"}});
    test::TempDir dir;
    test::WriteText(dir / "formant.txt", text);

    TFSeq f = Marked(0);
    FSeqReadFormantFile(f, dir / "formant.txt", true, false);

    const std::vector<const char*> first{"500", "1500", "2500"};
    const std::vector<const char*> second{"300", "600", "900", "1200", "1500", "1800", "2100", "2400"};
    // Frame 32 sits half way (index 0.5, halves to even: 0); frame 96 (1.5) reaches
    // index 2, past the table, and takes the last entry.
    for (int frame : {0, 31, 32, 33, 95, 96, 127}) {
        SCOPED_TRACE(frame);
        const bool fromFirst = frame <= 32;
        for (int op = 0; op < kOperators; ++op) {
            int want = 0;
            if (fromFirst && op < 3)
                want = HzToFreqValue(first[static_cast<std::size_t>(op)]);
            else if (!fromFirst)
                want = HzToFreqValue(second[static_cast<std::size_t>(op)]);
            EXPECT_EQ(FSeqGetVFreq(f, frame, op), want) << "operator " << op + 1;
            EXPECT_EQ(FSeqGetUFreq(f, frame, op), 3333);
        }
    }

    TFSeq u = Marked(0);
    FSeqReadFormantFile(u, dir / "formant.txt", false, true);
    EXPECT_EQ(FSeqGetUFreq(u, 0, 0), HzToFreqValue("500"));
    EXPECT_EQ(FSeqGetUFreq(u, 0, 5), 0);
    EXPECT_EQ(FSeqGetVFreq(u, 0, 0), 2222);
    // Frames past the current count are left alone.
    FSeqSetHeader(u, HeaderField::FrameFormat, 3);
    EXPECT_EQ(FSeqGetUFreq(u, 128, 0), 3333);
}

TEST(PraatReaders, HeaderFormsAndEncodingsReadAlike)
{
    const std::vector<std::vector<std::string>> frames{{"700", "1200"}, {"650", "1100", "2600"}, {"400"}};
    test::TempDir dir;
    test::WriteText(dir / "ref.txt", FormantText(frames));
    TFSeq ref = Marked(1);
    FSeqReadFormantFile(ref, dir / "ref.txt", true, true);

    const std::vector<std::pair<std::string, std::string>> heads{
        {kShortHeader, "\"Formant\""},
        {kShortHeader, "Object class = \"Formant 1\""},
        {kCurrentHeader, "Object class = \"Formant 2\""},
    };
    for (const auto& [header, cls] : heads) {
        for (Encoding e : {Encoding::Lf, Encoding::CrLf, Encoding::Cr, Encoding::Utf8Bom, Encoding::Utf16LeBom,
                           Encoding::Utf16BeBom, Encoding::Utf16LeBare}) {
            SCOPED_TRACE(cls + " / encoding " + std::to_string(static_cast<int>(e)));
            test::WriteText(dir / "f.txt", Encode(FormantText(frames, header, cls), e));
            TFSeq f = Marked(1);
            FSeqReadFormantFile(f, dir / "f.txt", true, true);
            EXPECT_EQ(f.Dump, ref.Dump);
        }
    }
}

TEST(PraatReaders, PitchTakesTheChosenCandidateAndBridgesUnvoicedFrames)
{
    // 256 source frames over 512: frame b reads source round(b / 2).
    std::vector<std::vector<std::string>> frames;
    for (int j = 0; j < 256; ++j)
        frames.push_back({std::to_string(100 + j), "50", "400"});
    frames[0] = {"0", "180"};   // unvoiced at the start: held from the first voiced frame
    frames[5] = {"0", "180"};   // unvoiced: the chosen candidate is 0 Hz
    frames[6] = {};             // no candidate at all
    frames[255] = {"0"};        // unvoiced at the end: held from the last voiced frame
    test::TempDir dir;
    test::WriteText(dir / "pitch.txt", PitchText(frames));

    TFSeq f = Marked(3);
    FSeqReadPitchFile(f, dir / "pitch.txt");

    const auto value = [](int hz) { return HzToPitchValue(std::to_string(hz)); };
    const std::vector<std::pair<int, int>> frameToSource{{1, 1}, {2, 1}, {3, 2}, {7, 4}, {509, 254}};
    for (auto [frame, source] : frameToSource)
        EXPECT_EQ(FSeqGetPitch(f, frame), value(100 + source)) << "frame " << frame;
    EXPECT_EQ(FSeqGetPitch(f, 0), value(101));
    EXPECT_EQ(FSeqGetPitch(f, 511), value(354));
    // Sources 5 and 6 lie a third and two thirds of the way from source 4 to 7.
    const double a = value(104), b = value(107);
    EXPECT_EQ(FSeqGetPitch(f, 10), static_cast<int>(std::nearbyint(a + (b - a) / 3)));
    EXPECT_EQ(FSeqGetPitch(f, 12), static_cast<int>(std::nearbyint(a + 2 * (b - a) / 3)));
    EXPECT_EQ(FSeqGetVFreq(f, 12, 0), 2222);

    // Nothing voiced at all: refused, the record untouched.
    test::WriteText(dir / "none.txt", PitchText({{"0"}, {}, {"0", "300"}}));
    TFSeq g = Marked(3);
    EXPECT_THROW(FSeqReadPitchFile(g, dir / "none.txt"), Error);
    EXPECT_EQ(g.Dump, Marked(3).Dump);
}

TEST(PraatReaders, IntensityBecomesOneOperatorsLevelsInSynthesizerSteps)
{
    // Three source frames over 128: frames 0-21 read the first, 22-63 the second, 65-127 the third.
    test::TempDir dir;
    test::WriteText(dir / "amp3.txt", IntensityText({"60", "120", "-5.5"}));

    // 115 % is a gain of 1.214 dB; 0.753 dB a step: 61.214 dB is 81.3 steps.
    TFSeq f = Marked(0);
    FSeqReadAmplitudeFile(f, dir / "amp3.txt", 3, 115, true, false);
    const std::vector<std::pair<int, int>> levels{{0, 127 - 81}, {21, 46}, {22, 0}, {63, 0}, {66, 127}, {127, 127}};
    for (auto [frame, level] : levels) {
        EXPECT_EQ(FSeqGetVLevel(f, frame, 2), level) << "frame " << frame;
        EXPECT_EQ(FSeqGetULevel(f, frame, 2), 27);
        EXPECT_EQ(FSeqGetVLevel(f, frame, 1), 27);
    }

    TFSeq u = Marked(0);
    FSeqReadAmplitudeFile(u, dir / "amp3.txt", 8, 100, false, true);
    EXPECT_EQ(FSeqGetULevel(u, 0, 7), 127 - 80);   // 79.68 steps
    EXPECT_EQ(FSeqGetULevel(u, 30, 7), 0);
    EXPECT_EQ(FSeqGetVLevel(u, 0, 7), 27);

    // A 20 dB step in the sound is 26 to 27 steps, whatever the pre-amplification.
    test::WriteText(dir / "step.txt", IntensityText({"50", "70"}));
    for (int preAmp : {50, 100, 115, 200}) {
        TFSeq s = Marked(0);
        FSeqReadAmplitudeFile(s, dir / "step.txt", 1, preAmp, true, false);
        const int step = FSeqGetVLevel(s, 0, 0) - FSeqGetVLevel(s, 127, 0);
        EXPECT_GE(step, 26) << preAmp;
        EXPECT_LE(step, 27) << preAmp;
    }
    // Pre-amplification 0 silences; silence (0 dB) stays silent under any gain.
    TFSeq z = Marked(0);
    FSeqReadAmplitudeFile(z, dir / "amp3.txt", 1, 0, true, false);
    EXPECT_EQ(FSeqGetVLevel(z, 30, 0), 127);
    test::WriteText(dir / "quiet.txt", IntensityText({"0", "1e-12", "0.376", "0.377"}));
    FSeqReadAmplitudeFile(z, dir / "quiet.txt", 1, 200, true, false);
    for (int frame : {0, 32, 64})
        EXPECT_EQ(FSeqGetVLevel(z, frame, 0), 127) << frame;
    EXPECT_EQ(FSeqGetVLevel(z, 127, 0), 127 - 8);   // (0.377 + 6.02) / 0.753 = 8.496
}

TEST(PraatReaders, VoicingDampsInsideItsIntervals)
{
    // 2.5 s over 128 frames: 1.25 s is frame 64, shared by both intervals.
    const std::string grid = TextGridText("2.5", {{"0", "1.25", "\"U\""}, {"1.25", "2.5", "\"V\""}});
    test::TempDir dir;
    test::WriteText(dir / "vuv.txt", grid + "\n\n");   // blank lines at the end are harmless

    TFSeq f = Marked(0);
    FSeqSetVLevel(f, 0, 0, 0);
    FSeqReadVoicingFile(f, dir / "vuv.txt", 50, 0);

    struct Expect {
        int frame, vLevel, uLevel;
    };
    for (const Expect& e : std::vector<Expect>{{1, 77, 27}, {63, 77, 27}, {64, 77, 127}, {65, 27, 127}, {127, 27, 127}}) {
        SCOPED_TRACE(e.frame);
        for (int op = 0; op < 6; ++op) {
            EXPECT_EQ(FSeqGetVLevel(f, e.frame, op), e.vLevel);
            EXPECT_EQ(FSeqGetULevel(f, e.frame, op), e.uLevel);
        }
        EXPECT_EQ(FSeqGetVLevel(f, e.frame, 6), 27);   // operators 7 and 8 are never damped
        EXPECT_EQ(FSeqGetULevel(f, e.frame, 7), 27);
    }
    EXPECT_EQ(FSeqGetVLevel(f, 0, 0), 127 - 64);   // 63.5 rounds to even

    // With a frequency limit, a voiced stretch silences only the unvoiced
    // operators below it, frame by frame; the unvoiced stretch is as before.
    TFSeq g = Marked(0);
    for (int frame = 0; frame < 128; ++frame)
        for (int op = 0; op < 6; ++op)
            FSeqSetUFreq(g, frame, op, HzToSynthValueClamped(op < 3 ? 2500 : 8000, kMaxFreq));
    FSeqSetUFreq(g, 100, 4, HzToSynthValueClamped(4000, kMaxFreq));
    FSeqReadVoicingFile(g, dir / "vuv.txt", 0, 0, 5500);
    for (int op = 0; op < 6; ++op) {
        SCOPED_TRACE(op);
        EXPECT_EQ(FSeqGetVLevel(g, 10, op), 127);
        EXPECT_EQ(FSeqGetULevel(g, 10, op), 27);
        EXPECT_EQ(FSeqGetVLevel(g, 100, op), 27);
        EXPECT_EQ(FSeqGetULevel(g, 100, op), op < 3 || op == 4 ? 127 : 27);
    }
}

TEST(PraatReaders, DecimalPointHoldsUnderACommaLocale)
{
    test::TempDir dir;
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The system's own German locale when it has one; otherwise one built once
    // per machine into the temporary folder (localedef takes seconds).
    bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (!german) {
        const auto cache = std::filesystem::temp_directory_path() / "vocalith-test-locales";
        const auto built = cache / "de_DE.UTF-8";
        if (!std::filesystem::exists(built / "LC_NUMERIC")) {
            // Built beside and renamed into place, so tests running side by side
            // never see half a locale.
            std::filesystem::create_directories(cache);
            const auto scratch = dir / "de_DE.UTF-8";
            if (test::RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", scratch.string()}).status != 0)
                GTEST_SKIP() << "cannot build a German locale here";
            const auto staged = cache / ("building-" + std::to_string(::getpid()));
            std::filesystem::remove_all(staged);
            std::filesystem::copy(scratch, staged, std::filesystem::copy_options::recursive);
            std::error_code ec;
            std::filesystem::rename(staged, built, ec);
            if (ec)   // another test put it there first
                std::filesystem::remove_all(staged);
        }
        ::setenv("LOCPATH", cache.c_str(), 1);
        german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        ::unsetenv("LOCPATH");
    }
    if (!german)
        GTEST_SKIP() << "German locale not taken";

    test::WriteText(dir / "amp.txt", IntensityText({"60.5"}));
    TFSeq f = Marked(0);
    FSeqReadAmplitudeFile(f, dir / "amp.txt", 1, 100, true, false);
    const int freq = HzToFreqValue("220.0");
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_EQ(FSeqGetVLevel(f, 0, 0), 127 - 80);   // 60.5 dB, 80.3 steps
    EXPECT_EQ(freq, 12918);
}

// ---- refused and damaged files ----------------------------------------------------

TEST(PraatReaderErrors, RefusedFilesLeaveTheRecordAlone)
{
    using Reader = std::function<void(TFSeq&, const std::filesystem::path&)>;
    const Reader formant = [](TFSeq& f, const auto& p) { FSeqReadFormantFile(f, p, true, true); };
    const Reader pitch = [](TFSeq& f, const auto& p) { FSeqReadPitchFile(f, p); };
    const Reader amp = [](TFSeq& f, const auto& p) { FSeqReadAmplitudeFile(f, p, 1, 100, true, true); };
    const Reader vuv = [](TFSeq& f, const auto& p) { FSeqReadVoicingFile(f, p, 0, 0); };

    std::string badSecondFrame = FormantText({{"500"}, {"5OO"}});   // frame 2's frequency on line 16
    std::string longForm = Join({kCurrentHeader, "Object class = \"Intensity 2\"", "", "xmin = 0 ", "xmax = 1 ",
                                 "nx = 3 ", "dx = 0.01 "});
    std::string shortGrid = TextGridText("1", {{"0", "0.5", "\"V\""}});
    shortGrid.erase(shortGrid.size() - 4);   // the last label is cut off

    struct Case {
        const char* what;
        Reader reader;
        std::string content;
        std::string fragment;
    };
    const std::vector<Case> cases{
        {"foreign header", formant, "File type = \"ooBinaryFile\"\nFormant\n", "not a Praat short text file"},
        {"empty", pitch, "", "empty"},
        {"bad number late in the file", formant, badSecondFrame, "line 16 holds \"5OO\" where a number"},
        {"fewer frames than announced", formant, WithLine(FormantText({{"500"}, {"600"}}), 6, "3"), "ends early"},
        {"no frames", amp, IntensityText({}), "0 frames"},
        {"another kind of object", formant, PitchText({{"100"}}), "Pitch object where a Formant object"},
        {"negative frequency", pitch, PitchText({{"120"}, {"-100"}}), "line 17 holds \"-100\", which is not a valid"},
        {"count that is no integer", pitch, WithLine(PitchText({{"120"}}), 12, "1.5"), "line 12 holds \"1.5\" where a count"},
        {"long text form", amp, longForm, "long text file"},
        {"zero duration", vuv, TextGridText("0", {{"0", "0", "\"V\""}}), "duration"},
        {"interval cut short", vuv, shortGrid, "ends early"},
        {"unreadable duration", vuv, TextGridText("x", {}), "line 5 holds \"x\""},
    };

    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "result.txt";
        test::WriteText(file, c.content);
        test::ExpectRefusedAndUnchanged(Marked(2), file, c.fragment, c.reader);
    }

    TFSeq f = Marked(0);
    EXPECT_THROW(FSeqReadPitchFile(f, dir / "missing.txt"), Error);
}

// ---- the real analysis program ------------------------------------------------------

TEST(PraatAnalysis, SpeechFromEspeakReadsPlausibly)
{
    if (!test::HaveProgram("praat") || !test::HaveProgram("espeak-ng"))
        GTEST_SKIP() << "praat or espeak-ng is not installed";
    test::TempDir dir;
    const auto wav = dir / "speech.wav";
    ASSERT_EQ(test::RunProgram({"espeak-ng", "-w", wav.string(), "hello world, we are reading formants today"}).status, 0);
    const auto run = test::RunProgram(
        {"praat", "--run", test::FixturePath("praat/analyse_speech.praat").string(), wav.string(), dir.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;

    TFSeq f = test::TemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 3);
    const int frames = FSeqFrameCount(f);
    for (int i = 0; i < frames; ++i)
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVLevel(f, i, op, 0);
            FSeqSetULevel(f, i, op, 0);
        }
    FSeqReadFormantFile(f, dir / "formant.txt", true, false);
    FSeqReadPitchFile(f, dir / "pitch.txt");
    FSeqReadAmplitudeFile(f, dir / "amp2.txt", 7, 100, true, false);
    FSeqReadAmplitudeFile(f, dir / "amp1.txt", 8, 100, true, false);
    FSeqReadVoicingFile(f, dir / "vuv.txt", 0, 0);

    TFSeq wide = f;   // the UTF-16 TextGrid (labels "V" and "ü") gives the same stretches
    for (int i = 0; i < frames; ++i)
        for (int op = 0; op < 6; ++op) {
            FSeqSetVLevel(wide, i, op, 0);
            FSeqSetULevel(wide, i, op, 0);
        }
    FSeqReadVoicingFile(wide, dir / "vuv16.txt", 0, 0);
    EXPECT_EQ(wide, f);

    // A voiced frame keeps its voiced level and loses the unvoiced one.
    int voiced = 0, pitched = 0, firstInRange = 0, ascending = 0;
    std::vector<long double> f1;
    for (int i = 0; i < frames; ++i) {
        const bool isVoiced = FSeqGetVLevel(f, i, 0) == 0 && FSeqGetULevel(f, i, 0) == 127;
        if (!isVoiced)
            continue;
        ++voiced;
        const double hz = SynthValueToHz(FSeqGetPitch(f, i));
        if (hz >= 60 && hz <= 250)   // espeak's default voice speaks around 80-130 Hz
            ++pitched;
        const long double first = SynthValueToHz(FSeqGetVFreq(f, i, 0));
        f1.push_back(first);
        if (first >= 150 && first <= 1200)
            ++firstInRange;
        if (FSeqGetVFreq(f, i, 0) < FSeqGetVFreq(f, i, 1) && FSeqGetVFreq(f, i, 1) < FSeqGetVFreq(f, i, 2))
            ++ascending;
    }
    ASSERT_GT(voiced, frames / 4);
    EXPECT_GT(pitched, voiced * 9 / 10);
    EXPECT_GT(firstInRange, voiced * 8 / 10);
    EXPECT_EQ(ascending, voiced);
    std::nth_element(f1.begin(), f1.begin() + f1.size() / 2, f1.end());
    EXPECT_GT(f1[f1.size() / 2], 250);
    EXPECT_LT(f1[f1.size() / 2], 900);

    // Five formants were asked for: operators 6 to 8 hold none.
    for (int i = 0; i < frames; ++i)
        EXPECT_EQ(FSeqGetVFreq(f, i, 5) + FSeqGetVFreq(f, i, 7), 0) << "frame " << i;

    // Levels: speech sits some 40-90 dB, 53 to 120 steps of 0.753 dB, so no
    // frame reaches level 0, and the band-limited intensity never exceeds the
    // whole sound's by much.
    int loudest = 127;
    for (int i = 0; i < frames; ++i) {
        loudest = std::min(loudest, FSeqGetVLevel(f, i, 7));
        EXPECT_GE(FSeqGetVLevel(f, i, 7), 5);
        EXPECT_GE(FSeqGetVLevel(f, i, 6) + 3, FSeqGetVLevel(f, i, 7)) << "frame " << i;
    }
    EXPECT_LT(loudest, 67);
}
