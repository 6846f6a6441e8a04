#!/usr/bin/env python3
"""Turns Google Benchmark JSON files into one Markdown table: the median and
the minimum of each benchmark beside those of its floors (benchmarks named like it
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
    medians, minima, labels, counters, order = {}, {}, {}, {}, []
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("error_occurred"):
                continue
            key = split(b["run_name"] if "run_name" in b else b["name"])
            if b.get("aggregate_name") == "min":
                minima[key] = b["real_time"] * scale[b["time_unit"]]
                continue
            if b.get("aggregate_name", "median") != "median":
                continue
            medians[key] = b["real_time"] * scale[b["time_unit"]]
            labels[key] = b.get("label", "")
            counters[key] = {k: v for k, v in b.items() if k.endswith(("_MiB", "_p50_us", "_p50"))}
            if key not in order:
                order.append(key)
    print("| benchmark | case | median (min) | floor or reference | median (min) | ratio of medians (of minima) |")
    print("|---|---|---|---|---|---|")

    def both(key):
        low = minima.get(key)
        return fmt(medians[key]) + (f" ({fmt(low)})" if low else "")

    def ratios(key, partner):
        text = f"{medians[key] / medians[partner]:.2f}"
        if key in minima and partner in minima:
            text += f" ({minima[key] / minima[partner]:.2f})"
        return text

    for base, args in order:
        if base.endswith(PARTNERS) and any(base == b + p for b, _ in order for p in PARTNERS):
            continue
        time = medians[(base, args)]
        def counter(k, v):
            if k.endswith("_MiB"):
                return f"{k.replace('_MiB', '')} {v:.0f} MiB"
            if k.endswith("_us"):
                return f"{k.replace('_us', '')} {v:.0f} us"
            return f"{k} {v:.2f}"

        extra = " ".join(counter(k, v) for k, v in counters[(base, args)].items())
        case = (labels[(base, args)] + (" " + extra if extra else "")).strip()
        partners = [(base + p, args) for p in PARTNERS if (base + p, args) in medians]
        key = (base, args)
        if not partners:
            print(f"| {base} | {case} | {both(key)} | | | |")
        for i, partner in enumerate(partners):
            head = f"| {base} | {case} | {both(key)} " if i == 0 else "| | | "
            print(f"{head}| {partner[0]} | {both(partner)} | {ratios(key, partner)} |")


if __name__ == "__main__":
    main(sys.argv[1:])
