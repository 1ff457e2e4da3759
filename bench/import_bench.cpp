// A whole sound import (the analysis run with its passes, the readers, the
// normalise) of a 10-second speech clip made by espeak-ng, against Praat
// running the same scripts alone from the shell's point of view: the cost of
// our part is the difference.
//
//   build/bench/import_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "import/analysis_run.h"
#include "model/template.h"
#include "settings/settings_store.h"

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

constexpr double kClipSeconds = 10.0;

// CPU seconds used so far by finished child processes (Praat): on a shared,
// loaded machine this shows the work apart from the wait for a core.
double ChildCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reports the clip length and Praat's CPU time per iteration.
void Report(benchmark::State& state, double childCpuBefore)
{
    state.counters["clip_s"] = kClipSeconds;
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

// Ten seconds of speech, cut from a longer espeak-ng reading.
const QTemporaryDir& Clip()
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
        const QString cut = dir.filePath("cut.praat");
        QFile f(cut);
        f.open(QIODevice::WriteOnly);
        f.write("form C\n sentence in\n sentence out\nendform\nRead from file: in$\n"
                "Extract part: 0, 10, \"rectangular\", 1, \"no\"\nSave as WAV file: out$\n");
        f.close();
        Run("praat", {"--run", "--no-pref-files", cut, raw, dir.filePath("speech.wav")});
        made = true;
    }
    return dir;
}

QStringList ScriptArgs(const QString& script, const QTemporaryDir& out, const QStringList& numbers)
{
    const QString bin = QString::fromStdString(ProgramDir().string());
    return QStringList{"--run", "--no-pref-files", bin + "/" + script, Clip().path() + "/", "speech.wav", out.path() + "/"} +
           numbers;
}

// The default import: formant detection, then the unvoiced pass.
void BM_PraatScriptsAlone(benchmark::State& state)
{
    const double cpu = ChildCpuSeconds();
    for (auto _ : state) {
        QTemporaryDir out;
        Run("praat", ScriptArgs("tofseq.psc", out, {"75", "500", "5000", "50", "20"}));
        Run("praat", ScriptArgs("tofseq2.psc", out, {"1000", "5500", "15000", "50", "20", "5500"}));
    }
    Report(state, cpu);
}
BENCHMARK(BM_PraatScriptsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeImport(benchmark::State& state)
{
    const TFSeq doc = MakeTemplateFSeq();
    const fs::path sound = (Clip().path() + "/speech.wav").toStdString();
    ImportSettings settings;
    if (state.range(0) == 1) {
        settings.Road = ImportRoad::Vocoder;
    }
    const double cpu = ChildCpuSeconds();
    for (auto _ : state) {
        TFSeq result = AnalysisRun::RunBlocking(sound, settings, doc);
        benchmark::DoNotOptimize(result.Dump.data());
    }
    Report(state, cpu);
}
// 0: formant detection and the unvoiced pass (the defaults); 1: the vocoder.
BENCHMARK(BM_WholeImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VocoderScriptsAlone(benchmark::State& state)
{
    const ImportSettings s;
    QStringList numbers;
    for (const auto& f : s.OpFreq)
        numbers << QString::fromStdString(f);
    for (int b : s.Bandwidth)
        numbers << QString::number(b / 2);
    numbers << "yes";
    const double cpu = ChildCpuSeconds();
    for (auto _ : state) {
        QTemporaryDir out;
        Run("praat", ScriptArgs("vocoder.psc", out, numbers));
        Run("praat", ScriptArgs("tofseq2.psc", out, {"1000", "3500", "15000", "50", "20", "5500"}));
    }
    Report(state, cpu);
}
BENCHMARK(BM_VocoderScriptsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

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
