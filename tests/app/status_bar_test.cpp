// The status bar: the pointer's read-out stays in view whatever hint shows,
// and hints read as text, not as their "Short|Long" source.

#include "editing_fixture.h"

#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

namespace vocalith::test {
namespace {

class StatusBarTest : public EditingTest {
protected:
    // Panels 1 to 3 show the frame, level and frequency under the pointer.
    void ExpectReadout()
    {
        for (int panel = 1; panel <= 3; ++panel) {
            EXPECT_TRUE(main->statusPanel(panel)->isVisible()) << panel;
            EXPECT_FALSE(main->statusPanel(panel)->text().isEmpty()) << panel;
        }
        EXPECT_TRUE(main->statusBar()->currentMessage().isEmpty()) << main->statusBar()->currentMessage().toStdString();
    }
};

TEST_F(StatusBarTest, HintsNeverHideThePointerReadout)
{
    Start();
    ASSERT_FALSE(Find<QDockWidget>("dPnlHelp")->isVisible());
    // The pointer comes onto the curves and moves over them.
    QTest::mouseMove(view, QPoint(view->width() / 3, view->height() / 2));
    QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 3));
    EXPECT_TRUE(main->statusPanel(1)->text().startsWith("Frame: ")) << main->statusPanel(1)->text().toStdString();
    EXPECT_TRUE(main->statusPanel(3)->text().startsWith("Freq: ")) << main->statusPanel(3)->text().toStdString();
    EXPECT_EQ(main->statusHint()->text(), "FSeq Data");
    ExpectReadout();

    // A menu item's hint, shown as the menu shows it while the pointer is on the item.
    for (const auto& [name, shown] : {std::pair{"FileNew", "New: Starts a new FSeq from the template"},
                                      std::pair{"EditReverse", "Reverse the selection in time: Affects all selected curves"},
                                      std::pair{"ToolTracker", "Show/Hide the Amazing FSeq Tracker"}}) {
        SCOPED_TRACE(name);
        QAction* action = Action(name);
        ASSERT_TRUE(action->showStatusText(main));
        EXPECT_EQ(main->statusHint()->text(), shown);
        EXPECT_FALSE(main->statusHint()->text().contains('|'));
        ExpectReadout();
    }

    // With the Help panel shown the hint goes there, whole and as clean.
    Action("ViewShowHelp")->trigger();
    ASSERT_TRUE(Action("EditReverse")->showStatusText(main));
    EXPECT_EQ(Find<QLabel>("lblHintField")->text(), "Reverse the selection in time: Affects all selected curves");
    EXPECT_TRUE(main->statusHint()->text().isEmpty());
    ExpectReadout();
}

}  // namespace
}  // namespace vocalith::test
