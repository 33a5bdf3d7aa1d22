#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace dorvant;

namespace {

constexpr int kEntries = 100000;

// An act of the given size with the mix an inspection produces: catalogue phrases,
// measured heads, free texts, named responsibles, some entries eliminated.
ActContent makeAct(int count)
{
    ActContent act;
    act.header.InspectionDate = QByteArray("12.03.2008");
    act.header.SectionNo = QByteArray("3");
    act.header.Station = cp("Луговая");
    act.header.ForemanName = cp("Иванов И.И.");
    act.header.ChairmanName = cp("Петров П.П.");
    act.header.ChairmanPost = cp("ПЧ");
    act.entries.reserve(static_cast<size_t>(count));
    const QByteArray station = cp("Луговая");
    const QByteArray freeText = cp("Убрать посторонние предметы с междупутья.");
    const QByteArray person = cp("Сидоров С.С.");
    for (int i = 0; i < count; ++i) {
        DefectEntry entry;
        entry.Place = cp("Стр.") + QByteArray::number(i % 150 + 1) + cp(" (км 12 ПК 3 - ПК 4)");
        entry.PhraseCode = static_cast<quint8>(i % 122);
        if (usesFreeText(entry.PhraseCode)) {
            entry.FreeText = entry.PhraseCode == 0 ? freeText : QByteArray("1530.");
        }
        entry.Deadline = 39520 + i % 40;
        entry.ResponsibleIndex = static_cast<quint8>(i % 7);
        if (usesResponsibleText(entry.ResponsibleIndex)) {
            entry.ResponsibleText = person;
        }
        entry.EliminationDate = i % 3 == 0 ? 39530 + i % 20 : 0;
        entry.Station = station;
        entry.SectionNo = QByteArray("3");
        act.entries.push_back(std::move(entry));
    }
    return act;
}

const ActContent& act()
{
    static const ActContent instance = makeAct(kEntries);
    return instance;
}

void WriteAct(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteActBytes(act().header, act().entries));
    }
}
BENCHMARK(WriteAct)->Unit(benchmark::kMillisecond);

void ReadAct(benchmark::State& state)
{
    const QByteArray bytes = WriteActBytes(act().header, act().entries);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) {
        ActContent back;
        QString error;
        if (!ReadActBytes(bytes, QStringLiteral("bench.cod"), back, error)) {
            state.SkipWithError("the act did not read back");
        }
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(ReadAct)->Unit(benchmark::kMillisecond);

// The whole way through the disk: atomic save, then load.
void SaveAndLoadAct(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.cod"));
    for (auto _ : state) {
        QString error;
        ActContent back;
        if (!SaveActFile(path, act().header, act().entries, error) ||
            LoadActFile(path, back, error) != ActLoadResult::Loaded) {
            state.SkipWithError("save or load failed");
        }
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(SaveAndLoadAct)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
