#include "app/midi_controller.h"

#include "midi/librarian.h"
#include "midi/librarian_window.h"
#include "midi/midi_link.h"
#include "midi/midi_keyboard_window.h"
#include "midi/midi_monitor.h"
#include "midi/midi_panel.h"
#include "midi/midi_thru.h"
#include "midi/part_parameters_panel.h"
#include "midi/midi_port.h"
#include "settings/settings_store.h"
#include "ui/messages.h"
#include "ui/status_line.h"

#include <QApplication>

#include "model/sysex_messages.h"

#include <QPointer>
#include <QTimer>

namespace vocalith {

namespace {

// How often a stored port that is missing is looked for.
constexpr int kPortWatchMs = 1000;

// The status-bar panel that tells a configured output that is not there.
constexpr int kMidiStatusPanel = 6;

constexpr const char* kPortsWentAway =
    "The MIDI system went away (the JACK server stopped); the MIDI ports open again by themselves once it is back.";
constexpr const char* kPortsBack = "The MIDI system is back: the MIDI ports are open again.";

void Toggle(QWidget* window)
{
    window->setVisible(!window->isVisible());
    if (window->isVisible())
        window->raise();
}

}  // namespace

MidiController::MidiController(MidiLink& link, MidiIn* input, MidiOut* output, StatusLine& status, QWidget* owner)
    : link_(link), input_(input), output_(output), status_(status)
{
    setObjectName("MidiController");
    partPanel_ = new PartParametersPanel(link);
    midiPanel_ = new MidiPanel(link, [] { return DataDir() / "Vocalith.syx"; });
    keyboard_ = new TfrmMidiKeyboard(link, owner);
    keyboard_->hide();
    monitor_ = new TfrmMidiMon(owner);
    monitor_->hide();
    thru_ = new MidiThru(input, link, this);
    // The monitor lists what passes both ways; it may go before the link does.
    QPointer<TfrmMidiMon> monitor = monitor_;
    link.setOutgoingWatch([monitor](std::span<const std::uint8_t> bytes) {
        if (monitor)
            monitor->log(TfrmMidiMon::Direction::Out, bytes);
    });
    const TGlobals& g = Globals();
    librarian_ = new Librarian(link, {3000, 170, g.BlockSize, g.DumpInterval}, this);
    librarianWindow_ = new TfrmLibrarian(
        *librarian_, [this](const std::vector<std::uint8_t>& dump) { if (openDump_) openDump_(dump); },
        [this] { return currentDump_ ? currentDump_() : std::vector<std::uint8_t>(); }, owner);
    librarianWindow_->hide();
    librarianWindow_->setBackupFolder(UserDataDir() / "Backups");
    thru_->setIncomingWatch([monitor, librarian = librarian_](std::span<const std::uint8_t> bytes) {
        if (monitor)
            monitor->log(TfrmMidiMon::Direction::In, bytes);
        librarian->receive(bytes);
    });
    // The synthesizer's answers must not be echoed back to it.
    connect(librarian_, &Librarian::started, this, [this] { thru_->setEchoing(false); });
    connect(librarian_, &Librarian::finished, this, [this] { thru_->setEchoing(true); });
    portWatch_ = new QTimer(this);
    portWatch_->setInterval(kPortWatchMs);
    connect(portWatch_, &QTimer::timeout, this, &MidiController::reopenMissingPorts);
    serverWatch_ = new QTimer(this);
    serverWatch_->setInterval(kPortWatchMs);
    connect(serverWatch_, &QTimer::timeout, this, &MidiController::reopenLostPorts);
    if (input_ || output_)
        serverWatch_->start();
    // A dump nobody asked for (dump pressed on the synthesizer) is offered for opening.
    connect(librarian_, &Librarian::unaskedDump, this, [this](const std::vector<std::uint8_t>& dump) {
        Guarded([this, &dump] {
            const auto messages = ScanSysexMessages(dump);
            const std::string what = messages.empty() ? std::string("An FSeq") : DescribeSysexMessage(messages.front());
            if (openDump_ && AppMessages().question(QApplication::applicationName().toStdString(),
                                                    "The synthesizer sent a dump: " + what + ".\n\nOpen it in the editor?"))
                openDump_(dump);
        });
    });
}

MidiController::~MidiController() = default;

void MidiController::toggleKeyboard() { Toggle(keyboard_); }
void MidiController::toggleMonitor() { Toggle(monitor_); }
void MidiController::toggleLibrarian() { Toggle(librarianWindow_); }

void MidiController::setDocumentHooks(std::function<void(const std::vector<std::uint8_t>&)> open,
                                      std::function<std::vector<std::uint8_t>()> current)
{
    openDump_ = std::move(open);
    currentDump_ = std::move(current);
}

// The ports are opened by the names stored, wherever the MIDI system lists
// them now. A port that is missing or busy is told once, here, in one message;
// after that the status bar shows it and nothing is tried on it until a port
// is chosen again.
void MidiController::openConfiguredPorts()
{
    Guarded([this] {
        if (Globals().midiinPosition > 0 || Globals().midioutPosition > 0)
            AdoptPortPositions(input_ ? DeviceNames(*input_) : std::vector<std::string>(),
                               output_ ? DeviceNames(*output_) : std::vector<std::string>());
    });
    std::string text;
    bool notSent = false;
    bool notReceived = false;
    const auto tell = [&](const char* which, const std::string& name, PortOpening opening, const std::string& why) {
        if (opening == PortOpening::Missing)
            text += std::string("The MIDI ") + which + " \"" + name + "\" is not present.\r\n";
        else if (opening == PortOpening::Refused)
            text += std::string("The MIDI ") + which + " \"" + name + "\" could not be opened.\r\n" +
                    (why.empty() ? std::string() : why + "\r\n");
        else
            return false;
        return true;
    };
    if (input_)
        Guarded([&] {
            const std::string name = Globals().midiinport;
            const PortOpening opening = OpenConfiguredInput(*input_, name);
            inputMissing_ = opening == PortOpening::Missing;
            notReceived = tell("input", name, opening, input_->lastError());
        });
    if (output_)
        Guarded([&] {
            const std::string name = Globals().midioutport;
            const PortOpening opening = OpenConfiguredOutput(*output_, name);
            outputMissing_ = opening == PortOpening::Missing;
            notSent = tell("output", name, opening, output_->lastError());
        });
    if (!text.empty()) {
        text += notSent && notReceived ? "Nothing is sent or received until ports are chosen in Midi > Configuration."
                : notSent              ? "Nothing is sent until a port is chosen in Midi > Configuration."
                                       : "Nothing is received until a port is chosen in Midi > Configuration.";
        if (inputMissing_ || outputMissing_)
            text += "\r\nA missing port opens by itself once it appears.";
        AppMessages().error(QApplication::applicationName().toStdString(), text);
    }
    if (inputMissing_ || outputMissing_)
        portWatch_->start();
    showMidiOutputState();
}

void MidiController::reopenMissingPorts()
{
    // A dump's later blocks must not reach a port that missed its start.
    if (link_.transferRunning() || librarian_->busy())
        return;
    const auto reopen = [](auto* port, bool& missing, const std::string& name, auto open) {
        if (!missing || !port || port->isOpen() || name.empty()) {
            missing = false;
            return;
        }
        // Listing and opening are the MIDI system's; a failure now is tried again later.
        try {
            if (FindPortName(DeviceNames(*port), name) >= 0)
                missing = open(*port, name) == PortOpening::Missing;
        } catch (const std::exception&) {
        }
    };
    const bool before = inputMissing_ || outputMissing_;
    reopen(input_, inputMissing_, Globals().midiinport,
           [](MidiIn& in, const std::string& name) { return OpenConfiguredInput(in, name); });
    reopen(output_, outputMissing_, Globals().midioutport,
           [](MidiOut& out, const std::string& name) { return OpenConfiguredOutput(out, name); });
    if (!inputMissing_ && !outputMissing_)
        portWatch_->stop();
    if (before)
        showMidiOutputState();
}

void MidiController::reopenLostPorts()
{
    // A dump's later blocks must not reach a port that missed its start.
    if (link_.transferRunning() || librarian_->busy())
        return;
    const bool lost = (input_ && input_->lost()) || (output_ && output_->lost());
    if (!lost && !serverLost_)
        return;
    // Listing and opening are the MIDI system's; a failure now is tried again later.
    try {
        if (input_ && input_->lost())
            input_->reopen();
        if (output_ && output_->lost())
            output_->reopen();
    } catch (const std::exception&) {
    }
    const bool stillLost = (input_ && input_->lost()) || (output_ && output_->lost());
    if (stillLost && !serverLost_) {
        serverLost_ = true;
        status_.showStatus(0, kPortsWentAway);
        showMidiOutputState();
    }
    if (stillLost || !serverLost_)
        return;
    serverLost_ = false;
    status_.showStatus(0, kPortsBack);
    showMidiOutputState();
}

void MidiController::showMidiOutputState()
{
    const bool outMissing = link_.outputUnavailable() || (output_ && !Globals().midioutport.empty() && !output_->isOpen());
    const bool inMissing = input_ && !Globals().midiinport.empty() && !input_->isOpen();
    status_.showStatus(kMidiStatusPanel, outMissing && inMissing ? "Midi In and Out unavailable"
                                         : outMissing            ? "Midi Out unavailable"
                                         : inMissing             ? "Midi In unavailable"
                                                                 : QString());
}

}  // namespace vocalith
