// The synthesizer link's part of the main window: the "Part Parameters" and
// "Midi" panels, the paced Send with its progress dialog, the keyboard and
// monitor windows, and MIDI thru.

#include "app/main_window.h"

#include "midi/bulk_transfer.h"
#include "midi/midi_keyboard_window.h"
#include "midi/midi_link.h"
#include "midi/midi_monitor.h"
#include "midi/midi_panel.h"
#include "midi/midi_port.h"
#include "midi/midi_thru.h"
#include "midi/part_parameters_panel.h"
#include "midi/send_dialog.h"
#include "model/sysex.h"
#include "settings/settings_store.h"
#include "ui/messages.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QTimer>

namespace vocalith {

namespace {

constexpr const char* kSendingStatus = "Sending Midi Data... Please wait";
constexpr const char* kKeyboardHint = "Show/Hide the onscreen midi keyboard";

void AddToDock(TfrmMain* main, const char* dockKey, QWidget* panel)
{
    main->dockBody(dockKey)->layout()->addWidget(panel);
}

void Toggle(QWidget* window)
{
    window->setVisible(!window->isVisible());
    if (window->isVisible())
        window->raise();
}

// What the main window keeps for the synthesizer link.
class MidiFeatures : public QObject {
public:
    explicit MidiFeatures(TfrmMain* main);

    MidiPanel* midiPanel = nullptr;
    PartParametersPanel* partPanel = nullptr;

private:
    void ActMidiSendExecute();
    void SysexTimerTimer();
    void sendShown();
    void sendClosed();

    TfrmMain* main_;
    QTimer* timer_;
    BulkTransfer transfer_;
    TfrmSend* send_ = nullptr;
};

MidiFeatures::MidiFeatures(TfrmMain* main)
    : QObject(main), main_(main), timer_(main->sysexTimer()), transfer_(main->midiLink())
{
    setObjectName("MidiFeatures");
    MidiLink& link = main->midiLink();

    partPanel = new PartParametersPanel(link);
    AddToDock(main, "Part", partPanel);
    midiPanel = new MidiPanel(link, [] { return ProgramDir() / "Vocalith.syx"; });
    AddToDock(main, "Midi", midiPanel);

    // The pacing is the point of the transfer: a coarse timer would stretch
    // every interval by up to a twentieth.
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->stop();
    send_ = new TfrmSend(timer_, main);
    send_->hide();
    connect(timer_, &QTimer::timeout, this, [this] { Guarded([this] { SysexTimerTimer(); }); });
    connect(send_, &TfrmSend::shown, this, [this] { sendShown(); });
    connect(send_, &TfrmSend::closed, this, [this] { sendClosed(); });
    connect(midiPanel, &MidiPanel::sendRequested, this, [this] { Guarded([this] { ActMidiSendExecute(); }); });
    if (auto* action = main->findChild<QAction*>("MidiSend"))
        connect(action, &QAction::triggered, this, [this] { Guarded([this] { ActMidiSendExecute(); }); });

    auto* keyboard = new TfrmMidiKeyboard(link, main);
    keyboard->hide();
    auto* monitor = new TfrmMidiMon(main);
    monitor->hide();
    if (auto* action = main->findChild<QAction*>("ToolsMidiKeyboard")) {
        action->setToolTip(kKeyboardHint);
        action->setStatusTip(kKeyboardHint);
        action->setProperty("hint", kKeyboardHint);
        connect(action, &QAction::triggered, this, [keyboard] { Guarded([keyboard] { Toggle(keyboard); }); });
    }
    if (auto* action = main->findChild<QAction*>("ToolsMidiMonitor"))
        connect(action, &QAction::triggered, this, [monitor] { Guarded([monitor] { Toggle(monitor); }); });

    new MidiThru(main->midiInput(), link, this);
}

void MidiFeatures::ActMidiSendExecute()
{
    main_->statusPanel(0)->setText(kSendingStatus);
    TFSeq& doc = main_->state().doc;
    const auto address = StoreInAddress(midiPanel->storeIn());
    FSeqSetAddress(doc, address[0], address[1], address[2]);
    main_->updateFSeq();
    std::vector<std::uint8_t> dump(static_cast<std::size_t>(SysexLength(doc)));
    FSeqToSysex(doc, dump.data());
    const std::size_t length = dump.size();
    transfer_.start(std::move(dump));
    // The first block leaves one interval from now.
    timer_->setInterval(ClampDumpInterval(Globals().DumpInterval));
    timer_->start();
    main_->statusPanel(0)->clear();
    send_->setProgress(QString::fromStdString(SendingText(0, length)), 0);
    send_->showCentred();
}

// The block size is read afresh at every tick, so a change made in the
// configuration dialog during a transfer takes effect at the next block.
void MidiFeatures::SysexTimerTimer()
{
    // The next block leaves a whole interval after this one: a periodic timer
    // catching up after a late tick would send two blocks closer together.
    timer_->start();
    bool over = false;
    try {
        over = transfer_.tick(Globals().BlockSize);
    } catch (...) {
        // A refused block ends the transfer: its text is told once, not at every tick.
        timer_->stop();
        send_->close();
        throw;
    }
    if (over) {
        timer_->stop();
        send_->close();
        return;
    }
    send_->setProgress(QString::fromStdString(transfer_.label()), transfer_.percent());
}

// Nothing may be echoed into the dump while it is on the wire.
void MidiFeatures::sendShown()
{
    if (MidiIn* input = main_->midiInput())
        input->stop();
}

void MidiFeatures::sendClosed()
{
    if (MidiIn* input = main_->midiInput())
        input->start();
    // After a cancel the held messages follow the unfinished dump.
    transfer_.cancel();
}

}  // namespace

void TfrmMain::buildMidiFeatures()
{
    auto* features = new MidiFeatures(this);
    midiFeatures_ = features;
    watchHints(features->midiPanel);
    watchHints(features->partPanel);
}

}  // namespace vocalith
