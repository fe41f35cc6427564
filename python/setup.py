"""Builds the compiled part with the project's own CMake build, so that the module is made from
the same engine, flags and libraries as cellsim-run (see pyproject.toml for the metadata)."""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent.parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DCELLSIM_BUILD_PYTHON=ON",
                        "-DBUILD_TESTING=OFF", "-DCELLSIM_BUILD_BENCH=OFF",
                        f"-DPython_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_cellsim",
                        "-j", str(os.cpu_count() or 1)], check=True)
        built = next((build / "python" / "cellsim").glob("_cellsim*.so"))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(ext_modules=[CMakeExtension("cellsim._cellsim")], cmdclass={"build_ext": CMakeBuild})
