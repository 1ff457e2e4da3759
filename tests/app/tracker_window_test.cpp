// The tracker window as the user reaches it: Tools > Tracker, keys typed
// into the grid, its buttons and shortcuts, and the main window's Undo.

#include "editing_fixture.h"

#include "model/note_text.h"
#include "app/tracker_controller.h"
#include "tracker/tracker_grid.h"
#include "tracker/tracker_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>

#include <functional>

namespace vocalith::test {
namespace {

class TrackerWindowTest : public EditingTest {
protected:
    // Starts the program on a marked FSeq and shows the tracker through its menu item.
    void StartTracker(int voicedLevel = 10)
    {
        Start();
        Doc() = MarkedFSeq(3, voicedLevel, 20);
        Action("ToolTracker")->trigger();
        tracker = main->tracker().window();
        ASSERT_TRUE(tracker);
        ASSERT_TRUE(tracker->isVisible());
        grid = tracker->grid();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tracker));
    }
    // The tracker active, so that its shortcuts reach it.
    void Activate(QWidget* window = nullptr)
    {
        window = window ? window : tracker;
        ActivateWindow(window);
        if (::testing::Test::HasFatalFailure())
            return;
        if (window == tracker)
            grid->setFocus();
    }
    std::string Cell(int col, int row) { return tracker->cells().cell(col, row); }
    int VLevel(int frame, int op = 0) { return FSeqGetVLevel(Doc(), static_cast<std::uint16_t>(frame), static_cast<std::uint8_t>(op)); }

    TfrmTracker* tracker = nullptr;
    TrackerGrid* grid = nullptr;
};

// The headers name each column's curve and operator; a switched-off
// operator (frequency 0) shows "--", tells no hertz and is stored as 0.
TEST_F(TrackerWindowTest, HeadersNameTheOperatorAndAnOffFrequencyStaysZero)
{
    Start();
    Doc() = MarkedFSeq(3, 10, 20);
    for (int frame = 0; frame < 64; ++frame)
        FSeqSetVFreq(Doc(), frame, 1, 0);
    Action("ToolTracker")->trigger();
    tracker = main->tracker().window();
    grid = tracker->grid();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tracker));
    const int note = kFirstVoicedColumn + 3;   // voiced operator 2
    EXPECT_EQ(Cell(note, 1), "--");
    EXPECT_EQ(Cell(note + 1, 1), "-");

    const auto tipAt = [&](int col, int y) {
        QToolTip::hideText();
        const QPoint pos(grid->cellRect(col, 1).center().x(), y);
        QHelpEvent help(QEvent::ToolTip, pos, grid->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(tipAt(note, grid->cellRect(note, 1).center().y()), "") << "no hertz for an operator that is off";
    EXPECT_EQ(tipAt(note, 2), "Voiced 2: note") << "the line over the column headers";
    EXPECT_EQ(tipAt(note + 2, grid->cellRect(note, 0).center().y()), "Voiced 2: level (0 silent, 127 loudest)");
    EXPECT_EQ(tipAt(kFirstUnvoicedColumn + 1, 2), "Unvoiced 1: octave");

    Click(tracker->findChild<QPushButton*>("btnSave"));
    EXPECT_EQ(FSeqGetVFreq(Doc(), 10, 1), 0);
}

TEST_F(TrackerWindowTest, ToolsTrackerShowsHidesAndMarksThePattern)
{
    StartTracker();
    QAction* item = Action("ToolTracker");
    EXPECT_EQ(item->text(), "&Tracker");
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(item->statusTip(), "Show/Hide the Amazing FSeq Tracker ");
    EXPECT_EQ(tracker->windowTitle(), "The Amazing FSEQ Tracker");
    EXPECT_EQ(tracker->findChild<QPushButton*>("btnOpen")->text(), "&Open From FSeq");
    EXPECT_EQ(tracker->findChild<QPushButton*>("btnSave")->text(), "&Save To FSeq");
    EXPECT_EQ(tracker->findChild<QPushButton*>("btnClear")->text(), "C&lear Pattern");
    EXPECT_EQ(Find<QSpinBox>("StepSize")->value(), 4);

    // Shown: the grid holds the FSeq and the curve display marks pattern 1.
    EXPECT_EQ(Cell(5, 1), "117");
    EXPECT_EQ(view->trackerPattern(), std::optional<int>(1));

    // Another pattern reloads the grid and moves the band.
    FSeqSetVLevel(Doc(), 128, 0, 100);
    Find<QSpinBox>("spPattern")->setValue(3);
    EXPECT_EQ(Cell(5, 1), "27");
    EXPECT_EQ(view->trackerPattern(), std::optional<int>(3));

    // F2 hides it again; the band goes.
    item->trigger();
    EXPECT_FALSE(tracker->isVisible());
    EXPECT_EQ(view->trackerPattern(), std::nullopt);
    item->trigger();
    EXPECT_TRUE(tracker->isVisible());
    tracker->close();
    EXPECT_EQ(view->trackerPattern(), std::nullopt);
}

TEST_F(TrackerWindowTest, KeysTypeNotesOctavesAndLevels)
{
    StartTracker();
    // Q in operator 1's voiced note column, StepSize 4: "C ", "1", row 5.
    grid->selectCell(3, 1);
    QTest::keyClick(grid, Qt::Key_Q);
    EXPECT_EQ(Cell(3, 1), "C ");
    EXPECT_EQ(Cell(4, 1), "1");
    EXPECT_EQ(grid->currentRow(), 5);
    // StepSize 2 steps two rows.
    Find<QSpinBox>("StepSize")->setValue(2);
    QTest::keyClick(grid, Qt::Key_P);
    EXPECT_EQ(Cell(3, 5), "E ");
    EXPECT_EQ(Cell(4, 5), "2");
    EXPECT_EQ(grid->currentRow(), 7);
    // The pitch column stays on its row.
    grid->selectCell(1, 9);
    QTest::keyClick(grid, Qt::Key_2);
    EXPECT_EQ(Cell(1, 9), "C#");
    EXPECT_EQ(grid->currentRow(), 9);

    // A digit in an octave column writes it and moves 4 rows; + and - step.
    grid->selectCell(2, 1);
    QTest::keyClick(grid, Qt::Key_7);
    EXPECT_EQ(Cell(2, 1), "7");
    EXPECT_EQ(grid->currentRow(), 5);
    QTest::keyClick(grid, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(grid, Qt::Key_Equal);
    EXPECT_EQ(Cell(2, 5), "2");
    QTest::keyClick(grid, Qt::Key_Minus);
    EXPECT_EQ(Cell(2, 5), "1");
    EXPECT_EQ(grid->currentRow(), 5);

    // A level is typed in place and kept with Return; Escape gives the old text back.
    grid->selectCell(5, 3);
    QTest::keyClicks(grid, "64");
    EXPECT_TRUE(grid->editing());
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_FALSE(grid->editing());
    EXPECT_EQ(Cell(5, 3), "64");
    QTest::keyClicks(grid, "9");
    EXPECT_EQ(Cell(5, 3), "9");
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(Cell(5, 3), "64");
    // Note keys in a level column are text, not notes.
    grid->selectCell(5, 4);
    QTest::keyClick(grid, Qt::Key_Q);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(Cell(5, 4), "q");
    EXPECT_EQ(grid->currentRow(), 5);

    // Tab moves to the next cell, at the end of a row to the next row.
    grid->selectCell(49, 2);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentCol(), 50);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentCol(), 1);
    EXPECT_EQ(grid->currentRow(), 3);
    QTest::keyClick(grid, Qt::Key_Backtab);
    EXPECT_EQ(grid->currentCol(), 50);

    // The current row sits in the middle of the visible rows.
    grid->selectCell(1, 40);
    EXPECT_EQ(grid->topRow(), std::max(1, 40 - grid->visibleRows() / 2));
    grid->selectCell(1, 2);
    EXPECT_EQ(grid->topRow(), 1);
    EXPECT_EQ(Doc(), MarkedFSeq(3, 10, 20)) << "typing stores nothing";
}

TEST_F(TrackerWindowTest, SaveStoresThePatternAndUndoBringsItBack)
{
    StartTracker();
    const TFSeq before = Doc();
    grid->selectCell(5, 3);
    QTest::keyClicks(grid, "64");
    QTest::keyClick(grid, Qt::Key_Return);
    Click(tracker->findChild<QPushButton*>("btnSave"));
    EXPECT_EQ(VLevel(1), 10);
    EXPECT_EQ(VLevel(2), 63);
    EXPECT_EQ(VLevel(63), 63);
    EXPECT_EQ(VLevel(64), 10);
    EXPECT_EQ(UndoCaption(), "&Undo Tracker");

    Action("EditUndo")->trigger();
    EXPECT_EQ(Doc(), before);

    // Clear keeps row 1's notes and silences the pattern.
    Click(tracker->findChild<QPushButton*>("btnClear"));
    EXPECT_EQ(VLevel(0), 127);
    EXPECT_EQ(VLevel(63, 7), 127);
    EXPECT_EQ(FSeqGetVFreq(Doc(), 63, 0), NoteTextToFreq(FreqToNoteText(2222)));
    EXPECT_EQ(VLevel(64), 10);
    Action("EditUndo")->trigger();
    EXPECT_EQ(Doc(), before);
}

TEST_F(TrackerWindowTest, ABadCellStoresNothingAndIsSelected)
{
    StartTracker();
    const TFSeq before = Doc();
    grid->selectCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Z);   // would change every frame's pitch
    grid->selectCell(8, 20);
    QTest::keyClicks(grid, "abc");
    QTest::keyClick(grid, Qt::Key_Return);
    grid->selectCell(1, 1);
    Click(tracker->findChild<QPushButton*>("btnSave"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.lastText(), "'abc' is not a valid integer value");
    messages.shown.clear();
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(UndoCaption(), "&Undo");
    EXPECT_EQ(grid->currentCol(), 8);
    EXPECT_EQ(grid->currentRow(), 20);
    EXPECT_EQ(Cell(8, 20), "abc");
}

// The real message box takes the activation and gives it back: that is no
// switch to another window, so the grid keeps the bad cell to mend.
TEST_F(TrackerWindowTest, ComingBackFromTheMessageBoxKeepsTheGrid)
{
    StartTracker();
    Activate();
    grid->selectCell(8, 20);
    QTest::keyClicks(grid, "abc");
    QTest::keyClick(grid, Qt::Key_Return);
    SetAppMessages(nullptr);
    bool boxSeen = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            boxSeen = true;
            box->close();
        }
    });
    closer.start(20);
    grid->selectCell(1, 1);
    Click(tracker->findChild<QPushButton*>("btnSave"));
    closer.stop();
    SetAppMessages(&messages);
    ASSERT_TRUE(boxSeen);
    Activate();
    // Coming back, the grid returns to the cell that was refused.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->currentCol() == 8 && grid->currentRow() == 20; }, 10000));
    EXPECT_EQ(Cell(8, 20), "abc");
    EXPECT_EQ(grid->currentCol(), 8);
    EXPECT_EQ(grid->currentRow(), 20);
}

TEST_F(TrackerWindowTest, CutCopyPasteAndDeleteThroughTheShortcuts)
{
    Start();
    Doc() = MarkedFSeq(3, 10, 20);
    FSeqSetVLevel(Doc(), 4, 0, 50);   // row 5 of pattern 1 shows "77"
    Action("ToolTracker")->trigger();
    tracker = main->tracker().window();
    grid = tracker->grid();
    Activate();
    ASSERT_EQ(Cell(5, 5), "77");
    ASSERT_EQ(Cell(5, 6), "117");

    // Copy row 5's level, paste it two rows down: frames 6.. follow it.
    grid->selectCell(5, 5);
    QTest::keySequence(grid, QKeySequence("Ctrl+C"));
    EXPECT_EQ(tracker->clipBoard().LastCol, 0);
    grid->selectCell(5, 7);
    QTest::keySequence(grid, QKeySequence("Ctrl+V"));
    EXPECT_EQ(Cell(5, 7), "77");
    EXPECT_EQ(VLevel(5), 10);
    EXPECT_EQ(VLevel(6), 50);
    EXPECT_EQ(VLevel(63), 50);
    EXPECT_EQ(UndoCaption(), "&Undo Tracker");

    // Cut row 5's cell: it takes row 4's value from above.
    Action("EditUndo")->trigger();
    grid->selectCell(5, 5);
    QTest::keySequence(grid, QKeySequence("Ctrl+X"));
    EXPECT_EQ(Cell(5, 5), "");
    EXPECT_EQ(VLevel(4), 10);
    EXPECT_EQ(UndoCaption(), "&Undo Tracker");

    // A block with Shift+arrows, deleted with Del.
    grid->selectCell(3, 1);
    QTest::keyClick(grid, Qt::Key_Q);   // operator 1 note, now at row 5
    grid->selectCell(4, 2);
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid->selection().bottom, 3);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(FSeqGetVFreq(Doc(), 0, 0), NoteTextToFreq("C 1"));

    // Deleting row 1's level leaves nothing to fill from: reported, nothing stored.
    const TFSeq before = Doc();
    grid->selectCell(5, 1);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(messages.lastText(), "'' is not a valid integer value");
    messages.shown.clear();
    EXPECT_EQ(Doc(), before);
}

TEST_F(TrackerWindowTest, MouseSelectsF2HidesAndThePopUpHoldsTheEditCommands)
{
    StartTracker();
    Activate();
    // A click makes a cell current, a drag with the button held extends the block.
    auto* area = grid->viewport();
    QTest::mouseClick(area, Qt::LeftButton, {}, grid->cellRect(6, 3).center());
    EXPECT_EQ(grid->currentCol(), 6);
    EXPECT_EQ(grid->currentRow(), 3);
    QTest::mousePress(area, Qt::LeftButton, {}, grid->cellRect(6, 3).center());
    QMouseEvent move(QEvent::MouseMove, grid->cellRect(8, 5).center(), area->mapToGlobal(grid->cellRect(8, 5).center()),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, grid->cellRect(8, 5).center());
    const CellRect sel = grid->selection();
    EXPECT_EQ(std::vector<int>({sel.left, sel.top, sel.right, sel.bottom}), std::vector<int>({6, 3, 8, 5}));

    QStringList names;
    for (QAction* a : tracker->findChild<QMenu*>("PopupMenu1")->actions())
        names << a->objectName();
    EXPECT_EQ(names, (QStringList{"TrackerCut", "TrackerCopy", "TrackerPaste", "TrackerDelete"}));

    // F2 works from the tracker too.
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_FALSE(tracker->isVisible());
    EXPECT_EQ(view->trackerPattern(), std::nullopt);
}

TEST_F(TrackerWindowTest, PatternsBeyondTheFrameCountAreMarked)
{
    Start();
    Doc() = MarkedFSeq(0, 10, 20);   // 128 frames
    Action("ToolTracker")->trigger();
    tracker = main->tracker().window();
    auto* beyond = Find<QLabel>("lblBeyond");
    EXPECT_TRUE(beyond->text().isEmpty());
    Find<QSpinBox>("spPattern")->setValue(3);
    EXPECT_FALSE(beyond->text().isEmpty());
    EXPECT_EQ(Cell(5, 1), "127");
    const TFSeq before = Doc();
    Click(tracker->findChild<QPushButton*>("btnSave"));
    EXPECT_EQ(Doc(), before);
}

TEST_F(TrackerWindowTest, BecomingActiveReloadsTheGridUnlessItHoldsTyping)
{
    StartTracker();
    Activate();
    Activate(main);
    FSeqSetVLevel(Doc(), 5, 0, 0);
    Activate();
    EXPECT_EQ(Cell(5, 6), "127");

    // Typing not stored yet stays through a visit to the main window.
    grid->selectCell(5, 3);
    QTest::keyClicks(grid, "64");
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(Cell(5, 3), "64");
    Activate(main);
    FSeqSetVLevel(Doc(), 9, 0, 0);
    Activate();
    EXPECT_EQ(Cell(5, 3), "64");
    EXPECT_TRUE(tracker->hasUnstoredEdits());
}

// Typing in the grid is not in the FSeq until stored; every way of leaving
// the pattern asks, and each answer does what it says.
TEST_F(TrackerWindowTest, LeavingAPatternWithTypingAsksStoreDiscardOrCancel)
{
    struct Leave {
        const char* name;
        std::function<void()> leave;
        std::function<bool()> left;   // the grid was given up
    } ways[] = {
        {"another pattern", [this] { Find<QSpinBox>("spPattern")->setValue(2); },
         [this] { return tracker->pattern() == 2; }},
        {"Tools > Tracker", [this] { Action("ToolTracker")->trigger(); }, [this] { return !tracker->isVisible(); }},
        {"closing the window", [this] { tracker->close(); }, [this] { return !tracker->isVisible(); }},
    };
    const SaveAnswer answers[] = {SaveAnswer::Save, SaveAnswer::Discard, SaveAnswer::Cancel};
    for (const Leave& way : ways) {
        for (SaveAnswer answer : answers) {
            SCOPED_TRACE(std::string(way.name) + " answered " + std::to_string(static_cast<int>(answer)));
            StartTracker();
            const TFSeq before = Doc();
            grid->selectCell(5, 3);
            QTest::keyClicks(grid, "64");
            QTest::keyClick(grid, Qt::Key_Return);
            messages.saveAnswer = answer;
            way.leave();
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].kind, "askSave");
            EXPECT_EQ(messages.lastText(),
                      "Pattern 1 has changes that are not in the FSeq yet. Store them in the FSeq (Save To FSeq)?");
            messages.shown.clear();
            EXPECT_EQ(way.left(), answer != SaveAnswer::Cancel);
            EXPECT_EQ(VLevel(2), answer == SaveAnswer::Save ? 63 : 10);
            if (answer == SaveAnswer::Cancel) {
                EXPECT_EQ(tracker->pattern(), 1);
                EXPECT_EQ(Find<QSpinBox>("spPattern")->value(), 1);
                EXPECT_EQ(Cell(5, 3), "64");
                EXPECT_EQ(Doc(), before);
            }
            // Nothing left to ask about afterwards.
            if (answer != SaveAnswer::Cancel) {
                EXPECT_FALSE(tracker->hasUnstoredEdits());
            }
            app.reset();
        }
    }
}

// Save To FSeq writes what was typed (and the rows that repeat it) and no
// other byte: values off the note grid and silent operators stay as they are.
TEST_F(TrackerWindowTest, SaveWritesOnlyWhatWasTyped)
{
    StartTracker();
    for (int frame = 0; frame < 64; ++frame) {
        FSeqSetPitch(Doc(), frame, 1111 + frame);
        FSeqSetUFreq(Doc(), frame, 6, 0);
        FSeqSetVLevel(Doc(), frame, 2, frame);
    }
    tracker->btnOpenClick();
    const TFSeq before = Doc();
    grid->selectCell(5, 60);
    QTest::keyClicks(grid, "100");
    QTest::keyClick(grid, Qt::Key_Return);
    Click(tracker->findChild<QPushButton*>("btnSave"));
    TFSeq expected = before;
    for (int frame = 59; frame < 64; ++frame)
        FSeqSetVLevel(expected, frame, 0, 27);
    EXPECT_EQ(Doc(), expected);

    // A level out of range is named, not clamped, and nothing is stored.
    grid->selectCell(8, 10);
    QTest::keyClicks(grid, "500");
    QTest::keyClick(grid, Qt::Key_Return);
    Click(tracker->findChild<QPushButton*>("btnSave"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.lastText(), "Level 500 is out of range: levels run from 0 (silent) to 127 (loudest)");
    messages.shown.clear();
    EXPECT_EQ(Doc(), expected);
    EXPECT_EQ(grid->currentCol(), 8);
    EXPECT_EQ(grid->currentRow(), 10);
    messages.saveAnswer = SaveAnswer::Discard;
    tracker->close();
    messages.shown.clear();
}

}  // namespace
}  // namespace vocalith::test
