// Starts the editor in-process on a scratch program folder and saves PNGs of
// what a user sees: the main window at its first-start size with High
// Quality Display on and off and zoomed in, with a source sound's
// spectrogram behind the curves (whole and zoomed), the manual's window, the
// configuration dialog, the about window, the keyboard and monitor
// windows, the tracker, the Part Parameters panel and the three pages of
// the import dialog. Given a recording and the FSeq imported from it, also
// the main window with that voice: its curves over its own spectrogram.
// Usage: vocalith-screenshots OUTPUT_FOLDER [VOICE.syx VOICE.wav]
//        (run under Xvfb: tools/screenshots.sh)

#include "app/import_controller.h"
#include "app/main_window.h"
#include "app/splash_window.h"
#include "app/startup.h"
#include "app/tracker_controller.h"
#include "app/document_controller.h"
#include "editor/curve_select_panel.h"
#include "editor/curve_view.h"
#include "import/import_dialog.h"
#include "settings/config_dialog.h"
#include "app/source_controller.h"
#include "settings/settings_store.h"
#include "model/synth_law.h"
#include "synth/wav_file.h"
#include "tracker/tracker_grid.h"
#include "tracker/tracker_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QImage>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;
using namespace vocalith;

namespace {

// A vowel-like FSeq: gliding formants, breathing levels, a falling pitch.
void FillDemo(TFSeq& fseq)
{
    const int frames = FSeqFrameCount(fseq);
    for (int f = 0; f < frames; ++f) {
        const double t = f / double(frames);
        FSeqSetPitch(fseq, f, int(12400 + 500 * std::sin(t * 6.283) - 300 * t));
        for (int op = 0; op < 8; ++op) {
            const double base = 9800 + op * 700;
            FSeqSetVFreq(fseq, f, op, int(base + 400 * std::sin(t * 9.0 + op)));
            FSeqSetVLevel(fseq, f, op, int(20 + op * 10 + 15 * std::sin(t * 12.0 + op * 0.7)));
            FSeqSetUFreq(fseq, f, op, int(base + 1200 + 300 * std::cos(t * 7.0 + op)));
            FSeqSetULevel(fseq, f, op, int(70 + op * 6 + 20 * std::cos(t * 5.0 + op)));
        }
    }
    FSeqSetName(fseq, "demo");
    FSeqSetHeader(fseq, HeaderField::LoopStart, 96);
    FSeqSetHeader(fseq, HeaderField::LoopEnd, 400);
}

// A spoken-like FSeq for the source picture: a voice gliding from "a" to
// "i" to "u" with a hiss between, its formants at real hertz, so the sound
// rendered from it shows bands where its curves run.
void FillVowels(TFSeq& fseq)
{
    const int frames = FSeqFrameCount(fseq);
    const auto value = [](double hz) { return HzToSynthValueClamped(hz, kMaxFreq); };
    // Piecewise-linear glide through the three vowels.
    const auto glide = [&](double t, double a, double i, double u) { return t < 0.5 ? a + (i - a) * t * 2 : i + (u - i) * (t - 0.5) * 2; };
    for (int f = 0; f < frames; ++f) {
        const double t = f / double(frames - 1);
        const bool hiss = t > 0.45 && t < 0.55;
        FSeqSetPitch(fseq, f, HzToSynthValueClamped(glide(t, 110, 150, 100), kMaxPitch));
        const double formants[] = {glide(t, 750, 300, 320), glide(t, 1250, 2300, 800), glide(t, 2600, 3000, 2300),
                                   3500};
        for (int op = 0; op < 8; ++op) {
            FSeqSetVFreq(fseq, f, op, value(op < 4 ? formants[op] : 4000 + 500 * op));
            FSeqSetVLevel(fseq, f, op, op < 4 && !hiss ? 8 + op * 8 : 127);
            FSeqSetUFreq(fseq, f, op, value(op == 0 ? 5000 : 6000 + 500 * op));
            FSeqSetULevel(fseq, f, op, op == 0 && hiss ? 12 : 127);
        }
    }
}

// A picture kept in the source tree (the README's) goes in 256 colours.
bool Save(QWidget* w, const fs::path& file, bool keptInTree = false)
{
    QImage image = w->grab().toImage();
    if (keptInTree)
        image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const bool ok = image.save(QString::fromStdString(file.string()), "PNG", 0);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: vocalith-screenshots OUTPUT_FOLDER [VOICE.syx VOICE.wav]\n");
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    const fs::path voiceSyx = argc == 4 ? fs::absolute(argv[2]) : fs::path();
    const fs::path voiceWav = argc == 4 ? fs::absolute(argv[3]) : fs::path();
    fs::create_directories(out);

    QApplication qapp(argc, argv);
    // A scratch program folder, so the user's settings stay untouched.
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin";
    const fs::path scratch = fs::temp_directory_path() / ("vocalith-shots-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    fs::copy_file(bin / "EMPTY.SYX", scratch / "EMPTY.SYX", fs::copy_options::overwrite_existing);
    if (fs::exists(bin / "PRESET.ini"))
        fs::copy_file(bin / "PRESET.ini", scratch / "PRESET.ini", fs::copy_options::overwrite_existing);
    if (fs::exists(bin / "help"))
        fs::copy(bin / "help", scratch / "help", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    SetProgramDir(scratch);
    WriteIniInteger("midi", "BlockSize", 256);
    WriteIniInteger("midi", "DumpInterval", 10);

    auto app = StartVocalith([] { return MidiPorts{}; });
    if (!app)
        return 1;
    TfrmMain& main = *app->main;
    FillDemo(main.state().doc);
    for (int c : {0, 1, 2, 8, 9, 10, 16, 32})
        main.state().curves.set(static_cast<std::size_t>(c));
    main.curvePanel()->syncFromCurves();
    main.state().SelStart = 180;
    main.state().SelEnd = 260;
    main.SetControls();
    main.show();

    bool ok = true;
    auto shoot = [&] {
        main.findChild<QAction*>("ViewHighQualityDisplay")->setChecked(true);
        WriteIniBool("UI", "HighQualityDisplay", true);
        main.DrawFSeq();
        ok &= Save(&main, out / "main_hq_on.png");
        WriteIniBool("UI", "HighQualityDisplay", false);
        main.DrawFSeq();
        ok &= Save(&main, out / "main_hq_off.png");

        // Zoomed four times around the selection, the scroll bar under the curves.
        main.findChild<QAction*>("ViewHighQualityDisplay")->setChecked(true);
        WriteIniBool("UI", "HighQualityDisplay", true);
        main.curveView()->setZoom(4, main.curveView()->width() * 220 / 512);
        main.DrawFSeq();
        qapp.processEvents();
        ok &= Save(&main, out / "main_zoomed.png");
        main.findChild<QAction*>("ViewZoomAll")->trigger();

        // A voice attached as the source of the FSeq it was rendered from:
        // the voiced curves lie on the bands of the spectrogram behind them.
        // Then the demo comes back and the spectrogram goes off, so the
        // other pictures look as without a source.
        const TFSeq demo = main.state().doc;
        FillVowels(main.state().doc);
        RenderOptions sound;
        sound.sampleRate = 22050;
        sound.firstFrame = 0;
        sound.lastFrame = FSeqFrameCount(main.state().doc) - 1;
        FSeqSaveWav(main.state().doc, scratch / "vowels.wav", sound);
        main.source().attach((scratch / "vowels.wav").string());
        main.DrawFSeq();
        qapp.processEvents();
        ok &= Save(&main, out / "main_source.png");
        main.curveView()->setZoom(4, main.curveView()->width() * 220 / 512);
        main.DrawFSeq();
        qapp.processEvents();
        ok &= Save(&main, out / "main_source_zoomed.png");
        main.findChild<QAction*>("ViewZoomAll")->trigger();

        // A recorded voice as a user imports it: the FSeq made from it, its
        // pitch and voiced formant frequencies checked, over its spectrogram.
        if (!voiceSyx.empty()) {
            main.documents().doImport(voiceSyx.string());
            main.source().attach(voiceWav.string());
            main.state().curves.reset();
            for (int c : {0, 1, 2, 3, 32})
                main.state().curves.set(static_cast<std::size_t>(c));
            main.curvePanel()->syncFromCurves();
            main.state().SelStart = main.state().SelEnd = 0;
            // Without the ramp the picture keeps to 256 colours without banding.
            main.findChild<QAction*>("ViewHighQualityDisplay")->setChecked(false);
            WriteIniBool("UI", "HighQualityDisplay", false);
            main.SetControls();
            main.DrawFSeq();
            qapp.processEvents();
            ok &= Save(&main, out / "main_voice.png", true);
            main.findChild<QAction*>("ViewHighQualityDisplay")->setChecked(true);
            WriteIniBool("UI", "HighQualityDisplay", true);
        }
        main.findChild<QAction*>("ViewSourceSpectrogram")->trigger();
        main.state().doc = demo;
        main.DrawFSeq();

        // The manual in its own window.
        main.findChild<QAction*>("HelpManual")->trigger();
        if (auto* help = main.findChild<QWidget*>("frmHelp")) {
            qapp.processEvents();
            ok &= Save(help, out / "help.png");
            help->hide();
        }

        app->config->show();
        app->config->FormActivate();
        ok &= Save(app->config.get(), out / "configuration.png");
        app->config->hide();

        app->splash->show();
        ok &= Save(app->splash.get(), out / "about.png");
        app->splash->hide();

        // The tool windows and the panel that starts hidden.
        main.findChild<QAction*>("ToolsMidiKeyboard")->trigger();
        main.findChild<QAction*>("ToolsMidiMonitor")->trigger();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "frmMidiKeyboard" || w->objectName() == "frmMidiMon") {
                qapp.processEvents();
                ok &= Save(w, out / (w->objectName().toStdString() + ".png"));
                w->hide();
            }
        }
        // The tracker on pattern 2, a block selected, and its band in the curve display.
        main.findChild<QAction*>("ToolTracker")->trigger();
        if (TfrmTracker* tracker = main.tracker().window()) {
            tracker->findChild<QSpinBox*>("spPattern")->setValue(2);
            tracker->grid()->selectCell(5, 3);
            tracker->grid()->extendSelection(11, 9);
            qapp.processEvents();
            ok &= Save(tracker, out / "frmTracker.png");
            ok &= Save(&main, out / "main_tracker.png");
            main.findChild<QAction*>("ToolTracker")->trigger();
        }
        auto* part = main.findChild<QDockWidget*>("dPnlPartParameters");
        part->setFloating(true);
        part->show();
        part->resize(part->sizeHint().expandedTo(QSize(360, 240)));
        qapp.processEvents();
        ok &= Save(part, out / "part_parameters.png");

        // The import dialog, each of its pages, with the shipped presets.
        TfrmSFS* sfs = main.importer().dialog();
        sfs->prepare((scratch / "voice.wav").string(), 3);
        sfs->show();
        const char* pages[] = {"import_standard.png", "import_formant.png", "import_vocoder.png"};
        for (int page = 0; page < 3; ++page) {
            sfs->PageControl1->setCurrentIndex(page);
            qapp.processEvents();
            ok &= Save(sfs, out / pages[page]);
        }
        sfs->PageControl1->setCurrentIndex(1);
        sfs->hide();
        // The demo document is thrown away: hidden windows are closed without
        // the question about unsaved changes.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        qapp.quit();
    };
    QTimer::singleShot(300, shoot);
    qapp.exec();
    app.reset();
    fs::remove_all(scratch);
    return ok ? 0 : 1;
}
