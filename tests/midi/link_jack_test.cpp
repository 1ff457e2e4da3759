// The synthesizer link end to end: the program's windows with their real
// MIDI ports (RtMidi over JACK) on a private JACK server, and a probe client
// that records every byte the program sends and plays what the test hands it.

#include "jack_rig.h"
#include <jack/jack.h>
#include "link_app.h"
#include "midi/midi_link.h"
#include "midi/midi_thru.h"
#include "midi/rtmidi_port.h"
#include "model/file_io.h"
#include "model/fs1r_tables.h"
#include "model/stored_dumps.h"
#include "model/sysex.h"
#include "settings/settings_store.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace vocalith {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Param(std::uint8_t mid, std::uint8_t low, std::uint16_t value)
{
    return {0xF0, 0x43, 0x10, 0x5E, 0x10, mid, low, static_cast<std::uint8_t>(value >> 7),
            static_cast<std::uint8_t>(value & 0x7F), 0xF7};
}

Bytes Sysex(std::size_t n)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 37 + i / 128) & 0x7F);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class LinkJack : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rig_ = std::make_unique<test::JackRig>(); }
    static void TearDownTestSuite() { rig_.reset(); }
    test::JackRig& rig() { return *rig_; }

    // Starts the program with the output on the probe's input and, if asked,
    // the input on the probe's output.
    // outTarget names another input port for the output than the probe's.
    void Start(bool output, bool input, int blockSize = 256, int dumpInterval = 1, const std::string& outTarget = {})
    {
        test::LinkSettings s{"", "", blockSize, dumpInterval};
        if (output)
            s.midioutport = outTarget.empty() ? rig().probeIn() : outTarget;
        if (input)
            s.midiinport = rig().probeOut();
        app.start(s, [] {
            return MidiPorts{std::make_unique<RtMidiInPort>(MidiSystem::Jack),
                             std::make_unique<RtMidiOutPort>(MidiSystem::Jack)};
        });
        if (output) {
            ASSERT_TRUE(app.main->midiOutput()->isOpen()) << app.main->midiOutput()->lastError();
        }
        if (output && outTarget.empty()) {
            ASSERT_TRUE(rig().waitConnected(rig().probeIn()));
        }
        if (input) {
            ASSERT_TRUE(app.main->midiInput()->isStarted()) << app.main->midiInput()->lastError();
            ASSERT_TRUE(rig().waitConnected(rig().probeOut()));
        }
        if (output && outTarget.empty()) {
            // Start-up's own traffic (the FSeq parameter panel's refresh) is
            // over once a marker sent after it has arrived.
            const Bytes marker{0xF0, 0x7D, 0x56, 0xF7};
            app.main->midiOutput()->sendLong(marker.data(), marker.size());
            ASSERT_TRUE(test::Until([&] {
                const Bytes got = rig().received();
                return got.size() >= marker.size() && Bytes(got.end() - 4, got.end()) == marker;
            }));
        }
        rig().clearReceived();
        dialog = app.find<QWidget>("frmSend");
        ASSERT_TRUE(dialog);
        ticks = std::make_unique<QSignalSpy>(app.main->sysexTimer(), &QTimer::timeout);
    }

    // The dump as the program builds it from the document now.
    Bytes DocumentDump()
    {
        Bytes dump(static_cast<std::size_t>(SysexLength(app.main->state().doc)));
        FSeqToSysex(app.main->state().doc, dump.data());
        return dump;
    }

    // Everything that arrives at the probe once n bytes are there and nothing follows.
    Bytes Arrived(std::size_t n)
    {
        EXPECT_TRUE(rig().waitReceived(n)) << rig().received().size() << " of " << n << " bytes arrived";
        test::Spin(30);
        return rig().received();
    }

    void Click(const char* name) { QTest::mouseClick(app.find<QPushButton>(name), Qt::LeftButton); }
    bool TransferOver() { return test::Until([&] { return !dialog->isVisible(); }); }
    QPushButton* DialogButton(const char* name) { return dialog->findChild<QPushButton*>(name); }

    static std::unique_ptr<test::JackRig> rig_;
    test::LinkApp app;
    QWidget* dialog = nullptr;
    std::unique_ptr<QSignalSpy> ticks;
};

std::unique_ptr<test::JackRig> LinkJack::rig_;

TEST_F(LinkJack, ParameterChangesFromATaggedControlAndFromThePanel)
{
    Start(true, false);
    auto* speed = app.find<QScrollBar>("FSeqSpeed");
    app.main->midiLink().SendTaggedParameterChange(speed->property("Tag").toInt(), 1000);
    app.main->SendParameterChange(kFSeqBlock, 0x00, 0x00, 0x53);
    app.find<QComboBox>("FlatComboBox1")->setCurrentIndex(1);   // "Preset"
    speed->setValue(3);
    EXPECT_EQ(Arrived(40), Join({{0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x18, 0x07, 0x68, 0xF7},
                                 {0xF0, 0x43, 0x10, 0x5E, 0x70, 0x00, 0x00, 0x00, 0x53, 0xF7},
                                 {0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, 0x16, 0x00, 0x01, 0xF7},
                                 Param(0x00, 0x18, 3)}));
    EXPECT_EQ(rig().receivedEvents().size(), 4u);
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
}

TEST_F(LinkJack, DefaultPatchSendsTheFileWholeOrSaysWhyNot)
{
    Start(true, false);
    const auto patch = app.dir / "Vocalith.syx";
    Click("btnSetup");
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_EQ(app.messages.lastText(), "File not found: " + patch.string());

    // Larger than a signed 16-bit count: still one message, byte for byte.
    const Bytes big = Sysex(40000);
    WriteFileAtomic(patch, big);
    Click("btnSetup");
    EXPECT_EQ(Arrived(big.size()), big);
    EXPECT_EQ(app.messages.shown.size(), 1u);

    rig().clearReceived();
    WriteFileAtomic(patch, Sysex(70000));
    Click("btnSetup");
    ASSERT_EQ(app.messages.shown.size(), 2u);
    EXPECT_NE(app.messages.lastText().find(patch.string()), std::string::npos) << app.messages.lastText();
    EXPECT_NE(app.messages.lastText().find("65536"), std::string::npos) << app.messages.lastText();
    test::Spin(30);
    EXPECT_TRUE(rig().received().empty());
}

TEST_F(LinkJack, TransferOf512FramesIn101BlocksThenTheChangeMadeMeanwhile)
{
    Start(true, false, 256, 1);
    auto* label = dialog->findChild<QLabel*>("LabelMsg");
    std::vector<std::string> labels;
    const auto watch = QObject::connect(app.main->sysexTimer(), &QTimer::timeout, app.main,
                                        [&] { labels.push_back(label->text().toStdString()); });
    Click("BtnSend");
    ASSERT_TRUE(dialog->isVisible());
    app.find<QComboBox>("FlatComboBox1")->setCurrentIndex(1);   // made while the dump is on its way
    ASSERT_TRUE(TransferOver());
    QObject::disconnect(watch);

    const Bytes dump = DocumentDump();
    ASSERT_EQ(dump.size(), 25643u);
    EXPECT_EQ(Arrived(dump.size() + 10), Join({dump, Param(0x00, 0x16, 1)}));
    const auto events = rig().receivedEvents();
    ASSERT_EQ(events.size(), 102u);
    EXPECT_EQ(events[0].size(), 256u);
    EXPECT_EQ(events[100].size(), 43u);
    EXPECT_EQ(ticks->count(), 101);
    ASSERT_EQ(labels.size(), 101u);
    EXPECT_EQ(labels[99], "Sending 25600 of 25643 bytes of data");
    EXPECT_EQ(labels[100], "");   // closed without showing 100
    EXPECT_FALSE(app.main->sysexTimer()->isActive());
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
}

// At the defaults (256-byte blocks every 10 ms) a 512-frame dump arrives
// whole, Send after Send, and the status bar says what went where. The
// machine runs the other tests meanwhile.
TEST_F(LinkJack, TransferAtTheDefaultsArrivesWholeEveryTime)
{
    Start(true, false, TGlobals{}.BlockSize, TGlobals{}.DumpInterval);
    const Bytes dump = DocumentDump();
    ASSERT_EQ(dump.size(), 25643u);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        rig().clearReceived();
        Click("BtnSend");
        ASSERT_TRUE(TransferOver());
        const Bytes arrived = Arrived(dump.size());
        EXPECT_EQ(arrived.size(), dump.size());
        EXPECT_TRUE(arrived == dump);
        const std::string status = app.main->statusPanel(0)->text().toStdString();
        EXPECT_EQ(status.rfind("Sent 25,643 bytes to " + rig().probeIn() + " in ", 0), 0u) << status;
    }
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
}

TEST_F(LinkJack, TransferOfTheWholeDumpInOneTickToFSeq3)
{
    Start(true, false, 65536, 1);
    app.find<QComboBox>("cmbStoreIn")->setCurrentIndex(3);   // "FSeq 3"
    EXPECT_EQ(app.find<QComboBox>("cmbStoreIn")->currentText(), "FSeq 3");
    EXPECT_EQ(app.action("MidiSend")->shortcut(), QKeySequence("Ctrl+Shift+Return"));
    app.action("MidiSend")->trigger();
    ASSERT_TRUE(TransferOver());
    EXPECT_EQ(ticks->count(), 1);
    const Bytes dump = DocumentDump();
    const Bytes arrived = Arrived(dump.size());
    EXPECT_EQ(arrived, dump);
    ASSERT_GT(arrived.size(), 8u);
    EXPECT_EQ(Bytes(arrived.begin() + 6, arrived.begin() + 9), (Bytes{0x61, 0x00, 0x02}));
    // The address stays in the document.
    EXPECT_EQ(app.main->state().doc.Dump[kPosAddressHigh], 0x61);
    EXPECT_EQ(app.main->state().doc.Dump[kPosAddressLow], 0x02);
}

TEST_F(LinkJack, TransferPausedThenCancelledThenSentAgain)
{
    Start(true, false, 256, 5);
    Click("BtnSend");
    ASSERT_TRUE(test::Until([&] { return ticks->count() >= 3; }));
    QTest::mouseClick(DialogButton("Pause"), Qt::LeftButton);
    const int sent = ticks->count();
    EXPECT_FALSE(DialogButton("Pause")->isVisible());
    EXPECT_TRUE(DialogButton("Continue")->isVisible());
    test::Spin(40);
    EXPECT_EQ(ticks->count(), sent);

    QTest::mouseClick(DialogButton("Cancel"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    const Bytes dump = DocumentDump();
    const Bytes unfinished(dump.begin(), dump.begin() + 256 * sent);
    EXPECT_EQ(Arrived(unfinished.size()), unfinished);

    Click("BtnSend");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(DialogButton("Pause")->isVisible());
    EXPECT_FALSE(DialogButton("Continue")->isVisible());
    ASSERT_TRUE(TransferOver());
    EXPECT_EQ(Arrived(unfinished.size() + dump.size()), Join({unfinished, dump}));
}

TEST_F(LinkJack, WithoutAnOutputPortPanelChangesAreQuietAndAKeySaysWhatIsMissing)
{
    Start(false, false, 256, 1);
    EXPECT_FALSE(app.main->midiOutput()->isOpen());
    app.find<QComboBox>("FlatComboBox1")->setCurrentIndex(1);
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();

    // The keyboards send without asking the settings; with no output the press says so.
    QTest::mousePress(app.find<QWidget>("pnlMidi")->findChild<QWidget*>("Key0"), Qt::LeftButton);
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_EQ(app.messages.lastText(), kNoOutputText);
    EXPECT_TRUE(rig().received().empty());
}

// Stored ports that are not on the server: one message at start names both,
// the status bar keeps saying it, and the panels' changes go nowhere without
// another word.
TEST_F(LinkJack, MissingStoredPortsAreToldOnce)
{
    app.start(test::LinkSettings{"gone:out", "gone:in", 256, 10}, [] {
        return MidiPorts{std::make_unique<RtMidiInPort>(MidiSystem::Jack),
                         std::make_unique<RtMidiOutPort>(MidiSystem::Jack)};
    });
    ASSERT_EQ(app.messages.shown.size(), 1u);
    const std::string text = app.messages.lastText();
    EXPECT_NE(text.find("The MIDI input \"gone:out\" is not present."), std::string::npos) << text;
    EXPECT_NE(text.find("The MIDI output \"gone:in\" is not present."), std::string::npos) << text;
    EXPECT_EQ(app.main->statusPanel(6)->text().toStdString(), "Midi In and Out unavailable");
    EXPECT_FALSE(app.main->midiOutput()->isOpen());
    rig().clearReceived();
    for (int v = 0; v < 20; ++v)
        app.find<QScrollBar>("FSeqSpeed")->setValue(v);
    test::Spin(100);
    EXPECT_EQ(app.messages.shown.size(), 1u) << app.messages.lastText();
    EXPECT_TRUE(rig().received().empty());

    // The synthesizer shows up later: its port opens by itself, without a word.
    jack_client_t* late = jack_client_open("gone", JackNoStartServer, nullptr);
    ASSERT_TRUE(late);
    jack_port_t* lateIn = jack_port_register(late, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    ASSERT_TRUE(lateIn);
    ASSERT_EQ(jack_activate(late), 0);
    EXPECT_TRUE(test::Until([&] { return app.main->midiOutput()->isOpen() && jack_port_connected(lateIn) > 0; }));
    EXPECT_EQ(app.main->midiOutput()->productName(), "gone:in");
    EXPECT_EQ(app.main->statusPanel(6)->text().toStdString(), "Midi In unavailable");
    EXPECT_EQ(app.messages.shown.size(), 1u) << app.messages.lastText();
    app.app.reset();
    jack_client_close(late);
}

// The configured output closed under the program: Send says so once, by
// name, and starts no transfer.
TEST_F(LinkJack, TransferToAClosedOutputSaysSoOnce)
{
    Start(true, false, 256, 1);
    app.main->midiOutput()->close();
    Click("BtnSend");
    ASSERT_TRUE(TransferOver());
    test::Spin(30);
    EXPECT_EQ(ticks->count(), 0);
    EXPECT_FALSE(app.main->sysexTimer()->isActive());
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_NE(app.messages.lastText().find("The MIDI output \"" + rig().probeIn() + "\" is not there"), std::string::npos)
        << app.messages.lastText();
}

TEST_F(LinkJack, TransferStopsOnceWhenTheFarEndOfTheOutputGoesAway)
{
    // A client of its own stands for the synthesizer and leaves mid-transfer.
    jack_client_t* sink = jack_client_open("sink", JackNoStartServer, nullptr);
    ASSERT_TRUE(sink);
    jack_port_t* sinkIn = jack_port_register(sink, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    ASSERT_TRUE(sinkIn);
    ASSERT_EQ(jack_activate(sink), 0);
    Start(true, false, 256, 10, "sink:in");
    ASSERT_TRUE(test::Until([&] { return jack_port_connected(sinkIn) > 0; }));

    Click("BtnSend");
    ASSERT_TRUE(test::Until([&] { return ticks->count() >= 3; }));
    jack_client_close(sink);
    ASSERT_TRUE(TransferOver());
    test::Spin(50);
    EXPECT_LT(ticks->count(), 101);
    EXPECT_FALSE(app.main->sysexTimer()->isActive());
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_EQ(app.messages.lastText(), "MIDI Output device not open");
    EXPECT_FALSE(app.main->midiOutput()->isOpen());

    // The closed output has been told of; the keyboard's next note adds nothing.
    QTest::mousePress(app.find<QWidget>("pnlMidi")->findChild<QWidget*>("Key0"), Qt::LeftButton);
    EXPECT_EQ(app.messages.shown.size(), 1u) << app.messages.lastText();
}

TEST_F(LinkJack, KeyboardNotesAtChannel16AndBothEndsProgramBankAndDumps)
{
    Start(true, false);
    auto* panel = app.find<QWidget>("pnlMidi");
    app.find<QSpinBox>("SpMidiChannel")->setValue(16);
    auto* octave = app.find<QScrollBar>("Octave");
    const auto play = [&](int tag) {
        auto* key = panel->findChild<QWidget*>(QString("Key%1").arg(tag));
        QTest::mousePress(key, Qt::LeftButton);
        QTest::mouseRelease(key, Qt::LeftButton);
    };
    octave->setValue(-3);
    play(0);
    octave->setValue(3);
    play(24);

    auto* window = app.find<QWidget>("frmMidiKeyboard");
    window->findChild<QSpinBox*>("FlatSpinEditInteger1")->setValue(128);
    window->findChild<QSpinBox*>("FlatSpinEditInteger2")->setValue(6);
    Click("btnEffectsOff");
    Click("btnScratch");
    Click("btnRobotVoice");
    Click("btnDefaultPerformance");

    const Bytes expected = Join({
        {0x9F, 12, 105}, {0x8F, 12, 0}, {0x9F, 108, 105}, {0x8F, 108, 0},   // 48 - 36 and 48 + 24 + 36
        {0xC0, 127}, {0xB0, 0x00, 0x00}, {0xB0, 0x20, 5},
        Param(0x01, 0x2F, 0), Param(0x01, 0x28, 0), Param(0x01, 0x2B, 0),
        Param(0x00, 0x30, 17), Param(0x00, 0x40, 47), Param(0x00, 0x48, 76),
        // Robot Voice goes with the voice Play uses: here the preview's.
        RobotVoiceDump(Globals().Bandwidth, Globals().Skirt), DefaultPerformanceDump(),
    });
    EXPECT_EQ(Arrived(expected.size()), expected);
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
}

TEST_F(LinkJack, ThruEchoesSysexByteForByteAndDropsActiveSensingAndClock)
{
    Start(true, true);
    const Bytes sysex = Sysex(10000);
    rig().send({0xFE});
    for (std::size_t pos = 0; pos < sysex.size(); pos += 256) {
        rig().send(Bytes(sysex.begin() + static_cast<long>(pos),
                         sysex.begin() + static_cast<long>(std::min(pos + 256, sysex.size()))));
        if (pos == 2560)
            rig().send({0xF8});
    }
    rig().send({0x90, 60, 100});
    rig().send({0xFE});
    rig().send({0xC0, 5});
    ASSERT_TRUE(rig().waitSent());
    const Bytes expected = Join({sysex, {0x90, 60, 100}, {0xC0, 5}});
    ASSERT_TRUE(test::Until([&] { return rig().received().size() >= expected.size(); }));
    test::Spin(30);
    EXPECT_EQ(rig().received(), expected);
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
}

TEST_F(LinkJack, ThruIsSilentWhileATransferRunsAndResumesAfter)
{
    Start(true, true, 256, 5);
    Click("BtnSend");
    ASSERT_TRUE(test::Until([&] { return ticks->count() >= 2; }));
    QTest::mouseClick(DialogButton("Pause"), Qt::LeftButton);
    const int sent = ticks->count();
    rig().send({0x90, 61, 1});
    ASSERT_TRUE(rig().waitSent());
    test::Spin(50);
    QTest::mouseClick(DialogButton("Cancel"), Qt::LeftButton);

    rig().send({0x90, 62, 2});
    ASSERT_TRUE(rig().waitSent());
    const Bytes dump = DocumentDump();
    const Bytes expected = Join({Bytes(dump.begin(), dump.begin() + 256 * sent), {0x90, 62, 2}});
    ASSERT_TRUE(test::Until([&] { return rig().received().size() >= expected.size(); }));
    test::Spin(30);
    EXPECT_EQ(rig().received(), expected);
}

TEST_F(LinkJack, ThruOverflowIsToldOncePerOverflow)
{
    Start(true, true);
    // The user-interface thread is busy while 2000 notes arrive: the store
    // keeps 1024 and loses the rest.
    for (int i = 0; i < 2000; ++i)
        rig().send({0x90, static_cast<std::uint8_t>(i & 0x7F), 1});
    ASSERT_TRUE(rig().waitSent());
    QThread::msleep(100);
    test::Spin(300);
    // On a busy machine the echo is still on its way, and may pause for
    // longer than a moment: wait for at least what the store kept, then for its end.
    ASSERT_TRUE(test::Until([&] { return rig().received().size() >= 3 * 1024; }, 30000));
    ASSERT_TRUE(test::Settled([&] { return rig().received().size(); }, 500));
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_EQ(app.messages.lastText(), kOverflowText);
    const std::size_t echoed = rig().received().size() / 3;
    EXPECT_GE(echoed, 1024u);
    EXPECT_LT(echoed, 2000u);

    // The thru carries on with the next messages.
    rig().clearReceived();
    rig().send({0x80, 1, 0});
    ASSERT_TRUE(rig().waitSent());
    ASSERT_TRUE(test::Until([&] { return rig().received().size() >= 3; }));
    EXPECT_EQ(rig().received(), (Bytes{0x80, 1, 0}));
    EXPECT_EQ(app.messages.shown.size(), 1u);
}

}  // namespace
}  // namespace vocalith
