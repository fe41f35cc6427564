"""cellsim.run: what cellsim-run does, with the samples coming back as arrays."""

from __future__ import annotations

import multiprocessing
import os
from dataclasses import dataclass, field
from typing import Any, Mapping, Optional, Sequence, Union

import numpy as np

from . import _cellsim

PathLike = Union[str, "os.PathLike[str]"]

_SEED_MARK = "{seed}"


@dataclass
class RunResult:
    """The samples of one run or an ensemble.

    ``counts[r, s, t]`` is the number of cells of type ``t`` at the ``s``-th sampled generation
    (``generations[s]``) of the run with seed ``seeds[r]``; ``no_type[r, s]`` the cells whose
    value names no type. ``frame`` is the same as a pandas DataFrame when pandas is installed
    (else None): one row per run and sample, the columns ``seed``, ``generation``, one per type
    name, and ``(no type)`` when any run had such cells, as cellsim-run's --combined-stats.
    """

    names: list[str]
    seeds: np.ndarray
    generations: np.ndarray
    counts: np.ndarray
    no_type: np.ndarray
    frame: Any = field(default=None, repr=False)

    def population(self, name: Union[str, int]) -> np.ndarray:
        """The counts of one type (by name or index) as an array of shape (runs, samples)."""
        index = self.names.index(name) if isinstance(name, str) else int(name)
        return self.counts[:, :, index]

    def to_pandas(self):
        """The samples as a pandas DataFrame (ImportError without pandas)."""
        import pandas as pd

        runs, samples, types = self.counts.shape
        columns: dict[str, Any] = {
            "seed": np.repeat(self.seeds, samples),
            "generation": np.tile(self.generations, runs),
        }
        flat = self.counts.reshape(runs * samples, types)
        for t, name in enumerate(self.names):
            columns[name] = flat[:, t]
        if self.no_type.any():
            columns["(no type)"] = self.no_type.reshape(-1)
        return pd.DataFrame(columns)


def sampled_generations(steps: int, every: int) -> list[int]:
    """Generation 0, every ``every``-th and the last, as cellsim-run --every samples them."""
    kept = list(range(0, steps + 1, every))
    if kept[-1] != steps:
        kept.append(steps)
    return kept


# What every run of a call starts from, made once in the parent; forked workers inherit it.
_start: Optional[_cellsim.Automaton] = None
_plan: dict[str, Any] = {}


def _one_run(seed: int) -> tuple[np.ndarray, list[str]]:
    assert _start is not None
    a = _start.copy()
    plan = _plan
    if plan["fill"] is not None:
        a.fill(plan["fill"], seed=seed)
    a.seed = seed
    a.random_mode = plan["random"]
    a.threads = plan["threads"]
    a.generation = 0
    rows = np.empty((len(plan["generations"]), len(a.type_names) + 1), dtype=np.int64)
    done = 0
    for s, g in enumerate(plan["generations"]):
        a.step(g - done)
        done = g
        rows[s] = a.population_array()
    failures = []
    for key, scale in (("save_image", plan["scale"]), ("save_text", 1), ("save_rle", 1)):
        name = plan[key]
        if name is None:
            continue
        try:
            a.save(name.replace(_SEED_MARK, str(seed)), scale=scale)
        except _cellsim.SaveError as e:
            failures.append(str(e))
    return rows, failures


def _check_outputs(names: Mapping[str, Optional[str]], several: bool) -> None:
    for option, name in names.items():
        if name is None:
            continue
        if several and _SEED_MARK not in name:
            raise ValueError(f"{option}: with several seeds the name must hold {_SEED_MARK}, "
                             f"or the runs would overwrite each other ({name})")


def _processors() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # not Linux
        return os.cpu_count() or 1


def run(rules: Union[PathLike, "_cellsim.Rules"], *, steps: int = 0, every: int = 1,
        window: Optional[tuple[int, int]] = None, grid: Optional[PathLike] = None,
        fill: Optional[Mapping[Union[str, int], float]] = None, seed: Optional[int] = None,
        runs: int = 1, seeds: Optional[Sequence[int]] = None, random: str = "sequential",
        threads: Optional[int] = None, jobs: Optional[int] = None,
        save_text: Optional[str] = None, save_image: Optional[str] = None,
        save_rle: Optional[str] = None, scale: int = 1) -> RunResult:
    """Runs a rule set as cellsim-run does and returns the samples.

    rules     a rule file's path, or a Rules value
    steps     generations to run
    every     sample every N generations (and always generation 0 and the last)
    window    (width, height) bounding the used part; default the rule set's own size
    grid      start from a grid file (.txt, .bmp, .png, .rle); not with fill
    fill      start from a random grid, e.g. {"tree": 0.45, "fire": 0.002}
    seed      the first seed (default: a new one from the system's random source)
    runs      runs with the seeds seed .. seed + runs - 1
    seeds     the seeds to run, instead of seed and runs
    random    "sequential" or "per-cell"
    threads   threads per run (default: as cellsim-run chooses)
    jobs      with several seeds, at most this many runs at once, each in its own process
              (default: the processors this process may use)
    save_text, save_image, save_rle
              files written at the end of each run; {seed} stands for the run's seed and must
              be in the name when there are several seeds
    scale     every cell scale x scale pixels in save_image

    Each run is what ``cellsim-run --seed S`` gives with the same options: the same grids and
    the same counts. Errors are raised as the automaton's methods raise them; an output that
    cannot be saved raises SaveError after every run has ended.
    """
    global _start, _plan
    if steps < 0:
        raise ValueError("steps must be 0 or more")
    if every < 1:
        raise ValueError("every must be 1 or more")
    if grid is not None and fill is not None:
        raise ValueError("grid and fill are two starts: give one")
    if seeds is None:
        if runs < 1:
            raise ValueError("runs must be 1 or more")
        if seed is None:
            seed = int.from_bytes(os.urandom(4), "little")
        if not 0 <= seed or seed + runs - 1 > 0xFFFFFFFF:
            raise ValueError("seeds run from 0 to 4294967295")
        seeds = range(seed, seed + runs)
    seed_list = [int(s) for s in seeds]
    if not seed_list:
        raise ValueError("seeds is empty")
    if any(not 0 <= s <= 0xFFFFFFFF for s in seed_list):
        raise ValueError("seeds run from 0 to 4294967295")
    if jobs is not None and jobs < 1:
        raise ValueError("jobs must be 1 or more")
    if random not in ("sequential", "per-cell"):
        raise ValueError(f"random is 'sequential' or 'per-cell', not '{random}'")
    if not 1 <= scale <= 64:
        raise ValueError("scale must be 1 to 64")
    outputs = {"save_text": save_text, "save_image": save_image, "save_rle": save_rle}
    _check_outputs(outputs, len(seed_list) > 1)

    if isinstance(rules, _cellsim.Rules):
        start = _cellsim._from_rules(rules, window)
    else:
        start = _cellsim._load(rules, window)
    if grid is not None:
        start.load_grid(grid)
    if fill is not None:
        # Checked once here, so that a bad share is told before any run.
        start.copy().fill(dict(fill), seed=0)

    jobs_at_once = min(jobs or _processors(), len(seed_list))
    if threads is None:
        threads = 0 if len(seed_list) == 1 else max(1, _processors() // jobs_at_once)
    generations = sampled_generations(steps, every)
    _start = start
    _plan = dict(fill=None if fill is None else dict(fill), random=random, threads=threads,
                 generations=generations, scale=scale, **outputs)
    try:
        if jobs_at_once == 1:
            results = [_one_run(s) for s in seed_list]
        else:
            # Forked, so that the workers share the start without pickling it; each run
            # copies it before changing it.
            context = multiprocessing.get_context("fork")
            with context.Pool(jobs_at_once) as pool:
                results = pool.map(_one_run, seed_list, chunksize=1)
    finally:
        _start = None
        _plan = {}

    failures = [f for _, fs in results for f in fs]
    if failures:
        raise _cellsim.SaveError("\n".join(failures))
    rows = np.stack([r for r, _ in results])
    result = RunResult(names=list(start.type_names), seeds=np.array(seed_list, dtype=np.uint32),
                       generations=np.array(generations, dtype=np.uint64),
                       counts=rows[:, :, :-1], no_type=rows[:, :, -1])
    try:
        result.frame = result.to_pandas()
    except ImportError:
        pass
    return result
