// The sound under the curves: the link to it kept beside a saved dump, a
// sound linked by hand, and a missing one.

#include "editing_fixture.h"

#include "app/document_controller.h"
#include "app/source_controller.h"
#include "editor/curve_render.h"
#include "editor/pointer_tools.h"
#include "model/synth_law.h"
#include "model/file_io.h"
#include "model/source_link.h"
#include "model/sysex.h"
#include "import/source_view.h"
#include "synth/wav_file.h"

#include <QLabel>
#include <QProgressDialog>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <cmath>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vocalith::test {
namespace {

namespace fs = std::filesystem;

class SourceTest : public EditingTest {
protected:
    // A second of a steady tone.
    fs::path MakeTone(const std::string& name, double hz = 700, double seconds = 1.0, int rate = 22050)
    {
        std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
        const fs::path file = dir / name;
        SaveWav(file, samples, rate);
        return file;
    }
    void AttachByHand(const fs::path& sound)
    {
        main->source().setFileChooser([&](const FileDialogRequest&) { return QString::fromStdString(sound.string()); });
        Action("FileAttachSource")->trigger();
    }
    QString Status() { return main->statusPanel(0)->text(); }
};

// A link made by hand is kept beside the saved dump, which stays exactly
// what a save without a link writes; opening the dump brings the link back.
TEST_F(SourceTest, LinkIsKeptBesideTheDumpAndTheDumpIsUnchanged)
{
    Start();
    const fs::path tone = MakeTone("tone.wav");
    AttachByHand(tone);
    const SourceLink expected{fs::absolute(tone).string(), 0, 1.0, FSeqFrameCount(Doc()), false};
    EXPECT_EQ(main->state().source, expected);
    ASSERT_TRUE(main->source().clip());
    EXPECT_EQ(main->source().clip()->mono.size(), 22050u);

    const fs::path dump = dir / "voice.syx";
    main->documents().saveAs(dump.string());
    TFSeq plain = Doc();
    FSeqSaveSysex(plain, dir / "plain.syx");
    EXPECT_EQ(ReadFileBytes(dump), ReadFileBytes(dir / "plain.syx"));
    EXPECT_EQ(ReadSourceSidecar(dump), expected);

    main->documents().FileNew();
    EXPECT_TRUE(main->state().source.empty());
    EXPECT_FALSE(main->source().clip());
    main->documents().doImport(dump.string());
    EXPECT_EQ(main->state().source, expected);
    EXPECT_TRUE(main->source().clip());

    // Saved again without a link, the dump loses its old sidecar.
    main->documents().FileNew();
    main->documents().saveAs(dump.string());
    EXPECT_FALSE(fs::exists(SourceSidecarPath(dump)));
}

// Attached to a saved dump, the link is written beside it at once; a sound
// that cannot be read is refused and the old link stays.
TEST_F(SourceTest, AttachingBesideASavedDumpWritesTheLinkAtOnce)
{
    Start();
    const fs::path dump = dir / "voice.syx";
    main->documents().saveAs(dump.string());
    AttachByHand(MakeTone("tone.wav"));
    ASSERT_TRUE(ReadSourceSidecar(dump));
    EXPECT_EQ(ReadSourceSidecar(dump)->file, fs::absolute(dir / "tone.wav").string());

    WriteText(dir / "noise.wav", "not a sound");
    AttachByHand(dir / "noise.wav");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("Cannot read the sound"), std::string::npos) << messages.lastText();
    messages.shown.clear();
    EXPECT_EQ(main->state().source.file, fs::absolute(dir / "tone.wav").string());
}

// A sound that is gone is said once, in the status bar, and its link stays:
// the next save keeps it. A damaged sidecar costs the link, not the dump.
TEST_F(SourceTest, MissingSoundIsSaidOnceAndTheLinkIsKept)
{
    Start();
    const fs::path dump = dir / "voice.syx";
    TFSeq doc = Doc();
    FSeqSaveSysex(doc, dump);
    const SourceLink gone{(dir / "gone.wav").string(), 0.5, 2.0, 512, true};
    WriteSourceSidecar(dump, gone, std::nullopt);

    main->documents().doImport(dump.string());
    EXPECT_EQ(main->state().source, gone);
    EXPECT_FALSE(main->source().clip());
    EXPECT_TRUE(Status().contains("gone.wav")) << Status().toStdString();
    EXPECT_TRUE(Status().contains("missing")) << Status().toStdString();
    main->showStatus(0, {});
    main->DrawFSeq();
    main->DrawFSeq();
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();

    main->documents().FileSave();
    EXPECT_EQ(ReadSourceSidecar(dump), gone);

    WriteText(SourceSidecarPath(dump), "[Source]\nfile=/a.wav\nframes=many\n");
    main->documents().FileNew();
    main->documents().doImport(dump.string());
    EXPECT_EQ(Doc().FileName, dump.string());
    EXPECT_TRUE(main->state().source.empty());
    EXPECT_TRUE(Status().contains("damaged")) << Status().toStdString();
}

// A named pipe that nobody writes to, as a sound opened with File > Open, as
// the sound a saved dump's link names, and attached by hand: each is refused
// at once with a message that says what it is, and the window goes on. A
// helper ends any read that would wait for a writer, so a failure shows as a
// wrong message rather than a test that never ends.
TEST_F(SourceTest, NamedPipesAreRefusedWithoutWaitingForAWriter)
{
    Start();
    const fs::path pipe = dir / "pipe.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread unblock([&] {
        while (!done) {
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    const auto refusedAsPipe = [](const std::string& text) {
        return text.find("pipe.wav") != std::string::npos && text.find("named pipe") != std::string::npos;
    };

    main->documents().setFileChooser([&](const FileDialogRequest&) { return QString::fromStdString(pipe.string()); });
    Action("FileOpen")->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(refusedAsPipe(messages.lastText())) << messages.lastText();
    messages.shown.clear();

    const fs::path dump = dir / "voice.syx";
    TFSeq doc = Doc();
    FSeqSaveSysex(doc, dump);
    const SourceLink link{pipe.string(), 0, 1.0, 512, false};
    WriteSourceSidecar(dump, link, std::nullopt);
    main->documents().doImport(dump.string());
    EXPECT_EQ(main->state().source, link);
    EXPECT_FALSE(main->source().clip());
    EXPECT_TRUE(refusedAsPipe(Status().toStdString())) << Status().toStdString();

    AttachByHand(pipe);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(refusedAsPipe(messages.lastText())) << messages.lastText();
    messages.shown.clear();
    done = true;
    unblock.join();
}

// A mono 16-bit WAV file of silence, sparse on disk: an hour costs nothing.
void SparseSilence(const fs::path& file, std::uint32_t rate, std::uint32_t seconds)
{
    const std::uint32_t bytes = rate * seconds * 2;
    std::string w = "RIFF";
    const auto le = [&w](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            w += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    le(36 + bytes, 4);
    w += "WAVEfmt ";
    for (const auto& [v, n] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {rate, 4}, {rate * 2, 4}, {2u, 2}, {16u, 2}})
        le(v, n);
    w += "data";
    le(bytes, 4);
    WriteText(file, w);
    fs::resize_file(file, w.size() + bytes);
}

// A sound of an hour. Linked whole, it is not read: that is said, and the
// link is kept; attached by hand, it is refused. A stretch of it is read on a
// thread of its own while the window goes on, with a progress window whose
// Cancel stops the read and keeps the link.
TEST_F(SourceTest, LongSourcesAreReadAsideOrNotAtAll)
{
    Start();
    const fs::path hour = dir / "hour.wav";
    SparseSilence(hour, 8000, 3600);
    const fs::path dump = dir / "voice.syx";
    TFSeq doc = Doc();
    FSeqSaveSysex(doc, dump);
    const auto until = [](const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };

    const SourceLink whole{hour.string(), 0, 0, 512, false};
    WriteSourceSidecar(dump, whole, std::nullopt);
    main->documents().doImport(dump.string());
    EXPECT_EQ(main->state().source, whole);
    EXPECT_FALSE(main->source().clip());
    EXPECT_FALSE(main->source().reading());
    EXPECT_TRUE(Status().contains("not shown")) << Status().toStdString();
    EXPECT_TRUE(Status().contains("3600.00 s")) << Status().toStdString();

    AttachByHand(hour);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.lastText().find("no source is attached"), std::string::npos) << messages.lastText();
    messages.shown.clear();
    EXPECT_EQ(main->state().source, whole);

    const SourceLink stretch{hour.string(), 1800, 100, 512, false};
    WriteSourceSidecar(dump, stretch, std::nullopt);
    main->documents().FileNew();
    main->documents().doImport(dump.string());
    EXPECT_TRUE(main->source().reading());
    EXPECT_FALSE(main->source().clip());
    ASSERT_TRUE(until([&] { return main->source().clip() != nullptr; }));
    EXPECT_EQ(main->source().clip()->mono.size(), 800000u);
    EXPECT_LE(main->source().spectrogram().columns, kMaxSpectrogramColumns);
    EXPECT_FALSE(main->source().reading());

    main->documents().FileNew();
    main->documents().doImport(dump.string());
    ASSERT_TRUE(main->source().reading());
    auto* progress = main->findChild<QProgressDialog*>("dlgSourceProgress");
    ASSERT_TRUE(progress);
    progress->cancel();
    ASSERT_TRUE(until([&] { return !main->source().reading(); }));
    EXPECT_FALSE(main->source().clip());
    EXPECT_EQ(main->state().source, stretch);
    EXPECT_TRUE(Status().contains("cancelled")) << Status().toStdString();
}


// The spectrogram of a synthetic vowel with formants at 700 and 1200 Hz (on
// harmonics of its 100 Hz voice, so the bands peak on the formants) has
// its two strongest bands between 400 and 2000 Hz at the rows where the curve
// area draws a frequency value of 700 and 1200 Hz, at any zoom.
TEST_F(SourceTest, SpectrogramBandsLieUnderTheCurvesOfTheirFormants)
{
    if (!HaveProgram("praat"))
        GTEST_SKIP() << "needs praat";
    const fs::path script = dir / "vowel.praat";
    const fs::path vowel = dir / "vowel.wav";
    WriteText(script, "form Vowel\n    sentence out vowel.wav\nendform\n"
                      "Create KlattGrid from vowel: \"a\", 0.6, 100, 700, 60, 1200, 80, 2600, 120, 3500, 0.1, 1000\n"
                      "To Sound\nSave as WAV file: out$\n");
    ASSERT_EQ(RunProgram({"praat", "--run", script.string(), vowel.string()}).status, 0);
    Start();
    AttachByHand(vowel);
    ASSERT_TRUE(Action("ViewSourceSpectrogram")->isChecked());

    for (const int zoom : {1, 4}) {
        SCOPED_TRACE(zoom);
        view->setZoom(zoom, 0);
        main->DrawFSeq();
        const QImage& picture = view->backdrop();
        ASSERT_EQ(picture.size(), QSize(view->virtualWidth(), view->height()));
        const int H = picture.height();
        // Alpha summed over the middle half of the columns, row by row.
        std::vector<double> energy(static_cast<std::size_t>(H), 0.0);
        for (int y = 0; y < H; ++y)
            for (int x = picture.width() / 4; x < picture.width() * 3 / 4; ++x)
                energy[static_cast<std::size_t>(y)] += qAlpha(picture.pixel(x, y));
        auto rowOf = [&](double hz) { return FreqToY(HzToSynthValueClamped(hz, kMaxFreq), H); };
        std::vector<std::pair<double, int>> peaks;
        for (int y = rowOf(2000); y <= rowOf(400); ++y)
            if (energy[y] > energy[y - 1] && energy[y] >= energy[y + 1])
                peaks.emplace_back(energy[y], y);
        std::sort(peaks.rbegin(), peaks.rend());
        ASSERT_GE(peaks.size(), 2u);
        const int upper = std::min(peaks[0].second, peaks[1].second);   // the higher frequency
        const int lower = std::max(peaks[0].second, peaks[1].second);
        // Within a semitone of the curve's row (512 values an octave).
        const double semitone = 512.0 / 12 * H / 8192;
        EXPECT_NEAR(lower, rowOf(700), semitone + 1);
        EXPECT_NEAR(upper, rowOf(1200), semitone + 1);
    }

    // Turned off, nothing is drawn behind the curves; the slider sets how much shows.
    auto* opacity = Find<QSlider>("sbSpectrogramOpacity");
    const int before = qAlpha(view->backdrop().pixel(view->width() / 2, FreqToY(HzToSynthValueClamped(700, kMaxFreq), view->height())));
    opacity->setValue(opacity->value() / 2);
    const int after = qAlpha(view->backdrop().pixel(view->width() / 2, FreqToY(HzToSynthValueClamped(700, kMaxFreq), view->height())));
    EXPECT_LT(after, before);
    EXPECT_GT(after, 0);
    Action("ViewSourceSpectrogram")->trigger();
    EXPECT_TRUE(view->backdrop().isNull());
}

// With the spectrogram showing, LineDraw and Freehand with the snap key
// held (Ctrl unless the settings name another) write the operator
// frequencies at the band the spectrogram shows near the pointer: drawn a
// little below a 700 Hz tone they land on it (checked through the
// synthesizer's law); drawn where no band is within the operator's group
// width, or without the key, every curve takes the pointer's value, and the
// pitch and the levels always do. A desktop's Alt+drag is left alone unless
// Alt is the chosen key.
TEST_F(SourceTest, DrawingWithTheSnapKeySnapsFrequenciesToTheBand)
{
    Start();
    const int rate = 22050;
    std::vector<float> tones(rate);
    for (int i = 0; i < rate; ++i) {
        const double t = static_cast<double>(i) / rate;
        tones[static_cast<std::size_t>(i)] = static_cast<float>(0.4 * std::sin(2 * M_PI * 700 * t) + 0.2 * std::sin(2 * M_PI * 2000 * t));
    }
    SaveWav(dir / "tones.wav", tones, rate);
    AttachByHand(dir / "tones.wav");
    ASSERT_TRUE(Action("ViewSourceSpectrogram")->isChecked());
    const int H = view->height();
    const auto semitonesFrom = [](double value, double hz) { return 12 * std::log2(SynthValueToHz(value) / hz); };
    // A pixel row within a semitone of 700 Hz whose value lies more than
    // half a semitone from it, and one between the tones, far from both.
    int nearRow = -1, farRow = -1;
    for (int y = H - 1; y > 0; --y) {
        const double v = FreqValueAtRow(y, H);
        if (nearRow < 0 && std::abs(semitonesFrom(v, 700)) < 0.9 && std::abs(semitonesFrom(v, 700)) > 0.5)
            nearRow = y;
        if (farRow < 0 && SynthValueToHz(v) > 1250)
            farRow = y;
    }
    ASSERT_GT(nearRow, 0);
    ASSERT_LT(SynthValueToHz(FreqValueAtRow(farRow, H)), 1450);
    // VFreq 1, UFreq 1, the pitch and VLevel 1.
    SelectCurves({0, 16, 32, 8});
    const TFSeq before = Doc();

    const auto stroke = [&](const char* tool, int y, Qt::KeyboardModifiers mods) {
        Doc() = before;
        Click(Find<QToolButton>(tool));
        QWindow* window = main->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, mods, InWindow(view, {XOfFrame(100), y}));
        for (const int frame : {150, 200})
            QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, mods, InWindow(view, {XOfFrame(frame), y}));
        QTest::mouseRelease(window, Qt::LeftButton, mods, InWindow(view, {XOfFrame(200), y}));
        return Doc();
    };
    for (const char* tool : {"tbLine", "tbFreehand"}) {
        SCOPED_TRACE(tool);
        const TFSeq plain = stroke(tool, nearRow, {});
        for (const int f : {100, 140, 199}) {
            EXPECT_EQ(GetCurveValue(plain, OpCurve(CurveKind::VFreq, 0), f), FreqValueAtY(nearRow, H)) << f;
            EXPECT_EQ(GetCurveValue(plain, OpCurve(CurveKind::UFreq, 0), f), FreqValueAtY(nearRow, H)) << f;
        }
        const TFSeq snapped = stroke(tool, nearRow, Qt::ControlModifier);
        for (const int f : {100, 140, 199}) {
            SCOPED_TRACE(f);
            for (const CurveKind kind : {CurveKind::VFreq, CurveKind::UFreq})
                EXPECT_LT(std::abs(semitonesFrom(GetCurveValue(snapped, OpCurve(kind, 0), f), 700)), 0.15);
            EXPECT_EQ(GetCurveValue(snapped, PitchCurve(), f), GetCurveValue(plain, PitchCurve(), f));
            EXPECT_EQ(GetCurveValue(snapped, OpCurve(CurveKind::VLevel, 0), f), GetCurveValue(plain, OpCurve(CurveKind::VLevel, 0), f));
        }
        EXPECT_EQ(GetCurveValue(snapped, OpCurve(CurveKind::VFreq, 0), 200), GetCurveValue(before, OpCurve(CurveKind::VFreq, 0), 200));
        EXPECT_EQ(stroke(tool, farRow, Qt::ControlModifier), stroke(tool, farRow, {})) << "no band within the group width";
        EXPECT_EQ(stroke(tool, nearRow, Qt::AltModifier), plain) << "Alt is the desktop's";
    }

    // Alt chosen in the settings: Alt snaps, Ctrl no longer does.
    Globals().PeakSnapModifier = 1;
    const TFSeq plain = stroke("tbLine", nearRow, {});
    EXPECT_EQ(stroke("tbLine", nearRow, Qt::ControlModifier), plain);
    EXPECT_NE(stroke("tbLine", nearRow, Qt::AltModifier), plain);
    Globals().PeakSnapModifier = 0;

    // With the spectrogram off, the key changes nothing.
    Action("ViewSourceSpectrogram")->trigger();
    EXPECT_EQ(stroke("tbLine", nearRow, Qt::ControlModifier), stroke("tbLine", nearRow, {}));
}

// Along the first formant of a voiced vowel (a 110 Hz pulse train through
// resonances at 600 and 1400 Hz), a line drawn 100 Hz above the band (more
// than a semitone off) lands on the band at nearly every frame: the snap
// reaches as far as the operator's group width.
TEST_F(SourceTest, SnapCatchesAFormantBandAlongItsLength)
{
    Start();
    const int rate = 22050;
    std::vector<double> x(rate, 0.0);
    for (int i = 0; i < rate; i += rate / 110)
        x[static_cast<std::size_t>(i)] = 1.0;
    for (const auto& [hz, bw] : {std::pair{600.0, 80.0}, std::pair{1400.0, 120.0}}) {
        const double r = std::exp(-M_PI * bw / rate);
        const double a1 = 2 * r * std::cos(2 * M_PI * hz / rate), a2 = -r * r;
        double y1 = 0, y2 = 0;
        for (double& v : x) {
            const double y = v + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    const double peak = *std::max_element(x.begin(), x.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
    std::vector<float> vowel(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        vowel[i] = static_cast<float>(0.5 * x[i] / std::abs(peak));
    SaveWav(dir / "vowel.wav", vowel, rate);
    AttachByHand(dir / "vowel.wav");
    ASSERT_TRUE(Action("ViewSourceSpectrogram")->isChecked());
    const int H = view->height();
    int y = H - 1;
    while (y > 0 && SynthValueToHz(FreqValueAtRow(y, H)) < 700)
        --y;
    SelectCurves({0});
    Click(Find<QToolButton>("tbLine"));
    QWindow* window = main->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, Qt::ControlModifier, InWindow(view, {XOfFrame(60), y}));
    QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, Qt::ControlModifier, InWindow(view, {XOfFrame(460), y}));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::ControlModifier, InWindow(view, {XOfFrame(460), y}));
    int caught = 0;
    for (int f = 60; f < 460; ++f)
        caught += std::abs(12 * std::log2(SynthValueToHz(FSeqGetVFreq(Doc(), f, 0)) / 600)) < 1.0;
    EXPECT_GE(caught, 380) << "of 400 frames";
}

}  // namespace
}  // namespace vocalith::test
