#pragma once

// The synthesizer link's features of the main window besides Send: the
// configured ports opened at start-up, the "Part Parameters" and "Midi"
// panels, the keyboard and monitor windows and MIDI thru. The window places the panels and wires the Tools actions to
// toggleKeyboard() and toggleMonitor(); the Midi panel's Send button is
// wired to the transfer controller.

#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

class QTimer;
class QWidget;

namespace vocalith {

class MidiIn;
class MidiLink;
class MidiOut;
class StatusLine;
class MidiPanel;
class MidiThru;
class PartParametersPanel;
class TfrmMidiKeyboard;
class TfrmMidiMon;
class Librarian;
class TfrmLibrarian;

class MidiController : public QObject {
    Q_OBJECT
public:
    // The tool windows are owned by owner; the panels are made without a
    // parent for the window's docks. input and output may be null (no MIDI
    // system); the output is the one link sends through.
    MidiController(MidiLink& link, MidiIn* input, MidiOut* output, StatusLine& status, QWidget* owner);
    ~MidiController() override;

    MidiPanel* midiPanel() const { return midiPanel_; }
    PartParametersPanel* partPanel() const { return partPanel_; }
    TfrmMidiKeyboard* keyboard() const { return keyboard_; }

    void toggleKeyboard();
    void toggleMonitor();
    void toggleLibrarian();

    // How the librarian reaches the document: open puts a dump into the
    // editor, current builds the document's dump as it stands.
    void setDocumentHooks(std::function<void(const std::vector<std::uint8_t>&)> open,
                          std::function<std::vector<std::uint8_t>()> current);
    Librarian* librarian() const { return librarian_; }
    TfrmLibrarian* librarianWindow() const { return librarianWindow_; }

    // Opens the ports the settings name. A port that is gone or busy stays
    // closed and start-up goes on; a busy output is told once.
    void openConfiguredPorts();
    // Marks a configured MIDI port that is not open in the status bar.
    void showMidiOutputState();
    // Opens a stored port that was missing at start once the MIDI system
    // lists it (the synthesizer switched on later); runs every second, never
    // while a dump is on its way. A port that refused to open is left alone.
    void reopenMissingPorts();
    // Opens again, by themselves, the ports whose MIDI system went away (the
    // JACK server stopped) once it is back; the status bar says each once.
    // Runs every second, never while a dump is on its way.
    void reopenLostPorts();

private:
    MidiLink& link_;
    MidiIn* input_;
    MidiOut* output_;
    StatusLine& status_;
    MidiPanel* midiPanel_;
    PartParametersPanel* partPanel_;
    TfrmMidiKeyboard* keyboard_;
    TfrmMidiMon* monitor_;
    MidiThru* thru_;
    Librarian* librarian_;
    QTimer* portWatch_;
    bool inputMissing_ = false;
    bool outputMissing_ = false;
    QTimer* serverWatch_;
    bool serverLost_ = false;
    TfrmLibrarian* librarianWindow_;
    std::function<void(const std::vector<std::uint8_t>&)> openDump_;
    std::function<std::vector<std::uint8_t>()> currentDump_;
};

}  // namespace vocalith
