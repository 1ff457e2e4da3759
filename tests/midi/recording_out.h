#pragma once

// The one recording MIDI output of the tests: one device, every message handed
// to it kept as bytes, one entry per call (short messages by their status
// byte's length). Like the real backend it refuses sends while closed, and it
// can be told to refuse them while open too.

#include "midi/midi_port.h"
#include "model/error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vocalith::test {

class RecordingOut final : public MidiOut {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Open on its device from the start, or closed with no device chosen, as a
    // port is before the program's settings open it.
    explicit RecordingOut(bool startOpen = true) : selected_(startOpen ? 0 : -1), open_(startOpen) {}

    int deviceCount() override { return 1; }
    std::string deviceName(int) override { return "Recorder"; }
    void selectDevice(int index) override { selected_ = index; }
    int selectedDevice() const override { return selected_; }
    std::string productName() const override { return "Recorder"; }
    bool open() override { return open_ = selected_ == 0; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    std::string lastError() const override { return {}; }

    void sendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override
    {
        check();
        const std::uint8_t bytes[] = {status, data1, data2};
        sent.emplace_back(bytes, bytes + ShortMessageLength(status));
    }
    void sendLong(const std::uint8_t* data, std::size_t size) override
    {
        check();
        sent.emplace_back(data, data + size);
    }

    // Everything sent, joined.
    Bytes all() const
    {
        Bytes bytes;
        for (const auto& c : sent)
            bytes.insert(bytes.end(), c.begin(), c.end());
        return bytes;
    }

    std::vector<Bytes> sent;
    int refused = 0;       // sends refused, closed or told to
    bool refuse = false;   // refuse every send, as a device that is not open does

private:
    void check()
    {
        if (refuse || !open_) {
            ++refused;
            throw Error(kOutputNotOpen);
        }
    }
    int selected_;
    bool open_;
};

}  // namespace vocalith::test
