// cellsim-run-mpi: one run of cellsim-run with its grid split into bands of rows, one per MPI
// rank, so that a grid larger than one machine's memory can run. The run itself (its loop,
// samples, progress, summary and the outputs' writers) is cellsim-run's; what is the ranks' own
// lives beside this file: world (ranks and how they agree on failures), arguments (the command
// line's own), setup (what all ranks settle before the run), bands and halos (the split and
// the step of a band), start (a rank's automaton and its band of the start), gather
// (population and grid to rank 0).
//
// Every rank parses the same command line and loads the same rule file; rank 0 alone checks
// the outputs, reads settings.ini, picks the seed and writes files.
#include <mpi.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/generation.hpp"
#include "automaton/parallel.hpp"
#include "files/whole_file.hpp"
#include "io/atomic_file.hpp"
#include "tools/mpi/arguments.hpp"
#include "tools/mpi/bands.hpp"
#include "tools/mpi/gather.hpp"
#include "tools/mpi/halos.hpp"
#include "tools/mpi/setup.hpp"
#include "tools/mpi/start.hpp"
#include "tools/mpi/world.hpp"
#include "tools/runner/loop.hpp"
#include "tools/runner/options.hpp"
#include "tools/runner/provenance.hpp"
#include "tools/runner/records.hpp"
#include "tools/runner/run.hpp"
#include "tools/runner/run_summary.hpp"
#include "tools/runner/samples.hpp"
#include "tools/runner/until.hpp"
#include "tools/runner/wording.hpp"

namespace cellsim::mpi {

namespace {

using runner::exit_file_failed;
using runner::exit_no_memory;
using runner::exit_ok;
using runner::exit_usage;
using runner::Options;

// --summary and --manifest, written by rank 0 as cellsim-run writes those of one run. The code
// of a failure, told; exit_ok on the other ranks.
int write_records(const World& world, const Options& options, const Automaton& rules,
                  const runner::Provenance& provenance, const runner::RunSummary& record) {
    if (!world.root()) return exit_ok;
    return runner::tell(runner::write_records(type_names(rules), provenance, options, std::span(&record, 1)));
}

int run(const World& world, std::vector<std::string_view> args) {
    std::vector<std::string> command_line{kProgram};
    command_line.insert(command_line.end(), args.begin(), args.end());
    const WindowArgument window_argument = take_window(args);
    const runner::ParsedOptions parsed =
        window_argument.problem.empty() ? runner::parse_options(args) : window_argument.problem;
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        if (world.root())
            std::fprintf(stderr, "%s: %s\n%s", kProgram, problem->c_str(), usage().c_str());
        return exit_usage;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help || options.version) {
        if (world.root())
            std::fputs((options.help ? usage() : runner::version_text()).c_str(), stdout);
        return exit_ok;
    }
    if (const std::string refused = refused_option(options, world.ranks); !refused.empty()) {
        tell_root(world, refused);
        return exit_usage;
    }
    if (const int code = check_same_files(world, options); code != exit_ok) return code;
    Settled settled;
    if (const int code = settle_choices(world, options, window_argument, settled); code != exit_ok)
        return code;
    const unsigned seed = settled.seed;

    Automaton rules(0, 0);
    std::vector<runner::TypeShare> shares;
    if (const int code = load_rules(world, options, settled, rules, shares); code != exit_ok)
        return code;
    // Every rank checks the conditions alike, from the population and the grid's hash all share.
    std::optional<runner::StopConditions> until;
    if (!options.until.empty()) {
        auto made = runner::StopConditions::make_for_hashes(rules, options.until);
        if (const auto* problem = std::get_if<std::string>(&made)) {
            tell_root(world, *problem + " in " + options.rules);
            return exit_usage;
        }
        until.emplace(std::move(std::get<runner::StopConditions>(made)));
    }
    const bool keeps_record = options.summary || options.manifest;
    const runner::Provenance provenance = options.provenance || options.manifest
                                              ? provenance_of(options, std::move(command_line))
                                              : runner::Provenance{};

    const std::int32_t columns = std::clamp(rules.width, 0, settled.window_width);
    const std::int32_t visited_rows = std::clamp(rules.height, 0, settled.window_height);
    // One rank holds the whole grid and needs no halo, whatever the radius.
    const std::int32_t radius = world.ranks > 1 ? largest_radius(rules) : 0;
    if (const int code = check_split(world, options, columns, visited_rows, radius); code != exit_ok)
        return code;
    const Part part(world,
                    band_of(world.rank, world.ranks, visited_rows, rules.height, radius,
                            world.ranks > 1 && wraps_y(rules.boundary)),
                    columns);
    int made_code = exit_ok;
    std::optional<Automaton> made = make_band(rules, part, made_code);
    if (!made) return made_code;
    Automaton& a = *made;

    const Outcome started = set_start(a, part, options, shares, seed, visited_rows);
    if (const int code = settle(world, code_of(started), started.message); code != exit_ok)
        return code;
    if (world.root() && !started.warning.empty()) std::fprintf(stderr, "%s\n", started.warning.c_str());

    // The machine's processors shared among its ranks (more threads than processors only wait);
    // a rank alone on its machine leaves the step to choose, as cellsim-run does.
    runner::begin_run(a, options.random, seed,
                      options.threads.value_or(
                          world.ranks_here <= 1 ? 0 : std::max(1, all_cores() / world.ranks_here)));

    // Rank 0 keeps the samples of the whole grid; the others only help count them.
    runner::OutputFailures failures(kProgram);
    runner::RunSamples samples(a, world.root() ? options.stats : std::nullopt,
                               world.root() ? options.plot : std::nullopt, options.steps, seed,
                               nullptr, failures);
    const std::vector<FileNote> notes = world.root() && options.provenance
                                            ? runner::provenance_notes(provenance, seed)
                                            : std::vector<FileNote>{};
    if (world.root() && options.provenance) samples.lead_with(runner::provenance_lines(provenance, seed, "# "));
    // Counted once a generation on every rank, whoever asks first: the stop conditions, the
    // record, a sample. Every rank asks alike, so the ranks meet in the same counts.
    std::optional<Population> counted_now;
    std::uint64_t counted_at = 0;
    const auto population_at = [&](std::uint64_t generation) -> const Population& {
        if (!counted_now || counted_at != generation) {
            counted_now = population_everywhere(a, part);
            counted_at = generation;
        }
        return *counted_now;
    };
    runner::SampleHook sample;
    if (options.stats || options.plot) {
        sample = [&](std::uint64_t generation) {
            const Population& counted = population_at(generation);
            if (world.root()) samples.add(generation, counted);
            return Outcome::success();
        };
    }
    runner::RunSummary record;
    std::optional<runner::Stopped> stopped;
    runner::StopHook ends_run;
    if (until || keeps_record) {
        ends_run = [&](std::uint64_t generation) -> std::string {
            const bool counts = keeps_record || until->counts_population();
            const Population* population = counts ? &population_at(generation) : nullptr;
            if (keeps_record) record.observe(generation, *population);
            if (until) {
                const std::uint64_t hash = until->watches_grid() ? grid_hash_everywhere(a, part) : 0;
                stopped = until->check_hash(generation, hash, population);
            }
            if (!stopped) return {};
            return until->told(*stopped);
        };
    }
    const bool shown = world.root() && !options.quiet;
    const runner::TimedEnd timed = runner::run_timed(
        {.steps = options.steps,
         .every = options.every,
         .step = band_step(a, part),
         .sample = sample,
         .stop = ends_run,
         .progress = {}},
        shown, shown ? options.progress_every : std::nullopt);
    const runner::LoopEnd& ran = timed.end;
    if (!ran.outcome) return code_of(ran.outcome);

    // Every output is tried, also after one failed: a long run should lose as little as it can.
    samples.finish(ran.stopped, notes);
    int code = failures.any() ? exit_file_failed : exit_ok;
    auto keep = [&code](int c) { code = std::max(code, c); };
    for (const Outcome& failure : failures.untold()) {
        tell_root(world, failure.message);
        keep(code_of(failure));
    }
    if (options.save_image)
        keep(save_image(a, rules, part, *options.save_image, options.scale, visited_rows, notes));
    if (options.save_text)
        keep(save_text(a, rules, part, *options.save_text, settled.window_width, settled.window_height));
    if (keeps_record) {
        record.seed = seed;
        record.generations = ran.generations;
        record.stopped_by = stopped ? static_cast<std::int64_t>(stopped->condition) : -1;
        record.seconds = timed.seconds;
        keep(write_records(world, options, rules, provenance, record));
    }
    code = agree(code);
    if (code == exit_ok && shown) {
        std::string line =
            runner::summary_line(std::int64_t{columns} * visited_rows, ran.generations, timed.seconds, seed,
                                 runner::counted(static_cast<std::uint64_t>(world.ranks), "rank"));
        if (!ran.stopped.empty()) line += "; " + ran.stopped;
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return code;
}

}  // namespace

}  // namespace cellsim::mpi

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    const cellsim::mpi::World world = cellsim::mpi::World::joined();
    // What the engine cannot turn into a message ends the run with its own exit code.
    cellsim::end_with_code_when_memory_runs_out(cellsim::runner::exit_no_memory,
                                              cellsim::remove_temporary_files_now);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const int code = cellsim::mpi::run(world, args);
    MPI_Finalize();
    return code;
}
