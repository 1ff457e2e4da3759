#include "synth_sim.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vocalith::test {

namespace {

// A MIDI interface hands the unit's bytes on in pieces like these.
constexpr std::size_t kPiece = 1024;
constexpr std::size_t kCablePiece = 64;

void Checksum(SimulatedSynth::Bytes& dump)
{
    unsigned sum = 0;
    for (std::size_t i = 4; i + 2 < dump.size(); ++i)
        sum += dump[i];
    dump[dump.size() - 2] = static_cast<std::uint8_t>((128 - (sum & 0x7F)) & 0x7F);
}

bool ChecksumOk(const SimulatedSynth::Bytes& dump)
{
    unsigned sum = 0;
    for (std::size_t i = 4; i + 1 < dump.size(); ++i)
        sum += dump[i];
    return (sum & 0x7F) == 0;
}

}  // namespace

SimulatedSynth::Bytes SimulatedSynth::MakeDump(int slot, const char* name, int frameFormat, std::uint8_t seed)
{
    const int frames = 128 * (frameFormat + 1);
    Bytes dump(static_cast<std::size_t>(50 * frames + 43), 0);
    dump[0] = 0xF0;
    dump[1] = 0x43;
    dump[2] = 0x00;
    dump[3] = 0x5E;
    dump[4] = 0x00;
    dump[5] = 0x00;
    dump[6] = slot == 0 ? 0x60 : 0x61;
    dump[8] = static_cast<std::uint8_t>(slot == 0 ? 0 : slot - 1);
    for (std::size_t i = 0; i < 8; ++i)
        dump[9 + i] = ' ';
    std::memcpy(&dump[9], name, std::min<std::size_t>(8, std::strlen(name)));
    dump[9 + 27] = static_cast<std::uint8_t>(frameFormat);
    for (std::size_t i = 41; i + 2 < dump.size(); ++i)
        dump[i] = static_cast<std::uint8_t>((i * seed + seed) & 0x7F);
    dump.back() = 0xF7;
    Checksum(dump);
    return dump;
}

SimulatedSynth::SimulatedSynth(JackRig& rig, int deviceNumber, std::chrono::milliseconds replyDelay)
    : rig_(rig), device_(deviceNumber - 1), delay_(replyDelay)
{
    for (int slot = 0; slot < 7; ++slot)
        slots_[static_cast<std::size_t>(slot)] = MakeDump(slot, "********", 0, 0);
    cursor_ = rig_.received().size();
    thread_ = std::thread([this] { run(); });
}

SimulatedSynth::~SimulatedSynth()
{
    stop_ = true;
    thread_.join();
}

void SimulatedSynth::setSlot(int slot, Bytes dump)
{
    std::lock_guard lock(mutex_);
    slots_.at(static_cast<std::size_t>(slot)) = std::move(dump);
}

SimulatedSynth::Bytes SimulatedSynth::slot(int slot) const
{
    std::lock_guard lock(mutex_);
    return slots_.at(static_cast<std::size_t>(slot));
}

void SimulatedSynth::pressDump(int slot) { reply(slot); }

SimulatedSynth::Bytes SimulatedSynth::PresetDump(int number)
{
    // Presets 1-10 hold 512 frames, the others 128.
    const std::string name = "Pre " + std::to_string(number);
    return MakeDump(0, name.c_str(), number <= 10 ? 3 : 0, static_cast<std::uint8_t>(number + 7));
}

std::pair<int, int> SimulatedSynth::performanceFSeq() const
{
    std::lock_guard lock(mutex_);
    return {fseqBank_, fseqNumber_};
}

void SimulatedSynth::setPerformanceFSeq(int bank, int number)
{
    std::lock_guard lock(mutex_);
    fseqBank_ = bank;
    fseqNumber_ = number;
}

// Choosing an FSeq in the performance puts it into the edit buffer.
void SimulatedSynth::selectFSeq()
{
    std::lock_guard lock(mutex_);
    if (fseqBank_ == 1 && fseqNumber_ >= 0 && fseqNumber_ < 90)
        slots_[0] = PresetDump(fseqNumber_ + 1);
    else if (fseqBank_ == 0 && fseqNumber_ >= 0 && fseqNumber_ < 6)
        slots_[0] = slots_[static_cast<std::size_t>(fseqNumber_ + 1)];
    else
        return;
    slots_[0][6] = 0x60;
    slots_[0][8] = 0x00;
    Checksum(slots_[0]);
}

void SimulatedSynth::run()
{
    while (!stop_) {
        const Bytes all = rig_.received();
        if (all.size() < cursor_)
            cursor_ = 0;   // the test cleared the probe
        for (std::size_t i = cursor_; i < all.size(); ++i) {
            const std::uint8_t b = all[i];
            ++received_;
            if (b == 0xF0)
                partial_.assign(1, b);
            else if (!partial_.empty())
                partial_.push_back(b);
            if (b == 0xF7 && !partial_.empty()) {
                handle(partial_);
                partial_.clear();
            }
        }
        cursor_ = all.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void SimulatedSynth::handle(const Bytes& m)
{
    if (m.size() < 8 || m[1] != 0x43 || m[3] != 0x5E || (m[2] & 0x0F) != device_)
        return;
    const std::uint8_t type = m[2] & 0xF0;
    // The performance's FSeq bank (10 00 16) and number (10 00 17).
    if (m[4] == 0x10 && m[5] == 0x00 && (m[6] == 0x16 || m[6] == 0x17)) {
        if (type == 0x30 && m.size() == 8 && answerParameters_) {
            const auto [bank, number] = performanceFSeq();
            const int value = m[6] == 0x16 ? bank : number;
            std::this_thread::sleep_for(delay_);
            rig_.send({0xF0, 0x43, static_cast<std::uint8_t>(0x10 | device_), 0x5E, 0x10, 0x00, m[6],
                       static_cast<std::uint8_t>(value >> 7), static_cast<std::uint8_t>(value & 0x7F), 0xF7});
        } else if (type == 0x10 && m.size() == 10) {
            {
                std::lock_guard lock(mutex_);
                (m[6] == 0x16 ? fseqBank_ : fseqNumber_) = m[7] << 7 | m[8];
            }
            ++parameterChanges_;
            selectFSeq();
        }
        return;
    }
    const int slot = m[4] == 0x60 ? 0 : m[4] == 0x61 && m[6] < 6 ? m[6] + 1 : -1;
    if (type == 0x20 && m.size() == 8 && slot >= 0) {
        std::this_thread::sleep_for(delay_);
        reply(slot);
        ++answered_;
    } else if (type == 0x00 && m.size() > 43 && ChecksumOk(m)) {
        const int to = m[6] == 0x60 ? 0 : m[6] == 0x61 && m[8] < 6 ? m[8] + 1 : -1;
        if (to < 0)
            return;
        Bytes stored = m;
        stored[2] = 0x00;
        setSlot(to, stored);
        ++stored_;
    }
}

void SimulatedSynth::reply(int slot)
{
    Bytes dump = this->slot(slot);
    dump[2] = static_cast<std::uint8_t>(device_);
    const std::size_t rate = bytesPerSecond_;
    // On a cable the bytes trickle in; an interface hands them on in small pieces.
    const std::size_t piece = rate > 0 ? kCablePiece : kPiece;
    const auto began = std::chrono::steady_clock::now();
    for (std::size_t pos = 0; pos < dump.size(); pos += piece) {
        const std::size_t end = std::min(pos + piece, dump.size());
        if (rate > 0)
            std::this_thread::sleep_until(began + std::chrono::microseconds(end * 1000000 / rate));
        rig_.send(Bytes(dump.begin() + static_cast<long>(pos), dump.begin() + static_cast<long>(end)));
    }
}

}  // namespace vocalith::test
