#include "common/text/Cp1251.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/word/ActDocumentBuilder.h"
#include "editor/word/DocxWriter.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace dorvant;

namespace {

constexpr int kEntries = 10000;

ActHeader header()
{
    ActHeader h;
    h.InspectionDate = "12.03.2008";
    h.SectionNo = "3";
    h.Station = cp("Луговая");
    h.ForemanName = cp("Иванов И.И.");
    h.ChairmanName = cp("Петров П.П.");
    h.ChairmanPost = cp("ПЧ");
    h.Member1Name = cp("Сидоров С.С.");
    h.Member1Post = cp("ПЧЗ");
    return h;
}

// Catalogue phrases and free texts over three stations, some eliminated.
EntryList entries(int count)
{
    const QByteArray stations[] = {cp("Луговая"), cp("Перегон Луговая - Сосновка"), cp("Сосновка")};
    EntryList list;
    list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        DefectEntry e;
        e.Place = cp("Стр.") + QByteArray::number(i % 150 + 1);
        e.PhraseCode = static_cast<quint8>(i % 122);
        if (usesFreeText(e.PhraseCode)) {
            e.FreeText = cp("Убрать посторонние предметы с междупутья.");
        }
        e.Deadline = 39520 + i % 40;
        e.ResponsibleIndex = static_cast<quint8>(i % 5);
        e.EliminationDate = i % 3 == 0 ? 39530 : 0;
        e.Station = stations[i * 3 / count];
        e.SectionNo = "3";
        list.push_back(std::move(e));
    }
    return list;
}

// The whole act document: built through the toolkit and written as a .docx file.
void ActToDocx(benchmark::State& state)
{
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    const ActHeader h = header();
    const EntryList list = entries(kEntries);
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
BENCHMARK(ActToDocx)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
