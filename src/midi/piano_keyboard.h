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
// At octave 0 the keys run from C3 (MIDI note 48) to C5, so the middle C is
// C4, note 60: the Note Assign of a new FSeq, where it plays at its own pitch.
inline constexpr int kLowestKeyNote = 48;
inline constexpr std::uint8_t kKeyVelocity = 105;
inline constexpr int kMinOctave = -3;
inline constexpr int kMaxOctave = 3;

bool IsBlackKey(int tag);
int KeyNote(int tag, int octave);
// The label over key 0, 12 or 24: the name of the note it plays, "C3" .. "C5"
// at octave 0.
std::string OctaveLabel(int octave, int tag);
// The tooltip of a key: its note's name and number, "C#4 (note 61)".
std::string KeyNoteText(int octave, int tag);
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
    // Names on every key's tooltip the note it plays at that octave.
    void setOctave(int octave);

signals:
    void keyPressed(int tag);
    void keyReleased(int tag);

private:
    std::array<PianoKey*, kKeyCount> keys_{};
};

// The note names over a keyboard's lowest key, middle C and top key
// (labels lblOctaveLow, lblOctaveMiddle, lblOctaveHigh); setting the octave
// renames the keys' tooltips too.
class OctaveLabels : public QWidget {
    Q_OBJECT
public:
    OctaveLabels(PianoKeyboard* keyboard, QWidget* parent);
    void setOctave(int octave);

private:
    PianoKeyboard* keyboard_;
    std::array<QLabel*, 3> labels_{};
};

}  // namespace vocalith
