#pragma once

#include "midi/jack_watch.h"
#include "midi/midi_in_store.h"
#include "midi/midi_port.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

class RtMidiIn;
class RtMidiOut;

namespace vocalith {

struct RtMidiCallbacks;

enum class MidiSystem { Alsa, Jack };

// ALSA when the sequencer device exists, else JACK.
MidiSystem ChooseMidiSystem();

// Largest piece of a long message handed to RtMidi (5.0) in one call.
//
// JACK: RtMidi copies each call's bytes unparsed into a 16 KB ring buffer, and
// the next cycle writes them as one JACK MIDI event, so a slice of a dump that
// does not start with F0 leaves exactly as given. A call of more than 16379
// bytes is dropped without a word; a call that does not fit the ring's free room
// waits (spinning) until a cycle has drained it, so pieces of 4096 bytes are never
// refused. Each cycle carries what fits its 32 KB MIDI buffer and RtMidi drops the
// rest. The cycle drains the ring in a loop that goes on as long as the ring
// holds data, so a sender that keeps refilling it while the loop runs can push
// more than 32 KB into one cycle: a 40000-byte message handed over at once lost
// two of its pieces that way. The output therefore hands JACK at most
// kJackBurstBytes per kJackBurstWindow (see RtMidiOutPort::pace), which keeps a
// cycle to the ring's 16 KB plus a piece or two.
//
// ALSA: RtMidi parses the bytes with snd_midi_event_encode into sequencer
// events. In system exclusive the encoder emits an event when its buffer fills or
// F7 arrives; bytes short of that stay in the encoder (RtMidi warns "incomplete
// message!") and go out, in order, with the bytes of the next call. RtMidi grows
// the encoder's buffer, which starts at 32 bytes, to the longest call it has seen
// and never shrinks it: after one long call every shorter slice would wait in
// the encoder, and a whole dump would become one event that the sequencer's
// 16 KB output buffer refuses. Pieces of 32 bytes keep the buffer at 32, so every
// slice leaves at once but for a tail of less than 32 bytes that the next slice
// (or the final F7) carries out.
std::size_t LongMessagePiece(MidiSystem system);

// The JACK output's pace: 4 MB/s at most, far above any MIDI line, far below
// what overfills a cycle.
inline constexpr std::size_t kJackBurstBytes = 4096;
inline constexpr std::chrono::microseconds kJackBurstWindow{1000};

// Room in RtMidi's JACK ring for the calls not yet drained (each takes its
// bytes and a length of sizeof(int)).
inline constexpr std::size_t kJackRingRoom = 16383;
// Longest a send waits for the JACK server to drain the ring before it gives
// up: a server that runs no cycles must not freeze the window that sends for
// long, while a busy machine may hold a cycle back for a second. A server that
// has stopped is told at once by its shutdown, without this wait.
inline constexpr std::chrono::milliseconds kJackSendWait{3000};
// Longest a close waits for the server to take what was handed over.
inline constexpr std::chrono::milliseconds kJackDrainWait{250};

// Texts for an output whose JACK server stopped or stalled.
inline constexpr const char* kOutputWentAway =
    "The MIDI output went away: the JACK server stopped. The output opens again once the server is back.";
inline constexpr const char* kOutputStalled =
    "The MIDI output went away: the JACK server takes no data. Check that it still runs.";

// Hands the bytes to send(pointer, count) in those pieces, in order.
template <typename Send>
void SendInPieces(MidiSystem system, const std::uint8_t* data, std::size_t size, Send&& send)
{
    const std::size_t piece = LongMessagePiece(system);
    for (std::size_t pos = 0; pos < size; pos += piece)
        send(data + pos, size - pos < piece ? size - pos : piece);
}

// RtMidi reports this when bytes stay in the ALSA encoder for the next call.
bool IsHeldBytesWarning(const std::string& text);

// What both directions keep: the chosen device, whether it is open, and the
// errors RtMidi reports through its callback (which may run on the driver's thread).
class RtMidiPortState {
public:
    int selected = -1;
    std::string productName;
    bool open = false;

    void report(const std::string& text);
    // The error reported since the last call, empty when none.
    std::string takeError();
    void setLastError(std::string text);
    std::string lastError() const;

private:
    mutable std::mutex mutex_;
    std::string pending_;
    std::string last_;
};

// The MIDI output over RtMidi.
class RtMidiOutPort final : public MidiOut {
public:
    explicit RtMidiOutPort(MidiSystem system = ChooseMidiSystem(), std::string clientName = "Vocalith Out");
    ~RtMidiOutPort() override;
    RtMidiOutPort(const RtMidiOutPort&) = delete;
    RtMidiOutPort& operator=(const RtMidiOutPort&) = delete;

    int deviceCount() override;
    std::string deviceName(int index) override;
    void selectDevice(int index) override;
    int selectedDevice() const override { return state_.selected; }
    std::string productName() const override { return state_.productName; }
    bool open() override;
    void close() override;
    bool isOpen() const override { return state_.open; }
    bool reopen() override;
    bool lost() const override;
    void sendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override;
    void sendLong(const std::uint8_t* data, std::size_t size) override;
    std::string lastError() const override { return state_.lastError(); }

private:
    friend struct RtMidiCallbacks;
    ::RtMidiOut* midi();
    void sendPiece(const std::uint8_t* data, std::size_t size);
    void requireDevice();
    void pace(std::size_t size);
    void waitForRoom(std::size_t size);
    void drainRing();
    void loseServer();

    MidiSystem system_;
    std::chrono::steady_clock::time_point burstStart_{};
    std::size_t burstBytes_ = 0;
    std::string clientName_;
    RtMidiPortState state_;
    // JACK only: the server's watch, and what the ring may still hold, as
    // (cycle count when handed over, bytes).
    JackWatch watch_;
    std::deque<std::pair<std::uint64_t, std::size_t>> inRing_;
    // Open when its server went away: reopened by name once the server is back.
    bool lost_ = false;
    // The loss has been told by a send that failed.
    bool lossTold_ = false;
    std::chrono::steady_clock::time_point lastReopen_{};
    std::unique_ptr<::RtMidiOut> midi_;
};

// The MIDI input over RtMidi. System exclusive is enabled before the port opens;
// the driver's callback only pushes into the bounded store and notifies.
class RtMidiInPort final : public MidiIn {
public:
    explicit RtMidiInPort(MidiSystem system = ChooseMidiSystem(), std::string clientName = "Vocalith In");
    ~RtMidiInPort() override;
    RtMidiInPort(const RtMidiInPort&) = delete;
    RtMidiInPort& operator=(const RtMidiInPort&) = delete;

    int deviceCount() override;
    std::string deviceName(int index) override;
    void selectDevice(int index) override;
    int selectedDevice() const override { return state_.selected; }
    std::string productName() const override { return state_.productName; }
    bool open() override;
    void close() override;
    bool isOpen() const override { return state_.open; }
    bool reopen() override;
    bool lost() const override;
    void start() override;
    void stop() override;
    bool isStarted() const override { return started_; }
    void setNotify(MidiInNotify notify) override;
    std::optional<MidiInMessage> take() override { return store_.take(); }
    std::size_t pending() const override { return store_.pending(); }
    std::string lastError() const override { return state_.lastError(); }

private:
    friend struct RtMidiCallbacks;
    ::RtMidiIn* midi();
    void loseServer();

    MidiSystem system_;
    std::string clientName_;
    RtMidiPortState state_;
    MidiInStore store_;
    JackWatch watch_;
    bool started_ = false;
    // As for the output; restart: it was started when the server went away.
    bool lost_ = false;
    bool restart_ = false;
    std::chrono::steady_clock::time_point lastReopen_{};
    // Last member: destroyed first, so no callback outlives the store.
    std::unique_ptr<::RtMidiIn> midi_;
};

}  // namespace vocalith
