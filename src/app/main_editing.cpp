// The main window's editing features: the FSeq parameter panel, the pointer
// tools of the curve area and the edit commands with their panel, menu items
// and toolbar buttons.

#include "app/main_window.h"

#include "app/parameter_panel.h"
#include "editor/curve_select_panel.h"
#include "editor/curve_view.h"
#include "editor/edit_commands.h"
#include "editor/effects_panel.h"
#include "editor/pointer_tools.h"
#include "midi/midi_link.h"
#include "settings/settings_store.h"
#include "ui/messages.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QToolBar>

namespace vocalith {

namespace {

constexpr const char* kUndoParameterChange = "Parameter Change";

struct ToolButton {
    Tool tool;
    const char* name;
    const char* caption;
    const char* hint;
};

constexpr ToolButton kToolButtons[] = {
    {Tool::Select, "TbSelect", "Select", "Select Mode"},
    {Tool::LineDraw, "tbLine", "LineDraw", "Linedraw Mode"},
    {Tool::FreeHand, "tbFreehand", "Freehand", "Freehand Draw"},
    {Tool::Scratch, "tbScratch", "Scratch",
     "Scratch Mode|Click in the area where the curves are displayed, and drag the mouse to choose the part you want to hear"},
};

void SetHint(QAction* action, const QString& hint)
{
    action->setToolTip(hint.section('|', 0, 0));
    action->setStatusTip(hint);
    action->setProperty("hint", hint);
}

// Everything the editing features keep; owned by the window.
class EditingFeatures : public QObject {
public:
    EditingFeatures(TfrmMain* window, EditorState& state, CurveView& view, PointerHooks pointerHooks)
        : QObject(window),
          commands(state, EditHooks{[window](const std::string& name) { window->StoreUndo(name); },
                                    [window] { window->DrawFSeq(); }}),
          tools(state, view, std::move(pointerHooks))
    {
    }

    ParameterPanel* panel = nullptr;
    EffectsPanel* effects = nullptr;
    EditCommands commands;
    PointerTools tools;
};

EditingFeatures* Features(QObject* o) { return static_cast<EditingFeatures*>(o); }

}  // namespace

ParameterPanel* TfrmMain::parameterPanel() const
{
    return editingFeatures_ ? Features(editingFeatures_)->panel : nullptr;
}

EditCommands* TfrmMain::editCommands() const
{
    return editingFeatures_ ? &Features(editingFeatures_)->commands : nullptr;
}

PointerTools* TfrmMain::pointerTools() const
{
    return editingFeatures_ ? &Features(editingFeatures_)->tools : nullptr;
}

void TfrmMain::buildEditingFeatures()
{
    PointerHooks hooks;
    hooks.currentTool = [] { return ToolFromName(Globals().CurrentTool); };
    hooks.StoreUndo = [this](const std::string& name) { StoreUndo(name); };
    hooks.DrawFSeq = [this] { DrawFSeq(); };
    hooks.sendShort = [this](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) { midiLink().sendShort(s, d1, d2); };
    hooks.showStatus = [this](int panel, const QString& text) { statusPanel(panel)->setText(text); };
    auto* features = new EditingFeatures(this, state_, *curveView_, std::move(hooks));
    editingFeatures_ = features;
    auto guarded = [this](auto handler) { return [handler] { Guarded(handler); }; };

    // ---- the FSeq parameter panel
    QWidget* fseqBody = dockBody("FSeq");
    auto* panel = new ParameterPanel(fseqBody);
    fseqBody->layout()->setContentsMargins(0, 0, 0, 0);
    fseqBody->layout()->addWidget(panel);
    features->panel = panel;
    connect(panel, &ParameterPanel::changed, this, [this](QObject* sender) { Guarded([&] { updateControls(sender); }); });
    connect(panel, &ParameterPanel::pressed, this, guarded([this] { StoreUndo(kUndoParameterChange); }));
    connect(panel, &ParameterPanel::loopGaugeReleased, this, guarded([this] { DrawFSeq(); }));
    connect(panel, &ParameterPanel::nameLeft, this, guarded([this] { edNameExit(); }));
    watchHints(panel);

    // ---- the effect buttons under the curve list
    // They stand beside the curve list, which needs its full height.
    QWidget* selectionBody = dockBody("Selection");
    auto* effects = new EffectsPanel(selectionBody);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    selectionBody->layout()->removeWidget(curvePanel_);
    row->addWidget(curvePanel_, 1);
    row->addWidget(effects);
    static_cast<QBoxLayout*>(selectionBody->layout())->addLayout(row);
    features->effects = effects;
    EditCommands* commands = &features->commands;
    connect(effects, &EffectsPanel::arrowClicked, this, [commands, effects](int dir) {
        Guarded([&] { commands->FSeqMove(dir, effects->moveSettings()); });
    });
    connect(effects, &EffectsPanel::clearClicked, this, guarded([commands] { commands->EditDelete1Execute(); }));
    connect(effects, &EffectsPanel::smoothClicked, this, guarded([commands] { commands->EditSmoothExecute(); }));
    connect(effects, &EffectsPanel::reverseClicked, this, guarded([commands] { commands->EditReverseExecute(); }));
    connect(effects, &EffectsPanel::normaliseClicked, this, guarded([commands] { commands->EditNormaliseExecute(); }));
    connect(effects, &EffectsPanel::makeFixedClicked, this, guarded([commands] { commands->btnMakeFixedClick(); }));
    watchHints(effects);

    // ---- the Edit actions
    struct EditAction {
        const char* name;
        const char* hint;
        void (EditCommands::*run)();
    };
    const EditAction editActions[] = {
        {"EditCut", "Cut|Cuts the selection and puts it on the Clipboard", &EditCommands::EditCut1Execute},
        {"EditCopy", "Copy|Copies the selection and puts it on the Clipboard", &EditCommands::EditCopy1Execute},
        {"EditPaste", "Paste|Inserts Clipboard contents", &EditCommands::EditPaste1Execute},
        {"EditDelete", "Delete|Erases the selection", &EditCommands::EditDelete1Execute},
        {"EditSmooth", kSmoothHint, &EditCommands::EditSmoothExecute},
        {"EditReverse", kReverseHint, &EditCommands::EditReverseExecute},
        {"EditNormalise", kNormaliseHint, &EditCommands::EditNormaliseExecute},
        {"EditSelectAll", "Select All|Selects the entire document", &EditCommands::EditSelectAll1Execute},
    };
    for (const EditAction& a : editActions) {
        QAction* action = actions_[a.name];
        SetHint(action, a.hint);
        connect(action, &QAction::triggered, this, guarded([commands, run = a.run] { (commands->*run)(); }));
    }

    // The curve area's context menu carries the edit commands too.
    curveMenu_->clear();
    for (const char* a : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditDelete", "EditSmooth", "EditReverse",
                          "EditNormalise", "EditSelectAll"})
        curveMenu_->addAction(actions_[a]);
    curveMenu_->addSeparator();
    curveMenu_->addAction(actions_["ViewHighQualityDisplay"]);
    curveMenu_->addAction(actions_["actRedraw"]);

    // ---- the pointer tools
    // The tools get a toolbar row of their own: the edit toolbar fills the first.
    auto* toolbar = findChild<QToolBar*>("tbTools");
    insertToolBarBreak(toolbar);
    toolbar->addSeparator();
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const ToolButton& b : kToolButtons) {
        auto* action = new QAction(b.caption, this);
        action->setObjectName(b.name);
        action->setCheckable(true);
        SetHint(action, b.hint);
        group->addAction(action);
        toolbar->addAction(action);
        toolbar->widgetForAction(action)->setObjectName(b.name);
        // Every click, also on the tool already chosen, sends the tool's settings again.
        connect(action, &QAction::triggered, this, guarded([this, tool = b.tool] {
            Globals().CurrentTool = ToolName(tool);
            curveView_->setCursor(ToolCursor(tool));
            for (const ToolMessage& m : ToolParameterChanges(tool))
                SendParameterChange(m.high, m.mid, m.low, m.value);
        }));
        if (b.tool == Tool::Select)
            action->setChecked(true);
    }
    // A new window starts with the Select tool, whatever an earlier one left.
    Globals().CurrentTool = ToolName(Tool::Select);
    curveView_->setCursor(ToolCursor(Tool::Select));

    PointerTools* tools = &features->tools;
    connect(curveView_, &CurveView::mousePressed, this, [tools](QPoint pos, Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers) {
        Guarded([&] { tools->PbFSeqMouseDown(button, pos); });
    });
    connect(curveView_, &CurveView::mouseMoved, this, [tools](QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers) {
        Guarded([&] { tools->PbFSeqMouseMove(buttons, pos); });
    });
    connect(curveView_, &CurveView::mouseReleased, this, [tools](QPoint pos, Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers) {
        Guarded([&] { tools->PbFSeqMouseUp(button, pos); });
    });
    connect(curveView_, &CurveView::mouseDoubleClicked, this, [tools](QPoint, Qt::MouseButton button, Qt::MouseButtons, Qt::KeyboardModifiers) {
        Guarded([&] { tools->PbFSeqDblClick(button); });
    });
}

}  // namespace vocalith
