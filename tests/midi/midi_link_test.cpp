// The link's rules with a recording output: what needs a configured output,
// and what a running bulk transfer holds back.

#include "midi/midi_link.h"
#include "model/error.h"
#include "recording_out.h"

#include <gtest/gtest.h>

namespace vocalith {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct LinkFixture : ::testing::Test {
    test::RecordingOut out;
    bool configured = true;
    MidiLink link{&out, [this] { return configured; }};
};

TEST_F(LinkFixture, ConfiguredOnlyMessagesNeedAnOutputPortTheKeyboardsDoNot)
{
    configured = false;
    link.SendParameterChange(0x10, 0x01, 0x2F, 0);
    link.sendShort(0x90, 60, 105);
    EXPECT_TRUE(out.sent.empty());
    link.sendShortAlways(0xC0, 127, 0);
    link.sendLongAlways(Bytes{0xF0, 0x01, 0xF7});
    EXPECT_EQ(out.sent, (std::vector<Bytes>{{0xC0, 127}, {0xF0, 0x01, 0xF7}}));

    configured = true;
    out.sent.clear();
    link.SendTaggedParameterChange(1048600, 1000);
    EXPECT_EQ(out.sent, (std::vector<Bytes>{{0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x18, 0x07, 0x68, 0xF7}}));

    // With no port at all a key says what is missing.
    MidiLink portless(nullptr, [] { return false; });
    try {
        portless.sendShortAlways(0x90, 60, 105);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), kNoOutputText);
    }
}

TEST_F(LinkFixture, ATransferHoldsEverythingElseInOrderUntilItEnds)
{
    link.beginTransfer();
    link.sendTransferBlock(Bytes{0xF0, 0x43});
    link.SendParameterChange(0x10, 0x00, 0x16, 1);
    link.sendShortAlways(0x90, 57, 105);
    link.sendLong(Bytes{0xF0, 0x7E, 0xF7});          // an echoed sysex
    link.beginTransfer();                            // a new Send keeps holding
    link.sendTransferBlock(Bytes{0x00, 0xF7});
    EXPECT_EQ(out.sent, (std::vector<Bytes>{{0xF0, 0x43}, {0x00, 0xF7}}));
    EXPECT_EQ(link.heldCount(), 3u);

    link.endTransfer();
    EXPECT_FALSE(link.transferRunning());
    EXPECT_EQ(out.sent, (std::vector<Bytes>{{0xF0, 0x43},
                                             {0x00, 0xF7},
                                             {0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x16, 0x00, 0x01, 0xF7},
                                             {0x90, 57, 105},
                                             {0xF0, 0x7E, 0xF7}}));
    link.sendShortAlways(0x80, 57, 0);               // no longer held
    EXPECT_EQ(out.sent.back(), (Bytes{0x80, 57, 0}));
}

TEST_F(LinkFixture, HeldMessagesAreAllTriedAndTheFirstFailureIsThrownOnce)
{
    link.beginTransfer();
    link.sendShortAlways(0x90, 60, 105);
    link.sendShortAlways(0x80, 60, 0);
    out.refuse = true;
    try {
        link.endTransfer();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), kOutputNotOpen);
    }
    EXPECT_EQ(link.heldCount(), 0u);
    EXPECT_FALSE(link.transferRunning());
}

}  // namespace
}  // namespace vocalith

namespace vocalith {
namespace {

// The device number goes into every message of the program's own to the
// synthesizer: parameter changes, the dump's first block, the stored dumps.
// Messages of other makers and the echo of the input pass unchanged.
TEST(LinkDevice, TheDeviceNumberFillsEveryMessageToTheSynthesizer)
{
    test::RecordingOut out;
    int device = 3;
    MidiLink link(&out, [] { return true; }, [&device] { return device; });
    link.SendParameterChange(0x10, 0x00, 0x16, 1);
    Bytes dump(300, 0x01);
    dump[0] = 0xF0;
    dump[1] = 0x43;
    dump[2] = 0x00;
    dump[3] = 0x5E;
    dump.back() = 0xF7;
    link.beginTransfer();
    link.sendTransferBlock(std::span(dump).first(256));
    link.sendTransferBlock(std::span(dump).subspan(256));
    link.endTransfer();
    link.sendLongAlways(Bytes{0xF0, 0x43, 0x00, 0x5E, 0x00, 0x00, 0x10, 0x00, 0x00, 0x70, 0xF7});
    link.sendLong(Bytes{0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x16, 0x00, 0x01, 0xF7});   // an echo
    link.sendLongAlways(Bytes{0xF0, 0x41, 0x10, 0x42, 0xF7});
    ASSERT_EQ(out.sent.size(), 6u);
    EXPECT_EQ(out.sent[0], (Bytes{0xF0, 0x43, 0x12, 0x5E, 0x10, 0x00, 0x16, 0x00, 0x01, 0xF7}));
    EXPECT_EQ(out.sent[1][2], 0x02);
    EXPECT_EQ(out.sent[1].size(), 256u);
    EXPECT_EQ(out.sent[2], Bytes(dump.begin() + 256, dump.end()));
    EXPECT_EQ(out.sent[3][2], 0x02);
    EXPECT_EQ(out.sent[4][2], 0x10);
    EXPECT_EQ(out.sent[5], (Bytes{0xF0, 0x41, 0x10, 0x42, 0xF7}));

    for (const auto& [number, byte] : {std::pair{1, 0x10}, std::pair{16, 0x1F}, std::pair{0, 0x10}, std::pair{40, 0x1F}}) {
        out.sent.clear();
        device = number;
        link.SendParameterChange(0x10, 0x00, 0x16, 1);
        EXPECT_EQ(out.sent.at(0)[2], byte) << number;
    }
}

}  // namespace
}  // namespace vocalith
