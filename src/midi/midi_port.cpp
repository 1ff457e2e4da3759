#include "midi/midi_port.h"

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

bool OpenConfiguredOutput(MidiOut& out, int setting)
{
    out.close();
    if (setting <= 0)
        return false;
    out.selectDevice(setting - 1);
    return out.open();
}

bool OpenConfiguredInput(MidiIn& in, int setting)
{
    in.close();
    if (setting <= 0)
        return false;
    in.selectDevice(setting - 1);
    if (!in.open())
        return false;
    in.start();
    return true;
}

}  // namespace vocalith
