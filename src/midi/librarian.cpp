#include "midi/librarian.h"

#include "midi/midi_link.h"
#include "midi/midi_port.h"
#include "model/error.h"
#include "model/fs1r_addresses.h"
#include "model/parameter_change.h"
#include "model/sysex_messages.h"
#include "ui/messages.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

namespace vocalith {

std::vector<std::uint8_t> FSeqDumpRequest(int slot)
{
    const std::uint8_t high = slot == 0 ? kAddressEditBuffer : kAddressInternal;
    const auto low = static_cast<std::uint8_t>(slot == 0 ? 0 : slot - 1);
    return {0xF0, 0x43, 0x20, 0x5E, high, 0x00, low, 0xF7};
}

int FSeqDumpSlot(std::span<const std::uint8_t> dump)
{
    if (dump.size() < 9)
        return -1;
    if (dump[6] == kAddressEditBuffer)
        return 0;
    if (dump[6] == kAddressInternal && dump[8] < 6)
        return dump[8] + 1;
    return -1;
}

std::string SlotName(int slot)
{
    return slot == 0 ? "Edit Buffer" : slot == kPresetSlot ? "Preset" : "FSeq " + std::to_string(slot);
}

std::vector<std::uint8_t> PerformanceRequest(std::uint8_t low)
{
    return {0xF0, 0x43, 0x30, 0x5E, kPerformanceBlock, kPerformanceCommon, low, 0xF7};
}

std::pair<int, int> PerformanceChange(std::span<const std::uint8_t> m)
{
    if (m.size() != 10 || m[0] != 0xF0 || m[1] != 0x43 || (m[2] & 0xF0) != 0x10 || m[3] != 0x5E ||
        m[4] != kPerformanceBlock || m[5] != kPerformanceCommon || m[9] != 0xF7 || m[6] > 0x7F || m[7] > 0x7F ||
        m[8] > 0x7F)
        return {-1, -1};
    return {m[6], m[7] << 7 | m[8]};
}

namespace {

// The largest FSeq dump: 512 frames.
constexpr int kLargestDump = 25643;

std::uint8_t LowOf(PerformanceSetting s) { return SettingInfo(s).low; }

std::vector<std::uint8_t> Change(PerformanceSetting s, int value)
{
    const ParameterMessage m = BuildParameterChange(kPerformanceBlock, kPerformanceCommon, LowOf(s),
                                                    static_cast<std::uint16_t>(value));
    return {m.begin(), m.end()};
}

}  // namespace

Librarian::Librarian(MidiLink& link, Timing timing, QObject* parent) : QObject(parent), link_(link), timing_(timing)
{
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] {
        Guarded([this] {
            if (!writes_.empty()) {
                writeTick();
                return;
            }
            if (presetStage_ != PresetStage::Idle) {
                presetTimeout();
                return;
            }
            if (waiting_ >= 0) {
                const int slot = waiting_;
                waiting_ = -1;
                giveUp(slot);
                emit requestFailed(slot);
            }
            next();
        });
    });
}

int Librarian::DumpWaitMs(const Timing& timing)
{
    return timing.replyTimeoutMs + kLargestDump * 1000 / std::max(timing.slowestBytesPerSecond, 1);
}

void Librarian::giveUp(int slot)
{
    if (slot >= 0 && slot < kLibrarianSlots)
        givenUp_[static_cast<std::size_t>(slot)] =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(DumpWaitMs(timing_));
}

bool Librarian::givenUp(int slot) const
{
    return slot >= 0 && slot < kLibrarianSlots &&
           std::chrono::steady_clock::now() < givenUp_[static_cast<std::size_t>(slot)];
}

bool Librarian::awaitingDump() const { return waiting_ >= 0 || presetStage_ == PresetStage::WaitDump; }

void Librarian::requireOutput() { link_.requireOutput(); }

bool Librarian::busy() const
{
    return waiting_ >= 0 || !queue_.empty() || !writes_.empty() || presetStage_ != PresetStage::Idle;
}

void Librarian::requestAll()
{
    std::vector<int> all;
    for (int slot = 0; slot < kLibrarianSlots; ++slot)
        all.push_back(slot);
    request(all);
}

// Every road that sends refuses before it changes anything when there is
// no output to send on: no label, no slot and no count claims otherwise.
void Librarian::request(std::vector<int> slotList)
{
    link_.requireOutput();
    cancel();
    queue_.assign(slotList.begin(), slotList.end());
    emit started();
    next();
}

void Librarian::cancel()
{
    const bool was = busy();
    timer_->stop();
    // An answer already on its way is dropped when it comes.
    if (waiting_ >= 0)
        giveUp(waiting_);
    if (presetStage_ == PresetStage::WaitDump)
        giveUp(0);
    // A preset fetch that has changed the performance puts it back.
    // Cancel runs from a button and must not throw: an output that fails
    // now has gone away, and the user hears of it at the next send.
    if (presetStage_ == PresetStage::Settle || presetStage_ == PresetStage::WaitDump) {
        presetStage_ = PresetStage::Idle;
        try {
            restorePerformance();
        } catch (const std::exception&) {
        }
    }
    presetStage_ = PresetStage::Idle;
    queue_.clear();
    writes_.clear();
    waiting_ = -1;
    incoming_.clear();
    if (was)
        emit finished();
}

void Librarian::next()
{
    if (queue_.empty()) {
        emit finished();
        return;
    }
    waiting_ = queue_.front();
    queue_.pop_front();
    // The answer may come before the send returns; the wait starts first.
    timer_->start(DumpWaitMs(timing_));
    try {
        link_.sendLongAlways(FSeqDumpRequest(waiting_));
    } catch (...) {
        queue_.clear();
        waiting_ = -1;
        timer_->stop();
        emit finished();
        throw;
    }
}

void Librarian::receive(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    if (bytes.front() == 0xF0) {
        incoming_.assign(bytes.begin(), bytes.end());
    } else if (bytes.front() < 0x80 && !incoming_.empty()) {
        incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
    } else {
        incoming_.clear();
        return;
    }
    // Anything that outgrows every dump the synthesizer sends is not one.
    if (incoming_.size() > kMaxIncoming) {
        incoming_.clear();
        return;
    }
    if (incoming_.back() == 0xF7) {
        message(std::exchange(incoming_, {}));
        return;
    }
    // A piece of the answer: the wait goes on while they keep coming.
    if (awaitingDump() && timer_->isActive() && timer_->remainingTime() < timing_.gapTimeoutMs)
        timer_->start(timing_.gapTimeoutMs);
}

void Librarian::message(std::vector<std::uint8_t> bytes)
{
    if (presetStage_ == PresetStage::ReadBank || presetStage_ == PresetStage::ReadNumber) {
        const auto [low, value] = PerformanceChange(bytes);
        if (low >= 0) {
            presetStep(low, value);
            return;
        }
    }
    const std::vector<SysexMessage> messages = ScanSysexMessages(bytes);
    if (messages.size() != 1 || !messages.front().isFSeq())
        return;
    const int slot = FSeqDumpSlot(bytes);
    if (presetStage_ == PresetStage::WaitDump && slot == 0) {
        timer_->stop();
        presetStage_ = PresetStage::Idle;
        dumps_[kPresetSlot] = std::move(bytes);
        presetNumber_ = presetWanted_;
        restorePerformance();
        emit slotChanged(kPresetSlot);
        emit presetFetched(presetNumber_);
        emit finished();
        return;
    }
    if (waiting_ >= 0 && slot == waiting_) {
        timer_->stop();
        dumps_[static_cast<std::size_t>(slot)] = std::move(bytes);
        waiting_ = -1;
        emit slotChanged(slot);
        next();
        return;
    }
    if (givenUp(slot))
        return;
    // Told once the input has been drained: the offer may open a box.
    QTimer::singleShot(0, this, [this, dump = std::move(bytes)] { emit unaskedDump(dump); });
}

void Librarian::fetchPreset(int number)
{
    if (number < 1 || number > kPresetCount)
        throw Error("There is no preset FSeq " + std::to_string(number) + ": the presets are 1 to " +
                    std::to_string(kPresetCount) + ".");
    link_.requireOutput();
    cancel();
    presetWanted_ = number;
    presetStage_ = PresetStage::ReadBank;
    emit started();
    timer_->start(timing_.replyTimeoutMs);
    sendPresetStep(PerformanceRequest(LowOf(PerformanceSetting::FSeqBank)));
}

// A send that fails ends the fetch; the performance is put back where it was
// changed (which may fail the same way, and is then left as it is).
void Librarian::sendPresetStep(const std::vector<std::uint8_t>& bytes)
{
    try {
        link_.sendLongAlways(bytes);
    } catch (...) {
        timer_->stop();
        presetStage_ = PresetStage::Idle;
        emit finished();
        throw;
    }
}

void Librarian::presetStep(int low, int value)
{
    if (presetStage_ == PresetStage::ReadBank && low == LowOf(PerformanceSetting::FSeqBank)) {
        oldBank_ = value;
        presetStage_ = PresetStage::ReadNumber;
        timer_->start(timing_.replyTimeoutMs);
        sendPresetStep(PerformanceRequest(LowOf(PerformanceSetting::FSeqNumber)));
    } else if (presetStage_ == PresetStage::ReadNumber && low == LowOf(PerformanceSetting::FSeqNumber)) {
        oldNumber_ = value;
        // Selecting the preset loads it into the edit buffer; it is given the
        // time the synthesizer takes after a dump before it is asked for.
        presetStage_ = PresetStage::Settle;
        timer_->start(timing_.pauseAfterDumpMs);
        sendPresetStep(Change(PerformanceSetting::FSeqBank, 1));
        sendPresetStep(Change(PerformanceSetting::FSeqNumber, presetWanted_ - 1));
    }
}

void Librarian::presetTimeout()
{
    const int number = presetWanted_;
    switch (presetStage_) {
    case PresetStage::ReadBank:
    case PresetStage::ReadNumber:
        presetStage_ = PresetStage::Idle;
        emit presetFailed(number, "The synthesizer did not tell which FSeq its performance plays, so nothing was "
                                  "changed. Check its device number and that Rcv SysExcl is on.");
        emit finished();
        return;
    case PresetStage::Settle:
        presetStage_ = PresetStage::WaitDump;
        timer_->start(DumpWaitMs(timing_));
        sendPresetStep(FSeqDumpRequest(0));
        return;
    case PresetStage::WaitDump:
        presetStage_ = PresetStage::Idle;
        giveUp(0);
        restorePerformance();
        emit presetFailed(number, "Preset " + std::to_string(number) + " did not come back from the synthesizer.");
        emit finished();
        return;
    case PresetStage::Idle:
        return;
    }
}

void Librarian::restorePerformance()
{
    link_.sendLongAlways(Change(PerformanceSetting::FSeqBank, oldBank_));
    link_.sendLongAlways(Change(PerformanceSetting::FSeqNumber, oldNumber_));
}

std::vector<std::uint8_t> Librarian::bank() const
{
    std::vector<std::uint8_t> all;
    for (int slot = 1; slot < kLibrarianSlots; ++slot)
        if (const auto& d = dumps_[static_cast<std::size_t>(slot)])
            all.insert(all.end(), d->begin(), d->end());
    return all;
}

void Librarian::write(std::vector<std::vector<std::uint8_t>> dumps)
{
    link_.requireOutput();
    cancel();
    writes_.assign(std::make_move_iterator(dumps.begin()), std::make_move_iterator(dumps.end()));
    writePos_ = 0;
    writeTotal_ = static_cast<int>(writes_.size());
    if (writes_.empty()) {
        emit finished();
        return;
    }
    link_.beginTransfer();
    timer_->start(0);
}

// One block per tick; after a dump's last block the pause, then the next dump.
void Librarian::writeTick()
{
    const std::vector<std::uint8_t>& dump = writes_.front();
    const std::size_t block = static_cast<std::size_t>(std::max(timing_.blockSize, 1));
    const std::size_t count = std::min(block, dump.size() - writePos_);
    try {
        // An output that closed under the write takes nothing: the write
        // ends there, and no dump counts as written.
        if (link_.sendTransferBlock(std::span(dump).subspan(writePos_, count)) < count)
            throw Error(link_.missingOutputText().empty() ? std::string(kOutputNotOpen) : link_.missingOutputText());
    } catch (...) {
        writes_.clear();
        link_.endTransfer();
        emit finished();
        throw;
    }
    writePos_ += count;
    if (writePos_ < dump.size()) {
        timer_->start(timing_.blockIntervalMs);
        return;
    }
    writes_.pop_front();
    writePos_ = 0;
    emit progress(writeTotal_ - static_cast<int>(writes_.size()), writeTotal_);
    if (writes_.empty()) {
        link_.endTransfer();
        emit finished();
        return;
    }
    timer_->start(timing_.pauseAfterDumpMs);
}

}  // namespace vocalith
