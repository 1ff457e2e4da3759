// Reading a .syx of junk: 4 MiB of F0 bytes (each a message broken off at
// once) and one dump after them, through the scan, the loader and the
// descriptions --info prints. The heap's peak during a pass is counted and
// must stay within a small multiple of the file: the benchmark fails when it
// does not.
//
//   build/bench/sysex_scan_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include "model/sysex.h"
#include "model/sysex_messages.h"
#include "model/template.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};

void* Counted(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    const std::size_t live = gLive += malloc_usable_size(p);
    for (std::size_t peak = gPeak; live > peak && !gPeak.compare_exchange_weak(peak, live);) {
    }
    return p;
}

void Uncounted(void* p) noexcept
{
    if (!p)
        return;
    gLive -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return Counted(n); }
void* operator new[](std::size_t n) { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

namespace {

using namespace vocalith;

// Heap bytes a pass may take per byte of the file.
constexpr double kMostBytesPerFileByte = 4.0;

void BM_JunkSyx4MiB(benchmark::State& state)
{
    TFSeq doc = MakeTemplateFSeq();
    std::vector<std::uint8_t> file(4u << 20, 0xF0);
    std::vector<std::uint8_t> dump(static_cast<std::size_t>(SysexLength(doc)));
    FSeqToSysex(doc, dump.data());
    file.insert(file.end(), dump.begin(), dump.end());
    double worst = 0;
    for (auto _ : state) {
        const std::size_t before = gLive;
        gPeak = before;
        const std::vector<SysexMessage> messages = ScanSysexMessages(file);
        std::size_t text = 0;
        for (const SysexMessage& m : messages)
            text += DescribeSysexMessage(m).size();
        TFSeq loaded = doc;
        const bool taken = bool(FSeqLoadSysexBytes(loaded, file.data(), file.size(), "junk.syx"));
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(taken);
        worst = std::max(worst, static_cast<double>(gPeak - before) / static_cast<double>(file.size()));
    }
    state.counters["heap_per_file_byte"] = worst;
    if (worst > kMostBytesPerFileByte)
        state.SkipWithError("the scan's heap grew beyond 4 bytes per byte of the file");
}
BENCHMARK(BM_JunkSyx4MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
