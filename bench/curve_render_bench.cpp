// Full redraw of the curve area, against QPainter drawing the same scene and
// against the floor of clearing the bitmap and copying it once.
//
//   build/bench/curve_render_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "wandering_curves.h"
#include "editor/curve_render.h"
#include "qpainter_reference.h"
#include "model/template.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

using namespace vocalith;

// 512 frames of wandering formants with the odd jump, a loop and a selection;
// the eight voiced frequencies selected, the other 25 curves ghosts.
struct Scene {
    TFSeq doc = MakeTemplateFSeq();
    CurveScene scene;

    Scene()
    {
        FSeqSetHeader(doc, HeaderField::FrameFormat, 3);
        FSeqSetHeader(doc, HeaderField::LoopStart, 40);
        FSeqSetHeader(doc, HeaderField::LoopEnd, 400);
        test::FillWanderingCurves(doc, 2024, true);
        scene.doc = &doc;
        scene.SelStart = 120;
        scene.SelEnd = 260;
        scene.HighQualityDisplay = true;
        for (int c = 0; c < 8; ++c)
            scene.curves.set(c);
    }
};

const Scene& TheScene()
{
    static const Scene s;
    return s;
}

QImage Bitmap(const benchmark::State& state)
{
    return QImage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                  QImage::Format_ARGB32_Premultiplied);
}

void BM_RenderFSeqCurves(benchmark::State& state)
{
    QImage image = Bitmap(state);
    for (auto _ : state) {
        RenderFSeqCurves(image, TheScene().scene);
        benchmark::DoNotOptimize(image.bits());
        benchmark::ClobberMemory();
    }
}

// The same picture with QPainter: fills, stretched ramp, antialiased polylines.
void BM_QPainterReference(benchmark::State& state)
{
    QImage image = Bitmap(state);
    for (auto _ : state) {
        test::RenderFSeqCurvesWithQPainter(image, TheScene().scene);
        benchmark::DoNotOptimize(image.bits());
        benchmark::ClobberMemory();
    }
}

// Only the 33 antialiased polylines with QPainter, over a cleared bitmap.
void BM_QPainterPolylinesOnly(benchmark::State& state)
{
    QImage image = Bitmap(state);
    const CurveScene& scene = TheScene().scene;
    const int W = image.width();
    const int H = image.height();
    const int FC = FSeqFrameCount(*scene.doc);
    QPolygonF line(FC + 1);
    for (auto _ : state) {
        image.fill(kBackgroundColor);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (const int curve : kCurveOrder) {
            const int alpha = scene.curves.test(curve) ? kSelectedCurveAlpha : kGhostCurveAlpha;
            QPen pen(QColor::fromRgba((static_cast<QRgb>(alpha) << 24) | CurveColor(curve)), 1);
            pen.setCosmetic(true);
            p.setPen(pen);
            line[0] = QPointF(0.5, H / 2 + 0.5);
            for (int f = 0; f < FC; ++f)
                line[f + 1] = QPointF(FrameToX(f, W, FC) + 0.5,
                                      CurveValueToY(curve, CurveValue(*scene.doc, curve, f), H) + 0.5);
            p.drawPolyline(line);
        }
        p.end();
        benchmark::DoNotOptimize(image.bits());
        benchmark::ClobberMemory();
    }
}

// The floor: clear the bitmap and copy it once, as showing it on screen would.
void BM_ClearAndCopy(benchmark::State& state)
{
    QImage image = Bitmap(state);
    QImage screen = Bitmap(state);
    for (auto _ : state) {
        image.fill(kBackgroundColor);
        std::memcpy(screen.bits(), image.constBits(), static_cast<std::size_t>(image.sizeInBytes()));
        benchmark::DoNotOptimize(screen.bits());
        benchmark::ClobberMemory();
    }
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1280, 720})->Args({1920, 1080})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RenderFSeqCurves)->Apply(Sizes);
BENCHMARK(BM_QPainterReference)->Apply(Sizes);
BENCHMARK(BM_QPainterPolylinesOnly)->Apply(Sizes);
BENCHMARK(BM_ClearAndCopy)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
