#pragma once

// The analysis of a sound into an FSeq by the outside program Praat.
//
// Praat is started without a shell, with an argument list, once per import:
// one run does every pass (formant detection or vocoder, then the unvoiced
// pass) on the stretch of the sound to import, cut out beforehand. Each run works in a fresh private folder that is removed afterwards, so a
// result the run did not write is an error, never a file of an earlier run;
// nothing is written beside the program. The whole analysis is applied to a
// scratch copy of the record: the caller takes result() only after success,
// so a failed, cancelled or refused analysis leaves its document untouched.
//
// The program is "praat" from PATH unless Vocalith.ini names another
// ([Import] Analyzer=). Only one analysis runs at a time in the process.

#include "import/import_settings.h"
#include "model/fseq.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>

class QProcess;
class QTemporaryDir;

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

    bool running() const { return running_; }

    // The analysed record after finished(true, ...): the document's copy with
    // cleared frames, the chosen frame count and every result read.
    const TFSeq& result() const { return scratch_; }

    // The same without an event loop, for the converter: returns the
    // analysed copy of document or throws Error with the one message.
    static TFSeq RunBlocking(const std::filesystem::path& sound, const ImportSettings& settings,
                             const TFSeq& document);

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

    ImportSettings settings_;
    TFSeq scratch_;
    std::filesystem::path sound_;
    double clipSeconds_ = 0;   // the analysed stretch; 0 until known
    std::unique_ptr<QTemporaryDir> folder_;
    std::vector<Pass> passes_;
    int current_ = 0;
    QProcess* process_ = nullptr;
    bool running_ = false;
    bool cancelled_ = false;
};

}  // namespace vocalith
