/*
 * Makes the module's exception and warning classes and turns C++ failures into Python exceptions.
 * define_errors fills the one table that errors() hands out; its entries are null until then, so
 * it must run before anything raises or warns with them. raise_outcome picks the class and leaves
 * the rest to raise_with, which sets the Python error and throws for pybind11 to pass on. Raising
 * and warning work on Python objects, so the caller must hold the interpreter lock.
 */
#include "binding.hpp"

namespace cellsim::python {

Errors& errors() {
    static Errors made;
    return made;
}

namespace {

// The dotted name makes Python show the class as part of cellsim, the package users import,
// although it is created in _cellsim.
PyObject* new_class(py::module_& m, const char* name, PyObject* base, const char* doc) {
    const std::string qualified = std::string("cellsim.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
    if (type == nullptr) throw py::error_already_set();
    // The module keeps its reference for the interpreter's life, as the table above does.
    m.add_object(name, py::handle(type));
    return type;
}

}  // namespace

void define_errors(py::module_& m) {
    Errors& e = errors();
    e.rule_file = new_class(m, "RuleFileError", PyExc_ValueError,
                            "A rule file that cannot be read: the message names the file, and\n"
                            "`path`, `line` and `column` say where the fault is (line and column\n"
                            "count from 1; 0 where the fault has no place in the text).");
    e.rule_string = new_class(m, "RuleStringError", PyExc_ValueError,
                              "A rule string that cannot be read; `position` is the character at\n"
                              "fault, counting from 0.");
    e.grid_file = new_class(m, "GridFileError", PyExc_ValueError,
                            "A grid file that is missing, unreadable or malformed; `path` names it.\n"
                            "The automaton is left as it was.");
    e.save = new_class(m, "SaveError", PyExc_OSError,
                       "A save that failed; the file that was to be replaced is as it was.");
    e.busy = new_class(m, "BusyError", PyExc_RuntimeError,
                       "The automaton is stepping on another thread.");
    e.rule_warning = new_class(m, "RuleWarning", PyExc_UserWarning,
                               "A rule file that loads but is almost surely a mistake.");
    e.grid_warning = new_class(m, "GridCutWarning", PyExc_UserWarning,
                               "A grid file larger than the grid, cut to it.");
}

void raise_with(PyObject* type, const std::string& message, const py::dict& attributes) {
    // The texts end as lines on stderr do; an exception's message has no line break at its end.
    const std::size_t end = message.find_last_not_of('\n');
    py::object error = py::reinterpret_borrow<py::object>(type)(message.substr(0, end == std::string::npos ? 0 : end + 1));
    // Set on the instance itself, which is then raised as it is, so a handler finds them on the
    // exception it catches.
    for (const auto& [key, value] : attributes) py::setattr(error, key, value);
    PyErr_SetObject(type, error.ptr());
    throw py::error_already_set();
}

void raise_outcome(const Outcome& outcome, PyObject* type, const py::dict& attributes) {
    // raise_with does not return, so no else is needed; the attributes are left out because they
    // belong to `type`, not to MemoryError.
    if (outcome.out_of_memory) raise_with(PyExc_MemoryError, outcome.message);
    raise_with(type, outcome.message, attributes);
}

void warn(PyObject* category, const std::string& text) {
    // Level 1 would be the Python line that called into this module, as C++ has no Python frame; 2
    // names that function's caller.
    if (PyErr_WarnEx(category, text.c_str(), 2) != 0) throw py::error_already_set();
}

Exclusive::Exclusive(Engine& e) : engine_(e) {
    bool idle = false;
    // Test and set are one atomic step, so of two threads arriving together only one gets through.
    // The loser throws from the constructor, so its destructor does not run and the winner's flag
    // stays set.
    if (!engine_.stepping.compare_exchange_strong(idle, true)) {
        raise_with(errors().busy, "the automaton is stepping on another thread");
    }
}

}  // namespace cellsim::python
