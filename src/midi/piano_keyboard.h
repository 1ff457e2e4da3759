#pragma once

// The two-octave on-screen keyboard of the "Midi" panel and the keyboard
// window: 25 keys from C to C, each key's Tag its offset from the lowest key.
// It only tells which key went down and up; the windows turn that into notes.

#include <QColor>
#include <QWidget>

class QLabel;

#include <array>
#include <cstdint>
#include <string>

namespace vocalith {

class MidiLink;

inline constexpr int kKeyCount = 25;
// The lowest key plays note 57 at octave 0 although it is drawn as a C:
// the synthesizer's FSeqs are voiced around that A.
inline constexpr int kLowestKeyNote = 57;
inline constexpr std::uint8_t kKeyVelocity = 105;
inline constexpr int kMinOctave = -3;
inline constexpr int kMaxOctave = 3;

bool IsBlackKey(int tag);
int KeyNote(int tag, int octave);
// The label over key 0, 12 or 24: "C" and the octave number, "C4" .. "C6" at octave 0.
std::string OctaveLabel(int octave, int tag);
// Note on (velocity 105) or note off (velocity 0) for a key, on a channel 1..16.
// Sent whether or not an output port is configured.
void SendKeyNote(MidiLink& link, bool pressed, int channel, int octave, int tag);

class PianoKey : public QWidget {
    Q_OBJECT
public:
    // Coloured: the main window's keys, painted in their colour and the
    // pressed colour. Sunken: the keyboard window's keys, drawn sunken when down.
    enum class Style { Coloured, Sunken };

    PianoKey(int tag, Style style, QWidget* parent);
    int tag() const { return tag_; }
    QColor colour() const;

    static const QColor kWhite;
    static const QColor kBlack;
    static const QColor kPressed;

signals:
    void pressed(int tag);
    void released(int tag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int tag_;
    Style style_;
    bool down_ = false;
};

class PianoKeyboard : public QWidget {
    Q_OBJECT
public:
    PianoKeyboard(PianoKey::Style style, QWidget* parent = nullptr);
    PianoKey* key(int tag) const { return keys_[static_cast<std::size_t>(tag)]; }

signals:
    void keyPressed(int tag);
    void keyReleased(int tag);

private:
    std::array<PianoKey*, kKeyCount> keys_{};
};

// The octave names over a keyboard's lowest key, middle C and top key
// (labels lblOctaveLow, lblOctaveMiddle, lblOctaveHigh).
class OctaveLabels : public QWidget {
    Q_OBJECT
public:
    OctaveLabels(const PianoKeyboard* keyboard, QWidget* parent);
    void setOctave(int octave);

private:
    std::array<QLabel*, 3> labels_{};
};

}  // namespace vocalith
