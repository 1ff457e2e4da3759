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
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vocalith-convert: --rate takes 44100 or 48000, not \"22050\"\n");
    EXPECT_EQ(WaveHeader(dir / "out.wav"), "1 44100 34857\n");   // the refused run left it alone
}

}  // namespace
