// The dashboard against the analysis on the same folder of 10,000 acts of 50 entries:
// `dorvant-cli stats --json` and `analyze` as processes (wall time, cpu_ms, peak_MiB), the
// "Сводка" window from opening to its charts against the analysis scan in this process,
// and the peak memory of `stats` over 1,000, 10,000 and 50,000 acts.
//   build/bench/bench_dashboard
//   build/bench/bench_dashboard --make-folder DIR ACTS   (a folder to look at)
#include "bench/CliProcess.h"
#include "bench/DashboardActs.h"
#include "editor/analysis/ActScan.h"
#include "editor/analysis/ResponsibleSummary.h"
#include "editor/shell/DashboardWindow.h"
#include "editor/shell/RecordingDialogs.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>

using namespace dorvant;

namespace {

const QString kToday = QStringLiteral("20.12.2024");

QString folderOf(int acts)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& dir = folders[acts];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        if (!bench::makeDashboardFolder(dir->path(), acts)) {
            std::abort();
        }
    }
    return dir->path();
}

void CliAnalyze(benchmark::State& state)
{
    benchmarkCli(state,
                 {QStringLiteral("analyze"), folderOf(10000), QStringLiteral("--today"), kToday});
}
BENCHMARK(CliAnalyze)->Unit(benchmark::kMillisecond)->UseManualTime();

void CliStatsJson(benchmark::State& state)
{
    benchmarkCli(state, {QStringLiteral("stats"), folderOf(static_cast<int>(state.range(0))),
                         QStringLiteral("--today"), kToday, QStringLiteral("--json")});
}
BENCHMARK(CliStatsJson)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void CliStatsPng(benchmark::State& state)
{
    benchmarkCli(state,
                 {QStringLiteral("stats"), folderOf(10000), QStringLiteral("--today"), kToday,
                  QStringLiteral("--png"), folderOf(10000) + QStringLiteral("/../s.png")});
}
BENCHMARK(CliStatsPng)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// What "Анализ актов" does before it shows anything: the scan and the per-person summary.
void WindowAnalysisScan(benchmark::State& state)
{
    const QString folder = folderOf(10000);
    for (auto _ : state) {
        EntryList entries;
        std::vector<DayNumber> dates;
        ScanActs(folder, entries, dates, parseShortDate(kToday));
        benchmark::DoNotOptimize(ResponsibleSummary(entries, parseShortDate(kToday)));
    }
}
BENCHMARK(WindowAnalysisScan)->Unit(benchmark::kMillisecond)->Iterations(3);

// "Сводка" from opening to the four charts on screen.
void WindowDashboard(benchmark::State& state)
{
    const QString folder = folderOf(10000);
    RecordingDialogs dialogs;
    for (auto _ : state) {
        auto* window = new DashboardWindow(folder, parseShortDate(kToday), dialogs);
        window->show();
        while (!window->loaded()) {
            QApplication::processEvents();
        }
        QApplication::processEvents();
        window->grab();
        delete window;
    }
}
BENCHMARK(WindowDashboard)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 4 && args.at(1) == QStringLiteral("--make-folder")) {
        return bench::makeDashboardFolder(args.at(2), args.at(3).toInt()) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
