// dorvant-cli as a user runs it, one process per iteration: wall time from start to exit,
// CPU time (cpu_ms) and the peak memory of that process (peak_MiB). The acts are made and
// written by short-lived children, so that this process stays small: a child started from
// a large process would be charged with its parent's peak memory.
#include "bench/BenchActs.h"
#include "bench/CliProcess.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace dorvant;

namespace {

// Runs `work` in a child process; false when it did not succeed.
bool inChild(const std::function<bool()>& work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

class Files
{
public:
    Files()
    {
        const QString large = act100k();
        const QString document = act10k();
        const bool made = inChild([&] {
            QString error;
            const ActContent act = bench::makeAct(100000);
            return SaveActFile(large, act.header, act.entries, error) &&
                   SaveActFile(document, bench::documentHeader(), bench::documentEntries(10000),
                               error);
        });
        if (!made || !runCliProcess({QStringLiteral("convert"), large, json100k()}).ok) {
            std::abort();
        }
    }
    QString act100k() const { return path("act100k.cod"); }
    QString json100k() const { return path("act100k.json"); }
    QString act10k() const { return path("act10k.cod"); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private:
    QTemporaryDir m_dir;
};

const Files& files()
{
    static const Files instance;
    return instance;
}

// An act of 100,000 entries (6.7 MB; 68 MB as JSON).
void CliShowJson(benchmark::State& state)
{
    benchmarkCli(state, {QStringLiteral("show"), files().act100k(), QStringLiteral("--json")});
}
BENCHMARK(CliShowJson)->Unit(benchmark::kMillisecond)->UseManualTime();

void CliShowText(benchmark::State& state)
{
    benchmarkCli(state, {QStringLiteral("show"), files().act100k()});
}
BENCHMARK(CliShowText)->Unit(benchmark::kMillisecond)->UseManualTime();

void CliConvertToJson(benchmark::State& state)
{
    benchmarkCli(state, {QStringLiteral("convert"), files().act100k(), files().path("out.json")});
}
BENCHMARK(CliConvertToJson)->Unit(benchmark::kMillisecond)->UseManualTime();

void CliConvertToCod(benchmark::State& state)
{
    benchmarkCli(state, {QStringLiteral("convert"), files().json100k(), files().path("out.cod")});
}
BENCHMARK(CliConvertToCod)->Unit(benchmark::kMillisecond)->UseManualTime();

// The act document of 10,000 entries in three stations.
void CliDocument(benchmark::State& state)
{
    benchmarkCli(state, {QStringLiteral("document"), files().act10k(), QStringLiteral("-o"),
                         files().path("act10k.doc"), QStringLiteral("--today"),
                         QStringLiteral("20.03.2008")});
}
BENCHMARK(CliDocument)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
