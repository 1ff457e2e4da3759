#pragma once

#include "app/document_controller.h"
#include "app/document_view.h"
#include "editor/editor_state.h"
#include "ui/status_line.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QDockWidget;
class QLabel;
class QScrollBar;
class QMenu;
class QTimer;
class QToolBar;
class QString;

namespace vocalith {

class VoiceStatus;

class CurveView;
class TfrmHelp;
class RulerView;
class TimeRulerView;
class CurveSelectPanel;
class EditCommands;
class EditingController;
class HintField;
class ImportController;
class MidiController;
class ParameterPanel;
class PlaybackController;
class PointerTools;
class SourceController;
class MidiIn;
class MidiOut;
class MidiLink;
class TransferController;
class TrackerController;

// The window's actions, by what they do; menus, toolbars and the features'
// wiring reach them here. Each carries its name as objectName.
struct MainActions {
    QAction* FileNew = nullptr;
    QAction* FileOpen = nullptr;
    QAction* FileNewFromText = nullptr;
    QAction* FileAttachSource = nullptr;
    QAction* FileSave = nullptr;
    QAction* FileSaveAs = nullptr;
    QAction* FileExit = nullptr;
    QAction* EditUndo = nullptr;
    QAction* EditRedo = nullptr;
    QAction* EditCut = nullptr;
    QAction* EditCopy = nullptr;
    QAction* EditPaste = nullptr;
    QAction* EditDelete = nullptr;
    QAction* EditSmooth = nullptr;
    QAction* EditReverse = nullptr;
    QAction* EditNormalise = nullptr;
    QAction* EditSelectAll = nullptr;
    QAction* MidiConfiguration = nullptr;
    QAction* MidiSend = nullptr;
    QAction* MidiPlay = nullptr;
    QAction* PlaySource = nullptr;
    QAction* PlaySourceOnPlay = nullptr;
    QAction* ToolsTracker = nullptr;
    QAction* ToolsMidiKeyboard = nullptr;
    QAction* ToolsMidiMonitor = nullptr;
    QAction* ViewAlwaysOnTop = nullptr;
    QAction* ViewHighQualityDisplay = nullptr;
    QAction* ViewSourceSpectrogram = nullptr;
    QAction* actRedraw = nullptr;
    QAction* ViewZoomAll = nullptr;
    QAction* ViewZoomIn = nullptr;
    QAction* ViewZoomOut = nullptr;
    QAction* ViewFreqZoomIn = nullptr;
    QAction* ViewFreqZoomOut = nullptr;
    QAction* HelpManual = nullptr;
    QAction* HelpAbout = nullptr;
};

// The main window: composes the curve area, the docks, menus and toolbars
// and the feature controllers (document, editing, import, MIDI, transfer,
// tracker, playback), and wires the actions to them. It holds the editor
// state and the MIDI ports; every feature lives in a controller.
//
// The refreshes, one name each:
//   SetControls     header to panel, then the caption (after a load, an import, an undo)
//   updateControls  a panel control changed: its field into the header, its message out
//                   (EditingController, ParameterPanel)
//   updateEdits     the panel's gauge ranges and read-outs (ParameterPanel)
//   updateFSeq      panel to header; the panel writes each field as it changes, so
//                   nothing is left to copy before Save, Send or Play (ParameterPanel)
//   refreshCaption  file name, FSeq name and unsaved mark in the caption (DocumentController)
//   DrawFSeq        the single redraw: curves, selection read-outs, caption
class TfrmMain : public QMainWindow, public StatusLine, public DocumentView {
    Q_OBJECT
public:
    // The window owns its MIDI ports; either may be null when there is no MIDI system.
    TfrmMain(std::unique_ptr<MidiIn> midiIn, std::unique_ptr<MidiOut> midiOut, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // False when the template is missing; the program then ends.
    bool templatePresent() const { return templatePresent_; }

    EditorState& state() { return state_; }
    MidiIn* midiInput() const { return MidiInput1.get(); }
    MidiOut* midiOutput() const { return MidiOutput1.get(); }
    MidiLink& midiLink() { return *link_; }
    void SendParameterChange(std::uint8_t high, std::uint8_t mid, std::uint8_t low, std::uint16_t value);
    CurveView* curveView() const { return curveView_; }
    RulerView* ruler() const { return ruler_; }
    TimeRulerView* timeRuler() const { return timeRuler_; }
    CurveSelectPanel* curvePanel() const { return curvePanel_; }
    const MainActions& actions() const { return actions_; }

    // The feature controllers the window composes.
    DocumentController& documents() const { return *documents_; }
    EditingController& editing() const { return *editing_; }
    MidiController& midi() const { return *midi_; }
    TransferController& transfer() const { return *transfer_; }
    TrackerController& tracker() const { return *tracker_; }
    ImportController& importer() const { return *import_; }
    PlaybackController& playback() const { return *playback_; }
    SourceController& source() const { return *source_; }
    // The transfer timer's pace, in milliseconds between blocks.
    void setDumpInterval(int ms);
    QTimer* sysexTimer() const;

    // Header to panel, after the document was replaced behind the panel's back.
    void SetControls();
    // The caption: file name, FSeq name, unsaved mark.
    void refreshCaption() override;
    ParameterPanel* parameterPanel() const;
    EditCommands* editCommands() const;
    PointerTools* pointerTools() const;

    void DrawFSeq() override;

    void ScratchSound(int frame, bool press) override;
    std::optional<int> SnapToPeak(int frame, double value) override;

    void StoreUndo(const std::string& name) override;

    static std::filesystem::path TemplatePath() { return DocumentController::TemplatePath(); }
    static std::filesystem::path ManualPath();

    // The seven status-bar panels.
    QLabel* statusPanel(int index) const { return statusPanels_[index]; }
    // Where the status bar shows the hint under the pointer while the Help panel is hidden.
    QLabel* statusHint() const { return statusHint_; }
    void showStatus(int panel, const QString& text) override;

    // The body of a dock panel ("FSeq", "Part", "Selection", "Midi", "Help"),
    // where the panel's controls go; it has a box layout.
    QWidget* dockBody(const std::string& key) const;

signals:
    void configurationRequested();
    void aboutRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QAction* addAction(const char* name, const QString& caption, const QString& hint,
                       const QKeySequence& shortcut, std::function<void()> handler = {});
    void buildActions();
    void syncTimeBar();
    void buildMenus();
    void buildToolbars();
    void buildDocks();
    void buildStatusBar();
    void manual();
    void buildDisplay();
    // The feature controllers, their panels in the docks, their actions wired.
    void buildEditing();
    void buildMidi();
    void buildTracker();
    void buildImport();
    void buildPlayback();
    void buildDocuments();
    void buildSource();

    std::unique_ptr<MidiIn> MidiInput1;
    std::unique_ptr<MidiOut> MidiOutput1;
    std::unique_ptr<MidiLink> link_;
    EditorState state_;
    bool templatePresent_ = true;
    bool fitFrameOnShow_ = false;   // the first start, before the window's first show

    MainActions actions_;
    std::unique_ptr<EditingController> editing_;
    std::unique_ptr<MidiController> midi_;
    std::unique_ptr<TransferController> transfer_;
    std::unique_ptr<TrackerController> tracker_;
    std::unique_ptr<ImportController> import_;
    std::unique_ptr<PlaybackController> playback_;
    std::unique_ptr<DocumentController> documents_;
    std::unique_ptr<SourceController> source_;
    QMenu* fileMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* curveMenu_ = nullptr;
    QToolBar* toolsBar_ = nullptr;

    CurveView* curveView_ = nullptr;
    RulerView* ruler_ = nullptr;
    TimeRulerView* timeRuler_ = nullptr;
    CurveSelectPanel* curvePanel_ = nullptr;
    HintField* hintField_ = nullptr;
    TfrmHelp* help_ = nullptr;
    QScrollBar* timeBar_ = nullptr;
    QLabel* statusPanels_[7] = {};
    VoiceStatus* voiceStatus_ = nullptr;
    QLabel* statusHint_ = nullptr;   // hints, beside the panels, never over them
    std::map<std::string, QDockWidget*> docks_;
};

}  // namespace vocalith
