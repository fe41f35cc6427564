#!/usr/bin/env python3
"""Steps a rule while showing it, with matplotlib's animation.

    PYTHONPATH=build/release/python python3 examples/python/animate.py [RULE] [options]

RULE is a rule string (B3/S23, /2/3, R5,C0,M1,S34..58,B34..45,NM) or a rule file
(examples/cyclic.xml); the default is Brian's Brain. The grid starts from a random fill of the
types other than the default cell (--density between them), or from --grid. Each frame shows
the cells after --every more generations, in the types' own colours. --save FILE.gif writes the
animation instead of opening a window (needs Pillow, python3-pil).
"""
import argparse
import os

import numpy as np

import cellsim


def make(rule, size):
    if rule.endswith(".xml") or os.path.isfile(rule):
        return cellsim.load(rule, window=size)  # the rule file's own size without --size
    return cellsim.from_rule(rule, size=size or (160, 120))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("rule", nargs="?", default="/2/3")
    parser.add_argument("--size", help="WxH: the grid of a rule string (default 160x120), the window of a file")
    parser.add_argument("--grid", help="start from this grid file")
    parser.add_argument("--density", type=float, default=0.3)
    parser.add_argument("--every", type=int, default=1, help="generations per frame")
    parser.add_argument("--frames", type=int, default=200, help="frames to show or save")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--save", help="write the animation to this file (.gif) instead of showing it")
    args = parser.parse_args()

    import matplotlib
    if args.save:
        matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.animation import FuncAnimation
    from matplotlib.colors import ListedColormap

    size = tuple(int(v) for v in args.size.lower().split("x")) if args.size else None
    a = make(args.rule, size)
    height, width = a.shape
    a.seed = args.seed
    rules = a.rules
    if args.grid:
        a.load_grid(args.grid)
    else:
        others = [n for t, n in enumerate(a.type_names) if t != rules.default_cell]
        a.fill({name: args.density / len(others) for name in others})

    colours = ListedColormap([np.array(t.color) / 255 for t in rules.cell_types])
    fig, ax = plt.subplots(figsize=(width / 40 + 1, height / 40 + 1))
    ax.set_axis_off()
    image = ax.imshow(a.cells, cmap=colours, vmin=0, vmax=len(rules.cell_types) - 1, interpolation="nearest")
    title = ax.set_title("")

    def frame(_):
        a.step(args.every)
        image.set_data(a.cells)  # the view: no copy of the cells
        title.set_text(f"{a.name}: generation {a.generation}")
        return image, title

    animation = FuncAnimation(fig, frame, frames=args.frames, interval=40, blit=False, repeat=False)
    if args.save:
        animation.save(args.save, writer="pillow", fps=20)
    else:
        plt.show()


if __name__ == "__main__":
    main()
