#include "app/voice_status.h"

#include "app/playback_controller.h"
#include "ui/hint.h"
#include "ui/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace vocalith {

VoiceStatus::VoiceStatus(QWidget* parent) : QWidget(parent)
{
    setObjectName("VoiceStatus");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new QLabel(this);
    text_->setObjectName("lblVoice");
    SetHint(text_, "The bandwidth and skirt of the voiced operators that Play, a saved .wav file and Robot Voice "
                   "use: the FSeq's own when its import chose them, else the preview's from the configuration");
    clearButton_ = new QToolButton(this);
    clearButton_->setObjectName("btnPreviewVoice");
    clearButton_->setText("Use Preview's");
    SetHint(clearButton_, "Play this FSeq with the preview's bandwidth and skirt instead of its own");
    connect(clearButton_, &QToolButton::clicked, this, [this] {
        if (clear_)
            Guarded([this] { clear_(); });
    });
    layout->addWidget(text_);
    layout->addWidget(clearButton_);
    showVoice(std::nullopt);
}

void VoiceStatus::showVoice(const std::optional<VoiceShape>& voice)
{
    const RenderOptions o = PreviewOptions(voice);
    text_->setText(QString("Voice: bandwidth %1, skirt %2%3")
                       .arg(o.bandwidth)
                       .arg(o.skirt)
                       .arg(voice ? "" : " (preview)"));
    clearButton_->setVisible(voice.has_value());
}

}  // namespace vocalith
