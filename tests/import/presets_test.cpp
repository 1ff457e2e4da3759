#include "import/presets.h"

#include "model/error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vocalith {
namespace {

class Presets : public ::testing::Test {
protected:
    std::filesystem::path file() const { return dir / "PRESET.ini"; }
    test::TempDir dir;
};

TEST(ShippedPresets, MaleFemaleChildInOrderWithTheirRanges)
{
    const auto shipped = test::BinDir() / "PRESET.ini";
    EXPECT_EQ(ReadPresetNames(shipped), (std::vector<std::string>{"Male", "Female", "Child"}));
    struct Case {
        const char* name;
        int minFP, maxFP, maxFF;
    };
    for (const Case& c : {Case{"Male", 75, 300, 5000}, Case{"Female", 100, 500, 5500}, Case{"Child", 150, 700, 8000}}) {
        ImportSettings s;
        ASSERT_TRUE(ReadPreset(shipped, c.name, s)) << c.name;
        EXPECT_EQ(s.MinFP, c.minFP) << c.name;
        EXPECT_EQ(s.MaxFP, c.maxFP) << c.name;
        EXPECT_EQ(s.MaxFF, c.maxFF) << c.name;
        EXPECT_EQ(s.VUVMethod, VuvMethod::Oderic) << c.name;
        EXPECT_GT(s.SplitFreq, s.MaxFF) << c.name;
    }
}

TEST_F(Presets, MissingFileHasNoPresets)
{
    EXPECT_TRUE(ReadPresetNames(file()).empty());
    ImportSettings s;
    s.MinFP = 1;
    EXPECT_FALSE(ReadPreset(file(), "Male", s));
    EXPECT_EQ(s.MinFP, 1);
}

TEST_F(Presets, MissingAndBadKeysTakeThePresetDefaultsAndLeaveTheRestAlone)
{
    test::WriteText(file(), "[a]\nminfp=60\nMaxFP=abc\nLPF=\nVUVMethod=yamaha\n[b]\nVUVMethod=Yamaha\n");
    ImportSettings s;
    s.PostNormalise = false;
    s.ShiftOct = 3;
    ASSERT_TRUE(ReadPreset(file(), "A", s));   // names match without regard to case
    EXPECT_EQ(s.MinFP, 60);
    EXPECT_EQ(s.MaxFP, 550);
    EXPECT_EQ(s.MaxFF, 5500);
    EXPECT_EQ(s.PreAmp, 115);
    EXPECT_EQ(s.LPA, 50);
    EXPECT_EQ(s.LPF, 30);
    EXPECT_EQ(s.SplitFreq, 3500);
    EXPECT_EQ(s.VV, 100);
    EXPECT_EQ(s.VU, 0);
    EXPECT_EQ(s.FrameCount, 3);
    EXPECT_TRUE(s.KeepLength);
    EXPECT_EQ(s.VUVMethod, VuvMethod::None);   // the method's text is matched exactly
    EXPECT_FALSE(s.PostNormalise);
    EXPECT_EQ(s.ShiftOct, 3);
    ASSERT_TRUE(ReadPreset(file(), "b", s));
    EXPECT_EQ(s.VUVMethod, VuvMethod::Yamaha);
}

TEST_F(Presets, WriteAddsAtTheEndRewritesInPlaceAndErases)
{
    test::WriteText(file(), "; kept comment\n[Male]\nMinFP=75\n[Female]\nMinFP=100\n");
    ImportSettings s;
    s.MinFP = 80;
    s.VUVMethod = VuvMethod::None;   // stored as Oderic: only Yamaha is a checked choice
    WritePreset(file(), "Mine", s);
    EXPECT_EQ(ReadPresetNames(file()), (std::vector<std::string>{"Male", "Female", "Mine"}));
    const std::string text = test::ReadText(file());
    EXPECT_NE(text.find("[Mine]\nMinFP=80\nMaxFP=500\nMaxFF=5000\nPreAmp=115\nLPA=50\nLPF=20\n"
                        "SplitFreq=5500\nVV=100\nVU=0\nFrameCount=3\nVUVMethod=Oderic\nKeepLength=1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("; kept comment"), std::string::npos);

    s.MinFP = 90;
    s.VUVMethod = VuvMethod::Yamaha;
    s.KeepLength = false;
    WritePreset(file(), "Male", s);
    EXPECT_EQ(ReadPresetNames(file()), (std::vector<std::string>{"Male", "Female", "Mine"}));
    ImportSettings back;
    ASSERT_TRUE(ReadPreset(file(), "Male", back));
    EXPECT_EQ(back.MinFP, 90);
    EXPECT_EQ(back.VUVMethod, VuvMethod::Yamaha);
    EXPECT_FALSE(back.KeepLength);

    ErasePreset(file(), "Female");
    ErasePreset(file(), "Nobody");
    EXPECT_EQ(ReadPresetNames(file()), (std::vector<std::string>{"Male", "Mine"}));
}

// Values outside the dialog's range are refused on this road too, naming the
// key and its range, and the settings stay as they were.
TEST_F(Presets, ValuesOutsideTheRangesAreRefusedNamingKeyAndRange)
{
    const struct {
        const char* line;
        const char* range;
    } cases[] = {
        {"PreAmp=2000000000", "PreAmp takes an integer from 0 to 200"},
        {"MaxFF=2000000000", "MaxFF takes an integer from 0 to 24000"},
        {"LPA=0", "LPA takes an integer from 1 to 800"},
        {"LPF=0", "LPF takes an integer from 1 to 800"},
        {"VV=-1", "VV takes an integer from 0 to 200"},
        {"FrameCount=4", "FrameCount takes an integer from 0 to 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        test::WriteText(file(), std::string("[Odd]\nMinFP=99\n") + c.line + "\n");
        ImportSettings s;
        try {
            ReadPreset(file(), "Odd", s);
            ADD_FAILURE() << "taken";
        } catch (const Error& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.range), std::string::npos) << text;
            EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        }
        EXPECT_EQ(s.MinFP, ImportSettings{}.MinFP);
    }
}

TEST_F(Presets, NamesTheFileCannotHoldAreRefusedAndTheFileStaysWhole)
{
    test::WriteText(file(), "[Male]\nMinFP=75\n");
    for (const char* name : {"", "a]b", "[x", "two\nlines"}) {
        EXPECT_THROW(WritePreset(file(), name, ImportSettings{}), Error) << name;
        EXPECT_EQ(test::ReadText(file()), "[Male]\nMinFP=75\n");
    }
    const auto readOnly = dir / "ro";
    std::filesystem::create_directory(readOnly);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::geteuid() != 0) {   // root writes anywhere
        EXPECT_THROW(WritePreset(readOnly / "PRESET.ini", "x", ImportSettings{}), Error);
    }
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

TEST(VocoderNotes, KeyboardTextsAndBandwidths)
{
    ImportSettings initial;
    ImportSettings s;
    const int keys[] = {57, 64, 69, 76, 81, 88, 93, 100};
    SetVocoderNotes(s, keys, 8);
    EXPECT_EQ(s.OpFreq, initial.OpFreq);
    EXPECT_EQ(s.Bandwidth, (std::array<int, 8>{219, 219, 221, 439, 441, 877, 883, 1754}));
    EXPECT_EQ(s.Bandwidth, initial.Bandwidth);

    const int three[] = {57, 69, 81};
    SetVocoderNotes(s, three, 3);
    EXPECT_EQ(s.OpFreq, (std::array<std::string, 8>{"440", "880", "1760", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(s.Bandwidth, (std::array<int, 8>{440, 440, 880, -1760, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace vocalith
