// Steady vowels written as FSeqs, rendered by the converter and read back by
// praat's formant analysis: the first formant is heard where the FSeq puts it.

#include "model/fseq.h"
#include "model/sysex.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace vocalith;

namespace {

// f = 440 * 2^((2v - 26861) / 1024), inverted here on its own.
int HzToValue(double hz)
{
    return static_cast<int>(std::lround((1024.0 * std::log2(hz / 440.0) + 26861.0) / 2.0));
}
double ValueHz(int v) { return 440.0 * std::pow(2.0, (2.0 * v - 26861.0) / 1024.0); }

struct Operator {
    double hz;
    int level;
};

struct Vowel {
    const char* name;
    double pitchHz;
    std::vector<Operator> voiced;     // operators 1, 2, ...
    std::vector<Operator> unvoiced;   // operators 1, 2, ...
};

TFSeq SteadyVowel(const Vowel& v)
{
    TFSeq f = test::TemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 1);   // 256 frames
    FSeqSetHeader(f, HeaderField::EndPoint, 255);
    FSeqSetHeader(f, HeaderField::SpeedAdjust, 64);
    for (int fr = 0; fr < FSeqFrameCount(f); ++fr) {
        FSeqSetPitch(f, fr, HzToValue(v.pitchHz));
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVLevel(f, fr, op, 127);
            FSeqSetULevel(f, fr, op, 127);
        }
        for (std::size_t op = 0; op < v.voiced.size(); ++op) {
            FSeqSetVFreq(f, fr, static_cast<int>(op), HzToValue(v.voiced[op].hz));
            FSeqSetVLevel(f, fr, static_cast<int>(op), v.voiced[op].level);
        }
        for (std::size_t op = 0; op < v.unvoiced.size(); ++op) {
            FSeqSetUFreq(f, fr, static_cast<int>(op), HzToValue(v.unvoiced[op].hz));
            FSeqSetULevel(f, fr, static_cast<int>(op), v.unvoiced[op].level);
        }
    }
    return f;
}

// Male vowels, whose first formant spans a few harmonics. "oo" is a frame of
// an imported "oo" with the hiss band the import leaves at 7 kHz in a voiced
// stretch: the noise must stay in its band, or the analysis spends a formant
// on it below 5.5 kHz and reads F1 at F2.
TEST(RenderFormants, FirstFormantReadsWhereTheFSeqPutsIt)
{
    if (!test::HaveProgram("praat"))
        GTEST_SKIP() << "praat is needed";
    const Vowel vowels[] = {
        {"ee", 100, {{290, 0}, {2250, 12}, {2900, 18}, {3500, 24}}, {}},
        {"oo", 88, {{353, 2}, {1367, 14}, {2235, 16}, {3243, 24}, {3718, 26}}, {{7026, 41}}},
        {"ah", 110, {{700, 0}, {1150, 4}, {2600, 16}, {3300, 22}}, {}},
        {"er", 125, {{480, 0}, {1400, 8}, {2450, 14}, {3350, 22}}, {}},
    };
    test::TempDir dir;
    // The bench's analysis: 16 kHz, Burg, five formants below 5500 Hz, 25 ms;
    // the median of F1 over the middle half.
    const std::string measure = (dir / "f1.praat").string();
    test::WriteText(measure, "form F\n sentence file\nendform\n"
                             "Read from file: file$\n"
                             "d = Get total duration\n"
                             "Resample: 16000, 50\n"
                             "To Formant (burg): 0.005, 5, 5500, 0.025, 50\n"
                             "q = Get quantile: 1, d / 4, 3 * d / 4, \"hertz\", 0.5\n"
                             "writeInfoLine: q\n");
    for (const Vowel& v : vowels) {
        SCOPED_TRACE(v.name);
        TFSeq f = SteadyVowel(v);
        const std::string syx = (dir / (std::string(v.name) + ".syx")).string();
        const std::string wav = (dir / (std::string(v.name) + ".wav")).string();
        FSeqSaveSysex(f, syx);
        auto r = test::RunProgram({(test::BinDir() / "vocalith-convert").string(), syx, wav});
        ASSERT_EQ(r.status, 0) << r.err;
        r = test::RunProgram({"praat", "--run", "--no-pref-files", measure, wav});
        ASSERT_EQ(r.status, 0) << r.err;
        double read = 0;
        std::istringstream(r.out) >> read;
        const double stored = ValueHz(HzToValue(v.voiced[0].hz));
        ASSERT_GT(read, 0) << r.out;
        EXPECT_NEAR(12.0 * std::log2(read / stored), 0.0, 0.5) << "stored " << stored << " Hz, read " << read << " Hz";
    }
}

}  // namespace
