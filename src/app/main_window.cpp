#include "app/main_window.h"

#include "app/parameter_panel.h"

#include "editor/curve_select_panel.h"
#include "editor/curve_view.h"
#include "midi/midi_link.h"
#include "midi/midi_port.h"
#include "model/error.h"
#include "model/midi_export.h"
#include "model/open_file.h"
#include "model/smf_writer.h"
#include "model/sysex.h"
#include "settings/settings_store.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace vocalith {
namespace {

constexpr const char* kHintStart = "Hint will appear here if you move the cursor over a control";
constexpr int kPanelStripHeight = 243;

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Trimmed(std::string s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

QString DefaultChooser(QWidget* parent, const FileDialogRequest& r)
{
    if (r.kind == FileDialogRequest::Kind::Open)
        return QFileDialog::getOpenFileName(parent, r.title, r.folder, r.filter);
    return QFileDialog::getSaveFileName(parent, r.title, r.folder, r.filter);
}

}  // namespace

TfrmMain::TfrmMain(std::unique_ptr<MidiIn> midiIn, std::unique_ptr<MidiOut> midiOut, QWidget* parent)
    : QMainWindow(parent), MidiInput1(std::move(midiIn)), MidiOutput1(std::move(midiOut)),
      link_(std::make_unique<MidiLink>(MidiOutput1.get(), [] { return Globals().midioutport > 0; }))
{
    setObjectName("frmMain");
    setWindowTitle("Vocalith - Untitled");
    chooser_ = [this](const FileDialogRequest& r) { return DefaultChooser(this, r); };

    if (!std::filesystem::exists(TemplatePath())) {
        templatePresent_ = false;
        return;
    }

    buildActions();
    buildMenus();
    buildToolbars();
    buildDocks();
    buildDisplay();
    buildStatusBar();

    resize(676, 612);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    actions_["ViewHighQualityDisplay"]->setChecked(ReadSetting(kHighQualityDisplay) != 0);
    recent_.assign(LoadRecentFiles());
    rebuildRecentMenu();
    state_.SelStart = state_.SelEnd = 0;
    openConfiguredPorts();
    SysexTimer = new QTimer(this);
    SysexTimer->setObjectName("SysexTimer");
    setDumpInterval(Globals().DumpInterval);
    buildEditingFeatures();
    buildMidiFeatures();
    // The panel strip takes its full height; the curve area the rest.
    QList<QDockWidget*> strip;
    for (const auto& [key, dock] : docks_)
        strip.push_back(dock);
    resizeDocks(strip, QList<int>(strip.size(), kPanelStripHeight), Qt::Vertical);

    const bool showHint = ReadSetting(kShowHintField) != 0;
    docks_["Help"]->setVisible(showHint);
    WriteSetting(kShowHintField, showHint ? 1 : 0);
}

TfrmMain::~TfrmMain() = default;

std::filesystem::path TfrmMain::TemplatePath() { return ProgramDir() / "EMPTY.SYX"; }
std::filesystem::path TfrmMain::ManualPath() { return ProgramDir() / "help" / "index.html"; }

// ---- actions, menus, toolbars --------------------------------------------

QAction* TfrmMain::addAction(const char* name, const QString& caption, const QString& hint,
                             const QKeySequence& shortcut, std::function<void()> handler)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    // A two-part hint "Short|Long" shows the short part as tip, the whole in the hint field.
    action->setToolTip(hint.section('|', 0, 0));
    action->setStatusTip(hint);
    action->setProperty("hint", hint);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (handler)
        connect(action, &QAction::triggered, this, [handler] { Guarded(handler); });
    QWidget::addAction(action);
    actions_[name] = action;
    return action;
}

void TfrmMain::buildActions()
{
    addAction("FileNew", "&New", "New|Starts a new FSeq from the template", QKeySequence("Ctrl+N"), [this] { FileNew(); });
    addAction("FileOpen", "&Open...", "Import|Imports and converts a .wav or .mod file to FS1R FSEQ Data",
              QKeySequence("Ctrl+O"), [this] { FileOpen(); });
    addAction("FileSave", "&Save", "Save|Saves the FSeq as a sysex file", QKeySequence("Ctrl+S"), [this] { FileSave(); });
    addAction("FileSaveAs", "Save &As...", "Save As|Saves the FSeq under a new name", {}, [this] { FileSaveAs(); });
    addAction("FileExit", "E&xit", "Exit|Quits the application", QKeySequence("Alt+F4"), [this] { close(); });

    addAction("EditUndo", "&Undo", "Undo|Reverts the last action", QKeySequence("Ctrl+Z"), [this] { EditUndoExecute(); });
    addAction("EditCut", "Cu&t", "Cut|Cuts the selection to the clipboard", QKeySequence("Ctrl+X"), {});
    addAction("EditCopy", "&Copy", "Copy|Copies the selection to the clipboard", QKeySequence("Ctrl+C"), {});
    addAction("EditPaste", "&Paste", "Paste|Inserts the clipboard", QKeySequence("Ctrl+V"), {});
    addAction("EditDelete", "&Delete", "Delete|Clears the selection", QKeySequence(Qt::Key_Delete), {});
    addAction("EditSmooth", "&Smooth", "Smooth|Smooths the selected curves", {}, {});
    addAction("EditReverse", "&Reverse", "Reverse|Reverses the selected curves", {}, {});
    addAction("EditNormalise", "&Normalise", "Normalise|Normalises the levels", {}, {});
    addAction("EditSelectAll", "Select &All", "Select All|Selects all frames", QKeySequence("Ctrl+A"), {});

    addAction("MidiConfiguration", "&Configuration...", "Configuration|Midi ports and transfer settings",
              QKeySequence(Qt::Key_F4), [this] { emit configurationRequested(); });
    addAction("MidiSend", "&Send", "Send|Sends the FSeq to the FS1R", QKeySequence(Qt::Key_F10), {});
    addAction("ToolsTracker", "Trac&ker", "Tracker|Edits the FSeq as note patterns", QKeySequence(Qt::Key_F2), {});
    addAction("ToolsMidiKeyboard", "Midi &Keyboard", "Midi Keyboard|Plays the FS1R", QKeySequence(Qt::Key_F3), {});
    addAction("ToolsMidiMonitor", "Midi &Monitor...", "Midi Monitor|Shows incoming MIDI", QKeySequence(Qt::Key_F7), {});

    auto* onTop = addAction("ViewAlwaysOnTop", "&Always on Top", "Always on Top|Keeps the window above others", {}, [this] {
        const bool on = actions_["ViewAlwaysOnTop"]->isChecked();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        show();
    });
    onTop->setCheckable(true);
    auto* hq = addAction("ViewHighQualityDisplay", "High &Quality Display", "High Quality Display|Draws ghost curves and the background ramp", {}, [this] {
        WriteIniBool("UI", "HighQualityDisplay", actions_["ViewHighQualityDisplay"]->isChecked());
        DrawFSeq();
    });
    hq->setCheckable(true);
    addAction("actRedraw", "&Redraw", "Redraw Curvers", QKeySequence(Qt::Key_F5), [this] { DrawFSeq(); });

    addAction("HelpManual", "Manual", "Manual|Opens the manual in your browser", QKeySequence(Qt::Key_F1), [this] { manual(); });
    addAction("HelpAbout", "&About...", "About|Shows the version and the credits", QKeySequence(Qt::Key_F11),
              [this] { emit aboutRequested(); });
}

void TfrmMain::buildMenus()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName("MainMenu");
    bar->setNativeMenuBar(false);

    fileMenu_ = bar->addMenu("&File");
    for (const char* a : {"FileNew", "FileOpen", "FileSave", "FileSaveAs"})
        fileMenu_->addAction(actions_[a]);
    fileMenu_->addSeparator();
    fileMenu_->addAction(actions_["FileExit"]);
    recentSeparator_ = fileMenu_->addSeparator();

    QMenu* edit = bar->addMenu("&Edit");
    // The menu item carries the name of the action it undoes; the toolbar's stays "Undo".
    undoMenuItem_ = new QAction("&Undo", this);
    undoMenuItem_->setObjectName("Undo1");
    undoMenuItem_->setEnabled(false);
    undoMenuItem_->setShortcut(QKeySequence("Ctrl+Z"));
    undoMenuItem_->setShortcutContext(Qt::WidgetShortcut);   // Ctrl+Z belongs to EditUndo
    connect(undoMenuItem_, &QAction::triggered, this, [this] { Guarded([this] { EditUndoExecute(); }); });
    edit->addAction(undoMenuItem_);
    for (const char* a : {"EditCut", "EditCopy", "EditPaste", "EditDelete"})
        edit->addAction(actions_[a]);
    edit->addSeparator();
    for (const char* a : {"EditSmooth", "EditReverse", "EditNormalise"})
        edit->addAction(actions_[a]);
    edit->addSeparator();
    edit->addAction(actions_["EditSelectAll"]);

    QMenu* midi = bar->addMenu("&Midi");
    midi->addAction(actions_["MidiConfiguration"]);
    midi->addAction(actions_["MidiSend"]);

    QMenu* tools = bar->addMenu("&Tools");
    for (const char* a : {"ToolsTracker", "ToolsMidiKeyboard", "ToolsMidiMonitor"})
        tools->addAction(actions_[a]);

    QMenu* view = bar->addMenu("&View");
    view->setObjectName("ViewMenu");
    view->addSeparator();   // the five "Show" items are inserted before this by buildDocks
    view->addAction(actions_["ViewAlwaysOnTop"]);
    view->addSeparator();
    view->addAction(actions_["ViewHighQualityDisplay"]);
    view->addAction(actions_["actRedraw"]);

    QMenu* help = bar->addMenu("&Help");
    help->addAction(actions_["HelpManual"]);
    help->addSeparator();
    help->addAction(actions_["HelpAbout"]);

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
    for (const char* a : {"FileNew", "FileOpen", "FileSave", "FileSaveAs", "FileExit", "EditUndo", "EditCut",
                          "EditCopy", "EditPaste", "EditDelete", "EditSmooth", "EditReverse", "EditNormalise",
                          "EditSelectAll"})
        edit->addAction(actions_[a]);
    addToolBar(Qt::TopToolBarArea, edit);

    auto* tools = new QToolBar("Tools", this);
    tools->setObjectName("tbTools");
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char* a : {"ToolsTracker", "ToolsMidiKeyboard", "ToolsMidiMonitor"})
        tools->addAction(actions_[a]);
    addToolBar(Qt::TopToolBarArea, tools);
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
    QMenu* view = findChild<QMenu*>("ViewMenu");
    QAction* before = view->actions().value(0);
    QDockWidget* previous = nullptr;
    // Menu order: Selection and Effects, Part Parameters, FSeq Parameters, Help, Midi.
    const char* menuOrder[] = {"Selection", "Part", "FSeq", "Help", "Midi"};
    for (const Panel& p : panels) {
        auto* dock = new QDockWidget(p.title, this);
        dock->setObjectName(p.objectName);
        dock->setMaximumHeight(kPanelStripHeight);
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
        toggle->setText(QString("Show ") + p.title);
    }
    for (const char* key : menuOrder)
        view->insertAction(before, docks_[key]->toggleViewAction());

    hintField_ = new QLabel(kHintStart, dockBody("Help"));
    hintField_->setObjectName("lblHintField");
    hintField_->setWordWrap(true);
    hintField_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    dockBody("Help")->layout()->addWidget(hintField_);
}

QWidget* TfrmMain::dockBody(const std::string& key) const
{
    return static_cast<QScrollArea*>(docks_.at(key)->widget())->widget();
}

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
        bar->addWidget(panel, i == 6 ? 1 : 0);
        statusPanels_[i] = panel;
    }
}

void TfrmMain::buildDisplay()
{
    auto* pnlDisplay = new QWidget(this);
    pnlDisplay->setObjectName("pnlDisplay");
    auto* layout = new QHBoxLayout(pnlDisplay);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    curveView_ = new CurveView(pnlDisplay);
    curveView_->setEditorState(&state_);
    ruler_ = new RulerView(pnlDisplay);
    ruler_->setCurveView(curveView_);
    layout->addWidget(curveView_, 1);
    layout->addWidget(ruler_);
    setCentralWidget(pnlDisplay);
    connect(curveView_, &CurveView::resized, this, [this] { Guarded([this] { DrawFSeq(); }); });

    // The curve area's context menu; the edit commands join it.
    curveMenu_ = new QMenu(curveView_);
    curveMenu_->setObjectName("PopupMenu1");
    curveMenu_->addAction(actions_["EditUndo"]);
    curveMenu_->addSeparator();
    curveMenu_->addAction(actions_["actRedraw"]);
    curveMenu_->addAction(actions_["ViewHighQualityDisplay"]);
    curveView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(curveView_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { curveMenu_->popup(curveView_->mapToGlobal(pos)); });

    auto* selection = dockBody("Selection");
    curvePanel_ = new CurveSelectPanel(&state_.curves, selection);
    curvePanel_->setObjectName("pnlCurveSelect");
    selection->layout()->addWidget(curvePanel_);
    connect(curvePanel_, &CurveSelectPanel::changed, this, [this] { Guarded([this] { DrawFSeq(); }); });
    watchHints(curvePanel_);
    watchHints(curveView_);
}

// Settings count ports from 1; 0 means none. A port that is gone or busy
// stays closed and start-up goes on.
void TfrmMain::openConfiguredPorts()
{
    if (MidiInput1)
        Guarded([this] { OpenConfiguredInput(*MidiInput1, Globals().midiinport); });
    if (MidiOutput1)
        Guarded([this] { OpenConfiguredOutput(*MidiOutput1, Globals().midioutport); });
}

void TfrmMain::setDumpInterval(int ms)
{
    SysexTimer->setInterval(ms < 1 ? 1 : ms);
}

void TfrmMain::SendParameterChange(std::uint8_t high, std::uint8_t mid, std::uint8_t low, std::uint16_t value)
{
    link_->SendParameterChange(high, mid, low, value);
}

// ---- recent files ----------------------------------------------------------

void TfrmMain::rebuildRecentMenu()
{
    for (QAction* a : recentActions_) {
        fileMenu_->removeAction(a);
        a->deleteLater();
    }
    recentActions_.clear();
    const auto& files = recent_.files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto* a = new QAction(QString("&%1 %2").arg(i + 1).arg(Q(files[i])), fileMenu_);
        a->setObjectName(QString("MRU%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { Guarded([this, i] { openRecent(static_cast<int>(i)); }); });
        fileMenu_->addAction(a);
        recentActions_.push_back(a);
    }
    recentSeparator_->setVisible(!files.empty());
}

void TfrmMain::addRecent(const std::string& file)
{
    recent_.add(file);
    rebuildRecentMenu();
}

void TfrmMain::openRecent(int index)
{
    const std::string file = Trimmed(recent_.files().at(static_cast<std::size_t>(index)));
    addRecent(file);
    doImport(file);
}

QString TfrmMain::dialogFolder() const
{
    if (!recent_.empty())
        return Q(std::filesystem::path(recent_.files().front()).parent_path().string());
    return Q(ProgramDir().string());
}

// ---- document lifecycle ----------------------------------------------------

void TfrmMain::LoadFSeq(const std::string& file)
{
    struct Refresh {
        TfrmMain* w;
        ~Refresh() { w->SetControls(); w->DrawFSeq(); }
    } refresh{this};
    const auto result = FSeqLoadSysex(state_.doc, file);
    if (!result)
        AppMessages().information(QApplication::applicationName().toStdString(), result.refusal);
}

void TfrmMain::FileNew()
{
    LoadFSeq(TemplatePath().string());
    FSeqSetHeader(state_.doc, HeaderField::FrameFormat, 3);
    state_.doc.FileName.clear();
    updateControls(actions_["FileNew"]);
}

void TfrmMain::FileOpen()
{
    const QString file = chooser_({FileDialogRequest::Kind::Open, "Import WaveFile",
                                   "All Types (*.syx *.wav *.mod mod.*);;FSeq Sysex Files (*.syx);;"
                                   "Windows Wave (*.wav);;Amiga Tracker Module (*.mod mod.*);;All Files (*)",
                                   dialogFolder()});
    if (!file.isEmpty())
        doImport(file.toStdString());
}

void TfrmMain::doImport(const std::string& file)
{
    switch (OpenKindFor(file)) {
    case OpenKind::Sysex:
        addRecent(file);
        // A loaded dump keeps its own header; Save then writes back to it.
        state_.doc.FileName = file;
        LoadFSeq(file);
        updateEdits();
        break;
    default:
        break;
    }
}

void TfrmMain::FileSave()
{
    if (state_.doc.FileName.empty()) {
        FileSaveAs();
        return;
    }
    updateFSeq();
    FSeqSaveSysex(state_.doc, state_.doc.FileName);
}

void TfrmMain::FileSaveAs()
{
    const QString file = chooser_({FileDialogRequest::Kind::Save, "Save As Raw Sysex File",
                                   "FS1-R Native Sysex (*.syx *.fsq);;Midi Tracks (*.mid);;All Files (*)",
                                   dialogFolder()});
    if (!file.isEmpty())
        saveAs(file.toStdString());
}

void TfrmMain::saveAs(const std::string& file)
{
    const std::string ext = LowerExtension(file);
    updateFSeq();
    if (ext == ".syx") {
        FSeqSaveSysex(state_.doc, file);
        addRecent(file);
        state_.doc.FileName = file;
    } else if (ext == ".mid") {
        MidiData midi;
        ExportMidiFile(state_.doc, file, midi);
    }
    updateControls(actions_["FileSaveAs"]);
}

// ---- header and panel --------------------------------------------------------

// Every control the panel changes reports back through updateControls, so a
// refresh also sends what changed and rebuilds the caption.
void TfrmMain::SetControls()
{
    if (ParameterPanel* panel = parameterPanel())
        panel->SetControls(state_.doc);
    updateEdits();
}

void TfrmMain::updateFSeq()
{
    if (ParameterPanel* panel = parameterPanel())
        panel->updateFSeq(state_.doc);
}

void TfrmMain::updateEdits()
{
    setWindowTitle(Q("Vocalith - " + state_.doc.FileName + " (" + Trimmed(FSeqDisplayName(state_.doc)) + ")"));
    if (ParameterPanel* panel = parameterPanel())
        panel->updateEdits();
}

void TfrmMain::updateControls(QObject* sender)
{
    updateEdits();
    ParameterPanel* panel = parameterPanel();
    if (panel && panel->updateControls(sender, state_.doc, [this](std::uint8_t h, std::uint8_t m, std::uint8_t l, std::uint16_t v) {
            SendParameterChange(h, m, l, v);
        }))
        DrawFSeq();
}

void TfrmMain::edNameExit()
{
    if (ParameterPanel* panel = parameterPanel())
        panel->edNameExit(state_.doc, [this](std::uint8_t h, std::uint8_t m, std::uint8_t l, std::uint16_t v) {
            SendParameterChange(h, m, l, v);
        });
    updateEdits();
}

void TfrmMain::DrawFSeq()
{
    state_.ClampSelection();
    if (!curveView_)
        return;
    curveView_->setHighQualityDisplay(Globals().HighQualityDisplay);
    curveView_->DrawFSeq();
}

// ---- undo --------------------------------------------------------------------

void TfrmMain::StoreUndo(const std::string& name)
{
    state_.StoreUndo(name);
    undoMenuItem_->setEnabled(true);
    undoMenuItem_->setText(Q("&Undo " + name));
}

void TfrmMain::RestoreUndo()
{
    state_.RestoreUndo();
    SetControls();
    updateEdits();
    undoMenuItem_->setEnabled(false);
    undoMenuItem_->setText("&Undo");
}

void TfrmMain::EditUndoExecute()
{
    if (!state_.undo.Valid)
        return;
    RestoreUndo();
    DrawFSeq();
}

// ---- help and hints ----------------------------------------------------------

void TfrmMain::manual()
{
    const QUrl url = QUrl::fromLocalFile(Q(ManualPath().string()));
    if (!std::filesystem::exists(ManualPath()) || !QDesktopServices::openUrl(url))
        AppMessages().error("Ooops", "Unable to open helpfile in your browser");
}

void TfrmMain::showHint(const QString& hint)
{
    if (hintField_)
        hintField_->setText(hint);
}

void TfrmMain::watchHints(QWidget* root)
{
    root->installEventFilter(this);
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->property("hint").isValid())
            w->installEventFilter(this);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        const QVariant hint = watched->property("hint");
        if (hint.isValid())
            showHint(hint.toString());
    }
    return QMainWindow::eventFilter(watched, event);
}

// Hints go to the hint field; the status bar keeps its seven panels.
bool TfrmMain::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (!tip.isEmpty())
            showHint(tip);
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded([this] { DrawFSeq(); });
    QMainWindow::changeEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    Guarded([this] { StoreRecentFiles(recent_.files()); });
    QMainWindow::closeEvent(event);
}

}  // namespace vocalith
