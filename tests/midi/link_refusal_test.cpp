// Every road that sends, tried with no MIDI output and with one that is
// gone, through the program's windows on a private JACK server: each refuses
// at once with one message that names what is missing and where to set it,
// nothing reaches the server, and no label claims a send or a fetch.

#include "jack_rig.h"
#include "link_app.h"
#include "midi/librarian.h"
#include "midi/librarian_window.h"
#include "midi/midi_port.h"
#include "midi/rtmidi_port.h"
#include "app/midi_controller.h"
#include "model/file_io.h"
#include "model/sysex.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace vocalith {
namespace {

class LinkRefusal : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rig_ = std::make_unique<test::JackRig>(); }
    static void TearDownTestSuite() { rig_.reset(); }
    test::JackRig& rig() { return *rig_; }

    void Start(bool output)
    {
        test::LinkSettings s{"", output ? rig().probeIn() : "", 256, 1};
        app.start(s, [] {
            return MidiPorts{std::make_unique<RtMidiInPort>(MidiSystem::Jack),
                             std::make_unique<RtMidiOutPort>(MidiSystem::Jack)};
        });
        if (output) {
            ASSERT_TRUE(rig().waitConnected(rig().probeIn()));
        }
        test::Spin(100);
        rig().clearReceived();
        app.messages.shown.clear();
    }

    void Click(QWidget* within, const char* name)
    {
        auto* button = within->findChild<QPushButton*>(name);
        ASSERT_TRUE(button) << name;
        button->setEnabled(true);
        button->click();
    }

    // Tries every road; each must say `expected` once and send nothing.
    void EveryRoadRefuses(const std::string& expected)
    {
        QWidget* main = app.main;
        auto* librarian = app.main->midi().librarianWindow();
        auto* keyboard = app.find<QWidget>("frmMidiKeyboard");
        auto* label = librarian->findChild<QLabel*>("lblState");
        auto* table = librarian->findChild<QTableWidget*>("tblSlots");
        auto* send = app.find<QWidget>("frmSend");
        QSignalSpy ticks(app.main->sysexTimer(), &QTimer::timeout);
        const auto bank = app.dir / "bank.syx";
        {
            Bytes dump(static_cast<std::size_t>(SysexLength(app.main->state().doc)));
            FSeqToSysex(app.main->state().doc, dump.data());
            dump[6] = 0x61;
            dump[8] = 2;
            WriteFileAtomic(bank, dump);
        }
        app.messages.answer = true;   // any question is answered yes: the refusal comes before it
        const std::pair<const char*, std::function<void()>> roads[] = {
            {"Send button", [&] { Click(main, "BtnSend"); }},
            {"Midi > Send", [&] { app.action("MidiSend")->trigger(); }},
            {"Default patch", [&] { Click(main, "btnSetup"); }},
            {"Request All", [&] { Click(librarian, "btnRequest"); }},
            {"Fetch Preset", [&] { Click(librarian, "btnFetchPreset"); }},
            {"Write Current", [&] { Click(librarian, "btnWrite"); }},
            {"Write Current into FSeq 2", [&] { Guarded([&] { librarian->writeCurrent(2); }); }},
            {"Restore Bank", [&] { Click(librarian, "btnRestore"); }},
            {"Restore Bank from a file", [&] { Guarded([&] { librarian->restoreBank(bank); }); }},
            {"Effects Off", [&] { Click(keyboard, "btnEffectsOff"); }},
            {"Scratch setup", [&] { Click(keyboard, "btnScratch"); }},
            {"Robot Voice", [&] { Click(keyboard, "btnRobotVoice"); }},
            {"Default Performance", [&] { Click(keyboard, "btnDefaultPerformance"); }},
        };
        for (const auto& [road, run] : roads) {
            SCOPED_TRACE(road);
            app.messages.shown.clear();
            label->setText("before");
            run();
            test::Spin(60);
            ASSERT_EQ(app.messages.shown.size(), 1u);
            EXPECT_EQ(app.messages.lastText(), expected);
            EXPECT_FALSE(send->isVisible());
            EXPECT_EQ(label->text(), "before");
            for (int slot = 0; slot <= kPresetSlot; ++slot)
                EXPECT_EQ(table->item(slot, 2)->text(), "not fetched") << slot;
            EXPECT_FALSE(app.main->midi().librarian()->busy());
            EXPECT_EQ(app.main->statusPanel(0)->text(), "");
        }
        EXPECT_EQ(ticks.count(), 0);
        test::Spin(100);
        EXPECT_TRUE(rig().received().empty()) << rig().received().size() << " bytes reached the server";
    }

    using Bytes = std::vector<std::uint8_t>;
    static std::unique_ptr<test::JackRig> rig_;
    test::LinkApp app;
};

std::unique_ptr<test::JackRig> LinkRefusal::rig_;

TEST_F(LinkRefusal, WithNoOutputChosenEveryRoadRefusesAndSaysWhereToChooseOne)
{
    Start(false);
    EveryRoadRefuses(kNoOutputText);
}

TEST_F(LinkRefusal, WithTheChosenOutputGoneEveryRoadRefusesAndNamesIt)
{
    Start(true);
    app.main->midiOutput()->close();
    EveryRoadRefuses("The MIDI output \"" + rig().probeIn() +
                     "\" is not there (unplugged, switched off or taken by another program), so nothing was sent. "
                     "Connect it, or choose another output in Midi > Configuration.");
}

}  // namespace
}  // namespace vocalith
