// The import dialog: its controls, help box, keys, pages and presets.

#include "import/add_preset_dialog.h"
#include "import/clip.h"
#include "import/import_dialog.h"
#include "import/presets.h"
#include "import/value_label.h"
#include "import/vocoder_page.h"
#include "settings/int_spin_edit.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "model/synth_law.h"
#include "ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <QDoubleSpinBox>
#include <QLabel>

namespace vocalith {
namespace {

class ImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(dir.path());
        LoadGlobals();
        SetAppMessages(&messages);
    }
    void TearDown() override
    {
        SetAppMessages(nullptr);
        SetProgramDir({});
        EXPECT_TRUE(messages.shown.empty()) << messages.lastText();
    }
    QStringList presetItems() const
    {
        QStringList items;
        for (int i = 0; i < dlg.Preset->count(); ++i)
            items << dlg.Preset->itemText(i);
        return items;
    }
    // Answers the preset-name dialog once it is up.
    void answerName(const QString& name, bool ok = true)
    {
        QTimer::singleShot(0, &dlg, [this, name, ok] {
            QLineEdit* edit = dlg.addPreset->NewName;
            edit->selectAll();
            QTest::keyClicks(edit, name);
            if (ok)
                QTest::keyClick(edit, Qt::Key_Return);
            else
                dlg.addPreset->reject();
        });
    }

    test::TempDir dir;
    RecordingMessages messages;
    TfrmSFS dlg;
};

TEST_F(ImportDialogTest, ControlsStartWithTheirRangesAndValues)
{
    struct Row {
        const char* name;
        int min, max, initial;
    };
    const Row rows[] = {
        {"spPreAmp", 0, 200, 115},  {"spLPA", 1, 800, 50},          {"spLPF", 1, 800, 20},
        {"MinFP", 0, 24000, 75},    {"MaxFP", 0, 24000, 500},       {"MaxFF", 0, 24000, 5000},
        {"spSplitFreq", 1, 24000, 5500}, {"spVV", 0, 200, 100},     {"spVU", 0, 200, 0},
        {"HighPass", 0, 10000, 3500}, {"ShiftOct", -8, 8, 0},
    };
    for (const Row& r : rows) {
        auto* spin = dlg.findChild<IntSpinEdit*>(r.name);
        ASSERT_NE(spin, nullptr) << r.name;
        EXPECT_EQ(spin->minimum(), r.min) << r.name;
        EXPECT_EQ(spin->maximum(), r.max) << r.name;
        EXPECT_EQ(spin->value(), r.initial) << r.name;
    }
    EXPECT_EQ(dlg.windowTitle(), "Import sample");
    EXPECT_EQ(dlg.cmbFrameCount->currentIndex(), 3);
    EXPECT_EQ(dlg.cmbFrameCount->count(), 4);
    EXPECT_TRUE(dlg.PostNormalise->isChecked());
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("ExtractPitch")->isChecked());
    EXPECT_TRUE(dlg.Oderic->isChecked());
    EXPECT_FALSE(dlg.Yamaha->isChecked());
    EXPECT_EQ(dlg.PageControl1->currentIndex(), 1);
    EXPECT_EQ(dlg.PageControl1->tabText(0), "Standard Settings");
    EXPECT_EQ(dlg.PageControl1->tabText(2), "Vocoder");
    auto* track = dlg.findChild<QSlider*>("TrackBar1");
    EXPECT_EQ(track->minimum(), -3);
    EXPECT_EQ(track->maximum(), 3);
    EXPECT_EQ(presetItems(), QStringList({"Male", "Female", "Child"}));
    for (int k = 1; k <= 72; ++k)
        EXPECT_NE(dlg.findChild<TKeyPanel*>(QString("k%1").arg(k, 2, 10, QChar('0'))), nullptr) << k;
    for (const char* name : {"b1", "b8", "op1", "Note8", "c6", "VocodeError", "MemoHelp", "btnImport", "btnCancel",
                             "PresetAdd", "PresetDel", "Preset", "TabStandard", "TabFormant", "TabVocoder"})
        EXPECT_NE(dlg.findChild<QWidget*>(name), nullptr) << name;

    // The defaults of the engine's settings are the dialog's untouched values.
    const ImportSettings mine = dlg.settings(), engine;
    EXPECT_EQ(mine.OpFreq, engine.OpFreq);
    EXPECT_EQ(mine.Bandwidth, engine.Bandwidth);
    EXPECT_EQ(mine.MaxFP, engine.MaxFP);
    EXPECT_EQ(mine.LPF, engine.LPF);
    EXPECT_EQ(mine.VUVMethod, engine.VUVMethod);
    EXPECT_EQ(mine.Road, ImportRoad::FormantDetection);
}

TEST_F(ImportDialogTest, MethodChoiceShowsItsSettings)
{
    dlg.show();
    EXPECT_TRUE(dlg.spSplitFreq->isVisible());
    EXPECT_FALSE(dlg.spVV->isVisible());
    QTest::mouseClick(dlg.Yamaha, Qt::LeftButton);
    EXPECT_TRUE(dlg.Yamaha->isChecked());
    EXPECT_FALSE(dlg.Oderic->isChecked());
    EXPECT_TRUE(dlg.spVV->isVisible());
    EXPECT_TRUE(dlg.spVU->isVisible());
    EXPECT_FALSE(dlg.spSplitFreq->isVisible());
    // A second click on the chosen method keeps it chosen.
    QTest::mouseClick(dlg.Yamaha, Qt::LeftButton);
    EXPECT_TRUE(dlg.Yamaha->isChecked());
    EXPECT_EQ(dlg.settings().VUVMethod, VuvMethod::Yamaha);
}

TEST_F(ImportDialogTest, HelpBoxShowsTheHintUnderThePointer)
{
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto hover = [&](QWidget* w) {
        QTest::mouseMove(w, QPoint(w->width() / 2, w->height() / 2));
        return dlg.MemoHelp->toPlainText().toStdString();
    };
    EXPECT_EQ(hover(dlg.MinFP), "Minimum value for fundamental pitch to look for");
    EXPECT_EQ(hover(dlg.Oderic), "Oderic's method");
    // A caption label takes part without a hint of its own: the box empties.
    EXPECT_EQ(hover(dlg.findChild<QWidget*>("grpFrequencies")->findChildren<QLabel*>().front()), "");
    hover(dlg.MaxFF);
    // Controls outside the help box leave it as it is.
    EXPECT_EQ(hover(dlg.btnCancel), "Maximum frequency for formants to look for");
    EXPECT_EQ(hover(dlg.Preset), "Maximum frequency for formants to look for");
    EXPECT_EQ(hover(dlg.btnImport), "Import. Will start the import process");
    // Focus on a frequency field shows its hint too.
    dlg.MaxFP->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dlg.MemoHelp->toPlainText(), "Maximum value for fundamental pitch to look for");

    dlg.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(hover(dlg.findChild<QWidget*>("b3")), "Bandwidth. Defines how wide the analysed band will be");
    EXPECT_EQ(hover(dlg.findChild<QWidget*>("k10")), "Bandwidth. Defines how wide the analysed band will be");
    EXPECT_EQ(hover(dlg.findChild<QWidget*>("ShiftOct")), "Shift fundamental Pitch by octave up or down.");
}

TEST_F(ImportDialogTest, EnterImportsFromAnyControlAndEscapeCancels)
{
    for (const char* name : {"MinFP", "Preset", "PostNormalise", "TrackBar1", "cmbFrameCount"}) {
        SCOPED_TRACE(name);
        dlg.PageControl1->setCurrentIndex(std::string(name) == "TrackBar1" ? 2 : std::string(name) == "MinFP" ? 1 : 0);
        dlg.show();
        QWidget* w = dlg.findChild<QWidget*>(name);
        w->setFocus();
        dlg.setResult(-1);
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.isVisible());
        dlg.show();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_FALSE(dlg.isVisible());
    }
}

TEST_F(ImportDialogTest, OpeningTakesTheFrameCountAndTheVocoderPageHidesThePresets)
{
    dlg.prepare("/tmp/a b/voice.wav", 1);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Import /tmp/a b/voice.wav");
    EXPECT_EQ(dlg.cmbFrameCount->currentIndex(), 1);
    // No preset file: an empty list.
    EXPECT_EQ(dlg.Preset->count(), 0);
    EXPECT_EQ(dlg.Preset->currentIndex(), -1);

    // The page shown never chooses the method: the radio buttons do, and
    // choosing one shows its page.
    dlg.PageControl1->setCurrentIndex(2);
    EXPECT_FALSE(dlg.Preset->isVisible());
    EXPECT_EQ(dlg.settings().Road, ImportRoad::FormantDetection);
    dlg.PageControl1->setCurrentIndex(0);
    EXPECT_TRUE(dlg.Preset->isVisible());
    QTest::mouseClick(dlg.rbVocoder, Qt::LeftButton);
    EXPECT_EQ(dlg.PageControl1->currentIndex(), 2);
    EXPECT_EQ(dlg.settings().Road, ImportRoad::Vocoder);
    dlg.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(dlg.settings().Road, ImportRoad::Vocoder);
    // Enter on the next opening imports with the method shown.
    dlg.hide();
    dlg.show();
    QTest::keyClick(dlg.MinFP, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.settings().Road, ImportRoad::Vocoder);
    QTest::mouseClick(dlg.rbFormantDetection, Qt::LeftButton);
    EXPECT_EQ(dlg.settings().Road, ImportRoad::FormantDetection);
    EXPECT_EQ(dlg.PageControl1->currentIndex(), 1);
}

TEST_F(ImportDialogTest, PresetsAreSavedLoadedAndDeleted)
{
    dlg.show();
    // Save As... with a new name writes the current values and selects the last item.
    dlg.MaxFF->setValue(8000);
    QTest::mouseClick(dlg.Yamaha, Qt::LeftButton);
    answerName("Child voice");
    QTest::mouseClick(dlg.PresetAdd, Qt::LeftButton);
    dlg.MinFP->setValue(100);
    answerName("Male");
    QTest::mouseClick(dlg.PresetAdd, Qt::LeftButton);
    EXPECT_EQ(presetItems(), QStringList({"Child voice", "Male"}));
    EXPECT_EQ(dlg.Preset->currentIndex(), 1);

    // Changing a value clears the choice; spVV does not.
    dlg.spVV->setValue(50);
    EXPECT_EQ(dlg.Preset->currentIndex(), 1);
    dlg.spLPA->setValue(7);
    EXPECT_EQ(dlg.Preset->currentIndex(), -1);

    // Picking a preset loads it and keeps it chosen.
    dlg.MaxFF->setValue(3000);
    QTest::mouseClick(dlg.Oderic, Qt::LeftButton);
    dlg.Preset->setCurrentIndex(0);
    emit dlg.Preset->activated(0);
    EXPECT_EQ(dlg.MaxFF->value(), 8000);
    EXPECT_EQ(dlg.MinFP->value(), 75);
    EXPECT_EQ(dlg.spLPA->value(), 50);
    EXPECT_TRUE(dlg.Yamaha->isChecked());
    EXPECT_TRUE(dlg.spVV->isVisible());
    EXPECT_EQ(dlg.Preset->currentIndex(), 0);

    // Saving over an existing name rewrites it; the list selects its last item.
    dlg.MaxFF->setValue(6000);
    answerName("Child voice");
    QTest::mouseClick(dlg.PresetAdd, Qt::LeftButton);
    EXPECT_EQ(presetItems(), QStringList({"Child voice", "Male"}));
    EXPECT_EQ(dlg.Preset->currentText(), "Child voice");   // the one whose values the fields hold
    ImportSettings stored;
    ASSERT_TRUE(ReadPreset(PresetFilePath(), "Child voice", stored));
    EXPECT_EQ(stored.MaxFF, 6000);

    // Cancelling the name dialog saves nothing.
    answerName("Nobody", false);
    QTest::mouseClick(dlg.PresetAdd, Qt::LeftButton);
    EXPECT_EQ(presetItems(), QStringList({"Child voice", "Male"}));

    // Delete erases the chosen one; with none chosen nothing happens.
    QTest::mouseClick(dlg.PresetDel, Qt::LeftButton);
    EXPECT_EQ(presetItems(), QStringList({"Male"}));
    dlg.Preset->setCurrentIndex(-1);
    QTest::mouseClick(dlg.PresetDel, Qt::LeftButton);
    EXPECT_EQ(presetItems(), QStringList({"Male"}));
}

// A preset holding a value the fields cannot take is listed, never shown as
// chosen; picking it says which value and changes no field.
TEST_F(ImportDialogTest, PresetWithAValueOutOfRangeIsRefusedAndTheFieldsStay)
{
    test::WriteText(PresetFilePath(), "[Loud]\nMinFP=75\nPreAmp=2000000000\n[Fine]\nMinFP=80\n");
    dlg.show();
    ASSERT_EQ(presetItems(), QStringList({"Loud", "Fine"}));
    dlg.MinFP->setValue(99);
    dlg.Preset->setCurrentIndex(0);
    emit dlg.Preset->activated(0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("PreAmp takes an integer from 0 to 200"), std::string::npos)
        << messages.lastText();
    messages.shown.clear();
    EXPECT_EQ(dlg.MinFP->value(), 99);
    EXPECT_EQ(dlg.spPreAmp->value(), 115);
    EXPECT_EQ(dlg.Preset->currentIndex(), -1);
    // The other presets still load.
    dlg.Preset->setCurrentIndex(1);
    emit dlg.Preset->activated(1);
    EXPECT_EQ(dlg.MinFP->value(), 80);
}

TEST_F(ImportDialogTest, PresetWithoutMethodUnchecksBothAndFillsDefaults)
{
    test::WriteText(PresetFilePath(), "[Odd]\nMinFP=abc\nVUVMethod=Both\nFrameCount=1\n");
    dlg.show();
    ASSERT_EQ(presetItems(), QStringList({"Odd"}));
    // The list selects the first preset without loading it.
    EXPECT_EQ(dlg.cmbFrameCount->currentIndex(), 3);
    dlg.MinFP->setValue(999);
    dlg.Preset->setCurrentIndex(0);
    emit dlg.Preset->activated(0);
    EXPECT_EQ(dlg.MinFP->value(), 75);
    EXPECT_EQ(dlg.MaxFP->value(), 550);
    EXPECT_EQ(dlg.spLPF->value(), 30);
    EXPECT_EQ(dlg.spSplitFreq->value(), 3500);
    EXPECT_EQ(dlg.cmbFrameCount->currentIndex(), 1);
    EXPECT_FALSE(dlg.Yamaha->isChecked());
    EXPECT_FALSE(dlg.Oderic->isChecked());
    EXPECT_EQ(dlg.settings().VUVMethod, VuvMethod::None);
    EXPECT_EQ(dlg.Preset->currentIndex(), 0);
}

TEST_F(ImportDialogTest, ThePresetShownIsTheOneWhoseValuesTheFieldsHold)
{
    // Fields as the dialog starts match neither preset; after Female is
    // loaded, Female is shown on every opening until a value changes.
    test::WriteText(PresetFilePath(), "[Male]\nMinFP=60\nMaxFP=250\nMaxFF=5000\nPreAmp=115\nLPA=50\nLPF=20\n"
                                      "SplitFreq=5500\nVV=100\nVU=0\nFrameCount=3\nVUVMethod=Oderic\n"
                                      "[Female]\nMinFP=100\nMaxFP=500\nMaxFF=5500\nPreAmp=115\nLPA=50\nLPF=20\n"
                                      "SplitFreq=5500\nVV=100\nVU=0\nFrameCount=3\nVUVMethod=Oderic\n");
    dlg.show();
    EXPECT_EQ(presetItems(), QStringList({"Male", "Female"}));
    EXPECT_EQ(dlg.Preset->currentIndex(), -1);
    dlg.Preset->setCurrentIndex(1);
    emit dlg.Preset->activated(1);
    EXPECT_EQ(dlg.MaxFP->value(), 500);
    dlg.hide();
    dlg.show();
    EXPECT_EQ(dlg.Preset->currentText(), "Female");
    dlg.hide();
    dlg.MaxFP->setValue(250);
    dlg.show();
    EXPECT_EQ(dlg.Preset->currentIndex(), -1);
    // The document's frame count is part of a preset's values.
    dlg.MaxFP->setValue(500);
    dlg.hide();
    dlg.prepare("x.wav", 1);
    dlg.show();
    EXPECT_EQ(dlg.Preset->currentIndex(), -1);
}

TEST_F(ImportDialogTest, TextsSayWhatTheyMean)
{
    for (QLabel* label : dlg.findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains("Herz")) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains("))")) << label->text().toStdString();
    }
    EXPECT_EQ(dlg.MaxFF->property("hint").toString(), "Maximum frequency for formants to look for");
    EXPECT_EQ(dlg.btnCancel->property("hint").toString(), "Cancel will let you return to Vocalith");
    EXPECT_TRUE(dlg.spVV->property("hint").toString().endsWith("range 0 .. 200"));
    EXPECT_EQ(dlg.vocoder->op[0]->property("hint").toString(), "Operator Frequency in Hz");
}

// A mono 16-bit WAV file of a 200 Hz tone.
void WriteTone(const std::filesystem::path& file, double seconds, int rate = 8000)
{
    const auto n = static_cast<std::uint32_t>(seconds * rate);
    std::string bytes = "RIFF";
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](std::uint16_t v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    };
    u32(36 + 2 * n);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(2 * rate));
    u16(2);
    u16(16);
    bytes += "data";
    u32(2 * n);
    for (std::uint32_t i = 0; i < n; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 200 * i / rate))));
    test::WriteText(file, bytes);
}

TEST_F(ImportDialogTest, ClipRowShowsLengthFramePeriodAndOffersAStretch)
{
    const std::filesystem::path shortClip = dir.path() / "short.wav", longClip = dir.path() / "long.wav";
    WriteTone(shortClip, 4.0);
    WriteTone(longClip, 20.0);

    // 4 s at 512 frames: about 7.8 ms a frame.
    dlg.prepare(shortClip.string(), 3, 64);
    dlg.show();
    EXPECT_EQ(dlg.lblClip->text(), "Clip: 4.00 s");
    const int speed = SpeedAdjustForLength(4.0, 512);
    EXPECT_EQ(dlg.lblFramePeriod->text(),
              QString("Frame period: %1 ms (Speed Adjust %2)").arg(FramePeriodMs(speed), 0, 'f', 2).arg(speed));
    EXPECT_TRUE(dlg.btnImport->isEnabled());
    EXPECT_TRUE(dlg.lblClipNote->isHidden());
    EXPECT_TRUE(dlg.settings().KeepLength);
    EXPECT_EQ(dlg.settings().Length, 0);   // all of it
    // Off: the FSeq's own Speed Adjust stays.
    QTest::mouseClick(dlg.KeepLength, Qt::LeftButton);
    EXPECT_EQ(dlg.lblFramePeriod->text(), "Frame period: 7.90 ms (Speed Adjust 64, as the FSeq has it)");
    EXPECT_FALSE(dlg.settings().KeepLength);
    QTest::mouseClick(dlg.KeepLength, Qt::LeftButton);
    dlg.hide();

    // 20 s at 512 frames: more than the 14.22 s it can play; the stretch
    // offered is the first 14.22 s, and the note says so.
    dlg.prepare(longClip.string(), 3);
    dlg.show();
    EXPECT_EQ(dlg.lblClip->text(), "Clip: 20.00 s");
    EXPECT_NEAR(dlg.spLength->value(), 14.22, 1e-9);
    EXPECT_TRUE(dlg.btnImport->isEnabled());
    EXPECT_FALSE(dlg.lblClipNote->isHidden());
    EXPECT_TRUE(dlg.lblClipNote->text().contains("Imports 14.22 s of the clip")) << dlg.lblClipNote->text().toStdString();
    EXPECT_TRUE(dlg.lblFramePeriod->text().contains("Speed Adjust 0)")) << dlg.lblFramePeriod->text().toStdString();
    dlg.spStart->setValue(5);
    EXPECT_DOUBLE_EQ(dlg.settings().Start, 5);
    // All of it does not fit: Import and Enter stay off until the stretch fits.
    dlg.spStart->setValue(0);
    dlg.spLength->setValue(0);
    EXPECT_FALSE(dlg.btnImport->isEnabled());
    EXPECT_TRUE(dlg.lblClipNote->text().contains("longer than the 14.22 s an FSeq of 512 frames"))
        << dlg.lblClipNote->text().toStdString();
    dlg.setResult(-1);
    QTest::keyClick(dlg.MinFP, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), -1);
    EXPECT_TRUE(dlg.isVisible());
    // At 256 frames even less fits; without Keep clip length all of it goes.
    dlg.cmbFrameCount->setCurrentIndex(1);
    EXPECT_TRUE(dlg.lblClipNote->text().contains("7.11 s")) << dlg.lblClipNote->text().toStdString();
    QTest::mouseClick(dlg.KeepLength, Qt::LeftButton);
    EXPECT_TRUE(dlg.btnImport->isEnabled());
}

TEST_F(ImportDialogTest, VocoderChoicesReachTheSettings)
{
    dlg.show();
    QTest::mouseClick(dlg.rbVocoder, Qt::LeftButton);
    VocoderPage& page = *dlg.vocoder;
    QTest::mouseClick(page.key(9), Qt::LeftButton);   // A4 off: E5 leads
    page.TrackBar1->setValue(-1);
    page.ShiftOct->setValue(2);
    page.ExtractPitch->setChecked(false);
    page.HighPass->setValue(4000);
    TParLbl& b1 = *page.b[0];
    QTest::mousePress(&b1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 40));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 34), b1.mapToGlobal(QPointF(5, 34)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&b1, &move);
    QTest::mouseRelease(&b1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 34));

    const ImportSettings s = dlg.settings();
    EXPECT_EQ(s.Road, ImportRoad::Vocoder);
    EXPECT_EQ(s.OpFreq[0], page.OpFreqText(0));
    EXPECT_EQ(page.op[0]->text(), "329.63");
    EXPECT_NEAR(std::stod(s.OpFreq[0]), 659.255113825740 / 2, 1e-9);
    EXPECT_EQ(s.OpFreq[7], "0");
    EXPECT_EQ(s.Bandwidth[0], b1.GetValue());
    EXPECT_EQ(s.Bandwidth[0], 110 + 2);   // 440 - 329.63 rounded, then two steps up
    EXPECT_EQ(s.ShiftOct, 2);
    EXPECT_FALSE(s.ExtractPitch);
    EXPECT_EQ(s.HighPass, 4000);
}

TEST(BandwidthLabelLook, LightsUpUnderThePointer)
{
    QWidget parent;
    TParLbl label(&parent);
    label.ColorSelected = Qt::white;
    parent.show();
    const QColor normal = label.palette().color(QPalette::Window);
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), label.mapToGlobal(QPointF(3, 3)));
    QApplication::sendEvent(&label, &enter);
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(Qt::white));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(label.palette().color(QPalette::Window), normal);
}

TEST(AddPresetDialog, OkOnlyForANameThatIsNotBlank)
{
    TfrmAddPreset add;
    EXPECT_EQ(add.windowTitle(), "New preset name");
    add.show();
    EXPECT_FALSE(add.btnOK->isEnabled());
    QTest::keyClicks(add.NewName, "   ");
    EXPECT_FALSE(add.btnOK->isEnabled());
    QTest::keyClick(add.NewName, Qt::Key_Return);
    EXPECT_TRUE(add.isVisible()) << "Enter does nothing while OK is disabled";
    QTest::keyClicks(add.NewName, "x");
    EXPECT_TRUE(add.btnOK->isEnabled());
    QTest::keyClick(add.NewName, Qt::Key_Return);
    EXPECT_FALSE(add.isVisible());
    EXPECT_EQ(add.result(), QDialog::Accepted);
    EXPECT_EQ(add.NewName->text(), "   x");
}

}  // namespace
}  // namespace vocalith
