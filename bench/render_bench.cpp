// Rendering a whole 512-frame FSeq (about 4 s of sound at Speed Adjust 64):
// playback renders up front, so this is the wait before the first sample.
//
//   build/bench/render_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "wandering_curves.h"
#include "model/template.h"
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

}  // namespace

BENCHMARK_MAIN();
