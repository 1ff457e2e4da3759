// A full repaint of the tracker's grid at its default size on the offscreen
// platform: every visible cell filled, shaded and, in the worst case, holding
// a text. The grid repaints on every key and every selection step, so one
// repaint has to stay far below a key's repeat interval (aim: under 4 ms).
//
//   build/bench/tracker_grid_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "model/template.h"
#include "tracker/tracker_grid.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace vocalith;

// Every frame differs from the one before in every curve, so that every
// cell shows a text; or the plain template, which shows only row 1.
TFSeq SceneFSeq(bool everyCell)
{
    TFSeq doc = MakeTemplateFSeq();
    FSeqSetHeader(doc, HeaderField::FrameFormat, 3);
    if (!everyCell)
        return doc;
    for (int f = 0; f < kMaxFrames; ++f) {
        FSeqSetPitch(doc, f, 8192 + (f % 2) * 1200 + f * 7);
        for (int op = 0; op < kOperators; ++op) {
            FSeqSetVFreq(doc, f, op, 9000 + (f % 2) * 600 + op * 500);
            FSeqSetUFreq(doc, f, op, 10000 + ((f + 1) % 2) * 600 + op * 400);
            FSeqSetVLevel(doc, f, op, (f * 3 + op) % 128);
            FSeqSetULevel(doc, f, op, (f * 5 + op) % 128);
        }
    }
    return doc;
}

void BM_TrackerGridRepaint(benchmark::State& state)
{
    TrackerPattern cells;
    OpenFromFSeq(cells, SceneFSeq(state.range(0) != 0), 1);
    auto grid = std::make_unique<TrackerGrid>(cells);
    grid->resize(grid->sizeHint());
    grid->show();
    grid->setFocus();
    grid->selectCell(5, 10);
    grid->extendSelection(20, 30);
    QApplication::processEvents();
    for (auto _ : state)
        grid->viewport()->repaint();
    state.counters["rows"] = grid->visibleRows();
}

}  // namespace

BENCHMARK(BM_TrackerGridRepaint)->ArgName("everyCell")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
