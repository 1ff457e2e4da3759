#pragma once

#include "app/recent_files.h"
#include "editor/editor_state.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

namespace vocalith {

class CurveView;
class RulerView;
class CurveSelectPanel;
class EditCommands;
class ParameterPanel;
class PointerTools;
class MidiIn;
class MidiOut;
class MidiLink;

// What a file dialog is asked; tests answer it without a modal dialog.
struct FileDialogRequest {
    enum class Kind { Open, Save } kind;
    QString title;
    QString filter;
    QString folder;
};
using FileChooser = std::function<QString(const FileDialogRequest&)>;

// The main window: composes the curve area, the panels, menus and toolbars
// and wires them to the commands. It owns the open document through the
// editor state.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // The window owns its MIDI ports; either may be null when there is no MIDI system.
    TfrmMain(std::unique_ptr<MidiIn> midiIn, std::unique_ptr<MidiOut> midiOut, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // False when the template is missing; the program then ends.
    bool templatePresent() const { return templatePresent_; }

    EditorState& state() { return state_; }
    const RecentFiles& recentFiles() const { return recent_; }
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    MidiIn* midiInput() const { return MidiInput1.get(); }
    MidiOut* midiOutput() const { return MidiOutput1.get(); }
    MidiLink& midiLink() { return *link_; }
    void SendParameterChange(std::uint8_t high, std::uint8_t mid, std::uint8_t low, std::uint16_t value);
    CurveView* curveView() const { return curveView_; }
    RulerView* ruler() const { return ruler_; }
    CurveSelectPanel* curvePanel() const { return curvePanel_; }
    // The transfer timer's pace, in milliseconds between blocks.
    void setDumpInterval(int ms);
    QTimer* sysexTimer() const { return SysexTimer; }

    // Document lifecycle.
    void LoadFSeq(const std::string& file);
    void FileNew();
    void FileOpen();
    void FileSave();
    void FileSaveAs();
    void saveAs(const std::string& file);
    // Opens a file by its extension; the import roads come with the importer.
    void doImport(const std::string& file);

    // Header and panel (the parameter panel fills these in).
    void SetControls();
    void updateFSeq();
    void updateEdits();
    void updateControls(QObject* sender);
    // Stores the name field into the header and sends it.
    void edNameExit();
    // The editing features (main_editing.cpp).
    ParameterPanel* parameterPanel() const;
    EditCommands* editCommands() const;
    PointerTools* pointerTools() const;

    void DrawFSeq();

    void StoreUndo(const std::string& name);
    void RestoreUndo();
    void EditUndoExecute();

    static std::filesystem::path TemplatePath();
    static std::filesystem::path ManualPath();

    // The seven status-bar panels.
    QLabel* statusPanel(int index) const { return statusPanels_[index]; }

    // The body of a dock panel ("FSeq", "Part", "Selection", "Midi", "Help"),
    // where the panel's controls go; it has a box layout.
    QWidget* dockBody(const std::string& key) const;

    // Shows a control's hint in the hint field.
    void showHint(const QString& hint);

signals:
    void configurationRequested();
    void aboutRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QAction* addAction(const char* name, const QString& caption, const QString& hint,
                       const QKeySequence& shortcut, std::function<void()> handler);
    void buildActions();
    void buildMenus();
    void buildToolbars();
    void buildDocks();
    void buildStatusBar();
    void rebuildRecentMenu();
    void openRecent(int index);
    void addRecent(const std::string& file);
    QString dialogFolder() const;
    void manual();
    void watchHints(QWidget* root);
    void buildDisplay();
    void openConfiguredPorts();
    // The synthesizer link's panels, windows and actions (main_midi.cpp).
    void buildMidiFeatures();
    // The parameter panel, pointer tools and edit commands (main_editing.cpp).
    void buildEditingFeatures();

    std::unique_ptr<MidiIn> MidiInput1;
    std::unique_ptr<MidiOut> MidiOutput1;
    std::unique_ptr<MidiLink> link_;
    EditorState state_;
    RecentFiles recent_;
    FileChooser chooser_;
    bool templatePresent_ = true;

    std::map<std::string, QAction*> actions_;
    QObject* midiFeatures_ = nullptr;      // owned by the window, see main_midi.cpp
    QObject* editingFeatures_ = nullptr;   // owned by the window, see main_editing.cpp
    QAction* undoMenuItem_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* curveMenu_ = nullptr;
    QList<QAction*> recentActions_;
    QAction* recentSeparator_ = nullptr;

    QTimer* SysexTimer = nullptr;
    CurveView* curveView_ = nullptr;
    RulerView* ruler_ = nullptr;
    CurveSelectPanel* curvePanel_ = nullptr;
    QLabel* hintField_ = nullptr;
    QLabel* statusPanels_[7] = {};
    std::map<std::string, QDockWidget*> docks_;
};

}  // namespace vocalith
