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
                rows.append((f"{area} {op} / {peer}", ratio))
                lines.append(f"| {op} | {peer} | {fmt_time(t, unit)} | {fmt_time(pt, punit)} | {ratio:.2f} |")
        if ctx:
            lines += ["", f"Machine: {ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz; "
                          f"build {ctx.get('library_build_type', '?')} benchmark library."]
        lines.append("")
    dest.parent.mkdir(parents=True, exist_ok=True)
    dest.write_text("\n".join(lines))
    chart(rows, dest.with_suffix(".svg"))


if __name__ == "__main__":
    main()
