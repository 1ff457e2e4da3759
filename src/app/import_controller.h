#pragma once

// Opening a file of any kind: the road is picked by the extension. A bulk
// dump is loaded as it is; a sound goes through the import dialog and the
// analysis, whose progress window keeps the program live and can cancel it;
// text dumps, Formant files and tracker modules are read straight into frames.
// Every road works on a scratch copy of the document: only a complete success
// replaces it (after an undo snapshot "Import" for the imports), and a refusal,
// a failure or a cancel leaves it byte for byte as it was, with one message.

#include "editor/editor_state.h"
#include "import/speech_dialog.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace vocalith {

class AnalysisRun;
class DocumentView;
class TfrmImportProgress;
class TfrmSFS;
struct ImportSettings;

// What the import asks of the window around the document.
struct ImportWindow {
    std::function<void(const std::string&)> addRecent;   // the recently-used list
    std::function<void()> SetControls;                   // header to panel
    std::function<void()> edNameExit;                    // name box to header, sent, caption
    // The undo step of an open, taken just before the document is replaced
    // ("Open a.syx"); without it an import takes a plain "Import" step.
    std::function<void(const std::string& name)> storeOpenUndo;
    // Panel 0 of the status bar: a damaged source link beside a dump.
    std::function<void(const std::string&)> showStatus;
    // The New from Text dialog's Preview: the audio output it plays on.
    SpeechPreview speechPreview;
};

class ImportController : public QObject {
    Q_OBJECT
public:
    ImportController(EditorState& state, DocumentView& document, ImportWindow window, QWidget* owner);
    ~ImportController() override;

    // The window's single entry for opening a file; unknown kinds do nothing.
    void doImport(const std::string& file);

    // File > New from Text: asks for a text and its voice, speaks it and
    // imports the spoken clip with the import's last settings, behind the
    // progress window; with notes, the FSeq lasts as long as the melody and
    // its pitch follows the notes. The spoken clip is kept in the user's
    // data folder ("Spoken") as the FSeq's source sound. A refusal or a
    // cancel changes nothing.
    void importText();
    // The New from Text dialog's Preview with notes: the text sung as the
    // import would make it, analysed behind the progress window and
    // rendered; an empty clip when the analysis was cancelled or failed
    // (after its message).
    SpokenClip singPreview(const SpeechSettings& speech, const Melody& melody);
    // Where the spoken clips are kept.
    static std::filesystem::path SpokenFolder();

    TfrmSFS* dialog() const { return dialog_; }
    TfrmSpeech* speechDialog();
    TfrmImportProgress* progress() const { return progress_; }
    AnalysisRun& run() const { return *run_; }

private:
    void importSysex(const std::string& file);
    void importSound(const std::string& file);
    void importDirect(const std::string& file);
    // Runs the analysis behind the progress window; false after a message.
    bool analyse(const std::string& file, const ImportSettings& settings, TFSeq& result);
    // Speaks the text and analyses the clip as New from Text does; false
    // after a message or a cancel. clip gets what was spoken.
    bool speakAndAnalyse(const SpeechSettings& speech, const std::optional<Melody>& melody, SpokenClip& clip,
                         TFSeq& result);
    // The document becomes the scratch record, then the final step.
    // undoName: the open's undo step, "Open " and the file name unless given.
    // source: the sound the new document comes from, empty for none; voice:
    // the bandwidth and skirt to play it with, none for the preview's.
    void commit(TFSeq scratch, const std::string& file, bool bulkDump, const std::string& undoName = {},
                SourceLink source = {}, std::optional<VoiceShape> voice = {});

    EditorState& state_;
    DocumentView& document_;
    ImportWindow window_;
    TfrmSFS* dialog_;
    TfrmImportProgress* progress_;
    TfrmSpeech* speech_ = nullptr;   // made at its first use: listing the voices starts the speech library
    std::unique_ptr<AnalysisRun> run_;
};

}  // namespace vocalith
