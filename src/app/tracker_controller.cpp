#include "app/tracker_controller.h"

#include "app/document_view.h"
#include "editor/editor_state.h"
#include "tracker/tracker_window.h"

#include <QAction>

namespace vocalith {

TrackerController::TrackerController(EditorState& state, DocumentView& document, QWidget* owner, QAction* toggleAction)
    : document_(document)
{
    setObjectName("TrackerController");
    // Stores go through the same undo snapshot as the edit commands.
    tracker_ = new TfrmTracker({[&state]() -> TFSeq& { return state.doc; },
                                [&document](const std::string& name) { document.StoreUndo(name); },
                                [&document] { document.DrawFSeq(); }},
                               owner);
    tracker_->hide();
    if (toggleAction)
        tracker_->addAction(toggleAction);
}

TrackerController::~TrackerController() = default;

std::optional<int> TrackerController::shownPattern() const
{
    return tracker_->isVisible() ? std::optional<int>(tracker_->pattern()) : std::nullopt;
}

void TrackerController::toggle()
{
    if (tracker_->isVisible()) {
        // Closing asks about unstored changes first, and Cancel keeps it open.
        tracker_->close();
    } else {
        tracker_->show();
        tracker_->raise();
        // Reopened without changes kept: the grid shows what the FSeq holds now.
        if (!tracker_->hasUnstoredEdits())
            tracker_->btnOpenClick();
    }
    document_.DrawFSeq();
}

bool TrackerController::settle() { return tracker_->settle(); }

}  // namespace vocalith
