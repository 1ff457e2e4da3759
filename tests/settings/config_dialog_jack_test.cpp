// The dialog against the real MIDI backend on a private JACK server.
#ifdef VOCALITH_HAVE_JACK_RIG

#include "midi/jack_rig.h"
#include "midi/rtmidi_port.h"
#include "settings/config_dialog.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "ui/messages.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vocalith {
namespace {

int RowOf(const QListWidget* list, const std::string& name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().toStdString() == name)
            return i;
    return -1;
}

TEST(ConfigDialogJack, ChosenOutputOpensAndComesBackAtTheNextStart)
{
    test::JackRig rig;
    test::TempDir dir;
    SetProgramDir(dir.path());
    LoadGlobals();
    RecordingMessages messages;
    SetAppMessages(&messages);

    int row = -1;
    {
        RtMidiInPort in{MidiSystem::Jack};
        RtMidiOutPort out{MidiSystem::Jack};
        TfrmConfig dialog(&in, &out, {});
        dialog.show();
        auto* inputs = dialog.findChild<QListWidget*>("ListBox1");
        auto* outputs = dialog.findChild<QListWidget*>("ListBox2");
        EXPECT_EQ(inputs->item(0)->text(), "None");
        EXPECT_GT(RowOf(inputs, rig.probeOut()), 0);
        row = RowOf(outputs, rig.probeIn());
        ASSERT_GT(row, 0);

        outputs->setCurrentRow(row);
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnApply"), Qt::LeftButton);
        ASSERT_TRUE(out.isOpen()) << out.lastError();
        ASSERT_TRUE(rig.waitConnected(rig.probeIn()));
        out.sendShort(0x90, 60, 100);
        EXPECT_TRUE(rig.waitReceived(3));
        EXPECT_EQ(rig.received(), (std::vector<std::uint8_t>{0x90, 60, 100}));
    }

    // The next start reads the stored index and opens the same device.
    LoadGlobals();
    EXPECT_EQ(Globals().midioutport, row);
    EXPECT_EQ(Globals().midiinport, 0);
    RtMidiOutPort next{MidiSystem::Jack};
    ASSERT_TRUE(OpenConfiguredOutput(next, Globals().midioutport)) << next.lastError();
    EXPECT_EQ(next.productName(), rig.probeIn());
    EXPECT_TRUE(messages.shown.empty());
    SetAppMessages(nullptr);
}

}  // namespace
}  // namespace vocalith

#endif
