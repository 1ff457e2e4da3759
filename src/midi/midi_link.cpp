#include "midi/midi_link.h"

#include "midi/midi_port.h"
#include "model/error.h"

#include <algorithm>
#include <optional>

namespace vocalith {

MidiLink::MidiLink(MidiOut* out, std::function<bool()> outputConfigured, std::function<int()> deviceNumber)
    : out_(out), outputConfigured_(std::move(outputConfigured)), deviceNumber_(std::move(deviceNumber))
{
}

// The synthesizer answers only messages whose device byte's low four bits
// match its own device number (1..16 sent as 0..15); the high four bits say
// what the message is.
std::vector<std::uint8_t> MidiLink::addressed(std::span<const std::uint8_t> bytes) const
{
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    if (out.size() > 3 && out[0] == 0xF0 && out[1] == 0x43 && out[3] == 0x5E && out[2] < 0x80) {
        const int number = deviceNumber_ ? std::clamp(deviceNumber_(), 1, 16) : 1;
        out[2] = static_cast<std::uint8_t>((out[2] & 0x70) | (number - 1));
    }
    return out;
}

// A port that is configured but could not be opened counts as absent: every
// send to it would fail, and each failure would reach the user as a box.
bool MidiLink::outputConfigured() const { return outputOpen() && outputConfigured_ && outputConfigured_(); }

bool MidiLink::outputOpen() const { return out_ && out_->isOpen(); }

// An output whose MIDI system went away comes back by itself once the system
// does; outside a transfer, since a dump cannot go on where it broke off.
void MidiLink::reopenLostOutput()
{
    if (out_ && !holding_ && !out_->isOpen())
        out_->reopen();
}

// An open port serves, named in the settings or not (the keyboard window's
// sends do not ask the settings); a named one that is closed is said by name.
std::string MidiLink::missingOutputText() const
{
    if (outputOpen())
        return {};
    const std::string name = configuredName_ ? configuredName_() : std::string();
    if (!out_ || !outputConfigured_ || !outputConfigured_())
        return kNoOutputText;
    return "The MIDI output " + (name.empty() ? std::string() : "\"" + name + "\" ") +
           "is not there (unplugged, switched off or taken by another program), so nothing was sent. "
           "Connect it, or choose another output in Midi > Configuration.";
}

void MidiLink::requireOutput()
{
    reopenLostOutput();
    if (const std::string missing = missingOutputText(); !missing.empty())
        throw Error(missing);
}

bool MidiLink::outputUnavailable() const { return out_ && outputConfigured_ && outputConfigured_() && !out_->isOpen(); }

void MidiLink::deliverShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (holding_) {
        held_.push_back({{status, data1, data2}, true});
    } else {
        out_->sendShort(status, data1, data2);
        const std::uint8_t bytes[3] = {status, data1, data2};
        watched(bytes);
    }
}

void MidiLink::deliverLong(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    if (holding_) {
        held_.push_back({{bytes.begin(), bytes.end()}, false});
    } else {
        out_->sendLong(bytes.data(), bytes.size());
        watched(bytes);
    }
}

void MidiLink::sendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    reopenLostOutput();
    if (outputConfigured())
        deliverShort(status, data1, data2);
}

void MidiLink::sendLong(std::span<const std::uint8_t> bytes)
{
    reopenLostOutput();
    if (outputConfigured())
        deliverLong(bytes);
}

// A chosen output that is gone is shown in the status bar; a key played on
// it is no place for a box at every press. With none chosen the press says so.
void MidiLink::sendShortAlways(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    reopenLostOutput();
    if (outputUnavailable())
        return;
    requireOutput();
    deliverShort(status, data1, data2);
}

void MidiLink::sendLongAlways(std::span<const std::uint8_t> bytes)
{
    reopenLostOutput();
    if (outputUnavailable())
        return;
    requireOutput();
    deliverLong(addressed(bytes));
}

void MidiLink::SendParameterChange(std::uint8_t high, std::uint8_t mid, std::uint8_t low, std::uint16_t value)
{
    const ParameterMessage msg = BuildParameterChange(high, mid, low, value);
    sendLong(addressed(msg));
}

void MidiLink::SendTaggedParameterChange(std::int32_t tag, std::uint16_t value)
{
    const ParameterMessage msg = BuildTaggedParameterChange(tag, value);
    sendLong(addressed(msg));
}

void MidiLink::beginTransfer() { holding_ = true; }

std::size_t MidiLink::sendTransferBlock(std::span<const std::uint8_t> bytes)
{
    if (!outputConfigured() || bytes.empty())
        return 0;
    // The first block carries the dump's device byte.
    const std::vector<std::uint8_t> block = addressed(bytes);
    out_->sendLong(block.data(), block.size());
    watched(block);
    return block.size();
}

void MidiLink::endTransfer()
{
    holding_ = false;
    if (outputUnavailable())
        held_.clear();
    std::optional<Error> first;
    while (!held_.empty()) {
        const Held message = std::move(held_.front());
        held_.pop_front();
        try {
            if (message.isShort) {
                out_->sendShort(message.bytes[0], message.bytes[1], message.bytes[2]);
                watched(message.bytes);
            } else {
                out_->sendLong(message.bytes.data(), message.bytes.size());
                watched(message.bytes);
            }
        } catch (const Error& e) {
            if (!first)
                first = e;
        }
    }
    if (first)
        throw *first;
}

}  // namespace vocalith
