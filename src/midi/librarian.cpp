#include "midi/librarian.h"

#include "midi/midi_link.h"
#include "model/fs1r_addresses.h"
#include "model/sysex_messages.h"
#include "ui/messages.h"

#include <QTimer>

#include <algorithm>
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

std::string SlotName(int slot) { return slot == 0 ? "Edit Buffer" : "FSeq " + std::to_string(slot); }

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
            if (waiting_ >= 0) {
                const int slot = waiting_;
                waiting_ = -1;
                emit requestFailed(slot);
            }
            next();
        });
    });
}

bool Librarian::busy() const { return waiting_ >= 0 || !queue_.empty() || !writes_.empty(); }

void Librarian::requestAll()
{
    std::vector<int> all;
    for (int slot = 0; slot < kLibrarianSlots; ++slot)
        all.push_back(slot);
    request(all);
}

void Librarian::request(std::vector<int> slotList)
{
    cancel();
    queue_.assign(slotList.begin(), slotList.end());
    emit started();
    next();
}

void Librarian::cancel()
{
    const bool was = busy();
    timer_->stop();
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
    timer_->start(timing_.replyTimeoutMs);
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
    if (incoming_.back() == 0xF7)
        message(std::exchange(incoming_, {}));
}

void Librarian::message(std::vector<std::uint8_t> bytes)
{
    const std::vector<SysexMessage> messages = ScanSysexMessages(bytes);
    if (messages.size() != 1 || !messages.front().isFSeq())
        return;
    const int slot = FSeqDumpSlot(bytes);
    if (waiting_ >= 0 && slot == waiting_) {
        timer_->stop();
        dumps_[static_cast<std::size_t>(slot)] = std::move(bytes);
        waiting_ = -1;
        emit slotChanged(slot);
        next();
        return;
    }
    // Told once the input has been drained: the offer may open a box.
    QTimer::singleShot(0, this, [this, dump = std::move(bytes)] { emit unaskedDump(dump); });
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
        link_.sendTransferBlock(std::span(dump).subspan(writePos_, count));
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
