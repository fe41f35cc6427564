"""Where the tests find the runner (their oracle) and the bundled examples."""

import os
import re
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = pathlib.Path(os.environ.get("CELLSIM_EXAMPLES", ROOT / "examples"))
RUNNER = pathlib.Path(os.environ.get("CELLSIM_RUN", ROOT / "build/release/tools/cellsim-run"))
EXAMPLE_NAMES = sorted(p.stem for p in EXAMPLES.glob("*.xml"))


@pytest.fixture
def runner(tmp_path):
    """Runs cellsim-run in an empty folder (no settings.ini) and returns the finished process."""
    if not RUNNER.exists():
        pytest.skip(f"no runner at {RUNNER}")

    def run(*args, check=True):
        done = subprocess.run([str(RUNNER), "--quiet", *map(str, args)], cwd=tmp_path,
                              capture_output=True, text=True)
        if check and done.returncode != 0:
            raise AssertionError(f"cellsim-run {' '.join(map(str, args))}: {done.returncode}\n{done.stderr}")
        return done

    return run


def example(name, ext="xml"):
    return EXAMPLES / f"{name}.{ext}"


def example_defines(name):
    """The parameter values a rule file with ${name} placeholders names in its comment, as the
    example tests take them (--define NAME=VALUE)."""
    text = example(name).read_text()
    return dict(re.findall(r"--define ([A-Za-z_][A-Za-z0-9_]*)=([-+0-9.eE]+)", text))
