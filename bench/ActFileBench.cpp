#include "bench/BenchActs.h"
#include "common/text/JsonStream.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/ActJson.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace dorvant;

namespace {

constexpr int kEntries = 100000;

const ActContent& act()
{
    static const ActContent instance = bench::makeAct(kEntries);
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

// The act as JSON into a sink that drops it: the writer alone, without the console.
void WriteActJsonStream(benchmark::State& state)
{
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    std::FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        JsonStream json(sink);
        WriteActJson(json, act(), phrases, 39600);
        json.flush();
    }
    std::fclose(sink);
}
BENCHMARK(WriteActJsonStream)->Unit(benchmark::kMillisecond);

// The act read back from its JSON text as convert reads it, from memory.
// The act's JSON `text` read back once per iteration.
void readBackEachIteration(benchmark::State& state, QByteArray& text)
{
    for (auto _ : state) {
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        ActContent back;
        QString error;
        if (!ReadActJson(buffer, QStringLiteral("bench.json"), back, error)) {
            state.SkipWithError("the JSON did not read back");
        }
        benchmark::DoNotOptimize(back);
    }
}

void ReadActJsonText(benchmark::State& state)
{
    QByteArray text;
    {
        JsonStream json(text);
        WriteActJson(json, act(), PhraseTable::fromCaptionData(), 39600);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    readBackEachIteration(state, text);
}
BENCHMARK(ReadActJsonText)->Unit(benchmark::kMillisecond);

// One header text of the given size in MB read back: the time grows with the size, not
// with its square (each piece used to scan the text again from its start).
void ReadLongHeaderText(benchmark::State& state)
{
    ActContent act;
    act.header.InspectionDate = "12.03.2008";
    act.header.Station = QByteArray(state.range(0) << 20, 'x');
    QByteArray text;
    {
        JsonStream json(text);
        WriteActJson(json, act, PhraseTable::fromCaptionData(), 39600);
    }
    readBackEachIteration(state, text);
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(ReadLongHeaderText)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
