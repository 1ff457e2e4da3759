#pragma once

// TfrmSpeech asks for a text to speak and how: the voice (the installed
// espeak-ng voices by name), the speed in words per minute, the base pitch
// and the pitch range. Import accepts; the values stay for the next use.

#include "import/speech.h"

#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace vocalith {

class TfrmSpeech : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSpeech(QWidget* parent = nullptr);

    // Shows the dialog; true when Import was chosen.
    bool run();
    SpeechSettings settings() const;

    QPlainTextEdit* edText = nullptr;
    QComboBox* cmbVoice = nullptr;
    QSpinBox* spnWpm = nullptr;
    QSpinBox* spnPitch = nullptr;
    QSpinBox* spnRange = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace vocalith
