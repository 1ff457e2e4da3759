#include "app/midi_controller.h"

#include "midi/midi_keyboard_window.h"
#include "midi/midi_monitor.h"
#include "midi/midi_panel.h"
#include "midi/midi_thru.h"
#include "midi/part_parameters_panel.h"
#include "settings/settings_store.h"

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
}

MidiController::~MidiController() = default;

void MidiController::toggleKeyboard() { Toggle(keyboard_); }
void MidiController::toggleMonitor() { Toggle(monitor_); }

}  // namespace vocalith
