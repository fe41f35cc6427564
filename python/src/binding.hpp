// What the parts of the Python module share: the automaton as Python holds it, the module's
// exceptions and warnings, and the rule set's lists bound by reference.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl_bind.h>

#include <atomic>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "automaton/rule_set.hpp"
#include "rules/rule_loader.hpp"

// Bound as lists that hand out their items by reference, so that
// rules.cell_types[1].rules[0].chance = 5 changes the set it was read from.
PYBIND11_MAKE_OPAQUE(std::vector<cellsim::CellType>)
PYBIND11_MAKE_OPAQUE(std::vector<cellsim::Rule>)
PYBIND11_MAKE_OPAQUE(std::vector<cellsim::Condition>)

namespace cellsim::python {

namespace py = pybind11;

// One automaton as a Python object. Python allocates it once, so the grid under a.cells stays
// where it is for the object's life.
struct Engine {
    explicit Engine(Automaton made, std::string source) : automaton(std::move(made)), name(std::move(source)) {}
    Engine(const Engine& other) : automaton(other.automaton), name(other.name) {}

    Automaton automaton;
    std::string name;  // the rule file's path (or what stands for it) in messages and warnings
    // Set while step() runs without the interpreter lock; whatever changes the automaton refuses
    // to run beside it.
    std::atomic<bool> stepping{false};
};

// Refuses to change an automaton that is stepping on another thread (BusyError); holds it for
// its own life.
class Exclusive {
public:
    explicit Exclusive(Engine& e);
    ~Exclusive() { engine_.stepping = false; }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

private:
    Engine& engine_;
};

// The exception and warning classes, made when the module is imported.
struct Errors {
    PyObject* rule_file = nullptr;     // RuleFileError(ValueError): path, line, column
    PyObject* rule_string = nullptr;   // RuleStringError(ValueError): position
    PyObject* grid_file = nullptr;     // GridFileError(ValueError): path
    PyObject* save = nullptr;          // SaveError(OSError): path
    PyObject* busy = nullptr;          // BusyError(RuntimeError)
    PyObject* rule_warning = nullptr;  // RuleWarning(UserWarning)
    PyObject* grid_warning = nullptr;  // GridCutWarning(UserWarning)
};
Errors& errors();
void define_errors(py::module_& m);

// Raises an exception of `type` whose message is `message`, with the given attributes set on it.
[[noreturn]] void raise_with(PyObject* type, const std::string& message, const py::dict& attributes = {});
// A failed outcome: MemoryError when memory ran out, else `type` with the outcome's text.
[[noreturn]] void raise_outcome(const Outcome& outcome, PyObject* type, const py::dict& attributes = {});
// Python's warnings machinery; raises when a filter turned the warning into an error.
void warn(PyObject* category, const std::string& text);

// A rule file's text read with the --define values (RuleFileError where it cannot be read, naming
// `name`; MemoryError when memory ran out); `places`, when given, is filled for a set that was read.
ParsedRules parsed_or_raise(std::string_view bytes, const std::string& name, RuleFilePlaces* places = nullptr,
                            const std::map<std::string, std::string>& define = {});

// A rule file's text as a rule set (RuleFileError where it cannot be read, naming `name`), and
// back (ValueError for a set that would not read back as itself).
RuleSet rules_from_xml(const std::string& text, const std::string& name);
std::string rules_to_xml(const RuleSet& rules);

void bind_rules(py::module_& m);
void bind_automaton(py::module_& m);
void bind_run(py::module_& m);

}  // namespace cellsim::python
