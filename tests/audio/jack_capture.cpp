#include "jack_capture.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace vocalith::test {

JackCapture::JackCapture(double seconds)
{
    jack_status_t status{};
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    // A busy machine now and then refuses a connection the server takes a moment later.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        client_ = jack_client_open("capture",
                                   static_cast<jack_options_t>(JackNoStartServer | JackUseExactName |
                                                               (server ? JackServerName : 0)),
                                   &status, server);
        if (!client_)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (!client_ && std::chrono::steady_clock::now() < end);
    if (!client_)
        throw std::runtime_error("capture client could not open on " + std::string(server ? server : "the default server") +
                                 ", status " + std::to_string(status));
    rate_ = static_cast<int>(jack_get_sample_rate(client_));
    buffer_.assign(static_cast<std::size_t>(seconds * rate_), 0.0f);
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (!in_)
        throw std::runtime_error("capture port could not be registered");
    jack_set_process_callback(client_, &JackCapture::process, this);
    if (jack_activate(client_) != 0)
        throw std::runtime_error("capture client could not be activated");
}

JackCapture::~JackCapture()
{
    if (!client_)
        return;
    jack_deactivate(client_);
    jack_client_close(client_);
}

int JackCapture::process(jack_nframes_t frames, void* arg)
{
    auto* self = static_cast<JackCapture*>(arg);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(self->in_, frames));
    std::size_t n = self->count_.load(std::memory_order_relaxed);
    for (jack_nframes_t i = 0; i < frames && n < self->buffer_.size(); ++i, ++n) {
        self->buffer_[n] = in[i];
        if (in[i] != 0.0f && !self->heard_.load(std::memory_order_relaxed)) {
            self->firstSound_ = std::chrono::steady_clock::now();
            self->heard_.store(true, std::memory_order_release);
        }
    }
    self->count_.store(n, std::memory_order_release);
    return 0;
}

std::vector<float> JackCapture::samples() const
{
    const std::size_t n = count_.load(std::memory_order_acquire);
    return {buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n)};
}

void JackCapture::clear()
{
    count_.store(0);
    heard_.store(false);
}

bool JackCapture::waitConnected(std::chrono::milliseconds timeout) const
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (jack_port_connected(in_) == 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool JackCapture::waitDisconnected(std::chrono::milliseconds timeout) const
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (jack_port_connected(in_) != 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace vocalith::test
