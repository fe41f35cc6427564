// cellsim.run's part in C++: cellsim-run's own generation loop, stop conditions, sweep values and
// parameter checks, so that a run from Python ends where the runner's ends, takes the same
// samples and refuses what the runner refuses with its words.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automaton/population.hpp"
#include "binding.hpp"
#include "rules/parameters.hpp"
#include "tools/runner/loop.hpp"
#include "tools/runner/series.hpp"
#include "tools/runner/sweep.hpp"
#include "tools/runner/until.hpp"

namespace cellsim::python {

namespace {

using runner::StopCondition;
using runner::StopConditions;
using runner::Stopped;

// --until's texts read as the runner reads them, and found in the automaton's types.
StopConditions stop_conditions(const Engine& e, const std::vector<std::string>& texts) {
    std::vector<StopCondition> conditions;
    for (const std::string& text : texts) {
        auto parsed = runner::parse_stop_condition(text);
        if (const auto* why = std::get_if<std::string>(&parsed)) {
            throw py::value_error("bad value for --until: " + text + " (" + *why + ")");
        }
        conditions.push_back(std::move(std::get<StopCondition>(parsed)));
    }
    auto made = StopConditions::make(e.automaton, std::move(conditions));
    if (const auto* why = std::get_if<std::string>(&made)) throw py::value_error(*why + " in " + e.name);
    return std::move(std::get<StopConditions>(made));
}

// One run's generations from where the automaton stands (its generation 0): the samples as
// cellsim-run --stats takes them, and why the run ended.
py::tuple run_samples(Engine& e, std::uint64_t steps, std::uint64_t every, const std::vector<std::string>& until) {
    if (every < 1) throw py::value_error("every must be 1 or more");
    Exclusive exclusive(e);
    Automaton& a = e.automaton;
    std::optional<StopConditions> conditions;
    if (!until.empty()) conditions.emplace(stop_conditions(e, until));

    std::vector<std::uint64_t> generations;
    std::vector<std::int64_t> rows;  // per sample: every type's count, then the cells of no type
    // Counted once a generation, whoever asks first: the stop conditions or the sample.
    PopulationOnce census(a);
    std::optional<Stopped> stopped;
    bool interrupted = false;
    runner::StepHook step = runner::whole_grid_step(a);
    using Clock = std::chrono::steady_clock;
    // Ctrl-C reaches Python only when it holds the lock: look for it a few times a second.
    auto next_look = Clock::now() + std::chrono::milliseconds(100);
    runner::Loop loop{
        .steps = steps,
        .every = every,
        .step =
            [&](std::uint64_t generation) {
                if (Clock::now() >= next_look) {
                    py::gil_scoped_acquire held;
                    if (PyErr_CheckSignals() != 0) {
                        interrupted = true;
                        return Outcome::failure("interrupted");
                    }
                    next_look = Clock::now() + std::chrono::milliseconds(100);
                }
                return step(generation);
            },
        .sample =
            [&](std::uint64_t generation) {
                const Population& p = census.at(generation);
                generations.push_back(generation);
                rows.insert(rows.end(), p.of_type.begin(), p.of_type.end());
                rows.push_back(p.no_type);
                return Outcome::success();
            },
        .stop = {},
        .progress = {}};
    if (conditions) {
        loop.stop = [&](std::uint64_t generation) -> std::string {
            const Population* population = conditions->counts_population() ? &census.at(generation) : nullptr;
            stopped = conditions->check(generation, a, population);
            return stopped ? conditions->told(*stopped) : std::string{};
        };
    }
    runner::LoopEnd end;
    {
        py::gil_scoped_release released;
        end = runner::run_loop(loop);
    }
    if (interrupted) throw py::error_already_set();
    if (!end.outcome) raise_outcome(end.outcome, PyExc_RuntimeError);

    const auto types = static_cast<py::ssize_t>(a.cell_types.size() + 1);
    py::array_t<std::int64_t> counts({static_cast<py::ssize_t>(generations.size()), types});
    std::copy(rows.begin(), rows.end(), counts.mutable_data());
    py::array_t<std::uint64_t> sampled(static_cast<py::ssize_t>(generations.size()));
    std::copy(generations.begin(), generations.end(), sampled.mutable_data());
    const std::int64_t stopped_by = stopped ? static_cast<std::int64_t>(stopped->condition) : -1;
    return py::make_tuple(sampled, counts, end.generations, stopped_by, end.stopped);
}

// A --sweep value as the runner reads it: the name and its values as they stand for ${name}.
py::tuple read_sweep(const std::string& text) {
    std::string why;
    const std::optional<runner::Sweep> sweep = runner::read_sweep(text, why);
    if (!sweep) throw py::value_error("bad value for --sweep: " + text + " (" + why + ")");
    return py::make_tuple(sweep->name, sweep->values);
}

// A --define value as the runner reads it.
py::tuple read_define(const std::string& text) {
    std::string why;
    const std::optional<Definition> d = read_definition(text, why);
    if (!d) throw py::value_error("bad value for --define: " + text + " (" + why + ")");
    return py::make_tuple(d->name, d->value);
}

// A --fill value with its ${name} replaced, or the runner's words for the first without a value,
// naming the whole --fill text `whole`.
std::string fill_value(const std::string& text, const std::map<std::string, std::string>& values,
                       const std::string& whole) {
    const TextSubstitution filled = substitute_parameters(text, Parameters(values.begin(), values.end()));
    if (filled.undefined) {
        throw py::value_error("bad value for --fill: " + whole + " (parameter ${" + *filled.undefined +
                              "} has no value: set it with --define " + *filled.undefined + "=VALUE)");
    }
    return filled.text;
}

}  // namespace

void bind_run(py::module_& m) {
    m.def("_check_until", [](Engine& e, const std::vector<std::string>& until) { stop_conditions(e, until); },
          py::arg("automaton"), py::arg("until"),
          "Raises ValueError with cellsim-run's words when an --until text is bad or names no type.");
    m.def("_run_samples", &run_samples, py::arg("automaton"), py::arg("steps"), py::arg("every"),
          py::arg("until") = std::vector<std::string>{},
          "Runs as cellsim-run does from the automaton's state: (generations, counts with the cells of "
          "no type last, generations run, the index of the --until condition that ended it or -1, "
          "the runner's words for it or '').");
    m.def("_read_sweep", &read_sweep, py::arg("text"), "NAME=V1,V2 or NAME=START:STOP:STEP -> (name, values).");
    m.def("_read_define", &read_define, py::arg("text"), "NAME=VALUE -> (name, value), checked as --define.");
    m.def("_fill_value", &fill_value, py::arg("text"), py::arg("values"), py::arg("whole"),
          "A --fill value with every ${name} replaced.");
    m.def("_with_point", &runner::with_point, py::arg("name"), py::arg("point"),
          "A file name with every {NAME} of the sweep point replaced by its value.");
}

}  // namespace cellsim::python
