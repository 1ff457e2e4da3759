#pragma once

// The status bar's word on the voice Play, .wav export and "Robot Voice" use:
// the bandwidth and skirt the document keeps (an import may choose them), or
// the preview's from the configuration, and a button that goes back to those.

#include "model/source_link.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace vocalith {

class VoiceStatus : public QWidget {
    Q_OBJECT
public:
    explicit VoiceStatus(QWidget* parent = nullptr);

    // Shows the document's voice, or the preview's when it has none.
    void showVoice(const std::optional<VoiceShape>& voice);
    // Run when the button drops the document's voice (through the error guard).
    void setClear(std::function<void()> clear) { clear_ = std::move(clear); }

private:
    QLabel* text_;
    QToolButton* clearButton_;
    std::function<void()> clear_;
};

}  // namespace vocalith
