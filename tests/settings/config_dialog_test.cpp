#include "app/config_ports.h"
#include "settings/config_dialog.h"

#include "fake_ports.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vocalith {
namespace {

QStringList Items(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

int Selected(const QListWidget* list)
{
    const auto items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.front());
}

class ConfigDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(dir.path());
        LoadGlobals();
        SetAppMessages(&messages);
        dialog = std::make_unique<TfrmConfig>(ConfigPortFor(&in), ConfigPortFor(&out), [this](int ms) { intervals.push_back(ms); });
    }
    void TearDown() override
    {
        dialog.reset();
        SetAppMessages(nullptr);
    }

    template <class T>
    T* control(const char* name)
    {
        auto* widget = dialog->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QListWidget* listIn() { return control<QListWidget>("ListBox1"); }
    QListWidget* listOut() { return control<QListWidget>("ListBox2"); }
    QSpinBox* spin(const char* name) { return control<QSpinBox>(name); }
    void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }

    // Stores port settings and opens the ports as start-up does.
    void startWith(const std::string& inPort, const std::string& outPort)
    {
        StoreMidiPorts(inPort, outPort);
        OpenConfiguredInput(in, inPort);
        OpenConfiguredOutput(out, outPort);
        in.log.clear();
        out.log.clear();
    }

    std::string iniText() { return test::ReadText(dir / "Vocalith.ini"); }

    test::TempDir dir;
    RecordingMessages messages;
    test::FakeMidiIn in{{"In A", "In B"}};
    test::FakeMidiOut out{{"Out A", "Out B", "Out C"}};
    std::vector<int> intervals;
    std::unique_ptr<TfrmConfig> dialog;
};

TEST_F(ConfigDialogTest, FirstShowListsTheDevicesWithNoneChosen)
{
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Configuration");
    EXPECT_EQ(Items(listIn()), (QStringList{"None", "In A", "In B"}));
    EXPECT_EQ(Items(listOut()), (QStringList{"None", "Out A", "Out B", "Out C"}));
    EXPECT_EQ(Selected(listIn()), 0);
    EXPECT_EQ(Selected(listOut()), 0);
    // Without a settings file: 256-byte blocks every 10 ms. A block is at
    // least 32 bytes.
    EXPECT_EQ(spin("BlockSize")->value(), 256);
    EXPECT_EQ(spin("DumpInterval")->value(), 10);
    EXPECT_EQ(spin("BlockSize")->minimum(), 32);
    EXPECT_EQ(spin("BlockSize")->maximum(), 65536);
    EXPECT_EQ(spin("DumpInterval")->maximum(), 10000);
    EXPECT_EQ(control<QPushButton>("btnOk")->text(), "&Ok");
    EXPECT_EQ(control<QPushButton>("btnCancel")->text(), "&Cancel");
    EXPECT_EQ(control<QPushButton>("btnApply")->text(), "&Apply");
    QStringList groups;
    for (auto* g : dialog->findChildren<QGroupBox*>())
        groups << g->title();
    EXPECT_EQ(groups, (QStringList{"Ports", "Sysex buffer settings", "Sound preview", "Drawing"}));
    EXPECT_FALSE(SettingsFileExists());
}

TEST_F(ConfigDialogTest, ShowingClosesThePortsAndSelectsTheStoredChoices)
{
    startWith("In B", "Out C");
    WriteIniInteger("midi", "BlockSize", 256);
    WriteIniInteger("midi", "DumpInterval", 20);
    ASSERT_TRUE(in.isOpen());
    ASSERT_TRUE(out.isOpen());

    dialog->show();
    EXPECT_FALSE(in.isOpen());
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(Selected(listIn()), 2);
    EXPECT_EQ(Selected(listOut()), 3);
    EXPECT_EQ(spin("BlockSize")->value(), 256);
    EXPECT_EQ(spin("DumpInterval")->value(), 20);

    // Shown again after the devices went away: the stored output is not in
    // the list, which then shows no choice; the lists are built afresh.
    dialog->hide();
    startWith("In A", "Out Z");
    dialog->show();
    EXPECT_EQ(Items(listOut()).size(), 4);
    EXPECT_EQ(Selected(listIn()), 1);
    EXPECT_EQ(Selected(listOut()), -1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConfigDialogTest, SpinEditsBringTheirValueIntoRange)
{
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    struct Case {
        const char* control;
        const char* typed;
        int shown;
    };
    const Case cases[] = {
        {"BlockSize", "0", 32},       {"BlockSize", "70000", 65536}, {"BlockSize", "abc", 32},
        {"BlockSize", "4096", 4096},  {"BlockSize", "-5", 32},       {"BlockSize", "31", 32},        {"DumpInterval", "20000", 10000},
        {"DumpInterval", "", 1},      {"DumpInterval", "12.5", 1},  {"DumpInterval", "250", 250},
    };
    for (const auto& c : cases) {
        QSpinBox* box = spin(c.control);
        auto* edit = box->findChild<QLineEdit*>();
        box->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, c.typed);
        // Leaving the field settles it.
        control<QListWidget>("ListBox1")->setFocus();
        EXPECT_EQ(box->value(), c.shown) << c.control << " " << c.typed;
        EXPECT_EQ(edit->text(), QString::number(c.shown)) << c.control << " " << c.typed;
    }
    // Values set by the program are clamped too.
    spin("BlockSize")->setValue(100000);
    EXPECT_EQ(spin("BlockSize")->value(), 65536);
    spin("DumpInterval")->setValue(-3);
    EXPECT_EQ(spin("DumpInterval")->value(), 1);
}

TEST_F(ConfigDialogTest, ApplyOpensTheChosenPortsAndStoresTheKeysInOrder)
{
    dialog->show();
    listIn()->setCurrentRow(2);
    listOut()->setCurrentRow(1);
    spin("BlockSize")->setValue(128);
    spin("DumpInterval")->setValue(35);
    click("btnApply");

    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(in.isOpen());
    EXPECT_TRUE(in.isStarted());
    EXPECT_EQ(in.selectedDevice(), 1);
    EXPECT_TRUE(out.isOpen());
    EXPECT_EQ(out.selectedDevice(), 0);
    EXPECT_EQ(intervals, std::vector<int>{35});
    EXPECT_EQ(iniText(), "[midi]\nMidiIn=In B\nMidiOut=Out A\nDumpInterval=35\nBlockSize=128\nDeviceNumber=1\n\n\n"
                         "[audio]\nAudioOut=\nBandwidth=40\nVoiceSkirt=0\nNormaliseWav=1\nWavPeakDb=-1\n\n\n"
                         "[UI]\nPeakSnapModifier=0\n");
    const TGlobals& g = Globals();
    EXPECT_EQ(g.midiinport, "In B");
    EXPECT_EQ(g.midioutport, "Out A");
    EXPECT_EQ(g.DumpInterval, 35);
    EXPECT_EQ(g.BlockSize, 128);

    // The key that snaps drawing to the spectrogram: Ctrl unless chosen otherwise.
    auto* snapKey = control<QComboBox>("PeakSnapModifier");
    EXPECT_EQ(snapKey->currentText(), "Ctrl");
    snapKey->setCurrentIndex(snapKey->findText("Alt"));
    click("btnApply");
    EXPECT_EQ(Globals().PeakSnapModifier, 1);
    EXPECT_NE(iniText().find("[UI]\nPeakSnapModifier=1\n"), std::string::npos);

    // "None" stores no name and leaves the port closed, also one that Apply opened.
    listOut()->setCurrentRow(0);
    click("btnApply");
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(Globals().midioutport, "");
    EXPECT_TRUE(in.isOpen());

    // A device in use elsewhere stays closed without a word; the choice is stored.
    out.busy = true;
    listOut()->setCurrentRow(3);
    click("btnApply");
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(Globals().midioutport, "Out C");
    EXPECT_TRUE(messages.shown.empty());
}

// Two editors on one settings file: what this dialog writes is what its user
// changed, merged into the file as the other editor left it.
TEST_F(ConfigDialogTest, ApplyWritesOnlyWhatChangedOverWhatAnotherEditorStored)
{
    startWith("In A", "Out A");
    WriteSetting(kBlockSize, 128);
    dialog->show();
    EXPECT_EQ(spin("BlockSize")->value(), 128);
    // The other editor stores its block size, device number and ports meanwhile.
    std::string other = iniText();
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"BlockSize=128", "BlockSize=99"},
                                   {"MidiOut=Out A", "MidiOut=Out B"}})
        other.replace(other.find(from), from.size(), to);
    test::WriteText(dir / "Vocalith.ini", other + "[MRU]\nMRU1=/other.syx\n");

    spin("DumpInterval")->setValue(35);
    click("btnOk");
    EXPECT_FALSE(dialog->isVisible());
    const std::string after = iniText();
    EXPECT_NE(after.find("BlockSize=99\n"), std::string::npos) << after;
    EXPECT_NE(after.find("MidiOut=Out B\n"), std::string::npos) << after;
    EXPECT_NE(after.find("DumpInterval=35\n"), std::string::npos) << after;
    EXPECT_NE(after.find("MRU1=/other.syx\n"), std::string::npos) << after;
    EXPECT_EQ(Globals().BlockSize, 99);

    // A choice changed back to what the file held before is a change too.
    dialog->show();
    spin("BlockSize")->setValue(128);
    click("btnApply");
    EXPECT_NE(iniText().find("BlockSize=128\n"), std::string::npos) << iniText();
}

TEST_F(ConfigDialogTest, CancelWritesNothingAndReopensTheStoredPorts)
{
    startWith("In A", "Out B");
    const std::string before = iniText();
    dialog->show();
    listIn()->setCurrentRow(2);
    listOut()->setCurrentRow(3);
    spin("BlockSize")->setValue(999);
    click("btnCancel");

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(iniText(), before);
    EXPECT_EQ(Globals().BlockSize, 256);
    EXPECT_TRUE(intervals.empty());
    EXPECT_TRUE(in.isOpen());
    EXPECT_TRUE(in.isStarted());
    EXPECT_EQ(in.selectedDevice(), 0);
    EXPECT_TRUE(out.isOpen());
    EXPECT_EQ(out.selectedDevice(), 1);

    // Escape cancels the same way; a stored device that is gone stays closed,
    // and Apply with nothing chosen keeps its name, for when it comes back.
    startWith("", "Out Z");
    dialog->show();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(out.isOpen());
    EXPECT_FALSE(in.isOpen());
    EXPECT_EQ(out.log.back(), "close");
    EXPECT_TRUE(messages.shown.empty());
    dialog->show();
    EXPECT_EQ(Selected(listOut()), -1);
    click("btnApply");
    EXPECT_EQ(Globals().midioutport, "Out Z");
    EXPECT_FALSE(out.isOpen());
}

TEST_F(ConfigDialogTest, OkAppliesAndClosesUnlessTheSettingsCannotBeWritten)
{
    dialog->show();
    listOut()->setCurrentRow(3);
    click("btnOk");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(out.isOpen());
    EXPECT_EQ(Globals().midioutport, "Out C");

    // A folder where the settings file should be: the write fails, the user
    // is told and the dialog stays open with nothing stored.
    std::filesystem::remove(dir / "Vocalith.ini");
    std::filesystem::create_directory(dir / "Vocalith.ini");
    dialog->show();
    listOut()->setCurrentRow(1);
    click("btnOk");
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.lastText().rfind("Unable to write to " + (dir / "Vocalith.ini").string() + ": ", 0), 0u)
        << messages.lastText();
    EXPECT_EQ(Globals().midioutport, "Out C");
}

TEST_F(ConfigDialogTest, HintFieldShowsTheHintOfTheControlUnderTheMouse)
{
    dialog->show();
    auto* hint = control<QLabel>("lblHint");
    EXPECT_TRUE(hint->wordWrap());
    auto enter = [&](QWidget* widget) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &event);
        return hint->text().toStdString();
    };
    const std::string blockHint =
        "Size of each block of Sysex bytes that gets to the midi output. If you experience buffer overflows "
        "somewhere in your setup, decrease this value.";
    EXPECT_EQ(enter(spin("BlockSize")->findChild<QLineEdit*>()), blockHint);
    EXPECT_EQ(spin("BlockSize")->toolTip().toStdString(), blockHint);
    EXPECT_EQ(enter(listIn()->viewport()),
              "Midi Inport. All incoming midi data will be automatically echoed to the selected midi outport.");
    EXPECT_EQ(enter(listOut()), "Midi Outport");
    EXPECT_EQ(enter(spin("DumpInterval")),
              "Interval at which each block gets sent. Lower values makes sending faster. If you experience "
              "buffer overflows somewhere in your setup, increase this value.");
    EXPECT_EQ(enter(control<QPushButton>("btnOk")), "OK. Saves settings and closes this dialog");
    EXPECT_EQ(enter(control<QPushButton>("btnCancel")), "Cancel. Closes this dialog without saving settings");
    EXPECT_EQ(enter(control<QPushButton>("btnApply")), "Apply. Saves settings");
    QTest::mouseMove(dialog.get(), QPoint(1, 1));
    EXPECT_EQ(enter(dialog.get()), "");
}

TEST_F(ConfigDialogTest, AudioOutListsTheOutputsAndStoresTheChoiceByName)
{
    std::vector<std::string> outputs{"Jack: system", "ALSA: hw:0,0"};
    dialog->setAudioOutputLister([&] { return outputs; });
    auto* audio = control<QListWidget>("lstAudioOut");

    dialog->show();
    EXPECT_EQ(Items(audio), (QStringList{"Default", "Jack: system", "ALSA: hw:0,0"}));
    EXPECT_EQ(Selected(audio), 0);
    EXPECT_EQ(spin("Bandwidth")->value(), 40);
    EXPECT_EQ(spin("Skirt")->value(), 0);
    audio->setCurrentRow(2);
    spin("Bandwidth")->setValue(56);
    spin("Skirt")->setValue(3);
    click("btnOk");
    EXPECT_EQ(Globals().AudioOut, "ALSA: hw:0,0");
    EXPECT_EQ(Globals().Bandwidth, 56);
    EXPECT_EQ(Globals().Skirt, 3);
    EXPECT_NE(iniText().find("[audio]\nAudioOut=ALSA: hw:0,0\nBandwidth=56\nVoiceSkirt=3\n"), std::string::npos) << iniText();

    // Shown again: the stored choice is selected. An output that is gone is
    // not selected, and Apply keeps it stored for when it comes back.
    dialog->show();
    EXPECT_EQ(Selected(audio), 2);
    dialog->hide();
    outputs = {"Jack: system"};
    dialog->show();
    EXPECT_EQ(Selected(audio), -1);
    click("btnApply");
    EXPECT_EQ(Globals().AudioOut, "ALSA: hw:0,0");
    audio->setCurrentRow(0);
    click("btnApply");
    EXPECT_EQ(Globals().AudioOut, "");
}

TEST_F(ConfigDialogTest, AnEarlierFormantWidthInHertzBecomesTheBandwidthOfThatWidth)
{
    struct Case {
        int hz;
        int bandwidth;
    };
    for (const Case c : {Case{120, 38}, Case{200, 44}, Case{1000, 62}, Case{20, 17}}) {
        WriteIniInteger("audio", "FormantBandwidth", c.hz);
        DeleteIniKey("audio", "Bandwidth");
        LoadGlobals();
        dialog->show();
        EXPECT_EQ(spin("Bandwidth")->value(), c.bandwidth) << c.hz;
        click("btnApply");
        dialog->hide();
        // Stored as the bandwidth; the width in hertz is gone.
        EXPECT_EQ(iniText().find("FormantBandwidth"), std::string::npos) << iniText();
        EXPECT_NE(iniText().find("Bandwidth=" + std::to_string(c.bandwidth) + "\n"), std::string::npos) << iniText();
    }
}

// Earlier files counted the skirt two steps above the synthesizer; the same
// sound is the old value less two, and the dialog stores it under the new key.
TEST_F(ConfigDialogTest, AnEarlierSkirtPlaysTheSameSound)
{
    struct Case {
        int stored;   // -1: no such key
        int voiceSkirt;
        int skirt;
    };
    for (const Case c : {Case{2, -1, 0}, Case{5, -1, 3}, Case{7, -1, 5}, Case{0, -1, 0}, Case{1, -1, 0},
                         Case{4, 6, 6}, Case{-1, -1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.voiceSkirt);
        DeleteIniKey("audio", "Skirt");
        DeleteIniKey("audio", "VoiceSkirt");
        if (c.stored >= 0)
            WriteIniInteger("audio", "Skirt", c.stored);
        if (c.voiceSkirt >= 0)
            WriteIniInteger("audio", "VoiceSkirt", c.voiceSkirt);
        EXPECT_EQ(Globals().Skirt, c.skirt);
        dialog->show();
        EXPECT_EQ(spin("Skirt")->value(), c.skirt);
        click("btnApply");
        dialog->hide();
        EXPECT_EQ(iniText().find("\nSkirt="), std::string::npos) << iniText();
        // With neither key stored nothing changed: the default is not written.
        if (c.stored >= 0 || c.voiceSkirt >= 0)
            EXPECT_NE(iniText().find("VoiceSkirt=" + std::to_string(c.skirt) + "\n"), std::string::npos) << iniText();
        else
            EXPECT_EQ(iniText().find("VoiceSkirt="), std::string::npos) << iniText();
        EXPECT_EQ(Globals().Skirt, c.skirt);
    }
}

}  // namespace
}  // namespace vocalith
