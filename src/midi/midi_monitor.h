#pragma once

// The MIDI monitor window: every message the program receives and sends, told
// in words with the time it passed (model/midi_decode.h). A dump sent in
// blocks shows as its start and one line when its last block has gone. Pause
// stops listing (what passes meanwhile is not kept), Clear empties the list,
// and the list keeps only the latest lines. It lists only while it is shown.

#include <QWidget>

#include <QElapsedTimer>

#include <cstddef>
#include <cstdint>
#include <span>

class QPlainTextEdit;
class QPushButton;

namespace vocalith {

class TfrmMidiMon : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMidiMon(QWidget* owner);

    // The list holds at most this many lines; the oldest go first.
    static constexpr int kMaxLines = 2000;

    enum class Direction { In, Out };
    // One message, or one piece of a system-exclusive message.
    void log(Direction direction, std::span<const std::uint8_t> bytes);
    bool paused() const;
    QString text() const;

private:
    void addLine(Direction direction, const QString& text);

    QPlainTextEdit* Memo1;
    QPushButton* btnPause;
    QElapsedTimer clock_;
    // A system-exclusive message still coming in pieces, per direction.
    std::size_t pending_[2] = {0, 0};
};

}  // namespace vocalith
