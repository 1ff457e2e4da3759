#pragma once

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace vocalith::test {

// A JACK client "capture" with one audio input port "in" on the server the
// environment names (a JackRig's), recording every sample that arrives into a
// buffer sized up front. An output program that picks the device "capture"
// connects to it.
class JackCapture {
public:
    explicit JackCapture(double seconds = 20.0);
    ~JackCapture();
    JackCapture(const JackCapture&) = delete;
    JackCapture& operator=(const JackCapture&) = delete;

    int sampleRate() const { return rate_; }
    // Samples recorded so far (silence included).
    std::vector<float> samples() const;
    // The moment the first sample other than zero arrived, if one has.
    bool heardSound() const { return heard_.load(); }
    std::chrono::steady_clock::time_point firstSound() const { return firstSound_; }
    void clear();
    // Waits until the input has no connection left (the player closed).
    bool waitDisconnected(std::chrono::milliseconds timeout) const;
    bool waitConnected(std::chrono::milliseconds timeout) const;
    // Forgets the client once its server has been killed: closing it would call into the dead server.
    void abandon() { client_ = nullptr; }

private:
    static int process(jack_nframes_t frames, void* self);

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    int rate_ = 0;
    std::vector<float> buffer_;
    std::atomic<std::size_t> count_{0};
    std::atomic<bool> heard_{false};
    std::chrono::steady_clock::time_point firstSound_{};
};

// A captured or rendered sound from its first sample other than zero, so the
// two line up whatever the latency between them.
inline std::vector<float> FromFirstSound(const std::vector<float>& x)
{
    const auto first = std::find_if(x.begin(), x.end(), [](float s) { return s != 0.0f; });
    return {first, x.end()};
}

}  // namespace vocalith::test
