#include "app/import_controller.h"

#include "app/document_view.h"
#include "app/playback_controller.h"
#include "app/sysex_choice.h"
#include "import/analysis_progress_dialog.h"
#include "import/analysis_run.h"
#include "import/import_dialog.h"
#include "import/import_dispatch.h"
#include "import/clip.h"
#include "import/import_settings.h"
#include "import/speech.h"
#include "import/speech_dialog.h"
#include "model/error.h"
#include "model/file_io.h"
#include "model/open_file.h"
#include "model/source_link.h"
#include "model/sysex.h"
#include "settings/settings_store.h"
#include "synth/render.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace vocalith {
namespace {

constexpr const char* kImportTitle = "Import";

}  // namespace

ImportController::ImportController(EditorState& state, DocumentView& document, ImportWindow window, QWidget* owner)
    : state_(state), document_(document), window_(std::move(window)), dialog_(new TfrmSFS(owner)),
      progress_(new TfrmImportProgress(owner)), run_(std::make_unique<AnalysisRun>())
{
    setObjectName("ImportController");
    dialog_->hide();
    progress_->hide();
}

ImportController::~ImportController() = default;

void ImportController::doImport(const std::string& file)
{
    switch (OpenKindFor(file)) {
    case OpenKind::Sysex:
        importSysex(file);
        break;
    case OpenKind::Sound:
        importSound(file);
        break;
    case OpenKind::Text:
    case OpenKind::Formant:
    case OpenKind::Module:
        importDirect(file);
        break;
    case OpenKind::Unknown:
        break;
    }
}

// A refused dump is told and changes nothing, not even the file name, so
// Save can never write over a foreign file. A file of several FSeqs asks
// which one; a damaged dump opens only after its warning, and declining
// either changes nothing either.
void ImportController::importSysex(const std::string& file)
{
    TFSeq scratch = state_.doc;
    const std::string title = QApplication::applicationName().toStdString();
    const SysexLoadResult loaded = FSeqLoadSysex(scratch, file, AskingSysexChoice(dialog_->parentWidget(), title));
    if (!loaded) {
        if (!loaded.declined)
            AppMessages().information(title, loaded.refusal);
        return;
    }
    // A damaged link beside the dump costs the link, not the dump.
    SourceLink source;
    std::optional<VoiceShape> voice;
    try {
        if (auto link = ReadSourceSidecar(file))
            source = std::move(*link);
        voice = ReadVoiceSidecar(file);
    } catch (const Error& e) {
        if (window_.showStatus)
            window_.showStatus(e.what());
    }
    commit(std::move(scratch), file, true, {}, std::move(source), voice);
}

namespace {

// The stretch an import analysed, spread over the frames of its result.
SourceLink ImportedSource(const std::string& file, const ImportSettings& settings, const TFSeq& result)
{
    SourceLink link;
    std::error_code ec;
    link.file = std::filesystem::absolute(file, ec).string();
    if (ec)
        link.file = file;
    link.start = settings.Start;
    link.length = settings.Length;
    if (const auto info = ReadClipInfo(file))
        link.length = StretchSeconds({settings.Start, settings.Length}, info->seconds);
    link.frames = FSeqFrameCount(result);
    link.fitted = settings.KeepLength;
    return link;
}

}  // namespace

void ImportController::importSound(const std::string& file)
{
    // A named pipe would block the window until something writes to it.
    CheckRegularFile(file);
    if (!dialog_->run(file, FSeqGetHeader(state_.doc, HeaderField::FrameFormat),
                      FSeqGetHeader(state_.doc, HeaderField::SpeedAdjust)))
        return;
    TFSeq result;
    if (analyse(file, dialog_->settings(), result)) {
        SourceLink source = ImportedSource(file, dialog_->settings(), result);
        // A voice the fit chose plays the new document; otherwise it keeps none
        // of its own and plays with the preview's.
        commit(std::move(result), file, false, {}, std::move(source), run_->voice());
    }
}

void ImportController::importDirect(const std::string& file)
{
    TFSeq scratch = state_.doc;
    ImportFile(scratch, file, dialog_->settings());
    commit(std::move(scratch), file, false);
}

TfrmSpeech* ImportController::speechDialog()
{
    if (!speech_) {
        speech_ = new TfrmSpeech(dialog_->parentWidget(), window_.speechPreview);
        speech_->hide();
    }
    return speech_;
}

std::filesystem::path ImportController::SpokenFolder() { return UserDataDir() / "Spoken"; }

namespace {

// A name of its own for a kept clip: when it was spoken and the FSeq's name.
std::filesystem::path NewSpokenPath(const std::string& name)
{
    const std::string base = QDateTime::currentDateTime().toString("yyyy-MM-dd HH-mm-ss").toStdString() + " " + name;
    std::filesystem::path path = ImportController::SpokenFolder() / (base + ".wav");
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(path, ec); ++n)
        path = ImportController::SpokenFolder() / (base + " (" + std::to_string(n) + ").wav");
    return path;
}

}  // namespace

// The spoken clip lives in a private folder of its own for the analysis.
bool ImportController::speakAndAnalyse(const SpeechSettings& speech, const std::optional<Melody>& melody,
                                       SpokenClip& clip, TFSeq& result)
{
    ImportSettings settings = dialog_->settings();
    settings.Start = 0;
    settings.Length = 0;
    if (melody) {
        CheckMelodyLength(MelodySeconds(*melody), settings.FrameCount);
        settings.KeepLength = false;   // the melody sets the timing
    }
    clip = Speak(speech);
    if (settings.KeepLength && clip.seconds() > MaxClipSeconds(settings.FrameCount) + 1e-9) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%.2f", MaxClipSecondsShown(settings.FrameCount));
        throw Error("The spoken text: " + ClipTooLongText(clip.seconds(), settings.FrameCount) +
                    ". Shorten the text or speak it faster (at most " + limit + " s).");
    }
    const SpokenClipFile spoken(clip);
    if (!analyse(spoken.file().string(), settings, result))
        return false;
    if (melody)
        FSeqFitMelody(result, *melody);
    return true;
}

// The FSeq is named after the text's first word; the spoken clip is kept in
// the user's data folder and linked as the FSeq's source, so the spectrogram,
// Play Source and a saved sidecar work as after a sound import.
void ImportController::importText()
{
    TfrmSpeech* dlg = speechDialog();
    if (!dlg->run())
        return;
    const SpeechSettings speech = dlg->settings();
    try {
        const std::optional<Melody> melody = dlg->melody();
        SpokenClip clip;
        TFSeq result;
        if (!speakAndAnalyse(speech, melody, clip, result))
            return;
        const std::string name = SpeechName(speech.text);
        SourceLink source;
        try {
            const std::filesystem::path kept = NewSpokenPath(name);
            std::error_code ec;
            std::filesystem::create_directories(kept.parent_path(), ec);
            WriteSpokenClip(clip, kept);
            source.file = kept.string();
            source.start = 0;
            source.length = clip.seconds();
            source.frames = FSeqFrameCount(result);
            source.fitted = dialog_->settings().KeepLength && !melody;
        } catch (const Error& e) {
            // The FSeq is made all the same; only its sound is not kept.
            if (window_.showStatus)
                window_.showStatus("The spoken clip could not be kept, so the FSeq has no source sound. " +
                                   std::string(e.what()));
        }
        commit(std::move(result), name + ".wav", false, "New from Text", std::move(source));
        FSeqSetName(state_.doc, name);
        if (window_.SetControls)
            window_.SetControls();
        if (window_.edNameExit)
            window_.edNameExit();
    } catch (const Error& e) {
        AppMessages().error(kImportTitle, e.what());
    }
}

SpokenClip ImportController::singPreview(const SpeechSettings& speech, const Melody& melody)
{
    SpokenClip clip;
    TFSeq sung;
    if (!speakAndAnalyse(speech, melody, clip, sung))
        return {};
    FSeqFinishImport(sung, "preview.wav");
    const RenderOptions options = PreviewOptions();
    const std::vector<float> sound = RenderFSeqSound(sung, options);
    SpokenClip out;
    out.sampleRate = options.sampleRate;
    out.samples.reserve(sound.size());
    for (const float v : sound)
        out.samples.push_back(static_cast<short>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    return out;
}

// The progress window's own event loop keeps the main window painting while
// the analysis runs; it closes when the run reports its end.
bool ImportController::analyse(const std::string& file, const ImportSettings& settings, TFSeq& result)
{
    bool ended = false, ok = false;
    QString message;
    const QMetaObject::Connection links[] = {
        connect(run_.get(), &AnalysisRun::passStarted, progress_, &TfrmImportProgress::setPass),
        connect(run_.get(), &AnalysisRun::finished, this,
                [&](bool success, const QString& text) {
                    ended = true;
                    ok = success;
                    message = text;
                    progress_->finish();
                }),
        connect(progress_, &TfrmImportProgress::cancelRequested, run_.get(), &AnalysisRun::cancel),
    };
    auto unlink = [&] {
        for (const auto& link : links)
            disconnect(link);
    };
    progress_->begin(QString::fromStdString(file));
    try {
        run_->start(file, settings, state_.doc);
        if (!ended)
            progress_->exec();
    } catch (...) {
        unlink();
        progress_->finish();
        throw;
    }
    unlink();
    if (!ok) {
        // The user's own cancel is no error: the document stays as it was.
        if (message != kCancelledText)
            AppMessages().error(kImportTitle, message.toStdString());
        return false;
    }
    result = run_->result();
    if (!run_->note().empty())
        AppMessages().information(kImportTitle, run_->note());
    return true;
}

// The final step: recently-used list, file name and FSeq name, delay 0, end
// point and loop end on the last frame, the name through the name box, all
// curves chosen, a redraw. An import leaves no file name, so Save asks for
// one and never writes a dump over the imported file; a loaded dump keeps
// its file and its header.
void ImportController::commit(TFSeq scratch, const std::string& file, bool bulkDump, const std::string& undoName,
                              SourceLink source, std::optional<VoiceShape> voice)
{
    if (window_.storeOpenUndo)
        window_.storeOpenUndo(undoName.empty() ? "Open " + std::filesystem::path(file).filename().string() : undoName);
    else if (!bulkDump)
        document_.StoreUndo(undoName.empty() ? kImportTitle : undoName);
    state_.doc = std::move(scratch);
    state_.doc.FileName = bulkDump ? file : std::string();
    state_.source = std::move(source);
    state_.voice = voice;
    // A spoken clip's file is gone after the import: no recent entry.
    if (window_.addRecent && undoName.empty())
        window_.addRecent(file);
    // A loaded dump is shown as the file holds it: its loop, end point and
    // delay are the user's and opening it must not change them.
    if (!bulkDump)
        FSeqFinishImport(state_.doc, file);
    if (window_.SetControls)
        window_.SetControls();
    if (window_.edNameExit)
        window_.edNameExit();
    document_.DrawFSeq();
}

}  // namespace vocalith
