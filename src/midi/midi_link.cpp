#include "midi/midi_link.h"

namespace vocalith {

MidiLink::MidiLink(MidiOut* out, std::function<bool()> outputConfigured)
    : out_(out), outputConfigured_(std::move(outputConfigured))
{
}

bool MidiLink::outputConfigured() const { return out_ && outputConfigured_ && outputConfigured_(); }

void MidiLink::sendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (outputConfigured())
        out_->sendShort(status, data1, data2);
}

void MidiLink::sendLong(std::span<const std::uint8_t> bytes)
{
    if (outputConfigured())
        out_->sendLong(bytes.data(), bytes.size());
}

void MidiLink::sendShortAlways(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (out_)
        out_->sendShort(status, data1, data2);
}

void MidiLink::sendLongAlways(std::span<const std::uint8_t> bytes)
{
    if (out_)
        out_->sendLong(bytes.data(), bytes.size());
}

void MidiLink::SendParameterChange(std::uint8_t high, std::uint8_t mid, std::uint8_t low, std::uint16_t value)
{
    const ParameterMessage msg = BuildParameterChange(high, mid, low, value);
    sendLong(msg);
}

void MidiLink::SendTaggedParameterChange(std::int32_t tag, std::uint16_t value)
{
    const ParameterMessage msg = BuildTaggedParameterChange(tag, value);
    sendLong(msg);
}

}  // namespace vocalith
