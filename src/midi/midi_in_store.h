#pragma once

#include "midi/midi_port.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace vocalith {

// The bounded store between the MIDI driver's thread, which pushes what arrives,
// and the thread that takes it out. Nothing is allocated while pushing, so the
// driver never waits on the heap.
class MidiInStore {
public:
    static constexpr std::size_t kMessages = 1024;
    static constexpr std::size_t kLongBuffers = 16;
    static constexpr std::size_t kLongBufferSize = 4096;

    MidiInStore();

    // Set while nothing pushes.
    void setNotify(MidiInNotify notify) { notify_ = std::move(notify); }

    // While not accepting, pushes are ignored; turning it off discards what is kept.
    void setAccepting(bool accepting);

    // Driver thread: keeps one received message. Active Sensing and Timing Clock
    // are dropped; a long message takes one buffer per 4096 bytes and is kept
    // whole or not at all; real-time bytes found inside it are messages of their own.
    void push(const std::uint8_t* bytes, std::size_t size);
    // Driver thread: messages were lost before they reached the store.
    void reportOverflow();

    std::optional<MidiInMessage> take();
    std::size_t pending() const;
    void clear();

private:
    struct Slot {
        std::array<std::uint8_t, 3> shortBytes{};
        std::uint16_t length = 0;
        std::int16_t buffer = -1;  // index of the long buffer, -1 for a short message
    };

    bool pushShortLocked(const std::uint8_t* bytes, std::size_t size);
    void emptiedLocked();

    MidiInNotify notify_;
    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::size_t head_ = 0;   // oldest message
    std::size_t count_ = 0;
    std::vector<std::uint8_t> buffers_;
    std::vector<std::int16_t> freeBuffers_;
    bool overflowed_ = false;
    bool accepting_ = true;
};

}  // namespace vocalith
