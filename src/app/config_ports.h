#pragma once

// The program's MIDI ports as the configuration dialog works on them.

#include "midi/midi_port.h"
#include "settings/config_dialog.h"

namespace vocalith {

inline ConfigPort ConfigPortFor(MidiIn* port)
{
    if (!port)
        return {};
    return {[port] { return DeviceNames(*port); }, [port] { port->close(); },
            [port](const std::string& name) { OpenConfiguredInput(*port, name); }, &FindPortName};
}

inline ConfigPort ConfigPortFor(MidiOut* port)
{
    if (!port)
        return {};
    return {[port] { return DeviceNames(*port); }, [port] { port->close(); },
            [port](const std::string& name) { OpenConfiguredOutput(*port, name); }, &FindPortName};
}

}  // namespace vocalith
