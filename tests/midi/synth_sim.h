#pragma once

// A simulated synthesizer on the rig's probe client: it holds an edit buffer
// and six internal FSeqs, answers dump requests for them (after the delay the
// real unit takes) in the pieces a MIDI interface delivers, stores the FSeq
// dumps sent to it, and counts the bytes it received. Its performance plays
// one FSeq, chosen by bank and number through parameter changes (which it
// tells on a parameter request); choosing one loads it into the edit buffer,
// as the unit does, and the 90 presets are reachable only that way. Only
// messages with its device number are taken, as the real unit does.

#include "jack_rig.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vocalith::test {

class SimulatedSynth {
public:
    using Bytes = std::vector<std::uint8_t>;
    explicit SimulatedSynth(JackRig& rig, int deviceNumber = 1,
                            std::chrono::milliseconds replyDelay = std::chrono::milliseconds(50));
    ~SimulatedSynth();
    SimulatedSynth(const SimulatedSynth&) = delete;
    SimulatedSynth& operator=(const SimulatedSynth&) = delete;

    // Slot 0 is the edit buffer, 1..6 the internal FSeqs; a dump as the unit
    // would send it (its address names the slot). Unset slots hold a
    // 128-frame FSeq named "********".
    void setSlot(int slot, Bytes dump);
    Bytes slot(int slot) const;
    // Sends a dump of a slot as if dump were pressed on the unit.
    void pressDump(int slot);

    // The performance's FSeq bank (0 internal, 1 preset) and number (0-based).
    std::pair<int, int> performanceFSeq() const;
    void setPerformanceFSeq(int bank, int number);
    // Preset n (1..90) as the unit sends it from its edit buffer.
    static Bytes PresetDump(int number);
    // Answers at this many bytes a second, in small pieces, as a unit on a
    // MIDI cable does (3,125 at most); 0 sends each answer at once.
    void setBytesPerSecond(std::size_t rate) { bytesPerSecond_ = rate; }
    // Whether parameter requests are answered (a unit with Rcv SysExcl off is silent).
    void answerParameterRequests(bool answer) { answerParameters_ = answer; }
    std::size_t parameterChanges() const { return parameterChanges_.load(); }

    std::size_t bytesReceived() const { return received_.load(); }
    std::size_t requestsAnswered() const { return answered_.load(); }
    std::size_t dumpsStored() const { return stored_.load(); }

    // An FSeq dump addressed to a slot, checksum made.
    static Bytes MakeDump(int slot, const char* name, int frameFormat, std::uint8_t seed);

private:
    void run();
    void handle(const Bytes& message);
    void reply(int slot);
    void selectFSeq();

    JackRig& rig_;
    int device_;
    std::chrono::milliseconds delay_;
    mutable std::mutex mutex_;
    std::array<Bytes, 7> slots_;
    std::size_t cursor_ = 0;
    Bytes partial_;
    std::atomic<std::size_t> received_{0};
    std::atomic<std::size_t> answered_{0};
    std::atomic<std::size_t> stored_{0};
    std::atomic<std::size_t> parameterChanges_{0};
    std::atomic<bool> answerParameters_{true};
    std::atomic<std::size_t> bytesPerSecond_{0};
    int fseqBank_ = 0;
    int fseqNumber_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace vocalith::test
