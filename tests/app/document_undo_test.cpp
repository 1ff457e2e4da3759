// The file a document is saved to, through undo and redo, New and Open,
// Save As's file types and the recent files.

#include "editing_fixture.h"

#include "app/document_controller.h"
#include "model/file_io.h"
#include "model/sysex.h"

#include "app/tracker_controller.h"
#include "tracker/tracker_grid.h"
#include "tracker/tracker_window.h"

#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <functional>

namespace vocalith::test {
namespace {

namespace fs = std::filesystem;

class DocumentUndoTest : public EditingTest {
protected:
    // A dump on disk whose every frame has the pitch given and a rising level.
    std::string Dump(const char* name, int pitch)
    {
        TFSeq f = TemplateFSeq();
        for (int i = 0; i < FSeqFrameCount(f); ++i) {
            FSeqSetPitch(f, i, pitch + (i % 7) * 40);
            FSeqSetVLevel(f, i, 0, i % 128);
        }
        const std::string file = (dir / name).string();
        FSeqSaveSysex(f, file);
        return file;
    }
    void SaveAsTyped(const std::string& file, const QString& filter = "FS1-R Native Sysex (*.syx *.fsq)")
    {
        main->documents().setFileChooser([file, filter](const FileDialogRequest& r) {
            if (r.selectedFilter)
                *r.selectedFilter = filter;
            return QString::fromStdString(file);
        });
        Action("FileSaveAs")->trigger();
    }
    std::string Title() { return main->windowTitle().replace("[*]", main->isWindowModified() ? "*" : "").toStdString(); }
};

// Open a.syx, Smooth, Save As c.syx, Undo, Reverse, Save: c.syx gets it and
// a.syx stays as it was.
TEST_F(DocumentUndoTest, UndoAndRedoNeverMoveTheSaveTarget)
{
    Start();
    const std::string a = Dump("a.syx", 6000);
    const Bytes aBytes = ReadFileBytes(a);
    main->documents().doImport(a);
    SelectCurves({0, 8, 32});
    Action("EditSelectAll")->trigger();
    Action("EditSmooth")->trigger();
    const std::string c = (dir / "c.syx").string();
    SaveAsTyped(c);
    ASSERT_EQ(Doc().FileName, c);
    Action("EditUndo")->trigger();
    EXPECT_EQ(Doc().FileName, c);
    EXPECT_EQ(Title(), "Vocalith - " + c + " (untitled)*");
    Action("EditRedo")->trigger();
    EXPECT_EQ(Doc().FileName, c);
    Action("EditUndo")->trigger();
    Action("EditReverse")->trigger();
    Action("FileSave")->trigger();
    EXPECT_EQ(ReadFileBytes(a), aBytes) << "a.syx was written over";
    TFSeq saved = TemplateFSeq();
    ASSERT_TRUE(FSeqLoadSysex(saved, c));
    EXPECT_EQ(saved.Dump, Doc().Dump);
}

// New, Open, a recent file and a drop are each one undo step named for what
// they did; Undo brings back the document before them with its file and its
// unsaved mark, and Redo the one after.
TEST_F(DocumentUndoTest, NewAndOpenAreUndoStepsThatBringBackTheDocumentAsItWas)
{
    const std::string a = Dump("a.syx", 6000);
    const std::string b = Dump("b.syx", 9000);
    struct Replace {
        const char* name;
        std::function<void()> run;
        std::string undoText;
        std::string fileAfter;
    } ways[] = {
        {"New", [this] { Action("FileNew")->trigger(); }, "&Undo New", ""},
        {"Open",
         [this, b] {
             main->documents().setFileChooser([b](const FileDialogRequest&) { return QString::fromStdString(b); });
             Action("FileOpen")->trigger();
         },
         "&Undo Open b.syx", b},
        {"recent file",
         [this, b] {
             main->documents().addRecent(b);
             Action("MRU1")->trigger();
         },
         "&Undo Open b.syx", b},
        {"drop",
         [this, b] {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(QString::fromStdString(b))});
             QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(main, &enter);
             QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(main, &dropped);
         },
         "&Undo Open b.syx", b},
    };
    for (const Replace& way : ways) {
        SCOPED_TRACE(way.name);
        Start();
        main->documents().doImport(a);
        SelectCurves({32});
        Action("EditSelectAll")->trigger();
        Action("EditSmooth")->trigger();
        Action("FileSave")->trigger();
        Action("EditReverse")->trigger();   // unsaved when replaced
        const TFSeq edited = Doc();
        messages.saveAnswer = SaveAnswer::Discard;
        way.run();
        messages.shown.clear();
        const TFSeq replaced = Doc();
        EXPECT_EQ(Doc().FileName, way.fileAfter);
        EXPECT_EQ(UndoCaption(), way.undoText);

        Action("EditUndo")->trigger();
        EXPECT_EQ(Doc().Dump, edited.Dump);
        EXPECT_EQ(Doc().FileName, a);
        EXPECT_TRUE(main->isWindowModified());
        EXPECT_EQ(UndoCaption(), "&Undo Reverse");

        Action("EditRedo")->trigger();
        EXPECT_EQ(Doc().Dump, replaced.Dump);
        EXPECT_EQ(Doc().FileName, way.fileAfter);
        EXPECT_FALSE(main->isWindowModified());
        app.reset();
    }
}

// A bare name takes the extension of the file type chosen; every type Save
// As writes is offered.
TEST_F(DocumentUndoTest, SaveAsAddsTheChosenTypesExtension)
{
    Start();
    FileDialogRequest asked{};
    main->documents().setFileChooser([&](const FileDialogRequest& r) {
        asked = r;
        return QString();
    });
    Action("FileSaveAs")->trigger();
    for (const char* ext : {"*.syx", "*.fsq", "*.mid", "*.wav"})
        EXPECT_TRUE(asked.filter.contains(ext)) << ext;
    EXPECT_TRUE(asked.selectedFilter);

    struct Case { const char* filter; const char* typed; const char* written; } cases[] = {
        {"Wave Sound (*.wav)", "voice", "voice.wav"},
        {"Midi Tracks (*.mid)", "song", "song.mid"},
        {"FS1-R Native Sysex (*.syx *.fsq)", "dump", "dump.syx"},
        {"All Files (*)", "plain", "plain.syx"},
        {"Wave Sound (*.wav)", "named.syx", "named.syx"},   // a typed extension wins
    };
    for (const Case& c : cases) {
        SaveAsTyped((dir / c.typed).string(), c.filter);
        EXPECT_TRUE(fs::exists(dir / c.written)) << c.filter << " " << c.typed;
        EXPECT_FALSE(fs::exists(dir / c.typed) && std::string(c.typed) != c.written) << c.typed;
    }
    messages.shown.clear();
}

// A recent file that is gone is reported and leaves the list.
TEST_F(DocumentUndoTest, AMissingRecentFileLeavesTheList)
{
    Start();
    const std::string kept = Dump("kept.syx", 6000);
    const std::string gone = Dump("gone.syx", 7000);
    main->documents().addRecent(kept);
    main->documents().addRecent(gone);
    fs::remove(gone);
    const TFSeq before = Doc();
    Action("MRU1")->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("gone.syx"), std::string::npos) << messages.lastText();
    messages.shown.clear();
    EXPECT_EQ(main->documents().recentFiles().files(), std::vector<std::string>{kept});
    EXPECT_EQ(Doc().Dump, before.Dump);
}

// The tracker's unstored typing is asked about before New, Open or Exit.
TEST_F(DocumentUndoTest, NewOpenAndExitAskAboutTheTrackersTyping)
{
    Start();
    Action("ToolTracker")->trigger();
    auto* tracker = main->tracker().window();
    ASSERT_TRUE(tracker->isVisible());
    tracker->grid()->selectCell(5, 3);
    QTest::keyClicks(tracker->grid(), "64");
    QTest::keyClick(tracker->grid(), Qt::Key_Return);
    ASSERT_TRUE(tracker->hasUnstoredEdits());

    messages.saveAnswer = SaveAnswer::Cancel;
    Action("FileNew")->trigger();
    EXPECT_FALSE(main->close());
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[0].text.find("Save To FSeq"), std::string::npos);
    EXPECT_TRUE(tracker->hasUnstoredEdits());
    messages.shown.clear();

    // Store puts the typing into the FSeq; then the document's own question.
    messages.saveAnswer = SaveAnswer::Save;
    main->documents().setFileChooser([](const FileDialogRequest&) { return QString(); });
    Action("FileNew")->trigger();
    EXPECT_FALSE(tracker->hasUnstoredEdits());
    EXPECT_EQ(FSeqGetVLevel(Doc(), 2, 0), 63);
    messages.shown.clear();
}

}  // namespace
}  // namespace vocalith::test
