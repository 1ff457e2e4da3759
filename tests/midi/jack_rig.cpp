#include "jack_rig.h"
#include "test_support.h"

#include <jack/midiport.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vocalith::test {

namespace {

using Clock = std::chrono::steady_clock;

// One rig at a time on the machine: two private servers with their clients
// beside the widget tests starve each other's cycles on two cores, and the
// timing tests then fail for the machine, not for the program. A rig that finds
// the server name taken waits for it. The name is fixed, too: libjack's registry
// of servers has eight entries, a server that dies without unregistering (killed,
// or its last client still connected) leaves its entry, and only a new server
// of the same name reclaims it.
constexpr int kServerSlots = 1;
std::atomic<int> rigsInProcess{0};

// libjack reports every failed connection attempt on stderr; the rig reads the
// status codes instead.
void Quiet(const char*) {}

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    throw std::runtime_error(name + " not found on PATH");
}

std::string Tail(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

JackRig::JackRig()
{
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);
    claimSlot();
    logPath_ = (std::filesystem::temp_directory_path() / (serverName_ + ".log")).string();

    if (const char* prev = std::getenv("JACK_DEFAULT_SERVER")) {
        hadPreviousServer_ = true;
        previousServer_ = prev;
    }
    ::setenv("JACK_DEFAULT_SERVER", serverName_.c_str(), 1);

    try {
        startServer();
    } catch (...) {
        stopServer();
        ::close(slotLock_);
        --rigsInProcess;
        throw;
    }
}

JackRig::~JackRig()
{
    stopServer();
    ::close(slotLock_);
    --rigsInProcess;
}

// A slot is taken by holding an exclusive lock on its file; the lock goes with
// the process however it ends, so a slot is never lost, and two rigs (in one
// process or in tests running side by side) never share a server name.
// With more rigs alive than slots (tests running side by side), a rig waits
// for one to come free; a second rig in the same process would wait for itself.
void JackRig::claimSlot()
{
    if (rigsInProcess.load() >= kServerSlots)
        throw std::logic_error("a test holds more JACK rigs at once than there are server names");
    const auto end = Clock::now() + std::chrono::minutes(3);
    while (true) {
        for (int slot = 0; slot < kServerSlots; ++slot) {
            const auto lockPath = std::filesystem::temp_directory_path() / ("vocalith-jack-slot-" + std::to_string(slot));
            const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                slotLock_ = fd;
                ++rigsInProcess;
                serverName_ = "vocalith-test-" + std::to_string(slot);
                return;
            }
            ::close(fd);
        }
        if (Clock::now() >= end)
            throw std::runtime_error("all JACK server slots stayed taken by other tests");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// A server that does not come up, or comes up and runs no cycles, is rare but
// happens on a busy machine; the rig then kills it and starts it once more, so
// that a test fails for what it tests and not for the server under it. What
// each failed start showed goes to stderr, with the server's log.
void JackRig::startServer()
{
    constexpr int kAttempts = 3;
    std::string failure;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        failure = tryStartServer();
        if (failure.empty())
            return;
        std::fprintf(stderr, "JACK rig, start %d of %d: %s\n", attempt, kAttempts, failure.c_str());
        abandonServer();
    }
    throw std::runtime_error(failure);
}

// No other rig uses this name while we hold its slot, but the server of a test
// that crashed may still be on its way out, and a server that was killed leaves
// its socket and semaphores behind. Both go before a new server takes the name.
void JackRig::clearName()
{
    const std::string flag = "-n";
    WaitFor(std::chrono::seconds(5), [&] {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            std::ifstream in(entry.path() / "cmdline");
            std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::vector<std::string> args;
            std::stringstream parts(cmdline);
            for (std::string a; std::getline(parts, a, '\0');)
                args.push_back(a);
            if (args.empty() || std::filesystem::path(args[0]).filename() != "jackd")
                continue;
            for (std::size_t i = 0; i + 1 < args.size(); ++i)
                if (args[i] == flag && args[i + 1] == serverName_)
                    return false;
        }
        return true;
    });
    const std::string uid = std::to_string(::getuid());
    const std::string socketPrefix = "jack_" + serverName_ + "_" + uid + "_";
    const std::string semPrefix = "jack_sem." + uid + "_" + serverName_ + "_";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(socketPrefix, 0) == 0 || name.rfind(semPrefix, 0) == 0)
            std::filesystem::remove(entry.path(), ec);
    }
}

std::string JackRig::tryStartServer()
{
    clearName();
    const std::string jackd = FindProgram("jackd");
    std::vector<std::string> args = {jackd, "-n", serverName_, "--no-realtime", "--sync", "-t", "5000",
                                     "-d", "dummy", "-r", "48000", "-p", "256", "-C", "0", "-P", "0"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The server's environment: ours, without device reservation over D-Bus.
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "JACK_NO_AUDIO_RESERVATION=", 26) != 0)
            envStore.emplace_back(*e);
    envStore.emplace_back("JACK_NO_AUDIO_RESERVATION=1");
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const int log = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0)
        throw std::runtime_error("cannot create " + logPath_);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(log);
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // The server dies with the test, whatever way the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(log);
    serverPid_ = pid;
    const auto began = Clock::now();
    const auto since = [&] {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count()) +
               " ms";
    };

    jack_status_t status{};
    const bool up = WaitFor(std::chrono::seconds(15), [&] {
        int wstatus = 0;
        if (::waitpid(serverPid_, &wstatus, WNOHANG) == serverPid_) {
            serverPid_ = -1;
            return true;
        }
        client_ = jack_client_open("probe",
                                   static_cast<jack_options_t>(JackNoStartServer | JackUseExactName | JackServerName),
                                   &status, serverName_.c_str());
        return client_ != nullptr;
    });
    if (!up || !client_)
        return "JACK server " + serverName_ + " did not start (" + since() + "):\n" + Tail(logPath_);

    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!in_ || !out_)
        return "probe ports could not be registered (" + since() + ")";
    jack_set_process_callback(client_, &JackRig::process, this);
    if (jack_activate(client_) != 0)
        return "probe client could not be activated (" + since() + ")";
    const std::string activated = since();
    if (!WaitFor(std::chrono::seconds(10), [this] { return bufferRoom_.load() != 0; }))
        return "JACK server " + serverName_ + " runs no cycles (probe active after " + activated + ", gave up after " +
               since() + "):\n" + Tail(logPath_);
    return {};
}

// Drops a server that failed to start: killed, not asked, since it may not
// answer; its probe is left unclosed, as closing it would call into the server.
void JackRig::abandonServer()
{
    killServer();
    bufferRoom_ = 0;
}

void JackRig::stopServer()
{
    if (client_) {
        jack_deactivate(client_);
        jack_client_close(client_);
        client_ = nullptr;
    }
    if (serverPid_ > 0) {
        ::kill(serverPid_, SIGTERM);
        int wstatus = 0;
        const bool gone = WaitFor(std::chrono::seconds(5), [&] {
            return ::waitpid(serverPid_, &wstatus, WNOHANG) == serverPid_;
        });
        if (!gone) {
            ::kill(serverPid_, SIGKILL);
            ::waitpid(serverPid_, &wstatus, 0);
        }
        serverPid_ = -1;
    }
    std::error_code ec;
    if (!std::getenv("VOCALITH_KEEP_JACK_LOG"))
        std::filesystem::remove(logPath_, ec);
    if (hadPreviousServer_)
        ::setenv("JACK_DEFAULT_SERVER", previousServer_.c_str(), 1);
    else
        ::unsetenv("JACK_DEFAULT_SERVER");
}

void JackRig::killServer()
{
    // Closing the probe would call into the dead server.
    client_ = nullptr;
    in_ = out_ = nullptr;
    if (serverPid_ > 0) {
        ::kill(serverPid_, SIGKILL);
        int wstatus = 0;
        ::waitpid(serverPid_, &wstatus, 0);
        serverPid_ = -1;
    }
}

void JackRig::restartServer()
{
    if (serverPid_ > 0)
        killServer();
    bufferRoom_ = 0;
    clearReceived();
    startServer();
}

int JackRig::process(jack_nframes_t frames, void* arg)
{
    auto* self = static_cast<JackRig*>(arg);
    void* inBuf = jack_port_get_buffer(self->in_, frames);
    void* outBuf = jack_port_get_buffer(self->out_, frames);
    jack_midi_clear_buffer(outBuf);
    if (self->bufferRoom_.load() == 0)
        self->bufferRoom_ = jack_midi_max_event_size(outBuf);

    std::lock_guard lock(self->mutex_);
    const jack_nframes_t count = jack_midi_get_event_count(inBuf);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t ev;
        if (jack_midi_event_get(&ev, inBuf, i) == 0) {
            self->events_.emplace_back(ev.buffer, ev.buffer + ev.size);
            self->receivedBytes_ += ev.size;
        }
    }
    while (!self->outgoing_.empty()) {
        const auto& ev = self->outgoing_.front();
        if (jack_midi_event_write(outBuf, 0, ev.data(), ev.size()) != 0)
            break;  // the rest waits for the next cycle
        self->outgoing_.pop_front();
    }
    return 0;
}

void JackRig::send(std::vector<std::uint8_t> event)
{
    std::lock_guard lock(mutex_);
    outgoing_.push_back(std::move(event));
}

bool JackRig::waitSent(std::chrono::milliseconds timeout)
{
    return WaitFor(timeout, [&] {
        std::lock_guard lock(mutex_);
        return outgoing_.empty();
    });
}

std::vector<std::uint8_t> JackRig::received() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> all;
    all.reserve(receivedBytes_);
    for (const auto& ev : events_)
        all.insert(all.end(), ev.begin(), ev.end());
    return all;
}

std::vector<std::vector<std::uint8_t>> JackRig::receivedEvents() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

void JackRig::clearReceived()
{
    std::lock_guard lock(mutex_);
    events_.clear();
    receivedBytes_ = 0;
}

bool JackRig::waitReceived(std::size_t n, std::chrono::milliseconds timeout) const
{
    return WaitFor(timeout, [&] {
        std::lock_guard lock(mutex_);
        return receivedBytes_ >= n;
    });
}

void JackRig::connect(const std::string& source, const std::string& destination)
{
    const int rc = jack_connect(client_, source.c_str(), destination.c_str());
    if (rc != 0 && rc != EEXIST)
        throw std::runtime_error("cannot connect " + source + " to " + destination);
}

bool JackRig::waitConnected(const std::string& port, std::chrono::milliseconds timeout) const
{
    jack_port_t* p = jack_port_by_name(client_, port.c_str());
    return p && WaitFor(timeout, [&] { return jack_port_connected(p) > 0; });
}

bool JackRig::waitPort(const std::string& part, std::chrono::milliseconds timeout) const
{
    return WaitFor(timeout, [&] {
        const char** ports = jack_get_ports(client_, nullptr, nullptr, 0);
        bool found = false;
        for (const char** p = ports; p && *p; ++p)
            found = found || std::string(*p).find(part) != std::string::npos;
        jack_free(ports);
        return found;
    });
}

}  // namespace vocalith::test
