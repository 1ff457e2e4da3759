#include "midi/midi_port.h"

#include <algorithm>
#include <exception>
#include <string_view>

namespace vocalith {

int ShortMessageLength(std::uint8_t status)
{
    if (status < 0x80 || status == 0xF0)
        return 0;
    if (status < 0xF0) {
        switch (status & 0xF0) {
        case 0xC0:  // program change
        case 0xD0:  // channel pressure
            return 2;
        default:
            return 3;
        }
    }
    switch (status) {
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
        return 2;
    case 0xF2:  // song position
        return 3;
    default:  // tune request, end of exclusive, real-time messages
        return 1;
    }
}

void MidiOut::send(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    if (static_cast<std::size_t>(ShortMessageLength(bytes[0])) == bytes.size()) {
        sendShort(bytes[0], bytes.size() > 1 ? bytes[1] : 0, bytes.size() > 2 ? bytes[2] : 0);
        return;
    }
    sendLong(bytes.data(), bytes.size());
}

namespace {

template <class Port>
std::vector<std::string> ListNames(Port& port)
{
    std::vector<std::string> names;
    const int count = port.deviceCount();
    for (int i = 0; i < count; ++i) {
        try {
            names.push_back(port.deviceName(i));
        } catch (const std::exception&) {
            break;
        }
    }
    return names;
}

// An ALSA port name without its trailing " client:port" numbers.
std::string_view WithoutAlsaNumbers(std::string_view name)
{
    const auto space = name.rfind(' ');
    if (space == std::string_view::npos)
        return name;
    const std::string_view tail = name.substr(space + 1);
    const auto colon = tail.find(':');
    const auto digits = [](std::string_view t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (colon == std::string_view::npos || !digits(tail.substr(0, colon)) || !digits(tail.substr(colon + 1)))
        return name;
    return name.substr(0, space);
}

template <class Port>
PortOpening OpenByName(Port& port, const std::string& name)
{
    port.close();
    if (name.empty())
        return PortOpening::None;
    const int index = FindPortName(ListNames(port), name);
    if (index < 0)
        return PortOpening::Missing;
    try {
        port.selectDevice(index);
    } catch (const std::exception&) {
        return PortOpening::Missing;   // gone between listing and choosing
    }
    return port.open() ? PortOpening::Open : PortOpening::Refused;
}

}  // namespace

std::vector<std::string> DeviceNames(MidiOut& port) { return ListNames(port); }
std::vector<std::string> DeviceNames(MidiIn& port) { return ListNames(port); }

int FindPortName(const std::vector<std::string>& names, const std::string& name)
{
    if (name.empty())
        return -1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    const std::string_view bare = WithoutAlsaNumbers(name);
    if (bare == name)
        return -1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (WithoutAlsaNumbers(names[i]) == bare)
            return static_cast<int>(i);
    return -1;
}

PortOpening OpenConfiguredOutput(MidiOut& out, const std::string& name) { return OpenByName(out, name); }

PortOpening OpenConfiguredInput(MidiIn& in, const std::string& name)
{
    const PortOpening result = OpenByName(in, name);
    if (result == PortOpening::Open)
        in.start();
    return result;
}

}  // namespace vocalith
