#include "app/main_window.h"

#include "app/editing_controller.h"
#include "app/help_window.h"
#include "app/import_controller.h"
#include "app/midi_controller.h"
#include "app/parameter_panel.h"
#include "app/playback_controller.h"
#include "app/source_controller.h"
#include "app/sysex_choice.h"
#include "app/tracker_controller.h"
#include "app/voice_status.h"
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
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QResizeEvent>
#include <QShowEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace vocalith {
namespace {

// The first local file of a drop; a drop of anything else is not taken.
QString DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

}  // namespace

TfrmMain::TfrmMain(std::unique_ptr<MidiIn> midiIn, std::unique_ptr<MidiOut> midiOut, QWidget* parent)
    : QMainWindow(parent), MidiInput1(std::move(midiIn)), MidiOutput1(std::move(midiOut)),
      link_(std::make_unique<MidiLink>(MidiOutput1.get(), [] { return !Globals().midioutport.empty(); },
                                       [] { return Globals().DeviceNumber; }))
{
    setObjectName("frmMain");
    setWindowTitle("Vocalith - (untitled)");
    link_->setConfiguredName([] { return Globals().midioutport; });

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

    new WindowPlacer(this);
    setAcceptDrops(true);

    actions_.ViewHighQualityDisplay->setChecked(ReadSetting(kHighQualityDisplay) != 0);
    state_.SelStart = state_.SelEnd = 0;
    buildEditing();
    buildMidi();
    buildTracker();
    buildImport();
    buildPlayback();
    buildDocuments();
    buildSource();
    // The panel strip takes its full height; the curve area the rest.
    QList<QDockWidget*> strip;
    for (const auto& [key, dock] : docks_)
        strip.push_back(dock);
    PlaceFirstTime(*this, StripWidthNeeded(*this, strip));
    resizeDocks(strip, QList<int>(strip.size(), kPanelStripHeight), Qt::Vertical);
    fitFrameOnShow_ = !HasStoredGeometry();
    RestoreLayout(*this);

    const bool showHint = ReadSetting(kShowHintField) != 0;
    docks_["Help"]->setVisible(showHint);
    // Settings that cannot be kept are said once; the program runs on with what it read.
    Guarded([&] { StoreOnItsOwn([&] { WriteSetting(kShowHintField, showHint ? 1 : 0); }); });
}

TfrmMain::~TfrmMain() = default;

std::filesystem::path TfrmMain::ManualPath() { return DataDir() / "help" / "index.html"; }

// ---- feature controllers -----------------------------------------------------

void TfrmMain::buildEditing()
{
    editing_ = std::make_unique<EditingController>(state_, *curveView_, *link_, *this, *this);
    editing_->setUndoActions(actions_.EditUndo, actions_.EditRedo);

    QWidget* fseqBody = dockBody("FSeq");
    fseqBody->layout()->setContentsMargins(0, 0, 0, 0);
    fseqBody->layout()->addWidget(editing_->parameterPanel());
    hintField_->watch(editing_->parameterPanel());

    // The effect buttons stand beside the curve list, which needs its full height.
    QWidget* selectionBody = dockBody("Selection");
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    selectionBody->layout()->removeWidget(curvePanel_);
    row->addWidget(curvePanel_, 1);
    row->addWidget(editing_->effectsPanel());
    static_cast<QBoxLayout*>(selectionBody->layout())->addLayout(row);
    hintField_->watch(editing_->effectsPanel());

    EditCommands* commands = &editing_->commands();
    const std::pair<QAction*, void (EditCommands::*)()> editActions[] = {
        {actions_.EditCut, &EditCommands::EditCut1Execute},
        {actions_.EditCopy, &EditCommands::EditCopy1Execute},
        {actions_.EditPaste, &EditCommands::EditPaste1Execute},
        {actions_.EditDelete, &EditCommands::EditDelete1Execute},
        {actions_.EditSmooth, &EditCommands::EditSmoothExecute},
        {actions_.EditReverse, &EditCommands::EditReverseExecute},
        {actions_.EditNormalise, &EditCommands::EditNormaliseExecute},
        {actions_.EditSelectAll, &EditCommands::EditSelectAll1Execute},
    };
    for (const auto& [action, run] : editActions)
        connect(action, &QAction::triggered, this, [commands, run = run] { Guarded([&] { (commands->*run)(); }); });

    // The tools get a toolbar row of their own: the edit toolbar fills the first.
    insertToolBarBreak(toolsBar_);
    toolsBar_->addSeparator();
    auto* toolsMenu = findChild<QMenu*>("ToolsMenu");
    toolsMenu->addSeparator();
    for (QAction* tool : editing_->toolActions()) {
        toolsMenu->addAction(tool);
        tool->setParent(this);   // found by name among the window's actions
        toolsBar_->addAction(tool);
        toolsBar_->widgetForAction(tool)->setObjectName(tool->objectName());
    }
}

void TfrmMain::buildMidi()
{
    transfer_ = std::make_unique<TransferController>(state_, *link_, MidiInput1.get(), *this, this);
    midi_ = std::make_unique<MidiController>(*link_, MidiInput1.get(), MidiOutput1.get(), *this, this);
    midi_->openConfiguredPorts();

    dockBody("Part")->layout()->addWidget(midi_->partPanel());
    dockBody("Midi")->layout()->addWidget(midi_->midiPanel());
    hintField_->watch(midi_->midiPanel());
    hintField_->watch(midi_->partPanel());

    auto send = [this] { Guarded([this] { transfer_->send(midi_->midiPanel()->storeIn()); }); };
    connect(midi_->midiPanel(), &MidiPanel::sendRequested, this, send);
    connect(actions_.MidiSend, &QAction::triggered, this, send);
    connect(actions_.ToolsMidiKeyboard, &QAction::triggered, this, [this] { Guarded([this] { midi_->toggleKeyboard(); }); });
    connect(actions_.ToolsMidiMonitor, &QAction::triggered, this, [this] { Guarded([this] { midi_->toggleMonitor(); }); });
    if (auto* librarian = findChild<QAction*>("MidiLibrarian"))
        connect(librarian, &QAction::triggered, this, [this] { Guarded([this] { midi_->toggleLibrarian(); }); });
    // A dump from the synthesizer replaces the document as opening a file
    // does, but names no file: Save asks where.
    auto openDump = [this](const std::vector<std::uint8_t>& dump) {
        if (!documents_->maybeSave())
            return;
        TFSeq scratch = state_.doc;
        const std::string title = QApplication::applicationName().toStdString();
        const SysexLoadResult result = FSeqLoadSysexBytes(scratch, dump.data(), dump.size(), "the synthesizer's dump",
                                                          AskingSysexChoice(this, title));
        if (!result) {
            if (!result.declined)
                AppMessages().information(title, result.refusal);
            return;
        }
        // One Undo brings back the document it replaces, with its sound.
        documents_->storeReplaceUndo("Open the Synthesizer's Dump");
        state_.doc = std::move(scratch);
        state_.doc.FileName.clear();
        state_.source = {};
        state_.voice.reset();
        SetControls();
        DrawFSeq();
        documents_->refreshCaption();
    };
    midi_->setDocumentHooks(openDump,
                            [this] {
                                std::vector<std::uint8_t> dump(static_cast<std::size_t>(SysexLength(state_.doc)));
                                FSeqToSysex(state_.doc, dump.data());
                                return dump;
                            });
}

void TfrmMain::buildTracker()
{
    tracker_ = std::make_unique<TrackerController>(state_, *this, this, actions_.ToolsTracker);
    connect(actions_.ToolsTracker, &QAction::triggered, this, [this] { Guarded([this] { tracker_->toggle(); }); });
}

void TfrmMain::buildImport()
{
    ImportWindow window;
    window.addRecent = [this](const std::string& file) {
        if (documents_)
            documents_->addRecent(file);
    };
    window.SetControls = [this] { SetControls(); };
    window.edNameExit = [this] { editing_->edNameExit(); };
    window.showStatus = [this](const std::string& text) { showStatus(0, QString::fromStdString(text)); };
    window.storeOpenUndo = [this](const std::string& name) {
        if (documents_)
            documents_->storeReplaceUndo(name);
    };
    // Preview plays on Play's output, which stays open between plays.
    window.speechPreview.play = [this](const SpokenClip& clip) { playback_->playClip(clip.samples, clip.sampleRate); };
    window.speechPreview.stop = [this] {
        if (playback_->clipPlaying())
            playback_->stop();
    };
    window.speechPreview.playing = [this] { return playback_->clipPlaying(); };
    window.speechPreview.sing = [this](const SpeechSettings& speech, const Melody& melody) {
        return import_->singPreview(speech, melody);
    };
    import_ = std::make_unique<ImportController>(state_, *this, std::move(window), this);
}

void TfrmMain::buildDocuments()
{
    documents_ = std::make_unique<DocumentController>(state_, *this, *editing_, *import_, *this, *fileMenu_);
    // The tracker's unstored typing is asked about before the document goes.
    documents_->setPendingEdits([this] { return tracker_->settle(); });
    editing_->setSavedImage(&documents_->savedImage());
    documents_->setHintView(curveView_);
    voiceStatus_->setClear([this] {
        documents_->clearVoice();
        DrawFSeq();
    });
}

void TfrmMain::buildSource()
{
    source_ = std::make_unique<SourceController>(state_, *this, *curveView_, this);
    source_->setUndoStore([this](const std::string& name) { StoreUndo(name); });
    connect(source_.get(), &SourceController::linkSaved, this, [this] { documents_->markSourceSaved(); });
    QAction* shown = actions_.ViewSourceSpectrogram;
    shown->setChecked(source_->spectrogramShown());
    connect(shown, &QAction::toggled, this, [this](bool on) {
        source_->setSpectrogramShown(on);
        Guarded([this] { DrawFSeq(); });
    });
    connect(source_.get(), &SourceController::spectrogramShownChanged, shown, &QAction::setChecked);

    // How strongly the spectrogram shows, beside the level meter.
    auto* opacity = new QSlider(Qt::Horizontal, this);
    opacity->setObjectName("sbSpectrogramOpacity");
    opacity->setRange(0, 100);
    opacity->setValue(source_->opacity());
    opacity->setMaximumWidth(100);
    opacity->setToolTip("Opacity of the source's spectrogram behind the curves");
    SetHint(opacity, "Spectrogram Opacity|How strongly the source's spectrogram shows behind the curves");
    connect(opacity, &QSlider::valueChanged, this, [this](int value) {
        source_->setOpacity(value);
        Guarded([this] { DrawFSeq(); });
    });
    if (toolsBar_)
        toolsBar_->addWidget(opacity);

    playback_->setClipProvider([this] { return source_->clip(); });
    connect(actions_.PlaySource, &QAction::triggered, this, [this] { Guarded([this] { playback_->PlaySourceExecute(); }); });
    connect(actions_.PlaySourceOnPlay, &QAction::toggled, this,
            [this](bool on) { Guarded([this, on] { playback_->setSourceOnPlay(on); }); });
}

void TfrmMain::buildPlayback()
{
    playback_ = std::make_unique<PlaybackController>(state_, *curveView_, this);
    connect(actions_.MidiPlay, &QAction::triggered, this, [this] { Guarded([this] { playback_->PlayExecute(); }); });
    connect(playback_.get(), &PlaybackController::playingChanged, this,
            [this](bool playing) { actions_.MidiPlay->setText(playing ? "&Stop" : "&Play"); });

    // Beside Play: the loop switch and the level meter.
    auto* loop = new QAction("&Loop", this);
    loop->setObjectName("MidiLoop");
    loop->setCheckable(true);
    loop->setStatusTip("Loop|Play goes round the FSeq's loop (one way or round, as the FSeq says) and Play Source repeats its stretch, until stopped");
    connect(loop, &QAction::toggled, this, [this](bool on) { playback_->setLoop(on); });
    auto* meter = new QProgressBar(this);
    meter->setObjectName("LevelMeter");
    meter->setRange(-60, 0);
    meter->setValue(-60);
    meter->setTextVisible(false);
    meter->setMaximumWidth(100);
    meter->setToolTip("Playing level, peak in dB of full scale (-60 to 0)");
    auto showLevel = [this, meter] {
        meter->setValue(static_cast<int>(std::clamp(playback_->levelDb(), -60.0, 0.0)));
    };
    connect(playback_->cursorTimer(), &QTimer::timeout, meter, showLevel);
    connect(playback_.get(), &PlaybackController::playingChanged, meter, [meter](bool playing) {
        if (!playing)
            meter->setValue(-60);
    });
    if (toolsBar_) {
        toolsBar_->addAction(loop);
        toolsBar_->addWidget(meter);
    }

    // With no MIDI output the keyboard window's keys play the preview at their pitch.
    if (midi_ && midi_->keyboard()) {
        midi_->keyboard()->setPreview([this](int note, bool pressed) {
            if (pressed)
                playback_->playKey(note);
            else
                playback_->releaseKey(note);
        });
        // The voice it sends plays the FSeq as Play does.
        midi_->keyboard()->setVoiceShape([this] {
            const RenderOptions o = PreviewOptions(state_.voice);
            return std::pair{o.bandwidth, o.skirt};
        });
    }
}

// Without a synthesizer the Scratch tool plays the program's own rendering.
// A missing audio output is told at the press only, not at every move after it.
void TfrmMain::ScratchSound(int frame, bool press)
{
    if (!Globals().midioutport.empty() || !playback_)
        return;
    try {
        playback_->scrub(frame);
    } catch (const Error&) {
        if (press)
            throw;
    }
}

std::optional<int> TfrmMain::SnapToPeak(int frame, double value)
{
    return source_ ? source_->snapToPeak(frame, value) : std::nullopt;
}

ParameterPanel* TfrmMain::parameterPanel() const { return editing_ ? editing_->parameterPanel() : nullptr; }
EditCommands* TfrmMain::editCommands() const { return editing_ ? &editing_->commands() : nullptr; }
PointerTools* TfrmMain::pointerTools() const { return editing_ ? &editing_->tools() : nullptr; }

void TfrmMain::setDumpInterval(int ms)
{
    if (transfer_)
        transfer_->setInterval(ms);
}

QTimer* TfrmMain::sysexTimer() const { return transfer_ ? transfer_->timer() : nullptr; }

void TfrmMain::showStatus(int panel, const QString& text) { statusPanels_[panel]->setText(text); }

void TfrmMain::SendParameterChange(std::uint8_t high, std::uint8_t mid, std::uint8_t low, std::uint16_t value)
{
    link_->SendParameterChange(high, mid, low, value);
}

// ---- header and panel --------------------------------------------------------

void TfrmMain::SetControls()
{
    if (editing_)
        editing_->SetControls();
}

void TfrmMain::refreshCaption()
{
    if (documents_)
        documents_->refreshCaption();
}

// Every change of the selection ends here, so the status bar shows it too.
void TfrmMain::DrawFSeq()
{
    state_.ClampSelection();
    if (documents_)
        documents_->refreshCaption();
    if (statusPanels_[4]) {
        showStatus(4, SelStartText(state_.SelStart));
        showStatus(5, SelEndText(state_.SelEnd));
    }
    if (source_)
        source_->sync();
    if (voiceStatus_)
        voiceStatus_->showVoice(state_.voice);
    if (!curveView_)
        return;
    curveView_->setHighQualityDisplay(Globals().HighQualityDisplay);
    curveView_->setTrackerPattern(tracker_ ? tracker_->shownPattern() : std::nullopt);
    curveView_->DrawFSeq();
    if (timeRuler_)
        timeRuler_->update();
}

void TfrmMain::StoreUndo(const std::string& name) { editing_->StoreUndo(name); }

// ---- help and hints ----------------------------------------------------------

// The manual opens in the program's own help window; its button offers the browser.
void TfrmMain::manual()
{
    if (!help_)
        help_ = new TfrmHelp(this);
    if (!help_->showManual(ManualPath()))
        AppMessages().error("Vocalith Manual", "Unable to open the manual " + ManualPath().string());
}

// Hints go to the hint field, and to the status bar while that is hidden.
bool TfrmMain::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        const QString tip = ShownHint(static_cast<QStatusTipEvent*>(event)->tip());
        if (!tip.isEmpty() && hintField_)
            hintField_->setText(tip);
        // With the Help panel hidden the tip shows in the status bar, in a
        // place of its own: the pointer's read-out beside it stays in view,
        // above all while the pointer is over the curves.
        const auto help = docks_.find("Help");
        if (statusHint_)
            statusHint_->setText(tip.isEmpty() || (help != docks_.end() && help->second->isVisible()) ? QString() : tip);
        return true;
    }
    return QMainWindow::event(event);
}

// The first start's frame is known once the window system has put it
// around the window, which a window manager may do a moment after the show:
// it is fitted to the screen then, and once more a little later.
void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!fitFrameOnShow_)
        return;
    fitFrameOnShow_ = false;
    KeepOnScreen(this, this);
    for (const int ms : {0, 250, 1000})
        QTimer::singleShot(ms, this, [this] { KeepOnScreen(this, this); });
}

void TfrmMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Guarded([this] { DrawFSeq(); });
    QMainWindow::changeEvent(event);
}

// The panel strip keeps its share of the height as the window grows or
// shrinks (the user sets that share by dragging the bar above it), and its
// panels get the width they need where the window has room.
void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    QList<QDockWidget*> docks;
    for (const auto& [key, dock] : docks_)
        docks.push_back(dock);
    KeepStripShare(*this, docks, event->oldSize().height(), event->size().height());
    // After the layout has taken the new size.
    QTimer::singleShot(0, this, [this, docks] { FitStripWidths(*this, docks); });
}

// A file dropped on the window opens as File > Open would open it.
void TfrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event)
{
    const QString file = DroppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    Guarded([&] {
        if (documents_->maybeSave())
            documents_->doImport(file.toStdString());
    });
}

// Exit and the window's close button both end here; unsaved changes are
// asked about first, and a cancelled or failed save keeps the window open.
void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!documents_) {   // never built: the template was missing
        QMainWindow::closeEvent(event);
        return;
    }
    bool proceed = false;
    Guarded([&] { proceed = documents_->maybeSave(); });
    if (!proceed) {
        event->ignore();
        return;
    }
    Guarded([this] { StoreOnItsOwn([this] { documents_->storeRecentFiles(); }); });
    Guarded([this] { StoreOnItsOwn([this] { StoreLayout(*this); }); });
    QMainWindow::closeEvent(event);
}

}  // namespace vocalith
