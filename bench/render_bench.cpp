// Rendering a whole 512-frame FSeq (about 4 s of sound at Speed Adjust 64):
// playback renders up front, so this is the wait before the first sample.
// Also one frame's voiced operator spectra as the import's fit asks for them.
//
//   build/bench/render_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "wandering_curves.h"
#include "model/template.h"
#include "synth/operator_spectrum.h"
#include "synth/render.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vocalith;

// Every operator sounding, wandering over all 512 frames.
TFSeq BusyFSeq()
{
    TFSeq doc = MakeTemplateFSeq();
    FSeqSetHeader(doc, HeaderField::FrameFormat, 3);
    FSeqSetHeader(doc, HeaderField::SpeedAdjust, 64);
    FSeqSetHeader(doc, HeaderField::EndPoint, 511);
    test::FillWanderingCurves(doc, 2024, true);
    // Keep the pitch in a speaking range, where grains overlap as in speech.
    for (int f = 0; f < kMaxFrames; ++f)
        FSeqSetPitch(doc, f, 12000 + (FSeqGetPitch(doc, f) % 1024));
    return doc;
}

void BM_RenderFSeqSound(benchmark::State& state)
{
    const TFSeq doc = BusyFSeq();
    RenderOptions options;
    options.sampleRate = static_cast<int>(state.range(0));
    std::size_t samples = 0;
    for (auto _ : state) {
        auto out = RenderFSeqSound(doc, options);
        samples = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    const double seconds = static_cast<double>(samples) / options.sampleRate;
    state.counters["sound_s"] = seconds;
    state.counters["x_realtime"] = benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFSeqSound)->Arg(48000)->Arg(44100)->Unit(benchmark::kMillisecond);

// The fit's question: one frame's eight voiced operators, their harmonics up
// to 5 kHz under a speaking pitch, from the renderer's own grain.
void BM_VoicedOperatorHarmonics(benchmark::State& state)
{
    const VoicedOperatorModel model(40, 0);
    std::vector<double> out(64);
    double f0 = 110.0;
    for (auto _ : state) {
        for (int op = 0; op < kOperators; ++op) {
            const int count = static_cast<int>(5000.0 / f0);
            model.harmonics(f0, 300.0 + 550.0 * op, count, out.data());
            benchmark::DoNotOptimize(out.data());
        }
        f0 = f0 < 250.0 ? f0 * 1.01 : 110.0;
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VoicedOperatorHarmonics)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
