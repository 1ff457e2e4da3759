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

#include "import/source_view.h"

#include <QFileDialog>
#include <QProgressDialog>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

namespace vocalith {

namespace {

// A stretch up to this long is read at once: a few hundredths of a second.
constexpr double kInlineSeconds = 20;
constexpr int kJobPollMs = 50;
// The progress window shows for reads that last longer than this.
constexpr int kProgressAfterMs = 400;
constexpr int kProgressSteps = 1000;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// A read on its own thread. The thread writes view, error and cancelled, then
// done; the window's thread reads them only after done.
struct SourceController::Job {
    SourceLink link;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<int> progress{0};
    std::optional<SourceView> view;
    std::string error;
    bool cancelled = false;
    std::thread thread;
};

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
    jobPoll_ = new QTimer(this);
    jobPoll_->setInterval(kJobPollMs);
    connect(jobPoll_, &QTimer::timeout, this, &SourceController::pollJob);
}

SourceController::~SourceController() { endJob(); }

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
    CheckRegularFile(file);
    const auto info = ReadClipInfo(file);
    if (!info || info->seconds <= 0)
        throw Error("Cannot read the sound " + Quoted(file) + "; no source is attached.");
    // Spread over the frames, a sound of hours would show nothing a frame could hold.
    if (!SourceTooLongText(file, info->seconds, FSeqFrameCount(state_.doc)).empty())
        throw Error(ClipTooLongToHoldText(info->seconds, FSeqGetHeader(state_.doc, HeaderField::FrameFormat)) +
                    ": it cannot be shown under the curves, and no source is attached.");
    SourceLink link;
    std::error_code ec;
    link.file = std::filesystem::absolute(file, ec).string();
    if (ec)
        link.file = file;
    link.start = 0;
    link.length = info->seconds;
    link.frames = FSeqFrameCount(state_.doc);
    link.fitted = false;
    if (storeUndo_)
        storeUndo_("Attach Source Sound");
    state_.source = link;
    sync();
    if (!state_.doc.FileName.empty()) {
        WriteSourceSidecar(state_.doc.FileName, state_.source, state_.voice);
        emit linkSaved();
    }
}

void SourceController::sync()
{
    if (state_.source == loaded_)
        return;
    endJob();
    loaded_ = state_.source;
    clip_.reset();
    spectrogram_ = Spectrogram();
    if (!loaded_.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(loaded_.file, ec)) {
            status_.showStatus(0, QString("The source sound %1 is missing; its link is kept.")
                                      .arg(QString::fromStdString(Quoted(loaded_.file))));
        } else {
            try {
                const double seconds = SourceStretchSeconds(loaded_);
                const int frames = loaded_.frames > 0 ? loaded_.frames : FSeqFrameCount(state_.doc);
                if (const std::string tooLong = SourceTooLongText(loaded_.file, seconds, frames); !tooLong.empty()) {
                    status_.showStatus(0, Q(tooLong));
                } else if (seconds <= kInlineSeconds) {
                    SourceView view = ReadSourceView(loaded_);
                    clip_ = std::make_unique<ClipSamples>(std::move(view.clip));
                    spectrogram_ = std::move(view.spectrogram);
                } else {
                    startJob();
                }
            } catch (const Error& e) {
                status_.showStatus(0, QString::fromStdString(e.what()));
            }
        }
    }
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

void SourceController::startJob()
{
    auto job = std::make_unique<Job>();
    job->link = loaded_;
    Job* j = job.get();
    j->thread = std::thread([j] {
        try {
            j->view = ReadSourceView(j->link, [j](double done) {
                j->progress = static_cast<int>(done * kProgressSteps);
                return !j->stop.load();
            });
        } catch (const ReadCancelled&) {
            j->cancelled = true;
        } catch (const Error& e) {
            j->error = e.what();
        } catch (const std::exception& e) {
            j->error = "Cannot read the sound " + Quoted(j->link.file) + ": " + e.what();
        }
        j->done = true;
    });
    job_ = std::move(job);
    if (!progress_) {
        progress_ = new QProgressDialog(owner_);
        progress_->setObjectName("dlgSourceProgress");
        progress_->setWindowTitle("Source Sound");
        progress_->setWindowModality(Qt::NonModal);
        progress_->setMinimumDuration(kProgressAfterMs);
        progress_->setRange(0, kProgressSteps);
        progress_->setAutoReset(false);
    }
    progress_->setLabelText(QString("Reading the source sound %1...")
                                .arg(Q(Quoted(std::filesystem::path(loaded_.file).filename().string()))));
    progress_->reset();
    progress_->setValue(0);
    jobPoll_->start();
}

void SourceController::pollJob()
{
    if (!job_)
        return;
    if (progress_ && progress_->wasCanceled())
        job_->stop = true;
    if (!job_->done) {
        if (progress_)
            progress_->setValue(job_->progress);
        return;
    }
    job_->thread.join();
    const std::unique_ptr<Job> job = std::move(job_);
    jobPoll_->stop();
    if (progress_)
        progress_->reset();
    const QString name = Q(Quoted(job->link.file));
    if (job->cancelled || job->stop) {
        status_.showStatus(0, QString("The source sound %1 was not read (cancelled); its link is kept.").arg(name));
        return;
    }
    if (!job->view) {
        status_.showStatus(0, Q(job->error));
        return;
    }
    clip_ = std::make_unique<ClipSamples>(std::move(job->view->clip));
    spectrogram_ = std::move(job->view->spectrogram);
    view_.invalidateBackdrop();
    setSpectrogramShown(true);
    emit clipChanged();
}

// A read for a link that is no longer the document's stops, and what it
// read is dropped.
void SourceController::endJob()
{
    if (!job_)
        return;
    job_->stop = true;
    job_->thread.join();
    job_.reset();
    jobPoll_->stop();
    if (progress_)
        progress_->reset();
}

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
