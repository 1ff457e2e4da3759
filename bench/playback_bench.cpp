// The time from Play to the first sample at the output: rendering the first
// frames, handing them over and the next server cycle (and, on a first Play
// with nothing opened ahead, choosing and opening the output), measured
// at a capture client on a private JACK server (dummy driver, 256-sample
// periods at 48 kHz, so one period is 5.3 ms of the figure).
//
//   build/bench/playback_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "audio/audio_out.h"
#include "audio/jack_capture.h"
#include "jack_rig.h"
#include "model/template.h"
#include "wandering_curves.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

using namespace vocalith;

struct Rig {
    test::JackRig rig;
    test::JackCapture capture;
    TFSeq doc = MakeTemplateFSeq();
    AudioOut out;

    Rig()
    {
        FSeqSetHeader(doc, HeaderField::FrameFormat, 3);
        FSeqSetHeader(doc, HeaderField::SpeedAdjust, 64);
        test::FillWanderingCurves(doc, 2024, false);
    }

    double playToFirstSample()
    {
        capture.clear();
        const auto start = std::chrono::steady_clock::now();
        out.play(doc, {}, "Jack: capture");
        while (!capture.heardSound())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        return std::chrono::duration<double>(capture.firstSound() - start).count();
    }
};

// Every Play after the first: the output is open, the play is handed over.
void BM_PlayToFirstSample(benchmark::State& state)
{
    Rig r;
    r.playToFirstSample();
    r.out.stop();
    for (auto _ : state) {
        state.SetIterationTime(r.playToFirstSample());
        r.out.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
BENCHMARK(BM_PlayToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The first Play, which opens the output (a JACK client) as well.
void BM_FirstPlayOpeningTheOutput(benchmark::State& state)
{
    Rig r;
    for (auto _ : state) {
        state.SetIterationTime(r.playToFirstSample());
        r.out.close();
        r.capture.waitDisconnected(std::chrono::seconds(5));
    }
}
BENCHMARK(BM_FirstPlayOpeningTheOutput)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The first Play after the editor's start, which opened the output ahead on a
// thread of its own; the user takes half a second to reach for Play.
void BM_FirstPlayAfterStart(benchmark::State& state)
{
    Rig r;
    for (auto _ : state) {
        r.out.prepare("Jack: capture");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        state.SetIterationTime(r.playToFirstSample());
        r.out.close();
        r.capture.waitDisconnected(std::chrono::seconds(5));
    }
}
BENCHMARK(BM_FirstPlayAfterStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
