#include "synth/wav_file.h"
#include "model/error.h"
#include "model/file_io.h"
#include "test_support.h"
#include "wandering_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include <unistd.h>

using namespace vocalith;

namespace {

// Reads a .wav file with Python's own wave module: "channels rate width frames"
// on the first line, then every sample, one a line.
struct WaveSeen {
    int channels = 0, rate = 0, width = 0;
    std::vector<int> samples;
};

WaveSeen ReadWithPython(const std::filesystem::path& file)
{
    const char* script =
        "import sys, wave, array\n"
        "w = wave.open(sys.argv[1])\n"
        "print(w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes())\n"
        "a = array.array('h', w.readframes(w.getnframes()))\n"
        "print('\\n'.join(map(str, a)))\n";
    const auto r = test::RunProgram({"python3", "-c", script, file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    WaveSeen seen;
    std::size_t frames = 0;
    in >> seen.channels >> seen.rate >> seen.width >> frames;
    int v;
    while (in >> v)
        seen.samples.push_back(v);
    EXPECT_EQ(seen.samples.size(), frames);
    return seen;
}

TEST(WavFile, PythonReadsTheSamplesBack)
{
    test::TempDir dir;
    std::vector<float> samples;
    for (int i = 0; i < 1000; ++i)
        samples.push_back(0.9f * std::sin(i * 0.05f));
    samples.push_back(1.5f);    // beyond full scale: clips, does not wrap
    samples.push_back(-1.5f);
    for (int rate : {48000, 44100}) {
        SaveWav(dir / "a.wav", samples, rate);
        const WaveSeen seen = ReadWithPython(dir / "a.wav");
        EXPECT_EQ(seen.channels, 1);
        EXPECT_EQ(seen.rate, rate);
        EXPECT_EQ(seen.width, 2);
        ASSERT_EQ(seen.samples.size(), samples.size());
        for (std::size_t i = 0; i < 1000; ++i)
            ASSERT_NEAR(seen.samples[i], samples[i] * 32767.0, 3.0) << i;
        EXPECT_GE(seen.samples[1000], 32766);
        EXPECT_LE(seen.samples[1001], -32767);
    }
}

TEST(WavFile, FailedSaveLeavesTheOldFileWhole)
{
    test::TempDir dir;
    const auto target = dir / "keep.wav";
    test::WriteText(target, "old contents");
    EXPECT_THROW(SaveWav(dir / "missing" / "x.wav", {0.1f}, 48000), Error);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::geteuid() != 0) {   // root writes anywhere
        EXPECT_THROW(SaveWav(target, {0.1f}, 48000), Error);
    }
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(test::ReadText(target), "old contents");
}

TEST(WavFile, RenderingIsScaledDownOnlyWhenItWouldClip)
{
    std::vector<float> quiet{0.1f, -0.5f, 0.3f};
    FitToFullScale(quiet);
    EXPECT_EQ(quiet, (std::vector<float>{0.1f, -0.5f, 0.3f}));
    std::vector<float> loud{0.5f, -3.0f, 1.5f};
    FitToFullScale(loud);
    EXPECT_FLOAT_EQ(loud[1], -0.99f);
    EXPECT_FLOAT_EQ(loud[0], 0.165f);
}

TEST(WavFile, FSeqSavedAsSoundHasItsRenderedLength)
{
    test::TempDir dir;
    TFSeq busy = test::TemplateFSeq();
    FSeqSetHeader(busy, HeaderField::FrameFormat, 3);
    FSeqSetHeader(busy, HeaderField::EndPoint, 127);
    test::FillWanderingCurves(busy, 5, false);
    RenderOptions o;
    o.sampleRate = 44100;
    FSeqSaveWav(busy, dir / "busy.wav", o);
    const WaveSeen seen = ReadWithPython(dir / "busy.wav");
    EXPECT_EQ(seen.rate, 44100);
    EXPECT_EQ(seen.samples.size(), RenderFSeqSound(busy, o).size());
    EXPECT_TRUE(std::any_of(seen.samples.begin(), seen.samples.end(), [](int s) { return std::abs(s) > 1000; }));
}

}  // namespace
