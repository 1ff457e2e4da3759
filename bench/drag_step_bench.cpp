// One step of a drag on the curve area with all 33 curves selected: the
// tool's work on a pointer move plus the repaint it causes, on a shown
// curve view (offscreen platform). A step has to stay well under the time
// between two pointer moves, or painting lags behind the pointer.
//
//   build/bench/drag_step_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "gliding_buzz.h"
#include "wandering_curves.h"
#include "app/spectrogram_picture.h"
#include "editor/curve_view.h"
#include "editor/pointer_tools.h"
#include "import/spectrogram.h"
#include "model/template.h"

#include <QApplication>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace vocalith;

constexpr int kStepPixels = 2;   // pointer travel between two move events of a quick drag

// 512 frames of wandering curves, a loop and a selection, every curve
// selected, High Quality Display on: the most a redraw ever draws.
TFSeq SceneFSeq()
{
    TFSeq doc = MakeTemplateFSeq();
    FSeqSetHeader(doc, HeaderField::FrameFormat, 3);
    FSeqSetHeader(doc, HeaderField::LoopStart, 40);
    FSeqSetHeader(doc, HeaderField::LoopEnd, 400);
    test::FillWanderingCurves(doc, 2024, false);
    return doc;
}

// The spectrogram of 8 s of the gliding buzz, spread over the 512 frames:
// every cell behind the curves holds something.
const Spectrogram& BackdropSpectrogram()
{
    static const Spectrogram sg = [] {
        constexpr int kRate = 22050;
        const std::vector<float> x = bench::GlidingBuzz(8, kRate);
        return ComputeSpectrogram(x.data(), x.size(), kRate);
    }();
    return sg;
}

// A shown curve view with the tools wired as the main window wires them.
struct DragRig {
    EditorState state;
    std::unique_ptr<QWidget> window;
    CurveView* view = nullptr;
    QLabel* status[6] = {};
    std::unique_ptr<PointerTools> tools;
    Tool tool;

    DragRig(int width, int height, Tool t, bool spectrogram = false) : tool(t)
    {
        state.doc = SceneFSeq();
        state.curves.set();
        state.SelStart = 120;
        state.SelEnd = 260;
        window = std::make_unique<QWidget>();
        view = new CurveView(window.get());
        view->setEditorState(&state);
        view->setHighQualityDisplay(true);
        view->setGeometry(0, 0, width, height);
        if (spectrogram)
            view->setBackdropMaker([](QSize size, FreqScale scale) {
                return SpectrogramPicture(BackdropSpectrogram(), SourceLink{"/clip.wav", 0, 8.0, 512, false}, 512, size, 70, scale);
            });
        for (int i = 1; i <= 5; ++i)
            status[i] = new QLabel(window.get());
        window->resize(width, height + 20);
        window->show();
        PointerHooks hooks;
        hooks.currentTool = [this] { return tool; };
        hooks.StoreUndo = [this](const std::string& name) { state.StoreUndo(name); };
        hooks.DrawFSeq = [this] { view->DrawFSeq(); };
        hooks.sendShort = [](std::uint8_t, std::uint8_t, std::uint8_t) {};
        hooks.showStatus = [this](int i, const QString& text) { status[i]->setText(text); };
        tools = std::make_unique<PointerTools>(state, *view, std::move(hooks));
        view->DrawFSeq();
        QCoreApplication::processEvents();
    }

    // The pointer wanders up and down while it crosses the box.
    QPoint At(int x) const
    {
        const int h = view->height();
        return {x, static_cast<int>(h / 2 + h / 3 * std::sin(x / 37.0))};
    }
    void press(int x) { tools->PbFSeqMouseDown(Qt::LeftButton, At(x)); }
    void move(int x)
    {
        tools->PbFSeqMouseMove(Qt::LeftButton, At(x));
        QCoreApplication::processEvents();   // the repaint the step asked for
    }
    void release(int x)
    {
        tools->PbFSeqMouseUp(Qt::LeftButton, At(x));
        QCoreApplication::processEvents();
    }
};

// One move step; the drag starts over at the left edge when it reaches the
// right. Arg 2: 1 with the source's spectrogram behind the curves.
void DragStep(benchmark::State& state, Tool tool)
{
    DragRig rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), tool, state.range(2) != 0);
    const int width = rig.view->width();
    int x = 1;
    rig.press(x);
    for (auto _ : state) {
        x += kStepPixels;
        if (x >= width) {
            state.PauseTiming();
            rig.release(width - 1);
            x = 1;
            rig.press(x);
            state.ResumeTiming();
        }
        rig.move(x);
    }
    rig.release(x);
}

void BM_FreehandDragStep(benchmark::State& state) { DragStep(state, Tool::FreeHand); }
void BM_SelectDragStep(benchmark::State& state) { DragStep(state, Tool::Select); }
void BM_LineDrawDragStep(benchmark::State& state) { DragStep(state, Tool::LineDraw); }

// A whole freehand stroke over the full width: press, a move every two
// pixels, release (which redraws the curves once). "per_step" is the time of
// the stroke divided by its moves.
void BM_FreehandWholeStroke(benchmark::State& state)
{
    DragRig rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), Tool::FreeHand);
    const int width = rig.view->width();
    int steps = 0;
    for (auto _ : state) {
        rig.press(1);
        steps = 0;
        for (int x = 1 + kStepPixels; x < width; x += kStepPixels, ++steps)
            rig.move(x);
        rig.release(width - 1);
    }
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(steps),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The write alone: a segment of one frame into all 33 curves.
void BM_FreehandWriteOnly(benchmark::State& state)
{
    TFSeq doc = SceneFSeq();
    CurveSelection all;
    all.set();
    int f = 0;
    for (auto _ : state) {
        WriteLineSegment(doc, all, {f, 20}, {f + 1, 90});
        f = (f + 1) % 511;
        benchmark::DoNotOptimize(doc.Dump.data());
    }
}

void DragSizes(benchmark::internal::Benchmark* b)
{
    b->Args({1280, 400, 0})->Args({1920, 700, 0})->Args({1920, 700, 1})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_FreehandDragStep)->Apply(DragSizes);
BENCHMARK(BM_SelectDragStep)->Apply(DragSizes);
BENCHMARK(BM_LineDrawDragStep)->Apply(DragSizes);
BENCHMARK(BM_FreehandWholeStroke)->Args({1280, 400})->Args({1920, 700})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreehandWriteOnly)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
