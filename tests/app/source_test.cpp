// The sound under the curves: the link to it kept beside a saved dump, a
// sound linked by hand, and a missing one.

#include "editing_fixture.h"

#include "app/document_controller.h"
#include "app/source_controller.h"
#include "model/file_io.h"
#include "model/source_link.h"
#include "model/sysex.h"
#include "synth/wav_file.h"

#include <QLabel>

#include <cmath>

namespace vocalith::test {
namespace {

namespace fs = std::filesystem;

class SourceTest : public EditingTest {
protected:
    // A second of a steady tone.
    fs::path MakeTone(const std::string& name, double hz = 700, double seconds = 1.0, int rate = 22050)
    {
        std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
        const fs::path file = dir / name;
        SaveWav(file, samples, rate);
        return file;
    }
    void AttachByHand(const fs::path& sound)
    {
        main->source().setFileChooser([&](const FileDialogRequest&) { return QString::fromStdString(sound.string()); });
        Action("FileAttachSource")->trigger();
    }
    QString Status() { return main->statusPanel(0)->text(); }
};

// A link made by hand is kept beside the saved dump, which stays exactly
// what a save without a link writes; opening the dump brings the link back.
TEST_F(SourceTest, LinkIsKeptBesideTheDumpAndTheDumpIsUnchanged)
{
    Start();
    const fs::path tone = MakeTone("tone.wav");
    AttachByHand(tone);
    const SourceLink expected{fs::absolute(tone).string(), 0, 1.0, FSeqFrameCount(Doc()), false};
    EXPECT_EQ(main->state().source, expected);
    ASSERT_TRUE(main->source().clip());
    EXPECT_EQ(main->source().clip()->mono.size(), 22050u);

    const fs::path dump = dir / "voice.syx";
    main->documents().saveAs(dump.string());
    TFSeq plain = Doc();
    FSeqSaveSysex(plain, dir / "plain.syx");
    EXPECT_EQ(ReadFileBytes(dump), ReadFileBytes(dir / "plain.syx"));
    EXPECT_EQ(ReadSourceSidecar(dump), expected);

    main->documents().FileNew();
    EXPECT_TRUE(main->state().source.empty());
    EXPECT_FALSE(main->source().clip());
    main->documents().doImport(dump.string());
    EXPECT_EQ(main->state().source, expected);
    EXPECT_TRUE(main->source().clip());

    // Saved again without a link, the dump loses its old sidecar.
    main->documents().FileNew();
    main->documents().saveAs(dump.string());
    EXPECT_FALSE(fs::exists(SourceSidecarPath(dump)));
}

// Attached to a saved dump, the link is written beside it at once; a sound
// that cannot be read is refused and the old link stays.
TEST_F(SourceTest, AttachingBesideASavedDumpWritesTheLinkAtOnce)
{
    Start();
    const fs::path dump = dir / "voice.syx";
    main->documents().saveAs(dump.string());
    AttachByHand(MakeTone("tone.wav"));
    ASSERT_TRUE(ReadSourceSidecar(dump));
    EXPECT_EQ(ReadSourceSidecar(dump)->file, fs::absolute(dir / "tone.wav").string());

    WriteText(dir / "noise.wav", "not a sound");
    AttachByHand(dir / "noise.wav");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("Cannot read the sound"), std::string::npos) << messages.lastText();
    messages.shown.clear();
    EXPECT_EQ(main->state().source.file, fs::absolute(dir / "tone.wav").string());
}

// A sound that is gone is said once, in the status bar, and its link stays:
// the next save keeps it. A damaged sidecar costs the link, not the dump.
TEST_F(SourceTest, MissingSoundIsSaidOnceAndTheLinkIsKept)
{
    Start();
    const fs::path dump = dir / "voice.syx";
    TFSeq doc = Doc();
    FSeqSaveSysex(doc, dump);
    const SourceLink gone{(dir / "gone.wav").string(), 0.5, 2.0, 512, true};
    WriteSourceSidecar(dump, gone);

    main->documents().doImport(dump.string());
    EXPECT_EQ(main->state().source, gone);
    EXPECT_FALSE(main->source().clip());
    EXPECT_TRUE(Status().contains("gone.wav")) << Status().toStdString();
    EXPECT_TRUE(Status().contains("missing")) << Status().toStdString();
    main->showStatus(0, {});
    main->DrawFSeq();
    main->DrawFSeq();
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();

    main->documents().FileSave();
    EXPECT_EQ(ReadSourceSidecar(dump), gone);

    WriteText(SourceSidecarPath(dump), "[Source]\nfile=/a.wav\nframes=many\n");
    main->documents().FileNew();
    main->documents().doImport(dump.string());
    EXPECT_EQ(Doc().FileName, dump.string());
    EXPECT_TRUE(main->state().source.empty());
    EXPECT_TRUE(Status().contains("damaged")) << Status().toStdString();
}

}  // namespace
}  // namespace vocalith::test
