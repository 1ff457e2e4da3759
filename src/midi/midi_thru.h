#pragma once

// MIDI thru: everything the input receives goes out again unchanged, so a
// keyboard plugged into the computer plays the synthesizer. The input's
// driver thread only stores and posts; taking the messages out, echoing them
// and telling of an overflow happen on this object's (the UI) thread.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace vocalith {

class MidiIn;
class MidiLink;

inline constexpr const char* kOverflowText = "Whoaaaa !!! OVERFLOW!!! STOP IT!!!";

class MidiThru : public QObject {
    Q_OBJECT
public:
    // Installs the input's notification; the input may be null.
    MidiThru(MidiIn* input, MidiLink& link, QObject* parent = nullptr);
    // Touches neither input nor link: either may already be gone.
    ~MidiThru() override;

    // Echoes every waiting message, in order, when an output is configured
    // (held by the link while a bulk dump is on the wire). Every message is
    // taken out even when the output fails; the first failure is thrown after.
    void drain();
    // Tells the user, once per overflow.
    void overflow();
    // Told of every message taken from the input, before it is echoed.
    void setIncomingWatch(std::function<void(std::span<const std::uint8_t>)> watch) { watch_ = std::move(watch); }
    // While off, messages are taken and watched but not echoed (the
    // librarian's dumps must not go back to the synthesizer that sent them).
    void setEchoing(bool on) { echoing_ = on; }

private:
    struct Relay;
    MidiIn* input_;
    MidiLink& link_;
    std::shared_ptr<Relay> relay_;
    std::function<void(std::span<const std::uint8_t>)> watch_;
    bool echoing_ = true;
};

}  // namespace vocalith
