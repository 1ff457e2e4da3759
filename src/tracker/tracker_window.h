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

    // Reads the current pattern from the FSeq into the grid.
    void btnOpenClick();
    // Writes the grid into the FSeq (a bad cell stores nothing).
    void btnSaveClick();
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
    // Checks the whole grid, then takes the undo snapshot and stores it.
    void store();
    void showBeyond();

    TrackerHost host_;
    TrackerPattern cells_;
    TSGClipBoard clip_;
    TrackerGrid* grid_;
    QSpinBox* spPattern_;
    QSpinBox* StepSize_;
    QLabel* lblBeyond_;
    bool leftForModal_ = false;
};

}  // namespace vocalith
