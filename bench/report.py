#!/usr/bin/env python3
"""Turns Google Benchmark JSON results into docs/benchmarks.md.

Benchmark names are <Impl>_<Op>[/args]; every Tarn_<Op> is divided by each
other implementation's <Op> in the same program. Where the JSON keeps every
repetition, the ratio is taken per repetition (Tarn's i-th run over the peer's
i-th run) and reported as the median with its spread (lowest and highest);
otherwise it is the ratio of the medians.
"""
import json
import pathlib
import statistics
import sys


def medians(path):
    """Per operation and implementation: (median time, unit, label, per-repetition times)."""
    data = json.loads(path.read_text())
    out, reps = {}, {}
    for b in data["benchmarks"]:
        name = b["run_name"]
        impl, _, op = name.partition("_")
        if b.get("run_type") == "iteration":
            reps.setdefault((op, impl), {})[b.get("repetition_index", 0)] = b["real_time"]
        elif b.get("aggregate_name") == "median":
            out.setdefault(op, {})[impl] = (b["real_time"], b["time_unit"], b.get("label", ""))
    for op, impls in out.items():
        for impl, (t, unit, label) in impls.items():
            impls[impl] = (t, unit, label, reps.get((op, impl), {}))
    return data.get("context", {}), out


def ratio_stats(t, reps, pt, preps):
    """Median of the paired per-repetition ratios and their range, or the
    ratio of medians when repetitions were not kept."""
    common = sorted(set(reps) & set(preps))
    if not common:
        r = t / pt if pt else float("nan")
        return r, r, r
    rs = [reps[i] / preps[i] for i in common if preps[i]]
    return statistics.median(rs), min(rs), max(rs)


def fmt_time(t, unit):
    return f"{t:.4g} {unit}"


def chart(rows, dest):
    """A horizontal bar per (area, operation, peer) ratio, log scale, with
    the parity line at 1."""
    import math
    bar_h, left, width = 14, 360, 420
    lo, hi = math.log10(0.01), math.log10(10.0)
    x = lambda r: left + (min(max(math.log10(max(r, 1e-9)), lo), hi) - lo) / (hi - lo) * width
    height = bar_h * len(rows) + 40
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{left + width + 60}" height="{height}" '
           'font-family="sans-serif" font-size="10">']
    for tick in (0.01, 0.1, 1, 10):
        out.append(f'<line x1="{x(tick):.1f}" y1="10" x2="{x(tick):.1f}" y2="{height - 20}" '
                   f'stroke="{"#000" if tick == 1 else "#ccc"}"/>')
        out.append(f'<text x="{x(tick):.1f}" y="{height - 6}" text-anchor="middle">{tick:g}</text>')
    for i, (label, ratio) in enumerate(rows):
        y = 12 + i * bar_h
        colour = "#3a7" if ratio <= 1 else "#c54"
        x0, x1 = sorted((x(1), x(ratio)))
        out.append(f'<text x="{left - 6}" y="{y + 10}" text-anchor="end">{label}</text>')
        out.append(f'<rect x="{x0:.1f}" y="{y + 2}" width="{max(x1 - x0, 1):.1f}" height="{bar_h - 4}" '
                   f'fill="{colour}"/>')
        out.append(f'<text x="{x1 + 4:.1f}" y="{y + 10}">{ratio:.2f}</text>')
    out.append("</svg>")
    dest.write_text("\n".join(out) + "\n")


def main():
    results, dest = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    rows = []
    lines = ["# Benchmarks", "",
             "Tarn against a named peer on the same inputs in the same run; medians of repetitions.",
             "Ratio is Tarn / peer: below 1 means Tarn is faster. Written by `bench/run`.", "",
             "![ratios](benchmarks.svg)", ""]
    for path in sorted(results.glob("*.json")):
        ctx, ops = medians(path)
        area = path.stem.removeprefix("bench_")
        lines += [f"## {area}", "", "| operation | peer | Tarn | peer time | ratio | spread |",
                  "|---|---|---|---|---|---|"]
        for op, impls in ops.items():
            if "Tarn" not in impls:
                continue
            t, unit, _, reps = impls["Tarn"]
            for peer, (pt, punit, _, preps) in impls.items():
                if peer == "Tarn":
                    continue
                ratio, lo, hi = ratio_stats(t, reps, pt, preps)
                rows.append((f"{area} {op} / {peer}", ratio))
                lines.append(f"| {op} | {peer} | {fmt_time(t, unit)} | {fmt_time(pt, punit)} | {ratio:.2f} "
                             f"| {lo:.2f}–{hi:.2f} |")
        if ctx:
            lines += ["", f"Machine: {ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz; "
                          f"build {ctx.get('library_build_type', '?')} benchmark library."]
        lines.append("")
    # Sections measured by other drivers (bench/startup/run) come in as written.
    for path in sorted(results.glob("*.md")):
        lines += [path.read_text().rstrip("\n"), ""]
    dest.parent.mkdir(parents=True, exist_ok=True)
    dest.write_text("\n".join(lines))
    chart(rows, dest.with_suffix(".svg"))


if __name__ == "__main__":
    main()
