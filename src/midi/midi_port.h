#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vocalith {

// Texts the MIDI ports give the user.
inline constexpr const char* kInvalidDeviceId = "Invalid device ID";
inline constexpr const char* kOutputNotOpen = "MIDI Output device not open";
// A send the user asked for with no output chosen.
inline constexpr const char* kNoOutputText =
    "No MIDI output is chosen, so nothing was sent. Choose the output the synthesizer is on in Midi > Configuration.";

// Bytes in a short message that starts with this status byte, status included
// (1, 2 or 3); 0 for a data byte or the start of system exclusive.
int ShortMessageLength(std::uint8_t status);

// One MIDI output device at a time, chosen by its index among the devices the
// MIDI system numbers. Every failure the user should hear of is a vocalith::Error
// carrying the text to show.
class MidiOut {
public:
    virtual ~MidiOut() = default;

    virtual int deviceCount() = 0;
    // Throws Error("Invalid device ID") for an index outside 0..deviceCount()-1.
    virtual std::string deviceName(int index) = 0;

    // Picks the device that open() opens; allowed only while closed. Throws
    // Error("Invalid device ID") for a device that is not present.
    virtual void selectDevice(int index) = 0;
    virtual int selectedDevice() const = 0;      // -1 when none is selected
    virtual std::string productName() const = 0;  // the selected device's name

    // A device that cannot be opened stays closed: false, and lastError() says why.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Opens again a device that was open when its MIDI system went away, once
    // the system is back. Returns isOpen(). The first send after the loss
    // (before the reopen) still throws the text that says the system went away.
    virtual bool reopen() { return isOpen(); }
    // The device was open when its MIDI system went away and is not open again.
    virtual bool lost() const { return false; }

    // Sends as many data bytes as the status byte asks for.
    virtual void sendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;
    // Sends bytes as they are: a whole system-exclusive message or one slice of
    // one (later slices do not start with F0). The bytes are copied; the caller's
    // buffer may be reused at once.
    virtual void sendLong(const std::uint8_t* data, std::size_t size) = 0;

    // One message as bytes: a complete short message goes through sendShort,
    // anything else through sendLong, unchanged.
    void send(std::span<const std::uint8_t> bytes);

    // The MIDI system's text for the last failure, empty when there was none.
    virtual std::string lastError() const = 0;
};

// A received message: a short message of 1 to 3 bytes, or a long message of up
// to 4096 bytes (system-exclusive data; a longer message arrives in several, in order).
struct MidiInMessage {
    std::vector<std::uint8_t> bytes;
    bool isLong = false;
};

enum class MidiInEvent {
    Received,  // the store went from empty to holding messages
    Overflow,  // messages were lost; told once until the store has been emptied
};

// Runs on the MIDI driver's thread: it may only post to the thread that takes the messages.
using MidiInNotify = std::function<void(MidiInEvent)>;

class MidiIn {
public:
    virtual ~MidiIn() = default;

    virtual int deviceCount() = 0;
    virtual std::string deviceName(int index) = 0;
    virtual void selectDevice(int index) = 0;
    virtual int selectedDevice() const = 0;
    virtual std::string productName() const = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // As for the output: opens again (and starts again, when it was started)
    // a device that was open when its MIDI system went away, once the system
    // is back; lost() tells it is waiting for that.
    virtual bool reopen() { return isOpen(); }
    virtual bool lost() const { return false; }

    // Messages are kept only between start() and stop(); stop() discards what
    // has not been taken yet, so nothing received before it is passed on after it.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isStarted() const = 0;

    // Set while stopped.
    virtual void setNotify(MidiInNotify notify) = 0;
    // The oldest message not yet taken; Active Sensing and Timing Clock are never kept.
    virtual std::optional<MidiInMessage> take() = 0;
    virtual std::size_t pending() const = 0;

    virtual std::string lastError() const = 0;
};

// The names of the devices present, in the order the MIDI system numbers
// them; a device that goes away while they are listed ends the list.
std::vector<std::string> DeviceNames(MidiOut& port);
std::vector<std::string> DeviceNames(MidiIn& port);

// The position of a stored port name among names, -1 when it is not there.
// ALSA names end in the client and port numbers ("FS1R:FS1R MIDI 1 24:0"),
// which change when devices are plugged in another order: a name matches
// exactly, or else by what comes before those numbers.
int FindPortName(const std::vector<std::string>& names, const std::string& name);

// What opening a stored port came to.
enum class PortOpening {
    None,      // no port is stored
    Open,      // open (the input also started)
    Missing,   // no device of that name is present
    Refused,   // present but it would not open (in use elsewhere); lastError() says why
};

// Opens the port of a stored name (empty: none) wherever the MIDI system
// lists it now, closing the port first; the input is started once open.
PortOpening OpenConfiguredOutput(MidiOut& out, const std::string& name);
PortOpening OpenConfiguredInput(MidiIn& in, const std::string& name);

}  // namespace vocalith
