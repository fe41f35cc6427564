#!/usr/bin/env python3
"""How much of a random forest burns, against its density.

Runs the forest fire example from random forests of 30% to 70% trees (with a few fires lit at
random, 0.2% of the cells), many seeds each, and plots the fraction of the trees that burnt
(the ash and fires after 300 generations, over the trees and fires at the start) against the
density: between 45% and 55% the burnt fraction climbs from a little to nearly all, the
threshold at which a fire crosses the forest.

    PYTHONPATH=build/release/python python3 examples/python/forest_fire_sweep.py \\
        [--seeds 16] [--output docs/forest_fire_sweep.png]

Without --output the plot opens in a window.
"""
import argparse
import pathlib

import numpy as np

import cellsim

RULES = pathlib.Path(__file__).resolve().parent.parent / "forest_fire.xml"


def burnt_fractions(seeds, steps):
    """The densities, and the fraction burnt for each (rows) and seed (columns): one sweep of the
    density in the fill, each run ending when its fires are out (nothing changes after) or after
    `steps` generations."""
    result = cellsim.run(RULES, fill={"tree": "${d}", "fire": 0.002}, sweep={"d": "0.3:0.7:0.025"},
                         seed=1, runs=seeds, steps=steps, every=steps, until="extinct:fire")
    runs, last = np.arange(len(result.seeds)), result.samples - 1
    tree, fire, ash = (result.population(name) for name in ("tree", "fire", "ash"))
    start = tree[:, 0] + fire[:, 0]
    end = ash[runs, last] + fire[runs, last]
    densities = np.unique(result.parameters["d"])
    return densities, (end / start).reshape(len(densities), seeds)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seeds", type=int, default=16, help="runs per density (default 16)")
    parser.add_argument("--steps", type=int, default=300, help="generations per run (default 300)")
    parser.add_argument("--output", help="save the plot to this file instead of showing it")
    args = parser.parse_args()

    import matplotlib
    if args.output:
        matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    densities, fractions = burnt_fractions(args.seeds, args.steps)
    fig, ax = plt.subplots(figsize=(7, 4.2), dpi=100)
    for d, f in zip(densities, fractions):
        ax.scatter(np.full_like(f, d), f, s=8, color="tab:orange", alpha=0.35, linewidths=0)
    ax.plot(densities, fractions.mean(axis=1), color="tab:red", marker="o", label="mean over seeds")
    ax.set_xlabel("tree density at the start")
    ax.set_ylabel("fraction of the trees burnt")
    ax.set_title(f"Forest fire, 80 x 60 cells, {args.seeds} seeds per density, {args.steps} generations")
    ax.set_ylim(0, 1.02)
    ax.grid(alpha=0.3)
    ax.legend(loc="upper left")
    fig.tight_layout()
    for d, f in zip(densities, fractions):
        print(f"density {d:.3f}: burnt {f.mean():.3f} (from {f.min():.3f} to {f.max():.3f})")
    if args.output:
        fig.savefig(args.output)
    else:
        plt.show()


if __name__ == "__main__":
    main()
