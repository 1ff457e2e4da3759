// Opening files of every kind through the main window: the roads by
// extension, the final step, the file name afterwards, and the failure roads,
// which leave the document byte for byte as it was with one message.

#include "editing_fixture.h"

#include "app/import_controller.h"
#include "app/source_controller.h"
#include "model/source_link.h"
#include "editor/curve_select_panel.h"
#include "import/analysis_progress_dialog.h"
#include "import/analysis_run.h"
#include "import/clip.h"
#include "import/import_dialog.h"
#include "import/speech_dialog.h"
#include "model/importers.h"
#include "model/stored_dumps.h"
#include "model/synth_law.h"
#include "model/sysex.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include <sys/stat.h>

namespace vocalith::test {
namespace {

namespace fs = std::filesystem;

// Three frames of a text dump: heading, then 60 columns and CR LF each.
std::string TextDump()
{
    const std::string heading = std::string(" F0   F1   A1   F2   A2   F3   A3   F4   A4        V") + std::string(8, ' ') + "\r\n";
    const std::string record = "  110  500 40.0 1500 30.0 2500 20.0 3500 10.0         0     \r\n";
    return heading + record + record + record;
}

// One note (period 428) on channel 1 of the first row.
std::string Module(std::size_t size = kModuleBlockSize)
{
    std::string m(size, '\0');
    if (size > kModuleHeaderSize + 2) {
        m.replace(kModuleHeaderSize - 4, 4, "M.K.");
        m[kModuleHeaderSize] = 0x01;
        m[kModuleHeaderSize + 1] = static_cast<char>(0xAC);
    }
    return m;
}

// A Formant file of two frames with two formants each.
std::string FormantFile()
{
    std::string s = "File type = \"ooTextFile short\"\n\"Formant 2\"\n\n0\n0.02\n2\n0.01\n0.005\n5\n";
    for (int f = 0; f < 2; ++f)
        s += "1e-3\n2\n700\n80\n1200\n90\n";
    return s;
}

void WriteScript(const fs::path& file, const std::string& body)
{
    WriteText(file, "#!/bin/sh\n" + body + "\n");
    ::chmod(file.c_str(), 0755);
}

struct PaintCounter : QObject {
    explicit PaintCounter(int& count) : count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count_;
        return false;
    }
    int& count_;
};

class ImportTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        // The analysis scripts sit beside the program.
        for (const auto& entry : fs::directory_iterator(BinDir()))
            if (entry.path().extension() == ".psc" || entry.path().extension() == ".praat")
                fs::copy_file(entry.path(), dir / entry.path().filename());
        Start();
        // A document that differs from the template everywhere an import could write.
        main->state().doc = MarkedFSeq(1, 44, 55);
        main->state().doc.FileName = "/somewhere/mine.syx";
        FSeqSetHeader(main->state().doc, HeaderField::Delay, 7);
        main->SetControls();
    }

    // Answers the import dialog (Import or Cancel) once it is shown.
    void answerDialog(bool import)
    {
        QTimer::singleShot(0, main, [this, import] {
            TfrmSFS* dlg = main->importer().dialog();
            ASSERT_TRUE(dlg->isVisible());
            QTest::mouseClick(import ? dlg->btnImport : dlg->btnCancel, Qt::LeftButton);
        });
    }

    void useAnalyzer(const fs::path& program) { WriteIniString("Import", "Analyzer", program.string()); }

    // The document as it was, every byte and the file name.
    void expectUntouched(const TFSeq& before)
    {
        EXPECT_EQ(main->state().doc.Dump, before.Dump);
        EXPECT_EQ(main->state().doc.FileName, before.FileName);
        EXPECT_FALSE(main->state().undo.Valid);
    }
};

TEST_F(ImportTest, DirectImportsReplaceTheDocumentAfterAnUndoSnapshot)
{
    struct Case {
        const char* file;
        std::string content;
        const char* name;
    };
    const Case cases[] = {
        {"Long voice name.txt", TextDump(), "Long voi"},
        {"dump.SY", TextDump(), "dump"},
        {"song.MOD", Module(), "song"},
        {"vowel.pra", FormantFile(), "vowel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        main->state().doc = MarkedFSeq(1, 44, 55);
        main->state().doc.FileName = "/somewhere/mine.syx";
        main->state().undo.Valid = false;
        // The user's choice of curves outlives an import.
        main->state().curves.reset();
        main->state().curves.set(32).set(8);
        main->curvePanel()->syncFromCurves();
        const CurveSelection chosen = main->state().curves;
        main->SetControls();
        const TFSeq before = main->state().doc;
        const fs::path file = dir / c.file;
        WriteText(file, c.content);

        main->documents().doImport(file.string());
        const TFSeq& doc = main->state().doc;
        EXPECT_NE(doc.Dump, before.Dump);
        // No file name: Save asks for one and cannot write a dump over the import.
        EXPECT_TRUE(doc.FileName.empty());
        EXPECT_EQ(FSeqDisplayName(doc), c.name);
        EXPECT_EQ(main->findChild<QLineEdit*>("edName")->text().trimmed().toStdString(), c.name);
        EXPECT_EQ(FSeqGetHeader(doc, HeaderField::Delay), 0);
        EXPECT_EQ(FSeqGetHeader(doc, HeaderField::EndPoint), 255);
        EXPECT_EQ(FSeqGetHeader(doc, HeaderField::LoopEnd), 255);
        EXPECT_EQ(main->state().curves, chosen);
        EXPECT_TRUE(main->curvePanel()->curveBox(32)->isChecked());
        EXPECT_FALSE(main->curvePanel()->curveBox(0)->isChecked());
        EXPECT_EQ(main->documents().recentFiles().files().front(), file.string());
        EXPECT_EQ(main->windowTitle().remove("[*]").toStdString(), std::string("Vocalith - (") + c.name + ")");
        ASSERT_TRUE(main->state().undo.Valid);
        EXPECT_EQ(main->state().undo.ActionName, std::string("Open ") + c.file);
        main->editing().EditUndoExecute();
        EXPECT_EQ(main->state().doc.Dump, before.Dump);
    }
    EXPECT_TRUE(messages.shown.empty());
}

// The whole road with the real Praat on a spoken vowel, in a folder whose
// name holds what a shell or a lower-casing would break.
TEST_F(ImportTest, SoundImportReplacesTheDocumentAfterAnUndoSnapshot)
{
    if (!HaveProgram("praat") || !HaveProgram("espeak-ng"))
        GTEST_SKIP() << "needs praat and espeak-ng";
    const fs::path folder = dir / "It's a & $ Müller dir";
    fs::create_directories(folder);
    const fs::path sound = folder / "Sustained Vowel.wav";
    ASSERT_EQ(RunProgram({"espeak-ng", "-v", "en", "-s", "80", "-w", sound.string(), "aaaaah"}).status, 0);
    main->state().curves.reset();
    main->state().curves.set(32);
    const TFSeq before = main->state().doc;

    TfrmSFS* dlg = main->importer().dialog();
    QStringList passes;
    QObject::connect(&main->importer().run(), &AnalysisRun::passStarted, main, [&](const QString& p) { passes << p; });
    QTimer::singleShot(0, main, [&] {
        dlg->cmbFrameCount->setCurrentIndex(2);
        QTest::mouseClick(dlg->btnImport, Qt::LeftButton);
    });
    main->documents().doImport(sound.string());
    ASSERT_TRUE(messages.shown.empty()) << messages.lastText();
    EXPECT_EQ(passes, QStringList({"Formant detection"}));   // one run does every pass

    const TFSeq& doc = main->state().doc;
    EXPECT_EQ(FSeqFrameCount(doc), 384);
    EXPECT_TRUE(doc.FileName.empty());
    EXPECT_EQ(FSeqDisplayName(doc), "Sustaine");
    EXPECT_EQ(FSeqGetHeader(doc, HeaderField::EndPoint), 383);
    EXPECT_EQ(FSeqGetHeader(doc, HeaderField::LoopEnd), 383);
    EXPECT_EQ(FSeqGetHeader(doc, HeaderField::Delay), 0);
    EXPECT_EQ(main->state().curves, CurveSelection().set(32)) << "the checked curves stay as they were";
    EXPECT_EQ(main->windowTitle().remove("[*]").toStdString(), "Vocalith - (Sustaine)");
    // Something was heard: some voiced level of operator 1 is louder than silence.
    int loudest = 127;
    for (int f = 0; f < 384; ++f)
        loudest = std::min(loudest, FSeqGetVLevel(doc, f, 0));
    EXPECT_LT(loudest, 100);
    EXPECT_FALSE(main->importer().progress()->isVisible());
    // The document remembers its clip: the whole of it spread over the frames,
    // the FSeq fitted to its length.
    const SourceLink& source = main->state().source;
    EXPECT_EQ(source.file, fs::absolute(sound).string());
    EXPECT_EQ(source.start, 0);
    EXPECT_NEAR(source.length, ReadClipInfo(sound)->seconds, 1e-9);
    EXPECT_EQ(source.frames, 384);
    EXPECT_TRUE(source.fitted);

    ASSERT_TRUE(main->state().undo.Valid);
    EXPECT_EQ(main->state().undo.ActionName, "Open Sustained Vowel.wav");
    main->editing().EditUndoExecute();
    EXPECT_EQ(main->state().doc.Dump, before.Dump);
    EXPECT_EQ(main->state().doc.FileName, before.FileName);
}

// File > New from Text (Ctrl+T) speaks the text with the real speech library
// and runs the analysis; the FSeq is named after the first word, and one undo
// step brings the old document back. An empty text changes nothing.
TEST_F(ImportTest, NewFromTextSpeaksAndImportsWithAnUndoStep)
{
    if (!HaveProgram("praat"))
        GTEST_SKIP() << "needs praat";
    const QAction* action = main->findChild<QAction*>("FileNewFromText");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+T"));
    TfrmSpeech* dlg = main->importer().speechDialog();
    ASSERT_GT(dlg->cmbVoice->count(), 1);
    EXPECT_EQ(dlg->cmbVoice->currentData().toString(), "English (America)");

    TFSeq before = main->state().doc;
    QTimer::singleShot(0, main, [&] {
        dlg->edText->setPlainText("  ");
        QTest::mouseClick(dlg->btnImport, Qt::LeftButton);
    });
    main->importer().importText();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("empty"), std::string::npos) << messages.lastText();
    expectUntouched(before);
    messages.shown.clear();

    // At 128 frames (the import's last settings) a long text is refused with
    // its length and the limit.
    main->importer().dialog()->cmbFrameCount->setCurrentIndex(0);
    QTimer::singleShot(0, main, [&] {
        dlg->edText->setPlainText("The north wind and the sun were disputing which was the stronger, when a traveller came along.");
        QTest::mouseClick(dlg->btnImport, Qt::LeftButton);
    });
    main->importer().importText();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("longer than the 3.55 s an FSeq of 128 frames plays"), std::string::npos)
        << messages.lastText();
    expectUntouched(before);
    messages.shown.clear();

    QTimer::singleShot(0, main, [&] {
        dlg->edText->setPlainText("Hello world");
        dlg->spnWpm->setValue(120);
        QTest::mouseClick(dlg->btnImport, Qt::LeftButton);
    });
    main->importer().importText();
    ASSERT_TRUE(messages.shown.empty()) << messages.lastText();
    const TFSeq& doc = main->state().doc;
    EXPECT_EQ(FSeqDisplayName(doc), "Hello");
    EXPECT_EQ(FSeqFrameCount(doc), 128);
    EXPECT_TRUE(doc.FileName.empty());
    EXPECT_EQ(FSeqGetHeader(doc, HeaderField::Delay), 0);
    int loudest = 127;
    for (int f = 0; f < FSeqFrameCount(doc); ++f)
        loudest = std::min(loudest, FSeqGetVLevel(doc, f, 0));
    EXPECT_LT(loudest, 100);
    EXPECT_FALSE(main->importer().progress()->isVisible());
    // The spoken clip is kept in the user's data folder as the FSeq's source:
    // the spectrogram and Play Source have it, and a save links it.
    const SourceLink link = main->state().source;
    ASSERT_FALSE(link.empty());
    EXPECT_EQ(fs::path(link.file).parent_path(), ImportController::SpokenFolder());
    EXPECT_EQ(fs::path(link.file).extension(), ".wav");
    ASSERT_TRUE(ReadClipInfo(link.file));
    EXPECT_NEAR(link.length, ReadClipInfo(link.file)->seconds, 1e-6);
    EXPECT_EQ(link.frames, 128);
    ASSERT_TRUE(main->source().clip());
    EXPECT_FALSE(main->source().spectrogram().empty());
    main->documents().saveAs((dir / "hello.syx").string());
    ASSERT_TRUE(ReadSourceSidecar(dir / "hello.syx"));
    EXPECT_EQ(ReadSourceSidecar(dir / "hello.syx")->file, link.file);
    ASSERT_TRUE(main->state().undo.Valid);
    EXPECT_EQ(main->state().undo.ActionName, "New from Text");
    main->editing().EditUndoExecute();
    EXPECT_EQ(main->state().doc.Dump, before.Dump);
    EXPECT_EQ(main->state().doc.FileName, before.FileName);
}

// With notes, the FSeq lasts as long as the melody and its pitch follows the
// notes, a rest holding the note before it; wrong notes are told while the
// dialog stays.
TEST_F(ImportTest, NewFromTextSingsTheNotes)
{
    if (!HaveProgram("praat"))
        GTEST_SKIP() << "needs praat";
    TfrmSpeech* dlg = main->importer().speechDialog();
    main->importer().dialog()->cmbFrameCount->setCurrentIndex(0);
    bool stayed = false;
    QTimer::singleShot(0, main, [&] {
        dlg->edText->setPlainText("la la la");
        dlg->edNotes->setText("C4:1 H4:1");
        QTest::mouseClick(dlg->btnImport, Qt::LeftButton);
        stayed = dlg->isVisible();
        dlg->edNotes->setText("C4:0.5 E4:0.5 R:0.5 G4:1");
        QTest::mouseClick(dlg->btnImport, Qt::LeftButton);
    });
    main->importer().importText();
    EXPECT_TRUE(stayed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("\"H4:1\" does not name a note"), std::string::npos) << messages.lastText();
    messages.shown.clear();
    const TFSeq& doc = main->state().doc;
    ASSERT_EQ(FSeqFrameCount(doc), 128);
    EXPECT_NEAR(128 * FramePeriodMs(FSeqGetHeader(doc, HeaderField::SpeedAdjust)) / 1000, 2.5, 0.05);
    // Frame i sounds from about i × 2.5 / 128 s.
    for (const auto& [frame, hz] : {std::pair{10, 261.626}, {40, 329.628}, {60, 329.628}, {100, 391.995}})
        EXPECT_NEAR(1200 * std::log2(SynthValueToHz(FSeqGetPitch(doc, frame)) / hz), 0, 10) << "frame " << frame;
    EXPECT_EQ(main->state().undo.ActionName, "New from Text");
}

// The same clip under the same settings gives the same bytes in the editor
// and in the converter: both run one analysis, one tempo fit and one final step.
TEST_F(ImportTest, EditorAndConverterAgreeByteForByte)
{
    if (!HaveProgram("praat") || !HaveProgram("espeak-ng"))
        GTEST_SKIP() << "needs praat and espeak-ng";
    const fs::path sound = dir / "speech.wav";
    ASSERT_EQ(RunProgram({"espeak-ng", "-v", "en", "-w", sound.string(), "She sells sea shells by the sea shore"}).status, 0);
    TFSeq start;
    ASSERT_TRUE(FSeqLoadSysex(start, BinDir() / "EMPTY.SYX"));
    FSeqSetHeader(start, HeaderField::FrameFormat, 3);
    main->state().doc = start;
    answerDialog(true);
    main->documents().doImport(sound.string());
    ASSERT_TRUE(messages.shown.empty()) << messages.lastText();

    const fs::path out = dir / "converted.syx";
    const auto r = RunProgram({(BinDir() / "vocalith-convert").string(), sound.string(), out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    TFSeq converted;
    ASSERT_TRUE(FSeqLoadSysex(converted, out));
    // As saved or sent: the message with its checksum.
    auto message = [](const TFSeq& f) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(SysexLength(f)));
        FSeqToSysex(f, bytes.data());
        return bytes;
    };
    EXPECT_TRUE(message(main->state().doc) == message(converted));
    EXPECT_NE(FSeqGetHeader(converted, HeaderField::SpeedAdjust), FSeqGetHeader(start, HeaderField::SpeedAdjust));
}

TEST_F(ImportTest, UnknownKindsDoNothing)
{
    const TFSeq before = main->state().doc;
    for (const char* name : {"mod.song", "voice.wav.bak", "noextension", "sheet.ods"}) {
        WriteText(dir / name, TextDump());
        main->documents().doImport((dir / name).string());
    }
    expectUntouched(before);
    EXPECT_TRUE(main->documents().recentFiles().files().empty());
}

TEST_F(ImportTest, BrokenFilesLeaveTheDocumentWithOneMessage)
{
    struct Case {
        const char* file;
        std::string content;
    };
    const Case cases[] = {
        {"short.mod", Module(2000)},
        {"bad.txt", TextDump().replace(70, 3, "x1y")},
        {"bad.pra", "File type = \"ooTextFile short\"\n\"Formant 2\"\n\n0\n0.02\nlots\n"},
        {"missing.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TFSeq before = main->state().doc;
        messages.shown.clear();
        if (!c.content.empty())
            WriteText(dir / c.file, c.content);
        // The window's actions run through the guard, which reports the error.
        Guarded([&] { main->documents().doImport((dir / c.file).string()); });
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.lastText().find(c.file), std::string::npos) << messages.lastText();
        expectUntouched(before);
    }
    messages.shown.clear();
}

TEST_F(ImportTest, BulkDumpKeepsItsFileAndHeaderAndARefusedOneIsNeverTheFileName)
{
    TFSeq dump = MarkedFSeq(2, 10, 20);
    FSeqSetName(dump, "MyDump");
    FSeqSetHeader(dump, HeaderField::LoopEnd, 100);
    FSeqSetHeader(dump, HeaderField::Delay, 3);
    const fs::path good = dir / "good.syx";
    FSeqSaveSysex(dump, good);
    const bool allCurves = main->state().curves.all();
    main->documents().doImport(good.string());
    EXPECT_EQ(main->state().doc.FileName, good.string());
    EXPECT_EQ(FSeqDisplayName(main->state().doc), "MyDump");
    EXPECT_EQ(FSeqGetHeader(main->state().doc, HeaderField::LoopEnd), 100);
    EXPECT_EQ(FSeqGetHeader(main->state().doc, HeaderField::Delay), 3);
    EXPECT_EQ(main->state().curves.all(), allCurves);   // the user's choice of curves stays
    EXPECT_EQ(main->documents().recentFiles().files().front(), good.string());

    // A foreign file: told once, nothing changes, Save still writes to good.syx.
    const TFSeq before = main->state().doc;
    TFSeq foreign = TemplateFSeq();
    FSeqSaveSysex(foreign, dir / "foreign.syx");
    std::string bytes = ReadText(dir / "foreign.syx");
    bytes[6] = 0x40;   // another kind of bulk dump
    WriteText(dir / "foreign.syx", bytes);
    main->documents().doImport((dir / "foreign.syx").string());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("It's probably not an FSeq File"), std::string::npos);
    EXPECT_EQ(main->state().doc.Dump, before.Dump);
    EXPECT_EQ(main->state().doc.FileName, good.string());
    EXPECT_EQ(main->documents().recentFiles().files().front(), good.string());
    messages.shown.clear();
}

// A file of two FSeqs and a performance: the list offers the two FSeqs and
// names the skipped message; Cancel changes nothing. A damaged dump opens
// only after its warning is answered Yes.
TEST_F(ImportTest, SeveralDumpsAskWhichAndADamagedOneWarnsFirst)
{
    auto bytesOf = [](TFSeq f, const char* name) {
        FSeqSetName(f, name);
        std::string b(static_cast<std::size_t>(SysexLength(f)), '\0');
        FSeqToSysex(f, reinterpret_cast<std::uint8_t*>(b.data()));
        return b;
    };
    const std::string first = bytesOf(MarkedFSeq(1, 5, 6), "First");
    const std::string second = bytesOf(MarkedFSeq(3, 7, 8), "Second");
    const std::string performance(DefaultPerformanceDump().begin(), DefaultPerformanceDump().end());
    const fs::path bank = dir / "bank.syx";
    WriteText(bank, first + performance + second);

    auto answer = [](int row) {
        QTimer::singleShot(0, [row] {
            auto* dialog = qApp->findChild<QInputDialog*>("dlgChooseFSeq");
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!dialog && w->objectName() == "dlgChooseFSeq")
                    dialog = static_cast<QInputDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_NE(dialog->labelText().indexOf("2 FSeqs and 1 other message"), -1) << dialog->labelText().toStdString();
            ASSERT_EQ(dialog->comboBoxItems().size(), 2);
            EXPECT_TRUE(dialog->comboBoxItems()[1].startsWith("2. FSeq \"Second\""));
            if (row < 0) {
                dialog->reject();
            } else {
                dialog->setTextValue(dialog->comboBoxItems()[row]);
                dialog->accept();
            }
        });
    };
    const TFSeq before = main->state().doc;
    answer(-1);
    main->documents().doImport(bank.string());
    EXPECT_EQ(main->state().doc.Dump, before.Dump);
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();

    answer(1);
    main->documents().doImport(bank.string());
    EXPECT_EQ(FSeqDisplayName(main->state().doc), "Second");
    EXPECT_EQ(main->state().doc.FileName, bank.string());
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();

    std::string damaged = first;
    damaged[100] = static_cast<char>(damaged[100] ^ 0x01);
    WriteText(dir / "damaged.syx", damaged);
    const TFSeq shown = main->state().doc;
    messages.answer = false;
    main->documents().doImport((dir / "damaged.syx").string());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, "question");
    EXPECT_NE(messages.lastText().find("the checksum does not match: the file may be damaged"), std::string::npos);
    EXPECT_EQ(main->state().doc.Dump, shown.Dump);
    messages.answer = true;
    main->documents().doImport((dir / "damaged.syx").string());
    EXPECT_EQ(FSeqDisplayName(main->state().doc), "First");
    messages.shown.clear();
}

TEST_F(ImportTest, CancellingTheDialogChangesNothing)
{
    const TFSeq before = main->state().doc;
    WriteText(dir / "voice.WAV", "not looked at");
    answerDialog(false);
    main->documents().doImport((dir / "voice.WAV").string());
    EXPECT_EQ(main->importer().dialog()->windowTitle().toStdString(), "Import " + (dir / "voice.WAV").string());
    // The dialog opened on the document's frame count.
    EXPECT_EQ(main->importer().dialog()->cmbFrameCount->currentIndex(), 1);
    expectUntouched(before);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ImportTest, AnalyzerFailuresLeaveTheDocumentWithOneMessage)
{
    WriteText(dir / "voice.flac", "not looked at");
    WriteScript(dir / "failing", "echo 'Error: the sound cannot be read.' >&2\necho 'second line' >&2\nexit 3");
    WriteScript(dir / "silent", "exit 0");
    struct Case {
        fs::path analyzer;
        const char* says;
    };
    const Case cases[] = {
        {dir / "no such praat", "no such praat"},
        {dir / "failing", "the sound cannot be read"},
        {dir / "silent", ""},   // no result files written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.analyzer);
        const TFSeq before = main->state().doc;
        messages.shown.clear();
        useAnalyzer(c.analyzer);
        answerDialog(true);
        main->documents().doImport((dir / "voice.flac").string());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].kind, "error");
        EXPECT_NE(messages.lastText().find(c.says), std::string::npos) << messages.lastText();
        expectUntouched(before);
        EXPECT_FALSE(main->importer().progress()->isVisible());
    }
    messages.shown.clear();
}

TEST_F(ImportTest, CancellingTheProgressEndsTheAnalyzerAndChangesNothing)
{
    WriteText(dir / "voice.wav", "not looked at");
    WriteScript(dir / "slow", "exec sleep 30");
    useAnalyzer(dir / "slow");
    const TFSeq before = main->state().doc;
    TfrmImportProgress* progress = main->importer().progress();
    QString pass;
    // The main window keeps painting while the analysis runs.
    int paints = 0;
    PaintCounter counter(paints);
    main->curveView()->installEventFilter(&counter);
    answerDialog(true);
    QTimer::singleShot(150, main, [&] { main->curveView()->update(); });
    QTimer::singleShot(400, main, [&] {
        EXPECT_GT(paints, 0);
        pass = progress->lblPass->text();
        ASSERT_TRUE(progress->isVisible());
        QTest::mouseClick(progress->btnCancel, Qt::LeftButton);
    });
    QElapsedTimer clock;
    clock.start();
    main->documents().doImport((dir / "voice.wav").string());
    EXPECT_LT(clock.elapsed(), 20000) << "the analyzer was not ended";
    EXPECT_FALSE(pass.isEmpty());
    EXPECT_FALSE(progress->isVisible());
    // A cancel the user asked for is no error: no message at all.
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();
    expectUntouched(before);
}

}  // namespace
}  // namespace vocalith::test
