"""The module gives cellsim-run's grids and counts for the same rule file, start, seed and mode."""

import csv
import warnings

import numpy as np
import pytest

import cellsim
from conftest import EXAMPLE_NAMES, example, example_defines

STEPS = 40


def python_grid(tmp_path, name, mode, threads, seed, window=None):
    a = cellsim.load(example(name), window=window, define=example_defines(name))
    a.load_grid(example(name, "txt"))
    a.seed = seed
    a.random_mode = mode
    a.threads = threads
    a.step(STEPS)
    out = tmp_path / "python.txt"
    a.save(out)
    return out.read_bytes()


@pytest.mark.parametrize("name", EXAMPLE_NAMES)
@pytest.mark.parametrize("mode", ["sequential", "per-cell"])
@pytest.mark.parametrize("threads", [1, 2, 3])
def test_examples_step_to_the_runners_grid(tmp_path, runner, name, mode, threads):
    a = cellsim.load(example(name), define=example_defines(name))
    width, height = a.window
    defines = [arg for n, v in example_defines(name).items() for arg in ("--define", f"{n}={v}")]
    runner(*defines, "--window", f"{width}x{height}", "--grid", example(name, "txt"), "--seed", 11,
           "--random", mode, "--threads", threads, "--steps", STEPS, "--save-text", tmp_path / "runner.txt",
           example(name))
    assert python_grid(tmp_path, name, mode, threads, 11) == (tmp_path / "runner.txt").read_bytes()


def test_a_window_larger_than_the_used_part_changes_nothing(tmp_path, runner):
    # cellsim-run's default window (no settings.ini) is 640x480, larger than every example.
    runner("--grid", example("forest_fire", "txt"), "--seed", 5, "--steps", STEPS,
           "--save-text", tmp_path / "runner.txt", example("forest_fire"))
    assert python_grid(tmp_path, "forest_fire", "sequential", 0, 5, window=(640, 480)) == \
        (tmp_path / "runner.txt").read_bytes()


def test_a_window_smaller_than_the_rule_file_cuts_as_the_runner_does(tmp_path, runner):
    with pytest.warns(cellsim.RuleWarning, match="larger than the window of 50 x 40"):
        a = cellsim.load(example("forest_fire"), window=(50, 40))
    assert a.cells.shape == (40, 50)
    runner("--window", "50x40", "--fill", "tree=0.6,fire=0.01", "--seed", 2, "--steps", STEPS,
           "--save-text", tmp_path / "runner.txt", example("forest_fire"))
    a.seed = 2
    a.fill({"tree": 0.6, "fire": 0.01})
    a.step(STEPS)
    a.save(tmp_path / "python.txt")
    assert (tmp_path / "python.txt").read_bytes() == (tmp_path / "runner.txt").read_bytes()


@pytest.mark.parametrize("mode", ["sequential", "per-cell"])
def test_fill_and_samples_match_the_runners_statistics(tmp_path, runner, mode):
    runner("--fill", "tree=0.45,fire=0.002", "--seed", 3, "--random", mode, "--steps", 60, "--every", 7,
           "--stats", tmp_path / "pop.csv", "--save-text", tmp_path / "runner.txt", example("forest_fire"))
    result = cellsim.run(example("forest_fire"), fill={"tree": 0.45, "fire": 0.002}, seed=3, random=mode,
                         steps=60, every=7, save_text=str(tmp_path / "python.txt"))
    with open(tmp_path / "pop.csv") as f:
        table = list(csv.reader(f))
    assert table[0][1:] == result.names
    expected = np.array([[int(v) for v in row] for row in table[1:]])
    assert result.generations.tolist() == expected[:, 0].tolist()
    assert result.counts[0].tolist() == expected[:, 1:].tolist()
    assert (tmp_path / "python.txt").read_bytes() == (tmp_path / "runner.txt").read_bytes()


def test_an_ensemble_in_processes_matches_the_runners(tmp_path, runner):
    runner("--runs", 4, "--jobs", 2, "--seed", 20, "--fill", "tree=0.5,fire=0.003", "--steps", 30,
           "--every", 10, "--combined-stats", tmp_path / "all.csv", "--save-text", tmp_path / "end_{seed}.txt",
           example("forest_fire"))
    result = cellsim.run(example("forest_fire"), runs=4, jobs=2, seed=20, fill={"tree": 0.5, "fire": 0.003},
                         steps=30, every=10, save_text=str(tmp_path / "py_{seed}.txt"))
    with open(tmp_path / "all.csv") as f:
        rows = list(csv.reader(f))[1:]
    assert [[int(v) for v in r] for r in rows] == [
        [int(s), int(g), *c] for s, series in zip(result.seeds, result.counts)
        for g, c in zip(result.generations, series.tolist())]
    for seed in range(20, 24):
        assert (tmp_path / f"py_{seed}.txt").read_bytes() == (tmp_path / f"end_{seed}.txt").read_bytes()
    if result.frame is not None:
        assert list(result.frame.columns) == ["seed", "generation", *result.names]
        assert len(result.frame) == 4 * len(result.generations)


def test_a_rule_string_steps_as_the_runner_steps_its_rule_file(tmp_path, runner):
    rule = "R2,C0,M1,S5..12,B6..9,NN"
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        a = cellsim.from_rule(rule, size=(90, 70))
    (tmp_path / "rule.xml").write_text(a.to_xml())
    runner("--window", "90x70", "--fill", "live=0.4", "--seed", 9, "--steps", 25,
           "--save-text", tmp_path / "runner.txt", tmp_path / "rule.xml")
    a.seed = 9
    a.fill({"live": 0.4})
    a.step(25)
    a.save(tmp_path / "python.txt")
    assert (tmp_path / "python.txt").read_bytes() == (tmp_path / "runner.txt").read_bytes()
