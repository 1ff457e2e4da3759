// The link to the source sound belongs to the document it came with: Undo
// and Redo, New and Open bring it back with the curves, and a link changed
// since the last save counts as an unsaved change.

#include "editing_fixture.h"

#include "app/document_controller.h"
#include "app/import_controller.h"
#include "app/source_controller.h"
#include "import/clip.h"
#include "import/import_dialog.h"
#include "model/file_io.h"
#include "model/source_link.h"
#include "model/sysex.h"
#include "synth/wav_file.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace vocalith::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSpeech = "/usr/share/pocketsphinx/test/data/librivox";

class SourceUndoTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        for (const auto& entry : fs::directory_iterator(BinDir()))
            if (entry.path().extension() == ".psc" || entry.path().extension() == ".praat")
                fs::copy_file(entry.path(), dir / entry.path().filename());
    }

    // Imports a sound through the import dialog, 128 frames.
    void Import(const fs::path& sound)
    {
        QTimer::singleShot(0, main, [this] {
            TfrmSFS* dlg = main->importer().dialog();
            ASSERT_TRUE(dlg->isVisible());
            dlg->cmbFrameCount->setCurrentIndex(0);
            QTest::mouseClick(dlg->btnImport, Qt::LeftButton);
        });
        main->documents().doImport(sound.string());
        ASSERT_TRUE(messages.shown.empty()) << messages.lastText();
    }

    // The link, the clip read for it and what Play Source would play all name `sound`.
    void ExpectSource(const fs::path& sound)
    {
        EXPECT_EQ(main->state().source.file, fs::absolute(sound).string());
        EXPECT_EQ(main->source().loadedLink(), main->state().source);
        ASSERT_TRUE(main->source().clip());
        const auto info = ReadClipInfo(sound);
        ASSERT_TRUE(info);
        EXPECT_NEAR(static_cast<double>(main->source().clip()->mono.size()) / main->source().clip()->rate, info->seconds,
                    0.01);
        EXPECT_FALSE(main->source().spectrogram().empty());
    }

    void ExpectNoSource()
    {
        EXPECT_TRUE(main->state().source.empty());
        EXPECT_FALSE(main->source().clip());
        EXPECT_TRUE(main->source().spectrogram().empty());
    }

    void Undo() { Action("EditUndo")->trigger(); }
    void Redo() { Action("EditRedo")->trigger(); }
};

TEST_F(SourceUndoTest, UndoAndRedoBringBackTheSoundWithItsCurves)
{
    if (!HaveProgram("praat"))
        GTEST_SKIP() << "needs praat";
    const fs::path a = dir / "a.wav";
    const fs::path b = dir / "b.wav";
    fs::copy_file(kSpeech / "sense_and_sensibility_01_austen_64kb-0880.wav", a);
    fs::copy_file(kSpeech / "sense_and_sensibility_01_austen_64kb-0930.wav", b);
    Start();
    const TFSeq empty = Doc();

    Import(a);
    const TFSeq fromA = Doc();
    const auto voiceA = main->state().voice;
    ExpectSource(a);
    Import(b);
    const TFSeq fromB = Doc();
    ExpectSource(b);
    ASSERT_NE(fromA.Dump, fromB.Dump);

    // B's import is taken back with its own voice, made up here so it differs.
    main->state().voice = VoiceShape{7, 3};
    Undo();
    EXPECT_EQ(Doc().Dump, fromA.Dump);
    ExpectSource(a);
    EXPECT_EQ(main->state().voice, voiceA);
    // Save As keeps the link of the curves it saves.
    const fs::path saved = dir / "a.syx";
    main->documents().saveAs(saved.string());
    ASSERT_TRUE(ReadSourceSidecar(saved));
    EXPECT_EQ(ReadSourceSidecar(saved)->file, fs::absolute(a).string());

    Undo();
    EXPECT_EQ(Doc().Dump, empty.Dump);
    ExpectNoSource();
    EXPECT_FALSE(main->source().spectrogramShown() && main->source().clip());

    Redo();
    EXPECT_EQ(Doc().Dump, fromA.Dump);
    ExpectSource(a);
    Redo();
    EXPECT_EQ(Doc().Dump, fromB.Dump);
    ExpectSource(b);

    // New leaves no sound; its Undo brings B back.
    messages.answer = false;   // "Save changes?": no
    Action("FileNew")->trigger();
    messages.shown.clear();
    ExpectNoSource();
    Undo();
    ExpectSource(b);
}

// A sound attached by hand is an undo step, and a link that differs from
// the one saved is an unsaved change, asked about before it is lost.
TEST_F(SourceUndoTest, AttachingIsAnUndoStepAndAChangedLinkIsUnsaved)
{
    const auto tone = [&](const std::string& name) {
        std::vector<float> samples(22050);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(i) / 22050));
        SaveWav(dir / name, samples, 22050);
        return dir / name;
    };
    const fs::path one = tone("one.wav");
    const fs::path two = tone("two.wav");
    Start();
    const auto attach = [&](const fs::path& sound) {
        main->source().setFileChooser([&](const FileDialogRequest&) { return QString::fromStdString(sound.string()); });
        Action("FileAttachSource")->trigger();
    };

    // An untitled document: the link alone makes it unsaved.
    EXPECT_FALSE(main->documents().isDocumentModified());
    attach(one);
    EXPECT_TRUE(main->documents().isDocumentModified());
    EXPECT_TRUE(main->isWindowModified());
    EXPECT_EQ(Action("EditUndo")->text().toStdString(), "&Undo Attach Source Sound");
    Undo();
    ExpectNoSource();
    EXPECT_FALSE(main->documents().isDocumentModified());
    Redo();
    ExpectSource(one);

    // Beside a saved dump the link is written at once and counts as saved;
    // undone, the sidecar no longer matches and the document is unsaved.
    const fs::path dump = dir / "voice.syx";
    main->documents().saveAs(dump.string());
    EXPECT_FALSE(main->documents().isDocumentModified());
    attach(two);
    EXPECT_EQ(ReadSourceSidecar(dump)->file, fs::absolute(two).string());
    EXPECT_FALSE(main->documents().isDocumentModified());
    Undo();
    ExpectSource(one);
    EXPECT_TRUE(main->documents().isDocumentModified());
    messages.answer = false;
    messages.saveAnswer = SaveAnswer::Cancel;
    EXPECT_FALSE(main->documents().maybeSave());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("Save changes to"), std::string::npos) << messages.lastText();
    messages.shown.clear();
    main->documents().FileSave();
    EXPECT_EQ(ReadSourceSidecar(dump)->file, fs::absolute(one).string());
    EXPECT_FALSE(main->documents().isDocumentModified());

    // A link that cannot be kept beside the dump stays an unsaved change.
    const fs::path blocked = dir / "blocked.syx";
    fs::create_directories(SourceSidecarPath(blocked) / "in the way");
    Guarded([&] { main->documents().saveAs(blocked.string()); });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("The FSeq is saved, but the link to its source sound is not."), std::string::npos)
        << messages.lastText();
    messages.shown.clear();
    EXPECT_TRUE(fs::exists(blocked));
    EXPECT_TRUE(main->documents().isDocumentModified());
}

}  // namespace
}  // namespace vocalith::test
