#!/usr/bin/python3
"""Draws the curves of bench/run.sh from its data files, without measuring.

    bench/plot.py DIR

DIR holds the tab-separated files that bench/run.sh writes (each with a
header line, and a NAME.run line beside it saying when and how busy the
machine was); every curve whose file is there becomes DIR/NAME.png, and the
part of bench/RESULTS.md about the curves goes to standard output. Needs
Debian's python3-matplotlib (bench/setup.sh installs it).
"""

import csv
import os
import statistics
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after the back end is chosen)

# The same colour and marker for a program on every plot.
STYLE = {
    "Dravel5": ("tab:blue", "o"),
    "sqlite3 -csv": ("tab:orange", "s"),
    "psql \\copy": ("tab:green", "^"),
    "pgbench": ("tab:green", "^"),
}


def read(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def medians(rows, x, y):
    """{program: [(x, median of y)]} sorted by x."""
    values = defaultdict(lambda: defaultdict(list))
    for r in rows:
        values[r["program"]][float(r[x])].append(float(r[y]))
    order = list(STYLE) + sorted(p for p in values if p not in STYLE)
    return {p: sorted((k, statistics.median(v)) for k, v in values[p].items()) for p in order if p in values}


def draw(name, title, xlabel, ylabel, series, log_x=True, log_y=False, note=None):
    fig, ax = plt.subplots(figsize=(7, 4.5), dpi=100)
    for program, points in series.items():
        colour, marker = STYLE.get(program, (None, "x"))
        ax.plot([p[0] for p in points], [p[1] for p in points], marker=marker, color=colour, label=program)
    if log_x:
        ax.set_xscale("log")
    if log_y:
        ax.set_yscale("log")
    ax.set_title(title)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.grid(True, which="both", alpha=0.3)
    ax.legend()
    if note:
        fig.text(0.01, 0.01, note, fontsize=8, alpha=0.7)
    fig.tight_layout()
    fig.savefig(os.path.join(DIR, name + ".png"))
    plt.close(fig)


def at(points, x):
    return dict(points).get(float(x))


def verdict(ok):
    return "yes" if ok else "no"


def fetch_curve(out):
    series = medians(read(os.path.join(DIR, "fetch_rows.tsv")), "rows", "seconds")
    draw("fetch_rows", "Fetch of B0 to CSV: time against rows", "rows of B0", "seconds (median)", series, log_y=True,
         note=RUN)
    out.append("![fetch time against rows](plots/fetch_rows.png)\n")
    out.append("| Program | " + " | ".join(f"{int(x):,} rows, s" for x, _ in next(iter(series.values())))
               + " | per row at 1,000,000 / at 100,000 |")
    out.append("|---|" + "---|" * (len(next(iter(series.values()))) + 1))
    for program, points in series.items():
        big, mid = at(points, 1000000), at(points, 100000)
        growth = f"{(big / 1000000) / (mid / 100000):.3g}" if big and mid else "-"
        out.append(f"| {program} | " + " | ".join(f"{y:.4g}" for _, y in points) + f" | {growth} |")
    dravel = series.get("Dravel5", [])
    big, mid = at(dravel, 1000000), at(dravel, 100000)
    if big and mid:
        growth = (big / 1000000) / (mid / 100000)
        out.append(f"\nDravel5's time per row at 1,000,000 rows / at 100,000: {growth:.3g} "
                   f"(target <= 1.2: {verdict(growth <= 1.2)}).")
    memory_file = os.path.join(DIR, "fetch_memory.tsv")
    if os.path.exists(memory_file):
        for r in read(memory_file):
            mb = float(r["peak_kb"]) / 1024
            out.append(f"Peak resident memory of the {r['process']} during the fetch of {int(r['rows']):,} rows "
                       f"({r['how']}): {mb:.1f} MB (target < 64 MB: {verdict(mb < 64)}).")


def first_packet_curve(out):
    series = medians(read(os.path.join(DIR, "first_packet.tsv")), "rows", "ms")
    draw("first_packet", "First packet of 1000 rows against the size of the table", "rows in the table",
         "milliseconds (median)", series, log_y=True, note=RUN)
    out.append("![first packet against table size](plots/first_packet.png)\n")
    for program, points in series.items():
        small, big = at(points, 1000), at(points, 1000000)
        line = f"{program}: " + ", ".join(f"{int(x):,} rows {y:.3g} ms" for x, y in points)
        if small and big:
            line += f"; 1,000,000 / 1,000: {big / small:.3g}"
            if program == "Dravel5":
                line += f" (target <= 1.5: {verdict(big / small <= 1.5)})"
        out.append(line + ".  ")


def clients_curve(out):
    series = medians(read(os.path.join(DIR, "clients.tsv")), "clients", "calls_per_second")
    draw("clients", "Small calls: calls per second against clients", "clients", "calls/s in total (median)", series,
         note=RUN)
    out.append("![calls per second against clients](plots/clients.png)\n")
    dravel, peer = series.get("Dravel5", []), series.get("pgbench", [])
    out.append("| Clients | " + " | ".join(str(int(x)) for x, _ in dravel) + " |")
    out.append("|---|" + "---|" * len(dravel))
    for program, points in series.items():
        out.append(f"| {program}, calls/s | " + " | ".join(f"{y:.0f}" for _, y in points) + " |")
    if peer:
        out.append("| Dravel5 / pgbench | " + " | ".join(
            f"{y / at(peer, x):.3g}" if at(peer, x) else "-" for x, y in dravel) + " |")


def memory_curve(out):
    rows = read(os.path.join(DIR, "memory_objects.tsv"))
    points = sorted((float(r["objects"]), float(r["resident_kb"]) / 1024) for r in rows)
    draw("memory_objects", "Server resident memory against live server objects", "live server objects",
         "resident MB", {"Dravel5": points}, log_x=False, note=RUN)
    out.append("![resident memory against server objects](plots/memory_objects.png)\n")
    (x0, y0), (x1, y1) = points[0], points[-1]
    if x1 > x0:
        per = (y1 - y0) / (x1 - x0)
        out.append(f"{y0:.1f} MB with {int(x0)} objects, {y1:.1f} MB with {int(x1)}: {per:.3f} MB per object "
                   f"(target <= 0.25 MB: {verdict(per <= 0.25)}).")


CURVES = [
    ("fetch_rows.tsv", fetch_curve),
    ("first_packet.tsv", first_packet_curve),
    ("clients.tsv", clients_curve),
    ("memory_objects.tsv", memory_curve),
]

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    DIR = sys.argv[1]
    out = []
    for data, curve in CURVES:
        if os.path.exists(os.path.join(DIR, data)):
            # one line beside each data file: when it was measured, how busy the machine was
            when = os.path.join(DIR, data.replace(".tsv", ".run"))
            RUN = open(when).read().strip() if os.path.exists(when) else None
            curve(out)
            if RUN:
                out.append("\n" + RUN)
            out.append("")
    print("\n".join(out))
