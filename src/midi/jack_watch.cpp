#include "midi/jack_watch.h"

#include <jack/jack.h>

#include <mutex>
#include <vector>

namespace vocalith {

JackWatch::~JackWatch()
{
    if (serverGone()) {
        abandon();
        return;
    }
    if (client_) {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    delete shared_;
}

bool JackWatch::start(const std::string& name)
{
    if (client_)
        return true;
    jack_status_t status{};
    // Asked again every second while the server is away: libjack's lines
    // about the missing server would fill standard error.
    void (*const saved)(const char*) = jack_error_callback;
    jack_set_error_function([](const char*) {});
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    jack_set_error_function(saved);
    if (!client)
        return false;
    auto* shared = new Shared;
    jack_on_shutdown(client, &JackWatch::shutdown, shared);
    jack_set_process_callback(client, &JackWatch::process, shared);
    if (jack_activate(client) != 0) {
        jack_client_close(client);
        delete shared;
        return false;
    }
    client_ = client;
    shared_ = shared;
    return true;
}

void JackWatch::abandon()
{
    leaveBehind(client_);
    leaveBehind(shared_);
    client_ = nullptr;
    shared_ = nullptr;
}

void JackWatch::leaveBehind(void* object)
{
    if (!object)
        return;
    static std::mutex lock;
    // Never destroyed: what it holds must stay reachable until the process ends.
    static auto* kept = new std::vector<void*>;
    const std::lock_guard hold(lock);
    kept->push_back(object);
}

int JackWatch::process(std::uint32_t, void* shared)
{
    static_cast<Shared*>(shared)->cycles.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

void JackWatch::shutdown(void* shared)
{
    static_cast<Shared*>(shared)->gone.store(true, std::memory_order_release);
}

}  // namespace vocalith
