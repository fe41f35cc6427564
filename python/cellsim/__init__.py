"""cellsim: rule-driven cellular automata on numpy arrays.

Make an automaton from a rule file, a rule file's text or a rule string, step it and read its
cells as a numpy array without a copy::

    import cellsim
    a = cellsim.load("examples/forest_fire.xml")
    a.seed = 3
    a.fill({"tree": 0.45, "fire": 0.002})
    a.step(300)
    a.populations()          # {'empty': ..., 'tree': ..., 'fire': ..., 'ash': ...}
    a.cells                  # int8 array (rows, columns), writes through

cellsim.run(...) does what cellsim-run does (ensembles and sweeps in parallel processes, runs
ended by until's conditions) and returns the samples as arrays. The same rule file, grid, seed and random mode give the same grids as
cellsim-run, for any number of threads.
"""

from __future__ import annotations

import os
from typing import Mapping, Optional, Union

from ._cellsim import (
    Automaton,
    BusyError,
    CellType,
    Condition,
    GridCutWarning,
    GridFileError,
    Rule,
    RuleFileError,
    Rules,
    RuleStringError,
    RuleWarning,
    SaveError,
)
from . import _cellsim
from ._run import RunResult, run, sampled_generations

__all__ = [
    "Automaton", "BusyError", "CellType", "Condition", "GridCutWarning", "GridFileError", "Rule",
    "RuleFileError", "Rules", "RuleStringError", "RuleWarning", "RunResult", "SaveError",
    "from_rule", "from_rules", "from_xml", "load", "run", "sampled_generations",
]

__version__ = "0.1.0"

PathLike = Union[str, "os.PathLike[str]"]


def _defines(define: Optional[Mapping[str, object]]) -> dict[str, str]:
    return {str(name): str(value) for name, value in (define or {}).items()}


def load(path: PathLike, window: Optional[tuple[int, int]] = None,
         define: Optional[Mapping[str, object]] = None) -> Automaton:
    """Reads a rule file into a new automaton.

    window is (width, height), 1 to 32767 each way: the grid allocated, which bounds the used
    part the rule file asks for (a larger one is cut to it with a RuleWarning, as cellsim-run
    --window cuts it). By default the rule file's own size. Every cell starts as 0 (the first
    cell type), the seed as 0, the random mode as "sequential".

    A file that cannot be read raises RuleFileError with cellsim-run's text (line and column
    in its attributes); what loads but is almost surely a mistake is told as a RuleWarning.

    define gives the rule file's parameters their values, as cellsim-run --define does: every
    ${name} becomes str(value) before the file is read ({"beta": 0.3}); a placeholder without a
    value raises RuleFileError naming its line and column.
    """
    return _cellsim._load(path, window, _defines(define))


def from_xml(text: str, window: Optional[tuple[int, int]] = None, name: str = "<string>",
             define: Optional[Mapping[str, object]] = None) -> Automaton:
    """Reads a rule file's text into a new automaton; name stands for the file in messages.
    Otherwise as load()."""
    return _cellsim._from_xml(text, window, name, _defines(define))


def from_rule(rule: str, size: tuple[int, int] = (640, 480)) -> Automaton:
    """An automaton of a rule string, as cellsim-rule writes its rule file: Life-like (B3/S23,
    23/3, B13/S012V), Generations (B2/S/C3, /2/3) or Larger than Life (R5,C0,M1,S34..58,B34..45,NM),
    on a grid of size (width, height). Cell type n is state n. A string that cannot be read
    raises RuleStringError (its position attribute counts from 0)."""
    return _cellsim._from_rule(rule, size)


def from_rules(rules: Rules, window: Optional[tuple[int, int]] = None) -> Automaton:
    """A new automaton of a Rules value; window as in load()."""
    return _cellsim._from_rules(rules, window)
