#!/usr/bin/env python3
"""The final size of the SIR example's epidemics against the infection rate, as an SVG chart.

    sir_final_size.py ALL.csv OUT.svg

ALL.csv is the --combined-stats table of a sweep over beta (see "Parameter sweeps" in the
README); each run's last row gives its final size, the cells recovered or still infected.
Standard library only.
"""
import csv
import sys


def final_sizes(path):
    last = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            key = (float(row["beta"]), int(row["seed"]))
            if key not in last or int(row["generation"]) >= int(last[key]["generation"]):
                last[key] = row
    return {key: int(r["recovered"]) + int(r["infected"]) for key, r in last.items()}


def chart(sizes, cells):
    width, height, left, bottom, top, right = 560, 360, 70, 50, 20, 20
    rates = sorted({beta for beta, _ in sizes})
    lo, hi = rates[0], rates[-1]
    span = (hi - lo) or 1.0

    def x(beta):
        return left + (beta - lo) / span * (width - left - right)

    def y(size):
        return height - bottom - size / cells * (height - bottom - top)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="sans-serif" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<line x1="{left}" y1="{height - bottom}" x2="{width - right}" y2="{height - bottom}" stroke="black"/>',
           f'<line x1="{left}" y1="{top}" x2="{left}" y2="{height - bottom}" stroke="black"/>']
    for beta in rates:
        out.append(f'<text x="{x(beta):.1f}" y="{height - bottom + 16}" text-anchor="middle">{beta:g}</text>')
    for share in (0, 0.25, 0.5, 0.75, 1):
        out.append(f'<text x="{left - 6}" y="{y(share * cells) + 4:.1f}" text-anchor="end">{share:.0%}</text>')
    out.append(f'<text x="{(left + width - right) / 2}" y="{height - 12}" text-anchor="middle">'
               'infection rate beta (per generation, per susceptible cell next to an infected one)</text>')
    out.append(f'<text x="16" y="{(top + height - bottom) / 2}" text-anchor="middle" '
               f'transform="rotate(-90 16 {(top + height - bottom) / 2})">final size (share of the grid)</text>')
    means = []
    for beta in rates:
        runs = [size for (b, _), size in sizes.items() if b == beta]
        means.append((beta, sum(runs) / len(runs)))
        for size in runs:
            out.append(f'<circle cx="{x(beta):.1f}" cy="{y(size):.1f}" r="3" fill="#d22" fill-opacity="0.5"/>')
    points = " ".join(f"{x(b):.1f},{y(m):.1f}" for b, m in means)
    out.append(f'<polyline points="{points}" fill="none" stroke="#222" stroke-width="1.5"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sizes = final_sizes(sys.argv[1])
    with open(sys.argv[2], "w") as f:
        f.write(chart(sizes, cells=100 * 100))


if __name__ == "__main__":
    main()
