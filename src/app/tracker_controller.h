#pragma once

// The pattern tracker of the main window: it owns the tracker window, lends
// it the document with the window's undo snapshot and redraw, and tells the
// curve display which pattern to mark. The window wires Tools > Tracker to
// toggle().

#include <QObject>

#include <optional>

class QAction;
class QWidget;

namespace vocalith {

class DocumentView;
class TfrmTracker;
struct EditorState;

class TrackerController : public QObject {
    Q_OBJECT
public:
    // The tracker window is owned by owner; toggleAction also works from it.
    TrackerController(EditorState& state, DocumentView& document, QWidget* owner, QAction* toggleAction);
    ~TrackerController() override;

    TfrmTracker* window() const { return tracker_; }
    // The pattern the curve display marks: the current one while the tracker is visible.
    std::optional<int> shownPattern() const;
    // Shows the tracker if hidden, hides it if shown; reloads its grid and redraws.
    void toggle();
    // Before the document is replaced or the program ends: the tracker's
    // unstored changes are stored or dropped as the user answers. False
    // when the user cancels.
    bool settle();

private:
    DocumentView& document_;
    TfrmTracker* tracker_;
};

}  // namespace vocalith
