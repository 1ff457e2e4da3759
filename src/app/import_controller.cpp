#include "app/import_controller.h"

#include "app/document_view.h"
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
#include "ui/messages.h"

#include <QApplication>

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

// The spoken clip lives in a private folder of its own for the analysis, and
// is gone afterwards; the FSeq is named after the text's first word.
void ImportController::importText()
{
    TfrmSpeech* dlg = speechDialog();
    if (!dlg->run())
        return;
    const SpeechSettings speech = dlg->settings();
    ImportSettings settings = dialog_->settings();
    settings.Start = 0;
    settings.Length = 0;
    try {
        const std::optional<Melody> melody = dlg->melody();
        if (melody) {
            CheckMelodyLength(MelodySeconds(*melody), settings.FrameCount);
            settings.KeepLength = false;   // the melody sets the timing
        }
        const SpokenClip clip = Speak(speech);
        if (settings.KeepLength && clip.seconds() > MaxClipSeconds(settings.FrameCount) + 1e-9) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%.2f", MaxClipSecondsShown(settings.FrameCount));
            AppMessages().error(kImportTitle, "The spoken text: " + ClipTooLongText(clip.seconds(), settings.FrameCount) +
                                                  ". Shorten the text or speak it faster (at most " + limit + " s).");
            return;
        }
        const SpokenClipFile spoken(clip);
        TFSeq result;
        if (!analyse(spoken.file().string(), settings, result))
            return;
        if (melody)
            FSeqFitMelody(result, *melody);
        commit(std::move(result), spoken.file().string(), false, "New from Text");
        FSeqSetName(state_.doc, SpeechName(speech.text));
        if (window_.SetControls)
            window_.SetControls();
        if (window_.edNameExit)
            window_.edNameExit();
    } catch (const Error& e) {
        AppMessages().error(kImportTitle, e.what());
    }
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
