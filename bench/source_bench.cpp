// A source sound of an hour (48 kHz, silence, sparse on disk) under the
// curves: linked whole, it is refused from its header; its longest stretch an
// FSeq can show is read and turned into the spectrogram. The process's peak
// memory must stay under 300 MB: the benchmark fails when it does not.
//
//   build/bench/source_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include "import/source_view.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vocalith;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kSeconds = 3600;
constexpr double kMostMegabytes = 300;

const std::filesystem::path& HourFile()
{
    static const std::filesystem::path file = [] {
        const auto path = std::filesystem::temp_directory_path() / "vocalith-source-bench-hour.wav";
        const std::uint32_t bytes = kRate * kSeconds * 2;
        std::string w = "RIFF";
        const auto le = [&w](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                w += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        le(36 + bytes, 4);
        w += "WAVEfmt ";
        for (const auto& [v, n] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {kRate, 4}, {kRate * 2, 4}, {2u, 2}, {16u, 2}})
            le(v, n);
        w += "data";
        le(bytes, 4);
        std::ofstream(path, std::ios::binary) << w;
        std::filesystem::resize_file(path, w.size() + bytes);
        return path;
    }();
    return file;
}

double PeakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void Check(benchmark::State& state)
{
    const double peak = PeakMegabytes();
    state.counters["peak_MB"] = peak;
    if (peak > kMostMegabytes)
        state.SkipWithError("the process took more than 300 MB");
}

void BM_HourLinkedWhole(benchmark::State& state)
{
    const SourceLink link{HourFile().string(), 0, 0, 512, false};
    for (auto _ : state) {
        const double seconds = SourceStretchSeconds(link);
        benchmark::DoNotOptimize(SourceTooLongText(link.file, seconds, link.frames));
    }
    Check(state);
}
BENCHMARK(BM_HourLinkedWhole)->Unit(benchmark::kMicrosecond);

void BM_HourLongestStretch(benchmark::State& state)
{
    const SourceLink link{HourFile().string(), 1800, LongestClipSeconds(3), 512, false};
    for (auto _ : state) {
        SourceView view = ReadSourceView(link);
        benchmark::DoNotOptimize(view.spectrogram.level.data());
    }
    Check(state);
}
BENCHMARK(BM_HourLongestStretch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
