// The faults a new user met on the desktop: shortcuts, saving, captions,
// a missing MIDI output, the status bar, window placement and the gauges.

#include "editing_fixture.h"

#include "model/file_io.h"
#include "model/sysex.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <map>

namespace vocalith::test {
namespace {

namespace fs = std::filesystem;

class DesktopTest : public EditingTest {
protected:
    void Activate()
    {
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    }
};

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
TEST_F(DesktopTest, EveryShortcutHasOneOwner)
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

TEST_F(DesktopTest, CtrlZUndoesAfterAMenuClosedWithEscape)
{
    Start();
    Activate();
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

TEST_F(DesktopTest, SaveAsByExtension)
{
    Start();
    struct Case {
        const char* typed;
        const char* written;   // empty: nothing written, a message instead
    };
    const Case cases[] = {
        {"plain", "plain.syx"},
        {"voice.syx", "voice.syx"},
        {"voice.FSQ", "voice.FSQ"},
        {"tune.mid", "tune.mid"},
        {"notes.txt", ""},
        {"sound.wav", "sound.wav"},
        {"voice.aiff", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.shown.clear();
        main->setFileChooser([&](const FileDialogRequest&) { return QString::fromStdString((dir / c.typed).string()); });
        Action("FileSaveAs")->trigger();
        if (*c.written) {
            EXPECT_TRUE(fs::exists(dir / c.written));
            EXPECT_TRUE(messages.shown.empty()) << messages.lastText();
        } else {
            EXPECT_FALSE(fs::exists(dir / c.typed));
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_NE(messages.lastText().find(".syx, .fsq, .mid or .wav"), std::string::npos) << messages.lastText();
        }
    }
    // The .fsq is the bulk dump itself, and becomes the document's file.
    EXPECT_EQ(ReadFileBytes(dir / "voice.FSQ"), ReadFileBytes(dir / "voice.syx"));
    EXPECT_EQ(Doc().FileName, (dir / "voice.FSQ").string());
    messages.shown.clear();
}

TEST_F(DesktopTest, TitleIsExactlyTheCaption)
{
    Start();
    EXPECT_EQ(main->windowTitle(), "Vocalith -  (untitled)");
    // The desktop appends an explicitly set display name to every title; an
    // unset one follows the application name.
    const QString name = QApplication::applicationName();
    QApplication::setApplicationName("Probe");
    const QString shown = QGuiApplication::applicationDisplayName();
    QApplication::setApplicationName(name);
    EXPECT_EQ(shown, "Probe") << "a display name is set and would follow the caption";
    EXPECT_EQ(name, "Vocalith");
}

}  // namespace
}  // namespace vocalith::test
