#pragma once

// The program's one road to the synthesizer. Everything the windows send goes
// through here: it drops what needs a configured output when none is, and
// holds messages back while a bulk dump is on the wire so they cannot land
// inside it.

#include "midi/midi_port.h"
#include "model/parameter_change.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vocalith {

class MidiLink {
public:
    // outputConfigured tells whether the settings name an output port;
    // deviceNumber (1..16, 1 when not given) is the synthesizer's device
    // number, which every message of the program's own carries.
    MidiLink(MidiOut* out, std::function<bool()> outputConfigured, std::function<int()> deviceNumber = {});

    // The settings name an output port and it is open.
    bool outputConfigured() const;
    // The settings name an output port but it is closed (gone or busy).
    bool outputUnavailable() const;
    MidiOut* output() const { return out_; }
    // Gives an output that its MIDI system lost the chance to open again.
    void reopenLostOutput();
    // The name of the output the settings choose, for the message that says it is missing.
    void setConfiguredName(std::function<std::string()> name) { configuredName_ = std::move(name); }
    // What a send the user asked for (a dump, a request, a setup) lacks:
    // empty when the output is chosen and open, else the message that names
    // what is missing and where it is set.
    std::string missingOutputText() const;
    // Refuses such a send before anything goes out: throws Error with that text.
    void requireOutput();

    // Messages that are sent only with a configured output.
    void sendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void sendLong(std::span<const std::uint8_t> bytes);
    // Messages sent whatever the settings say (the on-screen keyboards and the
    // keyboard window's program, bank and dump buttons), as long as a port exists.
    void sendShortAlways(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void sendLongAlways(std::span<const std::uint8_t> bytes);

    void SendParameterChange(std::uint8_t high, std::uint8_t mid, std::uint8_t low, std::uint16_t value);
    void SendTaggedParameterChange(std::int32_t tag, std::uint16_t value);

    // ---- bulk transfer ------------------------------------------------------
    // From beginTransfer on, every message above is held, in order, instead of
    // sent: a dump's blocks are slices of one system-exclusive message, and any
    // byte between them would corrupt it. Calling it again keeps holding.
    void beginTransfer();
    bool transferRunning() const { return holding_; }
    // One block of the dump: out at once, with a configured output only.
    // Returns the bytes handed to the output (0 without one).
    std::size_t sendTransferBlock(std::span<const std::uint8_t> bytes);
    // Stops holding and sends what was held, in order. Every held message is
    // tried; the first failure is thrown afterwards (vocalith::Error).
    void endTransfer();
    std::size_t heldCount() const { return held_.size(); }

    // Told of every message (or dump block) the output has taken, after it took it.
    void setOutgoingWatch(std::function<void(std::span<const std::uint8_t>)> watch) { watch_ = std::move(watch); }

    // The bytes with the device number put into a message to the synthesizer
    // (F0 43 tn 5E ...); anything else unchanged.
    std::vector<std::uint8_t> addressed(std::span<const std::uint8_t> bytes) const;

private:
    bool outputOpen() const;
    struct Held {
        std::vector<std::uint8_t> bytes;
        bool isShort = false;
    };
    void deliverShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void deliverLong(std::span<const std::uint8_t> bytes);

    MidiOut* out_;
    std::function<bool()> outputConfigured_;
    std::function<int()> deviceNumber_;
    std::function<std::string()> configuredName_;
    std::function<void(std::span<const std::uint8_t>)> watch_;
    void watched(std::span<const std::uint8_t> bytes) const
    {
        if (watch_)
            watch_(bytes);
    }
    bool holding_ = false;
    std::deque<Held> held_;
};

}  // namespace vocalith
