import os
from typing import Any, Mapping, Optional, Sequence, Union

import numpy as np

from ._cellsim import (
    Automaton as Automaton,
    BusyError as BusyError,
    CellType as CellType,
    Condition as Condition,
    GridCutWarning as GridCutWarning,
    GridFileError as GridFileError,
    Rule as Rule,
    RuleFileError as RuleFileError,
    Rules as Rules,
    RuleStringError as RuleStringError,
    RuleWarning as RuleWarning,
    SaveError as SaveError,
)

_Path = Union[str, os.PathLike[str]]

__version__: str

class RunResult:
    names: list[str]
    seeds: np.ndarray
    generations: np.ndarray
    counts: np.ndarray
    no_type: np.ndarray
    samples: np.ndarray
    parameters: dict[str, np.ndarray]
    stopped_by: list[str]
    last_generation: np.ndarray
    stopped: list[str]
    frame: Any
    def population(self, name: Union[str, int]) -> np.ndarray: ...
    def to_pandas(self) -> Any: ...

def load(path: _Path, window: Optional[tuple[int, int]] = None, define: Optional[Mapping[str, object]] = None) -> Automaton: ...
def from_xml(text: str, window: Optional[tuple[int, int]] = None, name: str = "<string>", define: Optional[Mapping[str, object]] = None) -> Automaton: ...
def from_rule(rule: str, size: tuple[int, int] = (640, 480)) -> Automaton: ...
def from_rules(rules: Rules, window: Optional[tuple[int, int]] = None) -> Automaton: ...
def sampled_generations(steps: int, every: int) -> list[int]: ...
def run(rules: Union[_Path, Rules], *, steps: int = 0, every: int = 1,
        until: Union[str, Sequence[str], None] = None,
        define: Optional[Mapping[str, object]] = None,
        sweep: Optional[Mapping[str, Union[str, Sequence[object]]]] = None,
        window: Optional[tuple[int, int]] = None, grid: Optional[_Path] = None,
        fill: Optional[Mapping[Union[str, int], Union[float, str]]] = None, seed: Optional[int] = None,
        runs: int = 1, seeds: Optional[Sequence[int]] = None, random: str = "sequential",
        threads: Optional[int] = None, jobs: Optional[int] = None,
        save_text: Optional[str] = None, save_image: Optional[str] = None,
        save_rle: Optional[str] = None, scale: int = 1) -> RunResult: ...
