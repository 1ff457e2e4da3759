#pragma once

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vocalith::test {

// A private JACK server on the dummy driver, started for one test and killed with
// it, plus a probe client "probe" with a MIDI input port that records every event
// arriving and a MIDI output port that sends what the test hands it.
//
// One rig runs at a time on the machine: its server's fixed name is held by a
// lock file while the rig lives (see claimSlot), and a rig in a test running
// beside waits for it. JACK_DEFAULT_SERVER points at the server meanwhile, so
// every JACK client the process opens (RtMidi's included) lands on it. A server
// that does not start or runs no cycles is started again, up to three times. The server runs in synchronous mode,
// so a cycle waits for every client and no event is lost when the machine is busy.
// VOCALITH_KEEP_JACK_LOG=1 keeps the server's log in the temporary folder.
class JackRig {
public:
    JackRig();
    ~JackRig();
    JackRig(const JackRig&) = delete;
    JackRig& operator=(const JackRig&) = delete;

    const std::string& serverName() const { return serverName_; }
    // Full JACK names of the probe's ports.
    std::string probeIn() const { return "probe:in"; }
    std::string probeOut() const { return "probe:out"; }

    // Queues one MIDI event on the probe's output; the next cycles send it.
    void send(std::vector<std::uint8_t> event);
    // Waits until every queued event has left the probe.
    bool waitSent(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Every byte that arrived at the probe's input, in order, and the events they came in.
    std::vector<std::uint8_t> received() const;
    std::vector<std::vector<std::uint8_t>> receivedEvents() const;
    void clearReceived();
    // Waits until at least n bytes have arrived.
    bool waitReceived(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Connects two ports by full name; throws on failure.
    void connect(const std::string& source, const std::string& destination);
    // Waits until the port has at least one connection.
    bool waitConnected(const std::string& port, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until some port whose full name contains `part` exists.
    bool waitPort(const std::string& part, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Kills the server at once, as a crash would; every client on it is dead
    // from then on, the probe's too.
    void killServer();
    // Starts the server again under the same name, with a fresh probe.
    void restartServer();

    // Free room for one event in a fresh MIDI port buffer of this server.
    std::size_t midiBufferRoom() const { return bufferRoom_.load(); }

private:
    static int process(jack_nframes_t frames, void* self);
    void claimSlot();
    void startServer();
    std::string tryStartServer();
    void clearName();
    void abandonServer();
    void stopServer();

    std::string serverName_;
    std::string logPath_;
    int slotLock_ = -1;
    std::string previousServer_;
    bool hadPreviousServer_ = false;
    pid_t serverPid_ = -1;

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    std::atomic<std::size_t> bufferRoom_{0};

    mutable std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> events_;
    std::size_t receivedBytes_ = 0;
    std::deque<std::vector<std::uint8_t>> outgoing_;
};

}  // namespace vocalith::test
