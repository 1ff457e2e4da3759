#pragma once

// TfrmSpeech asks for a text to speak and how: the voice (the installed
// espeak-ng voices by name), the speed in words per minute, the base pitch
// and the pitch range, and optionally the notes of a melody to sing it to.
// Preview speaks the text and plays it; Import accepts; the values stay for
// the next use.

#include "import/speech.h"
#include "model/melody.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace vocalith {

// What Preview needs from the program around the dialog: a spoken clip
// played on the audio output (throws Error with the user's text when there is
// none), stopped, and whether it still sounds; and the text sung to the
// notes (spoken, analysed into an FSeq that follows them and rendered as the
// synthesizer plays it), an empty clip when that was cancelled or refused
// with its message.
struct SpeechPreview {
    std::function<void(const SpokenClip&)> play;
    std::function<void()> stop;
    std::function<bool()> playing;
    std::function<SpokenClip(const SpeechSettings&, const Melody&)> sing;
};

class TfrmSpeech : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSpeech(QWidget* parent = nullptr, SpeechPreview preview = {});

    // Shows the dialog; true when Import was chosen.
    bool run();
    SpeechSettings settings() const;
    // The melody of the Notes field, none when it is blank. Throws Error for
    // wrong note text.
    std::optional<Melody> melody() const;

    // Speaks the text, or sings it when notes are given, and plays it; while
    // it plays, stops it. A problem is one message and the dialog stays.
    void PreviewClick();
    bool previewing() const { return previewing_; }
    // Closing the dialog, by any road, stops the preview.
    void done(int result) override;

    QPlainTextEdit* edText = nullptr;
    QComboBox* cmbVoice = nullptr;
    QSpinBox* spnWpm = nullptr;
    QSpinBox* spnPitch = nullptr;
    QSpinBox* spnRange = nullptr;
    QLineEdit* edNotes = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void ImportClick();
    void stopPreview();
    void previewEnded();

    SpeechPreview preview_;
    QTimer* previewTimer_ = nullptr;   // notices the end of the clip
    bool previewing_ = false;
};

}  // namespace vocalith
