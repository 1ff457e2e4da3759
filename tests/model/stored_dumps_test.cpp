#include "model/stored_dumps.h"

#include <gtest/gtest.h>

#include <string>

using namespace vocalith;

namespace {

// The 7-bit sum from the byte count through the checksum.
unsigned CheckedSum(const std::vector<std::uint8_t>& dump)
{
    unsigned sum = 0;
    for (std::size_t i = 4; i + 1 < dump.size(); ++i)
        sum = (sum + dump[i]) & 0x7F;
    return sum;
}

}  // namespace

TEST(Fs1rStoredDumps, FramingNamesAndChecksums)
{
    const struct {
        const std::vector<std::uint8_t>& dump;
        std::size_t size;
        std::vector<std::uint8_t> header;
        std::string name;
    } cases[] = {
        {RobotVoiceDump(), 619, {0xF0, 0x43, 0x00, 0x5E, 0x04, 0x60, 0x40, 0x00, 0x00}, "FseqBase10"},
        {DefaultPerformanceDump(), 411, {0xF0, 0x43, 0x00, 0x5E, 0x03, 0x10, 0x10, 0x00, 0x00}, "FSeqTest    "},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.dump.size(), c.size);
        EXPECT_EQ(std::vector<std::uint8_t>(c.dump.begin(), c.dump.begin() + 9), c.header);
        EXPECT_EQ(std::string(c.dump.begin() + 9, c.dump.begin() + 9 + static_cast<long>(c.name.size())), c.name);
        EXPECT_EQ(c.dump.back(), 0xF7);
        EXPECT_EQ(CheckedSum(c.dump), 0u) << c.name;
        // Every byte between F0 and F7 is a data byte.
        for (std::size_t i = 1; i + 1 < c.dump.size(); ++i)
            ASSERT_LT(c.dump[i], 0x80) << c.name << " byte " << i;
    }
}

// The voice sent with a document's bandwidth and skirt differs from the
// stored one in those bytes of the eight voiced operators only.
TEST(Fs1rStoredDumps, RobotVoiceCarriesTheBandwidthAndSkirt)
{
    const auto& stored = RobotVoiceDump();
    for (const auto [bandwidth, skirt] : {std::pair{48, 1}, std::pair{99, 7}, std::pair{0, 0}}) {
        const auto dump = RobotVoiceDump(bandwidth, skirt);
        ASSERT_EQ(dump.size(), stored.size());
        EXPECT_EQ(CheckedSum(dump), 0u);
        for (std::size_t op = 0; op < 8; ++op) {
            const std::size_t voiced = 9 + 112 + op * 62;
            EXPECT_EQ((dump[voiced + 5] >> 3) & 7, skirt) << op;
            EXPECT_EQ(dump[voiced + 5] & ~0x38, stored[voiced + 5] & ~0x38) << op;
            EXPECT_EQ(dump[voiced + 6], bandwidth) << op;
        }
        std::size_t differing = 0;
        for (std::size_t i = 0; i + 2 < dump.size(); ++i)
            differing += dump[i] != stored[i];
        EXPECT_LE(differing, 16u);
    }
}

TEST(Fs1rStoredDumps, PerformancePlaysTheFSeqOnPartOneWithEffectsOff)
{
    const auto& dump = DefaultPerformanceDump();
    const auto common = [&](std::size_t at) { return dump[9 + at]; };
    EXPECT_EQ(common(0x15), 1);                       // FSeq part 1
    EXPECT_EQ(common(0x18) * 128 + common(0x19), 1000);  // speed 100%
    EXPECT_EQ(common(0x21), 2);                       // mode: fseq
    EXPECT_EQ(common(0x27), 64);                      // level velocity sensitivity 0
    for (std::size_t type : {0x28u, 0x2Bu, 0x2Fu})
        EXPECT_EQ(dump[9 + 80 + type], 0) << type;    // reverb, variation, insertion off
}

TEST(Fs1rStoredDumps, BulkDumpOfNothingStillBalances)
{
    const auto dump = BuildBulkDump(0x10, 0x00, 0x00, {});
    EXPECT_EQ(dump, (std::vector<std::uint8_t>{0xF0, 0x43, 0x00, 0x5E, 0x00, 0x00, 0x10, 0x00, 0x00, 0x70, 0xF7}));
}
