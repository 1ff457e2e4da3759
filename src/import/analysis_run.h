#pragma once

// The analysis of a sound into an FSeq by the outside program Praat.
//
// Praat is started without a shell, with an argument list, once per import:
// one run does every pass (formant detection or vocoder, then the unvoiced
// pass) on the stretch of the sound to import, cut out beforehand. Each run
// works in a fresh private folder that is removed afterwards, so a result the
// run did not write is an error, never a file of an earlier run; nothing is
// written beside the program. The folder of a run that was killed is removed
// by the next, and the analyzer dies with the program that started it. The
// whole analysis is applied to a scratch copy of the record: the caller takes
// result() only after success, so a failed, cancelled or refused analysis
// leaves its document untouched.
//
// The program is "praat" from PATH unless Vocalith.ini names another
// ([Import] Analyzer=). Only one analysis runs at a time in the process.

#include "import/import_settings.h"
#include "model/fseq.h"
#include "model/source_link.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QProcess;
class QTemporaryDir;
class QTimer;

namespace vocalith {

// Settings section and key naming another analysis program.
inline constexpr const char* kAnalyzerSection = "Import";
inline constexpr const char* kAnalyzerKey = "Analyzer";
inline constexpr const char* kDefaultAnalyzer = "praat";

// Pass names as the progress shows them.
inline constexpr const char* kPassFormants = "Formant detection";
inline constexpr const char* kPassVocoder = "Vocoder";

// The message of a cancelled analysis.
inline constexpr const char* kCancelledText = "The import was cancelled.";

// How long an analysis may take before it is stopped: a fixed start plus so
// many seconds per second of the stretch analysed ([Import]
// AnalysisSecondsPerSecond=); a sound the sound library cannot read counts by
// its size.
inline constexpr const char* kAnalysisPaceKey = "AnalysisSecondsPerSecond";
inline constexpr int kAnalysisStartSeconds = 60;
inline constexpr int kDefaultAnalysisPace = 60;
// Whatever the sound and the pace, an hour at most: the longest clip an FSeq
// holds takes Praat a minute or two.
inline constexpr int kMaxAnalysisSeconds = 3600;
// Standard error kept from the analyzer: its last lines say what went wrong.
inline constexpr qsizetype kErrorTailBytes = 64 * 1024;

// The lines of an analyzer's standard error worth showing (at most three):
// its own messages without the lines that say where the script stopped,
// every byte visible. Of a tail cut from a longer output (cut), the last.
std::vector<std::string> AnalyzerErrorLines(std::string_view err, bool cut);

class AnalysisRun : public QObject {
    Q_OBJECT
public:
    explicit AnalysisRun(QObject* parent = nullptr);
    ~AnalysisRun() override;   // ends a running analysis

    // Starts the analysis of sound under settings on a copy of document and
    // returns at once; passStarted follows at once for the first pass and
    // from the event loop for later ones, finished always from the event loop.
    // Throws Error, nothing started, when another analysis runs, the sound
    // is not a readable file or a script is missing.
    void start(const std::filesystem::path& sound, const ImportSettings& settings, const TFSeq& document);

    // Ends the running pass; finished(false, kCancelledText) follows.
    void cancel();
    // Ends the running pass with this message; finished(false, message) follows.
    void abort(const QString& message);

    // The whole analysis may take this many seconds; 0 (the default) lets the
    // sound's length and the stored pace decide.
    void setTimeout(int seconds) { timeoutOverride_ = seconds; }
    // The time allowed for a sound of this many seconds under the stored pace.
    static int TimeoutFor(double soundSeconds);

    bool running() const { return running_; }

    // The analysed record after finished(true, ...): the document's copy with
    // cleared frames, the chosen frame count and every result read.
    const TFSeq& result() const { return scratch_; }
    // What the run chose that the user did not ask for (a smaller frame count
    // for a short clip), as one sentence; empty when nothing.
    const std::string& note() const { return note_; }
    // The voice the fit chose, when the settings asked it to choose one.
    const std::optional<VoiceShape>& voice() const { return voice_; }

    // The same without an event loop, for the converter: returns the
    // analysed copy of document or throws Error with the one message.
    // timeoutSeconds as for setTimeout. SIGINT, SIGTERM and SIGHUP end the
    // analyzer and remove its folder, then throw Interrupted.
    // note and voice, when given, receive note() and voice().
    static TFSeq RunBlocking(const std::filesystem::path& sound, const ImportSettings& settings,
                             const TFSeq& document, int timeoutSeconds = 0, std::string* note = nullptr,
                             std::optional<VoiceShape>* voice = nullptr);

    // Thrown by RunBlocking when a signal ended the run.
    struct Interrupted {
        int signal;
    };

    // The program that runs the scripts: the stored Analyzer, else "praat".
    static QString AnalyzerProgram();

signals:
    void passStarted(const QString& name);
    void finished(bool ok, const QString& message);

private:
    struct Pass {
        QString name;
        QString script;
        QStringList arguments;
        bool unvoiced = false;   // the run includes the unvoiced pass
    };

    void prepare(const std::filesystem::path& sound, const ImportSettings& settings, const TFSeq& document);
    void startPass();
    void passEnded(int exitCode, bool crashed);
    void processFailed();
    void finish(bool ok, const QString& message);
    QString passFailure(int exitCode, bool crashed, const QByteArray& err) const;
    // Reads the results of pass index into the scratch record; throws Error.
    void readResults(int index);
    void finishRecord();
    // Fits the voiced operators to the clip's harmonics (the fit method).
    void fitVoice(const std::filesystem::path& dir);
    // Ends the analyzer's whole process group: TERM, then KILL after a grace.
    void stopProcess();
    void readErrors();
    // Removes the private folder, then lets go of its lock.
    void releaseFolder();

    ImportSettings settings_;
    TFSeq scratch_;
    std::filesystem::path sound_;
    double clipSeconds_ = 0;   // the analysed stretch; 0 until known
    std::string note_;
    std::optional<VoiceShape> voice_;
    QByteArray analysedPath_;  // the sound's path as the analyzer gets it
    std::unique_ptr<QTemporaryDir> folder_;
    int folderLock_ = -1;   // held while the folder is in use
    std::vector<Pass> passes_;
    int current_ = 0;
    QProcess* process_ = nullptr;
    bool running_ = false;
    bool cancelled_ = false;
    QString abortMessage_;
    int timeoutOverride_ = 0;
    QTimer* deadline_ = nullptr;
    QByteArray errTail_;
    qint64 group_ = 0;   // the running pass's process group
};

}  // namespace vocalith
