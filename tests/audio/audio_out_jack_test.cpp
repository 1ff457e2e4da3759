#include "audio/audio_out.h"
#include "jack_capture.h"
#include "midi/jack_rig.h"
#include "model/error.h"
#include "test_support.h"
#include "wandering_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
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
