#pragma once

// The paced Send of the document to the synthesizer. It owns the transfer,
// its timer SysexTimer and the progress dialog, which only shows how far the
// dump is and asks for Pause, Continue and Cancel. While a dump is on the
// wire the MIDI input is stopped, so nothing is echoed into it, and the
// status bar says that a transfer runs.

#include "editor/editor_state.h"
#include "midi/bulk_transfer.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <vector>

class QTimer;
class QWidget;

namespace vocalith {

class MidiIn;
class MidiLink;
class StatusLine;
class TfrmSend;

class TransferController : public QObject {
    Q_OBJECT
public:
    // The dialog is centred on owner.
    TransferController(EditorState& state, MidiLink& link, MidiIn* input, StatusLine& status, QWidget* owner);
    ~TransferController() override;

    // Sends the document to storeIn (0 for the edit buffer, n for FSeq n).
    void send(int storeIn);
    // Starts a transfer of this dump; the first block leaves one interval from now.
    void start(std::vector<std::uint8_t> dump);
    void pause();
    void resume();
    // Ends a running or paused transfer where it is; the held messages follow.
    void cancel();

    bool running() const { return transfer_.running(); }
    // The pace in milliseconds between blocks; below the setting's least counts as that.
    void setInterval(int ms);
    QTimer* timer() const { return SysexTimer; }
    TfrmSend* dialog() const { return send_; }

private:
    void SysexTimerTimer();
    void dialogShown();
    void dialogClosed();

    EditorState& state_;
    MidiIn* input_;
    StatusLine& status_;
    MidiLink& link_;
    BulkTransfer transfer_;
    QTimer* SysexTimer;
    QElapsedTimer clock_;
    TfrmSend* send_;
};

}  // namespace vocalith
