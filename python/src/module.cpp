/*
 * Builds the extension module, filling the exception table before the rule, automaton and run
 * bindings.
 */
#include "binding.hpp"

PYBIND11_MODULE(_cellsim, m) {
    m.doc() = "The cellsim engine; import cellsim, which wraps this module.";
    cellsim::python::define_errors(m);
    cellsim::python::bind_rules(m);
    cellsim::python::bind_automaton(m);
    cellsim::python::bind_run(m);
}
