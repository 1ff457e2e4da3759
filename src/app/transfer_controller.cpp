#include "app/transfer_controller.h"

#include "midi/midi_link.h"
#include "midi/midi_panel.h"
#include "midi/midi_port.h"
#include "midi/send_dialog.h"
#include "model/error.h"
#include "model/sysex.h"
#include "settings/settings_store.h"
#include "ui/messages.h"
#include "ui/status_line.h"

#include <QString>
#include <QTimer>

#include <algorithm>

namespace vocalith {

namespace {

constexpr const char* kSendingStatus = "Sending Midi Data... Please wait";

}  // namespace

TransferController::TransferController(EditorState& state, MidiLink& link, MidiIn* input, StatusLine& status,
                                       QWidget* owner)
    : state_(state), input_(input), status_(status), link_(link), transfer_(link)
{
    setObjectName("TransferController");
    SysexTimer = new QTimer(this);
    SysexTimer->setObjectName("SysexTimer");
    // The pacing is the point of the transfer: a coarse timer would stretch
    // every interval by up to a twentieth.
    SysexTimer->setTimerType(Qt::PreciseTimer);
    setInterval(Globals().DumpInterval);

    send_ = new TfrmSend(owner);
    send_->hide();
    connect(SysexTimer, &QTimer::timeout, this, [this] { Guarded([this] { SysexTimerTimer(); }); });
    connect(send_, &TfrmSend::shown, this, [this] { dialogShown(); });
    connect(send_, &TfrmSend::closed, this, [this] { dialogClosed(); });
    connect(send_, &TfrmSend::pauseRequested, this, [this] { pause(); });
    connect(send_, &TfrmSend::continueRequested, this, [this] { resume(); });
}

TransferController::~TransferController() = default;

void TransferController::setInterval(int ms) { SysexTimer->setInterval(std::max(ms, kDumpInterval.minValue)); }

void TransferController::send(int storeIn)
{
    // A dump with no output to take it would run to the end and deliver
    // nothing; the user asked for it, so it is refused before it starts.
    link_.requireOutput();
    TFSeq& doc = state_.doc;
    const auto address = StoreInAddress(storeIn);
    FSeqSetAddress(doc, address[0], address[1], address[2]);
    std::vector<std::uint8_t> dump(static_cast<std::size_t>(SysexLength(doc)));
    FSeqToSysex(doc, dump.data());
    start(std::move(dump));
}

void TransferController::start(std::vector<std::uint8_t> dump)
{
    status_.showStatus(0, kSendingStatus);
    const std::size_t length = dump.size();
    transfer_.start(std::move(dump));
    clock_.start();
    SysexTimer->setInterval(ClampSetting(kDumpInterval, Globals().DumpInterval));
    SysexTimer->start();
    send_->setProgress(QString::fromStdString(SendingText(0, length)), 0);
    send_->showCentred();
}

void TransferController::pause() { SysexTimer->stop(); }

void TransferController::resume() { SysexTimer->start(); }

// The dialog's closing ends the transfer on every road.
void TransferController::cancel()
{
    if (send_->isVisible())
        send_->close();
}

// The block size is read afresh at every tick, so a change made in the
// configuration dialog during a transfer takes effect at the next block.
void TransferController::SysexTimerTimer()
{
    // The next block leaves a whole interval after this one: a periodic timer
    // catching up after a late tick would send two blocks closer together.
    SysexTimer->start();
    bool over = false;
    try {
        over = transfer_.tick(ClampSetting(kBlockSize, Globals().BlockSize));
    } catch (...) {
        // A refused block ends the transfer: its text is told once, not at every tick.
        SysexTimer->stop();
        send_->close();
        throw;
    }
    if (over) {
        SysexTimer->stop();
        send_->close();
        // What the output took, where it went and how long it took.
        if (transfer_.handed() > 0 && link_.output())
            status_.showStatus(0, QString::fromStdString(SentText(transfer_.handed(), link_.output()->productName(),
                                                                  static_cast<double>(clock_.elapsed()) / 1000)));
        return;
    }
    send_->setProgress(QString::fromStdString(transfer_.label()), transfer_.percent());
}

// Nothing may be echoed into the dump while it is on the wire.
void TransferController::dialogShown()
{
    if (input_)
        input_->stop();
}

void TransferController::dialogClosed()
{
    SysexTimer->stop();
    status_.showStatus(0, QString());
    if (input_)
        input_->start();
    // After a cancel the held messages follow the unfinished dump.
    transfer_.cancel();
}

}  // namespace vocalith
