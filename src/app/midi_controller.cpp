#include "app/midi_controller.h"

#include "midi/librarian.h"
#include "midi/librarian_window.h"
#include "midi/midi_link.h"
#include "midi/midi_keyboard_window.h"
#include "midi/midi_monitor.h"
#include "midi/midi_panel.h"
#include "midi/midi_thru.h"
#include "midi/part_parameters_panel.h"
#include "settings/settings_store.h"

#include "model/sysex_messages.h"
#include "ui/messages.h"

#include <QApplication>
#include <QPointer>

namespace vocalith {

namespace {

void Toggle(QWidget* window)
{
    window->setVisible(!window->isVisible());
    if (window->isVisible())
        window->raise();
}

}  // namespace

MidiController::MidiController(MidiLink& link, MidiIn* input, QWidget* owner)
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
    thru_->setIncomingWatch([monitor, librarian = librarian_](std::span<const std::uint8_t> bytes) {
        if (monitor)
            monitor->log(TfrmMidiMon::Direction::In, bytes);
        librarian->receive(bytes);
    });
    // The synthesizer's answers must not be echoed back to it.
    connect(librarian_, &Librarian::started, this, [this] { thru_->setEchoing(false); });
    connect(librarian_, &Librarian::finished, this, [this] { thru_->setEchoing(true); });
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

}  // namespace vocalith
