// The tick logic of the paced transfer with a recording output.

#include "midi/bulk_transfer.h"
#include "midi/midi_link.h"
#include "model/error.h"
#include "recording_out.h"

#include <gtest/gtest.h>

namespace vocalith {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Dump(int frames)
{
    Bytes dump(static_cast<std::size_t>(50 * frames + 43));
    for (std::size_t i = 0; i < dump.size(); ++i)
        dump[i] = static_cast<std::uint8_t>(i * 7 & 0x7F);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    return dump;
}

struct TransferFixture : ::testing::Test {
    test::RecordingOut out;
    bool configured = true;
    MidiLink link{&out, [this] { return configured; }};
    BulkTransfer transfer{link};

    // Ticks until the transfer is over; the labels shown after each tick.
    int run(int block, std::vector<std::string>* labels = nullptr)
    {
        int ticks = 0;
        while (true) {
            ++ticks;
            if (transfer.tick(block))
                return ticks;
            if (labels)
                labels->push_back(transfer.label());
        }
    }
};

TEST_F(TransferFixture, BlocksAreSlicesOfTheOneDump)
{
    const struct { int frames; int block; int ticks; std::size_t first; std::size_t last; } cases[] = {
        {512, 256, 101, 256, 43},     // 100 full blocks, then the rest
        {512, 65536, 1, 25643, 25643},
        {128, 6443, 1, 6443, 6443},   // position + block equals the length
        {512, 100, 257, 100, 43},
        {256, 0, 12843, 1, 1},        // a stored 0 counts as 1
    };
    for (const auto& c : cases) {
        out.sent.clear();
        const Bytes dump = Dump(c.frames);
        transfer.start(dump);
        EXPECT_EQ(transfer.label(), "Sending 0 of " + std::to_string(dump.size()) + " bytes of data");
        EXPECT_EQ(run(c.block), c.ticks) << c.frames << "/" << c.block;
        EXPECT_EQ(out.all(), dump);
        EXPECT_EQ(out.sent.size(), static_cast<std::size_t>(c.ticks));
        EXPECT_EQ(out.sent.front().size(), c.first);
        EXPECT_EQ(out.sent.back().size(), c.last);
        EXPECT_FALSE(transfer.running());
        EXPECT_FALSE(link.transferRunning());
    }
}

TEST_F(TransferFixture, LabelAndGaugeShowTheLastFullBlock)
{
    transfer.start(Dump(512));
    std::vector<std::string> labels;
    run(256, &labels);
    ASSERT_EQ(labels.size(), 100u);
    EXPECT_EQ(labels.front(), "Sending 256 of 25643 bytes of data");
    EXPECT_EQ(labels.back(), "Sending 25600 of 25643 bytes of data");
    EXPECT_EQ(transfer.position(), 25600u);

    // 256 of 25643 is 0.998%; 12800 of 25643 is 49.91%; halves go to even.
    transfer.start(Dump(512));
    transfer.tick(256);
    EXPECT_EQ(transfer.percent(), 1);
    transfer.start(Bytes(256, 0));
    transfer.tick(32);
    EXPECT_EQ(transfer.percent(), 12);   // 12.5
    transfer.tick(64);
    EXPECT_EQ(transfer.percent(), 38);   // 37.5
}

TEST_F(TransferFixture, WithoutAnOutputPortEveryTickRunsAndNothingIsSent)
{
    configured = false;
    transfer.start(Dump(512));
    EXPECT_EQ(run(256), 101);
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(transfer.handed(), 0u);
    configured = true;
    transfer.start(Dump(512));
    run(256);
    EXPECT_EQ(transfer.handed(), 25643u);
}

TEST(BulkTransferText, SentSaysBytesPortAndSeconds)
{
    EXPECT_EQ(SentText(25643, "FS1R:in", 1.234), "Sent 25,643 bytes to FS1R:in in 1.2 s");
    EXPECT_EQ(SentText(6443, "Port", 0.96), "Sent 6,443 bytes to Port in 1.0 s");
    EXPECT_EQ(SentText(1234567, "P", 12.06), "Sent 1,234,567 bytes to P in 12.1 s");
    EXPECT_EQ(SentText(999, "P", 0), "Sent 999 bytes to P in 0.0 s");
}

TEST_F(TransferFixture, MessagesDuringTheTransferFollowItsLastByteOrACancel)
{
    transfer.start(Dump(128));
    transfer.tick(6000);
    link.SendParameterChange(0x10, 0x00, 0x16, 1);
    EXPECT_EQ(out.sent.size(), 1u);
    transfer.tick(6000);
    ASSERT_EQ(out.sent.size(), 3u);
    EXPECT_EQ(out.sent[1].back(), 0xF7);
    EXPECT_EQ(out.sent[2], (Bytes{0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x16, 0x00, 0x01, 0xF7}));

    out.sent.clear();
    const Bytes dump = Dump(128);
    transfer.start(dump);
    transfer.tick(100);
    link.sendShortAlways(0x90, 57, 105);
    transfer.cancel();
    EXPECT_EQ(out.sent, (std::vector<Bytes>{Bytes(dump.begin(), dump.begin() + 100), {0x90, 57, 105}}));
    transfer.cancel();   // nothing runs: nothing happens
    EXPECT_EQ(out.sent.size(), 2u);
}

TEST_F(TransferFixture, ARefusedBlockEndsTheTransferWithOneError)
{
    transfer.start(Dump(512));
    link.sendShortAlways(0x90, 57, 105);
    out.refuse = true;
    try {
        transfer.tick(256);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), kOutputNotOpen);
    }
    EXPECT_FALSE(transfer.running());
    EXPECT_FALSE(link.transferRunning());
    EXPECT_EQ(link.heldCount(), 0u);
    EXPECT_TRUE(transfer.tick(256));   // a stray tick afterwards sends nothing
    EXPECT_TRUE(out.sent.empty());
}

}  // namespace
}  // namespace vocalith
