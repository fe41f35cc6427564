"""cellsim.run: what cellsim-run does, with the samples coming back as arrays."""

from __future__ import annotations

import itertools
import multiprocessing
import os
import warnings
from dataclasses import dataclass, field
from typing import Any, Mapping, Optional, Sequence, Union

import numpy as np

from . import _cellsim

PathLike = Union[str, "os.PathLike[str]"]

_SEED_MARK = "{seed}"


@dataclass
class RunResult:
    """The samples of one run, an ensemble or a sweep.

    Runs come in the order cellsim-run makes them: the points of the sweep (the first swept
    parameter changing slowest), and within each point the seeds. ``counts[r, s, t]`` is the
    number of cells of type ``t`` at the ``s``-th sample of run ``r`` (seed ``seeds[r]``),
    ``no_type[r, s]`` the cells whose value names no type. Without ``until`` every run takes its
    samples at the same generations, ``generations[s]``; with ``until`` runs end at generations
    of their own, so ``generations`` has the shape (runs, samples) like ``no_type``, and the
    samples after a run's last one (``samples[r]`` of them are its own) hold -1.

    ``parameters`` holds, per swept parameter, its value in each run. ``stopped_by[r]`` is the
    ``until`` condition that ended run ``r`` as it was written, or "steps" (cellsim-run
    --summary's stopped_by), ``last_generation[r]`` the generation it ended at, and
    ``stopped[r]`` the runner's words for it ("stopped by fire<=0 at generation 212"; "" when it
    ran every step).

    ``frame`` is the same as a pandas DataFrame when pandas is installed (else None): one row per
    run and sample, the columns one per swept parameter, ``seed``, ``generation``, one per type
    name, and ``(no type)`` when any run had such cells, as cellsim-run's --combined-stats.
    """

    names: list[str]
    seeds: np.ndarray
    generations: np.ndarray
    counts: np.ndarray
    no_type: np.ndarray
    samples: np.ndarray = field(default_factory=lambda: np.zeros(0, dtype=np.int64))
    parameters: dict[str, np.ndarray] = field(default_factory=dict)
    stopped_by: list[str] = field(default_factory=list)
    last_generation: np.ndarray = field(default_factory=lambda: np.zeros(0, dtype=np.uint64))
    stopped: list[str] = field(default_factory=list)
    frame: Any = field(default=None, repr=False)

    def population(self, name: Union[str, int]) -> np.ndarray:
        """The counts of one type (by name or index) as an array of shape (runs, samples)."""
        index = self.names.index(name) if isinstance(name, str) else int(name)
        return self.counts[:, :, index]

    def to_pandas(self):
        """The samples as a pandas DataFrame (ImportError without pandas)."""
        import pandas as pd

        runs, samples, types = self.counts.shape
        taken = self.samples if len(self.samples) == runs else np.full(runs, samples)
        kept = np.arange(samples)[None, :] < taken[:, None]
        generations = self.generations if self.generations.ndim == 2 else np.tile(self.generations, (runs, 1))
        columns: dict[str, Any] = {}
        for name, values in self.parameters.items():
            columns[name] = np.repeat(values, taken)
        columns["seed"] = np.repeat(self.seeds, taken)
        columns["generation"] = generations[kept]
        flat = self.counts[kept]
        for t, name in enumerate(self.names):
            columns[name] = flat[:, t]
        if self.no_type[kept].any():
            columns["(no type)"] = self.no_type[kept]
        return pd.DataFrame(columns)


def sampled_generations(steps: int, every: int) -> list[int]:
    """Generation 0, every ``every``-th and the last, as cellsim-run --every samples them."""
    kept = list(range(0, steps + 1, every))
    if kept[-1] != steps:
        kept.append(steps)
    return kept


# What the runs of a call share, set in the parent; forked workers inherit it.
_plan: dict[str, Any] = {}


def _start(rules, window, values, grid) -> _cellsim.Automaton:
    if isinstance(rules, _cellsim.Rules):
        start = _cellsim._from_rules(rules, window)
    else:
        start = _cellsim._load(rules, window, values)
    if grid is not None:
        start.load_grid(grid)
    return start


def _start_of(point: int) -> _cellsim.Automaton:
    # One point's start at a time in each process: a sweep of many points over a large grid
    # would not fit them all. The parent has read every one already and told its warnings.
    kept = _plan["kept"]
    if point not in kept:
        kept.clear()
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            kept[point] = _start(_plan["rules"], _plan["window"], _plan["values"][point], _plan["grid"])
    return kept[point]


def _one_run(task: tuple[int, int]):
    point, seed = task
    plan = _plan
    a = _start_of(point).copy()
    fill = plan["fills"][point]
    if fill is not None:
        a.fill(fill, seed=seed)
    a.seed = seed
    a.random_mode = plan["random"]
    a.threads = plan["threads"]
    a.generation = 0
    generations, rows, last, stopped_by, told = _cellsim._run_samples(
        a, plan["steps"], plan["every"], plan["until"])
    failures = []
    for key, scale in (("save_image", plan["scale"]), ("save_text", 1), ("save_rle", 1)):
        name = plan[key]
        if name is None:
            continue
        name = _cellsim._with_point(name, plan["points"][point]).replace(_SEED_MARK, str(seed))
        try:
            a.save(name, scale=scale)
        except _cellsim.SaveError as e:
            failures.append(str(e))
    return generations, rows, last, stopped_by, told, failures


def _check_outputs(names: Mapping[str, Optional[str]], several: bool,
                   swept: Mapping[str, list[str]]) -> None:
    for option, name in names.items():
        if name is None:
            continue
        for parameter, values in swept.items():
            mark = "{" + parameter + "}"
            if len(values) > 1 and mark not in name:
                raise ValueError(f"{option} {name} would be written by every value of {parameter}: "
                                 f"put {mark} in its name")
        if several and _SEED_MARK not in name:
            raise ValueError(f"{option}: with several seeds the name must hold {_SEED_MARK}, "
                             f"or the runs would overwrite each other ({name})")


def _processors() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # not Linux
        return os.cpu_count() or 1


def _value_text(value: object) -> str:
    # A number as it stands for ${name}: Python's shortest text that reads back as the same value.
    return value if isinstance(value, str) else str(value)


def _definitions(define: Optional[Mapping[str, object]]) -> dict[str, str]:
    checked = {}
    for name, value in (define or {}).items():
        name, text = _cellsim._read_define(f"{name}={_value_text(value)}")
        checked[name] = text
    return checked


def _sweeps(sweep: Optional[Mapping[str, Union[str, Sequence[object]]]]) -> dict[str, list[str]]:
    swept = {}
    for name, values in (sweep or {}).items():
        if isinstance(values, str):
            text = values
        else:
            texts = [_value_text(v) for v in values]
            # A list is its values, never a range: a ':' or ',' inside one is no number.
            for t in texts:
                if ":" in t or "," in t:
                    raise ValueError(f"bad value for --sweep: {name}={t} (a value is a number)")
            text = ",".join(texts)
        name, values_read = _cellsim._read_sweep(f"{name}={text}")
        swept[name] = list(values_read)
    return swept


def _fill_shares(fill: Mapping[Union[str, int], Union[float, str]], values: Mapping[str, str]):
    # The whole fill as --fill would be written, for the runner's words when a value is missing.
    whole = ",".join(f"{name}={_value_text(share)}" for name, share in fill.items())
    shares = {}
    for name, share in fill.items():
        if isinstance(share, str):
            share = float(_cellsim._fill_value(share, dict(values), whole))
        shares[name] = share
    return shares


def run(rules: Union[PathLike, "_cellsim.Rules"], *, steps: int = 0, every: int = 1,
        until: Union[str, Sequence[str], None] = None,
        define: Optional[Mapping[str, object]] = None,
        sweep: Optional[Mapping[str, Union[str, Sequence[object]]]] = None,
        window: Optional[tuple[int, int]] = None, grid: Optional[PathLike] = None,
        fill: Optional[Mapping[Union[str, int], Union[float, str]]] = None, seed: Optional[int] = None,
        runs: int = 1, seeds: Optional[Sequence[int]] = None, random: str = "sequential",
        threads: Optional[int] = None, jobs: Optional[int] = None,
        save_text: Optional[str] = None, save_image: Optional[str] = None,
        save_rle: Optional[str] = None, scale: int = 1) -> RunResult:
    """Runs a rule set as cellsim-run does and returns the samples.

    rules     a rule file's path, or a Rules value
    steps     generations to run; with until, the most
    every     sample every N generations (and always generation 0 and the last)
    until     ends a run early, as cellsim-run --until: a condition or a list of them, the first
              to hold ends the run: "extinct:TYPE", "TYPE<=N", "TYPE>=N", "steady" (the grid as
              it was one generation before) or "cycle:K" (as it was 1 to K generations before);
              TYPE a name or an index. The generation it ends at is sampled.
    define    the rule file's parameters, as cellsim-run --define: {"beta": 0.3} puts 0.3 for
              every ${beta} in the file and in fill's values (a value may be a text such as
              "${p}")
    sweep     runs every value of a parameter, as cellsim-run --sweep: {"beta": [0.1, 0.2]} or
              {"beta": "0.1:0.5:0.1"} (START:STOP:STEP, STOP included); several parameters give
              every combination, each run with every seed
    window    (width, height) bounding the used part; default the rule set's own size
    grid      start from a grid file (.txt, .bmp, .png, .rle); not with fill
    fill      start from a random grid, e.g. {"tree": 0.45, "fire": 0.002}
    seed      the first seed (default: a new one from the system's random source)
    runs      runs with the seeds seed .. seed + runs - 1
    seeds     the seeds to run, instead of seed and runs
    random    "sequential" or "per-cell"
    threads   threads per run (default: as cellsim-run chooses)
    jobs      with several runs, at most this many at once, each in its own process
              (default: the processors this process may use)
    save_text, save_image, save_rle
              files written at the end of each run; {seed} stands for the run's seed and must
              be in the name when there are several seeds, {NAME} for a swept parameter's value
              and must be in it when NAME takes several
    scale     every cell scale x scale pixels in save_image

    Each run is what ``cellsim-run --seed S`` gives with the same options (and --define for a
    point of a sweep): the same grids, the same samples, the same last generation. Errors are
    raised as the automaton's methods raise them, with cellsim-run's words for until, define
    and sweep; an output that cannot be saved raises SaveError after every run has ended.
    """
    global _plan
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
    conditions = [until] if isinstance(until, str) else list(until or [])
    defined = _definitions(define)
    swept = _sweeps(sweep)
    for name in swept:
        if name in defined:
            raise ValueError(f"{name} is given by both --define and --sweep")
    outputs = {"save_text": save_text, "save_image": save_image, "save_rle": save_rle}
    _check_outputs(outputs, len(seed_list) > 1, swept)

    points = [list(zip(swept, values)) for values in itertools.product(*swept.values())]
    values_of = [{**defined, **dict(point)} for point in points]
    fills = []
    # Every point read here, so that what is wrong with any is told before any run.
    for p, values in enumerate(values_of):
        start = _start(rules, window, values, grid)
        _cellsim._check_until(start, conditions)
        shares = None
        if fill is not None:
            shares = _fill_shares(fill, values)
            start.copy().fill(shares, seed=0)
        fills.append(shares)
        if p == 0:
            first = start

    tasks = [(p, s) for p in range(len(points)) for s in seed_list]
    jobs_at_once = min(jobs or _processors(), len(tasks))
    if threads is None:
        threads = 0 if len(tasks) == 1 else max(1, _processors() // jobs_at_once)
    _plan = dict(rules=rules, window=window, grid=grid, values=values_of, kept={0: first}, fills=fills, points=points, random=random, threads=threads, steps=steps, every=every,
                 until=conditions, scale=scale, **outputs)
    try:
        if jobs_at_once == 1:
            results = [_one_run(t) for t in tasks]
        else:
            # Forked, so that the workers share the plan and the first start without pickling
            # them; each run copies its start before changing it.
            context = multiprocessing.get_context("fork")
            with context.Pool(jobs_at_once) as pool:
                results = pool.map(_one_run, tasks, chunksize=1)
    finally:
        _plan = {}

    failures = [f for *_, fs in results for f in fs]
    if failures:
        raise _cellsim.SaveError("\n".join(failures))
    taken = np.array([len(r[0]) for r in results], dtype=np.int64)
    longest = int(taken.max())
    rows = np.full((len(results), longest, len(first.type_names) + 1), -1, dtype=np.int64)
    for r, result in enumerate(results):
        rows[r, :taken[r]] = result[1]
    if conditions:
        generations = np.full((len(results), longest), -1, dtype=np.int64)
        for r, result in enumerate(results):
            generations[r, :taken[r]] = result[0]
    else:
        generations = np.asarray(results[0][0], dtype=np.uint64)
    result = RunResult(
        names=list(first.type_names),
        seeds=np.array([s for _, s in tasks], dtype=np.uint32),
        generations=generations, counts=rows[:, :, :-1], no_type=rows[:, :, -1], samples=taken,
        parameters={name: np.array([float(dict(points[p])[name]) for p, _ in tasks]) for name in swept},
        stopped_by=[conditions[r[3]] if r[3] >= 0 else "steps" for r in results],
        last_generation=np.array([r[2] for r in results], dtype=np.uint64),
        stopped=[r[4] for r in results])
    try:
        result.frame = result.to_pandas()
    except ImportError:
        pass
    return result
