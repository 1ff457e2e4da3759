#include "audio/audio_out.h"
#include "jack_capture.h"
#include "midi/jack_rig.h"
#include "model/error.h"
#include "model/synth_law.h"
#include "synth/wav_file.h"
#include "test_support.h"
#include "wandering_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

using namespace vocalith;
using namespace std::chrono_literals;
using vocalith::test::WaitFor;

namespace {

constexpr const char* kCapture = "Jack: capture";

TFSeq Busy(int endPoint)
{
    TFSeq f = test::TemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 3);
    FSeqSetHeader(f, HeaderField::SpeedAdjust, 64);
    FSeqSetHeader(f, HeaderField::EndPoint, endPoint);
    test::FillWanderingCurves(f, 9, false);
    for (int fr = 0; fr < kMaxFrames; ++fr)
        for (int op = 0; op < kOperators; ++op)
            FSeqSetULevel(f, fr, op, 127);   // voiced only: no doubt about where sound starts
    return f;
}

// Every operator at its loudest on one frequency: the sum lies far beyond full scale.
TFSeq Loud()
{
    TFSeq f = test::TemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 0);
    FSeqSetHeader(f, HeaderField::SpeedAdjust, 64);
    FSeqSetHeader(f, HeaderField::EndPoint, 63);
    for (int fr = 0; fr < 128; ++fr) {
        FSeqSetPitch(f, fr, HzToSynthValueClamped(200, kMaxPitch));
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVFreq(f, fr, op, HzToSynthValueClamped(600, kMaxFreq));
            FSeqSetVLevel(f, fr, op, 0);
            FSeqSetUFreq(f, fr, op, HzToSynthValueClamped(3000, kMaxFreq));
            FSeqSetULevel(f, fr, op, 0);
        }
    }
    return f;
}

float Peak(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float s : x)
        peak = std::max(peak, std::abs(s));
    return peak;
}

class AudioOutJack : public ::testing::Test {
protected:
    test::JackRig rig;
    test::JackCapture capture;
    AudioOut out;
};

TEST_F(AudioOutJack, TheCaptureClientIsListedAndReceivesTheRenderingSampleForSample)
{
    const auto names = AudioOutputNames();
    EXPECT_NE(std::find(names.begin(), names.end(), kCapture), names.end());

    const TFSeq fseq = Busy(63);
    out.play(fseq, {}, kCapture);
    EXPECT_EQ(out.sampleRate(), capture.sampleRate());
    ASSERT_TRUE(WaitFor(10s, [&] { return out.finished(); }));
    std::this_thread::sleep_for(50ms);   // the last period on its way through the server
    out.close();
    EXPECT_FALSE(out.isOpen());
    EXPECT_TRUE(capture.waitDisconnected(5s));

    RenderOptions o;
    o.sampleRate = capture.sampleRate();
    const std::vector<float> expected = test::FromFirstSound(RenderFSeqSound(fseq, o));
    const std::vector<float> heard = test::FromFirstSound(capture.samples());
    ASSERT_GE(heard.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
    EXPECT_TRUE(std::all_of(heard.begin() + expected.size(), heard.end(), [](float s) { return s == 0.0f; }));
}

TEST_F(AudioOutJack, StopSilencesAtOnceAndTheNextPlayStartsOverOnTheOpenOutput)
{
    const TFSeq fseq = Busy(511);
    out.play(fseq, {}, kCapture);
    ASSERT_TRUE(WaitFor(5s, [&] { return out.frame() >= 20; }));
    EXPECT_FALSE(out.finished());
    out.stop();
    EXPECT_EQ(out.frame(), -1);
    EXPECT_FALSE(out.isPlaying());
    EXPECT_TRUE(out.isOpen());
    // Within two periods of 256 samples the output is silent, and stays so.
    const std::size_t atStop = capture.samples().size();
    std::this_thread::sleep_for(150ms);
    const std::vector<float> after = capture.samples();
    ASSERT_GT(after.size(), atStop + 1024);
    EXPECT_TRUE(std::all_of(after.begin() + atStop + 512, after.end(), [](float s) { return s == 0.0f; }));

    // Play again: the same output, the sound from its first frame.
    capture.clear();
    out.play(fseq, {}, kCapture);
    EXPECT_LE(out.frame(), 0);
    ASSERT_TRUE(WaitFor(5s, [&] { return out.frame() >= 10; }));
    RenderOptions o;
    o.sampleRate = capture.sampleRate();
    const std::vector<float> expected = test::FromFirstSound(RenderFSeqSound(fseq, o));
    const std::vector<float> heard = test::FromFirstSound(capture.samples());
    ASSERT_GT(heard.size(), 2000u);
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + 2000, expected.begin()));

    // A play in place of a play, then the end.
    out.play(Busy(20), {}, kCapture);
    ASSERT_TRUE(WaitFor(5s, [&] { return out.finished(); }));
    out.close();
}

// Play never clips: what reaches the sound server stays below the same
// ceiling the saved .wav file peaks at, however far the operators' sum goes.
TEST_F(AudioOutJack, ALoudFSeqPlaysBelowTheCeilingTheWavFilePeaksAt)
{
    const TFSeq fseq = Loud();
    out.play(fseq, {}, kCapture);
    ASSERT_TRUE(WaitFor(10s, [&] { return out.finished(); }));
    std::this_thread::sleep_for(50ms);
    out.close();
    const float ceiling = static_cast<float>(std::pow(10.0, kCeilingDbfs / 20));
    const float heard = Peak(capture.samples());
    EXPECT_LE(heard, ceiling);
    EXPECT_GT(heard, 0.9f * ceiling);

    test::TempDir dir;
    FSeqSaveWav(fseq, dir / "loud.wav");
    EXPECT_NEAR(test::WavPeak(dir / "loud.wav"), heard, 2.0f / 32768);
}

// A recorded clip at another rate keeps its pitch and its length in time,
// and a play of the FSeq in its place takes over.
TEST_F(AudioOutJack, AClipPlaysAtItsOwnPitchAndLengthWhateverItsRate)
{
    const int clipRate = capture.sampleRate() / 2;
    constexpr double kHz = 441.0;
    std::vector<float> clip(clipRate / 4);   // 0.25 s
    for (std::size_t i = 0; i < clip.size(); ++i)
        clip[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * kHz * (i + 1) / clipRate));
    out.playClip(clip, clipRate, kCapture);
    EXPECT_EQ(out.frame(), -1);
    ASSERT_TRUE(WaitFor(5s, [&] { return out.finished(); }));
    EXPECT_EQ(out.position(), 2 * clip.size());
    std::this_thread::sleep_for(50ms);
    const std::vector<float> heard = test::FromFirstSound(capture.samples());
    const auto sounding = std::find_if(heard.rbegin(), heard.rend(), [](float s) { return s != 0.0f; });
    EXPECT_NEAR(static_cast<double>(heard.rend() - sounding), 2.0 * clip.size(), 4);
    const double period = test::PeriodSamples(heard, 0, heard.size() / 2, 50, 200);
    EXPECT_NEAR(capture.sampleRate() / period, kHz, 1.0);
    EXPECT_NEAR(Peak(heard), 0.5f, 0.01f);

    out.playClip(std::vector<float>(clipRate * 10, 0.25f), clipRate, kCapture);
    out.play(Busy(20), {}, kCapture);
    ASSERT_TRUE(WaitFor(5s, [&] { return out.finished(); }));
    EXPECT_THROW(out.playClip(clip, 0, kCapture), Error);
    out.close();
}

TEST_F(AudioOutJack, AMissingOutputIsToldAndNothingPlays)
{
    try {
        out.play(Busy(63), {}, "Jack: nowhere");
        FAIL() << "played on a missing output";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "The audio output \"Jack: nowhere\" is not available. Choose another one under "
                               "Audio Out in the configuration.");
    }
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(out.frame(), -1);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(capture.heardSound());
}

TEST(AudioOut, NoOutputAtAllIsOneClearMessage)
{
    // Without a JACK server the sound systems of a machine without a sound card offer nothing.
    if (!AudioOutputNames().empty())
        GTEST_SKIP() << "this machine has an audio output";
    AudioOut out;
    try {
        out.play(test::TemplateFSeq(), {}, "");
        FAIL() << "played without an output";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "No audio output is available, so the FSeq cannot be played here.");
    }
    EXPECT_FALSE(out.isOpen());
}

}  // namespace
