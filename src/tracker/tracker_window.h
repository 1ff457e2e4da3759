#pragma once

// "The Amazing FSEQ Tracker": 64 frames of the open FSeq at a time as a grid
// of notes and levels, typed from the computer keyboard and stored back into
// the FSeq. The window works on the document the host lends it.

#include "tracker/pattern.h"

#include <QWidget>

#include <functional>
#include <string>

class QAction;
class QLabel;
class QPushButton;
class QSpinBox;

namespace vocalith {

class TrackerGrid;

// What the tracker needs of the window that owns the document.
struct TrackerHost {
    std::function<TFSeq&()> document;
    // Takes the undo snapshot before a store into the document.
    std::function<void(const std::string& name)> StoreUndo;
    // Redraws the curve display (which marks the pattern while the tracker is visible).
    std::function<void()> DrawFSeq;
};

class TfrmTracker : public QWidget {
    Q_OBJECT
public:
    TfrmTracker(TrackerHost host, QWidget* owner = nullptr);

    // The current pattern, 1..8.
    int pattern() const;
    TrackerGrid* grid() const { return grid_; }
    const TrackerPattern& cells() const { return cells_; }
    const TSGClipBoard& clipBoard() const { return clip_; }

    // Reads the current pattern from the FSeq into the grid; unstored
    // changes are dropped.
    void btnOpenClick();
    // Writes the cells changed since the pattern was opened (with the rows
    // that repeat them) into the FSeq; a bad cell stores nothing.
    void btnSaveClick();
    // True while the grid holds changes that are not in the FSeq.
    bool hasUnstoredEdits() const;
    // Before the grid's changes could be lost: asks Store / Discard /
    // Cancel when there are any. False for Cancel (or a store that failed).
    bool settle();
    void btnClearClick();
    void EditCopyExecute();
    void EditPasteExecute();
    void EditDeleteExecute();
    void EditCutExecute();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addEditAction(const char* name, const QString& caption, const QString& hint, const QKeySequence& shortcut,
                           void (TfrmTracker::*handler)());
    enum class StoreWhat { Changed, Everything };
    // Checks the whole grid, then takes the undo snapshot and stores it.
    void store(StoreWhat what);
    void showBeyond();

    TrackerHost host_;
    TrackerPattern cells_;
    TrackerPattern opened_;   // the pattern as the FSeq held it when opened
    int pattern_ = 1;
    TSGClipBoard clip_;
    TrackerGrid* grid_;
    QSpinBox* spPattern_;
    QSpinBox* StepSize_;
    QLabel* lblBeyond_;
    bool leftForModal_ = false;
};

}  // namespace vocalith
