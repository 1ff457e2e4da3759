// The document as the user keeps it: Save As by extension, the caption,
// unsaved changes, and files dropped or handed over by the desktop.

#include "editing_fixture.h"

#include "model/file_io.h"
#include "model/sysex.h"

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

namespace vocalith::test {
namespace {

namespace fs = std::filesystem;

class DocumentTest : public EditingTest {};

TEST_F(DocumentTest, TitleIsExactlyTheCaption)
{
    Start();
    EXPECT_EQ(main->windowHandle()->title(), "Vocalith - (untitled)");
    // The desktop appends an explicitly set display name to every title; an
    // unset one follows the application name.
    const QString name = QApplication::applicationName();
    QApplication::setApplicationName("Probe");
    const QString shown = QGuiApplication::applicationDisplayName();
    QApplication::setApplicationName(name);
    EXPECT_EQ(shown, "Probe") << "a display name is set and would follow the caption";
    EXPECT_EQ(name, "Vocalith");
}

TEST_F(DocumentTest, SaveAsByExtension)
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

// Unsaved changes: the mark in the title, and the question before New, Open,
// a recent file and closing; Save, Discard and Cancel each do what they say.
TEST_F(DocumentTest, UnsavedChangesAreMarkedAndAskedAbout)
{
    Start();
    const auto title = [&] { return main->windowHandle()->title().toStdString(); };
    EXPECT_EQ(title(), "Vocalith - (untitled)");
    Action("FileNew")->trigger();
    EXPECT_TRUE(messages.shown.empty()) << "nothing to lose, nothing asked";

    // A curve edit marks the document; undoing it takes the mark away again.
    main->state().curves.set();
    Click(Find("btnUp"));
    Click(Find("btnUp"));
    EXPECT_TRUE(main->isWindowModified());
    EXPECT_EQ(title(), "Vocalith - (untitled)*");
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

// A file dropped on the window opens as File > Open does, after the
// unsaved-changes question.
TEST_F(DocumentTest, DroppedFileOpensLikeOpen)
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
TEST_F(DocumentTest, AFileHandedOverByTheDesktopOpens)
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

}  // namespace
}  // namespace vocalith::test
