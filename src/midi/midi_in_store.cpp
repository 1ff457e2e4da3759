#include "midi/midi_in_store.h"

namespace vocalith {

namespace {

constexpr std::uint8_t kTimingClock = 0xF8;
constexpr std::uint8_t kActiveSensing = 0xFE;

bool IsRealTime(std::uint8_t byte) { return byte >= 0xF8; }
bool IsDropped(std::uint8_t status) { return status == kTimingClock || status == kActiveSensing; }

}  // namespace

MidiInStore::MidiInStore()
    : slots_(kMessages), buffers_(kLongBuffers * kLongBufferSize)
{
    freeBuffers_.reserve(kLongBuffers);
    for (std::size_t i = kLongBuffers; i-- > 0;)
        freeBuffers_.push_back(static_cast<std::int16_t>(i));
}

bool MidiInStore::pushShortLocked(const std::uint8_t* bytes, std::size_t size)
{
    if (count_ == kMessages)
        return false;
    Slot& slot = slots_[(head_ + count_) % kMessages];
    slot.buffer = -1;
    slot.length = static_cast<std::uint16_t>(size);
    for (std::size_t i = 0; i < size; ++i)
        slot.shortBytes[i] = bytes[i];
    ++count_;
    return true;
}

void MidiInStore::push(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return;
    bool received = false;
    bool overflow = false;
    {
        std::lock_guard lock(mutex_);
        if (!accepting_)
            return;
        const bool wasEmpty = count_ == 0;
        bool stored = true;
        if (bytes[0] != 0xF0 && size <= 3) {
            if (!IsDropped(bytes[0]))
                stored = pushShortLocked(bytes, size);
        } else {
            // A long message is handed over when it is complete; real-time messages
            // that came while it arrived sit among its bytes.
            std::size_t body = 0;
            std::size_t realTime = 0;
            for (std::size_t i = 0; i < size; ++i) {
                if (!IsRealTime(bytes[i]))
                    ++body;
                else if (!IsDropped(bytes[i]))
                    ++realTime;
            }
            const std::size_t pieces = (body + kLongBufferSize - 1) / kLongBufferSize;
            stored = count_ + realTime + pieces <= kMessages && pieces <= freeBuffers_.size();
            if (stored) {
                for (std::size_t i = 0; i < size; ++i)
                    if (IsRealTime(bytes[i]) && !IsDropped(bytes[i]))
                        pushShortLocked(&bytes[i], 1);
                Slot* slot = nullptr;
                for (std::size_t i = 0; i < size; ++i) {
                    if (IsRealTime(bytes[i]))
                        continue;
                    if (!slot || slot->length == kLongBufferSize) {
                        slot = &slots_[(head_ + count_) % kMessages];
                        slot->buffer = freeBuffers_.back();
                        slot->length = 0;
                        freeBuffers_.pop_back();
                        ++count_;
                    }
                    buffers_[static_cast<std::size_t>(slot->buffer) * kLongBufferSize + slot->length++] = bytes[i];
                }
            }
        }
        if (!stored && !overflowed_) {
            overflowed_ = true;
            overflow = true;
        }
        received = wasEmpty && count_ > 0;
    }
    if (notify_) {
        if (received)
            notify_(MidiInEvent::Received);
        if (overflow)
            notify_(MidiInEvent::Overflow);
    }
}

void MidiInStore::setAccepting(bool accepting)
{
    {
        std::lock_guard lock(mutex_);
        accepting_ = accepting;
    }
    if (!accepting)
        clear();
}

void MidiInStore::reportOverflow()
{
    bool overflow = false;
    {
        std::lock_guard lock(mutex_);
        if (!accepting_)
            return;
        overflow = !overflowed_;
        overflowed_ = true;
    }
    if (overflow && notify_)
        notify_(MidiInEvent::Overflow);
}

std::optional<MidiInMessage> MidiInStore::take()
{
    MidiInMessage message;
    message.bytes.reserve(kLongBufferSize);  // no allocation while the driver may wait
    std::lock_guard lock(mutex_);
    if (count_ == 0)
        return std::nullopt;
    Slot& slot = slots_[head_];
    if (slot.buffer < 0) {
        message.bytes.assign(slot.shortBytes.begin(), slot.shortBytes.begin() + slot.length);
    } else {
        const auto* start = &buffers_[static_cast<std::size_t>(slot.buffer) * kLongBufferSize];
        message.bytes.assign(start, start + slot.length);
        message.isLong = true;
        freeBuffers_.push_back(slot.buffer);
    }
    head_ = (head_ + 1) % kMessages;
    --count_;
    emptiedLocked();
    return message;
}

std::size_t MidiInStore::pending() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

void MidiInStore::clear()
{
    std::lock_guard lock(mutex_);
    while (count_ > 0) {
        if (slots_[head_].buffer >= 0)
            freeBuffers_.push_back(slots_[head_].buffer);
        head_ = (head_ + 1) % kMessages;
        --count_;
    }
    emptiedLocked();
}

void MidiInStore::emptiedLocked()
{
    // An overflow lasts until the taker has caught up; the next one is told again.
    if (count_ == 0)
        overflowed_ = false;
}

}  // namespace vocalith
