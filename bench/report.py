#!/usr/bin/env python3
"""Turns Google Benchmark JSON files into one Markdown table: the median of
each benchmark beside the medians of its floors (benchmarks named like it
plus Floor, FloorNoSplit, Convert or Empty, with the same arguments) and the ratios."""
import json
import sys

PARTNERS = ("FloorNoSplit", "Floor", "Convert", "Empty")


def split(name):
    base, _, rest = name.partition("/")
    args = "/".join(p for p in rest.split("/")
                    if p not in ("real_time", "manual_time") and not p.startswith(("min_time", "iterations")))
    return base, args


def fmt(seconds):
    for unit, scale in (("s", 1), ("ms", 1e-3), ("us", 1e-6), ("ns", 1e-9)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds:.3g} s"


def main(paths):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}
    medians, labels, counters, order = {}, {}, {}, []
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("aggregate_name", "median") != "median" or b.get("error_occurred"):
                continue
            key = split(b["run_name"] if "run_name" in b else b["name"])
            medians[key] = b["real_time"] * scale[b["time_unit"]]
            labels[key] = b.get("label", "")
            counters[key] = {k: v for k, v in b.items() if k.endswith("_MiB")}
            if key not in order:
                order.append(key)
    print("| benchmark | case | median | floor or reference | median | ratio |")
    print("|---|---|---|---|---|---|")
    for base, args in order:
        if base.endswith(PARTNERS) and any(base == b + p for b, _ in order for p in PARTNERS):
            continue
        time = medians[(base, args)]
        extra = " ".join(f"{k.replace('_MiB', '')} {v:.0f} MiB" for k, v in counters[(base, args)].items())
        case = (labels[(base, args)] + (" " + extra if extra else "")).strip()
        partners = [(base + p, args) for p in PARTNERS if (base + p, args) in medians]
        if not partners:
            print(f"| {base} | {case} | {fmt(time)} | | | |")
        for i, partner in enumerate(partners):
            head = f"| {base} | {case} | {fmt(time)} " if i == 0 else "| | | "
            print(f"{head}| {partner[0]} | {fmt(medians[partner])} | {time / medians[partner]:.2f} |")


if __name__ == "__main__":
    main(sys.argv[1:])
