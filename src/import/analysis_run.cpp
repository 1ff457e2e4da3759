#include "import/analysis_run.h"

#include "import/clip.h"
#include "import/voice_fit.h"
#include "model/error.h"
#include "model/file_io.h"
#include "model/praat_readers.h"
#include "model/synth_law.h"
#include "model/transforms.h"
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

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

// The voices the fit tries when it chooses one: bandwidths whose groups span
// a narrow formant to about two harmonics of a high voice, each with the
// skirts that keep the window from turning to a spike.
constexpr int kVoiceChoiceBandwidths[] = {32, 40, 48, 56};
constexpr int kVoiceChoiceTopSkirt = 2;

// The unvoiced pass's fixed lowest (after the vocoder) and highest frequency.
constexpr int kUnvoicedLowest = 1000;
constexpr int kUnvoicedHighest = 15000;
// After formant detection the unvoiced operators span the band from here up,
// below the split: in unvoiced stretches they alone sound, and /sh/ and /f/
// carry much of their noise between 2 and 5 kHz, the unvoiced ends of vowels
// theirs lower still. In voiced stretches only those above the split sound.
constexpr int kUnvoicedFloor = 300;

// Error lines of Praat that add nothing for the user: where in the script
// it stopped.
constexpr const char* kNoiseLines[] = {"Script line", "Script \xE2\x80\x9C", "Script \"", "Praat: script command",
                                       "Script exited."};
constexpr int kShownErrorLines = 3;

// The fit takes the voiced levels from the clip itself: the analyzer need not
// measure them, unless a voicing method copies them to the unvoiced operators
// or the sound library cannot read the clip for the fit.
bool FitsLevels(const ImportSettings& s, double clipSeconds)
{
    return s.Road == ImportRoad::FormantDetection && s.Method == FormantMethod::Fit &&
           s.VUVMethod == VuvMethod::Oderic && clipSeconds > 0;
}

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
    if (seconds > LongestClipSeconds(s.FrameCount) + 1e-9)
        throw Error(ClipTooLongToHoldText(seconds, s.FrameCount) + ": choose a stretch of at most " +
                    SecondsText(std::floor(LongestClipSeconds(s.FrameCount) * 100) / 100) + " s to import.");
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

// Grace between TERM and KILL for the analyzer's process group.
constexpr int kTermGraceMs = 2000;

// A sound whose length the sound library cannot tell counts one second per
// so many bytes: a 32 kbit/s stream, slower than any the analyzer reads.
constexpr double kBytesPerUnknownSecond = 4000;

// The private folders of the runs: each holds a lock file, locked while its
// run lives. A folder whose lock is free belongs to a run that was killed or
// crashed before it could remove it; the next run removes it.
constexpr const char* kFolderPrefix = "vocalith-analysis-";
constexpr const char* kLockName = ".lock";

// Takes the lock of a fresh folder: made under another name, locked, then
// renamed, so that no other run ever sees the lock file unlocked. -1 when the
// folder cannot hold one (the run goes on without).
int LockFolder(const fs::path& folder)
{
    const fs::path made = folder / ".lock-new";
    const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(made.c_str(), (folder / kLockName).c_str()) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the folders of runs that are gone: the user's own folders of this
// name whose lock nobody holds.
void RemoveStaleFolders(const fs::path& temp)
{
    std::error_code ec;
    for (fs::directory_iterator it(temp, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path folder = it->path();
        if (folder.filename().native().rfind(kFolderPrefix, 0) != 0)
            continue;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        const int fd = ::open((folder / kLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code removeError;
            fs::remove_all(folder, removeError);
        }
        ::close(fd);
    }
}

// Ends every process of the group, the analyzer and whatever it started.
void SignalGroup(qint64 leader, int signal)
{
    if (leader > 0)
        ::kill(-static_cast<pid_t>(leader), signal);
}

}  // namespace

AnalysisRun::AnalysisRun(QObject* parent) : QObject(parent) {}

AnalysisRun::~AnalysisRun()
{
    if (process_) {
        process_->disconnect(this);
        stopProcess();
    }
    if (running_)
        gBusy = false;
    releaseFolder();
}

void AnalysisRun::releaseFolder()
{
    folder_.reset();
    if (folderLock_ >= 0)
        ::close(folderLock_);
    folderLock_ = -1;
}

int AnalysisRun::TimeoutFor(double soundSeconds)
{
    int pace = ReadIniInteger(kAnalyzerSection, kAnalysisPaceKey, kDefaultAnalysisPace);
    if (pace <= 0)
        pace = kDefaultAnalysisPace;
    const double total = kAnalysisStartSeconds + std::max(0.0, soundSeconds) * pace;
    return static_cast<int>(std::min(total, double{kMaxAnalysisSeconds}));
}

void AnalysisRun::stopProcess()
{
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    const qint64 leader = process_->processId();
    SignalGroup(leader, SIGTERM);
    if (!process_->waitForFinished(kTermGraceMs)) {
        SignalGroup(leader, SIGKILL);
        process_->waitForFinished(kTermGraceMs);
    }
    // Children that outlived the analyzer itself go with the group.
    SignalGroup(leader, SIGKILL);
}

void AnalysisRun::readErrors()
{
    if (!process_)
        return;
    errTail_ += process_->readAllStandardError();
    if (errTail_.size() > kErrorTailBytes)
        errTail_.remove(0, errTail_.size() - kErrorTailBytes);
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

    RemoveStaleFolders(QDir::tempPath().toStdString());
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/" + kFolderPrefix + "XXXXXX");
    if (!folder->isValid())
        throw Error("Cannot create a working folder for the analysis: " + folder->errorString().toStdString());
    int lock = LockFolder(folder->path().toStdString());
    struct CloseUnlessKept {
        int& fd;
        ~CloseUnlessKept()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closeLock{lock};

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
    releaseFolder();
    folder_ = std::move(folder);
    folderLock_ = std::exchange(lock, -1);

    // The whole analysis works on a copy; clearing covers the frames of the
    // length the record has now, the new frame count applies after it.
    scratch_ = document;
    FSeqClearFrames(scratch_, 0, FSeqFrameCount(scratch_) - 1);
    // A clip shorter than the frames can play at their fastest (512 frames
    // last at least 1.69 s) takes the largest frame count that holds it, so
    // that it keeps its length.
    int format = std::clamp(settings.FrameCount, 0, 3);
    note_.clear();
    if (settings.KeepLength && clipSeconds > 0) {
        const double fastest = FramePeriodMs(127) / 1000.0;
        const int asked = format;
        while (format > 0 && clipSeconds < 128 * (format + 1) * fastest)
            --format;
        if (format != asked) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "The clip lasts %.2f s, shorter than %d frames can play (%.2f s): it was imported into %d "
                          "frames, which keep its length.",
                          clipSeconds, 128 * (asked + 1), 128 * (asked + 1) * fastest, 128 * (format + 1));
            note_ = text;
        }
    }
    FSeqSetHeader(scratch_, HeaderField::FrameFormat, format);

    // A name that is no text in the system's encoding would not survive the
    // way to the analyzer's argument list: a sound that goes to the analyzer
    // whole is read through a link of a plain name in the private folder,
    // which keeps the bytes.
    if (analysed == sound_ && QFile::encodeName(FromPath(analysed)).toStdString() != analysed.native()) {
        const fs::path link = workFolder / ("sound" + analysed.extension().string());
        std::error_code linkError;
        fs::create_symlink(analysed, link, linkError);
        if (!linkError && QFile::encodeName(FromPath(link)).toStdString() == link.native())
            analysed = link;
    }
    const QString soundFolder = FolderArgument(analysed.parent_path());
    const QString soundName = FromPath(analysed.filename());
    analysedPath_ = QFile::encodeName(soundFolder + soundName);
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
    args << (settings.ExtractPitch ? "yes" : "no") << (unvoiced ? "yes" : "no")
         << n(vocoder ? kUnvoicedLowest : kUnvoicedFloor)
         << n(vocoder ? settings.HighPass : std::min(settings.SplitFreq, kUnvoicedFloor)) << n(kUnvoicedHighest)
         << n(settings.SplitFreq) << (FitsLevels(settings, clipSeconds) ? "no" : "yes");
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
    abortMessage_.clear();
    std::error_code sizeError;
    const auto bytes = fs::file_size(sound_, sizeError);
    const double seconds = clipSeconds_ > 0 ? clipSeconds_ : sizeError ? 0 : bytes / kBytesPerUnknownSecond;
    const int limit = timeoutOverride_ > 0 ? timeoutOverride_ : TimeoutFor(seconds);
    if (!deadline_) {
        deadline_ = new QTimer(this);
        deadline_->setSingleShot(true);
        connect(deadline_, &QTimer::timeout, this, [this] {
            abort(QString("The analysis of %1 took longer than %2 seconds and was stopped.")
                      .arg(Q(QuotedName(sound_)))
                      .arg(deadline_->interval() / 1000));
        });
    }
    deadline_->start(limit * 1000);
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
    // A group of its own, so that ending the run ends whatever the analyzer
    // started too. The analyzer dies with the program: killed, it could not
    // end the analyzer, which would go on filling memory for minutes. A
    // parent already gone before the signal was set is seen by the pid.
    const pid_t parent = ::getpid();
    process_->setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    errTail_.clear();
    connect(process_, &QProcess::readyReadStandardError, this, [this] { readErrors(); });
    process_->setProgram(AnalyzerProgram());
    process_->setArguments(QStringList{"--run", "--no-pref-files", pass.script} + pass.arguments);
    process_->setWorkingDirectory(folder_->path());
    process_->setStandardOutputFile(QProcess::nullDevice());
    // Praat touches some 60 MB as it starts and then fills large arrays:
    // backed by huge pages, where the system gives them on request, a fifth
    // less of the run goes to page faults. A setting of the user's own wins.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString tunables = environment.value("GLIBC_TUNABLES");
    if (!tunables.contains("glibc.malloc.hugetlb"))
        environment.insert("GLIBC_TUNABLES",
                           (tunables.isEmpty() ? QString() : tunables + ":") + "glibc.malloc.hugetlb=1");
    process_->setProcessEnvironment(environment);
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
    group_ = process_->processId();
}

void AnalysisRun::cancel() { abort(kCancelledText); }

void AnalysisRun::abort(const QString& message)
{
    if (!running_ || cancelled_)
        return;
    cancelled_ = true;
    abortMessage_ = message;
    if (process_ && process_->state() != QProcess::NotRunning) {
        const qint64 leader = process_->processId();
        SignalGroup(leader, SIGTERM);
        // One that ignores TERM gets KILL after the grace.
        QTimer::singleShot(kTermGraceMs, this, [this, leader] {
            if (process_ && process_->processId() == leader && process_->state() != QProcess::NotRunning)
                SignalGroup(leader, SIGKILL);
        });
    } else {
        QMetaObject::invokeMethod(this, [this] { finish(false, abortMessage_); }, Qt::QueuedConnection);
    }
}

void AnalysisRun::processFailed()
{
    if (cancelled_) {
        finish(false, abortMessage_);
        return;
    }
    const QString program = AnalyzerProgram();
    finish(false, QString("Cannot start the analysis program \"%1\". Install Praat (on Debian: apt install praat), "
                          "or name the program to use in Vocalith.ini as Analyzer= in the [Import] section.")
                      .arg(program));
}

std::vector<std::string> AnalyzerErrorLines(std::string_view err, bool cut)
{
    // Of a cut tail the first line is a piece, and the last lines are the
    // ones that tell.
    if (cut)
        err.remove_prefix(err.find('\n') == std::string_view::npos ? 0 : err.find('\n') + 1);
    std::vector<std::string> lines;
    while (!err.empty()) {
        const std::size_t end = std::min(err.find('\n'), err.size());
        std::string_view raw = err.substr(0, end);
        err.remove_prefix(std::min(end + 1, err.size()));
        const auto begin = raw.find_first_not_of(" \t\r");
        if (begin == std::string_view::npos)
            continue;
        raw = raw.substr(begin, raw.find_last_not_of(" \t\r") + 1 - begin);
        if (std::any_of(std::begin(kNoiseLines), std::end(kNoiseLines),
                        [&](const char* noise) { return raw.substr(0, std::strlen(noise)) == noise; }))
            continue;
        if (raw.substr(0, 7) == "Error: ")
            raw.remove_prefix(7);
        lines.push_back(Printable(raw));
    }
    const auto shown = static_cast<std::size_t>(kShownErrorLines);
    if (lines.size() > shown)
        lines.erase(cut ? lines.begin() : lines.begin() + kShownErrorLines,
                    cut ? lines.end() - kShownErrorLines : lines.end());
    return lines;
}

QString AnalysisRun::passFailure(int exitCode, bool crashed, const QByteArray& err) const
{
    // The analyzer names the sound as it read it: the working copy or a link
    // in the private folder. The user knows it by its own name.
    QByteArray told = err;
    if (!analysedPath_.isEmpty())
        told.replace(analysedPath_, QByteArray::fromStdString(sound_.native()));
    QStringList shown;
    for (const std::string& line :
         AnalyzerErrorLines(std::string_view(told.constData(), static_cast<std::size_t>(told.size())),
                            err.size() >= kErrorTailBytes))
        shown << QString::fromStdString(line);
    QString text = QString("The analysis of %1 failed").arg(Q(QuotedName(sound_)));
    if (!shown.isEmpty())
        return text + "\n" + shown.join('\n');
    if (crashed)
        return text + ": \"" + AnalyzerProgram() + "\" stopped unexpectedly.";
    return text + QString(": \"%1\" ended with status %2.").arg(AnalyzerProgram()).arg(exitCode);
}

void AnalysisRun::passEnded(int exitCode, bool crashed)
{
    // Children left in the group go with the pass.
    SignalGroup(group_, SIGKILL);
    group_ = 0;
    if (cancelled_) {
        finish(false, abortMessage_);
        return;
    }
    readErrors();
    if (crashed || exitCode != 0) {
        finish(false, passFailure(exitCode, crashed, errTail_));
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
    // An analyzer that reports success without results is named, not the
    // working folder it left empty.
    if (!fs::exists(dir / (name == kPassVocoder ? "amp1.txt" : "formant.txt")))
        throw Error(QString("The analysis of %1 failed: \"%2\" ended without writing its results.")
                        .arg(Q(QuotedName(sound_)), AnalyzerProgram())
                        .toStdString());
    const bool yamaha = s.VUVMethod == VuvMethod::Yamaha;
    const int frames = FSeqFrameCount(scratch_);
    const auto last = static_cast<std::uint16_t>(frames - 1);

    if (name == kPassFormants) {
        FSeqReadFormantFile(scratch_, dir / "formant.txt", true, yamaha);
        FSeqReadPitchFile(scratch_, dir / "pitch.txt");
        if (FitsLevels(s, clipSeconds_)) {
            // Every frame sounds until the voicing silences the unvoiced ones;
            // the fit then gives the voiced ones their levels.
            for (int op = 0; op < 6; ++op)
                FSeqFillVLevel(scratch_, op, 0, last, 0);
        } else {
            for (int op = 1; op <= 6; ++op)
                FSeqReadAmplitudeFile(scratch_, dir / ResultName("amp", op), op, s.PreAmp, true, yamaha);
        }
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
    // Split by frequency: the pitch analysis's voicing says which operators
    // sound. Unvoiced stretches are noise alone, with the voiced operators
    // silent; voiced stretches keep the noise above the split (breath,
    // aspiration) and lose what lies below it, which the voiced operators carry.
    if (name == kPassFormants && s.VUVMethod == VuvMethod::Oderic)
        FSeqReadVoicingFile(scratch_, dir / "vuv.txt", 0, 0, s.SplitFreq);
    if (name == kPassFormants && s.Method == FormantMethod::Fit)
        fitVoice(dir);
}

void AnalysisRun::fitVoice(const fs::path& dir)
{
    // The fit reads the stretch cut for the analyzer; a kind of file the
    // sound library cannot read keeps the levels the formant tracks gave.
    const fs::path clipFile = dir / kClipName;
    if (!fs::exists(clipFile))
        return;
    const ImportSettings& s = settings_;
    VoiceFitOptions options;
    options.bandwidth = s.VoiceBandwidth >= 0 ? s.VoiceBandwidth : Globals().Bandwidth;
    options.skirt = s.VoiceSkirt >= 0 ? s.VoiceSkirt : Globals().Skirt;
    options.topHz = s.VUVMethod == VuvMethod::Oderic ? s.SplitFreq : s.MaxFF * 1.2;
    options.gain = s.PreAmp / 100.0;
    const ClipSamples clip = ReadClipSamples(clipFile, {});
    const std::vector<double> seconds = FSeqFrameSeconds(scratch_, dir / "formant.txt");
    voice_.reset();
    if (s.ChooseVoice) {
        // A quick fit of every fourth frame for each voice worth trying; the
        // voice whose groups come nearest the clip's harmonics plays it. The
        // clip's harmonics are read once for all of them.
        const VoiceTargets quick = ReadVoiceTargets(scratch_, clip, seconds, options.topHz, 4);
        VoiceFitOptions trial = options;
        double best = std::numeric_limits<double>::infinity();
        for (const int bandwidth : kVoiceChoiceBandwidths) {
            for (int skirt = 0; skirt <= kVoiceChoiceTopSkirt; ++skirt) {
                trial.bandwidth = bandwidth;
                trial.skirt = skirt;
                TFSeq copy = scratch_;
                const VoiceFitReport report = FitVoicedOperators(copy, quick, trial);
                if (report.framesFitted > 0 && report.meanErrorDb < best) {
                    best = report.meanErrorDb;
                    options.bandwidth = bandwidth;
                    options.skirt = skirt;
                }
            }
        }
        voice_ = VoiceShape{options.bandwidth, options.skirt};
    }
    FitVoicedOperators(scratch_, clip, seconds, options);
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
    if (!running_)
        return;
    if (deadline_)
        deadline_->stop();
    running_ = false;
    gBusy = false;
    releaseFolder();   // removes the results with their folder
    emit finished(ok, message);
}

namespace {

// The converter's signals reach the event loop through a pipe: a handler may
// do no more than write a byte.
int gSignalPipe[2] = {-1, -1};

void OnSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // A full pipe already holds a wake-up: a byte not written loses nothing.
    if (gSignalPipe[1] >= 0 && ::write(gSignalPipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Catches the ending signals while it lives and puts the former handlers back.
class SignalCatcher {
public:
    SignalCatcher()
    {
        if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            gSignalPipe[0] = gSignalPipe[1] = -1;
        struct sigaction action {};
        action.sa_handler = &OnSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &action, &previous_[i]);
    }
    ~SignalCatcher()
    {
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
        for (int& fd : gSignalPipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }
    SignalCatcher(const SignalCatcher&) = delete;
    SignalCatcher& operator=(const SignalCatcher&) = delete;
    int fd() const { return gSignalPipe[0]; }

private:
    struct sigaction previous_[std::size(kEndingSignals)] {};
};

}  // namespace

TFSeq AnalysisRun::RunBlocking(const fs::path& sound, const ImportSettings& settings, const TFSeq& document,
                               int timeoutSeconds, std::string* note, std::optional<VoiceShape>* voice)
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
    run.setTimeout(timeoutSeconds);
    QEventLoop loop;
    bool ok = false;
    QString message;
    connect(&run, &AnalysisRun::finished, &loop, [&](bool success, const QString& text) {
        ok = success;
        message = text;
        loop.quit();
    });
    const SignalCatcher catcher;
    int caught = 0;
    std::optional<QSocketNotifier> notifier;
    if (catcher.fd() >= 0) {
        notifier.emplace(catcher.fd(), QSocketNotifier::Read);
        connect(&*notifier, &QSocketNotifier::activated, &loop, [&] {
            char byte = 0;
            while (::read(catcher.fd(), &byte, 1) == 1)
                if (!caught)
                    caught = static_cast<unsigned char>(byte);
            run.abort(kCancelledText);
        });
    }
    run.start(sound, settings, document);
    loop.exec();
    // A signal that came as the run ended still ends the converter, before
    // anything is written.
    for (char byte = 0; !caught && catcher.fd() >= 0 && ::read(catcher.fd(), &byte, 1) == 1;)
        caught = static_cast<unsigned char>(byte);
    // The folder is gone and the analyzer's group ended once finished came.
    if (caught)
        throw Interrupted{caught};
    if (!ok)
        throw Error(message.toStdString());
    if (note)
        *note = run.note();
    if (voice)
        *voice = run.voice();
    return run.result();
}

}  // namespace vocalith
