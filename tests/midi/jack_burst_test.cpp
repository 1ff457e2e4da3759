// Long messages handed to the JACK output faster than cycles pass: RtMidi's
// cycle keeps draining its ring while the sender refills it, and a cycle's
// MIDI buffer holds 32 KB. The output's pace keeps every piece.

#include "jack_rig.h"
#include "midi/midi_port.h"
#include "midi/rtmidi_port.h"

#include <gtest/gtest.h>

#include <thread>

namespace vocalith {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MidiJackBurst, MessagesBeyondACyclesBufferArriveWhole)
{
    test::JackRig rig;
    RtMidiOutPort out{MidiSystem::Jack};
    ASSERT_EQ(OpenConfiguredOutput(out, rig.probeIn()), PortOpening::Open) << out.lastError();
    ASSERT_TRUE(rig.waitConnected(rig.probeIn()));

    // The largest default patch, then a second message straight after it.
    Bytes expected;
    for (std::size_t size : {65536u, 40000u}) {
        Bytes message(size);
        for (std::size_t i = 0; i < size; ++i)
            message[i] = static_cast<std::uint8_t>((i * 13 + size) & 0x7F);
        message.front() = 0xF0;
        message.back() = 0xF7;
        out.sendLong(message.data(), message.size());
        expected.insert(expected.end(), message.begin(), message.end());
    }
    ASSERT_TRUE(rig.waitReceived(expected.size())) << rig.received().size() << " of " << expected.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rig.received(), expected);
}

}  // namespace
}  // namespace vocalith
