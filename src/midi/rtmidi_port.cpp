#include "midi/rtmidi_port.h"

#include "model/error.h"

#include <rtmidi/RtMidi.h>

#include <filesystem>
#include <thread>

namespace vocalith {

namespace {

constexpr const char* kSelectWhileOpen = "Close the MIDI device before selecting another";
constexpr const char* kInvalidMessage = "Invalid MIDI message";
constexpr const char* kNoJackServer = "JACK server not running?";
// A lost output tries its server again at most this often.
constexpr std::chrono::milliseconds kReopenPause{250};

RtMidi::Api ApiOf(MidiSystem system)
{
    return system == MidiSystem::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

// RtMidi prefixes its texts with the reporting routine ("MidiOutJack::openPort: ");
// the user reads only what follows.
std::string UserText(const std::string& text)
{
    const auto colons = text.find("::");
    const auto end = text.find(": ");
    if (colons != std::string::npos && end != std::string::npos && colons < end &&
        text.find(' ') == end + 1)
        return text.substr(end + 2);
    return text;
}

// Device handling shared by RtMidiIn and RtMidiOut, which have the same calls
// but no common base for them. `midi` is null when the MIDI system could not be
// reached; it then has no devices.

template <typename Midi>
int DeviceCount(Midi* midi, RtMidiPortState& state)
{
    const int count = midi ? static_cast<int>(midi->getPortCount()) : 0;
    state.takeError();
    return count;
}

template <typename Midi>
std::string DeviceName(Midi* midi, RtMidiPortState& state, int index)
{
    if (index < 0 || index >= DeviceCount(midi, state))
        throw Error(kInvalidDeviceId);
    std::string name = midi->getPortName(static_cast<unsigned>(index));
    if (!state.takeError().empty() || name.empty())
        throw Error(kInvalidDeviceId);
    return name;
}

template <typename Midi>
void SelectDevice(Midi* midi, RtMidiPortState& state, int index)
{
    if (state.open)
        throw Error(kSelectWhileOpen);
    state.productName = DeviceName(midi, state, index);
    state.selected = index;
}

// Opens the chosen device where it sits now (JACK renumbers its ports as
// clients come and go); a device that is gone or refuses stays closed.
template <typename Midi>
bool OpenDevice(Midi* midi, RtMidiPortState& state, const std::string& portName)
{
    if (state.open)
        return true;
    int port = -1;
    if (state.selected >= 0) {
        const int count = DeviceCount(midi, state);
        for (int i = 0; i < count && port < 0; ++i)
            if (midi->getPortName(static_cast<unsigned>(i)) == state.productName)
                port = i;
        state.takeError();
    }
    if (port < 0) {
        state.setLastError(kInvalidDeviceId);
        return false;
    }
    midi->openPort(static_cast<unsigned>(port), portName);
    if (!state.takeError().empty()) {
        midi->closePort();
        state.takeError();
        return false;
    }
    state.open = true;
    return true;
}

template <typename Midi>
void CloseDevice(Midi* midi, RtMidiPortState& state)
{
    if (!state.open)
        return;
    state.open = false;
    if (midi)
        midi->closePort();
    state.takeError();
}

}  // namespace

struct RtMidiCallbacks {
    static void outError(RtMidiError::Type, const std::string& text, void* self)
    {
        if (!IsHeldBytesWarning(text))
            static_cast<RtMidiOutPort*>(self)->state_.report(UserText(text));
    }

    static void inError(RtMidiError::Type, const std::string& text, void* self)
    {
        auto* port = static_cast<RtMidiInPort*>(self);
        // The ALSA reader lost bytes before they reached the store.
        if (text.find("overrun") != std::string::npos)
            port->store_.reportOverflow();
        port->state_.report(UserText(text));
    }

    static void inMessage(double, std::vector<unsigned char>* message, void* self)
    {
        if (message)
            static_cast<RtMidiInPort*>(self)->store_.push(message->data(), message->size());
    }
};

MidiSystem ChooseMidiSystem()
{
    std::error_code ec;
    return std::filesystem::exists("/dev/snd/seq", ec) ? MidiSystem::Alsa : MidiSystem::Jack;
}

std::size_t LongMessagePiece(MidiSystem system) { return system == MidiSystem::Alsa ? 32 : 4096; }

bool IsHeldBytesWarning(const std::string& text) { return text.find("incomplete message") != std::string::npos; }

void RtMidiPortState::report(const std::string& text)
{
    std::lock_guard lock(mutex_);
    if (pending_.empty())
        pending_ = text;
}

std::string RtMidiPortState::takeError()
{
    std::lock_guard lock(mutex_);
    std::string text;
    text.swap(pending_);
    if (!text.empty())
        last_ = text;
    return text;
}

void RtMidiPortState::setLastError(std::string text)
{
    std::lock_guard lock(mutex_);
    last_ = std::move(text);
}

std::string RtMidiPortState::lastError() const
{
    std::lock_guard lock(mutex_);
    return last_;
}

// ---------------------------------------------------------------- output

RtMidiOutPort::RtMidiOutPort(MidiSystem system, std::string clientName)
    : system_(system), clientName_(std::move(clientName))
{
    midi();
}

RtMidiOutPort::~RtMidiOutPort()
{
    close();
    midi_.reset();
}

// Lets go of the RtMidi client of a server that is gone, without a call into
// it: closing its port or destroying it would crash in libjack. The little it
// holds is left behind.
void RtMidiOutPort::loseServer()
{
    if (state_.open) {
        lost_ = true;
        lossTold_ = false;
    }
    state_.open = false;
    JackWatch::leaveBehind(midi_.release());
    watch_.abandon();
    inRing_.clear();
}

bool RtMidiOutPort::lost() const { return lost_ || (state_.open && watch_.serverGone()); }

bool RtMidiOutPort::reopen()
{
    // A server that went away unnoticed is let go of first.
    if (system_ == MidiSystem::Jack && watch_.serverGone())
        loseServer();
    if (system_ != MidiSystem::Jack || state_.open || !lost_)
        return state_.open;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastReopen_ < kReopenPause)
        return false;
    lastReopen_ = now;
    if (::RtMidiOut* m = midi(); m && OpenDevice(m, state_, "out"))
        lost_ = lossTold_ = false;
    return state_.open;
}

::RtMidiOut* RtMidiOutPort::midi()
{
    if (system_ == MidiSystem::Jack) {
        if (watch_.serverGone())
            loseServer();
        // No RtMidi client without a watch on its server: nothing would tell
        // when calling into it turns unsafe.
        if (!watch_.running() && !watch_.start(clientName_ + " watch")) {
            state_.setLastError(kNoJackServer);
            return nullptr;
        }
    }
    if (!midi_) {
        try {
            midi_ = std::make_unique<::RtMidiOut>(ApiOf(system_), clientName_);
            midi_->setErrorCallback(&RtMidiCallbacks::outError, this);
        } catch (const RtMidiError& e) {
            midi_.reset();
            state_.setLastError(UserText(e.getMessage()));
        }
    }
    return midi_.get();
}

int RtMidiOutPort::deviceCount() { return DeviceCount(midi(), state_); }
std::string RtMidiOutPort::deviceName(int index) { return DeviceName(midi(), state_, index); }
void RtMidiOutPort::selectDevice(int index) { SelectDevice(midi(), state_, index); }
bool RtMidiOutPort::open() { return OpenDevice(midi(), state_, "out"); }
void RtMidiOutPort::close()
{
    if (watch_.serverGone())
        loseServer();
    lost_ = lossTold_ = false;
    if (system_ == MidiSystem::Jack && state_.open)
        drainRing();
    CloseDevice(midi_.get(), state_);
}

// RtMidi's JACK process callback may still be copying a message out of the
// ring while the port closes and the ring is freed, and the message's tail
// would be lost anyway: a close first lets the server take what was handed
// over, for a short time at most (a stalled server is not waited for).
void RtMidiOutPort::drainRing()
{
    const auto deadline = std::chrono::steady_clock::now() + kJackDrainWait;
    for (;;) {
        const std::uint64_t cycle = watch_.cycles();
        while (!inRing_.empty() && inRing_.front().first + 2 <= cycle)
            inRing_.pop_front();
        if (inRing_.empty() || watch_.serverGone() || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    inRing_.clear();
}

// Waits, when needed, so that JACK gets no more than kJackBurstBytes within
// one kJackBurstWindow.
void RtMidiOutPort::pace(std::size_t size)
{
    if (system_ != MidiSystem::Jack)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - burstStart_ >= kJackBurstWindow) {
        burstStart_ = now;
        burstBytes_ = 0;
    } else if (burstBytes_ + size > kJackBurstBytes) {
        std::this_thread::sleep_until(burstStart_ + kJackBurstWindow);
        burstStart_ = std::chrono::steady_clock::now();
        burstBytes_ = 0;
    }
    burstBytes_ += size;
}

// RtMidi's JACK output spins until its ring has room for a call, which a
// server that has stopped never makes. So the output keeps its own account of
// the ring and hands a piece over only when it fits. The process cycles of the
// watch and of RtMidi's client are the server's cycles: a piece handed over
// while the watch's count stood at c has been drained once the count reaches
// c + 2, since cycle c + 1 began after the hand-over and has ended.
void RtMidiOutPort::waitForRoom(std::size_t size)
{
    const std::size_t need = size + sizeof(int);
    const auto deadline = std::chrono::steady_clock::now() + kJackSendWait;
    for (;;) {
        if (watch_.serverGone()) {
            loseServer();
            lossTold_ = true;
            throw Error(kOutputWentAway);
        }
        const std::uint64_t cycle = watch_.cycles();
        while (!inRing_.empty() && inRing_.front().first + 2 <= cycle)
            inRing_.pop_front();
        std::size_t held = 0;
        for (const auto& piece : inRing_)
            held += piece.second;
        if (held + need <= kJackRingRoom) {
            inRing_.emplace_back(cycle, need);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            throw Error(kOutputStalled);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void RtMidiOutPort::sendPiece(const std::uint8_t* data, std::size_t size)
{
    pace(size);
    if (system_ == MidiSystem::Jack)
        waitForRoom(size);
    midi_->sendMessage(data, size);
    const std::string error = state_.takeError();
    if (!error.empty())
        throw Error(error);
}

// JACK goes on taking messages for a port whose far end has gone away, and
// they vanish; a device that has left the list is closed here, so the sender
// hears of it once and the output shows as not open.
void RtMidiOutPort::requireDevice()
{
    if (system_ == MidiSystem::Jack && watch_.serverGone())
        loseServer();
    // The first send after the loss says why, whoever noticed it first.
    if (lost_ && !lossTold_) {
        lossTold_ = true;
        throw Error(kOutputWentAway);
    }
    if (!state_.open)
        throw Error(kOutputNotOpen);
    if (system_ != MidiSystem::Jack)
        return;
    const int count = DeviceCount(midi_.get(), state_);
    for (int i = 0; i < count; ++i) {
        if (midi_->getPortName(static_cast<unsigned>(i)) == state_.productName) {
            state_.takeError();
            return;
        }
    }
    state_.takeError();
    CloseDevice(midi_.get(), state_);
    throw Error(kOutputNotOpen);
}

void RtMidiOutPort::sendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    requireDevice();
    const int length = ShortMessageLength(status);
    if (length == 0)
        throw Error(kInvalidMessage);
    const std::uint8_t bytes[3] = {status, data1, data2};
    sendPiece(bytes, static_cast<std::size_t>(length));
}

void RtMidiOutPort::sendLong(const std::uint8_t* data, std::size_t size)
{
    requireDevice();
    SendInPieces(system_, data, size, [this](const std::uint8_t* piece, std::size_t n) { sendPiece(piece, n); });
}

// ---------------------------------------------------------------- input

RtMidiInPort::RtMidiInPort(MidiSystem system, std::string clientName)
    : system_(system), clientName_(std::move(clientName))
{
    store_.setAccepting(false);
    midi();
}

RtMidiInPort::~RtMidiInPort()
{
    close();
    midi_.reset();
}

// As for the output: a client of a server that is gone is left, not closed.
void RtMidiInPort::loseServer()
{
    if (state_.open) {
        lost_ = true;
        restart_ = started_;
    }
    stop();
    state_.open = false;
    JackWatch::leaveBehind(midi_.release());
    watch_.abandon();
}

::RtMidiIn* RtMidiInPort::midi()
{
    if (system_ == MidiSystem::Jack) {
        if (watch_.serverGone())
            loseServer();
        if (!watch_.running() && !watch_.start(clientName_ + " watch")) {
            state_.setLastError(kNoJackServer);
            return nullptr;
        }
    }
    if (!midi_) {
        try {
            midi_ = std::make_unique<::RtMidiIn>(ApiOf(system_), clientName_);
            midi_->setErrorCallback(&RtMidiCallbacks::inError, this);
            // System exclusive, time code and clock all come through; the store
            // drops Timing Clock and Active Sensing itself.
            midi_->ignoreTypes(false, false, false);
            midi_->setCallback(&RtMidiCallbacks::inMessage, this);
        } catch (const RtMidiError& e) {
            midi_.reset();
            state_.setLastError(UserText(e.getMessage()));
        }
    }
    return midi_.get();
}

bool RtMidiInPort::lost() const { return lost_ || (state_.open && watch_.serverGone()); }

bool RtMidiInPort::reopen()
{
    if (system_ == MidiSystem::Jack && watch_.serverGone())
        loseServer();
    if (system_ != MidiSystem::Jack || state_.open || !lost_)
        return state_.open;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastReopen_ < kReopenPause)
        return false;
    lastReopen_ = now;
    if (::RtMidiIn* m = midi(); m && OpenDevice(m, state_, "in")) {
        lost_ = false;
        if (restart_)
            start();
    }
    return state_.open;
}

int RtMidiInPort::deviceCount() { return DeviceCount(midi(), state_); }
std::string RtMidiInPort::deviceName(int index) { return DeviceName(midi(), state_, index); }
void RtMidiInPort::selectDevice(int index) { SelectDevice(midi(), state_, index); }
bool RtMidiInPort::open() { return OpenDevice(midi(), state_, "in"); }

void RtMidiInPort::close()
{
    if (watch_.serverGone())
        loseServer();
    lost_ = false;
    stop();
    CloseDevice(midi_.get(), state_);
}

void RtMidiInPort::start()
{
    // Starting a closed input does nothing: the transfer restarts the input
    // whether or not one is configured.
    if (!state_.open)
        return;
    started_ = true;
    store_.setAccepting(true);
}

void RtMidiInPort::stop()
{
    started_ = false;
    store_.setAccepting(false);
}

void RtMidiInPort::setNotify(MidiInNotify notify) { store_.setNotify(std::move(notify)); }

}  // namespace vocalith
