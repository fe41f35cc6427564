"""The module's API: automata from files, texts and rule strings; the cells view; fills, grids,
saves, populations; rule sets as values."""

import copy
import gc
import pickle

import numpy as np
import pytest

import cellsim
from conftest import EXAMPLE_NAMES, example, example_defines


def blinker():
    a = cellsim.from_rule("B3/S23", size=(5, 5))
    a.cells[2, 1:4] = 1  # a horizontal bar on row 2
    return a


def test_load_gives_the_rule_files_types_size_and_a_start_of_zeros():
    a = cellsim.load(example("forest_fire"))
    assert a.type_names == ["empty", "tree", "fire", "ash"]
    assert a.window == (80, 60) and a.shape == (60, 80)
    assert a.cells.shape == (60, 80) and a.cells.dtype == np.int8
    assert not a.cells.any()
    assert (a.seed, a.random_mode, a.threads, a.generation) == (0, "sequential", 0, 0)


def test_cells_is_a_view_that_writes_through_in_rows_and_columns(tmp_path):
    a = blinker()
    view = a.cells
    assert not view.flags.owndata and np.shares_memory(view, a.cells)
    assert a.populations() == {"dead": 22, "live": 3}
    a.save(tmp_path / "g.txt")
    assert (tmp_path / "g.txt").read_text().split("\n")[3].split() == ["0", "1", "1", "1", "0"]
    a.step()
    # The same view shows the next generation: the bar stands upright on column 2.
    assert view[1:4, 2].tolist() == [1, 1, 1] and view.sum() == 3
    assert a.generation == 1


def test_the_view_keeps_its_automaton_alive():
    view = blinker().cells
    gc.collect()
    assert view.sum() == 3


def test_the_view_covers_the_used_part_of_a_larger_window():
    a = cellsim.load(example("life"), window=(200, 100))
    assert a.window == (200, 100) and a.cells.shape == (60, 80)
    a.cells[59, 79] = 1
    assert a.population_array().tolist() == [80 * 60 - 1, 1, 0]


def test_populations_as_a_dict_and_an_array_count_cells_of_no_type():
    a = cellsim.load(example("brians_brain"))
    a.cells[0, :5] = 1
    a.cells[1, 0] = 100
    names = a.type_names
    pops = a.populations()
    counts = a.population_array()
    assert counts.dtype == np.int64 and len(counts) == len(names) + 1
    assert pops == {**dict(zip(names, counts[:-1].tolist())), "(no type)": 1}
    assert pops[names[1]] == 5 and counts.sum() == a.cells.size


@pytest.mark.parametrize("ext", ["txt", "png", "rle", "RLE"])
def test_saved_grids_load_back_cell_for_cell(tmp_path, ext):
    a = cellsim.load(example("cyclic"))
    a.fill({"1": 0.25, "2": 0.25, "3": 0.25}, seed=4)
    a.save(tmp_path / f"g.{ext}")
    b = cellsim.load(example("cyclic"))
    b.load_grid(tmp_path / f"g.{ext}")
    assert np.array_equal(a.cells, b.cells)


@pytest.mark.parametrize("ext, magic", [("bmp", b"BM"), ("BMP", b"BM"), ("pcx", b"\x0a"), ("tga", b"\x00")])
def test_pictures_in_the_default_palette(tmp_path, ext, magic):
    a = blinker()
    a.save(tmp_path / f"g.{ext}", scale=3)
    assert (tmp_path / f"g.{ext}").read_bytes().startswith(magic)
    if ext == "bmp":
        b = cellsim.from_rule("B3/S23", size=(15, 15))
        b.load_grid(tmp_path / "g.bmp")
        assert b.cells[6:9, 3:12].all() and b.population_array()[1] == 27


def test_a_grid_larger_than_the_grid_is_cut_with_a_warning(tmp_path):
    (tmp_path / "big.txt").write_text("4 3\n1 1 1 1\n1 1 1 1\n1 1 1 1\n")
    a = cellsim.from_rule("B3/S23", size=(2, 2))
    with pytest.warns(cellsim.GridCutWarning, match="4 x 3 cells, of which the grid keeps 2 x 2"):
        a.load_grid(str(tmp_path / "big.txt"))
    assert a.cells.tolist() == [[1, 1], [1, 1]]


def test_fill_draws_the_shares_from_its_seed():
    a = cellsim.load(example("forest_fire"))
    a.fill({"tree": 0.5, "fire": 0.1}, seed=1)
    first = a.cells.copy()
    a.fill({"tree": 0.5, "fire": 0.1}, seed=1)
    assert np.array_equal(a.cells, first)
    a.fill({"tree": 0.5, "fire": 0.1}, seed=2)
    assert not np.array_equal(a.cells, first)
    pops = a.populations()
    assert abs(pops["tree"] / a.cells.size - 0.5) < 0.05 and abs(pops["fire"] / a.cells.size - 0.1) < 0.03
    # By default the automaton's seed, which the fill leaves as it was.
    a.seed = 1
    a.fill({1: 0.5, 2: 0.1})
    assert np.array_equal(a.cells, first) and a.seed == 1


@pytest.mark.parametrize("shares, message", [
    ({"oak": 0.5}, "no cell type is named or numbered oak"),
    ({"tree": 1.5}, "the share of tree is no number from 0 to 1"),
    ({"tree": float("nan")}, "the share of tree is no number from 0 to 1"),
    ({"tree": 0.7, "fire": 0.4}, "the shares add up to more than 1"),
    ({"tree": 0.2, 1: 0.2}, "1 names a cell type listed before"),
])
def test_fill_refuses_what_the_runner_refuses(shares, message):
    a = cellsim.load(example("forest_fire"))
    with pytest.raises(ValueError, match=message):
        a.fill(shares)
    assert not a.cells.any()


def test_settings_are_checked():
    a = blinker()
    with pytest.raises(ValueError, match="'sequential' or 'per-cell'"):
        a.random_mode = "percell"
    with pytest.raises(ValueError):
        a.threads = 257
    with pytest.raises(TypeError):
        a.seed = -1
    with pytest.raises(TypeError):
        a.seed = 2**32
    a.seed = 2**32 - 1
    a.random_mode = "per-cell"
    a.threads = 2
    assert (a.seed, a.random_mode, a.threads) == (2**32 - 1, "per-cell", 2)


def test_seed_restarts_the_random_numbers():
    a = cellsim.load(example("forest_fire"))
    a.load_grid(example("forest_fire", "txt"))
    start = a.copy()
    a.seed = 8
    a.step(20)
    b = start.copy()
    b.step(5)  # draws numbers, which setting the seed forgets
    b.generation = 0
    b.load_grid(example("forest_fire", "txt"))
    b.seed = 8
    b.step(20)
    assert np.array_equal(a.cells, b.cells)


def test_copies_are_independent():
    a = blinker()
    for b in (a.copy(), copy.copy(a), copy.deepcopy(a)):
        b.step()
        assert b.cells[1:4, 2].tolist() == [1, 1, 1]
    assert a.cells[2, 1:4].tolist() == [1, 1, 1] and a.generation == 0


@pytest.mark.parametrize("name", EXAMPLE_NAMES)
def test_rules_are_values_that_write_back_as_the_same_set(name):
    a = cellsim.load(example(name), define=example_defines(name))
    rules = a.rules
    assert cellsim.Rules.from_xml(rules.to_xml()) == rules
    assert pickle.loads(pickle.dumps(rules)) == rules
    assert a.to_xml() == rules.to_xml()


def test_changed_rules_change_the_automaton():
    a = cellsim.load(example("forest_fire"))
    rules = a.rules
    catch = rules.cell_types[rules.type_by_name["tree"]].rules[0]
    assert (catch.change_to, catch.chance) == ("fire", 60)
    catch.chance = 0  # a change deep in the value stays in it
    assert rules.cell_types[1].rules[0].chance == 0 and a.rules != rules
    a.rules = rules
    assert a.rules == rules and "<chance>0</chance>" in a.to_xml()
    a.fill({"tree": 0.9, "fire": 0.05}, seed=1)
    trees = a.populations()["tree"]
    a.step(10)
    assert a.populations()["tree"] == trees  # nothing catches fire any more


def test_a_rule_set_built_in_code():
    rules = cellsim.Rules()
    rules.width, rules.height = 6, 4
    dead = rules.add_type("dead")
    rules.add_type("live", (255, 255, 0), [cellsim.Rule("dead", [cellsim.Condition(["live"], 0, 0)])])
    rules.cell_types[dead].rules.append(cellsim.Rule("live", [cellsim.Condition(["live"], 1, 1, shape="cross")]))
    assert cellsim.Rules.from_xml(rules.to_xml()) == rules
    a = cellsim.from_rules(rules)
    a.cells[1, 2] = 1
    a.step()
    # The lone cell dies; its four cross neighbours come alive.
    assert sorted(zip(*np.nonzero(a.cells))) == [(0, 2), (1, 1), (1, 3), (2, 2)]
    rules.cell_types[0].rules[0].conditions[0].shape = "x"
    assert rules.cell_types[0].rules[0].conditions[0].shape == "x"
    with pytest.raises(ValueError, match="no shape is named 'hexagon'"):
        rules.cell_types[0].rules[0].conditions[0].shape = "hexagon"
    with pytest.raises(ValueError, match="already named 'live'"):
        rules.add_type("live")
    rules.type_by_name = {"dead": 0, "live": 7}
    with pytest.raises(ValueError, match="index 7 of no type"):
        a.rules = rules
    with pytest.raises(ValueError, match="cannot be written"):
        rules.to_xml()


def test_from_rule_reads_rule_strings_and_says_where_they_fail():
    a = cellsim.from_rule("/2/3", size=(30, 20))
    assert a.type_names == ["dead", "live", "dying1"] and a.shape == (20, 30)
    with pytest.raises(cellsim.RuleStringError, match="bad rule string at character 6: a count from 0 to 8") as e:
        cellsim.from_rule("B3/S2x")
    assert e.value.position == 5
    with pytest.warns(cellsim.RuleWarning, match="circle"):
        cellsim.from_rule("R3,C0,M0,S2..3,B3..4,NC", size=(20, 20))


def test_rule_warnings_are_python_warnings(tmp_path):
    path = tmp_path / "w.xml"
    path.write_text("<automaton><cell_type><name>a</name><rule><change_to>b</change_to></rule></cell_type></automaton>")
    with pytest.warns(cellsim.RuleWarning, match=f"{path}:1: warning: .*names no cell type"):
        cellsim.load(path)


def test_report_is_the_runners(tmp_path, runner):
    runner("--report", tmp_path / "report.txt", example("wireworld"))
    assert cellsim.load(example("wireworld")).report() == (tmp_path / "report.txt").read_text()


def test_help_and_reprs_say_what_things_are():
    a = blinker()
    assert "numpy int8" in cellsim.Automaton.cells.__doc__
    assert "interpreter lock" in cellsim.Automaton.step.__doc__
    assert repr(a) == "<cellsim.Automaton 'B3/S23' 5x5, 2 types, generation 0>"
    assert repr(a.rules) == "Rules(5x5, types=['dead', 'live'])"
    assert "Rule('live'" in repr(a.rules.cell_types[0].rules[0])
