// Start-up: exec of the program to its first painted frame on the offscreen
// platform with a 3840 x 2160 screen (the argument is the screen's height), and its peak resident
// memory then. The program itself prints nothing, so startup_probe (the same start-up with a report
// at the first frame) stands in for it, with a data folder of its own (XDG_DATA_HOME) for the
// recovery journal it keeps as the program does. Floor: the same launcher showing a bare main
// window with an empty central widget.

#include "benchmain.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

#ifndef NIBORA_PROBE
#error "NIBORA_PROBE must name the startup_probe executable"
#endif

namespace {

struct Report
{
    int width = 0, height = 0;
    long peakKiB = 0;
    double seconds = 0;
};

// A data folder for the probes, away from the user's recovery journals, removed at exit.
const std::string &dataFolder()
{
    static const struct Folder
    {
        std::string path;
        Folder()
        {
            std::string name = (std::filesystem::temp_directory_path() / "nibora-startup-XXXXXX");
            path = mkdtemp(name.data()) ? name : std::string();
        }
        ~Folder()
        {
            if (!path.empty())
                std::filesystem::remove_all(path);
        }
    } folder;
    return folder.path;
}

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool runProbe(bool floor, int height, Report *report)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);

    // NIBORA_STARTUP_PLATFORM=xcb starts it on the X server of DISPLAY instead.
    const char *platform = std::getenv("NIBORA_STARTUP_PLATFORM");
    // On the offscreen platform the screen is height * 16 / 9 x height.
    const std::string screen = std::to_string(height * 16 / 9) + "x" + std::to_string(height);
    std::vector<std::string> args
            = {NIBORA_PROBE, "-platform",
               platform && *platform
                       ? std::string(platform)
                       : "offscreen:configfile=" NIBORA_BENCH_DIR "/screen-" + screen + ".json"};
    if (floor)
        args.emplace_back("--floor");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "NIBORA_START_NS=", 16) != 0 && std::strncmp(*e, "QT_QPA_", 7) != 0
            && std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0)
            env.emplace_back(*e);
    }
    if (dataFolder().empty())
        return false;
    // Each start finds the folder as after a clean exit: the probe quits
    // without the close prompt, which leaves its journal as a crash would.
    for (const auto &entry : std::filesystem::directory_iterator(dataFolder()))
        std::filesystem::remove_all(entry.path());
    env.push_back("XDG_DATA_HOME=" + dataFolder());
    const qint64 start = monotonicNs();
    env.push_back("NIBORA_START_NS=" + std::to_string(start));
    std::vector<char *> envp;
    for (std::string &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    bool ok = false;
    if (spawned == 0) {
        FILE *stream = fdopen(out[0], "r");
        long long ns = 0;
        ok = std::fscanf(stream, "%d %d %ld %lld", &report->width, &report->height,
                         &report->peakKiB, &ns)
                == 4;
        report->seconds = double(ns) / 1e9;
        std::fclose(stream);
        int status = 0;
        waitpid(pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        close(out[0]);
    }
    return ok;
}

void startup(benchmark::State &state, bool floor)
{
    Report report;
    for (auto _ : state) {
        if (!runProbe(floor, int(state.range(0)), &report)) {
            state.SkipWithError("startup_probe failed");
            return;
        }
        state.SetIterationTime(report.seconds);
    }
    state.counters["peak_MiB"] = double(report.peakKiB) / 1024;
    const double frameMiB = double(report.width) * report.height * 4 / (1024 * 1024);
    state.counters["budget_MiB"] = 3 * frameMiB + 40; // one layer + two frames + 40 MiB
    state.SetLabel(std::to_string(report.width) + "x" + std::to_string(report.height));
}

void BM_Startup(benchmark::State &state)
{
    startup(state, false);
}

void BM_StartupFloor(benchmark::State &state)
{
    startup(state, true);
}

// At 1080p, 4K and 8K, ten starts a repetition, each timed by the probe.
void startupCases(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ComputeStatistics("min", minimumOf)
            ->UseManualTime()
            ->Iterations(10)
            ->Arg(1080)
            ->Arg(2160)
            ->Arg(4320)
            ->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Startup)->Apply(startupCases);
BENCHMARK(BM_StartupFloor)->Apply(startupCases);

NIBORA_BENCHMARK_MAIN()
