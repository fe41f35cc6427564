// The per-run records of a run, an ensemble or a sweep, as --summary and --manifest write them.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tools/runner/options.hpp"
#include "tools/runner/provenance.hpp"
#include "tools/runner/run.hpp"
#include "tools/runner/run_summary.hpp"

namespace cellsim::runner {

// True when --summary or --manifest asks for the records.
bool keeps_records(const Options& options);

// Both files, as asked. `per_run` gives a sweep's runs their own parameters (one list per run);
// empty, every run has the options' own.
Finish write_records(const std::vector<std::string>& type_names, const Provenance& provenance,
                     const Options& options, std::span<const RunSummary> runs,
                     std::span<const ParameterValues> per_run = {});
inline Finish write_records(const Start& start, const Options& options, std::span<const RunSummary> runs,
                            std::span<const ParameterValues> per_run = {}) {
    return write_records(type_names(start.automaton), start.provenance, options, runs, per_run);
}

}  // namespace cellsim::runner
