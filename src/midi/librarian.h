#pragma once

// The librarian: fetches the FSeqs the synthesizer holds (its edit buffer and
// internal FSeqs 1..6, and a preset FSeq 1..90 on request) one at a time, and
// writes FSeqs back into its internal memories. A request waits for its
// answer before the next goes out: a few seconds for the answer to begin, and
// as long again as the largest dump takes on a MIDI cable (8.2 s for 512
// frames), since the input hands a dump over only once it is whole.
// Dumps written back leave in paced blocks with a pause after each, as the
// synthesizer's input buffer needs. Received messages are fed in by the owner
// (the MIDI input's watch); an FSeq dump that nobody asked for is offered
// through unaskedDump, and one that answers a request given up (cancelled or
// timed out) is dropped without a word.

#include <QObject>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QTimer;

namespace vocalith {

class MidiLink;

// Slot 0 is the edit buffer, 1..6 the internal FSeqs.
inline constexpr int kLibrarianSlots = 7;
// Where the last preset FSeq fetched is kept, after the slots.
inline constexpr int kPresetSlot = kLibrarianSlots;
inline constexpr int kPresetCount = 90;

// F0 43 2n 5E ah am al F7 for a slot (n filled by the link).
std::vector<std::uint8_t> FSeqDumpRequest(int slot);
// The slot an FSeq dump's address names, or -1.
int FSeqDumpSlot(std::span<const std::uint8_t> dump);
// "Edit Buffer", "FSeq 1" .. "FSeq 6", "Preset".
std::string SlotName(int slot);
// F0 43 3n 5E 10 00 ll F7: asks for one byte of the performance common.
std::vector<std::uint8_t> PerformanceRequest(std::uint8_t low);
// The low address and value of a parameter change to performance common
// (F0 43 1n 5E 10 00 ll vh vl F7), or -1 when the bytes are not one.
std::pair<int, int> PerformanceChange(std::span<const std::uint8_t> bytes);

class Librarian : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int replyTimeoutMs = 3000;   // how long a request waits for its answer to begin
        int pauseAfterDumpMs = 170;  // after each dump written, before the next
        int blockSize = 256;
        int blockIntervalMs = 10;
        // The slowest an answer arrives: a MIDI cable carries 3,125 bytes a
        // second, less a little for an interface on a busy machine.
        int slowestBytesPerSecond = 3000;
        // While the pieces of an answer come in (an input that hands them
        // over as they arrive), the wait goes on as long as no gap between
        // them is longer than this.
        int gapTimeoutMs = 1500;
    };
    // How long a dump request waits for its whole answer.
    static int DumpWaitMs(const Timing& timing);
    Librarian(MidiLink& link, Timing timing, QObject* parent = nullptr);

    // Requests the slots in order, one at a time.
    void requestAll();
    void request(std::vector<int> slotList);
    // Fetches preset FSeq number (1..90). Presets have no address of their
    // own: the performance's FSeq bank and number are asked for, set to the
    // preset (which loads it into the edit buffer), the edit buffer is
    // requested, and the bank and number are set back to what they were.
    // When the synthesizer does not tell its bank and number nothing is
    // changed and presetFailed says so.
    void fetchPreset(int number);
    int presetNumber() const { return presetNumber_; }

    // Throws Error naming what is missing when there is no output to send
    // on; every fetch and write checks this before it changes anything.
    void requireOutput();

    // Stops a running fetch or write where it is.
    void cancel();
    bool busy() const;

    // A message (or a piece of a system-exclusive one) from the input.
    void receive(std::span<const std::uint8_t> bytes);

    // What came back for a slot: the whole dump, nothing yet, or no answer.
    const std::optional<std::vector<std::uint8_t>>& dump(int slot) const { return dumps_.at(static_cast<std::size_t>(slot)); }
    bool answered(int slot) const { return dumps_.at(static_cast<std::size_t>(slot)).has_value(); }
    // Every fetched internal FSeq in slot order, as one bank file's bytes.
    std::vector<std::uint8_t> bank() const;

    // Writes whole dumps (each already addressed to its slot) one after the
    // other, paced in blocks, with the pause after each.
    void write(std::vector<std::vector<std::uint8_t>> dumps);

signals:
    void started();                 // a fetch begins: answers are on their way
    void slotChanged(int slot);
    void requestFailed(int slot);   // no answer in time
    void presetFetched(int number);
    void presetFailed(int number, std::string why);
    void finished();                // the fetch or the write is over (or cancelled)
    void unaskedDump(std::vector<std::uint8_t> dump);
    void progress(int done, int total);

private:
    // An answer to `slot` given up now may still come: it is dropped then.
    void giveUp(int slot);
    // Whether the dump answers a request given up not long ago.
    bool givenUp(int slot) const;
    bool awaitingDump() const;
    void next();
    void writeTick();
    void message(std::vector<std::uint8_t> bytes);
    void presetStep(int low, int value);
    void sendPresetStep(const std::vector<std::uint8_t>& bytes);
    void presetTimeout();
    void restorePerformance();

    MidiLink& link_;
    Timing timing_;
    QTimer* timer_;
    std::deque<int> queue_;
    int waiting_ = -1;   // the slot whose answer is awaited
    std::array<std::optional<std::vector<std::uint8_t>>, kLibrarianSlots + 1> dumps_;

    // A preset fetch on its way, and what the performance held before it.
    enum class PresetStage { Idle, ReadBank, ReadNumber, Settle, WaitDump };
    PresetStage presetStage_ = PresetStage::Idle;
    int presetWanted_ = 0;
    int presetNumber_ = 0;   // the preset dumps_[kPresetSlot] holds
    int oldBank_ = 0;
    int oldNumber_ = 0;
    // Until when a late answer to a request given up is dropped, per slot.
    std::array<std::chrono::steady_clock::time_point, kLibrarianSlots> givenUp_{};
    std::vector<std::uint8_t> incoming_;   // a system-exclusive message coming in pieces
    static constexpr std::size_t kMaxIncoming = 64 * 1024;

    std::deque<std::vector<std::uint8_t>> writes_;
    std::size_t writePos_ = 0;
    int writeTotal_ = 0;
};

}  // namespace vocalith
