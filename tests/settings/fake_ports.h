#pragma once

// Recording stand-ins for the MIDI ports: a fixed device list, and a log of
// every call that changes the port's state.

#include "midi/midi_port.h"
#include "model/error.h"

#include <string>
#include <vector>

namespace vocalith::test {

// What the real backend does with a send on a closed output; counts the try.
inline void RefuseWhileClosed(bool open, int& refused)
{
    if (!open) {
        ++refused;
        throw Error(kOutputNotOpen);
    }
}

template <class Base>
class FakePortBase : public Base {
public:
    explicit FakePortBase(std::vector<std::string> devices) : devices_(std::move(devices)) {}

    int deviceCount() override { return static_cast<int>(devices_.size()); }
    std::string deviceName(int index) override
    {
        check(index);
        return devices_[index];
    }
    void selectDevice(int index) override
    {
        log.push_back("select " + std::to_string(index));
        if (open_)
            throw Error("device selected while open");
        check(index);
        selected_ = index;
    }
    int selectedDevice() const override { return selected_; }
    std::string productName() const override { return selected_ < 0 ? std::string() : devices_[selected_]; }
    bool open() override
    {
        log.push_back("open");
        open_ = selected_ >= 0 && !busy;
        return open_;
    }
    void close() override
    {
        log.push_back("close");
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    std::string lastError() const override { return {}; }

    std::vector<std::string> log;
    bool busy = false;   // open() fails, as for a device in use elsewhere

protected:
    void check(int index) const
    {
        if (index < 0 || index >= static_cast<int>(devices_.size()))
            throw Error(kInvalidDeviceId);
    }
    std::vector<std::string> devices_;
    int selected_ = -1;
    bool open_ = false;
};

// Refuses sends while closed, as the real backend does.
class FakeMidiOut : public FakePortBase<MidiOut> {
public:
    using FakePortBase::FakePortBase;
    void sendShort(std::uint8_t, std::uint8_t, std::uint8_t) override { RefuseWhileClosed(open_, refused); }
    void sendLong(const std::uint8_t*, std::size_t) override { RefuseWhileClosed(open_, refused); }
    int refused = 0;   // sends tried while closed
};

class FakeMidiIn : public FakePortBase<MidiIn> {
public:
    using FakePortBase::FakePortBase;
    void close() override
    {
        started_ = false;
        FakePortBase::close();
    }
    void start() override
    {
        log.push_back("start");
        started_ = open_;
    }
    void stop() override { started_ = false; }
    bool isStarted() const override { return started_; }
    void setNotify(MidiInNotify) override {}
    std::optional<MidiInMessage> take() override { return std::nullopt; }
    std::size_t pending() const override { return 0; }

private:
    bool started_ = false;
};

}  // namespace vocalith::test
