// The repeat search: one pass over 500,000 entries with many repeats, and side by side with
// the every-entry-against-every-later-one search on 20,000 entries (same output checked).
#include "common/text/Cp1251.h"
#include "editor/analysis/RepeatSearch.h"
#include "tests/support/QuadraticRepeats.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace dorvant;

namespace {

// About one distinct defect in eight entries: places, phrases and stations of a real unit.
EntryList entries(int count)
{
    EntryList list;
    list.reserve(static_cast<std::size_t>(count));
    const int distinct = count / 8;
    for (int i = 0; i < count; ++i) {
        const int k = (i * 7919) % distinct;
        DefectEntry e;
        e.Place = cp("км ") + QByteArray::number(k % 400) + cp(" ПК ") + QByteArray::number(k % 10);
        e.PhraseCode = static_cast<quint8>(k % 3 == 0 ? 0 : k % 121 + 1);
        e.FreeText = cp("Мусор в междупутье ") + QByteArray::number(k % 7);
        e.Station = cp("Станция ") + QByteArray::number(k / 400);
        e.SectionNo = QByteArray::number(k % 9 + 1);
        e.Deadline = 39520 + i % 30;
        list.push_back(e);
    }
    return list;
}

void BM_RepeatSearch(benchmark::State& state)
{
    const EntryList list = entries(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const RepeatSearchResult found = FindRepeats(list);
        benchmark::DoNotOptimize(found.distinct);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RepeatSearch)->Arg(20000)->Arg(500000)->Unit(benchmark::kMillisecond);

void BM_RepeatSearchQuadratic(benchmark::State& state)
{
    const EntryList list = entries(static_cast<int>(state.range(0)));
    // The one-pass search timed beside it, best of 20, so the ratio is of one run.
    using Clock = std::chrono::steady_clock;
    RepeatSearchResult fast;
    Clock::duration fastest = Clock::duration::max();
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        fast = FindRepeats(list);
        fastest = std::min(fastest, Clock::now() - start);
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        const RepeatSearchResult slow = quadraticRepeats(list);
        const auto slowTime = Clock::now() - start;
        if (slow.groups != fast.groups || slow.distinct != fast.distinct) {
            state.SkipWithError("the one-pass search differs from the quadratic one");
            break;
        }
        state.counters["times_faster"] =
            std::chrono::duration<double>(slowTime) / std::chrono::duration<double>(fastest);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RepeatSearchQuadratic)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
