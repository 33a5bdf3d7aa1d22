// The analysis scan of a folder of 10,000 acts of 50 entries, side by side with reading the
// same files as `cat` does; and the register of the same acts exported as a spreadsheet.
#include "common/text/Cp1251.h"
#include "editor/analysis/ActScan.h"
#include "editor/analysis/DefectRegister.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActFile.h"
#include "editor/word/RegisterWorkbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace dorvant;

namespace {

// The product of these two, 500,000, is the total that both the scan and the export below are
// checked against, so changing either one resizes the folder and the checks together.
constexpr int kActs = 10000;
constexpr int kEntries = 50;

// The folder, made once for the whole run.
const QString& actsFolder()
{
    // Both statics are set up on the first call only. The directory must be declared before the
    // flag, because the initialiser of the flag writes into it, and being static it stays on disk
    // until normal program exit.
    static QTemporaryDir dir;
    static const bool made = [] {
        ActContent act;
        act.header.InspectionDate = "12.03.2008";
        act.header.SectionNo = "3";
        act.header.Station = cp("Луговая");
        act.header.ForemanName = cp("Иванов И.И.");
        for (int i = 0; i < kEntries; ++i) {
            DefectEntry entry;
            entry.Place = cp("Стр.") + QByteArray::number(i + 1);
            entry.PhraseCode = static_cast<quint8>(i % 80 + 1);
            entry.Deadline = 39520 + i % 30;
            entry.ResponsibleIndex = static_cast<quint8>(i % 5);
            // Every third entry, i = 0, 3, ... 48, carries an elimination date: 17 of the 50. The
            // other 33 hold 0.
            entry.EliminationDate = i % 3 == 0 ? 39530 : 0;
            entry.Station = act.header.Station;
            entry.SectionNo = "3";
            act.entries.push_back(entry);
        }
        // The act is serialised once and the same bytes go into every file, so the files differ by
        // name only.
        const QByteArray bytes = WriteActBytes(act.header, act.entries);
        for (int n = 0; n < kActs; ++n) {
            // The number is padded to five digits, so n = 42 gives "ПД-3 00042.cod" and no two
            // files share a name.
            QFile file(dir.filePath(QStringLiteral("ПД-3 %1.cod").arg(n, 5, 10, QLatin1Char('0'))));
            // A short write counts as a failure too, since a cut file would change what is
            // measured.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                return false;
            }
        }
        return true;
    }();
    // Timings over a half-made folder would mean nothing, so the whole run stops here.
    if (!made) {
        std::abort();
    }
    static const QString path = dir.path();
    return path;
}

void BM_CatIntoDevNull(benchmark::State& state)
{
    // Calling actsFolder here, before the loop, keeps the making of the files out of the timing.
    // The "+" hands many files to each cat, so the figure is not dominated by starting 10,000
    // processes.
    const QByteArray command = "cd '" + QFile::encodeName(actsFolder()) +
                               "' && find . -maxdepth 1 -name '*.cod' -exec cat {} + > /dev/null";
    for (auto _ : state) {
        if (std::system(command.constData()) != 0) {
            state.SkipWithError("cat failed");
        }
    }
}
// The reading happens in child processes, whose work this process's own CPU time would miss, hence
// real time.
BENCHMARK(BM_CatIntoDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanActs(benchmark::State& state)
{
    const QString& folder = actsFolder();
    for (auto _ : state) {
        // The list and the dates start empty in each iteration, so no scan adds to the results of
        // the one before.
        EntryList list;
        std::vector<DayNumber> dates;
        const ScanResult scan = ScanActs(folder, list, dates, 39600);
        // A scan that lost entries would look fast, so the count must come to 10,000 * 50.
        if (scan.counts.total != kActs * kEntries) {
            state.SkipWithError("not every entry was read");
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["entries"] = kActs * kEntries;
}
BENCHMARK(BM_ScanActs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegisterExport(benchmark::State& state)
{
    const QString& folder = actsFolder();
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    // The workbook goes to a folder of its own, which leaves the acts folder as the scan benchmark
    // expects it.
    QTemporaryDir out;
    for (auto _ : state) {
        const RegisterExport exported =
            ExportRegister(folder, phrases, 39600, out.filePath(QStringLiteral("r.xlsx")));
        if (!exported.written || exported.rows != kActs * kEntries) {
            state.SkipWithError("the register was not written");
        }
    }
    state.counters["rows"] = kActs * kEntries;
}
BENCHMARK(BM_RegisterExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
