#include "midi/midi_in_store.h"

#include <gtest/gtest.h>

namespace vocalith {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Sysex(std::size_t n)
{
    Bytes bytes(n, 0x11);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// The sixteen system-exclusive buffers run out before the 1024 message slots;
// a long message is kept whole or not at all.
TEST(MidiInStoreTest, LongMessagesTakeBuffersAndOverflowIsToldOnce)
{
    MidiInStore store;
    int received = 0;
    int overflows = 0;
    store.setNotify([&](MidiInEvent e) { ++(e == MidiInEvent::Overflow ? overflows : received); });

    const Bytes full = Sysex(MidiInStore::kLongBufferSize);
    for (int i = 0; i < 18; ++i)
        store.push(full.data(), full.size());
    const Bytes note = {0x90, 60, 1};
    store.push(note.data(), note.size());  // short messages still fit
    EXPECT_EQ(store.pending(), 17u);
    EXPECT_EQ(received, 1);
    EXPECT_EQ(overflows, 1);

    while (store.take()) {
    }
    // Seventeen buffers' worth: dropped whole, and a new overflow is told.
    const Bytes tooLong = Sysex(16 * MidiInStore::kLongBufferSize + 1);
    store.push(tooLong.data(), tooLong.size());
    EXPECT_EQ(store.pending(), 0u);
    EXPECT_EQ(overflows, 2);

    // Every buffer came back: the largest message that fits is kept, in pieces.
    const Bytes largest = Sysex(16 * MidiInStore::kLongBufferSize);
    store.push(largest.data(), largest.size());
    EXPECT_EQ(store.pending(), 16u);
    Bytes joined;
    while (auto m = store.take()) {
        EXPECT_TRUE(m->isLong);
        joined.insert(joined.end(), m->bytes.begin(), m->bytes.end());
    }
    EXPECT_EQ(joined, largest);
}

}  // namespace
}  // namespace vocalith
