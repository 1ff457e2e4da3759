#pragma once

// The Vocoder page of the import dialog: a six-octave keyboard whose selected
// keys choose the eight operator frequencies, the trackbar that shifts the
// keyboard by octaves, the rows that show each operator's note, frequency and
// bandwidth, and the settings of the unvoiced pass and of the pitch.

#include <QFrame>
#include <QWidget>

#include <array>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace vocalith {

class IntSpinEdit;
class TParLbl;

constexpr int kVocoderKeys = 72;
constexpr int kVocoderRows = 8;

// One key of the keyboard: a raised panel, lowered and coloured when selected.
class TKeyPanel : public QFrame {
    Q_OBJECT
public:
    TKeyPanel(int index, QWidget* parent);
    int index() const { return index_; }
    bool black() const;
    bool selected() const { return selected_; }
    void setSelected(bool on);

signals:
    void pressed(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int index_;
    bool selected_ = false;
};

class VocoderPage : public QWidget {
    Q_OBJECT
public:
    explicit VocoderPage(QWidget* parent = nullptr);

    // Toggles the key, then refreshes the rows.
    void k25MouseDown(int key);
    // Relabels the octaves and refills the rows from the selected keys.
    void TrackBar1Change();

    TKeyPanel* key(int index) const { return keys_[static_cast<std::size_t>(index)]; }
    QSlider* TrackBar1 = nullptr;
    QLabel* VocodeError = nullptr;
    IntSpinEdit* HighPass = nullptr;
    QCheckBox* ExtractPitch = nullptr;
    IntSpinEdit* ShiftOct = nullptr;
    std::array<QLabel*, 6> octaveLabels{};   // c1..c6
    std::array<QWidget*, kVocoderRows> rows{};
    std::array<QLineEdit*, kVocoderRows> Note{};
    std::array<QLineEdit*, kVocoderRows> op{};
    std::array<TParLbl*, kVocoderRows> b{};

    // The note text of a row: two-character cell, a blank, the octave ("A  4").
    static std::string RowNoteText(int note);

    // The frequency of operator row r as the analysis gets it (the keyboard's
    // full text, "659.25511382574"); the row shows it with one or two
    // decimals ("659.26", "440.0").
    std::string OpFreqText(int r) const;
    static QString OpFreqShown(const std::string& text);

private:
    QWidget* buildKeyboard();
    QWidget* buildRows();

    std::array<TKeyPanel*, kVocoderKeys> keys_{};
};

}  // namespace vocalith
