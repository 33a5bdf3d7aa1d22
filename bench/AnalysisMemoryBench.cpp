// The merged list of the window's act analysis as the window holds it: every entry as a
// DefectEntry (five heap strings each) against the compact list, with the acts' dates
// beside either. Reports the heap bytes the list holds after the scan, per entry.
//   python3 bench/make_acts.py /tmp/acts 10000 50
//   DORVANT_BENCH_ACTS=/tmp/acts build/bench/bench_analysis_memory
#include "editor/analysis/ActScan.h"
#include "editor/storage/CompactEntryList.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>

using namespace dorvant;

namespace {

constexpr DayNumber kToday = 39519; // 12.03.2008, the generator's today

QString actsFolder()
{
    const char* folder = std::getenv("DORVANT_BENCH_ACTS");
    return folder ? QString::fromLocal8Bit(folder) : QString();
}

// Large blocks are mapped apart from the arena: counted too.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qint64>(info.uordblks + info.hblkhd);
}

void report(benchmark::State& state, qint64 before, std::size_t entries)
{
    const qint64 held = heapInUse() - before;
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["MiB"] = static_cast<double>(held) / (1 << 20);
    state.counters["bytes_per_entry"] =
        entries == 0 ? 0.0 : static_cast<double>(held) / static_cast<double>(entries);
}

void BM_MergedListHeldAsEntries(benchmark::State& state)
{
    const QString folder = actsFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("DORVANT_BENCH_ACTS is not set");
        return;
    }
    for (auto _ : state) {
        const qint64 before = heapInUse();
        EntryList list;
        std::vector<DayNumber> dates;
        {
            const ScanResult scan = ScanActs(folder, list, dates, kToday);
            benchmark::DoNotOptimize(scan.counts.total);
        }
        report(state, before, list.size());
    }
}
BENCHMARK(BM_MergedListHeldAsEntries)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MergedListHeldCompactly(benchmark::State& state)
{
    const QString folder = actsFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("DORVANT_BENCH_ACTS is not set");
        return;
    }
    for (auto _ : state) {
        const qint64 before = heapInUse();
        CompactEntryList list;
        std::vector<DayNumber> dates;
        {
            ActScanFold::Sink sink;
            sink.add = [&](const DefectEntry& entry, DayNumber inspection) {
                list.push_back(entry);
                dates.push_back(inspection);
            };
            sink.clear = [&] {
                list.clear();
                dates.clear();
            };
            ActScanFold fold(kToday, std::move(sink));
            ScanActsInto(folder, fold);
            benchmark::DoNotOptimize(fold.result().counts.total);
        }
        report(state, before, list.size());
    }
}
BENCHMARK(BM_MergedListHeldCompactly)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
