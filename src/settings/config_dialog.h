#pragma once

// The configuration dialog: the MIDI input and output port, the two values
// that pace a bulk transfer, and the audio output and formant width of the
// sound preview. It works on the ports it is handed and
// tells the transfer timer its interval through a callback; the choices are
// stored through the settings store.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace vocalith {

class IntSpinEdit;
class MidiIn;
class MidiOut;

class TfrmConfig : public QDialog {
    Q_OBJECT
public:
    // Either port may be null when the program has no MIDI system; its list
    // then offers "None" only. setDumpInterval receives the interval that
    // Apply chooses, in milliseconds.
    TfrmConfig(MidiIn* midiInput, MidiOut* midiOutput, std::function<void(int)> setDumpInterval,
               QWidget* parent = nullptr);

    // Where the "Audio Out" list comes from, asked each time the dialog shows;
    // without it the list offers "Default" only.
    void setAudioOutputLister(std::function<std::vector<std::string>()> lister) { listAudioOutputs_ = std::move(lister); }

    // Runs each time the dialog is shown: closes the ports, lists the devices
    // and shows the stored choices.
    void FormActivate();
    // Opens the chosen ports, sets the transfer interval and stores the
    // settings. Throws Error when the settings file cannot be written.
    void Apply();

    void btnApplyClick();
    void btnOkClick();
    void btnCancelClick();

    // Closing without OK (Cancel, Escape, the close box) reopens the stored ports.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString hintAt(QWidget* widget) const;
    void reopenStoredPorts();

    MidiIn* MidiInput1;
    MidiOut* MidiOutput1;
    std::function<void(int)> setDumpInterval_;
    std::function<std::vector<std::string>()> listAudioOutputs_;

    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QListWidget* lstAudioOut;
    IntSpinEdit* Bandwidth;
    IntSpinEdit* Skirt;
    IntSpinEdit* BlockSize;
    IntSpinEdit* DumpInterval;
    IntSpinEdit* DeviceNumber;
    QLabel* lblHint;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnApply;
};

}  // namespace vocalith
