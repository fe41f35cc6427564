/*
 * Turns the command line into an exit code: options are parsed, a first seed is fixed, outputs are
 * checked, the start is prepared, and one run or an ensemble follows. A single run happens in this
 * process, while several go to child processes that send their sample rows through pipes and their
 * records through shared memory. Either way the combined table and the records are written here,
 * after the runs have succeeded. Each stage that fails prints its message and ends the command
 * with its own code, so later stages can rely on the earlier ones.
 */
#include "tools/runner/command.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <new>
#include <random>

#include "tools/runner/destinations.hpp"
#include "tools/runner/ensemble.hpp"
#include "tools/runner/options.hpp"
#include "tools/runner/outputs.hpp"
#include "tools/runner/progress.hpp"
#include "tools/runner/records.hpp"
#include "tools/runner/run.hpp"
#include "tools/runner/run_summary.hpp"
#include "files/whole_file.hpp"
#include "tools/runner/wording.hpp"

namespace cellsim::runner {

namespace {

using Clock = std::chrono::steady_clock;

// A seed no other process started in the same instant is likely to take: whole seconds gave
// runs started together in a loop the same seed. The system's entropy, a fine clock and the
// process id, mixed (splitmix64), so that any one of them suffices. The seeds of all the runs,
// seed to seed + runs - 1, stay within 0..4294967295.
unsigned fresh_seed(std::uint32_t runs) {
    std::uint64_t x = 0;
    try {
        std::random_device device;
        // The shift binds tighter than the xor, so one draw fills the upper 32 bits and the other
        // the lower. If either draw throws, x is still 0.
        x = std::uint64_t{device()} << 32 ^ device();
    } catch (const std::exception&) {
        // No entropy source: the clock and the process id still differ between processes.
    }
    x ^= static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // Shifted up so that the process id lands in high bits, away from the fast-changing low bits
    // of the clock.
    x ^= static_cast<std::uint64_t>(::getpid()) << 40;
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    // How many first seeds leave room for all the runs. With 3 runs this is 4294967294, so the
    // largest first seed is 4294967293 and the last run gets 4294967295.
    const std::uint64_t seeds = std::uint64_t{std::numeric_limits<unsigned>::max()} - (runs - 1) + 1;
    return static_cast<unsigned>(x % seeds);
}

// The C library's generator takes seed 0 as seed 1; the copy the sequential mode draws from
// keeps that, so that its runs stay bit for bit those of the library.
void warn_of_equal_seeds(const Options& options, unsigned first_seed) {
    // Seeds count upwards from the first, so 0 and 1 can both occur only when the first is 0 and
    // there are at least two runs.
    if (options.random != RandomMode::Sequential || first_seed != 0 || options.runs < 2) return;
    std::fprintf(stderr,
                 "cellsim-run: warning: seeds 0 and 1 draw the same numbers in the step with "
                 "--random sequential (the C library takes seed 0 as 1); the runs of seed 0 and "
                 "seed 1 differ only by --fill\n");
}

// Gives a default Finish, which counts as success, when no combined table was asked for. `runs`
// says which rows of the store belong to which seed.
Finish write_combined(const Start& start, const Options& options, SampleRows* rows,
                      std::span<const RunRows> runs) {
    if (!options.combined_stats || rows == nullptr) return {};
    const Outcome written = write_combined_stats_csv(start.automaton, *rows, runs, *options.combined_stats);
    return written ? Finish{} : Finish::failure(exit_file_failed, written.message);
}

int run_once(Start& start, const Options& options, unsigned seed) {
    std::optional<SampleRows> rows = combined_store(options.combined_stats, start.automaton.cell_types.size());
    // Dereferences `rows` unchecked: its address is passed to run_seed only when the store exists.
    const RowSender keep = [&rows](std::span<const std::int64_t> row) { return rows->add(row); };
    RunSummary record;
    const int code = tell(run_seed(start, options, seed, rows ? &keep : nullptr,
                                   {.progress = !options.quiet, .summary = !options.quiet},
                                   keeps_records(options) ? &record : nullptr));
    if (code != exit_ok) return code;
    // With one run its rows lie in the store unbroken, so a single range from row 0 covers them:
    // 101 samples give {0, 101}.
    const std::vector<RunRows> runs{{seed, {{0, rows ? rows->rows() : 0}}}};
    if (const int written = tell(write_combined(start, options, rows ? &*rows : nullptr, runs)); written != exit_ok) {
        return written;
    }
    return tell(write_records(start, options, std::span(&record, 1)));
}

int run_ensemble(Start& start, const Options& options, unsigned first_seed) {
    // Never more jobs than runs: 3 runs on 8 processors give 3 jobs, and the division of threads
    // below then counts only those 3.
    const std::uint32_t jobs = std::min(options.runs, options.jobs.value_or(usable_processors()));
    Options per_run = options;
    // An explicit thread count is kept. Otherwise the processors are shared out, rounded down but
    // at least 1: 8 processors and 3 jobs give 2 threads each.
    per_run.threads = threads_per_run(options.threads, jobs);
    std::optional<SampleRows> rows = combined_store(options.combined_stats, start.automaton.cell_types.size());
    std::optional<SharedSummaries> summaries;
    if (keeps_records(options)) {
        // Must exist before the first fork: a child's ordinary memory is its own copy and vanishes
        // with it, so records reach the parent only through this shared block.
        summaries.emplace(options.runs, start.automaton.cell_types.size());
        if (!summaries->ok()) {
            return tell(Finish::failure(exit_no_memory, "cellsim-run: no shared memory for the records of " +
                                                            counted(options.runs, "run")));
        }
    }
    const auto began = Clock::now();
    std::vector<RunEnd> ends;
    {
        const bool terminal = isatty(STDERR_FILENO) != 0;
        Progress progress(
            !options.quiet && terminal,
            [&](std::uint64_t done, double seconds) {
                return counted(done, "run") + " of " + std::to_string(options.runs) + " finished" +
                       time_left(done, options.runs, seconds);
            },
            terminal ? std::nullopt : options.progress_every);
        // The first callback runs in the child, the second in the parent each time a run ends,
        // failed ones included. The ends come back in seed order, whatever order the children
        // finished in.
        ends = run_in_children(
            first_seed, options.runs, jobs,
            [&](unsigned seed, const RowSender& send) {
                // Caught here, inside the run, so that its temporary files go as the stack unwinds.
                try {
                    RunSummary record;
                    const int code = tell(run_seed(start, per_run, seed, rows ? &send : nullptr, {},
                                                   summaries ? &record : nullptr));
                    // The slot is the distance from the first seed: with first seed 100, seed 102
                    // fills slot 2. A failed run leaves its slot unfilled.
                    if (code == exit_ok && summaries) summaries->put(seed - first_seed, record);
                    return code;
                } catch (const std::bad_alloc&) {
                    std::fprintf(stderr, "cellsim-run: the run with seed %u: Not enough memory to go on.\n", seed);
                    return exit_no_memory;
                }
            },
            [&](std::size_t done) {
                progress.update(done, std::chrono::duration<double>(Clock::now() - began).count());
            },
            rows ? &*rows : nullptr);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();

    // Every failed run is reported, and the first failure in seed order gives the exit code. One
    // failure is enough to skip the combined table and the records.
    if (const int code = tell_failed_runs(ends, [](unsigned seed) { return "seed " + std::to_string(seed); });
        code != exit_ok) {
        return code;
    }

    std::vector<RunRows> runs;
    // Children's rows arrive interleaved, so one seed may own several ranges, such as {0, 40} and
    // {80, 20}. They are moved out, as `ends` is not read again.
    for (RunEnd& end : ends) runs.push_back({end.seed, std::move(end.rows)});
    if (const int written = tell(write_combined(start, options, rows ? &*rows : nullptr, runs));
        written != exit_ok) {
        return written;
    }
    if (summaries) {
        const auto records = summaries->all();
        // The variant holds either all the records or the index of a run without one, which is
        // turned back into its seed for the message.
        if (const auto* missing = std::get_if<std::size_t>(&records)) {
            return tell(Finish::failure(exit_file_failed, "cellsim-run: the run with seed " +
                                                              std::to_string(first_seed + *missing) +
                                                              " left no record for --summary or --manifest"));
        }
        if (const int written = tell(write_records(start, options, std::get<std::vector<RunSummary>>(records)));
            written != exit_ok)
            return written;
    }
    if (!options.quiet) {
        const std::int64_t cells = visited_cells(start.automaton);
        // Converted before multiplying, since the product can pass the 64-bit integer range: 1e8
        // cells, 1e9 generations and 100 runs make 1e19.
        const double cell_generations = static_cast<double>(cells) * static_cast<double>(options.steps) *
                                        static_cast<double>(options.runs);
        std::string line = counted(options.runs, "run") + " (seeds " + std::to_string(first_seed) + " to " +
                           std::to_string(first_seed + options.runs - 1) + ", " + std::to_string(jobs) +
                           " at a time) of " + (options.until.empty() ? "" : "up to ") +
                           counted(options.steps, "generation") + " of " +
                           counted(static_cast<std::uint64_t>(cells), "cell");
        char rest[96];
        std::snprintf(rest, sizeof rest, " in %.3f s", seconds);
        line += rest;
        // With --until the runs' lengths are their own: no rate from the cap.
        if (cell_generations > 0 && options.until.empty()) {
            // Uses the wall time of the whole ensemble, so parallel jobs lower the figure: 1e9
            // cell-generations in 2 s print as 2.00 ns.
            std::snprintf(rest, sizeof rest, ": %.2f ns per cell-generation", seconds * 1e9 / cell_generations);
            line += rest;
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return exit_ok;
}

}  // namespace

namespace {

int run_command_or_throw(std::span<const std::string_view> args) {
    const ParsedOptions parsed = parse_options(args);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "cellsim-run: %s\n%sTry 'cellsim-run --help' for every option.\n",
                     problem->c_str(), usage_text().c_str());
        return exit_usage;
    }
    Options options = std::get<Options>(parsed);
    options.command_line.assign({"cellsim-run"});
    options.command_line.insert(options.command_line.end(), args.begin(), args.end());
    // Tested before the version, so help wins when both are given. Both return before a seed is
    // drawn or printed.
    if (options.help) {
        std::fputs(help_text().c_str(), stdout);
        return exit_ok;
    }
    if (options.version) {
        std::fputs(version_text().c_str(), stdout);
        return exit_ok;
    }
    const unsigned first_seed = options.seed.value_or(fresh_seed(options.runs));
    // Said also with --quiet: without it the run could not be repeated.
    if (!options.seed) std::fprintf(stderr, "seed %u\n", first_seed);
    warn_of_equal_seeds(options, first_seed);
    // A sweep leaves here, before the output check and the preparation below, which serve only
    // plain runs.
    if (!options.sweeps.empty()) return run_sweep(options, first_seed);
    // Comes before prepare_start, so an output that cannot be written is refused before that work
    // is done.
    if (const Outcome writable = check_destinations(options, first_seed); !writable) {
        std::fprintf(stderr, "cellsim-run: %s\n", writable.message.c_str());
        return exit_usage;
    }
    auto prepared = prepare_start(options);
    if (const auto* failed = std::get_if<Finish>(&prepared)) return tell(*failed);
    // A reference into `prepared`, which therefore has to live until the runs are over.
    Start& start = std::get<Start>(prepared);
    return options.runs == 1 ? run_once(start, options, first_seed)
                             : run_ensemble(start, options, first_seed);
}

}  // namespace

int run_command(std::span<const std::string_view> args) {
    try {
        // Children forked by run_ensemble never come back through here: they end with _exit inside
        // run_in_children.
        return run_command_or_throw(args);
    } catch (const std::bad_alloc&) {
        // Caught rather than left to std::terminate, so that the stack unwinds and every
        // temporary file of an output being written is removed on the way.
        std::fputs("cellsim-run: Not enough memory to go on.\n", stderr);
        return exit_no_memory;
    }
}

}  // namespace cellsim::runner
