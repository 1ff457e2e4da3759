#pragma once

// A small Standard MIDI File writer: tracks of timed three-byte channel
// events, written as a format 1 file.

#include "model/file_io.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vocalith {

class MidiData {
public:
    static constexpr int kDefaultPPQN = 180;
    // Largest tick a delta time (a four-byte variable-length number) can reach.
    static constexpr std::uint32_t kMaxTick = 0x0FFFFFFF;

    struct Event {
        std::uint32_t tick;
        std::array<std::uint8_t, 3> bytes;
        bool operator==(const Event&) const = default;
    };

    // Ticks per quarter note of the current set of tracks.
    int PPQN() const { return ppqn_; }
    int TrackCount() const { return static_cast<int>(tracks_.size()); }

    // Drops every event and starts `tracks` empty tracks with the given division
    // (1..32767 ticks per quarter note; up to 65535 tracks).
    void Reset(int tracks, int division = kDefaultPPQN);

    // Adds a channel event at an absolute tick. A track stays in time order;
    // events of equal tick keep the order they were inserted in.
    void InsertEvent(int track, std::uint32_t tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    const std::vector<Event>& TrackEvents(int track) const;

    // The whole file: MThd (format 1) and one MTrk per track, each closed by
    // an end-of-track at the time of its last event.
    Bytes Serialize() const;

    // Writes the file beside and then over `file`; on failure nothing is left
    // behind and Error says "Cannot create file <name>" and the reason.
    void SaveToFile(const std::filesystem::path& file) const;

private:
    int ppqn_ = kDefaultPPQN;
    std::vector<std::vector<Event>> tracks_;
};

}  // namespace vocalith
