#include "app/source_controller.h"

#include "app/spectrogram_picture.h"
#include "editor/curve_view.h"

#include "model/error.h"
#include "model/file_io.h"
#include "model/fseq.h"
#include "model/open_file.h"
#include "model/source_link.h"
#include "model/synth_law.h"
#include "settings/settings_store.h"
#include "synth/render.h"
#include "ui/status_line.h"

#include <QFileDialog>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace vocalith {

SourceController::SourceController(EditorState& state, StatusLine& status, CurveView& view, QWidget* owner)
    : QObject(owner), state_(state), status_(status), view_(view), owner_(owner)
{
    setObjectName("SourceController");
    view_.setBackdropMaker([this](QSize size, FreqScale scale) {
        if (!shown_ || !clip_)
            return QImage();
        return SpectrogramPicture(spectrogram_, loaded_, FSeqFrameCount(state_.doc), size, opacity_, scale);
    });
    chooser_ = [this](const FileDialogRequest& r) {
        return QFileDialog::getOpenFileName(owner_, r.title, r.folder, r.filter, r.selectedFilter);
    };
}

SourceController::~SourceController() = default;

void SourceController::attachSound()
{
    QString sounds;
    for (const char* ext : SoundExtensions())
        sounds += QString(sounds.isEmpty() ? "*%1" : " *%1").arg(ext);
    const QString folder = state_.source.empty()
                               ? QString()
                               : QString::fromStdString(std::filesystem::path(state_.source.file).parent_path().string());
    const QString file = chooser_({FileDialogRequest::Kind::Open, "Attach Source Sound",
                                   QString("Sound Files (%1);;All Files (*)").arg(sounds), folder});
    if (!file.isEmpty())
        attach(file.toStdString());
}

void SourceController::attach(const std::string& file)
{
    const auto info = ReadClipInfo(file);
    if (!info || info->seconds <= 0)
        throw Error("Cannot read the sound " + Quoted(file) + "; no source is attached.");
    SourceLink link;
    std::error_code ec;
    link.file = std::filesystem::absolute(file, ec).string();
    if (ec)
        link.file = file;
    link.start = 0;
    link.length = info->seconds;
    link.frames = FSeqFrameCount(state_.doc);
    link.fitted = false;
    state_.source = link;
    sync();
    if (!state_.doc.FileName.empty())
        WriteSourceSidecar(state_.doc.FileName, state_.source, state_.voice);
}

void SourceController::sync()
{
    if (state_.source == loaded_)
        return;
    loaded_ = state_.source;
    clip_.reset();
    if (!loaded_.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(loaded_.file, ec)) {
            status_.showStatus(0, QString("The source sound %1 is missing; its link is kept.")
                                      .arg(QString::fromStdString(Quoted(loaded_.file))));
        } else {
            try {
                clip_ = std::make_unique<ClipSamples>(ReadClipSamples(loaded_.file, {loaded_.start, loaded_.length}));
            } catch (const Error& e) {
                status_.showStatus(0, QString::fromStdString(e.what()));
            }
        }
    }
    spectrogram_ = clip_ ? ComputeSpectrogram(clip_->mono.data(), clip_->mono.size(), clip_->rate) : Spectrogram();
    view_.invalidateBackdrop();
    if (clip_)
        setSpectrogramShown(true);
    emit clipChanged();
}

namespace {

// The group width of the voiced operators as Play sounds them (the
// document's own voice, else the preview's); worked out again only when the
// voice changes, as it takes a transform of the grain window.
double SnapWidthHz(const std::optional<VoiceShape>& voice)
{
    static int bandwidth = -1, skirt = -1;
    static double width = 0;
    const int b = voice ? voice->bandwidth : Globals().Bandwidth;
    const int s = voice ? voice->skirt : Globals().Skirt;
    if (b != bandwidth || s != skirt) {
        bandwidth = b;
        skirt = s;
        width = VoicedGroupWidthHz(bandwidth, skirt);
    }
    return width;
}

}  // namespace

std::optional<int> SourceController::snapToPeak(int frame, double value) const
{
    if (!shown_ || !clip_ || spectrogram_.empty())
        return std::nullopt;
    const double seconds = SourceSecondsAt(loaded_, frame) - loaded_.start;
    const auto peak = BandPeakHz(spectrogram_, seconds, SynthValueToHz(value), SnapWidthHz(state_.voice));
    if (!peak)
        return std::nullopt;
    return HzToSynthValueClamped(*peak, kMaxFreq);
}

void SourceController::setSpectrogramShown(bool on)
{
    if (on == shown_)
        return;
    shown_ = on;
    view_.invalidateBackdrop();
    emit spectrogramShownChanged(on);
}

void SourceController::setOpacity(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == opacity_)
        return;
    opacity_ = percent;
    view_.invalidateBackdrop();
}

}  // namespace vocalith
