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

    // The header between the record and the panel.
    void SetControls();
    void updateFSeq();
    // A panel control changed: header, message to the synthesizer, redraw.
    void updateControls(QObject* sender);
    // Stores the name field into the header and sends it.
    void edNameExit();

    // Every choice, also of the tool already chosen, sends its settings again.
    void chooseTool(Tool tool);

private:
    void buildToolActions();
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
};

}  // namespace vocalith
