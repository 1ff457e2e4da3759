#include "app/document_controller.h"

#include "app/document_view.h"
#include "app/editing_controller.h"
#include "app/import_controller.h"
#include "app/playback_controller.h"
#include "app/sysex_choice.h"
#include "model/file_io.h"
#include "editor/curve_view.h"
#include "model/error.h"
#include "model/midi_export.h"
#include "model/open_file.h"
#include "model/smf_writer.h"
#include "model/source_link.h"
#include "model/sysex.h"
#include "settings/settings_store.h"
#include "synth/wav_file.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>

namespace vocalith {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Trimmed(std::string s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

std::string AppName() { return QApplication::applicationName().toStdString(); }

// The bytes of the dump a save writes: the header and the frames. The
// message header (device, destination) is left out, so a Send does not count
// as a change.
constexpr std::size_t kDumpImageBytes = kChecksumSlotPos - kHeaderPos;

// The link and the voice kept beside the dump, as bytes to compare: the
// file, then the numbers as they are held.
void AppendLink(std::vector<std::uint8_t>& image, const SourceLink& link, const std::optional<VoiceShape>& voice)
{
    image.insert(image.end(), link.file.begin(), link.file.end());
    image.push_back(0);
    const auto append = [&image](const auto& value) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        image.insert(image.end(), bytes, bytes + sizeof value);
    };
    append(link.start);
    append(link.length);
    append(link.frames);
    image.push_back(link.fitted ? 1 : 0);
    image.push_back(voice ? 1 : 0);
    if (voice) {
        const std::string text = VoiceShapeText(*voice);
        image.insert(image.end(), text.begin(), text.end());
    }
}

}  // namespace

DocumentController::DocumentController(EditorState& state, DocumentView& document, EditingController& editing,
                                       ImportController& importer, QMainWindow& window, QMenu& fileMenu)
    : state_(state), document_(document), editing_(editing), importer_(importer), window_(window), fileMenu_(fileMenu)
{
    setObjectName("DocumentController");
    chooser_ = [this](const FileDialogRequest& r) {
        if (r.kind == FileDialogRequest::Kind::Open)
            return QFileDialog::getOpenFileName(&window_, r.title, r.folder, r.filter, r.selectedFilter);
        return QFileDialog::getSaveFileName(&window_, r.title, r.folder, r.filter, r.selectedFilter);
    };
    // The recent files follow the last item the menu has now (Exit).
    recentSeparator_ = fileMenu_.addSeparator();
    recent_.assign(LoadRecentFiles());
    rebuildRecentMenu();
}

DocumentController::~DocumentController() = default;

std::filesystem::path DocumentController::TemplatePath() { return DataDir() / "EMPTY.SYX"; }

// ---- recent files ----------------------------------------------------------

void DocumentController::rebuildRecentMenu()
{
    for (QAction* a : recentActions_) {
        fileMenu_.removeAction(a);
        a->deleteLater();
    }
    recentActions_.clear();
    const auto& files = recent_.files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto* a = new QAction(QString("&%1 %2").arg(i + 1).arg(Q(files[i])), &fileMenu_);
        a->setObjectName(QString("MRU%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { Guarded([this, i] { openRecent(i); }); });
        fileMenu_.addAction(a);
        recentActions_.push_back(a);
    }
    recentSeparator_->setVisible(!files.empty());
}

void DocumentController::addRecent(const std::string& file)
{
    recent_.add(file);
    rebuildRecentMenu();
}

void DocumentController::storeRecentFiles() const
{
    UpdateRecentFiles([this](std::vector<std::string> stored) { return recent_.mergedInto(stored); });
}

void DocumentController::openRecent(std::size_t index)
{
    const std::string listed = recent_.files().at(index);
    const std::string file = Trimmed(listed);
    // A file that is gone leaves the list, with the message that says so.
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::status(file, ec))) {
        recent_.remove(listed);
        rebuildRecentMenu();
        storeRecentFiles();
        throw Error("Cannot open " + file + "\r\nThe file is no longer there; it has been taken off the list of recent files.");
    }
    if (!maybeSave())
        return;
    addRecent(file);
    doImport(file);
}

QString DocumentController::dialogFolder() const
{
    if (!recent_.empty())
        return Q(std::filesystem::path(recent_.files().front()).parent_path().string());
    return Q(ProgramDir().string());
}

// ---- load and save -----------------------------------------------------------

// The window shows the record afterwards on every road: loaded, refused
// (after the message) or broken (before the error goes on to the guard).
void DocumentController::LoadFSeq(const std::string& file)
{
    SysexLoadResult result;
    try {
        // A file of several FSeqs asks which one; a damaged one opens only
        // after its warning.
        result = FSeqLoadSysex(state_.doc, file, AskingSysexChoice(&window_, AppName()));
    } catch (...) {
        editing_.SetControls();
        document_.DrawFSeq();
        throw;
    }
    if (!result && !result.declined)
        AppMessages().information(AppName(), result.refusal);
    else if (!result.tidied.empty())
        AppMessages().information(AppName(), "Some header values of " + Quoted(file) +
                                                 " were beyond their range and have been brought into it: " +
                                                 result.tidied + ".");
    editing_.SetControls();
    document_.DrawFSeq();
    if (result)
        markSaved();
}

void DocumentController::FileNew()
{
    if (!maybeSave())
        return;
    storeReplaceUndo("New");
    state_.source = {};
    state_.voice.reset();
    LoadFSeq(TemplatePath().string());
    FSeqSetHeader(state_.doc, HeaderField::FrameFormat, 3);
    state_.doc.FileName.clear();
    editing_.updateControls(nullptr);
    markSaved();
}

void DocumentController::FileOpen()
{
    if (!maybeSave())
        return;
    QString sounds;
    for (const char* ext : SoundExtensions())
        sounds += QString(sounds.isEmpty() ? "*%1" : " *%1").arg(ext);
    const QString filter = QString("All Types (*.syx %1 *.txt *.sy *.pra *.mod mod.*);;FSeq Sysex Files (*.syx);;"
                                   "Windows Wave (*.wav);;Sound Files (%1);;Text Dumps (*.txt *.sy);;"
                                   "Praat Formant Files (*.pra);;Amiga Tracker Module (*.mod mod.*);;All Files (*)")
                               .arg(sounds);
    const QString file = chooser_({FileDialogRequest::Kind::Open, "Open", filter, dialogFolder()});
    if (!file.isEmpty())
        doImport(file.toStdString());
}

void DocumentController::FileNewFromText()
{
    if (!maybeSave())
        return;
    importer_.importText();
}

void DocumentController::doImport(const std::string& file)
{
    importer_.doImport(file);
    // A bulk dump opened as it is matches its file; anything imported is new.
    if (state_.doc.FileName == file)
        markSaved();
}

void DocumentController::FileSave()
{
    if (state_.doc.FileName.empty()) {
        FileSaveAs();
        return;
    }
    FSeqSaveSysex(state_.doc, state_.doc.FileName);
    markSaved();
    saveSourceLink(state_.doc.FileName);
}

void DocumentController::FileSaveAs()
{
    QString chosen;
    QString file = chooser_({FileDialogRequest::Kind::Save, "Save As Raw Sysex File",
                             "FS1-R Native Sysex (*.syx *.fsq);;Midi Tracks (*.mid);;Wave Sound (*.wav);;All Files (*)",
                             dialogFolder(), &chosen});
    if (file.isEmpty())
        return;
    // A bare name takes the extension of the type chosen ("Wave Sound (*.wav)"
    // writes name.wav); "All Files" leaves it to saveAs.
    if (LowerExtension(file.toStdString()).empty()) {
        const int star = chosen.indexOf("*.");
        if (star >= 0) {
            const QString ext = chosen.mid(star + 1).section(QRegularExpression("[ )]"), 0, 0);
            if (ext.size() > 1)
                file += ext;
        }
    }
    saveAs(file.toStdString());
}

// A bare name gets ".syx". Anything else unknown is refused with a message,
// so nothing is dropped unseen.
void DocumentController::saveAs(const std::string& file)
{
    std::string target = file;
    if (LowerExtension(target).empty())
        target += ".syx";
    switch (SaveKindFor(target)) {
    case SaveKind::Sysex:
        FSeqSaveSysex(state_.doc, target);
        addRecent(target);
        state_.doc.FileName = target;
        markSaved();
        refreshCaption();
        saveSourceLink(target);
        break;
    case SaveKind::MidiFile: {
        MidiData midi;
        ExportMidiFile(state_.doc, target, midi);
        break;
    }
    case SaveKind::Wave: {
        const TGlobals& g = Globals();
        FSeqSaveWav(state_.doc, target, PreviewOptions(state_.voice),
                    g.NormaliseWav ? std::optional<double>(ClampSetting(kWavPeakDb, g.WavPeakDb)) : std::nullopt);
        break;
    }
    case SaveKind::Unknown:
        AppMessages().information(AppName(), "Could not save " + target + "\r\nChoose a name ending in .syx, .fsq, .mid or .wav");
        return;
    }
    refreshCaption();
}

void DocumentController::clearVoice()
{
    state_.voice.reset();
    if (!state_.doc.FileName.empty()) {
        WriteSourceSidecar(state_.doc.FileName, state_.source, state_.voice);
        markSourceSaved();
    }
}

// The dump is saved by now; a link that cannot be kept beside it is told
// as such and loses nothing else.
void DocumentController::saveSourceLink(const std::string& dump)
{
    try {
        WriteSourceSidecar(dump, state_.source, state_.voice);
    } catch (const Error& e) {
        // The link that is not kept stays an unsaved change, so Save tries again.
        if (savedImage_.size() >= kDumpImageBytes) {
            savedImage_.resize(kDumpImageBytes);
            savedImage_.push_back(0xFF);
            refreshCaption();
        }
        throw Error("The FSeq is saved, but the link to its source sound is not. " + std::string(e.what()));
    }
}

// ---- unsaved changes -----------------------------------------------------------


// The document as a save keeps it: the dump's header and frames, and the
// link to its source sound that the sidecar beside the dump holds.
std::vector<std::uint8_t> DocumentController::documentImage() const
{
    std::vector<std::uint8_t> image(state_.doc.Dump.begin() + kHeaderPos, state_.doc.Dump.begin() + kChecksumSlotPos);
    AppendLink(image, state_.source, state_.voice);
    return image;
}

void DocumentController::markSourceSaved()
{
    if (savedImage_.size() < kDumpImageBytes)
        return;
    savedImage_.resize(kDumpImageBytes);
    AppendLink(savedImage_, state_.source, state_.voice);
    refreshCaption();
}

bool DocumentController::isDocumentModified() const { return documentImage() != savedImage_; }

void DocumentController::markSaved()
{
    savedImage_ = documentImage();
    window_.setWindowModified(false);
    showStartHint();
}

void DocumentController::refreshCaption()
{
    // "[*]" is where the desktop puts its modified mark; unmodified, it shows nothing.
    // Put together by appending: GCC 12 misreads "(" + a temporary string
    // as an overlapping copy (a false -Wrestrict, GCC bug 105651).
    std::string title = "Vocalith - ";
    if (!state_.doc.FileName.empty())
        title.append(state_.doc.FileName).append(" ");
    title.append("(").append(Trimmed(FSeqDisplayName(state_.doc))).append(")[*]");
    window_.setWindowTitle(Q(title));
    if (!savedImage_.empty())
        window_.setWindowModified(isDocumentModified());
    showStartHint();
}

// A new document that nothing has been done to says where to start.
void DocumentController::showStartHint()
{
    if (!hintView_)
        return;
    const bool untouched = state_.doc.FileName.empty() && !savedImage_.empty() && !isDocumentModified();
    hintView_->setEmptyHint(untouched ? QString("Open a recording (Ctrl+O) or drop one here to make an FSeq,\n"
                                                "or draw curves with the pointer tools (Ctrl+1 to Ctrl+4)")
                                      : QString());
}

void DocumentController::storeReplaceUndo(const std::string& name)
{
    document_.StoreUndo(name);
    state_.undo.Replaced = true;
    state_.undo.SavedImage = savedImage_;
}

// Asks before unsaved changes would be lost. False when the user cancels or a
// save did not happen (Save As dismissed); a failed save throws.
bool DocumentController::maybeSave()
{
    if (pendingEdits_ && !pendingEdits_())
        return false;
    if (savedImage_.empty() || !isDocumentModified())
        return true;
    std::string shown = state_.doc.FileName;
    if (shown.empty())
        shown = Trimmed(FSeqDisplayName(state_.doc));
    switch (AppMessages().askSave(AppName(), "Save changes to " + shown + "?")) {
    case SaveAnswer::Save:
        FileSave();
        return !isDocumentModified();
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

}  // namespace vocalith
