// The source's spectrogram: computing it for a 14 s clip (once per clip),
// turning it into the picture behind the curves (once per size or zoom), and
// the full redraw of the curve area with and without that picture.
//
//   build/bench/spectrogram_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "gliding_buzz.h"
#include "wandering_curves.h"
#include "app/spectrogram_picture.h"
#include "editor/curve_render.h"
#include "import/spectrogram.h"
#include "model/template.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace vocalith;

constexpr int kRate = 44100;
constexpr double kSeconds = 14.0;

const std::vector<float>& Clip()
{
    static const std::vector<float> clip = bench::GlidingBuzz(kSeconds, kRate);
    return clip;
}

const Spectrogram& TheSpectrogram()
{
    static const Spectrogram sg = ComputeSpectrogram(Clip().data(), Clip().size(), kRate);
    return sg;
}

const SourceLink kLink{"/clip.wav", 0, kSeconds, 512, true};

void BM_ComputeSpectrogram14s(benchmark::State& state)
{
    for (auto _ : state) {
        Spectrogram sg = ComputeSpectrogram(Clip().data(), Clip().size(), kRate);
        benchmark::DoNotOptimize(sg.level.data());
    }
}

void BM_SpectrogramPicture(benchmark::State& state)
{
    const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        QImage picture = SpectrogramPicture(TheSpectrogram(), kLink, 512, size, 70);
        benchmark::DoNotOptimize(picture.bits());
    }
}

// The redraw of the curve area, the picture cached (arg 2: 1 with it, 0 without).
void BM_RedrawWithSpectrogram(benchmark::State& state)
{
    TFSeq doc = MakeTemplateFSeq();
    FSeqSetHeader(doc, HeaderField::FrameFormat, 3);
    test::FillWanderingCurves(doc, 2024, true);
    CurveScene scene;
    scene.doc = &doc;
    scene.SelStart = 120;
    scene.SelEnd = 260;
    for (int c = 0; c < 8; ++c)
        scene.curves.set(c);
    const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const QImage picture = SpectrogramPicture(TheSpectrogram(), kLink, 512, size, 70);
    if (state.range(2))
        scene.backdrop = &picture;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RenderFSeqCurves(image, scene);
        benchmark::DoNotOptimize(image.bits());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_ComputeSpectrogram14s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrogramPicture)->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawWithSpectrogram)->Args({1920, 1080, 0})->Args({1920, 1080, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
