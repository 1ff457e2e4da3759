// The faults a new user met on the desktop: shortcuts, saving, captions,
// a missing MIDI output, the status bar, window placement and the gauges.

#include "editing_fixture.h"

#include "model/file_io.h"
#include "model/sysex.h"

#include "../settings/fake_ports.h"
#include "app/parameter_panel.h"
#include "settings/config_dialog.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTextBrowser>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QUrl>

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
        main->documents().setFileChooser([&](const FileDialogRequest&) { return QString::fromStdString((dir / c.typed).string()); });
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
    EXPECT_EQ(main->windowHandle()->title(), "Vocalith -  (untitled)");
    // The desktop appends an explicitly set display name to every title; an
    // unset one follows the application name.
    const QString name = QApplication::applicationName();
    QApplication::setApplicationName("Probe");
    const QString shown = QGuiApplication::applicationDisplayName();
    QApplication::setApplicationName(name);
    EXPECT_EQ(shown, "Probe") << "a display name is set and would follow the caption";
    EXPECT_EQ(name, "Vocalith");
}

// The output the settings name is busy: one message at start, the status bar
// says so, and nothing is tried on it until a port is chosen again.
TEST_F(DesktopTest, ABusyOutputIsToldOnceAndLeftAloneUntilChosenAgain)
{
    WriteText(dir / "Vocalith.ini", "[midi]\nmidioutport=1\n");
    FakeMidiOut* out = nullptr;
    app = StartVocalith([&] {
        auto o = std::make_unique<FakeMidiOut>(std::vector<std::string>{"FS1R"});
        o->busy = true;
        out = o.get();
        return MidiPorts{nullptr, std::move(o)};
    });
    ASSERT_TRUE(app);
    main = app->main.get();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("\"FS1R\" could not be opened"), std::string::npos) << messages.lastText();
    EXPECT_EQ(main->statusPanel(6)->text().toStdString(), "Midi Out unavailable");

    Action("FileNew")->trigger();
    const std::string file = (dir / "voice.syx").string();
    TFSeq saved = test::TemplateFSeq();
    FSeqSaveSysex(saved, file);
    main->documents().doImport(file);
    Find<QScrollBar>("gSpeedAdjust")->setValue(90);
    EXPECT_EQ(messages.shown.size(), 1u) << messages.lastText();
    EXPECT_EQ(out->refused, 0);

    // Send is asked for by the user: one message, no dump started.
    Action("MidiSend")->trigger();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.lastText(), kOutputNotOpen);
    EXPECT_EQ(out->refused, 0);

    // The port is free again and chosen in the configuration.
    out->busy = false;
    QTimer::singleShot(0, [&] {
        auto* list = app->config->findChild<QListWidget*>("ListBox2");
        list->setCurrentRow(1);
        QTest::mouseClick(app->config->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    Action("MidiConfiguration")->trigger();
    EXPECT_TRUE(out->isOpen());
    EXPECT_TRUE(main->statusPanel(6)->text().isEmpty());
    Find<QScrollBar>("gSpeedAdjust")->setValue(91);
    EXPECT_EQ(out->refused, 0);
    EXPECT_EQ(messages.shown.size(), 2u) << messages.lastText();
    messages.shown.clear();
}

TEST_F(DesktopTest, SelectionReadOutFollowsTheBandAndPaste)
{
    Start();
    const int y = view->height() / 2;
    Press({XOfFrame(10), y});
    Move({XOfFrame(40), y});
    EXPECT_EQ(main->statusPanel(5)->text(), "SelEnd: 40") << "the read-out shows the move it belongs to";
    Move({XOfFrame(20), y});
    EXPECT_EQ(main->statusPanel(5)->text(), "SelEnd: 20");
    Release({XOfFrame(20), y});
    Action("EditCopy")->trigger();

    Press({XOfFrame(100), y});
    Release({XOfFrame(100), y});
    Action("EditPaste")->trigger();
    EXPECT_EQ(main->state().SelEnd, 110);
    EXPECT_EQ(main->statusPanel(4)->text(), "SelStart: 100");
    EXPECT_EQ(main->statusPanel(5)->text(), "SelEnd: 110");
}

// A gauge clicked or reached with Tab moves with the keys and sends what a
// drag sends; every slider of the main and keyboard windows takes the keys.
TEST_F(DesktopTest, GaugesTakeFocusAndMoveWithTheKeys)
{
    Start();
    Activate();
    for (QWidget* root : {static_cast<QWidget*>(main), Find<QWidget>("frmMidiKeyboard")})
        for (QAbstractSlider* s : root->findChildren<QAbstractSlider*>())
            if (!qobject_cast<QScrollBar*>(s) || s->objectName().startsWith('g') || s->objectName() == "Octave"
                || s->objectName() == "TrackBar1")
                EXPECT_EQ(s->focusPolicy() & Qt::StrongFocus, Qt::StrongFocus) << s->objectName().toStdString();

    auto* g = Find<QScrollBar>("gLoopEnd");
    g->setValue(200);
    QTest::mouseClick(g, Qt::LeftButton, {}, {g->width() / 2, g->height() / 2});
    EXPECT_TRUE(g->hasFocus());
    struct Case {
        Qt::Key key;
        int expected;
    };
    const Case cases[] = {
        {Qt::Key_Home, 0}, {Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_End, 511},
    };
    for (const Case& c : cases) {
        recorder->sent.clear();
        QTest::keyClick(g, c.key);
        EXPECT_EQ(g->value(), c.expected);
        EXPECT_EQ(recorder->sent, (std::vector<Message>{ParameterChange(0x70, 0, 0x12, c.expected),
                                                       ParameterChange(0x10, 0, 0x1E, c.expected)}));
        EXPECT_EQ(FSeqGetHeader(Doc(), HeaderField::LoopEnd), c.expected);
    }
    // Page keys move by the gauge's page step, Page Up towards the maximum.
    QTest::keyClick(g, Qt::Key_Home);
    QTest::keyClick(g, Qt::Key_PageUp);
    EXPECT_EQ(g->value(), 4);
    QTest::keyClick(g, Qt::Key_PageDown);
    EXPECT_EQ(g->value(), 0);
    EXPECT_EQ(UndoCaption(), "&Undo Parameter Change");
}

// With the main window near the screen's corner, every tool window opens
// whole on that screen, also one last left partly off it.
TEST_F(DesktopTest, ToolWindowsOpenFullyOnTheMainWindowsScreen)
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

// F1 shows the manual in the program's own window, with no browser needed.
TEST_F(DesktopTest, F1ShowsTheManualInAHelpWindow)
{
    fs::create_directories(dir / "help");
    fs::copy_file(fs::path(VOCALITH_SOURCE_DIR) / "data" / "help" / "index.html", dir / "help" / "index.html");
    Start();
    Activate();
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

// Many levels: each snapshot one step back, Redo forward again, captions
// naming the step; a new change forgets the redo steps.
TEST_F(DesktopTest, UndoAndRedoWalkTheSnapshots)
{
    Start();
    Activate();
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
        main->EditUndoExecute();
        ++steps;
    }
    EXPECT_EQ(steps, 100);
    EXPECT_EQ(FSeqGetPitch(Doc(), 6), 49);
}

// Unsaved changes: the mark in the title, and the question before New, Open,
// a recent file and closing; Save, Discard and Cancel each do what they say.
TEST_F(DesktopTest, UnsavedChangesAreMarkedAndAskedAbout)
{
    Start();
    const auto title = [&] { return main->windowHandle()->title().toStdString(); };
    EXPECT_EQ(title(), "Vocalith -  (untitled)");
    Action("FileNew")->trigger();
    EXPECT_TRUE(messages.shown.empty()) << "nothing to lose, nothing asked";

    // A curve edit marks the document; undoing it takes the mark away again.
    main->state().curves.set();
    Click(Find("btnUp"));
    Click(Find("btnUp"));
    EXPECT_TRUE(main->isWindowModified());
    EXPECT_EQ(title(), "Vocalith -  (untitled)*");
    Action("EditUndo")->trigger();
    Action("EditUndo")->trigger();
    EXPECT_FALSE(main->isWindowModified());

    // A gauge changes only the panel until a save, and still counts.
    Find<QScrollBar>("gSpeedAdjust")->setValue(90);
    EXPECT_TRUE(main->isWindowModified());

    // Cancel keeps everything: New, Open (no dialog), closing.
    bool chooserAsked = false;
    main->documents().setFileChooser([&](const FileDialogRequest&) {
        chooserAsked = true;
        return QString();
    });
    messages.saveAnswer = SaveAnswer::Cancel;
    Action("FileNew")->trigger();
    Action("FileOpen")->trigger();
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(chooserAsked);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].kind, "askSave");
    EXPECT_EQ(messages.lastText(), "Save changes to untitled?");
    EXPECT_EQ(Find<QScrollBar>("gSpeedAdjust")->value(), 90);

    // Save with no file name asks for one; dismissing that keeps the document.
    messages.saveAnswer = SaveAnswer::Save;
    Action("FileNew")->trigger();
    EXPECT_TRUE(chooserAsked);
    EXPECT_EQ(Find<QScrollBar>("gSpeedAdjust")->value(), 90);

    // Save with a name writes the file, then New goes on.
    const std::string file = (dir / "kept.syx").string();
    main->documents().setFileChooser([&](const FileDialogRequest&) { return QString::fromStdString(file); });
    Action("FileNew")->trigger();
    ASSERT_TRUE(fs::exists(file));
    TFSeq saved;
    ASSERT_TRUE(FSeqLoadSysex(saved, file));
    EXPECT_EQ(FSeqGetHeader(saved, HeaderField::SpeedAdjust), 90);
    EXPECT_EQ(Find<QScrollBar>("gSpeedAdjust")->value(), 63) << "New went on after the save";
    EXPECT_FALSE(main->isWindowModified());

    // An opened file counts as saved; Discard drops a change to it.
    main->documents().doImport(file);
    EXPECT_FALSE(main->isWindowModified());
    EXPECT_EQ(title(), "Vocalith - " + file + " (untitled)");
    Find<QScrollBar>("gTune")->setValue(10);
    messages.shown.clear();
    messages.saveAnswer = SaveAnswer::Discard;
    EXPECT_TRUE(main->close());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.lastText(), "Save changes to " + file + "?");
    messages.shown.clear();
}

// The first start takes a share of the screen; the panel strip can be made
// taller than its first height; size, place and docks come back next time.
TEST_F(DesktopTest, WindowGeometryAndDocksAreRestored)
{
    Start();
    const QRect area = main->screen()->availableGeometry();
    EXPECT_GE(main->width(), 676);
    EXPECT_GE(main->height(), 612);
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

// A file dropped on the window opens as File > Open does, after the
// unsaved-changes question.
TEST_F(DesktopTest, DroppedFileOpensLikeOpen)
{
    Start();
    TFSeq voice = test::TemplateFSeq();
    FSeqSetName(voice, "Dropped");
    const std::string file = (dir / "dropped.syx").string();
    FSeqSaveSysex(voice, file);
    const auto drop = [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main, &dropped);
    };

    Find<QScrollBar>("gSpeedAdjust")->setValue(90);
    messages.saveAnswer = SaveAnswer::Cancel;
    drop();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(Doc().FileName.empty()) << "cancelled";

    messages.saveAnswer = SaveAnswer::Discard;
    drop();
    EXPECT_EQ(Doc().FileName, file);
    EXPECT_EQ(FSeqGetName(Doc()), "Dropped ");
    EXPECT_EQ(main->documents().recentFiles().files().front(), file);
    messages.shown.clear();
}

// A file the desktop hands over opens as Open does; a path with blanks and
// shell characters is one path.
TEST_F(DesktopTest, AFileHandedOverByTheDesktopOpens)
{
    Start();
    const std::string file = (dir / "my voice & $HOME.syx").string();
    TFSeq voice = test::TemplateFSeq();
    FSeqSaveSysex(voice, file);
    OpenHandedFile(*app, {"vocalith", QString::fromStdString(file)});
    EXPECT_EQ(Doc().FileName, file);
    EXPECT_EQ(main->documents().recentFiles().files().front(), file);
    OpenHandedFile(*app, {"vocalith"});
    EXPECT_EQ(Doc().FileName, file);
}

// The values beside the gauges can be typed; Enter or leaving applies them as
// a drag would. Enter in the name field stores and sends the name.
TEST_F(DesktopTest, TypedValuesAndEnterInTheName)
{
    Start();
    Activate();
    struct Case {
        const char* readout;
        const char* gauge;
        const char* typed;
        int value;          // the gauge afterwards
        const char* shown;  // the read-out afterwards
    };
    const Case cases[] = {
        {"eSpeedAdjust", "gSpeedAdjust", "100", 100, "100"},
        {"eSpeedAdjust", "gSpeedAdjust", "900", 127, "127"},
        {"eSpeedAdjust", "gSpeedAdjust", "fast", 127, "127"},
        {"eTune", "gTune", "-10", 53, "-10"},
        {"eNoteAss", "gNoteAss", "69", 69, "A5"},
        {"eNoteAss", "gNoteAss", "c 5", 60, "C5"},
        {"eLoopEnd", "gLoopEnd", "300", 300, "300"},
    };
    const int loopEnd = FSeqGetHeader(Doc(), HeaderField::LoopEnd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* e = Find<QLineEdit>(c.readout);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, c.typed);
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(Find<QScrollBar>(c.gauge)->value(), c.value);
        EXPECT_EQ(e->text().toStdString(), c.shown);
    }
    EXPECT_EQ(FSeqGetHeader(Doc(), HeaderField::LoopEnd), 300);
    EXPECT_EQ(UndoCaption(), "&Undo Parameter Change");
    Action("EditUndo")->trigger();
    EXPECT_EQ(FSeqGetHeader(Doc(), HeaderField::LoopEnd), loopEnd) << "typing took a snapshot first";

    recorder->sent.clear();
    auto* name = Find<QLineEdit>("edName");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Ahh");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(FSeqGetName(Doc()), "Ahh     ");
    EXPECT_EQ(recorder->sent.size(), 8u);
    EXPECT_EQ(main->windowTitle().remove("[*]"), "Vocalith -  (Ahh)");
}

// Ctrl+wheel zooms around the pointer, the wheel and the scroll bar move
// along the frames, Ctrl+0 shows them all; the tools work in zoomed frames.
TEST_F(DesktopTest, ZoomAndScrollKeepTheFrameUnderThePointer)
{
    Start();
    Activate();
    const int W = view->width();
    const int FC = FSeqFrameCount(Doc());
    auto* bar = Find<QScrollBar>("sbTime");
    const auto wheel = [&](int x, int notches, Qt::KeyboardModifiers mods) {
        const QPointF at(x, view->height() / 2);
        QWheelEvent e(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
    };
    const auto frameShown = [&](int x) {
        Move({x, view->height() / 2});
        return main->statusPanel(1)->text().mid(7).toInt();
    };
    EXPECT_FALSE(bar->isVisible());

    const int x = W * 3 / 5;
    const int before = frameShown(x);
    for (int zoom : {2, 4, 8}) {
        SCOPED_TRACE(zoom);
        wheel(x, 1, Qt::ControlModifier);
        ASSERT_EQ(view->zoom(), zoom);
        EXPECT_NEAR(frameShown(x), before, 1) << "the frame under the pointer stays";
        EXPECT_EQ(frameShown(0), view->offset() * FC / (W * zoom));
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->value(), view->offset());
    }

    // The wheel and the scroll bar move along the frames.
    const int offset = view->offset();
    wheel(x, -2, Qt::NoModifier);
    EXPECT_EQ(view->offset(), offset + 2 * (W / 8));
    bar->setValue(0);
    EXPECT_EQ(view->offset(), 0);
    EXPECT_EQ(frameShown(W - 1), (W - 1) * FC / (W * 8));

    // Selecting at zoom 8 picks the zoomed frames.
    bar->setValue(W * 2);
    const int first = (W * 2 + 10) * FC / (W * 8);
    const int last = (W * 2 + W - 10) * FC / (W * 8);
    Drag({10, 20}, {W - 10, 20});
    EXPECT_EQ(main->state().SelStart, first);
    EXPECT_EQ(main->state().SelEnd, last);

    // A line drawn zoomed writes only the frames under it.
    SelectCurves({32});
    Click(Find<QToolButton>("tbLine"));
    const TFSeq untouched = Doc();
    Drag({10, 20}, {W - 10, 60});
    for (int f : {first - 1, last + 1})
        EXPECT_EQ(FSeqGetPitch(Doc(), static_cast<std::uint16_t>(f)), FSeqGetPitch(untouched, static_cast<std::uint16_t>(f))) << f;
    EXPECT_NE(FSeqGetPitch(Doc(), static_cast<std::uint16_t>((first + last) / 2)),
              FSeqGetPitch(untouched, static_cast<std::uint16_t>((first + last) / 2)));

    QTest::keySequence(main, QKeySequence("Ctrl+0"));
    EXPECT_EQ(view->zoom(), 1);
    EXPECT_EQ(view->offset(), 0);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(frameShown(W - 1), (W - 1) * FC / W);
}

#ifdef VOCALITH_HAVE_JACK_RIG
// Shortening cuts loop start, loop end and end point: they arrive in the
// panel's order, so the end point never stands before the loop's end.
TEST_F(DesktopTest, CutGaugesArriveInThePanelsOrderThroughTheRealBackend)
{
    JackRig rig;
    StartOnJack(rig);
    QScrollBar* start = Find<QScrollBar>("gLoopStart");
    Find<QScrollBar>("gEnd")->setValue(450);
    Find<QScrollBar>("gLoopEnd")->setValue(400);
    start->setValue(300);
    ASSERT_TRUE(rig.waitReceived(50));
    QTest::qWait(50);
    rig.clearReceived();

    Click(Find("rFrames1"));
    ASSERT_TRUE(rig.waitReceived(50));
    QTest::qWait(50);
    EXPECT_EQ(rig.receivedEvents(), (std::vector<Message>{ParameterChange(0x70, 0, 0x10, 127), ParameterChange(0x10, 0, 0x1C, 127),
                                                          ParameterChange(0x70, 0, 0x12, 127), ParameterChange(0x10, 0, 0x1E, 127),
                                                          ParameterChange(0x70, 0, 0x1E, 127)}));
    app.reset();   // the port closes while its server still runs
}
#endif

}  // namespace
}  // namespace vocalith::test
