#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Runs the built dorvant-cli (DORVANT_CLI, or the program DORVANT_BENCH_CLI names, to compare
// with another build) as a user would and measures what a user sees: the wall time from
// start to exit and the peak resident memory of that process alone.
struct CliProcessRun
{
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0; // user and system
    long peakKiB = 0;
};

inline CliProcessRun runCliProcess(const QStringList& args)
{
    const char* other = std::getenv("DORVANT_BENCH_CLI");
    const std::string program = other != nullptr && *other != 0 ? other : DORVANT_CLI;
    std::vector<std::string> strings{program};
    for (const QString& arg : args) {
        strings.push_back(arg.toStdString());
    }
    std::vector<char*> argv;
    for (std::string& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    // What the command prints goes nowhere: the time to write it is still spent.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    CliProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    int status = 0;
    rusage usage{};
    const pid_t waited = wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    run.ok = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakKiB = usage.ru_maxrss;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

// One benchmark iteration per run of the command, timed by the wall clock; the CPU time
// per run (cpu_ms, which a loaded machine does not inflate) and the peak memory of the
// largest run (peak_MiB) go alongside.
inline void benchmarkCli(benchmark::State& state, const QStringList& args)
{
    long peak = 0;
    double cpu = 0;
    for (auto _ : state) {
        const CliProcessRun run = runCliProcess(args);
        if (!run.ok) {
            state.SkipWithError("dorvant-cli failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakKiB);
        cpu += run.cpuSeconds;
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}
