// The voice a document keeps for itself: read from beside its dump, named in
// the status bar, used by Play, .wav export and Robot Voice, saved with the
// dump, and dropped for the preview's.

#include "editing_fixture.h"

#include "app/document_controller.h"
#include "app/midi_controller.h"
#include "app/playback_controller.h"
#include "midi/midi_keyboard_window.h"
#include "model/source_link.h"
#include "model/stored_dumps.h"
#include "model/sysex.h"
#include "settings/settings_store.h"

#include <QLabel>
#include <QToolButton>

namespace vocalith::test {
namespace {

namespace fs = std::filesystem;

class VoiceShapeTest : public EditingTest {
protected:
    QString VoiceText() { return Find<QLabel>("lblVoice")->text(); }
    QToolButton* PreviewButton() { return Find<QToolButton>("btnPreviewVoice"); }
    // What Robot Voice sends now.
    RecordingOut::Bytes RobotVoice()
    {
        recorder->sent.clear();
        main->midi().keyboard()->btnRobotVoiceClick();
        return recorder->sent.empty() ? RecordingOut::Bytes{} : recorder->sent.back();
    }
};

TEST_F(VoiceShapeTest, ADumpsOwnVoicePlaysItUntilDropped)
{
    Start();
    // Nothing of its own: the preview's settings, said to be the preview's.
    EXPECT_EQ(VoiceText(), "Voice: bandwidth 40, skirt 0 (preview)");
    EXPECT_TRUE(PreviewButton()->isHidden());
    EXPECT_EQ(RobotVoice(), RobotVoiceDump(40, 0));

    const fs::path dump = dir / "voice.syx";
    main->documents().saveAs(dump.string());
    EXPECT_FALSE(fs::exists(SourceSidecarPath(dump)));
    WriteSourceSidecar(dump, {}, VoiceShape{48, 1});
    main->documents().FileNew();
    main->documents().doImport(dump.string());

    EXPECT_EQ(main->state().voice, (VoiceShape{48, 1}));
    EXPECT_EQ(VoiceText(), "Voice: bandwidth 48, skirt 1");
    EXPECT_FALSE(PreviewButton()->isHidden());
    const RenderOptions o = PreviewOptions(main->state().voice);
    EXPECT_EQ(o.bandwidth, 48);
    EXPECT_EQ(o.skirt, 1);
    EXPECT_EQ(RobotVoice(), RobotVoiceDump(48, 1));

    // Saved under another name, the voice goes with it.
    const fs::path copy = dir / "copy.syx";
    main->documents().saveAs(copy.string());
    EXPECT_EQ(ReadVoiceSidecar(copy), (VoiceShape{48, 1}));
    EXPECT_FALSE(ReadSourceSidecar(copy));

    // Dropped: the sidecar forgets it at once, and the preview's plays.
    Click(PreviewButton());
    EXPECT_FALSE(main->state().voice);
    EXPECT_FALSE(fs::exists(SourceSidecarPath(copy)));
    EXPECT_EQ(VoiceText(), "Voice: bandwidth 40, skirt 0 (preview)");
    EXPECT_TRUE(PreviewButton()->isHidden());
    EXPECT_EQ(RobotVoice(), RobotVoiceDump(40, 0));

    // A new document has none.
    main->documents().doImport(dump.string());
    ASSERT_TRUE(main->state().voice);
    main->documents().FileNew();
    EXPECT_FALSE(main->state().voice);
}

}  // namespace
}  // namespace vocalith::test
