#!/usr/bin/env bash
# Runs every benchmark with repetitions and prints the table of medians and
# ratios that bench/README.md shows. Usage: bench/run.sh [BUILD_DIR] [REPETITIONS]
set -euo pipefail
build=${1:-build}
reps=${2:-5}
out="$build/bench-results"
mkdir -p "$out"
# Each repetition runs for at least MIN_TIME seconds of measured time (the
# move benchmarks also repaint, untimed, between frames, so they take longer).
min_time=${MIN_TIME:-0.1}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# Repetitions of every case run in random order, so that each figure and its
# floor are timed in the same round, under the same load.
# bench_move's matrix has 159 cases, each repetition set up anew: MOVE_MIN_TIME
# (default 0.02) keeps it to about two and a half minutes at 5 repetitions.
for bench in bench_move bench_history bench_display bench_file bench_latency bench_librarybrush bench_startup; do
    bench_min_time=$min_time
    [ "$bench" = bench_move ] && bench_min_time=${MOVE_MIN_TIME:-0.02}
    "$build/bench/$bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
        --benchmark_min_time="$bench_min_time" --benchmark_enable_random_interleaving=true \
        --benchmark_out="$out/$bench.json" --benchmark_out_format=json >/dev/null
done
echo "nproc: $(nproc); CPU: $(lscpu | sed -n 's/^Model name: *//p'); load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$(dirname "$0")/report.py" "$out"/bench_move.json "$out"/bench_history.json "$out"/bench_display.json \
    "$out"/bench_file.json "$out"/bench_latency.json "$out"/bench_librarybrush.json "$out"/bench_startup.json
