// The FSeq parameter panel: what each control sends, what reaches the
// document, and the refresh from a loaded file.

#include "editing_fixture.h"

#include "model/sysex.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include "app/parameter_panel.h"
#include <QApplication>
#include <QSlider>
#include <QTimer>

namespace vocalith::test {
namespace {

class ParameterPanelTest : public EditingTest {
protected:
    QScrollBar* Gauge(const char* name) { return Find<QScrollBar>(name); }
    QString Readout(const char* name) { return Find<QLineEdit>(name)->text(); }
    int Header(HeaderField f) { return FSeqGetHeader(Doc(), f); }
};

TEST_F(ParameterPanelTest, ShorteningTheFSeqMovesAndSendsTheLoopPointsItCuts)
{
    Start();
    Gauge("gLoopEnd")->setValue(300);
    Gauge("gEnd")->setValue(100);
    EXPECT_EQ(Header(HeaderField::LoopEnd), 300);
    recorder->sent.clear();

    Click(Find("rFrames1"));
    EXPECT_EQ(recorder->sent, (std::vector<Message>{ParameterChange(0x70, 0, 0x12, 127), ParameterChange(0x10, 0, 0x1E, 127)}));
    EXPECT_EQ(Header(HeaderField::LoopEnd), 127);
    EXPECT_EQ(Header(HeaderField::LoopStart), 0);
    EXPECT_EQ(Header(HeaderField::FrameFormat), 0);
    EXPECT_EQ(FSeqFrameCount(Doc()), 128);
    EXPECT_EQ(Readout("eLoopEnd"), "127");
    for (const char* g : {"gLoopStart", "gLoopEnd", "gDelay", "gEnd"})
        EXPECT_EQ(Gauge(g)->maximum(), 127) << g;

    // Lengthening cuts nothing, so nothing is sent.
    recorder->sent.clear();
    Click(Find("rFrames3"));
    EXPECT_TRUE(recorder->sent.empty());
    EXPECT_EQ(Header(HeaderField::FrameFormat), 2);
    EXPECT_EQ(Gauge("gLoopEnd")->maximum(), 383);
    EXPECT_EQ(Gauge("gDelay")->maximum(), 127) << "the delay is one data byte";
}

// Each gauge at one end of its range: its read-out and its messages, the
// FSeq parameter first, then the performance setting where it has one.
TEST_F(ParameterPanelTest, GaugesShowAndSendTheirValues)
{
    struct Case {
        const char* gauge;
        const char* readout;
        Qt::Key key;
        const char* text;
        std::vector<Message> sent;
    };
    const Case cases[] = {
        {"gLoopStart", "eLoopStart", Qt::Key_End, "511", {ParameterChange(0x70, 0, 0x10, 511), ParameterChange(0x10, 0, 0x1C, 511)}},
        {"gLoopEnd", "eLoopEnd", Qt::Key_Home, "0", {ParameterChange(0x70, 0, 0x12, 0), ParameterChange(0x10, 0, 0x1E, 0)}},
        {"gSpeedAdjust", "eSpeedAdjust", Qt::Key_End, "127", {ParameterChange(0x70, 0, 0x15, 127)}},
        {"gVelToSpeed", "eVelToSpeed", Qt::Key_End, "7", {ParameterChange(0x70, 0, 0x16, 7), ParameterChange(0x10, 0, 0x22, 7)}},
        // The header's Delay is the performance's start delay (0..99); the start step goes back to 0.
        {"gDelay", "eDelay", Qt::Key_End, "127",
         {ParameterChange(0x70, 0, 0x1A, 127), ParameterChange(0x10, 0, 0x26, 99), ParameterChange(0x10, 0, 0x1A, 0)}},
        {"gEnd", "eEnd", Qt::Key_Home, "0", {ParameterChange(0x70, 0, 0x1E, 0)}},
        {"gNoteAss", "eNoteAss", Qt::Key_End, "G9", {ParameterChange(0x70, 0, 0x18, 127)}},
        {"gNoteAss", "eNoteAss", Qt::Key_Home, "C-1", {ParameterChange(0x70, 0, 0x18, 0)}},
        {"gTune", "eTune", Qt::Key_Home, "-63", {ParameterChange(0x70, 0, 0x19, 0)}},
        {"gTune", "eTune", Qt::Key_End, "63", {ParameterChange(0x70, 0, 0x19, 126)}},
    };
    Start();
    EXPECT_EQ(Readout("eTune"), "0");
    EXPECT_EQ(Readout("eNoteAss"), "C4");
    for (const Case& c : cases) {
        recorder->sent.clear();
        QTest::keyClick(Gauge(c.gauge), c.key);
        EXPECT_EQ(Readout(c.readout).toStdString(), c.text) << c.gauge;
        EXPECT_EQ(recorder->sent, c.sent) << c.gauge;
    }
    // Every gauge's field reaches the document as the gauge moves.
    const std::pair<HeaderField, int> stored[] = {
        {HeaderField::LoopStart, 511}, {HeaderField::LoopEnd, 0}, {HeaderField::SpeedAdjust, 127},
        {HeaderField::VelToSpeed, 7}, {HeaderField::Delay, 127}, {HeaderField::EndPoint, 0},
        {HeaderField::NoteAssign, 0}, {HeaderField::Tune, 126}};
    for (const auto& [field, value] : stored)
        EXPECT_EQ(Header(field), value) << FieldInfo(field).key;
}

TEST_F(ParameterPanelTest, ChoiceButtonsSendAndFixedHidesNoteAssignAndTune)
{
    Start();
    auto shown = [&](const char* name) { return !Find(name)->isHidden(); };

    Click(Find("rPMode2"));
    EXPECT_EQ(recorder->sent, (std::vector<Message>{ParameterChange(0x70, 0, 0x17, 1), ParameterChange(0x10, 0, 0x23, 1)}));
    for (const char* name : {"gNoteAss", "eNoteAss", "gTune", "eTune"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_TRUE(shown("gEnd"));

    recorder->sent.clear();
    Click(Find("rPMode1"));
    EXPECT_EQ(recorder->sent, (std::vector<Message>{ParameterChange(0x70, 0, 0x17, 0), ParameterChange(0x10, 0, 0x23, 0)}));
    for (const char* name : {"gNoteAss", "eNoteAss", "gTune", "eTune"})
        EXPECT_TRUE(shown(name)) << name;

    recorder->sent.clear();
    Click(Find("rLoopm2"));
    EXPECT_EQ(recorder->sent, (std::vector<Message>{ParameterChange(0x70, 0, 0x14, 1), ParameterChange(0x10, 0, 0x20, 1)}));
    EXPECT_EQ(Header(HeaderField::LoopMode), 1);
    EXPECT_EQ(Header(HeaderField::PitchMode), 0);
}

TEST_F(ParameterPanelTest, LeavingTheNameFieldStoresAndSendsEightCharacters)
{
    Start();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    auto* edName = Find<QLineEdit>("edName");
    Click(edName);
    EXPECT_EQ(UndoCaption(), "&Undo Parameter Change");
    QTest::keyClick(edName, Qt::Key_End);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(edName, Qt::Key_Backspace);
    QTest::keyClicks(edName, "Abc");
    // An accented letter cannot travel in a data byte.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\u00e9"));
    QApplication::sendEvent(edName, &accented);
    QTest::keyClicks(edName, "~");
    EXPECT_EQ(edName->text(), "Abc~");
    EXPECT_EQ(FSeqGetName(Doc()), "Abc~    ") << "the document holds every keystroke";
    EXPECT_EQ(main->windowTitle().remove("[*]"), "Vocalith - (Abc~)");
    EXPECT_TRUE(recorder->sent.empty()) << "the name is sent when the field is left";

    QTest::keyClick(edName, Qt::Key_Tab);
    EXPECT_FALSE(edName->hasFocus());
    std::vector<Message> expected;
    const std::string name = "Abc~    ";
    for (int i = 0; i < 8; ++i)
        expected.push_back(ParameterChange(0x70, 0, static_cast<std::uint8_t>(i), name[static_cast<std::size_t>(i)]));
    EXPECT_EQ(recorder->sent, expected);
    EXPECT_EQ(FSeqGetName(Doc()), name);
    EXPECT_EQ(main->windowTitle().remove("[*]"), "Vocalith - (Abc~)");

    // At most eight characters.
    QTest::keyClicks(edName, "123456789");
    EXPECT_LE(edName->text().size(), 8);
}

// The refresh takes every value from the file, although the change handlers
// store loop points on the way.
TEST_F(ParameterPanelTest, LoadingAFileShowsAndKeepsItsLoopPoints)
{
    struct Case {
        int frameFormat, loopStart, loopEnd;
        int shownStart, shownEnd;
    };
    const Case cases[] = {
        {0, 100, 50, 100, 50},     // shorter FSeq: the old loop end is cut before the new one arrives
        {3, 20, 600, 20, 511},     // a loop end beyond the frames stays on the last one
        {1, 200, 10, 200, 10},
    };
    Start();
    int speed = 90;
    for (const Case& c : cases) {
        ++speed;   // a value the panel does not show yet, so the refresh sends it
        Gauge("gLoopStart")->setValue(10);
        Gauge("gLoopEnd")->setValue(400);
        TFSeq file = TemplateFSeq();
        FSeqSetHeader(file, HeaderField::FrameFormat, c.frameFormat);
        FSeqSetHeader(file, HeaderField::LoopStart, c.loopStart);
        FSeqSetHeader(file, HeaderField::LoopEnd, c.loopEnd);
        FSeqSetHeader(file, HeaderField::SpeedAdjust, speed);
        FSeqSetName(file, "Loop");
        const auto path = dir / "loop.syx";
        FSeqSaveSysex(file, path);
        recorder->sent.clear();

        main->documents().doImport(path.string());
        EXPECT_EQ(Gauge("gLoopStart")->value(), c.shownStart) << c.loopEnd;
        EXPECT_EQ(Gauge("gLoopEnd")->value(), c.shownEnd) << c.loopEnd;
        EXPECT_EQ(Readout("eLoopEnd").toInt(), c.shownEnd);
        EXPECT_EQ(Header(HeaderField::LoopStart), c.shownStart) << c.loopEnd;
        EXPECT_EQ(Header(HeaderField::LoopEnd), c.shownEnd) << c.loopEnd;
        EXPECT_EQ(Header(HeaderField::FrameFormat), c.frameFormat);
        EXPECT_EQ(Gauge("gSpeedAdjust")->value(), speed);
        EXPECT_EQ(Find<QLineEdit>("edName")->text(), "Loop    ");
        EXPECT_EQ(main->windowTitle().remove("[*]").toStdString(), "Vocalith - " + path.string() + " (Loop)");
        // The refresh sends what changed, the loop mode and the pitch mode among it.
        EXPECT_NE(std::find(recorder->sent.begin(), recorder->sent.end(), ParameterChange(0x70, 0, 0x15, speed)), recorder->sent.end());
        EXPECT_NE(std::find(recorder->sent.begin(), recorder->sent.end(), ParameterChange(0x70, 0, 0x14, 0)), recorder->sent.end());
        EXPECT_NE(std::find(recorder->sent.begin(), recorder->sent.end(), ParameterChange(0x70, 0, 0x17, 0)), recorder->sent.end());
    }
}

TEST_F(ParameterPanelTest, WithoutAnOutputNothingIsSentButTheLoopPointsMove)
{
    Start(false);
    QTest::keyClick(Gauge("gLoopStart"), Qt::Key_PageUp);
    QTest::keyClick(Gauge("gTune"), Qt::Key_Home);
    Click(Find("rPMode2"));
    Click(Find("rFrames1"));
    EXPECT_EQ(Readout("eLoopStart"), "4");
    EXPECT_EQ(Readout("eTune"), "-63");
    EXPECT_EQ(Header(HeaderField::LoopStart), 4);
    EXPECT_EQ(Header(HeaderField::LoopEnd), 127);
    EXPECT_TRUE(recorder->sent.empty());
}

// A press takes the snapshot before the change, so each undo takes back one
// control's change.
TEST_F(ParameterPanelTest, PressOnTheControlsTakesTheParameterChangeSnapshot)
{
    Start();
    QScrollBar* speed = Gauge("gSpeedAdjust");
    QTest::mouseClick(speed, Qt::LeftButton, {}, QPoint(speed->width() - 20, speed->height() / 2));
    EXPECT_EQ(speed->value(), 67) << "a click in the groove pages by 4";
    EXPECT_EQ(UndoCaption(), "&Undo Parameter Change");
    QScrollBar* loopStart = Gauge("gLoopStart");
    QTest::mouseClick(loopStart, Qt::LeftButton, {}, QPoint(loopStart->width() - 20, loopStart->height() / 2));
    EXPECT_EQ(Header(HeaderField::LoopStart), 4);

    Action("EditUndo")->trigger();
    EXPECT_EQ(Header(HeaderField::LoopStart), 0);
    EXPECT_EQ(loopStart->value(), 0);
    EXPECT_EQ(speed->value(), 67) << "the speed is the step before";
    EXPECT_EQ(UndoCaption(), "&Undo Parameter Change");
    Action("EditUndo")->trigger();
    EXPECT_EQ(speed->value(), 63);
    EXPECT_EQ(Header(HeaderField::SpeedAdjust), 63);
    EXPECT_EQ(UndoCaption(), "&Undo");
}

// The document owns the header: Save writes what the panel changed with no
// copy step before it, and the unsaved-changes check sees the change.
TEST_F(ParameterPanelTest, SaveWritesTheFieldsThePanelChanged)
{
    Start();
    EXPECT_FALSE(main->documents().isDocumentModified());
    Gauge("gSpeedAdjust")->setValue(12);
    EXPECT_TRUE(main->documents().isDocumentModified());
    Find<QLineEdit>("edName")->setText("Saved");
    Gauge("gSpeedAdjust")->setValue(12);
    Gauge("gVelToSpeed")->setValue(3);
    Gauge("gNoteAss")->setValue(72);
    Gauge("gTune")->setValue(70);
    Gauge("gDelay")->setValue(200);
    Gauge("gEnd")->setValue(300);
    Click(Find("rLoopm2"));
    Click(Find("rPMode2"));
    main->documents().saveAs((dir / "saved.syx").string());

    TFSeq saved;
    ASSERT_TRUE(FSeqLoadSysex(saved, dir / "saved.syx"));
    EXPECT_EQ(FSeqGetName(saved), "Saved   ");
    const std::pair<HeaderField, int> expected[] = {
        {HeaderField::SpeedAdjust, 12}, {HeaderField::VelToSpeed, 3}, {HeaderField::NoteAssign, 72},
        {HeaderField::Tune, 70}, {HeaderField::Delay, 127}, {HeaderField::EndPoint, 300},
        {HeaderField::LoopMode, 1}, {HeaderField::PitchMode, 1}, {HeaderField::FrameFormat, 3}};
    for (const auto& [field, value] : expected)
        EXPECT_EQ(FSeqGetHeader(saved, field), value) << FieldInfo(field).key;
}

TEST_F(ParameterPanelTest, PointerOverAControlShowsItsHint)
{
    Start();
    auto* hint = Find<QLabel>("lblHintField");
    for (const auto& [name, text] : {std::pair{"gLoopStart", "Loop Startpoint"}, std::pair{"rLoopm2", "Ping Pong Loop"},
                                     std::pair{"gTune", "Finetune"}, std::pair{"edName", "Internal FSeq Name"}}) {
        QWidget* w = Find(name);
        QEnterEvent enter(QPointF(1, 1), w->mapTo(main, QPointF(1, 1)), w->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(w, &enter);
        EXPECT_EQ(hint->text().toStdString(), text);
    }
}

#ifdef VOCALITH_HAVE_JACK_RIG
TEST_F(ParameterPanelTest, ShorteningSendsTheCutLoopEndThroughTheRealBackend)
{
    JackRig rig;
    StartOnJack(rig);
    Gauge("gLoopEnd")->setValue(300);
    Gauge("gEnd")->setValue(0);
    ASSERT_TRUE(rig.waitReceived(30));
    rig.clearReceived();

    Click(Find("rFrames1"));
    ASSERT_TRUE(rig.waitReceived(20));
    EXPECT_EQ(rig.receivedEvents(), (std::vector<Message>{ParameterChange(0x70, 0, 0x12, 127), ParameterChange(0x10, 0, 0x1E, 127)}));
    EXPECT_EQ(Header(HeaderField::LoopEnd), 127);
    app.reset();   // the port closes while its server still runs
}
#endif

// A gauge clicked or reached with Tab moves with the keys and sends what a
// drag sends; every slider of the main and keyboard windows takes the keys.
TEST_F(ParameterPanelTest, GaugesTakeFocusAndMoveWithTheKeys)
{
    Start();
    ActivateWindow(main);
    for (QWidget* root : {static_cast<QWidget*>(main), Find<QWidget>("frmMidiKeyboard")}) {
        for (QAbstractSlider* s : root->findChildren<QAbstractSlider*>()) {
            if (!qobject_cast<QScrollBar*>(s) || s->objectName().startsWith('g') || s->objectName() == "Octave"
                || s->objectName() == "TrackBar1") {
                EXPECT_EQ(s->focusPolicy() & Qt::StrongFocus, Qt::StrongFocus) << s->objectName().toStdString();
            }
        }
    }

    auto* g = Find<QScrollBar>("gLoopEnd");
    g->setValue(200);
    QTest::mouseClick(g, Qt::LeftButton, {}, {g->width() / 2, g->height() / 2});
    EXPECT_TRUE(g->hasFocus());
    struct Case {
        Qt::Key key;
        int expected;
    };
    const Case cases[] = {
        {Qt::Key_Home, 0}, {Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_End, 511},
    };
    for (const Case& c : cases) {
        recorder->sent.clear();
        QTest::keyClick(g, c.key);
        EXPECT_EQ(g->value(), c.expected);
        EXPECT_EQ(recorder->sent, (std::vector<Message>{ParameterChange(0x70, 0, 0x12, c.expected),
                                                       ParameterChange(0x10, 0, 0x1E, c.expected)}));
        EXPECT_EQ(FSeqGetHeader(Doc(), HeaderField::LoopEnd), c.expected);
    }
    // Page keys move by the gauge's page step, Page Up towards the maximum.
    QTest::keyClick(g, Qt::Key_Home);
    QTest::keyClick(g, Qt::Key_PageUp);
    EXPECT_EQ(g->value(), 4);
    QTest::keyClick(g, Qt::Key_PageDown);
    EXPECT_EQ(g->value(), 0);
    EXPECT_EQ(UndoCaption(), "&Undo Parameter Change");
}

// The values beside the gauges can be typed; Enter or leaving applies them as
// a drag would. Enter in the name field stores and sends the name.
TEST_F(ParameterPanelTest, TypedValuesAndEnterInTheName)
{
    Start();
    ActivateWindow(main);
    struct Case {
        const char* readout;
        const char* gauge;
        const char* typed;
        int value;          // the gauge afterwards
        const char* shown;  // the read-out afterwards
    };
    const Case cases[] = {
        {"eSpeedAdjust", "gSpeedAdjust", "100", 100, "100"},
        {"eSpeedAdjust", "gSpeedAdjust", "900", 127, "127"},
        {"eSpeedAdjust", "gSpeedAdjust", "fast", 127, "127"},
        {"eTune", "gTune", "-10", 53, "-10"},
        {"eNoteAss", "gNoteAss", "69", 69, "A4"},
        {"eNoteAss", "gNoteAss", "c 5", 72, "C5"},
        {"eNoteAss", "gNoteAss", "C#-1", 1, "C#-1"},
        {"eLoopEnd", "gLoopEnd", "300", 300, "300"},
    };
    const int loopEnd = FSeqGetHeader(Doc(), HeaderField::LoopEnd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* e = Find<QLineEdit>(c.readout);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, c.typed);
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(Find<QScrollBar>(c.gauge)->value(), c.value);
        EXPECT_EQ(e->text().toStdString(), c.shown);
    }
    EXPECT_EQ(FSeqGetHeader(Doc(), HeaderField::LoopEnd), 300);
    EXPECT_EQ(UndoCaption(), "&Undo Parameter Change");
    Action("EditUndo")->trigger();
    EXPECT_EQ(FSeqGetHeader(Doc(), HeaderField::LoopEnd), loopEnd) << "typing took a snapshot first";

    recorder->sent.clear();
    auto* name = Find<QLineEdit>("edName");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Ahh");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(FSeqGetName(Doc()), "Ahh     ");
    EXPECT_EQ(recorder->sent.size(), 8u);
    EXPECT_EQ(main->windowTitle().remove("[*]"), "Vocalith - (Ahh)");
}

#ifdef VOCALITH_HAVE_JACK_RIG
// Shortening cuts loop start, loop end and end point: they arrive in the
// panel's order, so the end point never stands before the loop's end.
TEST_F(ParameterPanelTest, CutGaugesArriveInThePanelsOrderThroughTheRealBackend)
{
    JackRig rig;
    StartOnJack(rig);
    QScrollBar* start = Find<QScrollBar>("gLoopStart");
    Find<QScrollBar>("gEnd")->setValue(450);
    Find<QScrollBar>("gLoopEnd")->setValue(400);
    start->setValue(300);
    ASSERT_TRUE(rig.waitReceived(50));
    QTest::qWait(50);
    rig.clearReceived();

    Click(Find("rFrames1"));
    ASSERT_TRUE(rig.waitReceived(50));
    QTest::qWait(50);
    EXPECT_EQ(rig.receivedEvents(), (std::vector<Message>{ParameterChange(0x70, 0, 0x10, 127), ParameterChange(0x10, 0, 0x1C, 127),
                                                          ParameterChange(0x70, 0, 0x12, 127), ParameterChange(0x10, 0, 0x1E, 127),
                                                          ParameterChange(0x70, 0, 0x1E, 127)}));
    app.reset();   // the port closes while its server still runs
}
#endif

}  // namespace
}  // namespace vocalith::test
