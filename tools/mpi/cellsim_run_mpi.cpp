// cellsim-run-mpi: one run of cellsim-run with its grid split into bands of rows, one per MPI
// rank, so that a grid larger than one machine's memory can run. The run itself (its loop,
// samples, progress, summary and the outputs' writers) is cellsim-run's; what is the ranks' own
// lives beside this file: world (ranks and how they agree on failures), bands and halos,
// start (a rank's automaton and its band of the start), gather (population and grid to rank 0).
//
// Every rank parses the same command line and loads the same rule file; rank 0 alone checks
// the outputs, reads settings.ini, picks the seed and writes files.
#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/generation.hpp"
#include "automaton/parallel.hpp"
#include "files/grid_pixels.hpp"
#include "files/settings.hpp"
#include "io/atomic_file.hpp"
#include "rules/rule_checks.hpp"
#include "rules/rule_loader.hpp"
#include "tools/mpi/arguments.hpp"
#include "tools/mpi/bands.hpp"
#include "tools/mpi/gather.hpp"
#include "tools/mpi/halos.hpp"
#include "tools/mpi/start.hpp"
#include "tools/mpi/world.hpp"
#include "tools/runner/destinations.hpp"
#include "tools/runner/loop.hpp"
#include "tools/runner/options.hpp"
#include "tools/runner/progress.hpp"
#include "tools/runner/run.hpp"
#include "tools/runner/samples.hpp"
#include "tools/runner/wording.hpp"

namespace cellsim::mpi {

namespace {

using runner::exit_file_failed;
using runner::exit_no_memory;
using runner::exit_ok;
using runner::exit_rules_unreadable;
using runner::exit_usage;
using runner::Options;

// Rank 0's choices, which every rank follows.
struct Settled {
    unsigned seed = 0;
    std::int32_t window_width = 0;
    std::int32_t window_height = 0;
};

// The seed, the window and whether the outputs can be written, as rank 0 finds them.
int settle_choices(const World& world, const Options& options, const WindowArgument& window_argument,
                   Settled& settled) {
    std::array<std::int64_t, 4> chosen{};
    if (world.root()) {
        const unsigned seed = options.seed.value_or(static_cast<unsigned>(std::time(nullptr)));
        std::array<std::int32_t, 2> window{};
        if (window_argument.size) {
            window = *window_argument.size;
        } else {
            const WindowSize read = read_window_size("./settings.ini");
            window = {read.width, read.height};
        }
        int writable = exit_ok;
        if (const Outcome checked = runner::check_destinations(options, seed); !checked) {
            tell_root(world, checked.message);
            writable = exit_usage;
        }
        chosen = {seed, window[0], window[1], writable};
    }
    MPI_Bcast(chosen.data(), 4, MPI_INT64_T, 0, MPI_COMM_WORLD);
    settled = {static_cast<unsigned>(chosen[0]), static_cast<std::int32_t>(chosen[1]),
               static_cast<std::int32_t>(chosen[2])};
    return static_cast<int>(chosen[3]);
}

// The rule set, on every rank from the same file, with its warnings told, --report written and
// --fill's types found. Only its size is known before it.
int load_rules(const World& world, const Options& options, const Settled& settled, Automaton& rules,
               std::vector<runner::TypeShare>& shares) {
    std::vector<RuleWarning> warnings;
    const Outcome loaded = load_checked_rules(rules, options.rules, warnings);
    const int load_code = loaded                 ? exit_ok
                          : loaded.out_of_memory ? exit_no_memory
                                                 : exit_rules_unreadable;
    if (const int code = settle(world, load_code, loaded.message); code != exit_ok) return code;
    // Read into an automaton of no window (the bands come later): the cut is judged against the
    // window every rank shares, not against that empty one.
    if (const auto empty = window_warning(rules, rules.window_width(), rules.window_height());
        empty && !warnings.empty() && warnings.front().text == empty->text)
        warnings.erase(warnings.begin());
    if (auto cut = window_warning(rules, settled.window_width, settled.window_height))
        warnings.insert(warnings.begin(), std::move(*cut));
    if (world.root()) print_warnings(options.rules, warnings);
    if (options.save_text) {
        const std::string problem =
            saved_text_problem(rules, settled.window_width, settled.window_height);
        if (!problem.empty()) {
            tell_root(world, "cannot write --save-text " + *options.save_text + ": " + problem);
            return exit_usage;
        }
    }
    if (options.report) {
        int code = exit_ok;
        if (world.root()) {
            if (const Outcome written = runner::write_report(rules, options); !written) {
                tell_root(world, written.message);
                code = exit_file_failed;
            }
        }
        if (const int agreed = root_says(code); agreed != exit_ok) return agreed;
    }
    auto found = runner::fill_shares(rules, options);
    if (const auto* problem = std::get_if<std::string>(&found)) {
        tell_root(world, *problem);
        return exit_usage;
    }
    shares = std::move(std::get<std::vector<runner::TypeShare>>(found));
    return exit_ok;
}

// Whether the grid can be split into bands each as deep as the rule set reads, and its picture
// made on rank 0 at the end.
int check_split(const World& world, const Options& options, std::int32_t columns,
                std::int32_t visited_rows, std::int32_t radius) {
    const std::int32_t shallowest = visited_rows / world.ranks;
    if (world.ranks > 1 && shallowest == 0) {
        tell_root(world, std::to_string(world.ranks) + " ranks are more than the grid's " +
                             runner::counted(static_cast<std::uint64_t>(visited_rows), "row") +
                             ": every rank needs a row of its own");
        return exit_usage;
    }
    if (world.ranks > 1 && shallowest < radius) {
        tell_root(world, "the rule set reads " +
                             runner::counted(static_cast<std::uint64_t>(radius), "row") +
                             " away (its largest radius), deeper than the bands of " +
                             runner::counted(static_cast<std::uint64_t>(shallowest), "row") +
                             " that " + std::to_string(world.ranks) + " ranks make of the grid's " +
                             std::to_string(visited_rows) + " rows; run it on at most " +
                             runner::counted(static_cast<std::uint64_t>(
                                                 std::max(1, visited_rows / std::max(radius, 1))),
                                             "rank"));
        return exit_usage;
    }
    if (options.save_image) {
        const std::int64_t wide = std::int64_t{columns} * options.scale,
                           high = std::int64_t{visited_rows} * options.scale;
        if (wide < 1 || high < 1 || wide > max_image_side || high > max_image_side) {
            tell_root(world, "--save-image " + *options.save_image + ": an image of " +
                                 std::to_string(wide) + " x " + std::to_string(high) +
                                 " pixels cannot be made (at most " +
                                 std::to_string(max_image_side) + " a side)");
            return exit_usage;
        }
    }
    return exit_ok;
}

int run(const World& world, std::vector<std::string_view> args) {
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
    if (const std::string refused = refused_option(options); !refused.empty()) {
        tell_root(world, refused);
        return exit_usage;
    }
    if (world.ranks > 1 && options.random != RandomMode::PerCell) {
        tell_root(world,
                  std::to_string(world.ranks) +
                      " ranks need --random per-cell: in the sequential mode every cell's numbers "
                      "depend on all cells drawn before it, which only one process can follow");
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

    const std::int32_t columns = std::clamp(rules.width, 0, settled.window_width);
    const std::int32_t visited_rows = std::clamp(rules.height, 0, settled.window_height);
    // One rank holds the whole grid and needs no halo, whatever the radius.
    const std::int32_t radius = world.ranks > 1 ? largest_radius(rules) : 0;
    if (const int code = check_split(world, options, columns, visited_rows, radius); code != exit_ok)
        return code;
    const Part part(world, band_of(world.rank, world.ranks, visited_rows, rules.height, radius),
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
    runner::SampleHook sample;
    if (options.stats || options.plot) {
        sample = [&](std::uint64_t generation) {
            if (const std::optional<Population> counted = gather_population(a, part))
                samples.add(generation, *counted);
            return Outcome::success();
        };
    }
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - began).count(); };
    const runner::LoopEnd ran = [&] {
        runner::Progress progress(world.root() && !options.quiet && isatty(STDERR_FILENO),
                                  [&](std::uint64_t done, double s) {
                                      return runner::generations_done(done, options.steps, s);
                                  });
        return runner::run_loop(
            {.steps = options.steps,
             .every = options.every,
             .step =
                 [&](std::uint64_t generation) {
                     part.exchange_halos(a);
                     const Outcome done = next_generation(a);
                     if (!done)
                         tell_rank(world, "generation " + std::to_string(generation) + ": " + done.message);
                     // Told where it happened; the others learn only that the run ends.
                     switch (agree(code_of(done))) {
                         case exit_ok: return Outcome::success();
                         case exit_no_memory: return Outcome::no_memory({});
                         default: return Outcome::failure({});
                     }
                 },
             .sample = sample,
             .stop = {},
             .progress = [&](std::uint64_t done) { progress.update(done, seconds()); }});
    }();
    const double took = seconds();
    if (!ran.outcome) return code_of(ran.outcome);

    // Every output is tried, also after one failed: a long run should lose as little as it can.
    samples.finish();
    int code = failures.any() ? exit_file_failed : exit_ok;
    auto keep = [&code](int c) { code = std::max(code, c); };
    for (const Outcome& failure : failures.untold()) {
        tell_root(world, failure.message);
        keep(code_of(failure));
    }
    if (options.save_image)
        keep(save_image(a, rules, part, *options.save_image, options.scale, visited_rows));
    if (options.save_text)
        keep(save_text(a, rules, part, *options.save_text, settled.window_width, settled.window_height));
    code = agree(code);
    if (code == exit_ok && world.root() && !options.quiet) {
        const std::string line =
            runner::summary_line(std::int64_t{columns} * visited_rows, options.steps, took, seed,
                                 runner::counted(static_cast<std::uint64_t>(world.ranks), "rank"));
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
