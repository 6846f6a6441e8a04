#ifndef BENCHMAIN_H
#define BENCHMAIN_H

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <vector>

// The fastest repetition, reported beside the median: on a shared machine
// it is the figure least moved by other work.
inline double minimumOf(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// Every benchmark runs inside an application object on the offscreen
// platform (unless the caller chose another), so widgets can be shown and
// painted as on screen without a display.
#define NIBORA_BENCHMARK_MAIN() \
    int main(int argc, char **argv) \
    { \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) \
            qputenv("QT_QPA_PLATFORM", "offscreen"); \
        QApplication app(argc, argv); \
        benchmark::Initialize(&argc, argv); \
        benchmark::RunSpecifiedBenchmarks(); \
        benchmark::Shutdown(); \
        return 0; \
    }

#endif // BENCHMAIN_H
