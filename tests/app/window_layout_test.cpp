// The main window's frame: one owner per shortcut, the docks and the window
// geometry kept between runs, tool windows on the main window's screen and
// the manual's window.

#include "editing_fixture.h"

#include <algorithm>
#include <map>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTextBrowser>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QUrl>

namespace vocalith::test {
namespace {

namespace fs = std::filesystem;

class WindowLayoutTest : public EditingTest {};

// Every action of every window of the program, with the window it lives in.
std::vector<QAction*> AllActions()
{
    std::vector<QAction*> all;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAction* a : top->findChildren<QAction*>())
            all.push_back(a);
    return all;
}

// A shortcut fires in the window its action sits in, so each window may
// give a key to one action only (the tracker has its own Cut and Paste).
TEST_F(WindowLayoutTest, EveryShortcutHasOneOwner)
{
    Start();
    std::map<std::pair<QWidget*, QString>, QSet<QString>> owners;
    for (QAction* a : AllActions())
        for (QObject* o : a->associatedObjects())
            if (auto* w = qobject_cast<QWidget*>(o))
                for (const QKeySequence& key : a->shortcuts())
                    owners[{w->window(), key.toString()}] << a->objectName();
    for (const auto& [where, names] : owners)
        EXPECT_EQ(names.size(), 1) << where.second.toStdString() << " is owned by "
                                   << QStringList(names.values()).join(", ").toStdString() << " in "
                                   << where.first->objectName().toStdString();
}

// With the main window near the screen's corner, every tool window opens
// whole on that screen, also one last left partly off it.
TEST_F(WindowLayoutTest, ToolWindowsOpenFullyOnTheMainWindowsScreen)
{
    Start();
    const QRect area = main->screen()->availableGeometry();
    main->move(area.right() - 150, area.bottom() - 150);
    for (const char* tool : {"ToolsMidiKeyboard", "ToolsMidiMonitor", "ToolTracker"}) {
        SCOPED_TRACE(tool);
        QWidget* shown = nullptr;
        for (int round = 0; round < 2; ++round) {
            Action(tool)->trigger();
            shown = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != main && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
                    shown = w;
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->screen(), main->screen());
            const QRect r = shown->frameGeometry();
            EXPECT_TRUE(area.contains(r)) << shown->objectName().toStdString() << " at " << r.x() << "," << r.y() << " "
                                          << r.width() << "x" << r.height() << " in " << area.width() << "x" << area.height();
            // Left hanging over the corner, closed, and opened again.
            shown->move(area.right() - 40, area.bottom() - 40);
            Action(tool)->trigger();
            ASSERT_FALSE(shown->isVisible());
        }
    }
}

// The first start takes a share of the screen; the panel strip can be made
// taller than its first height; size, place and docks come back next time.
TEST_F(WindowLayoutTest, WindowGeometryAndDocksAreRestored)
{
    Start();
    const QRect area = main->screen()->availableGeometry();
    EXPECT_GE(main->width(), std::min(676, area.width() * 9 / 10));
    EXPECT_GE(main->height(), std::min(612, area.height() * 9 / 10));
    EXPECT_TRUE(main->width() >= area.width() * 3 / 4 || main->width() == 676);
    auto* fseq = Find<QDockWidget>("dPnlFSeqParameters");
    EXPECT_EQ(fseq->height(), 243) << "the strip's first height";

    // The strip keeps its share of the height as the window grows.
    const int windowHeight = main->height();
    main->resize(main->width(), windowHeight * 3 / 2);
    QTest::qWait(20);
    EXPECT_NEAR(fseq->height(), 243 * 3 / 2, 4);

    main->setGeometry(30, 40, 740, 700);
    main->resizeDocks({fseq}, {320}, Qt::Vertical);
    Find<QDockWidget>("dPnlPartParameters")->show();
    QTest::qWait(20);
    const QRect placed = main->geometry();
    const int stripHeight = fseq->height();
    EXPECT_GT(stripHeight, 243);
    ASSERT_TRUE(main->close());
    EXPECT_NE(ReadText(dir / "Vocalith.ini").find("Geometry="), std::string::npos);

    app.reset();
    app = StartVocalith([] { return MidiPorts{}; });
    ASSERT_TRUE(app);
    main = app->main.get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    EXPECT_EQ(main->geometry(), placed);
    EXPECT_EQ(Find<QDockWidget>("dPnlFSeqParameters")->height(), stripHeight);
    EXPECT_TRUE(Find<QDockWidget>("dPnlPartParameters")->isVisible());
}

// The first start fits the window's frame, not only its client area, to the
// screen: the status bar is on the screen. The suite runs again on a
// 1600x1000 screen, where the panels side by side take the screen's width.
TEST_F(WindowLayoutTest, FirstStartFitsTheFrameToTheScreen)
{
    Start();
    const QRect area = main->screen()->availableGeometry();
    SCOPED_TRACE(QString("screen %1x%2, frame margins %3 %4")
                     .arg(area.width())
                     .arg(area.height())
                     .arg(main->frameGeometry().width() - main->width())
                     .arg(main->frameGeometry().height() - main->height())
                     .toStdString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(main->frameGeometry()); }, 2000))
        << main->frameGeometry().x() << "," << main->frameGeometry().y() << " " << main->frameGeometry().width() << "x"
        << main->frameGeometry().height();
    auto* bar = main->findChild<QWidget*>("StatusBar1");
    ASSERT_TRUE(bar && bar->isVisible());
    const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    EXPECT_TRUE(area.contains(barOnScreen));
    EXPECT_GE(main->width(), std::min(676, area.width() * 9 / 10));
}

// On a small laptop screen (1280x720) every panel of the first start shows
// whole: no dock needs to be scrolled.
TEST_F(WindowLayoutTest, FirstStartFitsASmallScreen)
{
    Start();
    // The first start fits the window to the screen again for a second after
    // it shows (a window manager may add its frame late); the sizes below are
    // larger than the test's screen, so they are set after that.
    QTest::qWait(1500);
    const auto docks = main->findChildren<QDockWidget*>();
    const auto scrolled = [&](QDockWidget* dock) {
        auto* scroll = qobject_cast<QScrollArea*>(dock->widget());
        return dock->isVisible() && scroll &&
               (scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible());
    };
    for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        main->resize(size);
        // The window system takes the new size in its own time.
        static_cast<void>(
            QTest::qWaitFor([&] { return main->size() == size && std::none_of(docks.begin(), docks.end(), scrolled); }, 5000));
        EXPECT_EQ(main->size(), size);
        for (QDockWidget* dock : docks)
            EXPECT_FALSE(scrolled(dock)) << dock->objectName().toStdString() << " " << dock->width() << "x" << dock->height()
                                         << " at " << size.width() << "x" << size.height();
    }
}

// F1 shows the manual in the program's own window, with no browser needed.
TEST_F(WindowLayoutTest, F1ShowsTheManualInAHelpWindow)
{
    fs::create_directories(dir / "help");
    fs::copy_file(fs::path(VOCALITH_SOURCE_DIR) / "data" / "help" / "index.html", dir / "help" / "index.html");
    Start();
    ActivateWindow(main);
    QTest::keyClick(main, Qt::Key_F1);
    auto* help = main->findChild<QWidget*>("frmHelp");
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    auto* browser = help->findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->documentTitle(), "Vocalith manual");
    EXPECT_TRUE(browser->toPlainText().contains("Turning a recording into an FSeq"));
    // A link inside the manual stays in the window.
    browser->setSource(QUrl("#import"));
    EXPECT_TRUE(browser->isBackwardAvailable());
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();
}

}  // namespace
}  // namespace vocalith::test
