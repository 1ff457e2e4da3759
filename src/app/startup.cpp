#include "app/startup.h"

#include "app/editing_controller.h"
#include "app/config_ports.h"
#include "app/main_window.h"
#include "app/midi_controller.h"
#include "app/playback_controller.h"
#include "app/splash_window.h"
#include "audio/audio_out.h"
#include "midi/midi_port.h"
#include "midi/rtmidi_port.h"
#include "settings/config_dialog.h"
#include "settings/settings_store.h"
#include "ui/messages.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

namespace vocalith {

Vocalith::~Vocalith() = default;

MidiPorts SystemPorts()
{
    MidiPorts ports;
    ports.in = std::make_unique<RtMidiInPort>();
    ports.out = std::make_unique<RtMidiOutPort>();
    return ports;
}

std::unique_ptr<Vocalith> StartVocalith(const PortFactory& ports)
{
    auto app = std::make_unique<Vocalith>();

    // The name places the user's configuration folder, which holds the
    // settings when the program's own folder cannot (an installed program).
    // Only the name: a display name would be appended to every window title
    // by the desktop, and the caption already starts with it.
    QApplication::setApplicationName("Vocalith");
    SetUserConfigDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());
    LoadGlobals();
    app->firstRun = !SettingsFileExists();

    app->splash = std::make_unique<TfrmSplash>();
    app->splash->showSplash();


    MidiPorts midi = ports ? ports() : MidiPorts{};
    app->main = std::make_unique<TfrmMain>(std::move(midi.in), std::move(midi.out));
    if (!app->main->templatePresent()) {
        app->splash->close();
        AppMessages().error("Vocalith", "Some files seem to be missing..");
        return nullptr;
    }
    TfrmMain* main = app->main.get();
    app->config = std::make_unique<TfrmConfig>(ConfigPortFor(main->midiInput()), ConfigPortFor(main->midiOutput()),
                                               [main](int interval) { main->setDumpInterval(interval); }, main);
    app->config->setAudioOutputLister(&AudioOutputNames);
    QObject::connect(main, &TfrmMain::configurationRequested, main, [main, config = app->config.get()] {
        config->exec();
        main->midi().showMidiOutputState();
        // The status bar names the preview's voice, which the dialog may have changed.
        main->DrawFSeq();
        if (!main->playback().playing())
            main->playback().output().prepare(Globals().AudioOut);
    });
    QObject::connect(main, &TfrmMain::aboutRequested, main, [splash = app->splash.get()] { splash->showAbout(); });
    main->show();
    // The sound server takes longer to let a client in than a user waits for
    // the first Play to answer: the output opens now, on a thread of its own.
    main->playback().output().prepare(Globals().AudioOut);

    Guarded([main] { main->documents().LoadFSeq(TfrmMain::TemplatePath().string()); });
    FSeqSetHeader(main->state().doc, HeaderField::FrameFormat, 3);
    main->editing().updateControls(nullptr);

    app->splash->close();
    return app;
}

void OpenHandedFile(Vocalith& app, const QStringList& arguments)
{
    // "--" may stand before a name that starts with "-".
    const int at = arguments.size() > 1 && arguments[1] == "--" ? 2 : 1;
    if (arguments.size() <= at || arguments[at].isEmpty())
        return;
    const std::string file = arguments[at].toStdString();
    Guarded([&] { app.main->documents().doImport(file); });
}

void ShowFirstRunConfiguration(Vocalith& app)
{
    if (app.firstRun) {
        app.config->exec();
        app.main->midi().showMidiOutputState();
    }
}

}  // namespace vocalith
