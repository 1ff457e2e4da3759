#pragma once

// The MIDI monitor window. It does not list anything yet: a memo, a notice
// that it is under construction, and a Close button.

#include <QWidget>

class QPlainTextEdit;

namespace vocalith {

class TfrmMidiMon : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMidiMon(QWidget* owner);

private:
    QPlainTextEdit* Memo1;
};

}  // namespace vocalith
