#include "tracker/tracker_window.h"

#include "tracker/tracker_grid.h"
#include "ui/hint.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <climits>
#include <utility>

namespace vocalith {

TfrmTracker::TfrmTracker(TrackerHost host, QWidget* owner) : QWidget(owner, Qt::Window), host_(std::move(host))
{
    setObjectName("frmTracker");
    setWindowTitle("The Amazing FSEQ Tracker");

    grid_ = new TrackerGrid(cells_, this);
    grid_->setObjectName("TrackerGrid");

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName("ActionToolBar1");
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* popup = new QMenu(grid_);
    popup->setObjectName("PopupMenu1");
    struct Edit {
        const char* name;
        const char* caption;
        const char* hint;
        QKeySequence shortcut;
        void (TfrmTracker::*handler)();
    } edits[] = {
        {"TrackerCut", "Cu&t", "Cut|Cuts the selected cells into the tracker's buffer", QKeySequence("Ctrl+X"), &TfrmTracker::EditCutExecute},
        {"TrackerCopy", "&Copy", "Copy|Copies the selected cells into the tracker's buffer", QKeySequence("Ctrl+C"), &TfrmTracker::EditCopyExecute},
        {"TrackerPaste", "&Paste", "Paste|Pastes the tracker's buffer at the selected cell", QKeySequence("Ctrl+V"), &TfrmTracker::EditPasteExecute},
        {"TrackerDelete", "&Delete", "Delete|Empties the selected cells", QKeySequence(Qt::Key_Delete), &TfrmTracker::EditDeleteExecute},
    };
    for (const Edit& e : edits) {
        QAction* action = addEditAction(e.name, e.caption, e.hint, e.shortcut, e.handler);
        toolbar->addAction(action);
        popup->addAction(action);
    }
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& pos) { popup->popup(grid_->mapToGlobal(pos)); });

    auto* btnOpen = GuardedButton(this, "btnOpen", "&Open From FSeq", [this] { btnOpenClick(); });
    auto* btnSave = GuardedButton(this, "btnSave", "&Save To FSeq", [this] { btnSaveClick(); });
    auto* btnClear = GuardedButton(this, "btnClear", "C&lear Pattern", [this] { btnClearClick(); });
    SetHint(btnOpen, "Open From FSeq|Reads the pattern from the FSeq; unsaved cells are dropped");
    SetHint(btnSave, "Save To FSeq|Writes the pattern into the FSeq");
    SetHint(btnClear, "Clear Pattern|Gives every frame of the pattern row 0's notes and silences its levels");

    auto* lblPattern = new QLabel("Pattern", this);
    spPattern_ = new QSpinBox(this);
    spPattern_->setObjectName("spPattern");
    spPattern_->setRange(1, kPatternCount);
    lblPattern->setBuddy(spPattern_);
    auto* lblStepSize = new QLabel("StepSize", this);
    StepSize_ = new QSpinBox(this);
    StepSize_->setObjectName("StepSize");
    StepSize_->setRange(INT_MIN, INT_MAX);
    StepSize_->setValue(4);
    SetHint(StepSize_, "StepSize|Rows the cursor moves after a note is typed in an operator's column");
    lblStepSize->setBuddy(StepSize_);
    lblBeyond_ = new QLabel(this);
    lblBeyond_->setObjectName("lblBeyond");
    lblBeyond_->setStyleSheet("color: #808080");

    connect(spPattern_, &QSpinBox::valueChanged, this, [this](int chosen) {
        Guarded([this, chosen] {
            if (chosen == pattern_)
                return;
            // Cancelled, or a store that met a bad cell: the pattern stays.
            auto stay = [this] {
                const QSignalBlocker quiet(spPattern_);
                spPattern_->setValue(pattern_);
            };
            bool settled = false;
            try {
                settled = settle();
            } catch (...) {
                stay();
                throw;
            }
            if (!settled) {
                stay();
                return;
            }
            pattern_ = chosen;
            btnOpenClick();
            host_.DrawFSeq();
        });
    });
    connect(StepSize_, &QSpinBox::valueChanged, grid_, &TrackerGrid::setStepSize);

    auto* controls = new QHBoxLayout;
    controls->addWidget(btnOpen);
    controls->addWidget(btnSave);
    controls->addWidget(btnClear);
    controls->addSpacing(12);
    controls->addWidget(lblPattern);
    controls->addWidget(spPattern_);
    controls->addWidget(lblStepSize);
    controls->addWidget(StepSize_);
    controls->addWidget(lblBeyond_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(toolbar);
    layout->addLayout(controls);
    layout->addWidget(grid_, 1);

    grid_->setFocus();
    resize(sizeHint());
}

QAction* TfrmTracker::addEditAction(const char* name, const QString& caption, const QString& hint,
                                    const QKeySequence& shortcut, void (TfrmTracker::*handler)())
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    SetHint(action, hint);
    connect(action, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    addAction(action);
    return action;
}

int TfrmTracker::pattern() const { return pattern_; }

bool TfrmTracker::hasUnstoredEdits() const { return cells_ != opened_; }

bool TfrmTracker::settle()
{
    grid_->closeEditor();
    if (!hasUnstoredEdits())
        return true;
    const std::string text = "Pattern " + std::to_string(pattern_) +
                             " has changes that are not in the FSeq yet. Store them in the FSeq (Save To FSeq)?";
    switch (AppMessages().askSave(windowTitle().toStdString(), text, "&Store")) {
    case SaveAnswer::Save:
        store(StoreWhat::Changed);
        return true;
    case SaveAnswer::Discard:
        btnOpenClick();
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

void TfrmTracker::showBeyond()
{
    const TFSeq& doc = host_.document();
    const bool beyond = PatternBeyondFSeq(doc, pattern());
    grid_->setPatternBeyond(beyond);
    lblBeyond_->setText(beyond ? QString("beyond the %1 frames of this FSeq: not stored").arg(FSeqFrameCount(doc)) : QString());
}

void TfrmTracker::btnOpenClick()
{
    OpenFromFSeq(cells_, host_.document(), pattern());
    opened_ = cells_;
    grid_->reload();
    showBeyond();
}

void TfrmTracker::store(StoreWhat what)
{
    grid_->closeEditor();
    grid_->viewport()->update();
    PatternValues values;
    try {
        values = ReadPattern(cells_);
    } catch (const BadCellError& e) {
        grid_->selectCell(e.col, e.row);
        throw;
    }
    const PatternMask mask = what == StoreWhat::Everything ? EveryValue() : ChangedValues(cells_, opened_);
    host_.StoreUndo("Tracker");
    StorePattern(host_.document(), pattern(), values, mask);
    // The grid as it stands is now what the FSeq holds.
    opened_ = cells_;
    host_.DrawFSeq();
}

void TfrmTracker::btnSaveClick() { store(StoreWhat::Changed); }

void TfrmTracker::btnClearClick()
{
    ClearPattern(cells_);
    // Clear gives every frame of the pattern row 1's notes, whatever the grid showed.
    store(StoreWhat::Everything);
}

void TfrmTracker::EditCopyExecute()
{
    grid_->closeEditor();
    clip_ = CopyCells(cells_, grid_->selection());
}

void TfrmTracker::EditPasteExecute()
{
    if (clip_.LastCol < 0 || clip_.LastRow < 0)
        return;   // nothing copied yet
    const CellRect sel = grid_->selection();
    PasteCells(cells_, clip_, sel.left, sel.top);
    store(StoreWhat::Changed);
}

void TfrmTracker::EditDeleteExecute()
{
    DeleteCells(cells_, grid_->selection());
    store(StoreWhat::Changed);
}

void TfrmTracker::EditCutExecute()
{
    EditCopyExecute();
    EditDeleteExecute();
}

void TfrmTracker::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        // A message box of our own (a bad cell) is no switch to another
        // window: coming back from it keeps the grid as the user left it.
        if (!isActiveWindow())
            leftForModal_ = QApplication::activeModalWidget() != nullptr;
        else if (std::exchange(leftForModal_, false) == false && !hasUnstoredEdits())
            // Back from the main window: the grid shows what the curves
            // hold now, unless it holds typing not stored yet.
            Guarded([this] { btnOpenClick(); });
    }
    QWidget::changeEvent(event);
}

void TfrmTracker::closeEvent(QCloseEvent* event)
{
    bool settled = false;
    Guarded([&] { settled = settle(); });
    if (!settled) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    hide();
    // The curve display drops the pattern band.
    Guarded([this] { host_.DrawFSeq(); });
}

}  // namespace vocalith
