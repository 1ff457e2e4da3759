// The link's panels and windows in the running program, with an output that
// records each message: what is on screen, and which bytes each control hands
// over. The same roads through the real backend are in link_jack_test.cpp.

#include "link_app.h"
#include "app/transfer_controller.h"
#include "midi/midi_link.h"
#include "midi/midi_monitor.h"
#include "midi/part_parameters_panel.h"
#include "model/sysex.h"
#include "midi/piano_keyboard.h"
#include "recording_out.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace vocalith {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Param(std::uint8_t low, std::uint16_t value)
{
    return {0xF0, 0x43, 0x10, 0x5E, 0x10, 0x00, low, static_cast<std::uint8_t>(value >> 7),
            static_cast<std::uint8_t>(value & 0x7F), 0xF7};
}

class LinkPanels : public ::testing::Test {
protected:
    void Start(bool configured)
    {
        app.start({"", configured ? "Recorder" : "", 256, 1}, [this] {
            auto out = std::make_unique<test::RecordingOut>();
            recorder = out.get();
            return MidiPorts{nullptr, std::move(out)};
        });
        // The FSeq parameter panel's refresh at start sends its own settings.
        recorder->sent.clear();
    }
    std::string Text(const char* name) { return app.find<QLineEdit>(name)->text().toStdString(); }
    std::string Label(QWidget* parent, const char* name)
    {
        return parent->findChild<QLabel*>(name)->text().toStdString();
    }

    test::LinkApp app;
    test::RecordingOut* recorder = nullptr;
};

TEST_F(LinkPanels, PartParamPanelStartsQuietAndEachControlSendsToItsTag)
{
    {
        test::RecordingOut quiet;
        MidiLink link(&quiet, [] { return true; });
        PartParametersPanel panel(link);
        EXPECT_TRUE(quiet.sent.empty()) << "sent when built";
    }
    Start(true);
    auto list = [&](const char* n) { return app.find<QComboBox>(n); };
    auto gauge = [&](const char* n) { return app.find<QScrollBar>(n); };
    EXPECT_EQ(list("FSeqPart")->currentText(), "1");
    EXPECT_EQ(list("FlatComboBox1")->currentText(), "Internal");
    EXPECT_EQ(list("cmbFSeq")->currentText(), "ShoobyDo");
    EXPECT_EQ(list("cmbFSeq")->count(), 90);
    EXPECT_EQ(list("cmbFSeq")->maxVisibleItems(), 20);
    EXPECT_EQ(list("cmbFSeq")->itemText(2), "D&B     ");
    EXPECT_EQ(list("FlatComboBox2")->currentText(), "FSeq");
    EXPECT_EQ(list("FlatComboBox3")->currentText(), "First");
    EXPECT_EQ(list("FlatComboBox4")->currentText(), "FSeq");
    EXPECT_EQ(gauge("FSeqSpeed")->value(), 1000);
    EXPECT_EQ(Text("edFseqSpeed"), "100%");
    EXPECT_EQ(Text("edVelToSpeed"), "0");
    EXPECT_EQ(Text("edVelToLevel"), "0");

    list("FlatComboBox1")->setCurrentIndex(1);
    list("FSeqPart")->setCurrentIndex(0);
    list("cmbFSeq")->setCurrentIndex(89);
    list("FlatComboBox2")->setCurrentIndex(0);
    list("FlatComboBox3")->setCurrentIndex(1);
    list("FlatComboBox4")->setCurrentIndex(1);
    gauge("VelToSpeed")->setValue(5);
    gauge("VelToLevel")->setValue(127);
    list("FlatComboBox2")->setCurrentIndex(1);
    // The mode list's "Scratch" and "FSeq" are the synthesizer's modes 1 and 2;
    // level velocity sensitivity is sent as 0..127 and shown as -64..+63.
    EXPECT_EQ(recorder->sent, (std::vector<Bytes>{Param(0x16, 1), Param(0x15, 0), Param(0x17, 89), Param(0x21, 1),
                                                   Param(0x24, 1), Param(0x23, 1), Param(0x22, 5), Param(0x27, 127),
                                                   Param(0x21, 2)}));
    EXPECT_EQ(Text("edVelToSpeed"), "5");
    EXPECT_EQ(Text("edVelToLevel"), "63");

    const struct { int position; const char* text; } speeds[] = {{3, "midi2/1"}, {50, ""}, {101, "10.1%"}, {5000, "500%"}};
    for (const auto& s : speeds) {
        recorder->sent.clear();
        gauge("FSeqSpeed")->setValue(s.position);
        EXPECT_EQ(recorder->sent, (std::vector<Bytes>{Param(0x18, static_cast<std::uint16_t>(s.position))}));
        EXPECT_EQ(Text("edFseqSpeed"), s.text);
    }
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
}

// A value typed beside a gauge moves the gauge, which sends as a drag does;
// what cannot be read puts the read-out back and sends nothing.
TEST_F(LinkPanels, PartParameterReadoutsTakeTypedValues)
{
    Start(true);
    const struct { const char* readout; const char* typed; std::uint8_t tag; int position; const char* shown; } cases[] = {
        {"edFseqSpeed", "midi2/1", 0x18, 3, "midi2/1"},
        {"edFseqSpeed", "MIDI 1/2", 0x18, 1, "midi1/2"},
        {"edFseqSpeed", "12.5%", 0x18, 125, "12.5%"},
        {"edFseqSpeed", "250", 0x18, 2500, "250%"},
        {"edFseqSpeed", "2", 0x18, 100, "10%"},        // a percentage below 10% is 10%
        {"edFseqSpeed", "9000", 0x18, 5000, "500%"},
        {"edVelToSpeed", "5", 0x22, 5, "5"},
        {"edVelToLevel", "900", 0x27, 127, "63"},  // clamped to the gauge's range
        {"edVelToLevel", "-20", 0x27, 44, "-20"},
        {"edVelToLevel", "-64", 0x27, 0, "-64"},
    };
    for (const auto& c : cases) {
        recorder->sent.clear();
        auto* e = app.find<QLineEdit>(c.readout);
        e->setText(c.typed);
        emit e->editingFinished();
        EXPECT_EQ(recorder->sent, (std::vector<Bytes>{Param(c.tag, static_cast<std::uint16_t>(c.position))})) << c.typed;
        EXPECT_EQ(Text(c.readout), c.shown) << c.typed;
    }
    recorder->sent.clear();
    auto* e = app.find<QLineEdit>("edVelToSpeed");
    e->setText("fast");
    emit e->editingFinished();
    EXPECT_TRUE(recorder->sent.empty());
    EXPECT_EQ(Text("edVelToSpeed"), "5");
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
}

TEST_F(LinkPanels, WithoutAnOutputPortThePanelSendsNothingAndTheSetupButtonsRefuse)
{
    Start(false);
    app.find<QComboBox>("FlatComboBox1")->setCurrentIndex(1);
    app.find<QScrollBar>("FSeqSpeed")->setValue(3);
    EXPECT_EQ(Text("edFseqSpeed"), "midi2/1");
    EXPECT_TRUE(recorder->sent.empty());
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.lastText();
    QTest::mouseClick(app.find<QPushButton>("btnEffectsOff"), Qt::LeftButton);
    QTest::mouseClick(app.find<QPushButton>("btnScratch"), Qt::LeftButton);
    EXPECT_TRUE(recorder->sent.empty());
    ASSERT_EQ(app.messages.shown.size(), 2u);
    EXPECT_EQ(app.messages.lastText(), kNoOutputText);

    // The keyboards and the keyboard window's program, bank and dumps do not
    // ask the settings: they reach a port that is open although none is named.
    app.main->midiOutput()->open();
    QTest::mouseClick(app.find<QPushButton>("btnDefaultPerformance"), Qt::LeftButton);
    app.find<QSpinBox>("FlatSpinEditInteger1")->setValue(2);
    EXPECT_EQ(recorder->sent.size(), 2u);
}

TEST_F(LinkPanels, KeyboardOctaveLabelsKeyColoursAndHints)
{
    Start(true);
    auto* panel = app.find<QWidget>("pnlMidi");
    auto* window = app.find<QWidget>("frmMidiKeyboard");
    auto* octave = app.find<QScrollBar>("Octave");
    auto* trackBar = window->findChild<QSlider*>("TrackBar1");
    const struct { int octave; const char* low; const char* middle; const char* high; } cases[] = {
        {0, "C3", "C4", "C5"}, {-3, "C0", "C1", "C2"}, {3, "C6", "C7", "C8"}};
    for (const auto& c : cases) {
        octave->setValue(c.octave);
        trackBar->setValue(c.octave);
        for (QWidget* parent : {panel, window}) {
            EXPECT_EQ(Label(parent, "lblOctaveLow"), c.low);
            EXPECT_EQ(Label(parent, "lblOctaveMiddle"), c.middle);
            EXPECT_EQ(Label(parent, "lblOctaveHigh"), c.high);
        }
    }
    EXPECT_EQ(octave->minimum(), -3);
    EXPECT_EQ(octave->maximum(), 3);
    EXPECT_EQ(app.find<QSpinBox>("SpMidiChannel")->value(), 1);

    // Main window keys: colour by kind, the pressed colour while held.
    auto* black = panel->findChild<PianoKey*>("Key1");
    auto* white = panel->findChild<PianoKey*>("Key0");
    EXPECT_EQ(black->property("HelpContext").toInt(), 1);
    EXPECT_EQ(white->property("HelpContext").toInt(), 2);
    EXPECT_EQ(black->property("hint").toString(), "Play Note");
    EXPECT_EQ(black->colour(), QColor(160, 150, 131));
    EXPECT_EQ(white->colour(), QColor(244, 244, 240));
    octave->setValue(0);
    QTest::mousePress(black, Qt::LeftButton);
    EXPECT_EQ(black->colour(), QColor(255, 210, 83));
    QTest::mouseRelease(black, Qt::LeftButton);
    EXPECT_EQ(black->colour(), QColor(160, 150, 131));
    EXPECT_EQ(recorder->sent, (std::vector<Bytes>{{0x90, 49, 105}, {0x80, 49, 0}}));
    EXPECT_EQ(black->toolTip(), "C#3 (note 49)");
    // The black keys sit over the gaps between white keys.
    EXPECT_GT(black->x(), white->x());
    EXPECT_LT(black->x(), white->x() + white->width());
    EXPECT_LT(black->height(), white->height());

    // A key released after the octave changed sends the note of the new octave.
    recorder->sent.clear();
    QTest::mousePress(white, Qt::LeftButton);
    octave->setValue(1);
    QTest::mouseRelease(white, Qt::LeftButton);
    EXPECT_EQ(recorder->sent, (std::vector<Bytes>{{0x90, 48, 105}, {0x80, 60, 0}}));

    // Hints go to the hint field.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(app.find<QWidget>("BtnSend"), &enter);
    EXPECT_EQ(app.find<QLabel>("lblHintField")->text(), "Send this FSEQ into the edit buffer of the FS1R");
    EXPECT_TRUE(app.find<QPushButton>("BtnSend")->font().bold());
}

TEST_F(LinkPanels, MonitorWindowToolsToggleTheirWindows)
{
    Start(true);
    auto* keyboard = app.find<QWidget>("frmMidiKeyboard");
    auto* monitor = app.find<QWidget>("frmMidiMon");
    ASSERT_TRUE(keyboard && monitor);
    EXPECT_FALSE(keyboard->isVisible());
    EXPECT_FALSE(monitor->isVisible());
    EXPECT_EQ(app.action("ToolsMidiKeyboard")->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(app.action("ToolsMidiMonitor")->shortcut(), QKeySequence(Qt::Key_F7));

    app.action("ToolsMidiKeyboard")->trigger();
    EXPECT_TRUE(keyboard->isVisible());
    app.action("ToolsMidiKeyboard")->trigger();
    EXPECT_FALSE(keyboard->isVisible());
    app.action("ToolsMidiKeyboard")->trigger();
    QTest::mouseClick(keyboard->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    EXPECT_FALSE(keyboard->isVisible());

    app.action("ToolsMidiMonitor")->trigger();
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_EQ(monitor->windowTitle(), "Midi Monitor");
    auto* memo = monitor->findChild<QPlainTextEdit*>("Memo1");
    EXPECT_TRUE(memo->toPlainText().isEmpty()) << "nothing is listed while hidden";
    // What the program asks for, whatever fonts this machine has.
    EXPECT_EQ(memo->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    QTest::mouseClick(monitor->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    EXPECT_FALSE(monitor->isVisible());
    EXPECT_TRUE(recorder->sent.empty());
}

// What the program sends is listed in words as it leaves; a dump sent in
// blocks is one line and its end; Pause lists nothing, Clear empties the list
// and the list keeps only its latest lines.
TEST_F(LinkPanels, MonitorListsOutgoingMessagesDecoded)
{
    Start(true);
    auto* monitor = app.find<TfrmMidiMon>("frmMidiMon");
    ASSERT_TRUE(monitor);
    app.action("ToolsMidiMonitor")->trigger();
    ASSERT_TRUE(monitor->isVisible());
    app.find<QComboBox>("FlatComboBox2")->setCurrentIndex(0);
    app.main->midiLink().sendShortAlways(0x9F, 69, 100);
    app.main->midiLink().sendShortAlways(0xE0, 0x00, 0x40);
    app.main->midiLink().sendShortAlways(0xC2, 4, 0);
    app.main->midiLink().sendShortAlways(0xB0, 0x20, 5);
    const QStringList lines = monitor->text().split('\n');
    ASSERT_EQ(lines.size(), 5) << monitor->text().toStdString();
    EXPECT_TRUE(lines[0].endsWith("out  Parameter change  FSeq play mode = 1 (Scratch)  (device 1)")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("out  Note On  ch 16  A4 (69)  vel 100")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith("out  Pitch bend  ch 1  0")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith("out  Program change  ch 3  5")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].endsWith("out  Control change  ch 1  bank select LSB = 5")) << lines[4].toStdString();

    QTest::mouseClick(monitor->findChild<QPushButton*>("btnClear"), Qt::LeftButton);
    EXPECT_TRUE(monitor->text().isEmpty());
    Bytes dump(25643, 0x00);
    TFSeq doc = app.main->state().doc;
    FSeqSetName(doc, "Monitor");
    FSeqToSysex(doc, dump.data());
    for (std::size_t pos = 0; pos < dump.size(); pos += 256)
        monitor->log(TfrmMidiMon::Direction::In, std::span(dump).subspan(pos, std::min<std::size_t>(256, dump.size() - pos)));
    const QStringList dumpLines = monitor->text().split('\n');
    ASSERT_EQ(dumpLines.size(), 2) << monitor->text().toStdString();
    EXPECT_TRUE(dumpLines[0].contains("in   Bulk dump  FSeq \"Monitor\" 512 frames to edit buffer (60 00 00), 256 bytes so far"))
        << dumpLines[0].toStdString();
    EXPECT_TRUE(dumpLines[1].endsWith("system exclusive complete, 25643 bytes")) << dumpLines[1].toStdString();

    QTest::mouseClick(monitor->findChild<QPushButton*>("btnPause"), Qt::LeftButton);
    EXPECT_TRUE(monitor->paused());
    app.main->midiLink().sendShortAlways(0x90, 60, 1);
    EXPECT_EQ(monitor->text().split('\n').size(), 2);
    QTest::mouseClick(monitor->findChild<QPushButton*>("btnPause"), Qt::LeftButton);
    for (int i = 0; i < TfrmMidiMon::kMaxLines + 50; ++i)
        monitor->log(TfrmMidiMon::Direction::In, Bytes{0xFE});
    EXPECT_EQ(monitor->text().split('\n').size(), TfrmMidiMon::kMaxLines);
}

TEST_F(LinkPanels, TransferDialogShowsProgressAndPauseContinueShareAPlace)
{
    Start(true);
    WriteIniInteger("midi", "DumpInterval", 10000);   // no tick during the test
    app.action("MidiSend")->trigger();
    auto* dialog = app.find<QWidget>("frmSend");
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Sending FSeq...");
    EXPECT_EQ(dialog->findChild<QLabel*>("LabelMsg")->text(), "Sending 0 of 25643 bytes of data");
    auto* pause = dialog->findChild<QPushButton*>("Pause");
    auto* cont = dialog->findChild<QPushButton*>("Continue");
    EXPECT_EQ(pause->text(), "&Pause");
    EXPECT_EQ(cont->text(), "C&ontinue");
    EXPECT_EQ(dialog->findChild<QPushButton*>("Cancel")->text(), "&Cancel");
    EXPECT_TRUE(pause->isVisible());
    EXPECT_FALSE(cont->isVisible());
    EXPECT_TRUE(app.main->sysexTimer()->isActive());
    EXPECT_EQ(app.main->sysexTimer()->interval(), 10000);
    // The status bar says so for as long as the transfer runs.
    EXPECT_EQ(app.main->statusPanel(0)->text(), "Sending Midi Data... Please wait");

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_FALSE(pause->isVisible());
    EXPECT_TRUE(cont->isVisible());
    EXPECT_FALSE(app.main->sysexTimer()->isActive());
    QTest::mouseClick(cont, Qt::LeftButton);
    EXPECT_TRUE(pause->isVisible());
    EXPECT_TRUE(app.main->sysexTimer()->isActive());

    // The close box ends the transfer like Cancel.
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(app.main->sysexTimer()->isActive());
    EXPECT_EQ(dialog->findChild<QLabel*>("LabelMsg")->text(), "");
    EXPECT_EQ(app.main->statusPanel(0)->text(), "");
    EXPECT_TRUE(recorder->sent.empty());
}

// Pause, resume and cancel are the transfer controller's own, whoever asks.
TEST_F(LinkPanels, TransferControllerPausesResumesAndCancels)
{
    Start(true);
    WriteIniInteger("midi", "DumpInterval", 10000);   // no tick during the test
    TransferController& transfer = app.main->transfer();
    transfer.send(0);
    auto* dialog = app.find<QWidget>("frmSend");
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(transfer.running());
    transfer.pause();
    EXPECT_FALSE(transfer.timer()->isActive());
    EXPECT_TRUE(transfer.running());
    transfer.resume();
    EXPECT_TRUE(transfer.timer()->isActive());
    transfer.cancel();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(transfer.running());
    EXPECT_FALSE(transfer.timer()->isActive());
    EXPECT_EQ(app.main->statusPanel(0)->text(), "");
    EXPECT_TRUE(recorder->sent.empty());
}

}  // namespace
}  // namespace vocalith
