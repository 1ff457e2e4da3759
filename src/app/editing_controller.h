#pragma once

// The editing features of the main window: the FSeq parameter panel, the
// effect buttons, the edit commands and the pointer tools with their
// toolbar buttons. It owns them; the window places the panels and the tool
// buttons and wires its Edit actions to commands().

#include "editor/edit_commands.h"
#include "editor/editor_state.h"
#include "editor/pointer_tools.h"

#include <QList>
#include <QObject>

class QAction;

namespace vocalith {

class CurveView;
class DocumentView;
class EffectsPanel;
class MidiLink;
class ParameterPanel;
class StatusLine;

class EditingController : public QObject {
    Q_OBJECT
public:
    EditingController(EditorState& state, CurveView& view, MidiLink& link, StatusLine& status,
                      DocumentView& document);
    ~EditingController() override;

    // Made without a parent: the window puts them into its docks.
    ParameterPanel* parameterPanel() const { return panel_; }
    EffectsPanel* effectsPanel() const { return effects_; }
    // The four tool buttons, Select checked; one of them is always chosen.
    const QList<QAction*>& toolActions() const { return toolActions_; }

    EditCommands& commands() { return commands_; }
    PointerTools& tools() { return tools_; }

    // Header to panel, then the caption (after a load, an import or an undo).
    void SetControls();
    // A panel control changed: its field into the header, the message to the
    // synthesizer, the caption, a redraw where the curves show the field.
    void updateControls(QObject* sender);
    // Sends the name, then the caption.
    void edNameExit();

    // Every choice, also of the tool already chosen, sends its settings again.
    void chooseTool(Tool tool);

    // The Edit menu's Undo and Redo, kept enabled only with a step to take
    // and captioned with its name ("&Undo Smooth").
    void setUndoActions(QAction* undo, QAction* redo);
    // The document's image as last loaded or saved, which a step that
    // replaced the whole document (New, Open) swaps with its own.
    void setSavedImage(std::vector<std::uint8_t>* image) { savedImage_ = image; }
    // The snapshot before a change, under the name the captions show.
    void StoreUndo(const std::string& name);
    // The snapshot back, the header shown again.
    void RestoreUndo();
    void EditUndoExecute();
    void EditRedoExecute();

private:
    void buildToolActions();
    void updateUndoActions();
    void sendParameterChange(std::uint8_t high, std::uint8_t mid, std::uint8_t low, std::uint16_t value);

    EditorState& state_;
    CurveView& view_;
    MidiLink& link_;
    DocumentView& document_;
    EditCommands commands_;
    PointerTools tools_;
    ParameterPanel* panel_ = nullptr;
    EffectsPanel* effects_ = nullptr;
    QList<QAction*> toolActions_;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    std::vector<std::uint8_t>* savedImage_ = nullptr;
};

}  // namespace vocalith
