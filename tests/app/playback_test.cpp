#include "app/main_window.h"
#include "app/import_controller.h"
#include "app/playback_controller.h"
#include "app/source_controller.h"
#include "app/startup.h"
#include "audio/jack_capture.h"
#include "editor/curve_view.h"
#include "import/speech_dialog.h"
#include "midi/jack_rig.h"
#include "midi/midi_keyboard_window.h"
#include "midi/piano_keyboard.h"
#include "model/note_text.h"
#include "model/synth_law.h"
#include "settings/settings_store.h"
#include "synth/render.h"
#include "synth/wav_file.h"
#include "test_support.h"
#include "ui/messages.h"
#include "wandering_curves.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace vocalith;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The program on a private JACK server whose only audio output is a capture client.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy_file(test::BinDir() / "EMPTY.SYX", dir / "EMPTY.SYX");
        SetProgramDir(dir.path());
        SetAppMessages(&messages);
    }
    void TearDown() override
    {
        app.reset();
        SetAppMessages(nullptr);
    }

    void Start(const std::string& audioOut)
    {
        test::WriteText(dir / "Vocalith.ini", "[midi]\nBlockSize=256\n[audio]\nAudioOut=" + audioOut + "\n");
        app = StartVocalith([] { return MidiPorts{}; });
        ASSERT_TRUE(app);
        main = app->main.get();
        TFSeq& doc = main->state().doc;
        FSeqSetHeader(doc, HeaderField::SpeedAdjust, 64);
        test::FillWanderingCurves(doc, 4, false);
        main->SetControls();
    }

    QAction* Play() { return main->findChild<QAction*>("MidiPlay"); }

    // The lowest and highest frames the play cursor showed until the play
    // ended (512 and -1 when it showed none or did not end within 10 s).
    std::pair<int, int> CursorRangeUntilPlayEnds()
    {
        int lowest = 512, highest = -1;
        const bool ended = WaitFor(10s, [&] {
            const int f = main->curveView()->playCursor();
            if (f >= 0) {
                lowest = std::min(lowest, f);
                highest = std::max(highest, f);
            }
            return !main->playback().playing();
        });
        return ended ? std::pair{lowest, highest} : std::pair{512, -1};
    }

    // Runs the event loop until the condition holds.
    template <typename Pred>
    bool WaitFor(std::chrono::milliseconds timeout, Pred pred)
    {
        return test::WaitFor(timeout, pred, [] { QTest::qWait(5); });
    }

    test::JackRig rig;
    test::JackCapture capture;
    test::TempDir dir;
    RecordingMessages messages;
    std::unique_ptr<Vocalith> app;
    TfrmMain* main = nullptr;
};

TEST_F(PlaybackTest, SpacePlaysTheFSeqWithACursorAndPressingAgainStops)
{
    Start("Jack: capture");
    ASSERT_TRUE(Play());
    EXPECT_EQ(Play()->shortcut(), QKeySequence(Qt::Key_Space));
    auto* toolbar = main->findChild<QToolBar*>("tbTools");
    ASSERT_TRUE(toolbar);
    EXPECT_TRUE(toolbar->actions().contains(Play()));
    CurveView* view = main->curveView();
    EXPECT_EQ(view->playCursor(), -1);

    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(main->playback().playing()) << messages.lastText();
    EXPECT_EQ(Play()->text(), "&Stop");
    ASSERT_TRUE(WaitFor(5s, [&] { return view->playCursor() >= 30; }));
    const int at = view->playCursor();
    ASSERT_TRUE(WaitFor(5s, [&] { return view->playCursor() > at; })) << "the cursor moves with the sound";
    // The cursor is a line over the curves, the whole height of the area.
    const QImage shot = view->grab().toImage();
    for (int y : {0, view->height() / 2, view->height() - 1})
        EXPECT_EQ(shot.pixelColor(view->playCursorX(), y), QColor(255, 220, 0)) << y;
    EXPECT_NE(shot.pixelColor(view->playCursorX() + 3, view->height() / 2), QColor(255, 220, 0));

    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(main->playback().playing());
    EXPECT_EQ(Play()->text(), "&Play");
    EXPECT_EQ(view->playCursor(), -1);
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();

    // What arrived is the FSeq's rendering, from its first frame.
    RenderOptions o = PreviewOptions();
    o.sampleRate = capture.sampleRate();
    const std::vector<float> expected = test::FromFirstSound(RenderFSeqSound(main->state().doc, o));
    const std::vector<float> heard = test::FromFirstSound(capture.samples());
    ASSERT_GT(heard.size(), 4800u);
    const auto [h, e] = std::mismatch(heard.begin(), heard.begin() + 4800, expected.begin());
    EXPECT_EQ(h, heard.begin() + 4800) << "differs at " << (h - heard.begin()) << ": " << *h << " " << *e;
}

// With Loop on, Play goes round the FSeq's loop as its header says until
// stopped: one way jumps back to the loop's start, round turns at its ends.
TEST_F(PlaybackTest, LoopGoesRoundTheFSeqsLoopUntilStopped)
{
    Start("Jack: capture");
    TFSeq& doc = main->state().doc;
    FSeqSetHeader(doc, HeaderField::FrameFormat, 0);   // 128 frames
    FSeqSetHeader(doc, HeaderField::EndPoint, 100);
    FSeqSetHeader(doc, HeaderField::LoopStart, 10);
    FSeqSetHeader(doc, HeaderField::LoopEnd, 20);
    auto* loop = main->findChild<QAction*>("MidiLoop");
    ASSERT_TRUE(loop);
    loop->setChecked(true);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "one way" : "round");
        FSeqSetHeader(doc, HeaderField::LoopMode, mode);
        Play()->trigger();
        ASSERT_TRUE(main->playback().playing()) << messages.lastText();
        // Frames seen, in the order the cursor met them, until the cursor has
        // gone round the loop three times (the sound runs at the sound
        // server's pace, which a busy machine slows).
        std::vector<int> seen;
        const auto turnsSoFar = [&] {
            int turns = 0;
            for (std::size_t i = 2; i < seen.size(); ++i)
                turns += (seen[i] > seen[i - 1]) != (seen[i - 1] > seen[i - 2]);
            return turns;
        };
        ASSERT_TRUE(WaitFor(30s, [&] {
            const int f = main->playback().output().frame();
            if (f >= 0 && (seen.empty() || seen.back() != f))
                seen.push_back(f);
            return turnsSoFar() >= (mode == 0 ? 5 : 3);
        })) << "the cursor went round " << turnsSoFar() << " times";
        EXPECT_TRUE(main->playback().playing()) << "a looping play lasts beyond one pass";
        ASSERT_FALSE(seen.empty());
        EXPECT_LE(*std::max_element(seen.begin(), seen.end()), 20) << "never past the loop's end";
        // Each step back is what the loop mode says (the cursor, read every
        // few milliseconds, may skip frames). One way jumps back from the
        // loop's end to its start; round turns at both ends.
        for (std::size_t i = 1; i < seen.size(); ++i)
            if (seen[i] < seen[i - 1]) {
                EXPECT_GE(seen[i], 10) << "never before the loop's start once in it";
                if (mode == 0) {
                    EXPECT_GE(seen[i - 1], 17) << "one way jumps back from the loop's end";
                    EXPECT_LE(seen[i], 13) << "to its start";
                }
            }
        Play()->trigger();
        EXPECT_FALSE(main->playback().playing());
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();
}

TEST_F(PlaybackTest, WithFramesSelectedOnlyTheSelectionPlaysThenPlayEnds)
{
    Start("Jack: capture");
    main->state().SelStart = 300;
    main->state().SelEnd = 339;
    Play()->trigger();
    ASSERT_TRUE(main->playback().playing()) << messages.lastText();
    const auto [lowest, highest] = CursorRangeUntilPlayEnds();
    ASSERT_LE(lowest, highest) << "the play ended within 10 s with its cursor shown";
    EXPECT_EQ(lowest, 300);
    // The cursor moved on through the selection (a busy machine may skip
    // drawing its last steps) and never past it.
    EXPECT_GT(highest, lowest);
    EXPECT_LE(highest, 339);
    EXPECT_EQ(Play()->text(), "&Play");
    EXPECT_EQ(main->curveView()->playCursor(), -1);
    EXPECT_FALSE(main->playback().cursorTimer()->isActive());

    RenderOptions o = PreviewOptions();
    o.sampleRate = capture.sampleRate();
    o.firstFrame = 300;
    o.lastFrame = 339;
    o.fadeOutMs = 5.0;   // a selection stops where the FSeq sounds: it fades out
    const std::vector<float> expected = test::FromFirstSound(RenderFSeqSound(main->state().doc, o));
    const std::vector<float> heard = test::FromFirstSound(capture.samples());
    ASSERT_GE(heard.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
}

TEST_F(PlaybackTest, NoAudioOutputIsOneClearMessageAndNothingElseChanges)
{
    Start("Jack: nowhere");
    const TFSeq before = main->state().doc;
    Play()->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.lastText(), "The audio output \"Jack: nowhere\" is not available. Choose another one under "
                                   "Audio Out in the configuration.");
    EXPECT_FALSE(main->playback().playing());
    EXPECT_EQ(Play()->text(), "&Play");
    EXPECT_EQ(main->curveView()->playCursor(), -1);
    EXPECT_EQ(main->state().doc, before);
    EXPECT_FALSE(capture.heardSound());
}

// New from Text's Preview speaks the text and plays it on Play's output;
// pressing it again, the end of the clip or closing the dialog stops it.
// What cannot play is one message, and the dialog stays.
TEST_F(PlaybackTest, NewFromTextPreviewPlaysTheSpokenText)
{
    Start("Jack: capture");
    TfrmSpeech* dlg = main->importer().speechDialog();
    dlg->show();
    dlg->edText->setPlainText("Hello world");
    QTest::mouseClick(dlg->btnPreview, Qt::LeftButton);
    ASSERT_TRUE(main->playback().clipPlaying()) << messages.lastText();
    EXPECT_EQ(dlg->btnPreview->text(), "Sto&p");
    ASSERT_TRUE(WaitFor(5s, [&] { return capture.heardSound(); }));
    const std::size_t at = main->playback().output().position();
    ASSERT_TRUE(WaitFor(5s, [&] { return main->playback().output().position() > at; }));
    QTest::mouseClick(dlg->btnPreview, Qt::LeftButton);
    EXPECT_FALSE(main->playback().playing());
    EXPECT_EQ(dlg->btnPreview->text(), "&Preview");

    dlg->edText->setPlainText("Hi");
    QTest::mouseClick(dlg->btnPreview, Qt::LeftButton);
    ASSERT_TRUE(WaitFor(10s, [&] { return !dlg->previewing(); })) << "a clip ends by itself";
    EXPECT_FALSE(main->playback().playing());
    EXPECT_EQ(dlg->btnPreview->text(), "&Preview");

    QTest::mouseClick(dlg->btnPreview, Qt::LeftButton);
    ASSERT_TRUE(main->playback().clipPlaying());
    dlg->reject();
    EXPECT_FALSE(main->playback().playing());
    EXPECT_FALSE(dlg->previewing());
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();

    dlg->show();
    struct Case {
        const char* text;
        const char* output;
        const char* says;
    } cases[] = {
        {" \n ", "Jack: capture", "The text is empty"},
        {"Hello", "Jack: nowhere", "The audio output \"Jack: nowhere\" is not available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        messages.shown.clear();
        Globals().AudioOut = c.output;
        dlg->edText->setPlainText(c.text);
        QTest::mouseClick(dlg->btnPreview, Qt::LeftButton);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.lastText().find(c.says), std::string::npos) << messages.lastText();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FALSE(dlg->previewing());
        EXPECT_FALSE(main->playback().playing());
        EXPECT_EQ(dlg->btnPreview->text(), "&Preview");
    }
    dlg->reject();
}

// The strongest period of a stretch of sound, as a frequency: the lag of the
// highest normalised autocorrelation between 70 and 1000 Hz.
double PeriodHz(const std::vector<float>& x, std::size_t from, std::size_t length, int rate)
{
    double best = -1, bestHz = 0;
    for (int lag = rate / 1000; lag <= rate / 70; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = from; i < from + length && i + lag < x.size(); ++i) {
            xy += double(x[i]) * x[i + lag];
            xx += double(x[i]) * x[i];
            yy += double(x[i + lag]) * x[i + lag];
        }
        const double r = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
        if (r > best + 1e-3) {
            best = r;
            bestHz = double(rate) / lag;
        }
    }
    return bestHz;
}

// With notes, Preview sings the text: the clip is analysed as the import
// would (behind the progress window) and the FSeq rendered; what reaches
// the audio output follows the notes, an octave apart here.
TEST_F(PlaybackTest, NewFromTextPreviewSingsTheNotes)
{
    if (!test::HaveProgram("praat"))
        GTEST_SKIP() << "needs praat";
    for (const auto& entry : fs::directory_iterator(test::BinDir()))
        if (entry.path().extension() == ".psc" || entry.path().extension() == ".praat")
            fs::copy_file(entry.path(), dir / entry.path().filename());
    Start("Jack: capture");
    TfrmSpeech* dlg = main->importer().speechDialog();
    dlg->show();
    dlg->edText->setPlainText("la la la la la la");
    dlg->edNotes->setText("A3:1 A4:1");
    capture.clear();
    QTest::mouseClick(dlg->btnPreview, Qt::LeftButton);
    ASSERT_TRUE(messages.shown.empty()) << messages.lastText();
    ASSERT_TRUE(main->playback().clipPlaying());
    ASSERT_TRUE(WaitFor(15s, [&] { return !dlg->previewing(); }));
    const std::vector<float> heard = test::FromFirstSound(capture.samples());
    const int rate = capture.sampleRate();
    ASSERT_GT(heard.size(), static_cast<std::size_t>(rate * 1.6)) << "the melody lasts two seconds";
    const std::size_t window = static_cast<std::size_t>(rate / 10);
    const double low = PeriodHz(heard, static_cast<std::size_t>(rate * 0.45), window, rate);
    const double high = PeriodHz(heard, static_cast<std::size_t>(rate * 1.45), window, rate);
    EXPECT_NEAR(1200 * std::log2(low / 220.0), 0, 60) << low << " Hz";
    EXPECT_NEAR(1200 * std::log2(high / 440.0), 0, 60) << high << " Hz";
    dlg->reject();
    // A preview changes nothing in the document.
    EXPECT_FALSE(main->state().undo.Valid);
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();
}

TEST_F(PlaybackTest, WithoutASynthesizerScratchSoundsAGrainAtThePointer)
{
    Start("Jack: capture");
    auto* scratch = main->findChild<QToolButton*>("tbScratch");
    ASSERT_TRUE(scratch);
    QTest::mouseClick(scratch, Qt::LeftButton);
    CurveView* view = main->curveView();
    const int x = view->width() / 2;
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(x, view->height() / 2));
    ASSERT_TRUE(main->playback().playing()) << messages.lastText();
    const int frame = main->curveView()->playCursor();
    EXPECT_NEAR(frame, 256, 4);
    ASSERT_TRUE(WaitFor(5s, [&] { return !main->playback().playing(); })) << "a grain is short";
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(x, view->height() / 2));
    EXPECT_TRUE(capture.heardSound());
    const std::vector<float> heard = test::FromFirstSound(capture.samples());
    const auto loud = std::count_if(heard.begin(), heard.end(), [](float s) { return s != 0.0f; });
    EXPECT_GT(loud, 1000);
    EXPECT_LT(loud, 4800) << "about five frames of sound, not the FSeq";

    // Dragging on: a grain that sounds plays to its end, then the pointer's latest frame follows.
    capture.clear();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(x, view->height() / 2));
    const int quarter = view->width() / 4;
    for (int dx : {quarter / 2, quarter})
        QTest::mouseMove(view, QPoint(x + dx, view->height() / 2));
    int last = -1;
    ASSERT_TRUE(WaitFor(5s, [&] {
        if (main->curveView()->playCursor() >= 0)
            last = main->curveView()->playCursor();
        return !main->playback().playing();
    }));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(x + quarter, view->height() / 2));
    EXPECT_NEAR(last, 384, 6);
    const std::vector<float> dragged = capture.samples();
    const auto sounding = std::count_if(dragged.begin(), dragged.end(), [](float s) { return s != 0.0f; });
    EXPECT_GT(sounding, 2 * 1800) << "two whole grains, the first not cut short";
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();
}

TEST_F(PlaybackTest, WithoutMidiOutputTheKeyboardWindowPlaysThePreviewAtTheKeyPressed)
{
    Start("Jack: capture");
    TFSeq& doc = main->state().doc;
    const int pitch = 11500;   // about 114 Hz
    for (int fr = 0; fr < FSeqFrameCount(doc); ++fr) {
        FSeqSetPitch(doc, fr, pitch);
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVLevel(doc, fr, op, op == 0 ? 0 : 127);
            FSeqSetULevel(doc, fr, op, 127);
        }
        FSeqSetVFreq(doc, fr, 0, 12500);
    }
    auto* keyboard = main->findChild<TfrmMidiKeyboard*>("frmMidiKeyboard");
    ASSERT_TRUE(keyboard);
    const int key = KeyNote(0, keyboard->octave());
    FSeqSetHeader(doc, HeaderField::NoteAssign, key - 12);
    FSeqSetHeader(doc, HeaderField::Tune, 63);
    main->SetControls();

    keyboard->keyChange(0, true);
    ASSERT_TRUE(main->playback().playing()) << messages.lastText();
    ASSERT_TRUE(WaitFor(5s, [&] { return test::FromFirstSound(capture.samples()).size() > 24000; }));
    keyboard->keyChange(0, false);
    EXPECT_FALSE(main->playback().playing()) << "releasing the key stops the sound";
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();

    // An octave above Note Assign: twice the pitch value's frequency.
    const std::vector<float> heard = test::FromFirstSound(capture.samples());
    ASSERT_GT(heard.size(), 20000u);
    const double f0 = SynthValueToHz(pitch);
    const double expected = capture.sampleRate() / (2 * f0);
    const double period = test::PeriodSamples(heard, 2000, 12000, int(0.75 * expected), int(1.3 * expected));
    EXPECT_NEAR(capture.sampleRate() / period / f0, 2.0, 0.004);
}

// Every labelled key plays the note its label names: an FSeq whose pitch is
// C4 with Note Assign C4 sounds C3, C4 and C5 from the keys labelled so, at
// octave 0 and one octave up. The keys are pressed with the pointer.
TEST_F(PlaybackTest, EveryLabelledKeyPlaysTheNoteItsLabelNames)
{
    Start("Jack: capture");
    TFSeq& doc = main->state().doc;
    const int c4 = NoteToFreqValue(60 - kMidiNoteOffset);
    for (int fr = 0; fr < FSeqFrameCount(doc); ++fr) {
        FSeqSetPitch(doc, fr, c4);
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVLevel(doc, fr, op, op == 0 ? 0 : 127);
            FSeqSetULevel(doc, fr, op, 127);
        }
        FSeqSetVFreq(doc, fr, 0, 12500);
    }
    FSeqSetHeader(doc, HeaderField::NoteAssign, 60);
    FSeqSetHeader(doc, HeaderField::Tune, 63);
    main->SetControls();
    EXPECT_EQ(main->findChild<QLineEdit*>("eNoteAss")->text(), "C4");

    auto* window = main->findChild<TfrmMidiKeyboard*>("frmMidiKeyboard");
    ASSERT_TRUE(window);
    auto* octave = window->findChild<QSlider*>("TrackBar1");
    const char* labels[] = {"lblOctaveLow", "lblOctaveMiddle", "lblOctaveHigh"};
    for (int shift : {0, 1}) {
        octave->setValue(shift);
        for (int i = 0; i < 3; ++i) {
            const std::string name = window->findChild<QLabel*>(labels[i])->text().toStdString();
            SCOPED_TRACE(name);
            ASSERT_EQ(name.size(), 2u) << "a natural note";
            const double named = SynthValueToHz(NoteTextToFreq(name.substr(0, 1) + " " + name.substr(1)));
            auto* key = window->findChild<PianoKey*>(QString("Key%1").arg(12 * i));
            ASSERT_TRUE(key);
            capture.clear();
            QTest::mousePress(key, Qt::LeftButton);
            ASSERT_TRUE(main->playback().playing()) << messages.lastText();
            ASSERT_TRUE(WaitFor(5s, [&] { return test::FromFirstSound(capture.samples()).size() > 16000; }));
            QTest::mouseRelease(key, Qt::LeftButton);
            EXPECT_FALSE(main->playback().playing());
            const std::vector<float> heard = test::FromFirstSound(capture.samples());
            const double expected = capture.sampleRate() / named;
            const double period = test::PeriodSamples(heard, 2000, 12000, int(0.8 * expected), int(1.25 * expected));
            // Far finer than the semitones a wrong key would be off by; the
            // period of a high note spans few samples.
            EXPECT_NEAR(1200 * std::log2(capture.sampleRate() / period / named), 0, 15) << "cents off " << named << " Hz";
        }
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();
}

// Play Source (Shift+Space) plays the stretch of the source under the
// selected frames: a clip of one second over 512 frames, frames 100..199,
// is 100/512 s of it, captured whole, from its first sample on. The toggle
// makes Play sound the source; switched while playing, the FSeq takes over.
TEST_F(PlaybackTest, PlaySourcePlaysTheStretchUnderTheSelection)
{
    Start("Jack: capture");
    const int rate = capture.sampleRate();
    std::vector<float> clip(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < clip.size(); ++i)
        clip[i] = 0.3f + 0.2f * static_cast<float>(std::sin(2 * M_PI * 220 * static_cast<double>(i) / rate));
    SaveWav(dir / "source.wav", clip, rate);
    main->source().attach((dir / "source.wav").string());
    ASSERT_EQ(main->state().source.frames, 512);
    auto* playSource = main->findChild<QAction*>("PlaySource");
    ASSERT_TRUE(playSource);
    EXPECT_EQ(playSource->shortcut(), QKeySequence("Shift+Space"));

    main->state().SelStart = 199;
    main->state().SelEnd = 100;
    playSource->trigger();
    ASSERT_TRUE(main->playback().playingSource()) << messages.lastText();
    const auto [lowest, highest] = CursorRangeUntilPlayEnds();
    ASSERT_LE(lowest, highest) << "the play ended within 10 s with its cursor shown";
    EXPECT_GE(lowest, 100);
    EXPECT_LE(highest, 199);
    EXPECT_GT(highest, lowest);
    std::this_thread::sleep_for(50ms);

    const std::vector<float> heard = test::FromFirstSound(capture.samples());
    const auto sounding = std::find_if(heard.rbegin(), heard.rend(), [](float s) { return s != 0.0f; });
    const double heardSamples = static_cast<double>(heard.rend() - sounding);
    const double framePeriod = static_cast<double>(rate) / 512;
    EXPECT_NEAR(heardSamples, 100 * framePeriod, framePeriod);
    // The stretch from its first sample (16-bit in the file).
    const std::size_t first = static_cast<std::size_t>(std::lround(100 * framePeriod));
    ASSERT_GT(heard.size(), 1000u);
    for (std::size_t i = 0; i < 1000; i += 37)
        EXPECT_NEAR(heard[i], clip[first + i], 1e-3) << i;
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();

    // Play plays the source while the toggle is on; switched off while it
    // sounds, the FSeq goes on from the cursor.
    main->state().SelStart = main->state().SelEnd = 0;
    auto* onPlay = main->findChild<QAction*>("PlaySourceOnPlay");
    ASSERT_TRUE(onPlay);
    onPlay->trigger();
    Play()->trigger();
    ASSERT_TRUE(main->playback().playingSource()) << messages.lastText();
    ASSERT_TRUE(WaitFor(5s, [&] { return main->curveView()->playCursor() >= 20; }));
    onPlay->trigger();
    EXPECT_TRUE(main->playback().playing());
    EXPECT_FALSE(main->playback().playingSource());
    EXPECT_GE(main->curveView()->playCursor(), 20);
    Play()->trigger();
    EXPECT_FALSE(main->playback().playing());
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();
}

// With Loop on, Play Source repeats its stretch until stopped: the cursor
// wraps from the stretch's end to its start and the sound outlasts a pass.
TEST_F(PlaybackTest, LoopRepeatsTheSourceStretchUntilStopped)
{
    Start("Jack: capture");
    const int rate = capture.sampleRate();
    std::vector<float> clip(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < clip.size(); ++i)
        clip[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 220 * static_cast<double>(i) / rate));
    SaveWav(dir / "source.wav", clip, rate);
    main->source().attach((dir / "source.wav").string());
    main->findChild<QAction*>("MidiLoop")->setChecked(true);
    main->state().SelStart = 100;
    main->state().SelEnd = 199;
    main->findChild<QAction*>("PlaySource")->trigger();
    ASSERT_TRUE(main->playback().playingSource()) << messages.lastText();
    int wraps = 0, last = -1, lowest = 512, highest = -1;
    ASSERT_TRUE(WaitFor(10s, [&] {
        const int f = main->curveView()->playCursor();
        if (f >= 0) {
            wraps += last >= 0 && f < last - 50;
            last = f;
            lowest = std::min(lowest, f);
            highest = std::max(highest, f);
        }
        return wraps >= 2 || !main->playback().playing();
    }));
    EXPECT_TRUE(main->playback().playingSource()) << "still playing after two passes";
    EXPECT_GE(lowest, 100);
    EXPECT_LE(highest, 199);
    main->findChild<QAction*>("PlaySource")->trigger();
    EXPECT_FALSE(main->playback().playing());
    EXPECT_TRUE(messages.shown.empty()) << messages.lastText();
}

}  // namespace

TEST_F(PlaybackTest, SoundServerDyingDuringPlayStopsItWithOneMessage)
{
    Start("Jack: capture");
    Play()->trigger();
    ASSERT_TRUE(main->playback().playing()) << messages.lastText();
    CurveView* view = main->curveView();
    ASSERT_TRUE(WaitFor(5s, [&] { return view->playCursor() >= 5; }));
    capture.abandon();
    rig.killServer();
    ASSERT_TRUE(WaitFor(5s, [&] { return !main->playback().playing(); }));
    QTest::qWait(200);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("The audio output went away"), std::string::npos) << messages.lastText();
    EXPECT_EQ(view->playCursor(), -1);
}
