// The edit commands as the user reaches them: menu and context-menu items,
// shortcuts and the buttons of the "Selection and Effects" panel.

#include "editing_fixture.h"
#include "wandering_curves.h"

#include "editor/effects_panel.h"

#include "editor/edit_commands.h"
#include "ui/hint.h"

#include <QDoubleSpinBox>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QApplication>
#include <QMenuBar>
#include <QTimer>

namespace vocalith::test {
namespace {

class EditPanelTest : public EditingTest {
protected:
    int VFreq(int frame, int op = 0) { return FSeqGetVFreq(Doc(), static_cast<std::uint16_t>(frame), static_cast<std::uint8_t>(op)); }
};

TEST_F(EditPanelTest, ContextMenuHoldsTheEditCommands)
{
    Start();
    QStringList names;
    for (QAction* a : Find<QMenu>("PopupMenu1")->actions())
        if (!a->isSeparator())
            names << a->objectName();
    EXPECT_EQ(names, (QStringList{"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditDelete", "EditSmooth", "EditReverse",
                                  "EditNormalise", "EditSelectAll", "ViewHighQualityDisplay", "actRedraw"}));
    EXPECT_EQ(Action("EditCut")->statusTip(), "Cut|Cuts the selection and puts it on the Clipboard");
    EXPECT_EQ(Action("EditSelectAll")->statusTip(), "Select All|Selects the entire document");
}

// Every command says what the undo item undoes.
TEST_F(EditPanelTest, ButtonsAndShortcutsNameTheUndo)
{
    Start();
    FillWanderingCurves(Doc(), 7, false);
    // No level at the loudest, so Normalise has something to do.
    for (int f = 0; f < FSeqFrameCount(Doc()); ++f)
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVLevel(Doc(), f, op, std::max(20, static_cast<int>(FSeqGetVLevel(Doc(), f, op))));
            FSeqSetULevel(Doc(), f, op, std::max(20, static_cast<int>(FSeqGetULevel(Doc(), f, op))));
        }
    main->state().curves.set();
    struct Case {
        const char* control;   // a button, or empty for the shortcut
        QKeySequence keys;
        const char* caption;
    };
    const Case cases[] = {
        {"btnClear", {}, "&Undo Delete"},
        {"btnSmooth", {}, "&Undo Smooth"},
        {"btnReverse", {}, "&Undo Reverse"},
        {"btnNormalise", {}, "&Undo Normalise"},
        {"btnMakeFixed", {}, "&Undo Make Fixed"},
        {"btnUp", {}, "&Undo Move"},
        {"btnLeft", {}, "&Undo Move"},
        {"", QKeySequence("Ctrl+V"), "&Undo Paste"},
        {"", QKeySequence("Ctrl+X"), "&Undo Delete"},
        {"", QKeySequence(Qt::Key_Delete), "&Undo Delete"},
    };
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    view->setFocus();
    for (const Case& c : cases) {
        Action("EditUndo")->trigger();
        ASSERT_EQ(UndoCaption(), "&Undo");
        if (*c.control)
            Click(Find(c.control));
        else
            QTest::keySequence(view, c.keys);
        EXPECT_EQ(UndoCaption(), c.caption) << c.control << c.keys.toString().toStdString();
    }
    QTest::keySequence(view, QKeySequence("Ctrl+A"));
    EXPECT_EQ(main->state().SelEnd, 511);
}

TEST_F(EditPanelTest, ScaleModeScalesByTheFactorAndHidesLeftAndRight)
{
    Start();
    SelectCurves({0});
    main->state().SelStart = 40;
    main->state().SelEnd = 41;
    Click(Find("rdScale"));
    EXPECT_FALSE(Find("btnLeft")->isVisible());
    EXPECT_FALSE(Find("btnRight")->isVisible());
    EXPECT_FALSE(Find("spStepSize")->isVisible());
    EXPECT_TRUE(Find("spStepSizeFloat")->isVisible());
    EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>("spStepSizeFloat")->value(), 1.1);

    FSeqSetVFreq(Doc(), 40, 0, 500);
    Click(Find("btnUp"));
    EXPECT_EQ(VFreq(40), 550);
    EXPECT_EQ(UndoCaption(), "&Undo Scale");
    FSeqSetVFreq(Doc(), 40, 0, 500);
    Click(Find("btnDown"));
    EXPECT_EQ(VFreq(40), 455);

    Click(Find("rdMove"));
    EXPECT_TRUE(Find("btnLeft")->isVisible());
    EXPECT_TRUE(Find("spStepSize")->isVisible());
    EXPECT_FALSE(Find("spStepSizeFloat")->isVisible());
}

TEST_F(EditPanelTest, ArrowsSlideByTheStepSize)
{
    Start();
    SelectCurves({32});
    auto* step = Find<QSpinBox>("spStepSize");
    EXPECT_EQ(step->value(), 4);
    QTest::keyClick(step, Qt::Key_Down);
    QTest::keyClick(step, Qt::Key_Down);
    ASSERT_EQ(step->value(), 2);
    for (int f = 0; f < 10; ++f)
        FSeqSetPitch(Doc(), f, 1000 + f);
    main->state().SelStart = 0;
    main->state().SelEnd = 9;
    Click(Find("btnRight"));
    // Right by 2 over A..J: B B B B C D E F G H.
    const int expected[] = {1001, 1001, 1001, 1001, 1002, 1003, 1004, 1005, 1006, 1007};
    for (int f = 0; f < 10; ++f)
        EXPECT_EQ(FSeqGetPitch(Doc(), static_cast<std::uint16_t>(f)), expected[f]) << f;
    Click(Find("btnUp"));
    EXPECT_EQ(FSeqGetPitch(Doc(), 4), 1002 + 2 * 128);
}

// Copy, click near the end, paste: the frames that do not exist are skipped
// and the next redraw lowers the selection end.
TEST_F(EditPanelTest, CopyAndPasteThroughTheMenuItems)
{
    Start();
    SelectCurves({0});
    for (int f = 0; f < 512; ++f)
        FSeqSetVFreq(Doc(), f, 0, 3 * f);
    const int y = view->height() / 2;
    Press({XOfFrame(100), y});
    Move({XOfFrame(199), y});
    Release({XOfFrame(199), y});
    Action("EditCopy")->trigger();
    EXPECT_EQ(main->editCommands()->CurveClipboard().Span, 99);
    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, InWindow(view, {XOfFrame(450), y}));
    Action("EditPaste")->trigger();
    EXPECT_EQ(VFreq(450), 300);
    EXPECT_EQ(VFreq(511), 3 * 161);
    EXPECT_EQ(main->state().SelStart, 450);
    EXPECT_EQ(main->state().SelEnd, 511);
    EXPECT_EQ(UndoCaption(), "&Undo Paste");

    // An empty selection copies the whole FSeq and stays empty.
    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, InWindow(view, {XOfFrame(20), y}));
    Action("EditCopy")->trigger();
    EXPECT_EQ(main->editCommands()->CurveClipboard().Span, 511);
    EXPECT_EQ(main->state().SelStart, 20);
    EXPECT_EQ(main->state().SelEnd, 20);
}

TEST_F(EditPanelTest, SmoothAndNormaliseWithNothingSelected)
{
    Start();
    SelectCurves({});
    for (int f = 0; f < 512; ++f)
        FSeqSetVLevel(Doc(), f, 3, 40 + f % 50);
    const TFSeq before = Doc();
    Click(Find("btnSmooth"));
    EXPECT_EQ(Doc(), before) << "no curve checked";
    Click(Find("btnNormalise"));
    EXPECT_EQ(FSeqGetVLevel(Doc(), 0, 3), 0) << "40 was the strongest level";
    EXPECT_EQ(main->state().SelStart, main->state().SelEnd);
}

// A command that finds nothing to change takes no undo step, leaves the
// saved file unmodified and says so: Normalise on levels that already reach
// the strongest, Smooth on a level pitch.
TEST_F(EditPanelTest, ACommandWithNothingToChangeLeavesTheFileUnmodified)
{
    Start();
    for (int f = 0; f < 512; ++f) {
        FSeqSetVLevel(Doc(), f, 0, f % 2 ? 0 : 90);
        FSeqSetPitch(Doc(), f, 9000);
    }
    const std::string file = (dir / "flat.syx").string();
    main->documents().saveAs(file);
    ASSERT_FALSE(main->isWindowModified());
    const TFSeq saved = Doc();
    const std::string undoBefore = UndoCaption();
    SelectCurves({32});
    for (const char* button : {"btnNormalise", "btnSmooth"}) {
        SCOPED_TRACE(button);
        Click(Find(button));
        EXPECT_EQ(Doc(), saved);
        EXPECT_FALSE(main->isWindowModified());
        EXPECT_EQ(UndoCaption(), undoBefore);
    }
    EXPECT_EQ(main->statusPanel(0)->text(), "Smooth: nothing to change");
}

// Smooth Width sets how far Smooth reaches, from the button and the menu alike.
TEST_F(EditPanelTest, SmoothWidthSpreadsASpikeOverMoreFrames)
{
    Start();
    SelectCurves({32});
    auto* width = Find<QSpinBox>("spSmoothWidth");
    EXPECT_EQ(width->value(), kDefaultSmoothWidth);
    for (int w : {1, 4}) {
        SCOPED_TRACE(w);
        for (int f = 0; f < 512; ++f)
            FSeqSetPitch(Doc(), f, f == 100 ? 12800 : 0);
        width->setValue(w);
        Action("EditSmooth")->trigger();
        for (int f = 100 - 5; f <= 100 + 5; ++f)
            EXPECT_EQ(FSeqGetPitch(Doc(), f) > 0, std::abs(f - 100) <= w) << f;
    }
}

TEST_F(EditPanelTest, EffectButtonsShowTheirHints)
{
    Start();
    auto* hint = Find<QLabel>("lblHintField");
    for (const auto& [name, text] : {std::pair{"btnMakeFixed", ShownHint(kMakeFixedHint).toStdString()},
                                     std::pair{"btnNormalise", std::string("Maximise Volume: Affects all selected level curves")},
                                     std::pair{"btnSmooth", ShownHint(kSmoothHint).toStdString()},
                                     std::pair{"btnUp", std::string("Slide Selected Curves Up")},
                                     std::pair{"spStepSizeFloat", std::string("This value defines how much the scale buttons will scale the data")}}) {
        QWidget* w = Find(name);
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(w, &enter);
        EXPECT_EQ(hint->text().toStdString(), text);
    }
}

TEST_F(EditPanelTest, CtrlZUndoesAfterAMenuClosedWithEscape)
{
    Start();
    ActivateWindow(main);
    auto* bar = Find<QMenuBar>("MainMenu");
    QMenu* edit = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == "&Edit")
            edit = a->menu();
    ASSERT_TRUE(edit);

    const TFSeq before = Doc();
    main->StoreUndo("Smooth");
    FSeqSetPitch(Doc(), 5, 100);
    bar->setActiveAction(edit->menuAction());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(bar, Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Doc(), before);
}

// Many levels: each snapshot one step back, Redo forward again, captions
// naming the step; a new change forgets the redo steps.
TEST_F(EditPanelTest, UndoAndRedoWalkTheSnapshots)
{
    Start();
    ActivateWindow(main);
    QAction* undo = Action("EditUndo");
    QAction* redo = Action("EditRedo");
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(redo->text(), "&Redo");
    EXPECT_EQ(redo->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));

    std::vector<TFSeq> states{Doc()};
    const char* names[] = {"Smooth", "Reverse", "LineDraw"};
    for (int i = 0; i < 3; ++i) {
        main->StoreUndo(names[i]);
        FSeqSetPitch(Doc(), 5, static_cast<std::uint16_t>(1000 + i));
        states.push_back(Doc());
    }
    EXPECT_EQ(undo->text(), "&Undo LineDraw");
    const auto key = [&](QKeySequence k) { QTest::keySequence(main, k); };

    key(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(Doc(), states[2]);
    EXPECT_EQ(undo->text(), "&Undo Reverse");
    EXPECT_EQ(redo->text(), "&Redo LineDraw");
    key(QKeySequence("Ctrl+Z"));
    key(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(Doc(), states[0]);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "&Undo");
    key(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(Doc(), states[0]) << "nothing left to undo";

    key(QKeySequence("Ctrl+Y"));
    EXPECT_EQ(Doc(), states[1]);
    EXPECT_EQ(redo->text(), "&Redo Reverse");
    key(QKeySequence("Ctrl+Shift+Z"));
    EXPECT_EQ(Doc(), states[2]);
    EXPECT_EQ(undo->text(), "&Undo Reverse");

    // A change now drops the redo step.
    main->StoreUndo("Smooth");
    EXPECT_FALSE(redo->isEnabled());
    key(QKeySequence("Ctrl+Y"));
    EXPECT_EQ(Doc(), states[2]);

    // The stack keeps the newest hundred steps.
    for (int i = 0; i < 150; ++i) {
        main->StoreUndo("Move");
        FSeqSetPitch(Doc(), 6, static_cast<std::uint16_t>(i));
    }
    int steps = 0;
    while (undo->isEnabled()) {
        main->editing().EditUndoExecute();
        ++steps;
    }
    EXPECT_EQ(steps, 100);
    EXPECT_EQ(FSeqGetPitch(Doc(), 6), 49);
}

}  // namespace
}  // namespace vocalith::test
