/*
 * Settles what all ranks must hold in common before a run. settle_choices() comes first, because
 * load_rules() judges the rule set against the window it settles, and check_split() needs the
 * radius of a loaded rule set. What only rank 0 can decide is broadcast; what follows from inputs
 * the ranks share is worked out by each of them alike and needs no exchange. A failure found by
 * rank 0 alone is therefore held until the broadcast, as an early return would leave the other
 * ranks waiting.
 */
#include "tools/mpi/setup.hpp"

#include <algorithm>
#include <array>
#include <ctime>
#include <string>

#include "files/grid_pixels.hpp"
#include "files/settings.hpp"
#include "rules/rule_checks.hpp"
#include "rules/rule_loader.hpp"
#include "tools/mpi/gather.hpp"
#include "tools/runner/destinations.hpp"
#include "tools/runner/run.hpp"
#include "tools/runner/wording.hpp"

namespace cellsim::mpi {

using runner::exit_file_failed;
using runner::exit_no_memory;
using runner::exit_ok;
using runner::exit_rules_unreadable;
using runner::exit_usage;
using runner::Options;

int settle_choices(const World& world, const Options& options, const WindowArgument& window_argument,
                   Settled& settled) {
    // Seed, width, height and exit code travel in one broadcast; 64-bit slots hold both the
    // unsigned seed and the signed sizes without loss.
    std::array<std::int64_t, 4> chosen{};
    if (world.root()) {
        // The clock may differ from rank to rank, so only rank 0 reads it for a seed.
        const unsigned seed = options.seed.value_or(static_cast<unsigned>(std::time(nullptr)));
        std::array<std::int32_t, 2> window{};
        if (window_argument.size) {
            // A window given as an argument wins, and settings.ini is then not read at all.
            window = *window_argument.size;
        } else {
            const WindowSize read = read_window_size("./settings.ini");
            window = {read.width, read.height};
        }
        int writable = exit_ok;
        // The seed is passed along, so it has to be chosen before the destinations are checked. A
        // failure only sets the code here, and the broadcast below still takes place.
        if (const Outcome checked = runner::check_destinations(options, seed); !checked) {
            tell_root(world, checked.message);
            writable = exit_usage;
        }
        chosen = {seed, window[0], window[1], writable};
    }
    MPI_Bcast(chosen.data(), 4, MPI_INT64_T, 0, MPI_COMM_WORLD);
    // Filled in whatever the code says; the caller has to look at the returned code before using
    // the values.
    settled = {static_cast<unsigned>(chosen[0]), static_cast<std::int32_t>(chosen[1]),
               static_cast<std::int32_t>(chosen[2])};
    return static_cast<int>(chosen[3]);
}

int load_rules(const World& world, const Options& options, const Settled& settled, Automaton& rules,
               std::vector<runner::TypeShare>& shares) {
    std::vector<RuleWarning> warnings;
    // Each rank loads the rules itself, so the outcome can differ between ranks until settle()
    // makes them agree on one code.
    const Outcome loaded = load_checked_rules(rules, options.rules, warnings, runner::parameter_values(options));
    const int load_code = loaded                 ? exit_ok
                          : loaded.out_of_memory ? exit_no_memory
                                                 : exit_rules_unreadable;
    if (const int code = settle(world, load_code, loaded.message); code != exit_ok) return code;
    // Read into an automaton of no window (the bands come later): the cut is judged against the
    // window every rank shares, not against that empty one.
    if (const auto empty = window_warning(rules, rules.window_width(), rules.window_height());
        empty && !warnings.empty() && warnings.front().text == empty->text)
        warnings.erase(warnings.begin());
    // The cut for the real window goes to the front, where the one for the empty window stood, so
    // it is printed first.
    if (auto cut = window_warning(rules, settled.window_width, settled.window_height))
        warnings.insert(warnings.begin(), std::move(*cut));
    if (world.root()) print_warnings(options.rules, warnings);
    if (options.save_text) {
        // Rules and window are the same on all ranks, so they reach the same answer and can return
        // without asking each other.
        const std::string problem =
            saved_text_problem(rules, settled.window_width, settled.window_height);
        if (!problem.empty()) {
            tell_root(world, "cannot write --save-text " + *options.save_text + ": " + problem);
            return exit_usage;
        }
    }
    // Only rank 0 writes the report, so the others cannot know whether it worked: root_says()
    // brings them its code, and all ranks return together on a failure.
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
    // The result holds either the text of a problem or the shares; the text is tested for first,
    // so the std::get below cannot throw.
    auto found = runner::fill_shares(rules, options);
    if (const auto* problem = std::get_if<std::string>(&found)) {
        tell_root(world, *problem);
        return exit_usage;
    }
    shares = std::move(std::get<std::vector<runner::TypeShare>>(found));
    return exit_ok;
}

// Nothing is exchanged here: the ranks must pass equal arguments, or some would go on while others
// stop.
int check_split(const World& world, const Options& options, std::int32_t columns,
                std::int32_t visited_rows, std::int32_t radius) {
    // Rounded down, this is the depth of the thinnest band in an even split: 10 rows on 4 ranks
    // give 2. It is 0 when there are more ranks than rows.
    const std::int32_t shallowest = visited_rows / world.ranks;
    if (world.ranks > 1 && shallowest == 0) {
        tell_root(world, std::to_string(world.ranks) + " ranks are more than the grid's " +
                             runner::counted(static_cast<std::uint64_t>(visited_rows), "row") +
                             ": every rank needs a row of its own");
        return exit_usage;
    }
    // A halo is filled from the adjacent rank alone, so a band must be at least as deep as the
    // radius. With 100 rows, 8 ranks and radius 15 the thinnest band has 12 rows and is refused;
    // the advice is 100 / 15 = 6 ranks, whose bands have at least 16. The advice never falls below
    // 1, even when the radius exceeds the grid's rows.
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
        // Widened before multiplying, since 100000 columns at scale 30000 make 3000000000, more
        // than 32 bits signed can hold. Checking now spares a long run that could not save its
        // picture.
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

// Any random mode other than PerCell is recorded as sequential.
runner::Provenance provenance_of(const Options& options, std::vector<std::string> command) {
    const RuleFileBytes rule_file = read_rule_file(options.rules);
    return runner::Provenance{std::string(kProgram) + " " CELLSIM_VERSION, options.rules,
                              rule_file.fault ? runner::sha256_hex(rule_file.bytes) : std::string{},
                              options.random == RandomMode::PerCell ? "per-cell" : "sequential",
                              options.parameters, std::move(command)};
}

}  // namespace cellsim::mpi
