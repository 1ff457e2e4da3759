#pragma once

// The document's lifecycle: New from the template, Open by extension (through
// the import controller), Save and Save As by the target's extension, the
// unsaved-changes check that asks before anything is lost, the recently-used
// list with its File menu entries, and the window caption that shows all of
// it. The document itself lives in the editor state; this controller only
// decides when it is replaced or written. A load reads into a scratch record
// and replaces the document only when the file is taken; a save writes a
// temporary file beside the target and renames it over, so a failed save
// leaves the old file whole.

#include "app/recent_files.h"
#include "editor/editor_state.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;

namespace vocalith {

class CurveView;
class DocumentView;
class EditingController;
class ImportController;

// What a file dialog is asked; tests answer it without a modal dialog.
struct FileDialogRequest {
    enum class Kind { Open, Save } kind;
    QString title;
    QString filter;
    QString folder;
    // Where the chooser puts the filter the user picked, when asked to.
    QString* selectedFilter = nullptr;
};
using FileChooser = std::function<QString(const FileDialogRequest&)>;

class DocumentController : public QObject {
    Q_OBJECT
public:
    // The caption and the unsaved mark go to window; the recent files are
    // listed at the end of fileMenu.
    DocumentController(EditorState& state, DocumentView& document, EditingController& editing,
                       ImportController& importer, QMainWindow& window, QMenu& fileMenu);
    ~DocumentController() override;

    // The template every new document starts from.
    static std::filesystem::path TemplatePath();

    // Reads a bulk dump into the document; the panel and the curves show the
    // record afterwards on every road (taken, refused, broken). The file name
    // is left as it is.
    void LoadFSeq(const std::string& file);
    void FileNew();
    void FileOpen();
    // Speaks a text and imports the clip (the import's own dialog and steps).
    void FileNewFromText();
    // Without a file name Save asks for one, as Save As does.
    void FileSave();
    void FileSaveAs();
    // Writes by the target's extension: a bulk dump (also under .fsq) becomes
    // the document's file; a MIDI file or a sound is an export.
    void saveAs(const std::string& file);
    // Opens a file by its extension through the import controller.
    void doImport(const std::string& file);
    // The document plays with the preview's bandwidth and skirt again; a saved
    // document's sidecar forgets its voice at once, as attaching a sound is
    // kept at once.
    void clearVoice();

    // Unsaved changes: the document differs from what was last loaded or saved.
    bool isDocumentModified() const;
    // Asks "Save changes to ...?" when there are unsaved changes; false to
    // stop. Windows with changes of their own not yet in the document (the
    // tracker) are asked first, through setPendingEdits.
    bool maybeSave();
    void setPendingEdits(std::function<bool()> settle) { pendingEdits_ = std::move(settle); }
    // The curve area that tells an untouched new document where to start.
    void setHintView(CurveView* view) { hintView_ = view; }
    // Takes the undo step of a New or an Open just before the document is
    // replaced: it brings back the document with its file and unsaved mark.
    void storeReplaceUndo(const std::string& name);
    // The document as last loaded or saved, which Undo and Redo of a New or
    // an Open swap with their step's.
    std::vector<std::uint8_t>& savedImage() { return savedImage_; }
    // The caption from the file name and the FSeq's name, and the unsaved mark.
    void refreshCaption();
    // The link to the source sound (and the voice) was written beside the
    // saved dump on its own: it counts as saved, whatever else is not.
    void markSourceSaved();

    const RecentFiles& recentFiles() const { return recent_; }
    void addRecent(const std::string& file);
    // Writes the recently-used list to the settings.
    void storeRecentFiles() const;
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    // The folder the file dialogs open in: the most recent file's, else the program's.
    QString dialogFolder() const;

private:
    std::vector<std::uint8_t> documentImage() const;
    void markSaved();
    // Writes (or removes) the source link beside a saved dump.
    void saveSourceLink(const std::string& dump);
    void showStartHint();
    void rebuildRecentMenu();
    void openRecent(std::size_t index);

    EditorState& state_;
    DocumentView& document_;
    EditingController& editing_;
    ImportController& importer_;
    QMainWindow& window_;
    QMenu& fileMenu_;
    FileChooser chooser_;
    RecentFiles recent_;
    QList<QAction*> recentActions_;
    QAction* recentSeparator_ = nullptr;
    std::vector<std::uint8_t> savedImage_;   // the document as last loaded or saved
    std::function<bool()> pendingEdits_;
    CurveView* hintView_ = nullptr;
};

}  // namespace vocalith
