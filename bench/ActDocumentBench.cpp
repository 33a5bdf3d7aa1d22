/*
 * Times the building and writing of one act document of 10,000 entries. Phrases, header, entries
 * and the target folder are made once before the timed loop, so an iteration pays only for a fresh
 * WordApp and WriteActDocument.
 */
#include "bench/BenchActs.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/word/ActDocumentBuilder.h"
#include "editor/word/DocxWriter.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace dorvant;

namespace {

constexpr int kEntries = 10000;

// The whole act document: built through the toolkit and written as a .docx file.
void ActToDocx(benchmark::State& state)
{
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    const ActHeader h = bench::documentHeader();
    const EntryList list = bench::documentEntries(kEntries);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ПД-3 12.03.2008.doc"));
    NoProgress progress;
    for (auto _ : state) {
        WordApp app;
        const ActDocumentResult r = WriteActDocument(app, h, list, phrases, path, false, progress);
        if (r.outcome != ActDocumentOutcome::Built) {
            state.SkipWithError("document not written");
        }
    }
    state.counters["entries"] = kEntries;
}
// CPU time is taken for the whole process, so work on other threads would be counted too.
BENCHMARK(ActToDocx)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
