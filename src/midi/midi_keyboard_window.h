#pragma once

// The MIDI keyboard tool window: the two-octave keyboard, the synthesizer's
// performance and bank, and buttons that load the stored voice and
// performance or set a few parameters for FSeq work.

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace vocalith {

class MidiLink;
class OctaveLabels;
class PianoKeyboard;

class TfrmMidiKeyboard : public QWidget {
    Q_OBJECT
public:
    TfrmMidiKeyboard(MidiLink& link, QWidget* owner);

    int channel() const;
    int octave() const;

    void PerformanceChange();
    void BankChange();
    void btnEffectsOffClick();
    void btnScratchClick();
    void btnRobotVoiceClick();
    void btnDefaultPerformanceClick();
    void TrackBar1Change();

private:
    MidiLink& link_;
    PianoKeyboard* keyboard_;
    QSlider* TrackBar1;
    QSpinBox* FlatSpinEditInteger1;   // performance
    QSpinBox* FlatSpinEditInteger2;   // bank
    QSpinBox* FlatSpinEditInteger3;   // channel
    OctaveLabels* octaveLabels_ = nullptr;
};

}  // namespace vocalith
