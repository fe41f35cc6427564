// Ensembles: one run per seed, each in a child process, a few at once.
//
// A run works on the start's own grid and leaves it at its last generation, so runs at once need
// a start each: a child starts from a copy of the parent's memory, so the rule set and the start
// grid are read once, before the first child, and never copied by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/stats_stream.hpp"
#include "tools/runner/series.hpp"

namespace cellsim::runner {

using cellsim::SampleRows;

struct RunEnd {
    unsigned seed = 0;
    int exit_code = 0;    // the run's exit status; 1 for a run that could not start or was killed
    std::string problem;  // why a run ended without a status of its own; empty when it had one
    std::vector<RowSpan> rows;  // where the rows it sent lie in the store, in the order sent
};

// Runs in the child: its result is the child's exit status (0 to 255).
using RunWork = std::function<int(unsigned seed, const RowSender& send)>;

// Runs `work` for the seeds first_seed .. first_seed + runs - 1, each in a child process, at most
// `jobs` at once, and waits for them all. `finished(n)` is called in the parent as the n-th run
// ends. The rows the runs send (of rows->width() numbers) go to `rows` as they come, so that
// neither a child nor the parent keeps them in memory; without a store a run cannot send. One
// end per seed, in the order of the seeds.
std::vector<RunEnd> run_in_children(unsigned first_seed, std::uint32_t runs, std::uint32_t jobs,
                                    const RunWork& work,
                                    const std::function<void(std::size_t)>& finished = {},
                                    SampleRows* rows = nullptr);

// The processors this process may run on (its affinity mask), at least 1.
std::uint32_t usable_processors();

// The threads each of `jobs` runs at once steps with: `threads` when given, else the usable
// processors shared among them; nullopt (the step chooses) for one run at a time, as a run alone.
std::optional<std::int32_t> threads_per_run(std::optional<std::int32_t> threads, std::uint32_t jobs);

// The store of the runs' rows for a --combined-stats table at `path` (none when not asked for):
// a scratch file beside the table, not memory. A row is the generation, `types` counts, no type.
std::optional<SampleRows> combined_store(const std::optional<std::string>& path, std::size_t types);

// Tells on stderr of every run that failed, `described(seed)` naming it ("seed 4"); the first
// failed run's exit code, or exit_ok when none failed.
int tell_failed_runs(std::span<const RunEnd> ends, const std::function<std::string(unsigned seed)>& described);

}  // namespace cellsim::runner
