#pragma once

// The synthesizer link's features of the main window besides Send: the
// "Part Parameters" and "Midi" panels, the keyboard and monitor windows and
// MIDI thru. The window places the panels and wires the Tools actions to
// toggleKeyboard() and toggleMonitor(); the Midi panel's Send button is
// wired to the transfer controller.

#include <QObject>

class QWidget;

namespace vocalith {

class MidiIn;
class MidiLink;
class MidiPanel;
class MidiThru;
class PartParametersPanel;
class TfrmMidiKeyboard;
class TfrmMidiMon;

class MidiController : public QObject {
    Q_OBJECT
public:
    // The tool windows are owned by owner; the panels are made without a
    // parent for the window's docks. input may be null.
    MidiController(MidiLink& link, MidiIn* input, QWidget* owner);
    ~MidiController() override;

    MidiPanel* midiPanel() const { return midiPanel_; }
    PartParametersPanel* partPanel() const { return partPanel_; }

    void toggleKeyboard();
    void toggleMonitor();

private:
    MidiPanel* midiPanel_;
    PartParametersPanel* partPanel_;
    TfrmMidiKeyboard* keyboard_;
    TfrmMidiMon* monitor_;
    MidiThru* thru_;
};

}  // namespace vocalith
