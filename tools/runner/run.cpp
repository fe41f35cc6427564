/*
 * Carries a simulation from the command line's options to its written outputs. prepare_start loads
 * the rules, checks options against them and reads the grid, giving a Start or a Finish that says
 * why not. run_seed then works on that Start's automaton: it fills and seeds the grid, hands
 * run_timed the hooks for stepping, sampling and stopping, and closes the outputs afterwards. The
 * hooks hold run_seed's locals by reference, so they must not outlive the call. A frame or
 * recording that fails is switched off and noted, while a failed start or loop returns at once.
 */
#include "tools/runner/run.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "automaton/clusters.hpp"
#include "automaton/generation.hpp"
#include "files/settings.hpp"
#include "files/text_grid.hpp"
#include "files/whole_file.hpp"
#include "io/input_file.hpp"
#include "rules/rule_checks.hpp"
#include "rules/rule_loader.hpp"
#include "rules/rule_report.hpp"
#include "rules/rule_string_set.hpp"
#include "tools/runner/ensemble.hpp"
#include "tools/runner/outputs.hpp"
#include "tools/runner/progress.hpp"
#include "tools/runner/samples.hpp"
#include "tools/runner/until.hpp"
#include "tools/runner/wording.hpp"
#include "view/headless.hpp"

namespace cellsim::runner {

namespace {

// Every output of the run's end is tried, also after one fails: a long run should lose as little
// as it can.
void save_at_end(const Automaton& a, const Options& o, unsigned seed, const std::string& rule, FileNotes notes,
                 OutputFailures& failures) {
    // An output not asked for is skipped. A failure is added to the list instead of returned,
    // which is what lets the next output be tried.
    const auto attempt = [&](const std::optional<std::string>& name, auto&& write) {
        if (!name) return;
        if (Outcome saved = write(with_seed(*name, seed)); !saved) failures.add(std::move(saved));
    };
    attempt(o.save_image, [&](const std::string& p) { return save_picture(a, p, o.scale, notes); });
    attempt(o.save_text, [&](const std::string& p) { return save_text_grid(a, p); });
    attempt(o.save_rle, [&](const std::string& p) { return save_rle(a, p, rule, notes); });
}

}  // namespace

std::string summary_line(std::int64_t cells, std::uint64_t steps, double seconds, unsigned seed,
                         const std::string& where) {
    // Multiplied as doubles, since the product of cells and steps could overflow a 64-bit integer
    // in a long run.
    const double cell_generations = static_cast<double>(cells) * static_cast<double>(steps);
    char time[64];
    std::snprintf(time, sizeof time, " in %.3f s (seed %u", seconds, seed);
    std::string line = counted(steps, "generation") + " of " +
                       counted(static_cast<std::uint64_t>(cells), "cell") + time +
                       (where.empty() ? "" : ", " + where) + "): ";
    // With no steps or no cells the rate would divide by zero. Otherwise 1000 cells over 200
    // generations in 0.001 s give 0.001 * 1e9 / 200000, told as 5.00 ns.
    if (cell_generations > 0) {
        char rate[64];
        std::snprintf(rate, sizeof rate, "%.2f ns per cell-generation", seconds * 1e9 / cell_generations);
        line += rate;
    } else {
        line += "no cell-generations";
    }
    return line;
}

// For 50 of 200 generations after 2 s this gives "generation 50 of 200, 25.0 generations/s, about
// 6 s left". At zero seconds the rate is shown as 0.0 and time_left adds nothing.
std::string generations_done(std::uint64_t done, std::uint64_t steps, double seconds) {
    char rate[64];
    std::snprintf(rate, sizeof rate, ", %.1f generations/s", seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
    return "generation " + std::to_string(done) + " of " + std::to_string(steps) + rate +
           time_left(done, steps, seconds);
}

// Sets the random state and the counters but leaves the cells alone, so the grid must already hold
// its starting pattern.
void begin_run(Automaton& automaton, RandomMode mode, unsigned seed, std::int32_t threads) {
    automaton.seed(seed);
    automaton.random_mode = mode;
    automaton.threads = threads;
    automaton.generation = 0;
}

// The message and the code are independent: a successful run with a closing line prints it and
// still returns exit_ok.
int tell(const Finish& finish) {
    if (!finish.message.empty()) std::fprintf(stderr, "%s\n", finish.message.c_str());
    return finish.exit_code;
}

// A used part 300 wide in a window 200 wide counts as 200, and a negative size counts as 0. Both
// sides are widened before the product, so a large grid does not overflow 32 bits.
std::int64_t visited_cells(const Automaton& automaton) {
    return std::int64_t{std::clamp(automaton.width, 0, automaton.window_width())} *
           std::int64_t{std::clamp(automaton.height, 0, automaton.window_height())};
}

Outcome write_report(const Automaton& rules, const Options& options) {
    if (!options.report) return Outcome::success();
    Outcome written = write_rule_report(rules, *options.report);
    // A failure may come without a text; it is given one here so that the caller has something to
    // tell.
    if (!written && written.message.empty()) written.message = not_saved_message(*options.report);
    return written;
}

// An empty list means --fill was not asked for. The problem text names the option and the rule
// file but not the program, which prepare_start puts in front.
std::variant<std::vector<TypeShare>, std::string> fill_shares(const Automaton& rules, const Options& options) {
    if (!options.fill) return std::vector<TypeShare>{};
    auto resolved = resolve_fill(rules, *options.fill);
    if (const auto* problem = std::get_if<std::string>(&resolved)) {
        return "--fill: " + *problem + " in " + options.rules;
    }
    return std::move(std::get<std::vector<TypeShare>>(resolved));
}

// The order of the steps matters: the report, --clusters, --until and --fill are all resolved
// against the loaded rules, so loading comes first. Each failure returns at once with the exit
// code for its cause, and the Start built so far is dropped.
std::variant<Start, Finish> prepare_start(const Options& options) {
    // A window given as an option wins over settings.ini, which is looked for in the working
    // directory.
    const WindowSize window = options.window.value_or(read_window_size("./settings.ini"));
    // The optional lets the automaton be built inside the try and still live after it, so that
    // running out of memory for the cells becomes a message with the window's size.
    std::optional<Start> made;
    try {
        made.emplace(Start{Automaton(window.width, window.height), {}, {}});
    } catch (const std::bad_alloc&) {
        return Finish::failure(exit_no_memory, "Not enough memory for a window of " +
                                                   std::to_string(window.width) + " x " +
                                                   std::to_string(window.height) + " cells.");
    }
    Start& start = *made;
    Automaton& a = start.automaton;
    std::vector<RuleWarning> warnings;
    if (const Outcome loaded = load_checked_rules(a, options.rules, warnings, parameter_values(options)); !loaded) {
        return Finish::failure(loaded.out_of_memory ? exit_no_memory : exit_rules_unreadable,
                               loaded.message);
    }
    // Told even with --quiet, as errors are: a warning is about the run the user asked for.
    print_warnings(options.rules, warnings);
    // The one output whose size can fail it, known now rather than after the run.
    if (options.save_text) {
        if (const std::string problem = text_grid_size_problem(std::max(0, a.width), std::max(0, a.height));
            !problem.empty()) {
            return Finish::failure(exit_usage,
                                   "cellsim-run: cannot write --save-text " + *options.save_text + ": " + problem);
        }
    }
    if (const Outcome written = write_report(a, options); !written) {
        return Finish::failure(exit_file_failed, written.message);
    }
    // Must be settled before load_start_grid below, which may read the grid through the image
    // library.
    const bool image_library = (options.grid && uses_image_library(*options.grid, Offer::RunnerGrid)) ||
                               (options.save_image && uses_image_library(*options.save_image, Offer::RunnerSaveImage));
    if (image_library) {
        if (const Outcome started = init_headless_allegro(); !started) {
            return Finish::failure(exit_file_failed, started.message);
        }
    }
    // The manifest needs the provenance too, even when --provenance is not given.
    const bool provenance = options.provenance || options.manifest;
    const bool rle = (options.grid && is_rle_grid(*options.grid)) || options.save_rle;
    // The rule file loaded a moment ago; read once more for its hash and its rule string note.
    const RuleFileBytes rule_file = provenance || rle ? read_rule_file(options.rules) : RuleFileBytes{};
    if (provenance) {
        std::string program = version_text();
        // The version text may end in a newline, which would otherwise be carried into the
        // program's name in the notes and the manifest.
        if (!program.empty() && program.back() == '\n') program.pop_back();
        start.provenance = Provenance{std::move(program), options.rules,
                                      rule_file.fault ? sha256_hex(rule_file.bytes) : std::string{},
                                      options.random == RandomMode::PerCell ? "per-cell" : "sequential",
                                      options.parameters, options.command_line};
    }
    if (rle && rule_file.fault) start.rule_string = rule_string_note(rule_file.bytes);
    if (options.clusters) {
        start.clusters = find_cell_type(a, *options.clusters);
        if (!start.clusters) {
            return Finish::failure(exit_usage, "cellsim-run: --clusters: no cell type is named or numbered " +
                                                   *options.clusters + " in " + options.rules);
        }
    }
    // Made only to be checked, then discarded: a bad condition ends the start here, before the
    // grid is read. run_seed makes its own from the same options.
    if (const auto until = StopConditions::make(a, options.until); std::holds_alternative<std::string>(until)) {
        return Finish::failure(exit_usage, "cellsim-run: " + std::get<std::string>(until) + " in " + options.rules);
    }
    if (options.grid) {
        // The rule string has to be set by now, as the loader is given it along with the grid's
        // name. A warning is printed and the start goes on.
        const Outcome loaded = load_start_grid(a, *options.grid, start.rule_string);
        if (!loaded) {
            return Finish::failure(loaded.out_of_memory ? exit_no_memory : exit_file_failed,
                                   loaded.message);
        }
        if (!loaded.warning.empty()) std::fprintf(stderr, "%s\n", loaded.warning.c_str());
    }
    auto shares = fill_shares(a, options);
    if (const auto* problem = std::get_if<std::string>(&shares)) {
        return Finish::failure(exit_usage, "cellsim-run: " + *problem);
    }
    start.fill = std::move(std::get<std::vector<TypeShare>>(shares));
    // start is a reference into the optional, so without the move the automaton and its grid would
    // be copied into the result.
    return std::move(start);
}

// Pads to the width of the last generation: 42 of 1000000 becomes 0000042.png, and 42 of 500
// becomes 000042.png. The min keeps the subtraction from wrapping below zero if a generation has
// more digits than the last one.
std::string frame_path(const std::string& folder, std::uint64_t generation, std::uint64_t last) {
    const std::size_t digits = std::max<std::size_t>(6, std::to_string(last).size());
    std::string name = std::to_string(generation);
    name.insert(0, digits - std::min(digits, name.size()), '0');
    return (std::filesystem::path(folder) / (name + ".png")).string();
}

// Changes start's automaton in place, so a second call on the same Start would go on from the
// first one's last grid unless a fill replaces it. A GIF that cannot be opened or a loop that
// fails returns early; other output failures are gathered and decide the exit code at the end.
Finish run_seed(Start& start, const Options& options, unsigned seed, const RowSender* send, Shown shown,
                RunSummary* record) {
    Automaton& a = start.automaton;
    if (options.fill) random_fill(a, start.fill, seed);
    // Comes after the fill so that the generations start from the seed's own random state, with or
    // without a fill.
    begin_run(a, options.random, seed, options.threads.value_or(0));  // 0: the step chooses

    OutputFailures failures("cellsim-run");
    // The four column names stand in the same order as the values put into found below; change
    // both together.
    RunSamples samples(a, options.stats ? std::optional(with_seed(*options.stats, seed)) : std::nullopt,
                       options.plot ? std::optional(with_seed(*options.plot, seed)) : std::nullopt,
                       options.steps, seed, send, failures,
                       start.clusters ? std::vector<std::string>{"clusters", "largest", "spans_top_bottom", "spans_left_right"}
                                      : std::vector<std::string>{});
    if (options.provenance) samples.lead_with(provenance_lines(start.provenance, seed, "# "));
    const std::vector<FileNote> notes =
        options.provenance ? provenance_notes(start.provenance, seed) : std::vector<FileNote>{};
    ClusterCounter clusters;
    // Counted once a generation, whoever asks first: the stop conditions, the summary, a sample.
    PopulationOnce census(a);
    std::optional<StopConditions> until;
    if (!options.until.empty()) {
        auto made = StopConditions::make(a, options.until);
        if (const auto* problem = std::get_if<std::string>(&made)) return Finish::failure(exit_usage, *problem);
        until.emplace(std::move(std::get<StopConditions>(made)));
    }
    // Set by the stop hook and read after the loop, when the record is filled in.
    std::optional<Stopped> stopped;
    StopHook ends_run;
    // The hook stays empty when there is neither a condition to test nor a record to keep.
    if (until || record != nullptr) {
        ends_run = [&](std::uint64_t generation) -> std::string {
            // The hook exists only with a record or conditions, so when record is null until is
            // set and can be asked. A population is counted only if one of them needs it;
            // otherwise check is given null.
            const bool counts = record != nullptr || until->counts_population();
            const Population* population = counts ? &census.at(generation) : nullptr;
            if (record != nullptr) record->observe(generation, *population);
            if (until) stopped = until->check(generation, a, population);
            // An empty text lets the run go on; any other ends it and becomes the reason in the
            // closing line.
            if (!stopped) return {};
            return until->told(*stopped);
        };
    }
    const std::optional<std::string> frames =
        options.frames ? std::optional(with_seed(*options.frames, seed)) : std::nullopt;
    GifRecording gif;
    if (options.gif) {
        // Opened before the first generation, so a file that cannot be written costs no run time.
        if (Outcome opened = gif.open(with_seed(*options.gif, seed), a, options.scale, options.gif_delay_ms, notes);
            !opened) {
            return Finish::failure(exit_file_failed, opened.message);
        }
    }
    // These start as what was asked for and turn false at the first failure, so that a full disk,
    // say, is noted once and not again at each sample.
    bool framing = frames.has_value();
    bool recording = options.gif.has_value();
    SampleHook sample;
    if (samples.wanted() || framing || recording) {
        sample = [&](std::uint64_t generation) {
            if (samples.wanted()) {
                std::array<std::int64_t, 4> found{};
                // Clusters are counted only when a type was named and the samples take columns, as
                // the count goes over the grid.
                if (start.clusters && samples.takes_columns()) {
                    const ClusterStats c = clusters.count(a.cells, a.width, a.height, *start.clusters,
                                                          options.clusters_eight ? Connectivity::Eight : Connectivity::Four,
                                                          a.boundary);
                    found = {c.clusters, c.largest, c.spans_top_bottom, c.spans_left_right};
                }
                samples.add(generation, census.at(generation),
                            start.clusters ? std::span<const std::int64_t>(found) : std::span<const std::int64_t>{});
            }
            if (framing) {
                if (const Outcome saved = save_frame(a, frame_path(*frames, generation, options.steps), options.scale, notes);
                    !saved) {
                    framing = false;
                    failures.stop("--frames", saved.message, generation);
                }
            }
            if (recording) {
                if (const Outcome added = gif.add_frame(a); !added) {
                    recording = false;
                    failures.stop("--gif", added.message, generation);
                }
            }
            // Success even after a failed frame: the loop goes on and the other outputs still get
            // their samples.
            return Outcome::success();
        };
    }

    const TimedEnd timed = run_timed({.steps = options.steps,
                                      .every = options.every,
                                      .step = whole_grid_step(a),
                                      .sample = sample,
                                      .stop = ends_run,
                                      .progress = {}},
                                     shown.progress, shown.progress ? options.progress_every : std::nullopt);
    const LoopEnd& ran = timed.end;
    // A loop that failed returns before the samples are finished, the record is filled or the
    // end's files are saved.
    if (!ran.outcome) {
        return Finish::failure(ran.outcome.out_of_memory ? exit_no_memory : exit_file_failed, ran.outcome.message);
    }

    // False here also when a frame failed, so a broken recording is not finished and its failure
    // not told twice.
    if (recording) {
        if (Outcome finished = gif.finish(); !finished) failures.add(std::move(finished));
    }
    if (record != nullptr) {
        record->seed = seed;
        record->generations = ran.generations;
        // The condition's index in the order of --until, or -1 when the run went through all its
        // steps; manifest_json turns it back into text.
        record->stopped_by = stopped ? static_cast<std::int64_t>(stopped->condition) : -1;
        record->seconds = timed.seconds;
    }
    samples.finish(ran.stopped, notes);
    save_at_end(a, options, seed, start.rule_string, notes, failures);

    Finish finish;
    // Read only after the samples and the end's files are done, since both can add failures. A run
    // that reached its last generation still exits with exit_file_failed if an output was lost.
    finish.exit_code = failures.any() ? exit_file_failed : exit_ok;
    if (shown.summary) {
        finish.message = summary_line(visited_cells(a), ran.generations, timed.seconds, seed);
        if (!ran.stopped.empty()) finish.message += "; " + ran.stopped;
    }
    // These are told even when the closing line is not shown, each on a line of its own.
    for (const Outcome& failure : failures.untold()) {
        if (!finish.message.empty()) finish.message += '\n';
        finish.message += failure.message;
    }
    return finish;
}

}  // namespace cellsim::runner
