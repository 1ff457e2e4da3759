#pragma once

// A JACK client of the program's own, with no ports, beside the ones RtMidi
// opens and hides. It hears the server's shutdown and counts the server's
// cycles, which RtMidi's clients do not tell. Once the server is gone no client
// opened on it may be called again: libjack then crashes in the calls that
// talk to the server (unregistering a port, closing the client).

#include <atomic>
#include <cstdint>
#include <string>

typedef struct _jack_client jack_client_t;

namespace vocalith {

class JackWatch {
public:
    JackWatch() = default;
    ~JackWatch();
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;

    // Opens the watch on the server the process's JACK clients use, without
    // starting one; false when no server runs.
    bool start(const std::string& name);
    bool running() const { return client_ != nullptr; }
    // The server has shut the watch down since start().
    bool serverGone() const { return shared_ && shared_->gone.load(std::memory_order_acquire); }
    // Process cycles the server has run since start().
    std::uint64_t cycles() const { return shared_ ? shared_->cycles.load(std::memory_order_acquire) : 0; }
    // Lets go of the watch of a server that is gone, without calling into it.
    void abandon();

    // Keeps an object tied to a server that is gone for the rest of the
    // process: freeing it would call into the server, and the client's threads
    // may still reach it. Held where the process can still see it, so that it
    // is left behind on purpose rather than lost.
    static void leaveBehind(void* object);

private:
    // Reached from the server's threads; left behind with an abandoned client,
    // whose threads may still hold it.
    struct Shared {
        std::atomic<bool> gone{false};
        std::atomic<std::uint64_t> cycles{0};
    };
    static int process(std::uint32_t frames, void* shared);
    static void shutdown(void* shared);

    jack_client_t* client_ = nullptr;
    Shared* shared_ = nullptr;
};

}  // namespace vocalith
