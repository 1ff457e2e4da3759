// The MIDI output as the main window opens it: a busy device is told once
// and left alone until the user chooses it again.

#include "editing_fixture.h"

#include "../settings/fake_ports.h"
#include "model/sysex.h"
#include "settings/config_dialog.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTextBrowser>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QUrl>

namespace vocalith::test {
namespace {

namespace fs = std::filesystem;

class MidiOutputTest : public EditingTest {};

// The output the settings name is busy: one message at start, the status bar
// says so, and nothing is tried on it until a port is chosen again.
TEST_F(MidiOutputTest, ABusyOutputIsToldOnceAndLeftAloneUntilChosenAgain)
{
    WriteText(dir / "Vocalith.ini", "[midi]\nMidiOut=FS1R\n");
    FakeMidiOut* out = nullptr;
    app = StartVocalith([&] {
        auto o = std::make_unique<FakeMidiOut>(std::vector<std::string>{"FS1R"});
        o->busy = true;
        out = o.get();
        return MidiPorts{nullptr, std::move(o)};
    });
    ASSERT_TRUE(app);
    main = app->main.get();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("\"FS1R\" could not be opened"), std::string::npos) << messages.lastText();
    EXPECT_EQ(main->statusPanel(6)->text().toStdString(), "Midi Out unavailable");

    Action("FileNew")->trigger();
    const std::string file = (dir / "voice.syx").string();
    TFSeq saved = test::TemplateFSeq();
    FSeqSaveSysex(saved, file);
    main->documents().doImport(file);
    Find<QScrollBar>("gSpeedAdjust")->setValue(90);
    EXPECT_EQ(messages.shown.size(), 1u) << messages.lastText();
    EXPECT_EQ(out->refused, 0);

    // Send is asked for by the user: one message, no dump started.
    Action("MidiSend")->trigger();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.lastText().find("The MIDI output \"FS1R\" is not there"), std::string::npos) << messages.lastText();
    EXPECT_EQ(out->refused, 0);

    // The port is free again and chosen in the configuration.
    out->busy = false;
    QTimer::singleShot(0, [&] {
        auto* list = app->config->findChild<QListWidget*>("ListBox2");
        list->setCurrentRow(1);
        QTest::mouseClick(app->config->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    Action("MidiConfiguration")->trigger();
    EXPECT_TRUE(out->isOpen());
    EXPECT_TRUE(main->statusPanel(6)->text().isEmpty());
    Find<QScrollBar>("gSpeedAdjust")->setValue(91);
    EXPECT_EQ(out->refused, 0);
    EXPECT_EQ(messages.shown.size(), 2u) << messages.lastText();
    messages.shown.clear();
}

}  // namespace
}  // namespace vocalith::test
