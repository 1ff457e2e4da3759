#pragma once

// The paced bulk transfer: one FSeq dump handed to the MIDI output in blocks,
// one block per timer tick. The blocks are slices of one system-exclusive
// message; while it is on its way the link holds every other message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vocalith {

class MidiLink;

// "Sending %d of %d bytes of data".
std::string SendingText(std::size_t position, std::size_t length);
// What the end of a Send says: "Sent 25,643 bytes to PORT in 1.2 s".
std::string SentText(std::size_t bytes, const std::string& port, double seconds);

class BulkTransfer {
public:
    explicit BulkTransfer(MidiLink& link) : link_(link) {}

    // Starts over from position 0 with this dump; the link holds other
    // messages from now on.
    void start(std::vector<std::uint8_t> dump);

    // One tick: hands the next block of blockSize bytes (less than 1 counts
    // as 1) to the link, or the rest when it fits. Returns true when the
    // transfer is over; the held messages then follow the dump. A block the
    // output refuses ends the transfer too: the held messages are still sent
    // (their own failures are not told again) and the block's error is thrown.
    bool tick(int blockSize);

    // Ends a running or paused transfer where it is; the held messages are
    // sent. Does nothing when no transfer runs. Throws the first failure of a
    // held message.
    void cancel();

    bool running() const { return running_; }
    std::size_t position() const { return position_; }
    // Bytes of this dump the output has taken from the program so far.
    std::size_t handed() const { return handed_; }
    std::size_t length() const { return dump_.size(); }
    const std::vector<std::uint8_t>& dump() const { return dump_; }
    // Bytes sent so far as a rounded percentage (halves to even).
    int percent() const;
    std::string label() const { return SendingText(position_, dump_.size()); }

private:
    void finish(bool reportHeldFailures);

    MidiLink& link_;
    std::vector<std::uint8_t> dump_;
    std::size_t position_ = 0;
    std::size_t handed_ = 0;
    bool running_ = false;
};

}  // namespace vocalith
