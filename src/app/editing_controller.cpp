#include "app/editing_controller.h"

#include "app/document_view.h"
#include "app/parameter_panel.h"
#include "editor/curve_view.h"
#include "editor/effects_panel.h"
#include "midi/midi_link.h"
#include "settings/settings_store.h"
#include "ui/hint.h"
#include "ui/messages.h"
#include "ui/status_line.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>

namespace vocalith {

namespace {

constexpr const char* kUndoParameterChange = "Parameter Change";

struct ToolButton {
    Tool tool;
    const char* name;
    const char* caption;
    const char* hint;
    const char* shortcut;
};

constexpr ToolButton kToolButtons[] = {
    {Tool::Select, "TbSelect", "&Select", "Select Mode", "Ctrl+1"},
    {Tool::LineDraw, "tbLine", "&LineDraw", "Linedraw Mode", "Ctrl+2"},
    {Tool::FreeHand, "tbFreehand", "&Freehand", "Freehand Draw", "Ctrl+3"},
    {Tool::Scratch, "tbScratch", "S&cratch",
     "Scratch Mode|Click in the area where the curves are displayed, and drag the mouse to choose the part you want to hear",
     "Ctrl+4"},
};

template <typename F>
auto GuardedSlot(F handler)
{
    return [handler] { Guarded(handler); };
}

PointerHooks MakePointerHooks(MidiLink& link, StatusLine& status, DocumentView& document)
{
    PointerHooks hooks;
    hooks.currentTool = [] { return ToolFromName(Globals().CurrentTool); };
    hooks.StoreUndo = [&document](const std::string& name) { document.StoreUndo(name); };
    hooks.DrawFSeq = [&document] { document.DrawFSeq(); };
    hooks.sendShort = [&link](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) { link.sendShort(s, d1, d2); };
    hooks.showStatus = [&status](int panel, const QString& text) { status.showStatus(panel, text); };
    hooks.scratchSound = [&document](int frame, bool press) { document.ScratchSound(frame, press); };
    hooks.snapToPeak = [&document](int frame, double value) { return document.SnapToPeak(frame, value); };
    hooks.peakModifier = [] {
        switch (ClampSetting(kPeakSnapModifier, Globals().PeakSnapModifier)) {
        case 1: return Qt::AltModifier;
        case 2: return Qt::MetaModifier;
        default: return Qt::ControlModifier;
        }
    };
    return hooks;
}

}  // namespace

EditingController::EditingController(EditorState& state, CurveView& view, MidiLink& link, StatusLine& status,
                                     DocumentView& document)
    : state_(state), view_(view), link_(link), document_(document),
      commands_(state, EditHooks{[&document](const std::string& name) { document.StoreUndo(name); },
                                 [&document] { document.DrawFSeq(); },
                                 [&status](const std::string& text) { status.showStatus(0, QString::fromStdString(text)); }}),
      tools_(state, view, MakePointerHooks(link, status, document))
{
    setObjectName("EditingController");

    panel_ = new ParameterPanel;
    connect(panel_, &ParameterPanel::changed, this, [this](QObject* sender) { Guarded([&] { updateControls(sender); }); });
    connect(panel_, &ParameterPanel::pressed, this, GuardedSlot([this] { document_.StoreUndo(kUndoParameterChange); }));
    connect(panel_, &ParameterPanel::loopGaugeReleased, this, GuardedSlot([this] { document_.DrawFSeq(); }));
    connect(panel_, &ParameterPanel::nameLeft, this, GuardedSlot([this] { edNameExit(); }));

    effects_ = new EffectsPanel;
    EditCommands* commands = &commands_;
    connect(effects_, &EffectsPanel::arrowClicked, this, [commands, effects = effects_](int dir) {
        Guarded([&] { commands->FSeqMove(dir, effects->moveSettings()); });
    });
    connect(effects_, &EffectsPanel::clearClicked, this, GuardedSlot([commands] { commands->EditDelete1Execute(); }));
    connect(effects_, &EffectsPanel::smoothClicked, this, GuardedSlot([commands] { commands->EditSmoothExecute(); }));
    commands_.setSmoothWidth(effects_->smoothWidth());
    connect(effects_, &EffectsPanel::smoothWidthChanged, this, [commands](int width) { commands->setSmoothWidth(width); });
    connect(effects_, &EffectsPanel::reverseClicked, this, GuardedSlot([commands] { commands->EditReverseExecute(); }));
    connect(effects_, &EffectsPanel::normaliseClicked, this, GuardedSlot([commands] { commands->EditNormaliseExecute(); }));
    connect(effects_, &EffectsPanel::makeFixedClicked, this, GuardedSlot([commands] { commands->btnMakeFixedClick(); }));

    buildToolActions();

    PointerTools* tools = &tools_;
    connect(&view_, &CurveView::mousePressed, this, [tools](QPoint pos, Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers) {
        Guarded([&] { tools->PbFSeqMouseDown(button, pos); });
    });
    connect(&view_, &CurveView::mouseMoved, this, [tools](QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
        Guarded([&] { tools->PbFSeqMouseMove(buttons, pos, mods); });
    });
    connect(&view_, &CurveView::mouseReleased, this, [tools](QPoint pos, Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers mods) {
        Guarded([&] { tools->PbFSeqMouseUp(button, pos, mods); });
    });
    connect(&view_, &CurveView::mouseDoubleClicked, this, [tools](QPoint, Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers) {
        Guarded([&] { tools->PbFSeqDblClick(button); });
    });
}

EditingController::~EditingController() = default;

void EditingController::buildToolActions()
{
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const ToolButton& b : kToolButtons) {
        auto* action = new QAction(b.caption, this);
        action->setObjectName(b.name);
        action->setCheckable(true);
        action->setShortcut(QKeySequence(b.shortcut));
        SetHint(action, b.hint);
        group->addAction(action);
        connect(action, &QAction::triggered, this, GuardedSlot([this, tool = b.tool] { chooseTool(tool); }));
        if (b.tool == Tool::Select)
            action->setChecked(true);
        toolActions_.push_back(action);
    }
    // A new window starts with the Select tool, whatever an earlier one left.
    Globals().CurrentTool = ToolName(Tool::Select);
    view_.setCursor(ToolCursor(Tool::Select));
}

void EditingController::chooseTool(Tool tool)
{
    Globals().CurrentTool = ToolName(tool);
    view_.setCursor(ToolCursor(tool));
    for (const ToolMessage& m : ToolParameterChanges(tool))
        sendParameterChange(m.high, m.mid, m.low, m.value);
}

void EditingController::sendParameterChange(std::uint8_t high, std::uint8_t mid, std::uint8_t low, std::uint16_t value)
{
    link_.SendParameterChange(high, mid, low, value);
}

// Every control the panel changes reports back through updateControls, so a
// refresh also sends what changed.
void EditingController::SetControls()
{
    panel_->SetControls(state_.doc);
    document_.refreshCaption();
}

void EditingController::updateControls(QObject* sender)
{
    const bool redraw = panel_->updateControls(sender, state_.doc, [this](std::uint8_t h, std::uint8_t m, std::uint8_t l, std::uint16_t v) {
        sendParameterChange(h, m, l, v);
    });
    document_.refreshCaption();
    if (redraw)
        document_.DrawFSeq();
}

void EditingController::setUndoActions(QAction* undo, QAction* redo)
{
    undo_ = undo;
    redo_ = redo;
    updateUndoActions();
}

void EditingController::StoreUndo(const std::string& name)
{
    state_.StoreUndo(name);
    updateUndoActions();
}

void EditingController::updateUndoActions()
{
    if (!undo_ || !redo_)
        return;
    const bool canUndo = state_.undo.Valid;
    undo_->setEnabled(canUndo);
    undo_->setText(canUndo ? QString::fromStdString("&Undo " + state_.undo.ActionName) : QString("&Undo"));
    const bool canRedo = !state_.redo.empty();
    redo_->setEnabled(canRedo);
    redo_->setText(canRedo ? QString::fromStdString("&Redo " + state_.redoName()) : QString("&Redo"));
}

void EditingController::RestoreUndo()
{
    state_.RestoreUndo(savedImage_);
    SetControls();
    updateUndoActions();
}

void EditingController::EditUndoExecute()
{
    if (!state_.undo.Valid)
        return;
    RestoreUndo();
    document_.DrawFSeq();
}

void EditingController::EditRedoExecute()
{
    if (!state_.Redo(savedImage_))
        return;
    SetControls();
    updateUndoActions();
    document_.DrawFSeq();
}

void EditingController::edNameExit()
{
    panel_->edNameExit(state_.doc, [this](std::uint8_t h, std::uint8_t m, std::uint8_t l, std::uint16_t v) {
        sendParameterChange(h, m, l, v);
    });
    document_.refreshCaption();
}

}  // namespace vocalith
