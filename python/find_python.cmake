# Finds the interpreter the module is built for, and pybind11.
#
# Debian's python3-numpy, python3-pytest and pybind11 belong to /usr/bin/python3; an interpreter
# earlier on the PATH (pyenv, a conda base) would build a module that cannot import numpy. So
# unless told otherwise (-DPython_EXECUTABLE=..., or a virtual environment is active) the
# system's interpreter is taken.
if(NOT DEFINED Python_EXECUTABLE AND NOT DEFINED ENV{VIRTUAL_ENV} AND EXISTS /usr/bin/python3)
  set(Python_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python interpreter the module is built for")
endif()
find_package(Python 3.9 COMPONENTS Interpreter Development.Module QUIET)
if(Python_FOUND)
  set(PYBIND11_FINDPYTHON ON)
  find_package(pybind11 2.6 CONFIG QUIET)
endif()
