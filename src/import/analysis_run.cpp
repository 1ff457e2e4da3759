#include "import/analysis_run.h"

#include "import/clip.h"
#include "model/error.h"
#include "model/file_io.h"
#include "model/praat_readers.h"
#include "model/transforms.h"
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>

namespace vocalith {
namespace {

namespace fs = std::filesystem;

// Scripts beside the program: the first runs the passes of the next three in
// one start of the analyzer; those include the fifth.
constexpr const char* kAnalyseScript = "analyse.psc";
constexpr const char* kFormantScript = "tofseq.psc";
constexpr const char* kUnvoicedScript = "tofseq2.psc";
constexpr const char* kVocoderScript = "vocoder.psc";
constexpr const char* kCommonScript = "analysis_common.praat";

// The unvoiced pass's fixed lowest and highest frequency.
constexpr int kUnvoicedLowest = 1000;
constexpr int kUnvoicedHighest = 15000;

// Error lines of Praat that add nothing for the user: where in the script
// it stopped.
constexpr const char* kNoiseLines[] = {"Script line", "Script \xE2\x80\x9C", "Script \"", "Praat: script command",
                                       "Script exited."};
constexpr int kShownErrorLines = 3;

// Only one analysis at a time in the whole program.
bool gBusy = false;

QString FromPath(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A folder argument: the path with its trailing separator.
QString FolderArgument(const fs::path& folder)
{
    QString text = FromPath(folder);
    if (!text.endsWith('/'))
        text += '/';
    return text;
}

std::uint16_t OpFreqValue(const std::string& text)
{
    const auto hz = ParseDecimal(text);
    if (!hz)
        throw Error("The vocoder operator frequency \"" + text + "\" is not a number.");
    // An operator without a key reads "0": its value lies above the store's
    // limit, so it plays at the top frequency, as the keyboard shows it.
    if (*hz <= 0)
        return HzToFreqValue(std::uint16_t{0});
    return HzToFreqValue(text);
}

std::string ResultName(const char* stem, int n) { return std::string(stem) + std::to_string(n) + ".txt"; }

// The working copy of the stretch the analyzer reads.
constexpr const char* kClipName = "clip.wav";

// Seconds as the messages show them.
std::string SecondsText(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", s);
    return text;
}

void CheckClipLength(double seconds, const ImportSettings& s)
{
    if (s.KeepLength && seconds > MaxClipSeconds(s.FrameCount) + 1e-9)
        throw Error(ClipTooLongText(seconds, s.FrameCount) + ": choose a stretch of at most " +
                    SecondsText(MaxClipSecondsShown(s.FrameCount)) + " s to import, or turn off \"Keep clip length\".");
}

// The length of the analysed sound as a result file gives it (the end of its
// time domain, the fifth line of a short text file), for a sound that the
// sound library could not read beforehand.
double ResultSeconds(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    for (int i = 0; i < 5 && std::getline(in, line); ++i) {
    }
    const auto seconds = ParseDecimal(line);
    if (!seconds)
        throw Error("The analysis results cannot be read: " + QuotedName(file) + " gives no length.");
    return *seconds;
}

}  // namespace

AnalysisRun::AnalysisRun(QObject* parent) : QObject(parent) {}

AnalysisRun::~AnalysisRun()
{
    if (process_) {
        process_->disconnect(this);
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(2000);
        }
    }
    if (running_)
        gBusy = false;
}

QString AnalysisRun::AnalyzerProgram()
{
    const std::string stored = ReadIniString(kAnalyzerSection, kAnalyzerKey, "");
    return stored.empty() ? QString(kDefaultAnalyzer) : Q(stored);
}

void AnalysisRun::prepare(const fs::path& sound, const ImportSettings& settings, const TFSeq& document)
{
    if (gBusy)
        throw Error("An analysis is running already; wait until it ends.");
    CheckRegularFile(sound);
    const fs::path dir = DataDir();
    for (const char* script : {kAnalyseScript, kFormantScript, kUnvoicedScript, kVocoderScript, kCommonScript})
        if (!fs::exists(dir / script))
            throw Error("The analysis script " + QuotedName(dir / script) + " is missing; reinstall Vocalith.");

    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        throw Error("Cannot create a working folder for the analysis: " + folder->errorString().toStdString());

    // The stretch to analyse is cut out and mixed to mono into the working
    // folder, so that the analyzer never reads more than is imported. A
    // format the sound library cannot read goes to the analyzer whole.
    const fs::path workFolder = folder->path().toStdString();
    fs::path analysed = fs::absolute(sound);
    double clipSeconds = 0;
    if (const auto info = ReadClipInfo(sound)) {
        clipSeconds = StretchSeconds({settings.Start, settings.Length}, info->seconds);
        CheckClipLength(clipSeconds, settings);
        analysed = workFolder / kClipName;
        if (CutClip(sound, {settings.Start, settings.Length}, analysed) < kSilentPeak)
            throw Error(kSilentText);
    } else if (settings.Start > 0 || settings.Length > 0) {
        throw Error("Only the whole of " + QuotedName(sound) + " can be imported: its kind of file cannot be cut.");
    }

    settings_ = settings;
    sound_ = fs::absolute(sound);
    clipSeconds_ = clipSeconds;
    folder_ = std::move(folder);

    // The whole analysis works on a copy; clearing covers the frames of the
    // length the record has now, the new frame count applies after it.
    scratch_ = document;
    FSeqClearFrames(scratch_, 0, FSeqFrameCount(scratch_) - 1);
    FSeqSetHeader(scratch_, HeaderField::FrameFormat, std::clamp(settings.FrameCount, 0, 3));

    const QString soundFolder = FolderArgument(analysed.parent_path());
    const QString soundName = FromPath(analysed.filename());
    const QString results = FolderArgument(workFolder);
    const auto n = [](int v) { return QString::number(v); };

    // One run of the analyzer does every pass: starting it costs as much as
    // the analysis of a short clip.
    const bool vocoder = settings.Road == ImportRoad::Vocoder;
    const bool unvoiced = vocoder || settings.VUVMethod == VuvMethod::Oderic;
    QStringList args{soundFolder, soundName, results, vocoder ? "vocoder" : "formants",
                     n(settings.MinFP), n(settings.MaxFP), n(settings.MaxFF), n(settings.LPA), n(settings.LPF)};
    for (const std::string& f : settings.OpFreq)
        args << (vocoder ? Q(f) : "0");
    for (int b : settings.Bandwidth)
        args << n(vocoder ? b / 2 : 0);
    args << (settings.ExtractPitch ? "yes" : "no") << (unvoiced ? "yes" : "no") << n(kUnvoicedLowest)
         << n(vocoder ? settings.HighPass : settings.SplitFreq) << n(kUnvoicedHighest) << n(settings.SplitFreq);
    passes_.clear();
    passes_.push_back({vocoder ? kPassVocoder : kPassFormants, FromPath(dir / kAnalyseScript), args, unvoiced});
    current_ = 0;
    cancelled_ = false;
}

void AnalysisRun::start(const fs::path& sound, const ImportSettings& settings, const TFSeq& document)
{
    prepare(sound, settings, document);
    gBusy = true;
    running_ = true;
    startPass();
}

void AnalysisRun::startPass()
{
    const Pass& pass = passes_[static_cast<std::size_t>(current_)];
    // The previous pass's process may be the sender of the signal that led
    // here: it goes once control is back in the event loop.
    if (process_) {
        process_->disconnect(this);
        process_->deleteLater();
    }
    process_ = new QProcess(this);
    process_->setProgram(AnalyzerProgram());
    process_->setArguments(QStringList{"--run", "--no-pref-files", pass.script} + pass.arguments);
    process_->setWorkingDirectory(folder_->path());
    process_->setStandardOutputFile(QProcess::nullDevice());
    connect(process_, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { passEnded(code, status == QProcess::CrashExit); });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Reported from the event loop, so that finished never arrives
        // inside start().
        if (error == QProcess::FailedToStart)
            QMetaObject::invokeMethod(this, &AnalysisRun::processFailed, Qt::QueuedConnection);
    });
    emit passStarted(pass.name);
    process_->start();
}

void AnalysisRun::cancel()
{
    if (!running_)
        return;
    cancelled_ = true;
    if (process_ && process_->state() != QProcess::NotRunning)
        process_->kill();
}

void AnalysisRun::processFailed()
{
    if (cancelled_) {
        finish(false, kCancelledText);
        return;
    }
    const QString program = AnalyzerProgram();
    finish(false, QString("Cannot start the analysis program \"%1\". Install Praat (on Debian: apt install praat), "
                          "or name the program to use in Vocalith.ini as Analyzer= in the [Import] section.")
                      .arg(program));
}

QString AnalysisRun::passFailure(int exitCode, bool crashed, const QByteArray& err) const
{
    QStringList shown;
    for (QString line : QString::fromUtf8(err).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const std::string raw = line.toStdString();
        if (std::any_of(std::begin(kNoiseLines), std::end(kNoiseLines),
                        [&](const char* noise) { return raw.rfind(noise, 0) == 0; }))
            continue;
        if (line.startsWith("Error: "))
            line.remove(0, 7);
        shown << line;
        if (shown.size() == kShownErrorLines)
            break;
    }
    QString text = QString("The analysis of %1 failed").arg(Q(QuotedName(sound_)));
    if (!shown.isEmpty())
        return text + "\n" + shown.join('\n');
    if (crashed)
        return text + ": \"" + AnalyzerProgram() + "\" stopped unexpectedly.";
    return text + QString(": \"%1\" ended with status %2.").arg(AnalyzerProgram()).arg(exitCode);
}

void AnalysisRun::passEnded(int exitCode, bool crashed)
{
    if (cancelled_) {
        finish(false, kCancelledText);
        return;
    }
    if (crashed || exitCode != 0) {
        finish(false, passFailure(exitCode, crashed, process_->readAllStandardError()));
        return;
    }
    try {
        readResults(current_);
        if (++current_ < static_cast<int>(passes_.size())) {
            startPass();
            return;
        }
        finishRecord();
    } catch (const Error& e) {
        finish(false, Q(e.what()));
        return;
    } catch (const std::exception& e) {
        finish(false, Q(std::string("The analysis results cannot be read: ") + e.what()));
        return;
    }
    finish(true, QString());
}

void AnalysisRun::readResults(int index)
{
    const fs::path dir = folder_->path().toStdString();
    const ImportSettings& s = settings_;
    const QString& name = passes_[static_cast<std::size_t>(index)].name;
    const bool yamaha = s.VUVMethod == VuvMethod::Yamaha;
    const int frames = FSeqFrameCount(scratch_);
    const auto last = static_cast<std::uint16_t>(frames - 1);

    if (name == kPassFormants) {
        FSeqReadFormantFile(scratch_, dir / "formant.txt", true, yamaha);
        FSeqReadPitchFile(scratch_, dir / "pitch.txt");
        for (int op = 1; op <= 6; ++op)
            FSeqReadAmplitudeFile(scratch_, dir / ResultName("amp", op), op, s.PreAmp, true, yamaha);
        if (s.VUVMethod != VuvMethod::Oderic)
            FSeqReadVoicingFile(scratch_, dir / "vuv.txt", s.VV, s.VU);
    }
    if (name == kPassVocoder) {
        for (int op = 1; op <= kOperators; ++op)
            FSeqReadAmplitudeFile(scratch_, dir / ResultName("amp", op), op, s.PreAmp, true, yamaha);
        if (s.ExtractPitch)
            FSeqReadPitchFile(scratch_, dir / "pitch.txt");
        else
            FSeqFillPitch(scratch_, 0, last, OpFreqValue(s.OpFreq[0]));
        for (int op = 0; op < kOperators; ++op)
            FSeqFillVFreq(scratch_, op, 0, last, OpFreqValue(s.OpFreq[static_cast<std::size_t>(op)]));
        FSeqMovePitch(scratch_, kDirUp, 4 * s.ShiftOct, 0, frames - 1);
    }
    if (passes_[static_cast<std::size_t>(index)].unvoiced) {
        FSeqReadFormantFile(scratch_, dir / "uformant.txt", false, true);
        for (int op = 1; op <= 6; ++op)
            FSeqReadAmplitudeFile(scratch_, dir / ResultName("uamp", op), op, s.PreAmp, false, true);
    }
}

void AnalysisRun::finishRecord()
{
    if (clipSeconds_ <= 0) {
        clipSeconds_ = ResultSeconds(fs::path(folder_->path().toStdString()) / "amp1.txt");
        CheckClipLength(clipSeconds_, settings_);
    }
    // The FSeq played at 100 % lasts as long as the clip, whatever its frame
    // count (as near as the synthesizer's frame periods allow).
    if (settings_.KeepLength)
        FSeqSetHeader(scratch_, HeaderField::SpeedAdjust, SpeedAdjustForLength(clipSeconds_, FSeqFrameCount(scratch_)));
    // A gain, so the voice keeps its dynamics.
    if (settings_.PostNormalise)
        FSeqRaiseLevels(scratch_, 0, static_cast<std::uint16_t>(FSeqFrameCount(scratch_) - 1));
}

void AnalysisRun::finish(bool ok, const QString& message)
{
    running_ = false;
    gBusy = false;
    folder_.reset();   // removes the results with their folder
    emit finished(ok, message);
}

TFSeq AnalysisRun::RunBlocking(const fs::path& sound, const ImportSettings& settings, const TFSeq& document)
{
    // The converter has no application object; the run needs one for its
    // event loop.
    std::optional<QCoreApplication> app;
    static int argc = 1;
    static char name[] = "vocalith-convert";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);

    AnalysisRun run;
    QEventLoop loop;
    bool ok = false;
    QString message;
    connect(&run, &AnalysisRun::finished, &loop, [&](bool success, const QString& text) {
        ok = success;
        message = text;
        loop.quit();
    });
    run.start(sound, settings, document);
    loop.exec();
    if (!ok)
        throw Error(message.toStdString());
    return run.result();
}

}  // namespace vocalith
