"""cellsim.run's until, define and sweep end, sample and name runs as cellsim-run's --until,
--define and --sweep do, and refuse what they refuse with the runner's words."""

import csv
import warnings

import pytest

import cellsim
from conftest import example

FIRE = {"tree": 0.45, "fire": 0.002}


def rows_of(path):
    with open(path) as f:
        return [row for row in csv.reader(f) if row and not row[0].startswith("#")]


def result_rows(result):
    """The result as --combined-stats rows: the swept values, seed, generation, every count."""
    out = []
    for r in range(len(result.seeds)):
        generations = result.generations[r] if result.generations.ndim == 2 else result.generations
        for s in range(result.samples[r]):
            values = [str(result.parameters[name][r]) for name in result.parameters]
            out.append([*values, str(result.seeds[r]), str(generations[s]), *map(str, result.counts[r, s])])
    return out


def fill_text(shares):
    return ",".join(f"{name}={share}" for name, share in shares.items())


@pytest.mark.parametrize("mode", ["sequential", "per-cell"])
@pytest.mark.parametrize("until", [["extinct:fire"], ["fire<=5", "steady"], ["tree>=100000"]])
def test_one_run_stops_and_samples_as_the_runner(tmp_path, runner, mode, until):
    runner("--fill", fill_text(FIRE), "--seed", 3, "--random", mode, "--steps", 300, "--every", 7,
           *[arg for u in until for arg in ("--until", u)], "--stats", tmp_path / "pop.csv",
           "--save-text", tmp_path / "runner.txt", example("forest_fire"))
    result = cellsim.run(example("forest_fire"), fill=FIRE, seed=3, random=mode, steps=300, every=7,
                         until=until if len(until) > 1 else until[0], save_text=str(tmp_path / "python.txt"))
    assert result_rows(result) == [["3", *row] for row in rows_of(tmp_path / "pop.csv")[1:]]
    last = (tmp_path / "pop.csv").read_text().splitlines()[-1]
    if until == ["tree>=100000"]:  # never holds: --steps ends the run
        assert (result.stopped, result.stopped_by, result.last_generation.tolist()) == ([""], ["steps"], [300])
        assert not last.startswith("#")
    else:
        assert result.last_generation[0] < 300
        assert last == "# " + result.stopped[0]
        assert result.stopped[0].startswith(f"stopped by {result.stopped_by[0]} at generation "
                                            f"{result.last_generation[0]}")
    assert (tmp_path / "python.txt").read_bytes() == (tmp_path / "runner.txt").read_bytes()


def test_an_ensembles_runs_stop_each_at_its_own_generation(tmp_path, runner):
    # Soups on a small grid settle within a few hundred generations, some still, some blinking;
    # "1<=0" names the type by its index.
    until = ["steady", "cycle:2", "1<=0"]
    runner("--window", "16x16", "--fill", "live=0.35", "--seed", 5, "--runs", 6, "--jobs", 2, "--steps", 600,
           "--every", 10, *[arg for u in until for arg in ("--until", u)], "--combined-stats", tmp_path / "all.csv",
           "--summary", tmp_path / "summary.csv", example("life"))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", cellsim.RuleWarning)  # the 80 x 60 rule file cut to the window
        result = cellsim.run(example("life"), window=(16, 16), fill={"live": 0.35}, seed=5, runs=6, jobs=2,
                             steps=600, every=10, until=until)
    table = rows_of(tmp_path / "all.csv")
    assert result_rows(result) == table[1:]
    summary = list(csv.DictReader(open(tmp_path / "summary.csv")))
    assert result.stopped_by == [row["stopped_by"] for row in summary]
    assert result.last_generation.tolist() == [int(row["generations"]) for row in summary]
    assert {"steady", "cycle:2"} <= set(result.stopped_by)
    assert any("(period 2)" in words for words in result.stopped)
    # The samples a run did not take are marked, not made up.
    short = int(result.samples.argmin())
    assert (result.counts[short, result.samples[short]:] == -1).all()
    assert result.generations[short, result.samples[short] - 1] == result.last_generation[short]
    if result.frame is not None:
        assert list(result.frame.columns) == table[0]
        assert result.frame.astype(str).values.tolist() == table[1:]


def test_a_sweep_runs_every_point_with_every_seed_as_the_runner(tmp_path, runner):
    # Two parameters: the growth rate in the rule file, the density in the fill; the range form
    # and the list form.
    rules = tmp_path / "growth.xml"
    rules.write_text(example("forest_fire_lightning").read_text().replace(
        "<probability>0.01</probability>", "<probability>${g}</probability>"))
    assert "${g}" in rules.read_text()
    runner("--fill", "tree=${d},fire=0.002", "--sweep", "d=0.4:0.5:0.1", "--sweep", "g=0.01,0.02", "--seed", 7,
           "--runs", 2, "--jobs", 2, "--steps", 40, "--every", 9, "--until", "fire<=0",
           "--combined-stats", tmp_path / "all.csv", "--save-text", tmp_path / "r_{d}_{g}_{seed}.txt", rules)
    result = cellsim.run(rules, fill={"tree": "${d}", "fire": 0.002}, sweep={"d": "0.4:0.5:0.1", "g": [0.01, 0.02]},
                         seed=7, runs=2, jobs=2, steps=40, every=9, until="fire<=0",
                         save_text=str(tmp_path / "p_{d}_{g}_{seed}.txt"))
    table = rows_of(tmp_path / "all.csv")
    assert result_rows(result) == table[1:]
    assert [result.parameters["d"].tolist(), result.parameters["g"].tolist(), result.seeds.tolist()] == [
        [0.4] * 4 + [0.5] * 4, [0.01, 0.01, 0.02, 0.02] * 2, [7, 8] * 4]
    if result.frame is not None:
        assert list(result.frame.columns) == table[0]
    for d in ("0.4", "0.5"):
        for g in ("0.01", "0.02"):  # {d} of the range, written as --sweep writes it
            for seed in (7, 8):
                assert ((tmp_path / f"p_{d}_{g}_{seed}.txt").read_bytes() ==
                        (tmp_path / f"r_{d}_{g}_{seed}.txt").read_bytes())
    # A run of a sweep is the run alone with its values defined.
    alone = cellsim.run(rules, fill={"tree": "${d}", "fire": 0.002}, define={"d": 0.5, "g": "0.02"}, seed=8,
                        steps=40, every=9, until="fire<=0")
    assert alone.counts[0].tolist() == result.counts[-1, :result.samples[-1]].tolist()
    assert alone.generations.tolist() == [result.generations[-1, :result.samples[-1]].tolist()]


def test_define_gives_the_runners_run(tmp_path, runner):
    runner("--define", "beta=0.3", "--grid", example("sir", "txt"), "--seed", 2, "--steps", 30, "--every", 5,
           "--stats", tmp_path / "pop.csv", example("sir"))
    result = cellsim.run(example("sir"), define={"beta": 0.3}, grid=example("sir", "txt"), seed=2, steps=30, every=5)
    assert result_rows(result) == [["2", *row] for row in rows_of(tmp_path / "pop.csv")[1:]]
    assert result.parameters == {}


def runner_words(done):
    """The runner's message for a refused command line: its first line, without the program's name."""
    assert done.returncode != 0
    lines = [line for line in done.stderr.splitlines() if line.startswith("cellsim-run: ")]
    return lines[0].removeprefix("cellsim-run: ")


@pytest.mark.parametrize("args, kwargs", [
    (["--until", "bogus"], dict(until="bogus")),
    (["--until", "cycle:0"], dict(until=["steady", "cycle:0"])),
    (["--until", "extinct:"], dict(until="extinct:")),
    (["--until", "fire<=-1"], dict(until="fire<=-1")),
    (["--until", "ghost>=3"], dict(until="ghost>=3")),
    (["--define", "p=abc"], dict(define={"p": "abc"})),
    (["--define", "2p=1"], dict(define={"2p": 1})),
    (["--sweep", "p=0.3:0.1:0.1"], dict(sweep={"p": "0.3:0.1:0.1"})),
    (["--sweep", "p=0.1,x"], dict(sweep={"p": [0.1, "x"]})),
    (["--define", "p=1", "--sweep", "p=1,2"], dict(define={"p": 1}, sweep={"p": [1, 2]})),
    (["--fill", "tree=${q}"], dict(fill={"tree": "${q}"})),
])
def test_bad_values_are_refused_with_the_runners_words(tmp_path, runner, args, kwargs):
    done = runner(*args, "--steps", 5, example("forest_fire"), check=False)
    with pytest.raises(ValueError) as raised:
        cellsim.run(example("forest_fire"), steps=5, **kwargs)
    assert str(raised.value) == runner_words(done)
    assert not any(tmp_path.iterdir())


def test_an_undefined_parameter_names_its_line_as_the_runner(tmp_path, runner):
    done = runner("--grid", example("sir", "txt"), "--steps", 5, example("sir"), check=False)
    with pytest.raises(cellsim.RuleFileError) as raised:
        cellsim.run(example("sir"), grid=example("sir", "txt"), steps=5)
    assert str(raised.value) in done.stderr
    assert raised.value.line > 0
    # A sweep over another parameter leaves it undefined all the same.
    with pytest.raises(cellsim.RuleFileError, match="Parameter without a value"):
        cellsim.run(example("sir"), grid=example("sir", "txt"), steps=5, sweep={"other": [1, 2]})


def test_names_written_per_run_must_tell_the_points_apart(tmp_path):
    with pytest.raises(ValueError, match=r"would be written by every value of beta: put \{beta\} in its name"):
        cellsim.run(example("sir"), sweep={"beta": [0.1, 0.2]}, save_text=str(tmp_path / "end.txt"))
    assert not any(tmp_path.iterdir())
