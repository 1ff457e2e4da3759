#pragma once

// The MIDI keyboard tool window: the two-octave keyboard, the synthesizer's
// performance and bank, and buttons that load the stored voice and
// performance or set a few parameters for FSeq work.

#include <QWidget>

#include <array>
#include <functional>
#include <utility>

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

    // Plays a key (a MIDI note number) as a sound preview, or releases it.
    // With no MIDI output in the settings the keys play the preview; with one
    // they drive the synthesizer.
    using Preview = std::function<void(int note, bool pressed)>;
    void setPreview(Preview preview) { preview_ = std::move(preview); }
    // The voiced operators' bandwidth and skirt "Robot Voice" sends: the
    // document's voice or the preview's. Unset, the stored voice goes as it is.
    using VoiceShapeSource = std::function<std::pair<int, int>()>;
    void setVoiceShape(VoiceShapeSource source) { voiceShape_ = std::move(source); }
    void keyChange(int tag, bool pressed);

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
    Preview preview_;
    VoiceShapeSource voiceShape_;
};

}  // namespace vocalith
