// The main window's frame: its actions with their keys, the menus and tool
// bars that show them, the dock panels of the strip below the curves, the
// curve display with its rulers and scroll bar, and the status bar.

#include "app/main_window.h"
#include "app/voice_status.h"

#include "app/editing_controller.h"
#include "app/help_window.h"
#include "app/import_controller.h"
#include "app/midi_controller.h"
#include "app/parameter_panel.h"
#include "app/playback_controller.h"
#include "app/source_controller.h"
#include "app/sysex_choice.h"
#include "app/tracker_controller.h"
#include "app/transfer_controller.h"
#include "app/window_layout.h"

#include "editor/curve_select_panel.h"
#include "editor/curve_view.h"
#include "editor/edit_commands.h"
#include "editor/effects_panel.h"
#include "editor/pointer_tools.h"
#include "editor/time_ruler.h"
#include "midi/midi_keyboard_window.h"
#include "midi/midi_link.h"
#include "midi/midi_panel.h"
#include "midi/midi_port.h"
#include "midi/part_parameters_panel.h"
#include "model/error.h"
#include "model/sysex.h"
#include "settings/settings_store.h"
#include "ui/hint.h"
#include "ui/hint_field.h"
#include "ui/messages.h"
#include "ui/window_placement.h"

#include <QAction>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vocalith {

// ---- actions, menus, toolbars --------------------------------------------

QAction* TfrmMain::addAction(const char* name, const QString& caption, const QString& hint,
                             const QKeySequence& shortcut, std::function<void()> handler)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    SetHint(action, hint);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (handler)
        connect(action, &QAction::triggered, this, [handler] { Guarded(handler); });
    QWidget::addAction(action);
    return action;
}

void TfrmMain::buildActions()
{
    MainActions& a = actions_;
    a.FileNew = addAction("FileNew", "&New", "New|Starts a new FSeq from the template", QKeySequence("Ctrl+N"), [this] { documents_->FileNew(); });
    a.FileOpen = addAction("FileOpen", "&Open...", "Import|Imports and converts a .wav or .mod file to FS1R FSEQ Data",
                           QKeySequence("Ctrl+O"), [this] { documents_->FileOpen(); });
    a.FileNewFromText = addAction("FileNewFromText", "New from &Text...", "New from Text|Speaks a text and imports it as an FSeq",
                                  QKeySequence("Ctrl+T"), [this] { documents_->FileNewFromText(); });
    a.FileAttachSource = addAction("FileAttachSource", "Attach Sou&rce Sound...",
                                   "Attach Source Sound|Links a sound to the FSeq, to see and hear it under the curves", {},
                                   [this] {
                                       source_->attachSound();
                                       DrawFSeq();
                                   });
    a.FileSave = addAction("FileSave", "&Save", "Save|Saves the FSeq as a sysex file", QKeySequence("Ctrl+S"), [this] { documents_->FileSave(); });
    a.FileSaveAs = addAction("FileSaveAs", "Save &As...", "Save As|Saves the FSeq under a new name", QKeySequence("Ctrl+Shift+S"),
                             [this] { documents_->FileSaveAs(); });
    a.FileExit = addAction("FileExit", "E&xit", "Exit|Quits the application", QKeySequence("Ctrl+Q"), [this] { close(); });

    // The edit commands behind these are wired in buildEditing.
    a.EditUndo = addAction("EditUndo", "&Undo", "Undo|Reverts the last action", QKeySequence("Ctrl+Z"), [this] { editing_->EditUndoExecute(); });
    // One action serves menu, toolbar and context menu, so Ctrl+Z has one owner.
    // The menu caption names the step; the toolbar button keeps its short text.
    a.EditUndo->setIconText("Undo");
    a.EditUndo->setEnabled(false);
    a.EditRedo = addAction("EditRedo", "&Redo", "Redo|Brings back what Undo took away", QKeySequence("Ctrl+Shift+Z"),
                           [this] { editing_->EditRedoExecute(); });
    a.EditRedo->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
    a.EditRedo->setIconText("Redo");
    a.EditRedo->setEnabled(false);
    a.EditCut = addAction("EditCut", "Cu&t", "Cut|Cuts the selection and puts it on the Clipboard", QKeySequence("Ctrl+X"));
    a.EditCopy = addAction("EditCopy", "&Copy", "Copy|Copies the selection and puts it on the Clipboard", QKeySequence("Ctrl+C"));
    a.EditPaste = addAction("EditPaste", "&Paste", "Paste|Inserts Clipboard contents", QKeySequence("Ctrl+V"));
    a.EditDelete = addAction("EditDelete", "&Delete", "Delete|Erases the selection", QKeySequence(Qt::Key_Delete));
    a.EditSmooth = addAction("EditSmooth", "&Smooth", kSmoothHint, {});
    a.EditReverse = addAction("EditReverse", "Re&verse", kReverseHint, {});
    a.EditNormalise = addAction("EditNormalise", "&Normalise", kNormaliseHint, {});
    a.EditSelectAll = addAction("EditSelectAll", "Select &All", "Select All|Selects the entire document", QKeySequence("Ctrl+A"));

    a.MidiConfiguration = addAction("MidiConfiguration", "&Configuration...", "Configuration|Midi ports and transfer settings",
                                    QKeySequence(Qt::Key_F4), [this] { emit configurationRequested(); });
    // Send and the two MIDI windows are wired in buildMidi.
    // A transfer takes most of a minute: a chord, not a single key that a
    // desktop may use for its own (F10 opens the menu bar on many).
    a.MidiSend = addAction("MidiSend", "&Send", "Send|Sends the FSeq to the FS1R", QKeySequence("Ctrl+Shift+Return"));
    // Wired in buildPlayback.
    a.MidiPlay = addAction("MidiPlay", "&Play",
                           "Play|Plays the FSeq on the audio output, only the selected frames when frames are selected",
                           QKeySequence(Qt::Key_Space));
    a.PlaySource = addAction("PlaySource", "Play S&ource", "Play Source|Plays the source sound under the selected frames, or those shown",
                             QKeySequence("Shift+Space"));
    a.PlaySourceOnPlay = addAction("PlaySourceOnPlay", "Play Plays the Sourc&e",
                                   "Play Plays the Source|Play sounds the source instead of the FSeq; switched while playing, "
                                   "the other takes over at the cursor",
                                   {});
    a.PlaySourceOnPlay->setCheckable(true);
    a.ToolsTracker = addAction("ToolTracker", "&Tracker", "Show/Hide the Amazing FSeq Tracker ", QKeySequence(Qt::Key_F2));
    a.ToolsMidiKeyboard = addAction("ToolsMidiKeyboard", "Midi &Keyboard", "Show/Hide the onscreen midi keyboard", QKeySequence(Qt::Key_F3));
    a.ToolsMidiMonitor = addAction("ToolsMidiMonitor", "Midi &Monitor...", "Midi Monitor|Shows incoming MIDI", QKeySequence(Qt::Key_F7));

    a.ViewAlwaysOnTop = addAction("ViewAlwaysOnTop", "&Always on Top", "Always on Top|Keeps the window above others", {}, [this] {
        const bool on = actions_.ViewAlwaysOnTop->isChecked();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        show();
    });
    a.ViewAlwaysOnTop->setCheckable(true);
    a.ViewHighQualityDisplay = addAction("ViewHighQualityDisplay", "High &Quality Display", "High Quality Display|Draws ghost curves and the background ramp", {}, [this] {
        WriteIniBool("UI", "HighQualityDisplay", actions_.ViewHighQualityDisplay->isChecked());
        DrawFSeq();
    });
    a.ViewHighQualityDisplay->setCheckable(true);
    a.ViewSourceSpectrogram = addAction("ViewSourceSpectrogram", "Source Spectro&gram",
                                        "Source Spectrogram|Shows the source sound's spectrogram behind the curves", {});
    a.ViewSourceSpectrogram->setCheckable(true);
    a.actRedraw = addAction("actRedraw", "&Redraw", "Redraw Curvers", QKeySequence(Qt::Key_F5), [this] { DrawFSeq(); });
    a.ViewZoomAll = addAction("ViewZoomAll", "&Whole Sequence",
                              "Whole Sequence|Shows every frame and every frequency again after zooming (Ctrl+wheel zooms)",
                              QKeySequence("Ctrl+0"), [this] {
                                  curveView_->setZoom(1, 0);
                                  curveView_->setFreqZoom(1, curveView_->height() / 2);
                              });
    a.ViewFreqZoomIn = addAction("ViewFreqZoomIn", "Zoom In Fr&equencies",
                                 "Zoom In Frequencies|Spreads half the band of pitch and frequencies over the height "
                                 "(Ctrl+Shift+wheel zooms, Shift+wheel moves)",
                                 QKeySequence("Ctrl+Up"),
                                 [this] { curveView_->setFreqZoom(curveView_->freqZoom() * 2, curveView_->height() / 2); });
    a.ViewFreqZoomOut = addAction("ViewFreqZoomOut", "Zoom Out Freque&ncies",
                                  "Zoom Out Frequencies|Shows twice the band of pitch and frequencies", QKeySequence("Ctrl+Down"),
                                  [this] { curveView_->setFreqZoom(curveView_->freqZoom() / 2, curveView_->height() / 2); });
    // Keys zoom around the middle of what shows; Ctrl++ is Ctrl+= on most layouts.
    a.ViewZoomIn = addAction("ViewZoomIn", "Zoom &In", "Zoom In|Shows fewer frames, twice as wide", QKeySequence("Ctrl+="),
                             [this] { curveView_->setZoom(curveView_->zoom() * 2, curveView_->width() / 2); });
    a.ViewZoomIn->setShortcuts({QKeySequence("Ctrl+="), QKeySequence("Ctrl++")});
    a.ViewZoomOut = addAction("ViewZoomOut", "Zoom &Out", "Zoom Out|Shows more frames, half as wide", QKeySequence("Ctrl+-"),
                              [this] { curveView_->setZoom(std::max(1, curveView_->zoom() / 2), curveView_->width() / 2); });

    a.HelpManual = addAction("HelpManual", "&Manual", "Manual|Opens the manual", QKeySequence(Qt::Key_F1), [this] { manual(); });
    a.HelpAbout = addAction("HelpAbout", "&About...", "About|Shows the version and the credits", QKeySequence(Qt::Key_F11),
                            [this] { emit aboutRequested(); });
}

void TfrmMain::buildMenus()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName("MainMenu");
    bar->setNativeMenuBar(false);

    const MainActions& a = actions_;
    fileMenu_ = bar->addMenu("&File");
    fileMenu_->addActions({a.FileNew, a.FileOpen, a.FileNewFromText, a.FileAttachSource, a.FileSave, a.FileSaveAs});
    fileMenu_->addSeparator();
    fileMenu_->addAction(a.FileExit);

    QMenu* edit = bar->addMenu("&Edit");
    edit->addActions({a.EditUndo, a.EditRedo});
    edit->addActions({a.EditCut, a.EditCopy, a.EditPaste, a.EditDelete});
    edit->addSeparator();
    edit->addActions({a.EditSmooth, a.EditReverse, a.EditNormalise});
    edit->addSeparator();
    edit->addAction(a.EditSelectAll);

    QMenu* midi = bar->addMenu("&Midi");
    midi->addActions({a.MidiConfiguration, a.MidiSend, a.MidiPlay, a.PlaySource, a.PlaySourceOnPlay});
    // Wired in buildMidi.
    auto* librarian = new QAction("&Librarian...", this);
    librarian->setObjectName("MidiLibrarian");
    librarian->setStatusTip("Fetches, saves and restores the FSeqs the synthesizer holds");
    midi->addAction(librarian);

    QMenu* tools = bar->addMenu("&Tools");
    tools->setObjectName("ToolsMenu");   // the pointer tools join it in buildEditing
    tools->addActions({a.ToolsTracker, a.ToolsMidiKeyboard, a.ToolsMidiMonitor});

    viewMenu_ = bar->addMenu("&View");
    viewMenu_->setObjectName("ViewMenu");
    viewMenu_->addSeparator();   // the five "Show" items are inserted before this by buildDocks
    viewMenu_->addAction(a.ViewAlwaysOnTop);
    viewMenu_->addSeparator();
    viewMenu_->addActions({a.ViewHighQualityDisplay, a.ViewSourceSpectrogram, a.actRedraw, a.ViewZoomIn, a.ViewZoomOut, a.ViewFreqZoomIn, a.ViewFreqZoomOut, a.ViewZoomAll});

    QMenu* help = bar->addMenu("&Help");
    help->addAction(a.HelpManual);
    help->addSeparator();
    help->addAction(a.HelpAbout);

    // The menu bar lives in a toolbar of its own, so it docks like the others.
    auto* menuBarTool = new QToolBar("Main Menu", this);
    menuBarTool->setObjectName("tbMainMenu");
    menuBarTool->addWidget(bar);
    addToolBar(Qt::TopToolBarArea, menuBarTool);
    addToolBarBreak();
}

void TfrmMain::buildToolbars()
{
    auto* edit = new QToolBar("Edit Controls", this);
    edit->setObjectName("tbEditControls");
    edit->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const MainActions& a = actions_;
    edit->addActions({a.FileNew, a.FileOpen, a.FileSave, a.FileSaveAs, a.FileExit, a.EditUndo, a.EditRedo, a.EditCut, a.EditCopy,
                      a.EditPaste, a.EditDelete, a.EditSmooth, a.EditReverse, a.EditNormalise, a.EditSelectAll});
    addToolBar(Qt::TopToolBarArea, edit);

    toolsBar_ = new QToolBar("Tools", this);
    toolsBar_->setObjectName("tbTools");
    toolsBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolsBar_->addActions({a.ToolsTracker, a.ToolsMidiKeyboard, a.ToolsMidiMonitor, a.MidiPlay});
    addToolBar(Qt::TopToolBarArea, toolsBar_);
}

void TfrmMain::buildDocks()
{
    struct Panel { const char* key; const char* objectName; const char* title; const char* menuName; bool shown; };
    const Panel panels[] = {
        {"FSeq", "dPnlFSeqParameters", "FSeq Parameters", "ViewShowFSeqParameters", true},
        {"Part", "dPnlPartParameters", "Part Parameters", "ViewShowPartParameters", false},
        {"Selection", "dPnlSelection", "Selection and Effects", "ViewShowSelection", true},
        {"Midi", "dPnlMidi", "Midi", "ViewShowMidi", true},
        {"Help", "dPnlHelp", "Help", "ViewShowHelp", false},
    };
    QAction* before = viewMenu_->actions().value(0);
    QDockWidget* previous = nullptr;
    // Menu order: Selection and Effects, Part Parameters, FSeq Parameters, Help, Midi.
    const char* menuOrder[] = {"Selection", "Part", "FSeq", "Help", "Midi"};
    for (const Panel& p : panels) {
        auto* dock = new QDockWidget(p.title, this);
        dock->setObjectName(p.objectName);
        // Panels scroll inside their dock, so the strip fits the window's width.
        auto* scroll = new QScrollArea(dock);
        scroll->setObjectName(QString(p.objectName) + "Scroll");
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* body = new QWidget(scroll);
        body->setObjectName(QString(p.objectName) + "Body");
        new QVBoxLayout(body);
        scroll->setWidget(body);
        dock->setWidget(scroll);
        addDockWidget(Qt::BottomDockWidgetArea, dock);
        if (previous)
            splitDockWidget(previous, dock, Qt::Horizontal);
        previous = dock;
        dock->setVisible(p.shown);
        docks_[p.key] = dock;
        QAction* toggle = dock->toggleViewAction();
        toggle->setObjectName(p.menuName);
        toggle->setText(QString("Show &") + p.title);
    }
    for (const char* key : menuOrder)
        viewMenu_->insertAction(before, docks_[key]->toggleViewAction());

    hintField_ = new HintField(dockBody("Help"));
    dockBody("Help")->layout()->addWidget(hintField_);
}

QWidget* TfrmMain::dockBody(const std::string& key) const
{
    return static_cast<QScrollArea*>(docks_.at(key)->widget())->widget();
}

// ---- curve display and status bar ------------------------------------------

void TfrmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 7; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        panel->setMinimumWidth(70);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panel);
        statusPanels_[i] = panel;
    }
    statusHint_ = new QLabel(bar);
    statusHint_->setObjectName("StatusHint");
    // A long hint is cut at the window's edge rather than widen it.
    statusHint_->setMinimumWidth(0);
    statusHint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(statusHint_, 1);
    voiceStatus_ = new VoiceStatus(bar);
    bar->addPermanentWidget(voiceStatus_);
}

void TfrmMain::syncTimeBar()
{
    const QSignalBlocker quiet(timeBar_);
    const int visible = curveView_->width();
    timeBar_->setRange(0, std::max(0, curveView_->virtualWidth() - visible));
    timeBar_->setPageStep(std::max(1, visible));
    timeBar_->setSingleStep(std::max(1, visible / 8));
    timeBar_->setValue(curveView_->offset());
    timeBar_->setVisible(curveView_->zoom() > 1);
}

void TfrmMain::buildDisplay()
{
    auto* pnlDisplay = new QWidget(this);
    pnlDisplay->setObjectName("pnlDisplay");
    auto* outer = new QVBoxLayout(pnlDisplay);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* layout = new QHBoxLayout;
    layout->setSpacing(0);
    curveView_ = new CurveView(pnlDisplay);
    curveView_->setEditorState(&state_);
    // A click gives the curve area the keyboard (its arrows move the
    // selection). Space and Shift+Space play from anywhere in the window: a
    // focused button or check box does not take them; a text field does, as
    // it claims every key that types.
    curveView_->setFocusPolicy(Qt::StrongFocus);
    ruler_ = new RulerView(pnlDisplay);
    ruler_->setCurveView(curveView_);
    layout->addWidget(curveView_, 1);
    layout->addWidget(ruler_);
    outer->addLayout(layout, 1);
    // Seconds (or frames) under the curve area, beside a corner as wide as the ruler.
    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(0);
    timeRuler_ = new TimeRulerView(curveView_, &state_, pnlDisplay);
    timeRow->addWidget(timeRuler_, 1);
    timeRow->addSpacing(kRulerWidth);
    outer->addLayout(timeRow);
    // Along the frames while zoomed in; hidden while the whole FSeq shows.
    timeBar_ = new QScrollBar(Qt::Horizontal, pnlDisplay);
    timeBar_->setObjectName("sbTime");
    timeBar_->hide();
    outer->addWidget(timeBar_);
    setCentralWidget(pnlDisplay);
    connect(curveView_, &CurveView::resized, this, [this] {
        Guarded([this] { DrawFSeq(); });
        syncTimeBar();
    });
    connect(curveView_, &CurveView::viewMoved, this, [this] { syncTimeBar(); });
    connect(curveView_, &CurveView::selectionChangedByKeys, this, [this] { Guarded([this] { DrawFSeq(); }); });
    connect(timeBar_, &QScrollBar::valueChanged, curveView_, &CurveView::setOffset);

    // The curve area's context menu.
    const MainActions& a = actions_;
    curveMenu_ = new QMenu(curveView_);
    curveMenu_->setObjectName("PopupMenu1");
    curveMenu_->addActions({a.EditUndo, a.EditCut, a.EditCopy, a.EditPaste, a.EditDelete, a.EditSmooth, a.EditReverse,
                            a.EditNormalise, a.EditSelectAll});
    curveMenu_->addSeparator();
    curveMenu_->addActions({a.ViewHighQualityDisplay, a.actRedraw});
    curveView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(curveView_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { curveMenu_->popup(curveView_->mapToGlobal(pos)); });

    auto* selection = dockBody("Selection");
    curvePanel_ = new CurveSelectPanel(&state_.curves, selection);
    curvePanel_->setObjectName("pnlCurveSelect");
    selection->layout()->addWidget(curvePanel_);
    connect(curvePanel_, &CurveSelectPanel::changed, this, [this] { Guarded([this] { DrawFSeq(); }); });
    hintField_->watch(curvePanel_);
    hintField_->watch(curveView_);
}

}  // namespace vocalith
