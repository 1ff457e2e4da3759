// The paced bulk transfer against its ideal: a 512-frame dump (25643 bytes) in
// blocks of 256 bytes, one block per tick of a 10 ms timer, is 101 ticks and
// ideally 1010 ms from Send to the last block. The dump goes through the same
// road as the program's Send (timer tick -> BulkTransfer -> MidiLink ->
// RtMidi's JACK output) to a probe client on a private JACK server, which
// checks every byte.
//
//   build/bench/transfer_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Reported: the wall time to the last block (manual time), the time until the
// probe has every byte (polled every 5 ms), the ideal, and the shortest gap
// between two ticks, which must not fall below the interval. The timer is
// restarted at each tick, as the program does; the coarse timer is there for
// comparison (it may fire up to 5% early).

#include "jack_rig.h"
#include "midi/bulk_transfer.h"
#include "midi/midi_link.h"
#include "midi/rtmidi_port.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

using namespace vocalith;

constexpr int kFrames = 512;
constexpr int kBlockSize = 256;
constexpr int kIntervalMs = 10;

std::vector<std::uint8_t> Dump()
{
    std::vector<std::uint8_t> dump(static_cast<std::size_t>(50 * kFrames + 43));
    for (std::size_t i = 0; i < dump.size(); ++i)
        dump[i] = static_cast<std::uint8_t>((i * 31) & 0x7F);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    return dump;
}

struct Rig {
    test::JackRig jack;
    RtMidiOutPort out{MidiSystem::Jack};
    Rig()
    {
        if (OpenConfiguredOutput(out, jack.probeIn()) != PortOpening::Open || !jack.waitConnected(jack.probeIn()))
            throw std::runtime_error("cannot reach the probe: " + out.lastError());
    }
};

Rig& SharedRig()
{
    static Rig rig;
    return rig;
}

// Arg: the timer type (0 precise, as the program uses, 1 coarse for comparison).
void BM_PacedTransfer(benchmark::State& state)
{
    Rig& rig = SharedRig();
    MidiLink link(&rig.out, [] { return true; });
    BulkTransfer transfer(link);
    const auto dump = Dump();
    const double ideal = 101.0 * kIntervalMs;
    double arrivedTotal = 0;
    double minGapMs = 1e9;
    int runs = 0;

    for (auto _ : state) {
        rig.jack.clearReceived();
        QTimer timer;
        timer.setTimerType(state.range(0) == 0 ? Qt::PreciseTimer : Qt::CoarseTimer);
        timer.setInterval(kIntervalMs);
        QElapsedTimer clock;
        qint64 lastBlockNs = 0;
        qint64 previousTickNs = -1;
        bool over = false;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (previousTickNs >= 0)
                minGapMs = std::min(minGapMs, static_cast<double>(now - previousTickNs) / 1e6);
            previousTickNs = now;
            timer.start();   // as the program does: a whole interval after each tick
            if (transfer.tick(kBlockSize)) {
                lastBlockNs = clock.nsecsElapsed();
                timer.stop();
                over = true;
            }
        });
        clock.start();
        transfer.start(dump);
        timer.start();
        while (!over)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!rig.jack.waitReceived(dump.size()))
            state.SkipWithError("the probe did not get every byte");
        const double arrivedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (rig.jack.received() != dump)
            state.SkipWithError("the probe got other bytes than the dump");
        state.SetIterationTime(static_cast<double>(lastBlockNs) / 1e9);
        arrivedTotal += arrivedMs;
        ++runs;
    }
    state.counters["ideal_ms"] = ideal;
    state.counters["arrived_ms"] = runs ? arrivedTotal / runs : 0;
    // Pacing promises at most one block per interval: no gap may be shorter.
    state.counters["min_gap_ms"] = minGapMs;
    state.SetLabel(state.range(0) == 0 ? "precise timer" : "coarse timer");
}

}  // namespace

BENCHMARK(BM_PacedTransfer)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
