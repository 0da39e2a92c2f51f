#!/usr/bin/env python3
"""Turns Google Benchmark JSON results into docs/benchmarks.md.

Benchmark names are <Impl>_<Op>[/args]; every Tarn_<Op> is divided by each
other implementation's <Op> in the same program (medians of repetitions).
"""
import json
import pathlib
import sys


def medians(path):
    data = json.loads(path.read_text())
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        impl, _, op = name.partition("_")
        out.setdefault(op, {})[impl] = (b["real_time"], b["time_unit"], b.get("label", ""))
    return data.get("context", {}), out


def fmt_time(t, unit):
    return f"{t:.4g} {unit}"


def main():
    results, dest = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    lines = ["# Benchmarks", "",
             "Tarn against a named peer on the same inputs in the same run; medians of repetitions.",
             "Ratio is Tarn / peer: below 1 means Tarn is faster. Written by `bench/run`.", ""]
    for path in sorted(results.glob("*.json")):
        ctx, ops = medians(path)
        area = path.stem.removeprefix("bench_")
        lines += [f"## {area}", "", "| operation | peer | Tarn | peer time | ratio |",
                  "|---|---|---|---|---|"]
        for op, impls in ops.items():
            if "Tarn" not in impls:
                continue
            t, unit, _ = impls["Tarn"]
            for peer, (pt, punit, _) in impls.items():
                if peer == "Tarn":
                    continue
                ratio = t / pt if pt else float("nan")
                lines.append(f"| {op} | {peer} | {fmt_time(t, unit)} | {fmt_time(pt, punit)} | {ratio:.2f} |")
        if ctx:
            lines += ["", f"Machine: {ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz; "
                          f"build {ctx.get('library_build_type', '?')} benchmark library."]
        lines.append("")
    dest.parent.mkdir(parents=True, exist_ok=True)
    dest.write_text("\n".join(lines))


if __name__ == "__main__":
    main()
