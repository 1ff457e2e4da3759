#pragma once

// The main window's "Midi" panel: where a sent FSeq is stored, the Send and
// Default Patch buttons, and a two-octave keyboard with its octave gauge and
// MIDI channel.

#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace vocalith {

class MidiLink;
class OctaveLabels;
class PianoKeyboard;

// Address bytes for an item of the "Store in" list: the edit buffer
// (60 00 00) or internal FSeq memory n (61 00 n-1).
std::array<std::uint8_t, 3> StoreInAddress(int item);

// The largest default patch the program sends.
inline constexpr std::uintmax_t kMaxDefaultPatchSize = 65536;

// Sends the file's bytes unchanged as one long message when an output is
// configured. Throws Error "File not found: <file>" when it is missing and
// refuses a file larger than 65536 bytes; nothing is sent then.
void SendDefaultPatch(MidiLink& link, const std::filesystem::path& file);

class MidiPanel : public QWidget {
    Q_OBJECT
public:
    // defaultPatch names the file "Default Patch" sends.
    MidiPanel(MidiLink& link, std::function<std::filesystem::path()> defaultPatch, QWidget* parent = nullptr);

    int storeIn() const;
    int channel() const;
    int octave() const;

    void btnSetupClick();
    void OctaveChange();

signals:
    // BtnSend was clicked.
    void sendRequested();

private:
    void keyDown(int tag);
    void keyUp(int tag);

    MidiLink& link_;
    std::function<std::filesystem::path()> defaultPatch_;
    QComboBox* cmbStoreIn;
    QPushButton* BtnSend;
    QPushButton* btnSetup;
    PianoKeyboard* keyboard_;
    QScrollBar* Octave;
    QSpinBox* SpMidiChannel;
    OctaveLabels* octaveLabels_ = nullptr;
};

}  // namespace vocalith
