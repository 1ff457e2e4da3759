// The MIDI ports through RtMidi's JACK backend against a private JACK server and
// a probe client that records every byte.

#include "jack_rig.h"
#include "midi/midi_port.h"
#include "midi/rtmidi_port.h"
#include "model/error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

namespace vocalith {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;
using test::WaitFor;

// A system-exclusive message of n bytes: F0, 7-bit data that changes from byte
// to byte, F7.
Bytes Sysex(std::size_t n)
{
    Bytes bytes(n);
    bytes.front() = 0xF0;
    for (std::size_t i = 1; i + 1 < n; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 37 + i / 128) & 0x7F);
    bytes.back() = 0xF7;
    return bytes;
}

Bytes Concat(const std::vector<MidiInMessage>& messages)
{
    Bytes all;
    for (const auto& m : messages)
        all.insert(all.end(), m.bytes.begin(), m.bytes.end());
    return all;
}

int IndexOf(MidiOut& out, const std::string& name)
{
    for (int i = 0; i < out.deviceCount(); ++i)
        if (out.deviceName(i) == name)
            return i;
    return -1;
}

int IndexOf(MidiIn& in, const std::string& name)
{
    for (int i = 0; i < in.deviceCount(); ++i)
        if (in.deviceName(i) == name)
            return i;
    return -1;
}

void ExpectInvalidDevice(const std::function<void()>& action)
{
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Invalid device ID");
    }
}

class MidiPortTest : public ::testing::Test {
protected:
    test::JackRig rig;
    RtMidiOutPort out{MidiSystem::Jack};
    RtMidiInPort in{MidiSystem::Jack};

    void openOutputToProbe()
    {
        ASSERT_EQ(OpenConfiguredOutput(out, rig.probeIn()), PortOpening::Open) << out.lastError();
        ASSERT_TRUE(rig.waitConnected(rig.probeIn()));
    }

    // Opens and starts the input on the probe's output; messages are taken out
    // by the test itself.
    // Takes what arrives until at least n messages are there and nothing follows.
    std::vector<MidiInMessage> takeAll(std::size_t n)
    {
        std::vector<MidiInMessage> taken;
        EXPECT_TRUE(WaitFor(5s, [&] {
            while (auto m = in.take())
                taken.push_back(std::move(*m));
            return taken.size() >= n;
        })) << taken.size() << " messages taken";
        std::this_thread::sleep_for(20ms);
        while (auto m = in.take())
            taken.push_back(std::move(*m));
        return taken;
    }

    void openInputFromProbe()
    {
        ASSERT_EQ(OpenConfiguredInput(in, rig.probeOut()), PortOpening::Open) << in.lastError();
        ASSERT_TRUE(in.isStarted());
        ASSERT_TRUE(rig.waitConnected(rig.probeOut()));
    }
};

TEST_F(MidiPortTest, EnumerationNamesTheDevicesAndRefusesOthers)
{
    EXPECT_GE(IndexOf(out, rig.probeIn()), 0);
    EXPECT_GE(IndexOf(in, rig.probeOut()), 0);

    const int outCount = out.deviceCount();
    ExpectInvalidDevice([&] { out.deviceName(outCount); });
    ExpectInvalidDevice([&] { out.selectDevice(-1); });
    EXPECT_EQ(DeviceNames(out).size(), static_cast<std::size_t>(outCount));
    // A stored name of a device that is not present: the port stays closed.
    EXPECT_EQ(OpenConfiguredOutput(out, "gone:in"), PortOpening::Missing);
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(OpenConfiguredInput(in, "gone:out"), PortOpening::Missing);
    EXPECT_FALSE(in.isOpen());
    EXPECT_EQ(OpenConfiguredOutput(out, ""), PortOpening::None);

    try {
        out.sendShort(0x90, 60, 100);
        ADD_FAILURE() << "sent while closed";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "MIDI Output device not open");
    }
}

// A stored name finds its device: exactly, or for ALSA names by what comes
// before the client and port numbers, which change as devices are plugged in.
TEST(PortNames, AStoredNameFindsItsDevice)
{
    const std::vector<std::string> names{"Midi Through:Midi Through Port-0 14:0", "FS1R:FS1R MIDI 1 24:0",
                                         "FS1R:FS1R MIDI 1 28:0", "system:midi_playback_1"};
    struct Case {
        const char* stored;
        int found;
    };
    const Case cases[] = {
        {"FS1R:FS1R MIDI 1 28:0", 2},  {"FS1R:FS1R MIDI 1 20:0", 1}, {"system:midi_playback_1", 3},
        {"system:midi_playback_2", -1}, {"FS1R:FS1R MIDI 2 24:0", -1}, {"", -1},
        {"FS1R:FS1R MIDI 1", -1},      {"Midi Through:Midi Through Port-0 x:0", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindPortName(names, c.stored), c.found) << c.stored;
}

// With no MIDI system running there are no devices; nothing throws but the
// errors the user is to read.
TEST(MidiPortWithoutServer, ShowsNoDevicesAndStaysClosed)
{
    const std::string name = "vocalith-test-absent-" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    RtMidiOutPort out{MidiSystem::Jack};
    RtMidiInPort in{MidiSystem::Jack};
    EXPECT_EQ(out.deviceCount(), 0);
    EXPECT_EQ(in.deviceCount(), 0);
    EXPECT_EQ(OpenConfiguredOutput(out, "probe:in"), PortOpening::Missing);
    EXPECT_FALSE(out.open());
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(OpenConfiguredInput(in, ""), PortOpening::None);
    in.start();  // starting a closed input does nothing
    EXPECT_FALSE(in.isStarted());
    ::unsetenv("JACK_DEFAULT_SERVER");
}

// A dump handed over in blocks, as the paced transfer does: each block one long
// message, later blocks without F0. Every byte reaches the device in order.
class MidiOutBlocksTest : public MidiPortTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(MidiOutBlocksTest, ShortMessageThenDumpArriveByteExact)
{
    openOutputToProbe();
    const std::size_t block = GetParam();
    const Bytes dump = Sysex(25643);

    out.sendShort(0xC0, 5, 99);  // program change: the third byte is not sent
    std::size_t blocks = 0;
    for (std::size_t pos = 0; pos < dump.size(); pos += block, ++blocks)
        out.sendLong(dump.data() + pos, std::min(block, dump.size() - pos));

    Bytes expected = {0xC0, 5};
    expected.insert(expected.end(), dump.begin(), dump.end());
    ASSERT_TRUE(rig.waitReceived(expected.size())) << rig.received().size() << " bytes arrived";
    std::this_thread::sleep_for(20ms);  // nothing more follows
    EXPECT_EQ(rig.received(), expected);
}

// 256: the usual pacing, 101 blocks. 100: blocks that do not divide the dump.
// 65536: the whole dump in one call, longer than RtMidi's JACK ring buffer.
// (Thousands of one-byte calls within one JACK cycle overflow the cycle's MIDI
// buffer in RtMidi's JACK backend; the paced transfer sends one block per tick.)
INSTANTIATE_TEST_SUITE_P(BlockSizes, MidiOutBlocksTest, ::testing::Values(256, 100, 65536));

TEST_F(MidiPortTest, DumpBlocksLeaveAsOneEventEachWithoutAddedBytes)
{
    openOutputToProbe();
    const Bytes dump = Sysex(25643);
    for (std::size_t pos = 0; pos < dump.size(); pos += 256)
        out.sendLong(dump.data() + pos, std::min<std::size_t>(256, dump.size() - pos));
    ASSERT_TRUE(rig.waitReceived(dump.size()));

    const auto events = rig.receivedEvents();
    ASSERT_EQ(events.size(), 101u);
    EXPECT_EQ(events.front().front(), 0xF0);
    EXPECT_EQ(events[1].size(), 256u);
    EXPECT_NE(events[1].front(), 0xF0);
    EXPECT_EQ(events.back().size(), 43u);
    EXPECT_EQ(events.back().back(), 0xF7);
}

TEST_F(MidiPortTest, SysexInputArrivesByteForByteInBuffersOf4096)
{
    openInputFromProbe();
    const Bytes sysex = Sysex(10000);
    // The sender's slices carry real-time messages between them, as a busy
    // MIDI line does; neither Active Sensing nor Timing Clock is kept.
    for (std::size_t pos = 0; pos < sysex.size(); pos += 256) {
        rig.send(Bytes(sysex.begin() + static_cast<long>(pos),
                       sysex.begin() + static_cast<long>(std::min(pos + 256, sysex.size()))));
        if (pos == 2560)
            rig.send({0xFE});
        if (pos == 5120)
            rig.send({0xF8});
    }
    rig.send({0xFE});
    rig.send({0x90, 60, 100});
    rig.send({0xFA});
    ASSERT_TRUE(rig.waitSent());

    const std::vector<MidiInMessage> taken = takeAll(5);

    ASSERT_EQ(taken.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(taken[i].isLong) << i;
    EXPECT_EQ(taken[0].bytes.size(), 4096u);
    EXPECT_EQ(taken[1].bytes.size(), 4096u);
    EXPECT_EQ(Concat({taken[0], taken[1], taken[2]}), sysex);
    EXPECT_FALSE(taken[3].isLong);
    EXPECT_EQ(taken[3].bytes, (Bytes{0x90, 60, 100}));
    EXPECT_EQ(taken[4].bytes, (Bytes{0xFA}));
}

TEST_F(MidiPortTest, RealTimeBytesInsideASysexPassAndTheMessageStaysWhole)
{
    openInputFromProbe();
    // Real-time bytes may stand anywhere, even between the bytes of one
    // system-exclusive event: Start and Stop come out as messages of their
    // own, ahead of the message they interrupted, which stays whole; clock and
    // Active Sensing are dropped as everywhere.
    const Bytes sysex = Sysex(6000);
    Bytes first(sysex.begin(), sysex.begin() + 3000);
    first.insert(first.begin() + 1, 0xF8);
    first.insert(first.begin() + 1500, 0xFA);
    first.insert(first.begin() + 2000, 0xFE);
    Bytes second(sysex.begin() + 3000, sysex.end());
    second.insert(second.end() - 1, 0xFC);
    rig.send(first);
    rig.send(second);
    rig.send({0xB0, 7, 100});
    ASSERT_TRUE(rig.waitSent());

    const std::vector<MidiInMessage> taken = takeAll(5);

    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(taken[0].bytes, (Bytes{0xFA}));
    EXPECT_EQ(taken[1].bytes, (Bytes{0xFC}));
    EXPECT_TRUE(taken[2].isLong && taken[3].isLong);
    EXPECT_EQ(Concat({taken[2], taken[3]}), sysex);
    EXPECT_EQ(taken[4].bytes, (Bytes{0xB0, 7, 100}));
}

TEST_F(MidiPortTest, StoppedInputKeepsNothing)
{
    openInputFromProbe();
    in.stop();
    rig.send({0x90, 61, 1});
    ASSERT_TRUE(rig.waitSent());
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(in.take().has_value());

    in.start();
    rig.send({0x90, 62, 2});
    ASSERT_TRUE(WaitFor(5s, [&] { return in.pending() == 1; }));
    EXPECT_EQ(in.take()->bytes, (Bytes{0x90, 62, 2}));
}

TEST_F(MidiPortTest, OverflowIsToldOncePerOverflow)
{
    std::atomic<int> received{0};
    std::atomic<int> overflows{0};
    in.setNotify([&](MidiInEvent e) { ++(e == MidiInEvent::Overflow ? overflows : received); });
    openInputFromProbe();

    auto flood = [&](int n) {
        for (int i = 0; i < n; ++i)
            rig.send({0x90, static_cast<std::uint8_t>(i & 0x7F), 1});
        ASSERT_TRUE(rig.waitSent());
    };
    flood(1500);
    ASSERT_TRUE(WaitFor(5s, [&] { return overflows.load() > 0; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(overflows.load(), 1);
    EXPECT_EQ(received.load(), 1);
    EXPECT_EQ(in.pending(), 1024u);

    // The oldest messages are the ones kept.
    for (int i = 0; i < 1024; ++i) {
        auto m = in.take();
        ASSERT_TRUE(m.has_value());
        ASSERT_EQ(m->bytes[1], i & 0x7F) << i;
    }
    flood(1100);
    ASSERT_TRUE(WaitFor(5s, [&] { return overflows.load() == 2; }));
    EXPECT_EQ(received.load(), 2);
}

}  // namespace
}  // namespace vocalith
