#pragma once

// The configuration dialog: the MIDI input and output port, the two values
// that pace a bulk transfer, and the audio output, operator shape and .wav
// level of the sound preview. It works on the ports it is handed (as
// functions: it knows nothing of the MIDI system) and tells the transfer
// timer its interval through a callback; the choices are stored through the
// settings store.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vocalith {

class IntSpinEdit;

// What the dialog does with one MIDI port; the program makes one of each of
// its ports (app/config_ports.h). An empty one stands for no MIDI system.
struct ConfigPort {
    // The devices, in the order the MIDI system numbers them.
    std::function<std::vector<std::string>()> deviceNames;
    std::function<void()> close;
    // Opens the device of a stored name wherever it is listed now; an empty
    // name closes the port.
    std::function<void(const std::string&)> openNamed;
    // Where a stored name is among the devices (-1: not there), by the MIDI
    // system's rule for names that change with the plugging order.
    std::function<int(const std::vector<std::string>&, const std::string&)> find;

    explicit operator bool() const { return deviceNames && close && openNamed && find; }
};

class TfrmConfig : public QDialog {
    Q_OBJECT
public:
    // Either port may be empty when the program has no MIDI system; its list
    // then offers "None" only. setDumpInterval receives the interval that
    // Apply chooses, in milliseconds.
    TfrmConfig(ConfigPort midiInput, ConfigPort midiOutput, std::function<void(int)> setDumpInterval,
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
    // The choices as the dialog's controls hold them.
    struct Choices {
        std::string midiIn;
        std::string midiOut;
        int audioRow = -1;   // -1: none chosen, which keeps the stored output
        std::string audioOut;
        int dumpInterval = 0;
        int blockSize = 0;
        int deviceNumber = 0;
        int bandwidth = 0;
        int skirt = 0;
        bool normaliseWav = false;
        int wavPeakDb = 0;
        int peakSnapModifier = 0;
    };
    Choices choices() const;

    QString hintAt(QWidget* widget) const;
    void reopenStoredPorts();

    // What the dialog showed (or last stored): Apply writes only the choices
    // that differ from it, so that what another running editor has stored
    // meanwhile in the other keys stays.
    Choices shown_;

    ConfigPort MidiInput1;
    ConfigPort MidiOutput1;
    std::function<void(int)> setDumpInterval_;
    std::function<std::vector<std::string>()> listAudioOutputs_;

    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QListWidget* lstAudioOut;
    IntSpinEdit* Bandwidth;
    IntSpinEdit* Skirt;
    QCheckBox* NormaliseWav;
    IntSpinEdit* WavPeakDb;
    QComboBox* PeakSnapModifier;
    IntSpinEdit* BlockSize;
    IntSpinEdit* DumpInterval;
    IntSpinEdit* DeviceNumber;
    QLabel* lblHint;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnApply;
};

}  // namespace vocalith
