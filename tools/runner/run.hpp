// One run: the start every run shares, then one seed's fill, generations, samples and outputs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "automaton/automaton.hpp"
#include "automaton/outcome.hpp"
#include "tools/runner/fill.hpp"
#include "tools/runner/loop.hpp"
#include "tools/runner/options.hpp"
#include "tools/runner/provenance.hpp"
#include "tools/runner/run_summary.hpp"
#include "tools/runner/series.hpp"

namespace cellsim::runner {

// How a part of the work ended: the exit code it calls for, and what to tell on stderr.
struct Finish {
    int exit_code = exit_ok;
    std::string message;  // told on stderr when not empty, also on success

    bool ok() const { return exit_code == exit_ok; }
    static Finish failure(int code, std::string text) { return {code, std::move(text)}; }
};

// Prints the message (if any) on stderr and returns the exit code.
int tell(const Finish& finish);

// What every run of a command line starts from.
struct Start {
    Automaton automaton;         // the rule set loaded, the --grid file read
    std::vector<TypeShare> fill;  // --fill's shares in the rule set's types
    std::optional<Cell> clusters = std::nullopt;  // --clusters' type
    Provenance provenance = {};                   // for --provenance and --manifest
    std::string rule_string = {};  // what cellsim-rule made the rule file from; empty when unknown
};

// --report written from the loaded rule set (success when not asked for); a failure says why.
Outcome write_report(const Automaton& rules, const Options& options);

// --fill's shares in the rule set's types (none when not asked for), or what is wrong with them.
std::variant<std::vector<TypeShare>, std::string> fill_shares(const Automaton& rules, const Options& options);

// Loads the rule file, writes --report, starts the image library if a file needs it, reads
// --grid and finds --fill's types.
std::variant<Start, Finish> prepare_start(const Options& options);

// The frame --frames writes for a generation: DIR/NNNNNN.png, with as many digits as the last
// generation needs and at least six, so that the names sort as the generations do.
std::string frame_path(const std::string& folder, std::uint64_t generation, std::uint64_t last);

struct Shown {
    bool progress = false;  // the progress line on stderr
    bool summary = false;   // the closing line on stderr
};

// One run from the start with `seed`: the fill, the generations, the samples and the outputs,
// with {seed} in every output name replaced by the seed. When `send` is set, it is given each
// sample's row (sample_row) as the sample is taken. The run works on the start's own grid, which it leaves at the last
// generation (the rule set as it was): one run per process, so that no grid is ever copied; an
// ensemble's runs each have their process's copy.
// With `record`, the run's --summary row goes there.
Finish run_seed(Start& start, const Options& options, unsigned seed, const RowSender* send, Shown shown,
                RunSummary* record = nullptr);

// Readies a started grid for generation 0 of a run with `seed`; `threads` as Automaton::threads.
void begin_run(Automaton& automaton, RandomMode mode, unsigned seed, std::int32_t threads);

// The closing line of a run of `cells` cells; `where` (", 4 ranks") joins the seed in brackets.
std::string summary_line(std::int64_t cells, std::uint64_t steps, double seconds, unsigned seed,
                         const std::string& where = {});

// The progress line of a run `done` generations of `steps` in.
std::string generations_done(std::uint64_t done, std::uint64_t steps, double seconds);

// The cells a generation visits: the used part, as far as the window-sized grid holds it.
std::int64_t visited_cells(const Automaton& automaton);

}  // namespace cellsim::runner
