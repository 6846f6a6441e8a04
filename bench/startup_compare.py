#!/usr/bin/env python3
"""Start-up of several startup_probe builds (say, the code before a change and
after it) and of the bare window, in turns, so that all meet the same load:
each round starts every probe once, as bench_startup does (a data folder of
their own emptied before each start, NIBORA_START_NS taken just before the
spawn). Prints the median and minimum of each, its peak memory and its ratio
to the bare window (the first probe's --floor).

    bench/startup_compare.py ROUNDS HEIGHT PLATFORM PROBE [PROBE...]

PLATFORM is "offscreen" (a 16:9 screen of HEIGHT rows, bench/screen-*.json)
or a platform name such as "xcb" (the X server of DISPLAY)."""
import os
import shutil
import statistics
import sys
import tempfile
import time

BENCH = os.path.dirname(os.path.abspath(__file__))


def start(probe, arguments, environment):
    reading, writing = os.pipe()
    environment["NIBORA_START_NS"] = str(time.clock_gettime_ns(time.CLOCK_MONOTONIC))
    pid = os.posix_spawn(probe, [probe] + arguments, environment,
                         file_actions=[(os.POSIX_SPAWN_DUP2, writing, 1),
                                       (os.POSIX_SPAWN_CLOSE, reading)])
    os.close(writing)
    with os.fdopen(reading) as output:
        report = output.read().split()
    _, status = os.waitpid(pid, 0)
    if len(report) != 4 or status != 0:
        sys.exit(f"{probe} failed")
    return int(report[3]) / 1e6, int(report[2]) / 1024


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    rounds, height, platform = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    probes = sys.argv[4:]
    if platform == "offscreen":
        platform += f":configfile={BENCH}/screen-{height * 16 // 9}x{height}.json"
    runs = [(probes[0], ["--floor"], "bare window")] + [(p, [], p) for p in probes]
    data = tempfile.mkdtemp(prefix="nibora-startup-")
    runtime = tempfile.mkdtemp(prefix="nibora-runtime-")
    environment = {k: v for k, v in os.environ.items()
                   if not k.startswith("QT_QPA_") and k not in ("XDG_DATA_HOME", "NIBORA_START_NS")}
    environment.update(XDG_DATA_HOME=data, XDG_RUNTIME_DIR=runtime)
    times = {name: [] for _, _, name in runs}
    memory = {}
    try:
        for _ in range(rounds):
            for probe, extra, name in runs:
                for entry in os.listdir(data):
                    shutil.rmtree(os.path.join(data, entry))
                ms, mib = start(probe, ["-platform", platform] + extra, dict(environment))
                times[name].append(ms)
                memory[name] = mib
    finally:
        shutil.rmtree(data)
        shutil.rmtree(runtime)
    floor = times["bare window"]
    for _, _, name in runs:
        t = times[name]
        print(f"{name}: median {statistics.median(t):.1f} ms, min {min(t):.1f} ms, "
              f"{memory[name]:.1f} MiB; ratio median {statistics.median(t) / statistics.median(floor):.2f}, "
              f"min {min(t) / min(floor):.2f}")
    print("load average", " ".join(f"{x:.1f}" for x in os.getloadavg()))


if __name__ == "__main__":
    main()
