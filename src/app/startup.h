#pragma once

#include "midi/midi_port.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace vocalith {

class TfrmConfig;
class TfrmMain;
class TfrmSplash;

// The windows that live from start-up to the end of the program.
struct Vocalith {
    std::unique_ptr<TfrmSplash> splash;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmConfig> config;
    bool firstRun = false;   // no settings file when the program started
    ~Vocalith();
};

struct MidiPorts {
    std::unique_ptr<MidiIn> in;
    std::unique_ptr<MidiOut> out;
};
using PortFactory = std::function<MidiPorts()>;

// The real ports of the machine's MIDI system.
MidiPorts SystemPorts();

// Start-up up to the message loop: settings, splash, windows, template,
// splash closed. Returns null when the template is missing, after telling
// the user. The first-run configuration is left to ShowFirstRunConfiguration.
std::unique_ptr<Vocalith> StartVocalith(const PortFactory& ports = SystemPorts);

// On a first start the configuration dialog opens once, modally.
void ShowFirstRunConfiguration(Vocalith& app);

// A file the desktop hands over ("Open with Vocalith"): opened as File >
// Open opens it. The path is taken whole; nothing else on the command line
// is read.
void OpenHandedFile(Vocalith& app, const QStringList& arguments);

}  // namespace vocalith
