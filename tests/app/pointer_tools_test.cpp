// The pointer tools on the curve area, driven by mouse input through the window.

#include "editing_fixture.h"
#include "wandering_curves.h"

#include "app/source_controller.h"
#include "editor/curve_render.h"
#include "editor/pointer_tools.h"
#include "model/synth_law.h"
#include "synth/wav_file.h"

#include <QLabel>
#include <QToolButton>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTimer>

#include <cmath>
#include <optional>

namespace vocalith::test {
namespace {

class PointerToolsTest : public EditingTest {
protected:
    void ChooseTool(const char* button) { Click(Find<QToolButton>(button)); }
    int Value(int curve, int frame) { return GetCurveValue(Doc(), CurveFromNumber(curve), frame); }
    QString Status(int panel) { return main->statusPanel(panel)->text(); }
    QPoint At(int frame, int row) { return {XOfFrame(frame), YOfRow(row)}; }
};

TEST_F(PointerToolsTest, SelectDragsBackwardsAndClicksLeaveAnEmptySelection)
{
    Start();
    const int y = view->height() / 2;
    Press({XOfFrame(300), y});
    EXPECT_EQ(main->state().SelStart, 300);
    EXPECT_EQ(main->state().SelEnd, 300);
    Move({XOfFrame(200), y});
    EXPECT_EQ(main->state().SelEnd, 200);
    Move({XOfFrame(100), y});
    EXPECT_EQ(Status(5), "SelEnd: 100") << "the read-out follows the move it belongs to";
    Release({XOfFrame(100), y});
    EXPECT_EQ(main->state().SelStart, 100);
    EXPECT_EQ(main->state().SelEnd, 300);

    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, InWindow(view, {0, y}));
    EXPECT_EQ(main->state().SelStart, 0);
    EXPECT_EQ(main->state().SelEnd, 0);
    EXPECT_TRUE(recorder->sent.empty());
    EXPECT_EQ(UndoCaption(), "&Undo") << "selecting takes no snapshot";
}

TEST_F(PointerToolsTest, DoubleClickAndSelectAllSelectEverything)
{
    Start();
    const QPoint p{XOfFrame(200), view->height() / 2};
    QTest::mouseDClick(main->windowHandle(), Qt::LeftButton, {}, InWindow(view, p));
    EXPECT_EQ(main->state().SelStart, 0);
    EXPECT_EQ(main->state().SelEnd, 511) << "the release of the double click leaves the selection";

    Click(Find("rFrames2"));
    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, InWindow(view, p));
    Action("EditSelectAll")->trigger();
    EXPECT_EQ(main->state().SelStart, 0);
    EXPECT_EQ(main->state().SelEnd, 255);
}

TEST_F(PointerToolsTest, StatusBarReadsOutThePointer)
{
    Start();
    main->state().SelStart = 7;
    Move({XOfFrame(123), 0});
    const double period = FramePeriodMs(FSeqGetHeader(Doc(), HeaderField::SpeedAdjust));
    EXPECT_EQ(Status(1), QString("Frame: 123 %1 s").arg(123 * period / 1000, 0, 'f', 3));
    EXPECT_EQ(Status(2), "Level: 127");
    EXPECT_EQ(Status(3), "Freq: 16383 F#10 (23954 Hz)");
    EXPECT_EQ(Status(4), "SelStart: 7");
    EXPECT_EQ(Status(5), "SelEnd: 0");
    Move({0, view->height() - 1});
    EXPECT_EQ(Status(1), "Frame: 0 0.000 s");
    EXPECT_EQ(Status(2), "Level: 0");
}

TEST_F(PointerToolsTest, LineDrawWritesOnReleaseWithARubberBandWhileDragging)
{
    Start();
    ChooseTool("tbLine");
    EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
    SelectCurves({32, 0, 8});
    const TFSeq before = Doc();

    Press(At(10, 0));
    Move(At(15, 64));
    Move(At(20, 127));
    EXPECT_EQ(Doc(), before) << "nothing is written while dragging";
    // The band runs from the anchor to the pointer in light yellow: across
    // the steep line's middle row it adds about one pixel of yellow at alpha 192.
    const QImage banded = view->bitmap().copy();
    main->DrawFSeq();
    const QPoint middle = (QPoint(view->width() * 10 / 512, 0) + At(20, 127)) / 2;
    int added = 0;
    for (int dx = -3; dx <= 3; ++dx)
        added += qGreen(banded.pixel(middle.x() + dx, middle.y())) - qGreen(view->bitmap().pixel(middle.x() + dx, middle.y()));
    EXPECT_GE(added, 100);
    Release(At(20, 127));

    EXPECT_EQ(UndoCaption(), "&Undo LineDraw");
    const double top = FreqValueAtRow(YOfRow(0), view->height());
    const double bottom = FreqValueAtRow(YOfRow(127), view->height());
    EXPECT_EQ(Value(32, 10), 16383);
    EXPECT_EQ(Value(32, 19), static_cast<int>(std::nearbyint(top + 0.9 * (bottom - top))));
    EXPECT_EQ(Value(0, 10), 16128);
    EXPECT_EQ(Value(8, 10), 0);
    EXPECT_EQ(Value(8, 19), 114);
    EXPECT_EQ(Value(8, 20), GetCurveValue(before, CurveFromNumber(8), 20));
    EXPECT_EQ(Value(16, 15), GetCurveValue(before, CurveFromNumber(16), 15));
    EXPECT_EQ(main->pointerTools()->DrawAnchor(), (DrawPoint{10, 0, top}));
    EXPECT_EQ(main->pointerTools()->DrawEnd(), (DrawPoint{20, 127, bottom}));
    const TFSeq forwards = Doc();

    // The reverse stroke draws the same line.
    Action("EditUndo")->trigger();
    ASSERT_EQ(Doc(), before);
    Press(At(20, 127));
    Move(At(10, 0));
    Release(At(10, 0));
    EXPECT_EQ(Doc(), forwards);

    // A click without a drag takes the snapshot and draws nothing, not even the last stroke again.
    Action("EditUndo")->trigger();
    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, InWindow(view, At(300, 50)));
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(UndoCaption(), "&Undo LineDraw");
}

// What the pointer reads out is what a stroke writes, at the pointer's
// full resolution: a level line at any pixel row writes the value the
// curve area draws on that row, not the nearest of 128 coarse rows. With
// Shift held the pitch lands on the semitone the FSeq's Tune makes heard,
// and the read-out says that value while Shift is down.
TEST_F(PointerToolsTest, StrokesWriteTheValueTheReadOutNames)
{
    Start();
    FSeqSetHeader(Doc(), HeaderField::Tune, 70);
    SelectCurves({32, 0});
    const int H = view->height();
    QWindow* window = main->windowHandle();
    const auto stroke = [&](const char* tool, int y, Qt::KeyboardModifiers mods) {
        ChooseTool(tool);
        QTest::mousePress(window, Qt::LeftButton, mods, InWindow(view, {XOfFrame(100), y}));
        QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, mods, InWindow(view, {XOfFrame(150), y}));
        QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, mods, InWindow(view, {XOfFrame(200), y}));
        const QString said = Status(3);
        QTest::mouseRelease(window, Qt::LeftButton, mods, InWindow(view, {XOfFrame(200), y}));
        return said;
    };
    int offRows = 0;
    for (const char* tool : {"tbLine", "tbFreehand"})
        for (int y = H / 3; y < H / 3 + 12; y += 3) {
            SCOPED_TRACE(std::string(tool) + " at y " + std::to_string(y));
            const int v = FreqValueAtY(y, H);
            const QString said = stroke(tool, y, {});
            EXPECT_TRUE(said.startsWith(QString("Freq: %1 ").arg(v))) << said.toStdString();
            for (int f : {100, 150, 199}) {
                EXPECT_EQ(Value(32, f), v) << f;
                EXPECT_EQ(Value(0, f), v) << f;
            }
            offRows += v != 16383 - 64 * YToRow(y, H);

            const QString snappedSaid = stroke(tool, y, Qt::ShiftModifier);
            const int snapped = Value(32, 150);
            EXPECT_TRUE(snappedSaid.startsWith(QString("Freq: %1 ").arg(snapped))) << snappedSaid.toStdString();
            const double semitones = 12 * std::log2(SynthValueToHz(snapped + (70 - 63) / 2.0) / 440);
            EXPECT_NEAR(semitones, std::round(semitones), 0.012) << "a semitone as heard at Tune 70";
            EXPECT_LE(std::abs(snapped - v), 23) << "the nearest one";
            EXPECT_EQ(Value(0, 150), v) << "the formants are not pitched";
        }
    EXPECT_GT(offRows, 4) << "most pixel rows lie between the old coarse rows";
}

// Zoomed in frequency, the pitch and frequencies spread a narrower band
// over the height: the read-out, the stroke and the curve all use it, the
// value under the middle row stays there, Shift+wheel moves the band and
// Ctrl+0 shows everything again.
TEST_F(PointerToolsTest, FrequencyZoomSpreadsABandOverTheHeight)
{
    Start();
    ActivateWindow(main);
    const int H = view->height();
    const int middle = FreqValueAtY(H / 2, H);
    QTest::keySequence(main, QKeySequence("Ctrl+Up"));
    QTest::keySequence(main, QKeySequence("Ctrl+Up"));
    ASSERT_EQ(view->freqZoom(), 4);
    const FreqScale scale = view->freqScale();
    EXPECT_EQ(scale.span, 2048);
    EXPECT_NEAR(FreqValueAtY(H / 2, H, scale), middle, 2048.0 / H + 1) << "the middle stays";

    SelectCurves({32, 8});
    ChooseTool("tbLine");
    const int y = H / 4;
    Move({XOfFrame(100), y});
    EXPECT_TRUE(Status(3).startsWith(QString("Freq: %1 ").arg(FreqValueAtY(y, H, scale)))) << Status(3).toStdString();
    Drag({XOfFrame(100), y}, {XOfFrame(200), y});
    EXPECT_EQ(Value(32, 150), FreqValueAtY(y, H, scale));
    EXPECT_EQ(FreqToY(Value(32, 150), H, scale), y) << "the curve lies on the row it was drawn on";
    EXPECT_EQ(Value(8, 150), YToRow(y, H)) << "levels keep the whole height";

    const auto wheel = [&](int notches, Qt::KeyboardModifiers mods) {
        const QPointF at(view->width() / 2, H / 2);
        QWheelEvent e(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
    };
    wheel(1, Qt::ShiftModifier);
    EXPECT_EQ(view->freqScale().bottom, scale.bottom + scale.span / 8);
    EXPECT_EQ(view->offset(), 0) << "the frames stay";
    wheel(1, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(view->freqZoom(), 8);
    QTest::keySequence(main, QKeySequence("Ctrl+Down"));
    EXPECT_EQ(view->freqZoom(), 4);
    QTest::keySequence(main, QKeySequence("Ctrl+0"));
    EXPECT_EQ(view->freqZoom(), 1);
    EXPECT_EQ(view->freqScale(), FreqScale{});
}

// Select and LineDraw repaint only what a move changed: at every step of a
// drag the bitmap equals a whole redraw (with the rubber band laid over it),
// also zoomed and scrolled and with the spectrogram behind the curves, and a
// Select move repaints a few columns, not the curve area.
TEST_F(PointerToolsTest, DragsRepaintOnlyWhatChangedAndDrawWhatAWholeRedrawDraws)
{
    Start();
    test::FillWanderingCurves(Doc(), 5, true);
    main->state().curves.set();
    // A rich tone behind the curves: every column of the spectrogram holds something.
    std::vector<float> tone(22050);
    for (std::size_t i = 0; i < tone.size(); ++i)
        for (int k = 1; k <= 20; ++k)
            tone[i] += 0.04f * static_cast<float>(std::sin(2 * M_PI * 150 * k * static_cast<double>(i) / 22050));
    SaveWav(dir / "tone.wav", tone, 22050);

    QRegion painted;
    struct PaintSpy : QObject {
        QRegion* painted;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                *painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } spy;
    spy.painted = &painted;
    view->installEventFilter(&spy);

    // The whole redraw of the same scene, beside the view.
    const auto expectWholeRedraw = [&](const char* what, std::optional<std::pair<QPoint, QPoint>> band) {
        CurveScene scene;
        scene.doc = &Doc();
        scene.SelStart = main->state().SelStart;
        scene.SelEnd = main->state().SelEnd;
        scene.curves = main->state().curves;
        scene.HighQualityDisplay = view->highQualityDisplay();
        scene.trackerPattern = view->trackerPattern();
        scene.backdrop = view->backdrop().isNull() ? nullptr : &view->backdrop();
        QImage whole(view->bitmap().size(), QImage::Format_ARGB32_Premultiplied);
        RenderFSeqCurves(whole, scene);
        if (band)
            DrawLineAA(whole, band->first, band->second, kRubberBandColor);
        int wrong = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                if (whole.pixel(x, y) != view->bitmap().pixel(x, y) && !wrong++)
                    first = {x, y};
            }
        }
        EXPECT_EQ(wrong, 0) << what << ", first at " << first.x() << "," << first.y();
    };

    for (const bool spectrogram : {false, true}) {
        for (const int zoom : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "spectrogram " << spectrogram << " zoom " << zoom);
            if (spectrogram && main->state().source.empty())
                main->source().attach((dir / "tone.wav").string());
            view->setZoom(zoom, 0);
            view->setOffset(view->width() / 3 * (zoom - 1));
            main->DrawFSeq();
            QApplication::processEvents();   // zoomed, the scroll bar takes some of the height
            const int W = view->width();
            const int H = view->height();
            ASSERT_EQ(view->backdrop().isNull(), !spectrogram);

            ChooseTool("TbSelect");
            Press({W / 2, H / 2});
            // Short moves first, then across the start, on to the left
            // (the start line moves alone) and to both ends.
            const int steps[] = {W / 2 + 7, W / 2 + 40, W / 2 + 30, W / 3, W / 4, W - 3, 5};
            for (int i = 0; i < 7; ++i) {
                const int x = steps[i];
                QApplication::processEvents();
                painted = {};
                Move({x, H / 3});
                QApplication::processEvents();
                if (i < 3) {
                    EXPECT_LT(painted.boundingRect().width(), 50) << x;
                }
                expectWholeRedraw("select", std::nullopt);
            }
            Release({5, H / 3});

            ChooseTool("tbLine");
            const QPoint anchor{W / 4, H / 5};
            Press(anchor);
            const QPoint from(view->virtualWidth() * main->pointerTools()->DrawAnchor().frame / FSeqFrameCount(Doc()),
                              H * main->pointerTools()->DrawAnchor().row / 128);
            for (const QPoint p : {QPoint(W / 4 + 3, H / 5 + 1), QPoint(W - 2, H - 2), QPoint(W / 3, H / 2),
                                   QPoint(2, 3), QPoint(W / 4, H - 1)}) {
                Move(p);
                QApplication::processEvents();
                expectWholeRedraw("line", std::pair{from, QPoint(view->virtualX(p.x()), p.y())});
            }
            Release({W / 4, H - 1});
            Action("EditUndo")->trigger();
        }
    }
}

TEST_F(PointerToolsTest, FreehandPaintsWhileDraggingAndTakesTheSnapshotOnPress)
{
    Start();
    ChooseTool("tbFreehand");
    SelectCurves({8});
    const TFSeq before = Doc();
    Press(At(10, 100));
    EXPECT_EQ(UndoCaption(), "&Undo Freehand Draw");
    Move(At(20, 100));
    Move(At(30, 0));
    for (int f = 10; f < 20; ++f)
        EXPECT_EQ(Value(8, f), 100) << f;
    EXPECT_EQ(Value(8, 25), 50);
    EXPECT_EQ(Value(8, 30), GetCurveValue(before, CurveFromNumber(8), 30)) << "the end frame waits for the next step";
    // Back to the left: the segment is written the same way round.
    Move(At(26, 127));
    EXPECT_EQ(Value(8, 26), 127);
    EXPECT_EQ(Value(8, 28), 64);
    Release(At(26, 127));
    EXPECT_EQ(main->state().undo.Snapshot, before);

    // With no curve selected nothing changes, but the snapshot is taken.
    SelectCurves({});
    Action("EditUndo")->trigger();
    Press(At(50, 10));
    Move(At(90, 120));
    Release(At(90, 120));
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(UndoCaption(), "&Undo Freehand Draw");
}

TEST_F(PointerToolsTest, ToolButtonsSendTheirSettingsInOrder)
{
    Start();
    const Message toFSeq = ParameterChange(0x10, 0, 0x21, 2);
    const std::vector<Message> toScratch = {ParameterChange(0x10, 0, 0x30, 4106), ParameterChange(0x10, 0, 0x40, 47),
                                            ParameterChange(0x10, 0, 0x40, 88), ParameterChange(0x10, 0, 0x48, 95),
                                            ParameterChange(0x10, 0, 0x21, 1)};
    struct Case {
        const char* button;
        const char* tool;
        Qt::CursorShape cursor;
    };
    for (const Case& c : {Case{"tbScratch", "Scratch", Qt::SizeHorCursor}, Case{"tbFreehand", "FreeHand", Qt::CrossCursor},
                          Case{"tbLine", "LineDraw", Qt::CrossCursor}, Case{"TbSelect", "Select", Qt::IBeamCursor},
                          Case{"TbSelect", "Select", Qt::IBeamCursor}}) {
        recorder->sent.clear();
        ChooseTool(c.button);
        EXPECT_EQ(Globals().CurrentTool, c.tool);
        EXPECT_EQ(view->cursor().shape(), c.cursor) << c.button;
        EXPECT_TRUE(Find<QAction>(c.button)->isChecked());
        EXPECT_EQ(recorder->sent, std::string(c.button) == "tbScratch" ? toScratch : std::vector<Message>{toFSeq}) << c.button;
    }
}

TEST_F(PointerToolsTest, ScratchPlaysTheFSeqAtThePointer)
{
    Start();
    ChooseTool("tbScratch");
    recorder->sent.clear();
    const int y = view->height() / 2;
    Press({view->width() / 2, y});
    EXPECT_EQ(recorder->sent, (std::vector<Message>{{0x80, 0x3C, 0x00}, {0x90, 0x3C, 0x69}, {0xB0, 0x01, 64}}));
    recorder->sent.clear();
    Move({view->width() - 1, y});
    Move({view->width() + 30, y});   // outside the box: ignored
    Release({view->width() + 30, y});
    EXPECT_EQ(recorder->sent, (std::vector<Message>{{0xB0, 0x01, 127}, {0x80, 0x3C, 0x00}}));
    EXPECT_EQ(UndoCaption(), "&Undo");

    // A press on the left edge plays nothing; the release still ends the note.
    recorder->sent.clear();
    Press({0, y});
    Release({0, y});
    EXPECT_EQ(recorder->sent, (std::vector<Message>{{0x80, 0x3C, 0x00}}));
}

TEST_F(PointerToolsTest, WithoutAnOutputTheToolsSendNothing)
{
    Start(false);
    ChooseTool("tbScratch");
    Press({view->width() / 2, 10});
    Release({view->width() / 2, 10});
    ChooseTool("TbSelect");
    EXPECT_TRUE(recorder->sent.empty());
    EXPECT_EQ(Globals().CurrentTool, "Select");
    // Without a synthesizer Scratch sounds through the audio output; a machine
    // without one says so once, for the press.
    if (!messages.shown.empty()) {
        EXPECT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.lastText(), "No audio output is available, so the FSeq cannot be played here.");
        messages.shown.clear();
    }
}

#ifdef VOCALITH_HAVE_JACK_RIG
TEST_F(PointerToolsTest, ScratchToolThroughTheRealBackend)
{
    JackRig rig;
    StartOnJack(rig);
    Click(Find<QToolButton>("tbScratch"));
    ASSERT_TRUE(rig.waitReceived(50));
    EXPECT_EQ(rig.receivedEvents(),
              (std::vector<Message>{ParameterChange(0x10, 0, 0x30, 4106), ParameterChange(0x10, 0, 0x40, 47),
                                    ParameterChange(0x10, 0, 0x40, 88), ParameterChange(0x10, 0, 0x48, 95),
                                    ParameterChange(0x10, 0, 0x21, 1)}));
    rig.clearReceived();
    Press({view->width() / 2, 5});
    Release({view->width() / 2, 5});
    ASSERT_TRUE(rig.waitReceived(12));
    EXPECT_EQ(rig.received(), (Message{0x80, 0x3C, 0x00, 0x90, 0x3C, 0x69, 0xB0, 0x01, 64, 0x80, 0x3C, 0x00}));
    app.reset();
}
#endif

TEST_F(PointerToolsTest, SelectionReadOutFollowsTheBandAndPaste)
{
    Start();
    const int y = view->height() / 2;
    Press({XOfFrame(10), y});
    Move({XOfFrame(40), y});
    EXPECT_EQ(main->statusPanel(5)->text(), "SelEnd: 40") << "the read-out shows the move it belongs to";
    Move({XOfFrame(20), y});
    EXPECT_EQ(main->statusPanel(5)->text(), "SelEnd: 20");
    Release({XOfFrame(20), y});
    Action("EditCopy")->trigger();

    Press({XOfFrame(100), y});
    Release({XOfFrame(100), y});
    Action("EditPaste")->trigger();
    EXPECT_EQ(main->state().SelEnd, 110);
    EXPECT_EQ(main->statusPanel(4)->text(), "SelStart: 100");
    EXPECT_EQ(main->statusPanel(5)->text(), "SelEnd: 110");
}

// Ctrl+wheel zooms around the pointer, the wheel and the scroll bar move
// along the frames, Ctrl+0 shows them all; the tools work in zoomed frames.
TEST_F(PointerToolsTest, ZoomAndScrollKeepTheFrameUnderThePointer)
{
    Start();
    ActivateWindow(main);
    const int W = view->width();
    const int FC = FSeqFrameCount(Doc());
    auto* bar = Find<QScrollBar>("sbTime");
    const auto wheel = [&](int x, int notches, Qt::KeyboardModifiers mods) {
        const QPointF at(x, view->height() / 2);
        QWheelEvent e(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
    };
    const auto frameShown = [&](int x) {
        Move({x, view->height() / 2});
        return main->statusPanel(1)->text().mid(7).section(' ', 0, 0).toInt();
    };
    EXPECT_FALSE(bar->isVisible());

    const int x = W * 3 / 5;
    const int before = frameShown(x);
    for (int zoom : {2, 4, 8}) {
        SCOPED_TRACE(zoom);
        wheel(x, 1, Qt::ControlModifier);
        ASSERT_EQ(view->zoom(), zoom);
        EXPECT_NEAR(frameShown(x), before, 1) << "the frame under the pointer stays";
        EXPECT_EQ(frameShown(0), view->offset() * FC / (W * zoom));
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->value(), view->offset());
    }

    // The wheel and the scroll bar move along the frames.
    const int offset = view->offset();
    wheel(x, -2, Qt::NoModifier);
    EXPECT_EQ(view->offset(), offset + 2 * (W / 8));
    bar->setValue(0);
    EXPECT_EQ(view->offset(), 0);
    EXPECT_EQ(frameShown(W - 1), (W - 1) * FC / (W * 8));

    // Selecting at zoom 8 picks the zoomed frames.
    bar->setValue(W * 2);
    const int first = (W * 2 + 10) * FC / (W * 8);
    const int last = (W * 2 + W - 10) * FC / (W * 8);
    Drag({10, 20}, {W - 10, 20});
    EXPECT_EQ(main->state().SelStart, first);
    EXPECT_EQ(main->state().SelEnd, last);

    // A line drawn zoomed writes only the frames under it.
    SelectCurves({32});
    Click(Find<QToolButton>("tbLine"));
    const TFSeq untouched = Doc();
    Drag({10, 20}, {W - 10, 60});
    for (int f : {first - 1, last + 1})
        EXPECT_EQ(FSeqGetPitch(Doc(), static_cast<std::uint16_t>(f)), FSeqGetPitch(untouched, static_cast<std::uint16_t>(f))) << f;
    EXPECT_NE(FSeqGetPitch(Doc(), static_cast<std::uint16_t>((first + last) / 2)),
              FSeqGetPitch(untouched, static_cast<std::uint16_t>((first + last) / 2)));

    QTest::keySequence(main, QKeySequence("Ctrl+0"));
    EXPECT_EQ(view->zoom(), 1);
    EXPECT_EQ(view->offset(), 0);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(frameShown(W - 1), (W - 1) * FC / W);

    // The keys zoom about the middle of what shows: Ctrl+= (or Ctrl++) in, Ctrl+- out.
    view->setFocus();
    const int middle = frameShown(W / 2);
    for (const auto& [keys, zoom] : {std::pair{"Ctrl+=", 2}, std::pair{"Ctrl++", 4}, std::pair{"Ctrl+-", 2}}) {
        SCOPED_TRACE(keys);
        QTest::keySequence(view, QKeySequence(keys));
        EXPECT_EQ(view->zoom(), zoom);
        EXPECT_NEAR(frameShown(W / 2), middle, 1);
    }
    QTest::keySequence(view, QKeySequence("Ctrl+-"));
    QTest::keySequence(view, QKeySequence("Ctrl+-"));
    EXPECT_EQ(view->zoom(), 1);
}

}  // namespace
}  // namespace vocalith::test
