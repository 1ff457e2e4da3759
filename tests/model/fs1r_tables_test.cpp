#include "model/fs1r_tables.h"
#include "model/parameter_change.h"

#include <gtest/gtest.h>

#include <set>

using namespace vocalith;

TEST(Fs1rTables, SpeedText)
{
    const struct { int value; const char* text; } cases[] = {
        {0, "midi1/4"}, {1, "midi1/2"}, {2, "midi   "}, {3, "midi2/1"}, {4, "midi4/1"},
        {5, ""}, {50, ""}, {99, ""}, {-1, ""}, {100, "10%"}, {101, "10.1%"}, {105, "10.5%"},
        {999, "99.9%"}, {1000, "100%"}, {1234, "123.4%"}, {5000, "500%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FSeqSpeedText(c.value), c.text) << c.value;
}

TEST(Fs1rTables, PresetNamesArePaddedToEightAndUnique)
{
    std::set<std::string_view> names(kPresetFSeqNames.begin(), kPresetFSeqNames.end());
    EXPECT_EQ(names.size(), kPresetFSeqNames.size());
    EXPECT_EQ(PresetFSeqItem(0), "ShoobyDo");
    EXPECT_EQ(PresetFSeqItem(2), "D&B     ");
    EXPECT_EQ(PresetFSeqItem(89), "PSYAMAHA");
    for (std::size_t i = 0; i < kPresetFSeqNames.size(); ++i)
        EXPECT_EQ(PresetFSeqItem(i).size(), 8u) << i;
}

TEST(Fs1rTables, PartParametersDescribeTheNineControls)
{
    const auto params = PartParameters();
    ASSERT_EQ(params.size(), 9u);
    const struct { const char* name; std::int32_t tag; int initial; int count; } expected[] = {
        {"FSeqPart", 1048597, 1, 5},      {"FlatComboBox1", 1048598, 0, 2}, {"cmbFSeq", 1048599, 0, 90},
        {"FlatComboBox2", 1048609, 1, 2}, {"FlatComboBox3", 1048612, 0, 2}, {"FSeqSpeed", 1048600, 1000, 0},
        {"VelToSpeed", 1048610, 0, 0},    {"VelToLevel", 1048615, 64, 0},    {"FlatComboBox4", 1048611, 0, 2},
    };
    for (std::size_t i = 0; i < params.size(); ++i) {
        EXPECT_STREQ(params[i].name, expected[i].name);
        EXPECT_EQ(params[i].tag, expected[i].tag) << params[i].name;
        EXPECT_EQ(params[i].initial, expected[i].initial) << params[i].name;
        EXPECT_EQ(static_cast<int>(params[i].items.size()), expected[i].count) << params[i].name;
    }
    EXPECT_EQ(params[2].items[0], "ShoobyDo");
    EXPECT_EQ(params[5].max, 5000);
    EXPECT_EQ(params[5].largeStep, 10);
    EXPECT_EQ(params[6].max, 7);
    EXPECT_EQ(params[3].min, 1);   // "Scratch" is mode 1, "FSeq" mode 2
    EXPECT_EQ(params[7].max, 127);
    EXPECT_EQ(params[7].shownOffset, -64);
}

TEST(Fs1rTables, ParameterChangeBytes)
{
    EXPECT_EQ(BuildTaggedParameterChange(1048600, 1000),
              (ParameterMessage{0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x18, 0x07, 0x68, 0xF7}));
    EXPECT_EQ(BuildParameterChange(0x70, 0x00, 0x00, 0x53),
              (ParameterMessage{0xF0, 0x43, 0x10, 0x5E, 0x70, 0x00, 0x00, 0x00, 0x53, 0xF7}));
}
