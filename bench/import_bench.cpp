// A whole sound import (the cut, the one analysis run with its passes, the
// readers, the normalise) of 10 and 60 seconds of speech made by espeak-ng,
// against Praat running the same script alone: the cost of our part is the
// difference. The CPU time reported is our own process's; the analyzer's is
// "praat_cpu_ms": the import's whole cost is their sum.
//
//   build/bench/import_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "import/analysis_run.h"
#include "import/clip.h"
#include "import/speech.h"
#include "model/template.h"
#include "settings/settings_store.h"
#include "synth/wav_file.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

using namespace vocalith;
namespace fs = std::filesystem;

// CPU seconds used so far by finished child processes (Praat): on a shared,
// loaded machine this shows the work apart from the wait for a core.
double ChildCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reports the clip length, Praat's CPU time per iteration and the peak
// memory of the largest analyzer run so far (the 10 s runs come first).
double ChildPeakMb();
void Report(benchmark::State& state, double childCpuBefore, int seconds)
{
    state.counters["clip_s"] = seconds;
    state.counters["praat_peak_mb"] = ChildPeakMb();
    state.counters["praat_cpu_ms"] =
        1000 * (ChildCpuSeconds() - childCpuBefore) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + " failed: " + QString::fromUtf8(p.readAllStandardError())).toStdString());
}

QString ClipName(int seconds) { return QString("speech%1.wav").arg(seconds); }

// Speech of the given length: an espeak-ng reading repeated and cut.
const QTemporaryDir& Clips()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        const QString raw = dir.filePath("raw.wav");
        Run("espeak-ng", {"-v", "en", "-w", raw,
                          "The north wind and the sun were disputing which was the stronger, when a traveller "
                          "came along wrapped in a warm cloak. They agreed that the one who first succeeded in "
                          "making the traveller take his cloak off should be considered stronger than the other. "
                          "Then the north wind blew as hard as he could, but the more he blew the more closely "
                          "did the traveller fold his cloak around him."});
        // The reading (about 20 s) repeated and cut, written here rather
        // than by Praat, whose run would count among the analyzer's.
        const ClipSamples reading = ReadClipSamples(raw.toStdString(), {});
        for (int seconds : {10, 60}) {
            std::vector<float> clip(static_cast<std::size_t>(seconds) * static_cast<std::size_t>(reading.rate));
            for (std::size_t i = 0; i < clip.size(); ++i)
                clip[i] = reading.mono[i % reading.mono.size()];
            SaveWav(dir.filePath(ClipName(seconds)).toStdString(), clip, reading.rate);
        }
        made = true;
    }
    return dir;
}

// Peak resident memory of the largest analyzer run so far, in MB.
double ChildPeakMb()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The default import's analysis alone: one run of analyse.psc.
void BM_PraatScriptsAlone(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    const QString bin = QString::fromStdString(ProgramDir().string());
    QStringList numbers{"formants", "75", "500", "5000", "50", "20"};
    for (int k = 0; k < 16; ++k)
        numbers << "0";
    numbers << "yes" << "yes" << "1000" << "5500" << "15000" << "5500" << "yes";
    Clips();   // made before the count starts
    const double cpu = ChildCpuSeconds();
    for (auto _ : state) {
        QTemporaryDir out;
        Run("praat", QStringList{"--run", "--no-pref-files", bin + "/analyse.psc", Clips().path() + "/",
                                 ClipName(seconds), out.path() + "/"} +
                         numbers);
    }
    Report(state, cpu, seconds);
}
BENCHMARK(BM_PraatScriptsAlone)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole import as the editor runs it: the cut, the analysis, the
// readers, the tempo and the normalise. range(0): seconds of speech;
// range(1): 0 formant detection and the unvoiced pass (the defaults),
// 1 the vocoder and the unvoiced pass, 2 formant detection with the voiced
// operators fitted to the voice, 3 the same choosing the voice. The whole clip
// is imported (Keep clip length off), so that 60 s fit in 512 frames.
void BM_WholeImport(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    const TFSeq doc = MakeTemplateFSeq();
    const fs::path sound = (Clips().path() + "/" + ClipName(seconds)).toStdString();
    ImportSettings settings;
    settings.KeepLength = false;
    if (state.range(1) == 1)
        settings.Road = ImportRoad::Vocoder;
    if (state.range(1) >= 2)
        settings.Method = FormantMethod::Fit;
    settings.ChooseVoice = state.range(1) == 3;
    const double cpu = ChildCpuSeconds();
    for (auto _ : state) {
        TFSeq result = AnalysisRun::RunBlocking(sound, settings, doc);
        benchmark::DoNotOptimize(result.Dump.data());
    }
    Report(state, cpu, seconds);
}
BENCHMARK(BM_WholeImport)
    ->Args({10, 0})
    ->Args({60, 0})
    ->Args({10, 1})
    ->Args({60, 1})
    ->Args({10, 2})
    ->Args({60, 2})
    ->Args({10, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// A sentence spoken by the speech library and imported, against the import
// alone of the same spoken clip. range(0): 1 speaks it in every iteration.
void BM_SpokenSentence(benchmark::State& state)
{
    const TFSeq doc = MakeTemplateFSeq();
    SpeechSettings speech;
    speech.text = "The north wind and the sun were disputing which was the stronger.";
    const SpokenClip once = Speak(speech);
    const SpokenClipFile onceFile(once);
    const ImportSettings settings;
    for (auto _ : state) {
        if (state.range(0) == 1) {
            const SpokenClipFile spoken(Speak(speech));
            TFSeq result = AnalysisRun::RunBlocking(spoken.file(), settings, doc);
            benchmark::DoNotOptimize(result.Dump.data());
        } else {
            TFSeq result = AnalysisRun::RunBlocking(onceFile.file(), settings, doc);
            benchmark::DoNotOptimize(result.Dump.data());
        }
    }
    state.counters["clip_s"] = once.seconds();
}
BENCHMARK(BM_SpokenSentence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    SetProgramDir(VOCALITH_BIN_DIR);
    LoadGlobals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
