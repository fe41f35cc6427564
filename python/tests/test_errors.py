"""Errors come as Python exceptions with cellsim-run's texts; memory running out as MemoryError."""

import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import cellsim
from conftest import example

BAD_RULES = {
    "unclosed": ("<automaton>\n  <width>10</width>\n  <cell_type><name>a</name>\n</automaton>\n", 3),
    "no root": ("<?xml version=\"1.0\"?>\n<grid></grid>\n", 0),
    "empty": ("", 0),
}


@pytest.mark.parametrize("name", sorted(BAD_RULES))
def test_rule_file_errors_carry_the_runners_text_and_place(tmp_path, runner, name):
    text, line = BAD_RULES[name]
    path = tmp_path / f"{name}.xml"
    path.write_text(text)
    told = runner("--seed", 1, path, check=False)
    assert told.returncode == 255
    with pytest.raises(cellsim.RuleFileError) as e:
        cellsim.load(path)
    assert str(e.value) == told.stderr.strip()
    assert (e.value.path, e.value.line) == (str(path), line)
    with pytest.raises(cellsim.RuleFileError) as from_text:
        cellsim.from_xml(text, name=str(path))
    assert str(from_text.value) == str(e.value) and from_text.value.column == e.value.column


@pytest.mark.parametrize("what", ["missing", "folder"])
def test_rule_files_that_are_no_files(tmp_path, runner, what):
    path = tmp_path / "r.xml"
    if what == "folder":
        path.mkdir()
    told = runner("--seed", 1, path, check=False)
    with pytest.raises(cellsim.RuleFileError, match="r.xml") as e:
        cellsim.load(path)
    assert str(e.value) == told.stderr.strip()


@pytest.mark.parametrize("content", ["3 2\n0 1 0\n1 x 1\n", "3 2\n0 1\n", "three 2\n"])
def test_grid_file_errors_carry_the_runners_text(tmp_path, runner, content):
    path = tmp_path / "g.txt"
    path.write_text(content)
    told = runner("--seed", 1, "--grid", path, example("life"), check=False)
    assert told.returncode == 1
    a = cellsim.load(example("life"))
    a.cells[0, 0] = 1
    with pytest.raises(cellsim.GridFileError) as e:
        a.load_grid(path)
    assert str(e.value) == told.stderr.strip() and e.value.path == str(path)
    assert a.cells[0, 0] == 1 and a.cells.sum() == 1  # left as it was


def test_a_missing_grid_file(tmp_path, runner):
    told = runner("--seed", 1, "--grid", tmp_path / "none.png", example("life"), check=False)
    with pytest.raises(cellsim.GridFileError) as e:
        cellsim.load(example("life")).load_grid(tmp_path / "none.png")
    assert str(e.value) == told.stderr.strip() == f"FILE NOT FOUND: {tmp_path / 'none.png'}"


def test_saves_that_fail_keep_the_old_file(tmp_path):
    a = cellsim.from_rule("B3/S23", size=(4, 4))
    with pytest.raises(cellsim.SaveError, match=r"^FILE NOT SAVED: .*/no/g.png \(No such file or directory\)$"):
        a.save(tmp_path / "no" / "g.png")
    (tmp_path / "dir.txt").mkdir()
    with pytest.raises(cellsim.SaveError, match=r"^FILE NOT SAVED: .*/dir.txt \(") as e:
        a.save(tmp_path / "dir.txt")
    assert e.value.path == str(tmp_path / "dir.txt")
    with pytest.raises(ValueError, match="'.*g.jpg': saves are .txt, .bmp, .png, .rle, .pcx, .tga$"):
        a.save(tmp_path / "g.jpg")
    with pytest.raises(ValueError, match="'.*g.pcx': grids are .txt, .bmp, .png, .rle$"):
        a.load_grid(tmp_path / "g.pcx")
    assert sorted(os.listdir(tmp_path)) == ["dir.txt"]


def test_out_of_memory_is_memory_error():
    # In a child whose address space is limited, so that the failures are real.
    script = textwrap.dedent(f"""
        import resource, cellsim
        resource.setrlimit(resource.RLIMIT_AS, (700 << 20, 700 << 20))
        try:
            cellsim.load({str(example('life'))!r}, window=(32767, 32767))
        except MemoryError as e:
            print("window:", e)
        a = cellsim.load({str(example('life'))!r})
        big = cellsim.Rules.from_xml(a.to_xml())
        big.width = big.height = 32767
        try:
            cellsim.from_rules(big)
        except MemoryError as e:
            print("rules:", e)
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env={**os.environ})
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [
        "window: Not enough memory for a window of 32767 x 32767 cells.",
        "rules: Not enough memory for a window of 32767 x 32767 cells.",
    ]


def test_window_and_size_are_checked():
    with pytest.raises(ValueError, match="window must be 1 to 32767 cells each way, not 0 x 5"):
        cellsim.load(example("life"), window=(0, 5))
    with pytest.raises(ValueError, match="size must be"):
        cellsim.from_rule("B3/S23", size=(40000, 5))


def test_run_refuses_what_cellsim_run_refuses(tmp_path):
    life = example("life")
    for kwargs, message in [
        (dict(grid=example("life", "txt"), fill={"live": 0.1}), "grid and fill"),
        (dict(runs=2, save_text=str(tmp_path / "end.txt")), r"must hold \{seed\}"),
        (dict(every=0), "every must be 1 or more"),
        (dict(random="random"), "'sequential' or 'per-cell'"),
        (dict(seed=2**32 - 1, runs=2), "seeds run from 0 to 4294967295"),
        (dict(fill={"ghost": 0.1}), "no cell type is named or numbered ghost"),
    ]:
        with pytest.raises(ValueError, match=message):
            cellsim.run(life, **kwargs)
    with pytest.raises(cellsim.GridFileError):
        cellsim.run(life, grid=tmp_path / "none.txt")
    assert not any(tmp_path.iterdir())


def test_parameters_take_their_values_or_name_the_placeholder_without_one():
    text = """<automaton><width>4</width><height>3</height>
<cell_type><name>a</name><color><r>0</r><g>0</g><b>0</b></color></cell_type>
<cell_type><name>b</name><color><r>${red}</r><g>0</g><b>0</b></color></cell_type>
</automaton>"""
    a = cellsim.from_xml(text, define={"red": 200})
    assert a.rules.cell_types[1].color == (200, 0, 0)
    with pytest.raises(cellsim.RuleFileError) as raised:
        cellsim.from_xml(text)
    assert (raised.value.line, "Parameter without a value" in str(raised.value)) == (3, True)
