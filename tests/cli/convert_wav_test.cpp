#include "model/sysex.h"
#include "model/template.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace vocalith;

namespace {

test::ProcessResult RunConvert(std::vector<std::string> args)
{
    args.insert(args.begin(), (test::BinDir() / "vocalith-convert").string());
    return test::RunProgram(args);
}

// "channels rate frames" as Python's own wave module reads them.
std::string WaveHeader(const std::filesystem::path& file)
{
    return test::RunProgram({"python3", "-c",
                             "import sys, wave; w = wave.open(sys.argv[1]); "
                             "print(w.getnchannels(), w.getframerate(), w.getnframes())",
                             file.string()})
        .out;
}

TEST(ConvertWav, RendersTheFSeqToSound)
{
    test::TempDir dir;
    TFSeq f = MakeTemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 0);
    FSeqSetHeader(f, HeaderField::EndPoint, 99);
    FSeqSetHeader(f, HeaderField::SpeedAdjust, 64);   // 7.904 ms a frame
    FSeqSaveSysex(f, dir / "in.syx");

    auto r = RunConvert({(dir / "in.syx").string(), (dir / "out.wav").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(WaveHeader(dir / "out.wav"), "1 48000 37939\n");   // 100 frames

    r = RunConvert({(dir / "in.syx").string(), (dir / "out.wav").string(), "--rate", "44100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(WaveHeader(dir / "out.wav"), "1 44100 34857\n");

    r = RunConvert({(dir / "in.syx").string(), (dir / "out.wav").string(), "--rate", "22050"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vocalith-convert: --rate takes 44100 or 48000, not \"22050\" (see vocalith-convert --help)\n");
    EXPECT_EQ(WaveHeader(dir / "out.wav"), "1 44100 34857\n");   // the refused run left it alone
}

// The loudest sample of a 16-bit .wav in dB of full scale, as Python reads it.
double PeakDbfs(const std::filesystem::path& file)
{
    const std::string out = test::RunProgram({"python3", "-c",
                                              "import sys, wave, array, math; w = wave.open(sys.argv[1]); "
                                              "a = array.array('h', w.readframes(w.getnframes())); "
                                              "print(20 * math.log10(max(abs(s) for s in a) / 32768))",
                                              file.string()})
                                .out;
    return std::stod(out);
}

TEST(ConvertWav, PeakIsNormalisedUnlessAskedNotToAndTheVoiceSettingsAreTaken)
{
    test::TempDir dir;
    TFSeq f = MakeTemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 0);
    FSeqSetHeader(f, HeaderField::EndPoint, 99);
    for (int fr = 0; fr < 128; ++fr) {
        FSeqSetPitch(f, fr, 11000);
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVLevel(f, fr, op, op == 0 ? 30 : 127);
            FSeqSetULevel(f, fr, op, 127);
        }
        FSeqSetVFreq(f, fr, 0, 12000);
    }
    FSeqSaveSysex(f, dir / "in.syx");
    const std::string in = (dir / "in.syx").string(), out = (dir / "out.wav").string();

    struct Case {
        std::vector<std::string> options;
        double peakDb;
    };
    // Level 30 is 22.6 dB below a level-0 grain's -12 dBFS.
    for (const Case& c : {Case{{}, -1.0}, Case{{"--normalise-peak", "-6.5"}, -6.5},
                          Case{{"--no-normalise-peak"}, -12.0 - 30 * 0.753},
                          Case{{"--bandwidth", "70", "--skirt", "5", "--normalise-peak", "0"}, -0.09}}) {
        std::vector<std::string> args{in, out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = RunConvert(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NEAR(PeakDbfs(dir / "out.wav"), c.peakDb, 0.2) << testing::PrintToString(c.options);
    }

    for (const auto& [options, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--bandwidth", "128"}, "--bandwidth takes an integer from 0 to 127, not \"128\""},
             {{"--skirt", "x"}, "--skirt takes an integer from 0 to 7, not \"x\""},
             {{"--normalise-peak", "3"}, "--normalise-peak takes decibels from -60 to 0, not \"3\""}}) {
        std::vector<std::string> args{in, out};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = RunConvert(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "vocalith-convert: " + message + " (see vocalith-convert --help)\n");
    }
}

// A .syx plays with the voice its import kept beside it, unless the options
// say otherwise; a damaged one is warned about and the defaults play.
TEST(ConvertWav, TheVoiceKeptBesideTheInputPlaysIt)
{
    test::TempDir dir;
    TFSeq f = MakeTemplateFSeq();
    FSeqSetHeader(f, HeaderField::FrameFormat, 0);
    FSeqSetHeader(f, HeaderField::EndPoint, 60);
    for (int fr = 0; fr < 128; ++fr) {
        FSeqSetPitch(f, fr, 11000);
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVLevel(f, fr, op, op == 0 ? 0 : 127);
            FSeqSetULevel(f, fr, op, 127);
        }
        FSeqSetVFreq(f, fr, 0, 12500);
    }
    const auto in = dir / "in.syx";
    FSeqSaveSysex(f, in);
    auto render = [&](const std::string& name, std::vector<std::string> options) {
        std::vector<std::string> args{in.string(), (dir / name).string(), "--no-normalise-peak"};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = RunConvert(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return std::pair{test::ReadText(dir / name), r.err};
    };
    const auto defaults = render("defaults.wav", {});
    const auto asked = render("asked.wav", {"--bandwidth", "70", "--skirt", "5"});
    ASSERT_NE(defaults.first, asked.first);

    test::WriteText(dir / "in.syx.vocalith", "[Voice]\nbandwidth=70\nskirt=5\n");
    EXPECT_EQ(render("kept.wav", {}), (std::pair{asked.first, std::string()}));
    EXPECT_EQ(render("overruled.wav", {"--bandwidth", "40", "--skirt", "0"}).first, defaults.first);

    test::WriteText(dir / "in.syx.vocalith", "[Voice]\nbandwidth=700\nskirt=5\n");
    const auto damaged = render("damaged.wav", {});
    EXPECT_EQ(damaged.first, defaults.first);
    EXPECT_NE(damaged.second.find("vocalith-convert: warning: The voice in"), std::string::npos) << damaged.second;
    EXPECT_NE(damaged.second.find("the default voice plays"), std::string::npos) << damaged.second;
}

}  // namespace
