#include "app/main_window.h"
#include "app/playback_controller.h"
#include "app/splash_window.h"
#include "app/startup.h"
#include "editor/curve_view.h"
#include "model/file_io.h"
#include "model/open_file.h"
#include "model/sysex.h"
#include "settings/config_dialog.h"
#include "settings/settings_store.h"
#include "synth/wav_file.h"
#include "test_support.h"
#include "wandering_curves.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace vocalith;
namespace fs = std::filesystem;

namespace {

// A program folder of its own for each test: template, manual, settings.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy_file(test::BinDir() / "EMPTY.SYX", dir / "EMPTY.SYX");
        SetProgramDir(dir.path());
        SetAppMessages(&messages);
    }
    void TearDown() override
    {
        app.reset();
        SetAppMessages(nullptr);
    }

    void Start(bool withSettings = true)
    {
        if (withSettings)
            test::WriteText(dir / "Vocalith.ini", "[midi]\nBlockSize=256\n");
        app = StartVocalith([] { return MidiPorts{}; });
        ASSERT_TRUE(app);
        main = app->main.get();
    }

    QAction* Action(const char* name) { return main->findChild<QAction*>(name); }
    // The title as the desktop shows it, with the modified mark where it goes.
    std::string Caption() { return main->windowHandle()->title().toStdString(); }
    std::string Ini() { return test::ReadText(dir / "Vocalith.ini"); }

    test::TempDir dir;
    RecordingMessages messages;
    std::unique_ptr<Vocalith> app;
    TfrmMain* main = nullptr;
};

}  // namespace

TEST_F(AppTest, StartsWithTheTemplateAndItsCaption)
{
    Start();
    EXPECT_FALSE(app->firstRun);
    EXPECT_EQ(Caption(), "Vocalith - (untitled)");
    EXPECT_EQ(FSeqFrameCount(main->state().doc), 512);
    EXPECT_TRUE(main->state().doc.FileName.empty());
    // The test screen is too narrow for the panels side by side at three
    // quarters of it: the first start takes the whole screen, frame and all.
    const QRect area = main->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(main->frameGeometry()));
    EXPECT_GT(main->width(), area.width() * 9 / 10);
    EXPECT_FALSE(app->splash->isVisible());
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();

    struct Dock { const char* name; bool shown; } docks[] = {
        {"dPnlFSeqParameters", true}, {"dPnlPartParameters", false}, {"dPnlSelection", true},
        {"dPnlMidi", true}, {"dPnlHelp", false}};
    for (const auto& d : docks) {
        auto* dock = main->findChild<QDockWidget*>(d.name);
        ASSERT_TRUE(dock) << d.name;
        EXPECT_EQ(dock->isVisible(), d.shown) << d.name;
    }
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(main->statusPanel(i)) << i;
    EXPECT_TRUE(main->findChild<CurveView*>("PbFSeq"));
    EXPECT_TRUE(main->findChild<QWidget*>("pbVert"));
}

TEST_F(AppTest, FirstStartShowsTheConfigurationOnceAndLeavesASettingsFile)
{
    Start(false);
    EXPECT_TRUE(app->firstRun);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = app->config->isVisible();
        app->config->reject();
    });
    ShowFirstRunConfiguration(*app);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(fs::exists(dir / "Vocalith.ini"));
    EXPECT_NE(Ini().find("ShowHintField=0"), std::string::npos) << Ini();

    app.reset();
    Start(false);
    EXPECT_FALSE(app->firstRun);
}

TEST_F(AppTest, MissingTemplateEndsStartUpWithItsMessage)
{
    fs::remove(dir / "EMPTY.SYX");
    EXPECT_FALSE(StartVocalith([] { return MidiPorts{}; }));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.lastText(), "Some files seem to be missing..");
}

TEST_F(AppTest, RecentFilesKeepTheirOrderAndAreStoredOnClose)
{
    Start();
    TFSeq f = test::TemplateFSeq();
    std::vector<std::string> files;
    for (int i = 0; i < 9; ++i) {
        files.push_back((dir / ("f" + std::to_string(i) + ".syx")).string());
        FSeqSaveSysex(f, files.back());
        main->documents().doImport(files.back());
    }
    main->documents().doImport(files[3]);   // moves to the top, no duplicate
    std::vector<std::string> expected = {files[3], files[8], files[7], files[6], files[5], files[4], files[2], files[1]};
    EXPECT_EQ(main->documents().recentFiles().files(), expected);
    main->close();
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(Ini().find("MRU" + std::to_string(i + 1) + "=" + expected[static_cast<std::size_t>(i)]), std::string::npos) << Ini();

    // The next start reads them back in the same order; three entries leave MRU4..8 deleted.
    app.reset();
    Start(false);
    EXPECT_EQ(main->documents().recentFiles().files(), expected);
    StoreRecentFiles({});
    app.reset();
    Start(false);
    for (int i = 0; i < 3; ++i)
        main->documents().doImport(files[static_cast<std::size_t>(i)]);
    main->close();
    EXPECT_NE(Ini().find("MRU3=" + files[0]), std::string::npos);
    EXPECT_EQ(Ini().find("MRU4"), std::string::npos) << Ini();
}

// Two editors on one settings file: on close each replays its own opens on
// the list as the other left it, and drops no entry of the other's.
TEST_F(AppTest, RecentFilesOfAnotherEditorStayWhenThisOneCloses)
{
    Start();
    TFSeq f = test::TemplateFSeq();
    const std::string mine = (dir / "mine.syx").string();
    FSeqSaveSysex(f, mine);
    main->documents().doImport(mine);
    StoreRecentFiles({"/other/b.syx", "/other/a.syx", mine});
    main->close();
    EXPECT_EQ(LoadRecentFiles(), (std::vector<std::string>{mine, "/other/b.syx", "/other/a.syx"}));
}

TEST_F(AppTest, ADeletedRecentFileGivesOneMessageAndTheListStaysUsable)
{
    Start();
    TFSeq f = test::TemplateFSeq();
    const std::string kept = (dir / "kept.syx").string();
    const std::string gone = (dir / "gone.syx").string();
    FSeqSetName(f, "Kept");
    FSeqSaveSysex(f, kept);
    FSeqSetName(f, "Gone");
    FSeqSaveSysex(f, gone);
    main->documents().doImport(kept);
    main->documents().doImport(gone);
    Action("FileNew")->trigger();
    fs::remove(gone);
    const auto before = main->state().doc.Dump;
    messages.shown.clear();
    auto entry = [&](int n) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Action(("MRU" + std::to_string(n)).c_str());
    };

    ASSERT_TRUE(entry(1));
    entry(1)->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find(gone), std::string::npos) << messages.lastText();
    EXPECT_EQ(main->state().doc.Dump, before);
    // The missing file leaves the list; the one left opens.
    EXPECT_EQ(main->documents().recentFiles().files(), (std::vector<std::string>{kept}));

    entry(1)->trigger();
    EXPECT_EQ(messages.shown.size(), 1u) << messages.lastText();
    EXPECT_EQ(FSeqGetName(main->state().doc), "Kept    ");
    EXPECT_EQ(main->documents().recentFiles().files(), (std::vector<std::string>{kept}));
}

TEST_F(AppTest, CaptionFollowsNewAndSaveAs)
{
    Start();
    const std::string target = (dir / "voice.syx").string();
    // Save As takes the name from the parameter panel's name field.
    main->findChild<QLineEdit*>("edName")->setText("  Ahh ");
    main->documents().saveAs(target);
    EXPECT_EQ(Caption(), "Vocalith - " + target + " (Ahh)");
    EXPECT_EQ(main->state().doc.FileName, target);
    EXPECT_TRUE(fs::exists(target));

    Action("FileNew")->trigger();
    EXPECT_EQ(Caption(), "Vocalith - (untitled)");
    EXPECT_TRUE(main->state().doc.FileName.empty());
}

// A .wav saved from the editor takes its level from the configuration: its
// peak at the chosen dBFS, or the level Play has when normalising is off.
TEST_F(AppTest, SavedWavFollowsTheConfiguredNormalisation)
{
    Start();
    test::FillWanderingCurves(main->state().doc, 5, false);
    FSeqSaveWav(main->state().doc, dir / "own.wav", PreviewOptions(), std::nullopt);
    struct Case {
        bool normalise;
        int peakDb;
        float expected;
    } cases[] = {{true, -6, std::pow(10.0f, -6 / 20.0f)}, {true, -20, 0.1f}, {false, -6, test::WavPeak(dir / "own.wav")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.normalise << " " << c.peakDb);
        WriteSetting(kNormaliseWav, c.normalise);
        WriteSetting(kWavPeakDb, c.peakDb);
        main->documents().saveAs((dir / "a.wav").string());
        EXPECT_NEAR(test::WavPeak(dir / "a.wav"), c.expected, 2.0f / 32768);
    }
    EXPECT_GT(std::abs(test::WavPeak(dir / "own.wav") - cases[0].expected), 0.05f) << "the cases tell the levels apart";
}

TEST_F(AppTest, SaveAsByExtension)
{
    Start();
    const std::string syx = (dir / "a.syx").string();
    main->documents().saveAs(syx);
    main->documents().saveAs((dir / "a.mid").string());
    EXPECT_TRUE(fs::exists(dir / "a.mid"));
    EXPECT_EQ(main->state().doc.FileName, syx) << ".mid leaves the file name";
    main->documents().saveAs((dir / "a.wav").string());
    EXPECT_GT(fs::file_size(dir / "a.wav"), 44u);
    EXPECT_EQ(main->state().doc.FileName, syx) << ".wav leaves the file name";
    messages.shown.clear();

    // Save goes back to the .syx; with no name it asks like Save As.
    fs::remove(syx);
    Action("FileSave")->trigger();
    EXPECT_TRUE(fs::exists(syx));
    bool asked = false;
    main->documents().setFileChooser([&](const FileDialogRequest& r) {
        asked = r.kind == FileDialogRequest::Kind::Save && r.title == "Save As Raw Sysex File";
        return QString();
    });
    Action("FileNew")->trigger();
    Action("FileSave")->trigger();
    EXPECT_TRUE(asked);
}

TEST_F(AppTest, RefusedAndBrokenFilesLeaveTheDocumentAndCarryOn)
{
    Start();
    Bytes voice = ReadFileBytes(dir / "EMPTY.SYX");
    WriteFileAtomic(dir / "short.syx", Bytes(voice.begin(), voice.begin() + 100));
    voice[6] = 0x40;
    WriteFileAtomic(dir / "voice.syx", voice);
    const TFSeq before = main->state().doc;

    main->documents().doImport((dir / "voice.syx").string());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.lastText(), "Could not load " + QuotedName(dir / "voice.syx") + "\r\nIt's probably not an FSeq File");
    EXPECT_EQ(main->state().doc.Dump, before.Dump);

    main->documents().setFileChooser([&](const FileDialogRequest&) { return QString::fromStdString((dir / "short.syx").string()); });
    Action("FileOpen")->trigger();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown.back().kind, "error");
    EXPECT_NE(messages.lastText().find("short.syx"), std::string::npos);
    EXPECT_EQ(main->state().doc.Dump, before.Dump);
}

// Open's first filter offers every kind of file Open can read, so none hides
// under "All Files".
TEST_F(AppTest, OpenOffersEveryFileItCanRead)
{
    Start();
    FileDialogRequest asked{};
    main->documents().setFileChooser([&](const FileDialogRequest& r) {
        asked = r;
        return QString();
    });
    Action("FileOpen")->trigger();
    ASSERT_EQ(asked.title, "Open");
    const QString allTypes = asked.filter.section(";;", 0, 0);
    ASSERT_TRUE(allTypes.startsWith("All Types (")) << allTypes.toStdString();
    const QStringList patterns = allTypes.mid(11).chopped(1).split(' ');
    std::vector<std::string> exts = {".syx", ".txt", ".sy", ".pra", ".mod"};
    for (const char* e : SoundExtensions())
        exts.emplace_back(e);
    for (const std::string& e : exts) {
        EXPECT_TRUE(patterns.contains(QString::fromStdString("*" + e))) << e;
        EXPECT_NE(OpenKindFor("x" + e), OpenKind::Unknown) << e;
    }
}

TEST_F(AppTest, HighQualityDisplayTogglesItsKey)
{
    Start();
    QAction* hq = Action("ViewHighQualityDisplay");
    ASSERT_TRUE(hq->isChecked());
    Globals().CurrentTool = "LineDraw";
    hq->trigger();
    EXPECT_FALSE(Globals().HighQualityDisplay);
    EXPECT_NE(Ini().find("HighQualityDisplay=0"), std::string::npos) << Ini();
    EXPECT_EQ(Globals().CurrentTool, "LineDraw");
    hq->trigger();
    EXPECT_TRUE(Globals().HighQualityDisplay);
}

TEST_F(AppTest, UndoCaptionAndDoubleUndo)
{
    Start();
    auto* undoItem = main->findChild<QAction*>("EditUndo");
    ASSERT_TRUE(undoItem);
    EXPECT_FALSE(undoItem->isEnabled());
    EXPECT_EQ(undoItem->text(), "&Undo");

    const TFSeq before = main->state().doc;
    main->StoreUndo("Smooth");
    EXPECT_TRUE(undoItem->isEnabled());
    EXPECT_EQ(undoItem->text(), "&Undo Smooth");
    FSeqSetPitch(main->state().doc, 5, 100);

    Action("EditUndo")->trigger();
    EXPECT_EQ(main->state().doc, before);
    EXPECT_FALSE(undoItem->isEnabled());
    EXPECT_EQ(undoItem->text(), "&Undo");

    FSeqSetPitch(main->state().doc, 5, 200);
    Action("EditUndo")->trigger();
    EXPECT_EQ(FSeqGetPitch(main->state().doc, 5), 200) << "a second undo does nothing";
}

TEST_F(AppTest, ManualThatCannotOpenSaysWhich)
{
    Start();
    Action("HelpManual")->trigger();   // no help folder in this program folder
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Vocalith Manual");
    EXPECT_EQ(messages.shown[0].text, "Unable to open the manual " + (dir / "help" / "index.html").string());
}

TEST_F(AppTest, ShowItemsFollowThePanels)
{
    Start();
    QAction* showHelp = Action("ViewShowHelp");
    ASSERT_TRUE(showHelp);
    EXPECT_FALSE(showHelp->isChecked());
    showHelp->trigger();
    EXPECT_TRUE(main->findChild<QDockWidget*>("dPnlHelp")->isVisible());
    auto* hint = main->findChild<QLabel*>("lblHintField");
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), "Hint will appear here if you move the cursor over a control");
}

TEST_F(AppTest, AboutStaysUntilOk)
{
    Start();
    bool checked = false;
    QTimer::singleShot(50, [&] {
        checked = true;
        EXPECT_TRUE(app->splash->isVisible());
        EXPECT_EQ(app->splash->timer()->interval(), 0);
        // The version the program was built as, and the analysis program
        // the imports would run, found on PATH, with its own version.
        EXPECT_EQ(app->splash->findChild<QLabel*>("lblVersion")->text(), QString("version ") + VOCALITH_VERSION);
        const QString analyzer = app->splash->findChild<QLabel*>("lblAnalyzer")->text();
        if (test::HaveProgram("praat")) {
            EXPECT_TRUE(analyzer.contains("/praat (Praat ")) << analyzer.toStdString();
        }
        QTest::mouseClick(app->splash->findChild<QWidget*>("btnOk"), Qt::LeftButton);
    });
    Action("HelpAbout")->trigger();
    EXPECT_TRUE(checked) << "the window closed before anyone pressed Ok";
    EXPECT_FALSE(app->splash->isVisible());
}

#include "../settings/fake_ports.h"

// Ports are stored by name and opened wherever the list has them now; a
// stored port that is not there is told once, in one message, and the status
// bar keeps saying it. An older file's list positions become names once.
TEST_F(AppTest, StoredPortsOpenByNameAndAMissingOneIsToldOnce)
{
    struct Case {
        const char* ini;
        bool inOpen;
        int outSelected;         // -1: closed
        const char* message;     // part of the one message, or none
        const char* status;
        const char* storedOut;   // the name in the file afterwards
    };
    const Case cases[] = {
        {"[midi]\nMidiIn=Keyboard\nMidiOut=Other\n", true, 1, nullptr, "", "Other"},
        {"[midi]\nMidiIn=Keyboard\nMidiOut=Gone\n", true, -1, "The MIDI output \"Gone\" is not present.",
         "Midi Out unavailable", "Gone"},
        {"[midi]\nMidiIn=Gone\nMidiOut=FS1R\n", false, 0, "The MIDI input \"Gone\" is not present.",
         "Midi In unavailable", "FS1R"},
        // Older files: position 2 is "Other" now; a position beyond the list is none.
        {"[midi]\nmidiinport=1\nmidioutport=2\n", true, 1, nullptr, "", "Other"},
        {"[midi]\nmidiinport=1\nmidioutport=3\n", true, -1, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        app.reset();
        messages.shown.clear();
        test::WriteText(dir / "Vocalith.ini", c.ini);
        test::FakeMidiIn* in = nullptr;
        test::FakeMidiOut* out = nullptr;
        app = StartVocalith([&] {
            auto i = std::make_unique<test::FakeMidiIn>(std::vector<std::string>{"Keyboard"});
            auto o = std::make_unique<test::FakeMidiOut>(std::vector<std::string>{"FS1R", "Other"});
            in = i.get();
            out = o.get();
            return MidiPorts{std::move(i), std::move(o)};
        });
        ASSERT_TRUE(app) << "start-up goes on: " << c.ini;
        EXPECT_EQ(in->isStarted(), c.inOpen) << c.ini;
        EXPECT_EQ(out->isOpen() ? out->selectedDevice() : -1, c.outSelected) << c.ini;
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u) << c.ini;
            EXPECT_NE(messages.lastText().find(c.message), std::string::npos) << messages.lastText();
        } else {
            EXPECT_TRUE(messages.shown.empty()) << c.ini << messages.lastText();
        }
        EXPECT_EQ(app->main->statusPanel(6)->text().toStdString(), c.status) << c.ini;
        EXPECT_EQ(ReadIniString("midi", "MidiOut", "absent"), c.storedOut) << c.ini;
        EXPECT_EQ(ReadIniInteger("midi", "midioutport", -7), -7) << c.ini;
    }
}
