#pragma once

// A MIDI output that records every message handed to it, as bytes, one entry
// per call; it can refuse sends the way a closed device does.

#include "midi/midi_port.h"
#include "model/error.h"

#include <cstdint>
#include <vector>

namespace vocalith::test {

class RecordingOut final : public MidiOut {
public:
    using Bytes = std::vector<std::uint8_t>;

    int deviceCount() override { return 1; }
    std::string deviceName(int) override { return "recorder"; }
    void selectDevice(int) override {}
    int selectedDevice() const override { return 0; }
    std::string productName() const override { return "recorder"; }
    bool open() override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    std::string lastError() const override { return {}; }

    void sendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override
    {
        check();
        const Bytes all{status, data1, data2};
        calls.emplace_back(all.begin(), all.begin() + ShortMessageLength(status));
    }
    void sendLong(const std::uint8_t* data, std::size_t size) override
    {
        check();
        calls.emplace_back(data, data + size);
    }

    Bytes all() const
    {
        Bytes bytes;
        for (const auto& c : calls)
            bytes.insert(bytes.end(), c.begin(), c.end());
        return bytes;
    }

    std::vector<Bytes> calls;
    bool refuse = false;   // every send fails as on a device that is not open
                           // (as they do while it is closed)

private:
    void check() const
    {
        if (refuse || !open_)
            throw Error(kOutputNotOpen);
    }
    bool open_ = true;
};

}  // namespace vocalith::test
